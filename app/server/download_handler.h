#pragma once

#include "http/http_types.h"

#include <memory>

namespace beamlet {

class FolderLocator;

// GET/HEAD "/download/<filename>": one file below the received-files folder of `folders` (the
// name may hold an encoded "/"), streamed from disk as an attachment.
QCoro::Task<http::Response> handleDownload(std::shared_ptr<FolderLocator> folders,
                                           http::Request& request);

}  // namespace beamlet
