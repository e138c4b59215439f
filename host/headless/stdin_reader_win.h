#pragma once

// Kept free of Qt: built into the Windows test programs that run under Wine.

#include <windows.h>

#include <functional>
#include <string_view>

namespace beamlet {

// A console is read at most this many UTF-16 units at a time.
inline constexpr DWORD kConsoleReadUnits = 1024;

// Reads `input` until it ends, handing on each piece as it arrives; blocks, so it runs on a thread
// of its own. A console is read as UTF-16 and handed on as UTF-8, whatever its code page, and a
// line that starts with Ctrl+Z ends it, as in other console programs. Anything else (a pipe, a
// file) is handed on byte for byte.
void readInputToEnd(HANDLE input, const std::function<void(std::string_view)>& piece);

}  // namespace beamlet
