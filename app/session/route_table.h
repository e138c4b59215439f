#pragma once

#include "http/router.h"

#include <QPointer>

namespace beamlet {

class HomeScreenState;

// The peer server's routes, in matching order: POST /upload, HEAD+GET /download/<filename>,
// POST /clipboard, POST /mouse, HEAD+GET /, POST /message, POST /connect. Handlers hold the
// state weakly; "/mouse" sees only the device list.
http::Router buildRouteTable(QPointer<HomeScreenState> state);

}  // namespace beamlet
