#pragma once

// The program's one exported function: remote control finds it among the process's symbols and
// asks it whether the keyboard focus is in a text field. Safe on any thread; never throws.

#if defined(_WIN32)
#define BEAMLET_PROGRAM_EXPORT __declspec(dllexport)
#else
#define BEAMLET_PROGRAM_EXPORT __attribute__((visibility("default")))
#endif

extern "C" BEAMLET_PROGRAM_EXPORT bool IsTextInputActiveNative();
