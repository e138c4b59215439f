#pragma once

#include "http/http_types.h"
#include "remote/remote_parts.h"
#include "remote/sender_filter.h"

#include <QPointer>

#include <chrono>

namespace beamlet {

class MouseController;

// The handler of POST "/mouse": one JSON command {"action": ...} for the controller. Requests
// whose remote address the filter rejects get 403 "Forbidden" and change nothing; so does every
// request once the controller is gone. A "click" is answered `clickReport` later, with whether
// a text field has the focus.
http::Handler makeMouseHandler(QPointer<MouseController> controller, SenderFilter isKnownSender,
                               std::chrono::milliseconds clickReport = RemoteTimings{}.clickReport);

// "/mouse" where there is no remote control: every request gets 403 "Forbidden".
http::Handler forbiddenMouseHandler();

}  // namespace beamlet
