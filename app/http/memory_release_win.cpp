#include "http/memory_release.h"

namespace beamlet::http {

// The Windows heap gives free pages back on its own.
void releaseFreeMemory() {}

}  // namespace beamlet::http
