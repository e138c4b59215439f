/*
 * Builds PDF bytes in memory from a picture or a text, and decodes UTF-8 strictly. Both PDF makers
 * open a buffer, let prepare set up a writer on it, and only then begin a painter. Positions and
 * sizes are in pixels at the writer's resolution, so prepare has to run before the page area is
 * computed.
 */
#include "history/print_documents.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QTextLayout>

#include <stdexcept>

namespace beamlet::print_documents {

namespace {

// A writer into `buffer` on the given page format, drawing at 300 dots per inch.
void prepare(QPdfWriter& writer, const QPageLayout& pageFormat) {
    // Sets the scale of all later measurements: a printable width of 190 mm becomes about 2244
    // pixels.
    writer.setResolution(300);
    writer.setCreator(QStringLiteral("Beamlet"));
    if (!writer.setPageLayout(pageFormat))
        throw std::runtime_error("The printer's page format is not usable");
}

}  // namespace

QByteArray pictureToPdf(const QByteArray& picture, const QPageLayout& pageFormat) {
    const QImage image = QImage::fromData(picture);
    if (image.isNull()) throw std::runtime_error("The picture could not be decoded");

    // Declared outside the inner block so that it outlives the writer that points to it; its bytes
    // are read once the document is ended.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        prepare(writer, pageFormat);
        QPainter painter;
        if (!painter.begin(&writer)) throw std::runtime_error("The PDF could not be written");
        // The painter's origin is the printable area's corner.
        const QSizeF area = pageFormat.paintRectPixels(writer.resolution()).size();
        // Small pictures are enlarged too. A 1000 x 500 picture in a 2000 x 3000 area becomes 2000
        // x 1000, placed 1000 pixels from the top.
        const QSizeF size = QSizeF(image.size()).scaled(area, Qt::KeepAspectRatio);
        const QRectF target(
            QPointF((area.width() - size.width()) / 2, (area.height() - size.height()) / 2), size);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target, image);
        painter.end();
    }
    return buffer.data();
}

QByteArray textToPdf(const QString& text, const QPageLayout& pageFormat) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        prepare(writer, pageFormat);
        const QRect area = pageFormat.paintRectPixels(writer.resolution());
        QFont base;
        base.setPointSizeF(10);
        const QFont font(base, &writer);  // points measured at the writer's resolution
        const qreal lineHeight = QFontMetricsF(font, &writer).lineSpacing();
        QTextOption wrapping;
        wrapping.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);

        QPainter painter;
        if (!painter.begin(&writer)) throw std::runtime_error("The PDF could not be written");
        // Line by line, so that a page break never cuts through a line nor repeats one.
        qreal y = 0;
        // An empty paragraph still yields one line, so blank lines in the text keep their height.
        for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
            QTextLayout layout(paragraph, font, &writer);
            layout.setTextOption(wrapping);
            layout.beginLayout();
            // Each line needs its width before the next is created, since the width decides where
            // the next one starts.
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine())
                line.setLineWidth(area.width());
            layout.endLayout();
            for (int i = 0; i < layout.lineCount(); ++i) {
                // With a height of 100 and lines of 40, the third line would end at 120 and moves
                // to a new page. The y > 0 test keeps a page shorter than one line from being left
                // blank.
                if (y > 0 && y + lineHeight > area.height()) {
                    if (!writer.newPage()) throw std::runtime_error("The PDF could not be written");
                    y = 0;
                }
                QTextLine line = layout.lineAt(i);
                // Subtracting the line's own offset within its layout puts its top exactly at y.
                line.draw(&painter, QPointF(0, y - line.y()));
                y += lineHeight;
            }
        }
        painter.end();
    }
    return buffer.data();
}

// Checks every sequence before converting, because QString::fromUtf8 would silently put
// replacement characters where bytes are invalid.
QString decodeUtf8(const QByteArray& bytes) {
    // Each sequence: a lead byte, then as many continuation bytes as it announces, no overlong
    // form, no surrogate, nothing beyond U+10FFFF.
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype size = bytes.size();
    for (qsizetype at = 0; at < size;) {
        const unsigned char lead = data[at];
        int length = 0;
        char32_t code = 0;
        if (lead < 0x80) {
            ++at;
            continue;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2, code = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3, code = lead & 0x0F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4, code = lead & 0x07;
        }
        // A length still 0 means the byte cannot start a sequence: a stray continuation byte, C0,
        // C1, or F5 and above.
        qsizetype bad = length == 0 ? at : -1;
        for (int i = 1; bad < 0 && i < length; ++i) {
            // Input that ends mid-sequence is reported at the offset just past its last byte. For
            // E2 82 AC the code grows from 2 to 130 to 8364, which is U+20AC.
            if (at + i >= size || (data[at + i] & 0xC0) != 0x80)
                bad = at + i;
            else
                code = (code << 6) | (data[at + i] & 0x3F);
        }
        // These faults show only in the finished code, so the lead byte is reported: E0 80 80
        // gives 0, below 0x800.
        if (bad < 0 && ((length == 3 && (code < 0x800 || (code >= 0xD800 && code <= 0xDFFF))) ||
                        (length == 4 && (code < 0x10000 || code > 0x10FFFF))))
            bad = at;
        if (bad >= 0)
            throw std::runtime_error("Invalid UTF-8 byte at offset " + std::to_string(bad));
        at += length;
    }
    return QString::fromUtf8(bytes);
}

}  // namespace beamlet::print_documents
