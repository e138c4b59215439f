#include "history/parsed_history_item.h"

#include <QFileInfo>

namespace beamlet {

namespace {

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
    if (bytes < 1024) return QString::number(bytes) + QStringLiteral(" B");
    if (bytes < 1048576) return QString::number(bytes / 1024.0, 'f', 1) + QStringLiteral(" KB");
    return QString::number(bytes / 1048576.0, 'f', 1) + QStringLiteral(" MB");
}

ParsedHistoryItem ParsedHistoryItem::fromRaw(const QString& line,
                                             const SizeFunction& sizeFunction) {
    ParsedHistoryItem item;
    // A "|" inside a message splits it too: the writers never escape it.
    const QStringList pieces = line.split(QLatin1Char('|'));
    const QString head = pieces.first();
    if (pieces.size() >= 2) item.path = pieces.at(1).trimmed();

    item.isMessage = head.startsWith(QStringLiteral("💬"));
    item.isClipboard = head.startsWith(QStringLiteral("📋"));
    item.isSent = head.startsWith(QStringLiteral("📤")) || head.contains(QLatin1String("Sent"));
    item.isFolder = head.startsWith(QStringLiteral("📁")) || head.contains(QLatin1String("Folder"));

    if (item.isMessage || item.isClipboard) {
        item.displayText = head.size() <= kMarkerLength ? head : head.mid(kMarkerLength).trimmed();
    } else {
        const qsizetype separator = head.lastIndexOf(QLatin1String(": "));
        item.displayText = separator >= 0 ? head.mid(separator + 2).trimmed() : head;
    }

    item.isLink = item.isMessage && (item.displayText.startsWith(QLatin1String("http://")) ||
                                     item.displayText.startsWith(QLatin1String("https://")));

    if (item.path && item.path->contains(QLatin1Char('.')))
        item.extension = afterLastDot(*item.path).toLower().trimmed();
    else if (item.displayText.contains(QLatin1Char('.')))
        item.extension = afterLastDot(item.displayText).toLower().trimmed();

    item.isImage = !item.isFolder && kImageExtensions.contains(item.extension);
    item.isVideo = !item.isFolder && kVideoExtensions.contains(item.extension);
    item.isApk = !item.isFolder && (kApkExtensions.contains(item.extension) ||
                                    head.contains(QLatin1String("App/APK")));
    item.isDocument =
        !item.isFolder && !item.isImage && !item.isVideo && !item.isMessage && !item.isClipboard;
    item.sizeText = sizeFunction ? sizeFunction(item.path) : QString();
    return item;
}

}  // namespace beamlet
