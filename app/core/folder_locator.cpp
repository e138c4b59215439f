/*
 * Asks Qt for the platform's writable Downloads and Documents paths; only the Downloads lookup
 * turns an empty answer into nullopt, so documents() can return an empty string.
 */
#include "core/folder_locator.h"

#include <QStandardPaths>

namespace beamlet {

std::optional<QString> SystemFolderLocator::downloads() const {
    const QString path = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (path.isEmpty()) return std::nullopt;
    return path;
}

QString SystemFolderLocator::documents() const {
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

}  // namespace beamlet
