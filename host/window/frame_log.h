#pragma once

class QQuickWindow;

namespace beamlet {

class HomeScreenState;

// When BEAMLET_FRAME_LOG names a file, records the monotonic time of every frame the window
// shows, of every theme change and of every transfer progress step, and writes them to that file
// when the program ends: the window's benchmark reads frame delays from it. Does nothing when the
// variable is not set.
void startFrameLogFromEnvironment(QQuickWindow* window, HomeScreenState* state);

}  // namespace beamlet
