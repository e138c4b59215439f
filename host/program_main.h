#pragma once

namespace beamlet {

// The program: the window on a desktop, or headless with --headless or without a display. Takes
// the arguments in UTF-8; returns the exit code.
int beamletMain(int argc, char** argv);

}  // namespace beamlet
