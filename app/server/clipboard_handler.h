#pragma once

#include "http/http_types.h"

#include <QPointer>

namespace beamlet {

class HomeScreenState;

// POST "/clipboard": puts a paired device's text {"text", "sender"?} on this computer's
// clipboard, marked as already seen so the clipboard watch does not send it back. Requests from
// addresses that are not connected devices are refused with 403: the clipboard is not for
// anyone on the network to write.
QCoro::Task<http::Response> handleClipboard(QPointer<HomeScreenState> state,
                                            http::Request& request);

// The notification's quote of the text: at most 30 UTF-16 units, then "...".
QString clipboardPreview(const QString& text);

}  // namespace beamlet
