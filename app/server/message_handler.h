#pragma once

#include "http/http_types.h"

#include <QPointer>

#include <memory>

namespace beamlet {

class AddressQuota;
class HistoryList;
class PairingRequests;

// What a chat message reaches. The pointers are null once the home screen closed.
struct MessageEndpoint {
    QPointer<HistoryList> history;
    QPointer<PairingRequests> requests;
    std::shared_ptr<AddressQuota> quota;  // what each address may add; null: no bound
};

// POST "/message": a chat message {"text", "sender"?} goes into the history; an unlisted sender
// becomes a connected device once the user allows it. A body over 1 MiB is refused with 413 and
// a sender over its quota with 429; neither records anything.
QCoro::Task<http::Response> handleMessage(MessageEndpoint endpoint, http::Request& request);

}  // namespace beamlet
