/*
 * Composes the text lines stored in the history: a marker, then the text, and for files and
 * folders the path after a '|'. Marker and separators are the only structure a line has, so a
 * change here also changes what a parser of these lines must expect.
 */
#include "history/history_entry.h"

namespace beamlet::history_entry {

QString received(const QString& name, const QString& savedPath) {
    return QStringLiteral("📥 Received: ") + name + QLatin1Char('|') + savedPath;
}

// The path is built from both parts: "Trip" in "/data" ends as "Trip|/data/Trip".
QString receivedFolder(const QString& top, const QString& receivedDir) {
    return QStringLiteral("📁 Received Folder: ") + top + QLatin1Char('|') + receivedDir +
           QLatin1Char('/') + top;
}

// Only a null sender becomes "Unknown"; an empty one stays empty.
QString message(const QString& sender, const QString& text) {
    return QStringLiteral("💬 ") + (sender.isNull() ? QStringLiteral("Unknown") : sender) +
           QStringLiteral(": ") + text;
}

QString clipboardFrom(const QString& sender, const QString& text) {
    return QStringLiteral("📋 Synced Clipboard from ") +
           (sender.isNull() ? QStringLiteral("Remote Device") : sender) + QStringLiteral(": ") +
           text;
}

QString sent(const QString& name, const QString& localPath) {
    return QStringLiteral("📤 Sent: ") + name + QLatin1Char('|') + localPath;
}

QString sentFolder(const QString& folderName, const QString& folderPath) {
    return QStringLiteral("📁 Sent Folder: ") + folderName + QLatin1Char('|') + folderPath;
}

QString syncedClipboard(const QString& text) {
    return QStringLiteral("📋 Synced Clipboard: ") + text;
}

}  // namespace beamlet::history_entry
