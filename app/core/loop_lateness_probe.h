#pragma once

namespace beamlet {

// When BEAMLET_LOOP_PROBE names a file, starts a 5 ms timer on the event loop and records how
// late each tick runs; the figures are written to that file when the program ends. Used by the
// benchmarks; does nothing when the variable is not set.
void startLoopLatenessProbeFromEnvironment();

}  // namespace beamlet
