#pragma once

#include "http/http_types.h"

#include <QPointer>

namespace beamlet {

class HistoryList;
class PairingRequests;

// What a chat message reaches. The pointers are null once the home screen closed.
struct MessageEndpoint {
    QPointer<HistoryList> history;
    QPointer<PairingRequests> requests;
};

// POST "/message": a chat message {"text", "sender"?} goes into the history; an unlisted sender
// becomes a connected device once the user allows it.
QCoro::Task<http::Response> handleMessage(MessageEndpoint endpoint, http::Request& request);

}  // namespace beamlet
