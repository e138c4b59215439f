#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace beamlet {

// The size text of the file at `path`: "" when there is no path, no file there (or a folder), or
// it cannot be read; otherwise "1023 B", "1.0 KB" or "1.0 MB" style.
QString getFileSize(const std::optional<QString>& path);

// One history line taken apart for the history screen.
//
// The kind of an entry comes from its marker and its label (the text before the first ": "),
// never from the name or message after it: a received file called "Sent Folder.txt" is a
// received document, and a chat message saying "Folder" is a message. Chat messages and
// clipboard entries are only that: their whole text, "|" included, is the display text, and they
// have no path and no file kind.
struct ParsedHistoryItem {
    using SizeFunction = std::function<QString(const std::optional<QString>&)>;

    std::optional<QString> path;
    QString displayText;
    bool isSent = false;
    bool isFolder = false;
    bool isMessage = false;
    bool isClipboard = false;
    // A chat message whose text (after the sender's name) begins with a web address.
    bool isLink = false;
    bool isImage = false;
    bool isVideo = false;
    bool isApk = false;
    bool isDocument = false;  // a file that is none of folder, image, video; an app package is one
    QString extension;        // of the file name: lower case, without the dot
    QString sizeText;

    // Never fails: a line of any shape yields an item. `sizeFunction` may be empty (no size).
    static ParsedHistoryItem fromRaw(const QString& line, const SizeFunction& sizeFunction = {});
};

}  // namespace beamlet
