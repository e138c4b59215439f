#pragma once

// Kept free of Qt: the Windows version is compile-checked with mingw-w64.

namespace beamlet {

enum class ConsoleUse {
    // The window's diagnostics: the console the program was started from, if any, or a new one
    // under a debugger.
    Diagnostics,
    // Headless: the console the program was started from, for output and commands.
    Commands,
};

// Connects standard input, output and error to a console where the platform does not do it
// for a windowed program (Windows); streams already redirected stay as they are. Does nothing
// elsewhere.
void prepareConsole(ConsoleUse use);

}  // namespace beamlet
