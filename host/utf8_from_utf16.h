#pragma once

// Kept free of Qt: the Windows entry, compile-checked with mingw-w64, uses it.

#include <string>

namespace beamlet {

// The longest argument read, in UTF-16 units: what a Windows command line can hold.
inline constexpr std::size_t kMaxArgumentUnits = 32767;

// One command-line argument in UTF-8. Read up to its terminator or 32,767 units, whichever comes
// first; nothing, or text that is not valid UTF-16 (an unpaired surrogate), gives "".
std::string utf8FromUtf16(const char16_t* text);

}  // namespace beamlet
