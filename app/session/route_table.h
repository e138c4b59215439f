#pragma once

#include "http/router.h"

#include <QPointer>

namespace beamlet {

class HomeScreenState;

// The peer server's routes, in matching order: POST /upload, HEAD+GET /download/<filename>,
// POST /clipboard, POST /mouse, HEAD+GET /, POST /message, POST /connect. Each handler holds
// weakly the collaborators it works with; "/mouse" is the remote control's.
http::Router buildRouteTable(QPointer<HomeScreenState> state);

}  // namespace beamlet
