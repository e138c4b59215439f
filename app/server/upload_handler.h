#pragma once

#include "http/http_types.h"

#include <QPointer>

namespace beamlet {

class HomeScreenState;

// POST "/upload": streams the body into the received-files folder under the decoded
// "x-file-name" (sub-folders allowed), showing progress, then records it in the history and
// registers an unlisted sender. The body goes to a hidden temporary file beside the target and
// replaces the target only once complete, so a broken upload leaves no partial file and never
// destroys an older file of that name.
QCoro::Task<http::Response> handleUpload(QPointer<HomeScreenState> state, http::Request& request);

}  // namespace beamlet
