#pragma once

// Kept free of Qt: the Windows version is compile-checked with mingw-w64.

namespace beamlet {

// Whether a window could be shown: a desktop session this process can reach.
bool displayAvailable();

}  // namespace beamlet
