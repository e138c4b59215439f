/*
 * Half-closes through POSIX shutdown, which leaves the descriptor open for its owner.
 */
#include "http/http_half_close.h"

#include <sys/socket.h>

namespace beamlet::http {

void halfCloseSocket(std::intptr_t descriptor) {
    if (descriptor >= 0) ::shutdown(static_cast<int>(descriptor), SHUT_WR);
}

}  // namespace beamlet::http
