#pragma once

namespace beamlet {

// The program in its window: one windowed copy per user, the home screen, notifications and
// dialogs, until the window is closed. Returns the exit code: 0, also when another copy takes
// over; 1 when the window or its UI cannot be created.
int runWindow(int argc, char** argv);

}  // namespace beamlet
