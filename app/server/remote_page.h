#pragma once

#include "http/http_types.h"

namespace beamlet {

// GET/HEAD "/remote": the remote-control page for a phone's browser; a WebSocket upgrade of the
// same path goes to `socketHandler`, which carries the page's commands.
http::Handler remotePageHandler(http::Handler socketHandler);

// The page itself.
const QByteArray& remotePageHtml();

}  // namespace beamlet
