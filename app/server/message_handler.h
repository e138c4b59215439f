#pragma once

#include "http/http_types.h"

#include <QPointer>

namespace beamlet {

class DeviceRegistry;
class HistoryList;

// What a chat message reaches. The pointers are null once the home screen closed.
struct MessageEndpoint {
    QPointer<HistoryList> history;
    QPointer<DeviceRegistry> devices;
};

// POST "/message": a chat message {"text", "sender"?} goes into the history; an unlisted sender
// becomes a connected device.
QCoro::Task<http::Response> handleMessage(MessageEndpoint endpoint, http::Request& request);

}  // namespace beamlet
