#pragma once

#include "http/http_types.h"

#include <memory>

namespace beamlet {

class ReceivedFiles;

// GET/HEAD "/download/<filename>": one file below the received-files folder (the name may hold
// an encoded "/"), streamed from disk as an attachment. What cannot be reached without passing
// a link is not there.
QCoro::Task<http::Response> handleDownload(std::shared_ptr<ReceivedFiles> received,
                                           http::Request& request);

}  // namespace beamlet
