#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace beamlet {

// The size text of the file at `path`: "" when there is no path, no file there (or a folder), or
// it cannot be read; otherwise "1023 B", "1.0 KB" or "1.0 MB" style.
QString getFileSize(const std::optional<QString>& path);

// One history line taken apart for the history screen. Made afresh for each drawing.
struct ParsedHistoryItem {
    using SizeFunction = std::function<QString(const std::optional<QString>&)>;

    std::optional<QString> path;
    QString displayText;
    bool isSent = false;
    bool isFolder = false;
    bool isMessage = false;
    bool isClipboard = false;
    bool isLink = false;
    bool isImage = false;
    bool isVideo = false;
    bool isApk = false;
    bool isDocument = false;
    QString extension;  // lower case, without the dot
    QString sizeText;

    // Never fails: a line of any shape yields an item.
    static ParsedHistoryItem fromRaw(const QString& line, const SizeFunction& sizeFunction);
};

}  // namespace beamlet
