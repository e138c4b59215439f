#pragma once

#include "http/http_types.h"

#include <QPointer>

namespace beamlet {

class HomeScreenState;

// POST "/message": a chat message {"text", "sender"?} goes into the history; an unlisted sender
// becomes a connected device.
QCoro::Task<http::Response> handleMessage(QPointer<HomeScreenState> state, http::Request& request);

}  // namespace beamlet
