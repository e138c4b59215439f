#pragma once

#include "http/http_types.h"

#include <QPointer>
#include <QStringList>

namespace beamlet {

class HomeScreenState;

// GET/HEAD "/": the page that lets a plain browser upload a file, download received files and
// send a message.
QCoro::Task<http::Response> handleSharePage(QPointer<HomeScreenState> state,
                                            http::Request& request);

// At most this many files are listed, so the page stays short on a phone.
inline constexpr int kSharePageMaxFiles = 15;

// The names of the files directly in `folder` (not in sub-folders, not hidden), in the order
// the system lists them, at most kSharePageMaxFiles.
QStringList sharedFileNames(const QString& folder);

// The page for this device name and file list; both are HTML-escaped.
QString renderSharePage(const QString& deviceName, const QStringList& fileNames);

}  // namespace beamlet
