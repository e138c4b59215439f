#pragma once

#include "http/http_types.h"

#include <QPointer>

namespace beamlet {

class HomeScreenState;

// POST "/connect": records the sender as a connected device (once per address) and answers
// {"name": this device's name, "os": this system's tag}.
QCoro::Task<http::Response> handleConnect(QPointer<HomeScreenState> state, http::Request& request);

}  // namespace beamlet
