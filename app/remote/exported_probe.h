#pragma once

// Kept free of Qt: the Windows version is compile-checked with mingw-w64.

namespace beamlet {

// A probe function the host program exports: no arguments, true when the answer is yes.
using ExportedProbe = bool (*)();

// The host program's own export of that name: first among the running process's symbols, then
// in the program's file opened as a library. Null when neither has it.
ExportedProbe findExportedProbe(const char* name) noexcept;

}  // namespace beamlet
