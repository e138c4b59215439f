#pragma once

#include "http/http_types.h"

#include <QPointer>

#include <memory>

namespace beamlet {

class AddressQuota;
class Clipboard;
class ClipboardMemory;
class DeviceRegistry;
class HistoryList;
class Notifier;

// What a peer's clipboard text reaches. The pointers are null once the home screen closed.
struct ClipboardEndpoint {
    QPointer<DeviceRegistry> devices;
    QPointer<ClipboardMemory> memory;
    QPointer<HistoryList> history;
    std::shared_ptr<Clipboard> clipboard;
    std::shared_ptr<Notifier> notifier;
    std::shared_ptr<AddressQuota> quota;  // what each address may add; null: no bound
};

// POST "/clipboard": puts a paired device's text {"text", "sender"?} on this computer's
// clipboard, marked as already seen so the clipboard watch does not send it back. Requests from
// addresses that are not connected devices are refused with 403: the clipboard is not for
// anyone on the network to write. A body over 1 MiB is refused with 413 and a sender over its
// quota with 429; neither changes anything.
QCoro::Task<http::Response> handleClipboard(ClipboardEndpoint endpoint, http::Request& request);

}  // namespace beamlet
