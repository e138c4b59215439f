#pragma once

// Kept free of Qt: the Windows version is compile-checked with mingw-w64.

namespace beamlet {

// COM for the thread that creates it, apartment-threaded as window threads need, for as long as
// the object lives: the text-field probe asks UI Automation on it. Does nothing elsewhere.
class ComApartment {
public:
    ComApartment();
    ~ComApartment();
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;

private:
    bool m_initialised = false;
};

}  // namespace beamlet
