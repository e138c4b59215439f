/*
 * Half-closes through Winsock shutdown; the socket handle still needs closing afterwards.
 */
#include "http/http_half_close.h"

#include <winsock2.h>

namespace beamlet::http {

void halfCloseSocket(std::intptr_t descriptor) {
    if (descriptor >= 0) ::shutdown(static_cast<SOCKET>(descriptor), SD_SEND);
}

}  // namespace beamlet::http
