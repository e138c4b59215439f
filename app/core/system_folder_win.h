#pragma once

// Kept free of Qt: built into the Windows test programs that run under Wine.

#include <string>

namespace beamlet {

// The Windows system folder (GetSystemDirectoryW, C:\Windows\system32 on most machines), without
// a trailing separator; empty when it cannot be read. Programs that come with Windows are started
// by their full path in it: a bare name is looked up in the program's own folder and the current
// folder first, where any file of that name would run instead.
std::wstring systemFolder();

}  // namespace beamlet
