#pragma once

#include "http/http_types.h"

#include <QPointer>

#include <memory>

namespace beamlet {

class HistoryList;
class PairingRequests;
class ReceivedFiles;
class TransferDisplay;

// What an upload works with. The pointers are null once the home screen closed.
struct UploadEndpoint {
    std::shared_ptr<ReceivedFiles> received;
    QPointer<TransferDisplay> transfer;
    QPointer<HistoryList> history;
    QPointer<PairingRequests> requests;
};

// POST "/upload": streams the body into the received-files folder under the decoded
// "x-file-name" (sub-folders allowed), showing progress, then records it in the history and
// asks the user to let an unlisted sender join the connected devices. The body goes to a hidden
// temporary file beside the target and replaces the target only once complete, so a broken upload
// leaves no partial file and never destroys an older file of that name. Failures are answered
// with a short text that names no local path; the details go to the log.
QCoro::Task<http::Response> handleUpload(UploadEndpoint endpoint, http::Request& request);

}  // namespace beamlet
