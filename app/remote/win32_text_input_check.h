#pragma once

// Kept free of Qt: compile-checked with mingw-w64.

namespace beamlet {

// The library's own text-field check on Windows, for when the host program's probe cannot be
// found: the I-beam cursor, then the caret and focus-window class of the foreground thread.
// Never throws; any failure answers false.
bool checkWin32TextInputActive() noexcept;

}  // namespace beamlet
