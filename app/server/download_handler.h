#pragma once

#include "http/http_types.h"

#include <QPointer>

namespace beamlet {

class HomeScreenState;

// GET/HEAD "/download/<filename>": one file below the received-files folder (the name may hold
// an encoded "/"), streamed from disk as an attachment.
QCoro::Task<http::Response> handleDownload(QPointer<HomeScreenState> state, http::Request& request);

}  // namespace beamlet
