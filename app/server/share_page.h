#pragma once

#include "http/http_types.h"

#include <QPointer>
#include <QStringList>

#include <memory>

namespace beamlet {

class LocalDevice;
class ReceivedFiles;

// What the share page shows: this device's name (null once the home screen closed) and the
// received files.
struct SharePageEndpoint {
    QPointer<LocalDevice> self;
    std::shared_ptr<ReceivedFiles> received;
};

// GET/HEAD "/": the page that lets a plain browser upload a file, download received files and
// send a message.
QCoro::Task<http::Response> handleSharePage(SharePageEndpoint endpoint, http::Request& request);

// At most this many files are listed, so the page stays short on a phone.
inline constexpr int kSharePageMaxFiles = 15;

// The names of the files directly in `folder` (not in sub-folders, not hidden, not links), in
// the order the system lists them, at most kSharePageMaxFiles.
QStringList sharedFileNames(const QString& folder);

// The page for this device name and file list; both are HTML-escaped.
QString renderSharePage(const QString& deviceName, const QStringList& fileNames);

}  // namespace beamlet
