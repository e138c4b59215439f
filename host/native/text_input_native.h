#pragma once

// Kept free of Qt: the Windows version is compile-checked with mingw-w64.

namespace beamlet {

// Whether the keyboard focus on the desktop is in a text field, by the platform's full probe.
// Safe on any thread; never throws; any failure counts as no.
bool nativeTextInputActive() noexcept;

}  // namespace beamlet
