// Compares two folders of window pictures, as scripts/screenshots writes them, pixel by pixel.
// For each picture it prints whether it is unchanged, changed (how many pixels, the largest
// difference of one colour channel, and the box around the changes), missing or new; for a
// changed one it writes a picture to DIFF_DIR: the new picture dimmed, with the changed pixels in
// magenta, so the changes are found at a glance. Differences up to TOLERANCE (per channel, 0 to
// 255, default 0) count as equal. Usage: ui_screenshot_diff BEFORE_DIR AFTER_DIR DIFF_DIR
// [TOLERANCE]. Exits 1 when anything differs.

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QRect>
#include <QSet>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

struct Difference {
    qsizetype pixels = 0;
    int largest = 0;
    QRect box;
};

int channelDistance(QRgb a, QRgb b) {
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                     std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
}

Difference compare(const QImage& before, const QImage& after, int tolerance, QImage& marked) {
    Difference difference;
    marked = QImage(after.size(), QImage::Format_ARGB32);
    for (int y = 0; y < after.height(); ++y) {
        const auto* oldLine = reinterpret_cast<const QRgb*>(before.constScanLine(y));
        const auto* newLine = reinterpret_cast<const QRgb*>(after.constScanLine(y));
        auto* out = reinterpret_cast<QRgb*>(marked.scanLine(y));
        for (int x = 0; x < after.width(); ++x) {
            const int distance = channelDistance(oldLine[x], newLine[x]);
            if (distance > tolerance) {
                ++difference.pixels;
                difference.largest = std::max(difference.largest, distance);
                difference.box |= QRect(x, y, 1, 1);
                out[x] = qRgb(255, 0, 255);
            } else {
                out[x] = qRgb(qRed(newLine[x]) / 4, qGreen(newLine[x]) / 4, qBlue(newLine[x]) / 4);
            }
        }
    }
    return difference;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 4 && argc != 5) {
        std::fprintf(stderr, "usage: %s BEFORE_DIR AFTER_DIR DIFF_DIR [TOLERANCE]\n", argv[0]);
        return 2;
    }
    const QDir before(QString::fromLocal8Bit(argv[1]));
    const QDir after(QString::fromLocal8Bit(argv[2]));
    const QString diffDir = QString::fromLocal8Bit(argv[3]);
    const int tolerance = argc == 5 ? std::atoi(argv[4]) : 0;
    QDir().mkpath(diffDir);

    const QStringList pictures = QStringList{QStringLiteral("*.png")};
    QStringList names = before.entryList(pictures, QDir::Files, QDir::Name);
    for (const QString& name : after.entryList(pictures, QDir::Files, QDir::Name))
        if (!names.contains(name)) names.append(name);
    names.sort();

    bool anyDifference = false;
    int unchanged = 0;
    for (const QString& name : names) {
        const QString beforePath = before.filePath(name);
        const QString afterPath = after.filePath(name);
        if (!QFile::exists(afterPath) || !QFile::exists(beforePath)) {
            std::printf("%-60s %s\n", qPrintable(name),
                        QFile::exists(afterPath) ? "new" : "missing");
            anyDifference = true;
            continue;
        }
        const QImage oldImage = QImage(beforePath).convertToFormat(QImage::Format_ARGB32);
        const QImage newImage = QImage(afterPath).convertToFormat(QImage::Format_ARGB32);
        if (oldImage.size() != newImage.size()) {
            std::printf("%-60s size %dx%d -> %dx%d\n", qPrintable(name), oldImage.width(),
                        oldImage.height(), newImage.width(), newImage.height());
            anyDifference = true;
            continue;
        }
        QImage marked;
        const Difference difference = compare(oldImage, newImage, tolerance, marked);
        if (difference.pixels == 0) {
            ++unchanged;
            continue;
        }
        anyDifference = true;
        const QRect& box = difference.box;
        std::printf("%-60s %lld pixels, up to %d, in %dx%d at %d,%d\n", qPrintable(name),
                    static_cast<long long>(difference.pixels), difference.largest, box.width(),
                    box.height(), box.x(), box.y());
        marked.save(QDir(diffDir).filePath(name));
    }
    std::printf("%d of %lld pictures unchanged\n", unchanged, static_cast<long long>(names.size()));
    return anyDifference ? 1 : 0;
}
