#include "core/loop_lateness_probe.h"

namespace beamlet {

void startLoopLatenessProbeFromEnvironment() {}

}  // namespace beamlet
