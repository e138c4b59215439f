/*
 * Takes one raw history line apart by string tests alone. Chat and clipboard lines are recognised
 * by their marker and leave fromRaw early; other lines are cut at "|" into a head and a path, and
 * the head at ": " into a label and a name. The extension, taken from the path or else from the
 * name, then decides most of the kind flags. The disk is reached only through the size function
 * the caller passes in, whose signature getFileSize matches.
 */
#include "history/parsed_history_item.h"

#include <QFileInfo>

#include <algorithm>

namespace beamlet {

namespace {

// Entries in these lists stay lower case and without a dot: contains() compares case-sensitively,
// and fromRaw lowers the extension first.
const QStringList kImageExtensions{
    QStringLiteral("png"),  QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("gif"),
    QStringLiteral("webp"), QStringLiteral("bmp"), QStringLiteral("heic"), QStringLiteral("svg")};
const QStringList kVideoExtensions{
    QStringLiteral("mp4"), QStringLiteral("mkv"), QStringLiteral("avi"),  QStringLiteral("mov"),
    QStringLiteral("flv"), QStringLiteral("wmv"), QStringLiteral("webm"), QStringLiteral("3gp"),
    QStringLiteral("m4v"), QStringLiteral("ts")};
const QStringList kApkExtensions{QStringLiteral("apk"), QStringLiteral("xapk"),
                                 QStringLiteral("apks")};

// Markers are outside the Basic Multilingual Plane: two UTF-16 code units each.
constexpr qsizetype kMarkerLength = 2;

// Without a dot lastIndexOf gives -1 and the whole text comes back, so callers check for a dot
// first.
QString afterLastDot(const QString& text) {
    return text.mid(text.lastIndexOf(QLatin1Char('.')) + 1);
}

}  // namespace

QString getFileSize(const std::optional<QString>& path) {
    if (!path) return QString();
    const QFileInfo info(*path);
    if (!info.exists() || !info.isFile()) return QString();
    const qint64 bytes = info.size();
    if (bytes < 0) return QString();
    // 1023 gives "1023 B" and 1536 gives "1.5 KB". MB is the largest unit: 5 GiB reads "5120.0
    // MB".
    if (bytes < 1024) return QString::number(bytes) + QStringLiteral(" B");
    if (bytes < 1048576) return QString::number(bytes / 1024.0, 'f', 1) + QStringLiteral(" KB");
    return QString::number(bytes / 1048576.0, 'f', 1) + QStringLiteral(" MB");
}

ParsedHistoryItem ParsedHistoryItem::fromRaw(const QString& line,
                                             const SizeFunction& sizeFunction) {
    ParsedHistoryItem item;
    item.isMessage = line.startsWith(QStringLiteral("💬"));
    item.isClipboard = line.startsWith(QStringLiteral("📋"));

    if (item.isMessage || item.isClipboard) {
        // The writers put the text as it came: a "|" in it is part of the message.
        item.displayText = line.size() <= kMarkerLength ? line : line.mid(kMarkerLength).trimmed();
        if (item.isMessage) {
            // "{sender}: {text}"; the text alone decides whether the message is a link.
            const qsizetype separator = item.displayText.indexOf(QLatin1String(": "));
            const QString text =
                separator >= 0 ? item.displayText.mid(separator + 2) : item.displayText;
            item.isLink = text.startsWith(QLatin1String("http://")) ||
                          text.startsWith(QLatin1String("https://"));
        }
        return item;
    }

    const qsizetype bar = line.indexOf(QLatin1Char('|'));
    const QString head = bar >= 0 ? line.left(bar) : line;
    if (bar >= 0) {
        const qsizetype nextBar = line.indexOf(QLatin1Char('|'), bar + 1);
        // The path ends at a second "|" if there is one: "a|b|c" yields "b". A length of -1 takes
        // the rest of the line.
        item.path = line.mid(bar + 1, nextBar >= 0 ? nextBar - bar - 1 : -1).trimmed();
    }

    // "{marker} {label}: {name}": the label says what happened, the name may say anything.
    const qsizetype separator = head.indexOf(QLatin1String(": "));
    const QString label = separator >= 0 ? head.left(separator) : head;
    // Without ": " the whole head, marker included, serves as both label and display text.
    item.displayText = separator >= 0 ? head.mid(separator + 2).trimmed() : head;
    item.isSent = head.startsWith(QStringLiteral("📤")) || label.contains(QLatin1String("Sent"));
    item.isFolder = head.startsWith(QStringLiteral("📁")) || label.contains(QLatin1String("Folder"));

    // The extension of the file name, not of a folder further up the path.
    const QString fileName =
        item.path ? item.path->mid(std::max(item.path->lastIndexOf(QLatin1Char('/')),
                                            item.path->lastIndexOf(QLatin1Char('\\'))) +
                                   1)
                  : QString();
    // A path whose file name has no dot falls back to the display text, so "/a.b/readme" never
    // yields "b/readme".
    if (fileName.contains(QLatin1Char('.')))
        item.extension = afterLastDot(fileName).toLower().trimmed();
    else if (item.displayText.contains(QLatin1Char('.')))
        item.extension = afterLastDot(item.displayText).toLower().trimmed();

    item.isImage = !item.isFolder && kImageExtensions.contains(item.extension);
    item.isVideo = !item.isFolder && kVideoExtensions.contains(item.extension);
    item.isApk = !item.isFolder && (kApkExtensions.contains(item.extension) ||
                                    label.contains(QLatin1String("App/APK")));
    item.isDocument = !item.isFolder && !item.isImage && !item.isVideo;
    // Calling an empty std::function would throw, hence the test. The function also receives
    // entries without a path.
    item.sizeText = sizeFunction ? sizeFunction(item.path) : QString();
    return item;
}

}  // namespace beamlet
