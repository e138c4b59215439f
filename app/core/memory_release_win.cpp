#include "core/memory_release.h"

namespace beamlet {

// The Windows heap gives free pages back on its own.
void releaseFreeMemory() {}

}  // namespace beamlet
