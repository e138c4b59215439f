#pragma once

#include "http/http_types.h"
#include "remote/sender_filter.h"

namespace beamlet {

// The handler of POST "/mouse": one JSON command {"action": ...} for the MouseController.
// Requests whose remote address the filter rejects get 403 "Forbidden" and change nothing.
http::Handler makeMouseHandler(SenderFilter isKnownSender);

// Wait between a "click" and the text-field check its reply reports.
constexpr int kClickReportDelayMs = 65;

}  // namespace beamlet
