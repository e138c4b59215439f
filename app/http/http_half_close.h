#pragma once

#include <cstdint>

namespace beamlet::http {

// Ends the sending direction of a connected socket only (a TCP FIN) while it still receives, so
// that a peer which is still sending gets the whole answer before the connection closes, instead
// of a reset. `descriptor` is the native socket; a negative one is ignored.
void halfCloseSocket(std::intptr_t descriptor);

}  // namespace beamlet::http
