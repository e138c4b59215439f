/*
 * Renders pictures and texts to PDF bytes through print_documents and judges the result with
 * poppler's command line tools instead of reading the PDF format itself. A PDF test builds a page
 * layout, gets the bytes and passes them to the poppler helper, which stores them in the test's
 * temporary directory and runs a tool on them; infoField then picks single values out of pdfinfo's
 * report. The UTF-8 test needs no PDF: it feeds table rows to the decoder and compares either the
 * round trip or the error's text.
 */
#include "history/print_documents.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <stdexcept>

using namespace beamlet;

namespace {

// A poppler tool's standard output for `pdf`; the tools come with poppler-utils (scripts/setup).
QByteArray poppler(const QString& tool, QStringList arguments, const QByteArray& pdf,
                   const QTemporaryDir& dir) {
    // The name is fixed, so a second call with the same directory overwrites the first PDF.
    const QString file = dir.filePath(QStringLiteral("in.pdf"));
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(pdf) != pdf.size()) return {};
    // Closing flushes the buffered bytes; without it the tool could read a truncated file.
    out.close();
    // The list must hold an element that is exactly IN: indexOf gives -1 otherwise, an index
    // replace does not accept.
    arguments.replace(arguments.indexOf(QStringLiteral("IN")), file);
    QProcess process;
    process.start(tool, arguments);
    // False also when the tool could not be started or ran for over 60 seconds. The empty result
    // then fails the callers' comparisons, since no field or word is found in it.
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        qWarning() << tool << "failed:" << process.readAllStandardError();
        return {};
    }
    return process.readAllStandardOutput();
}

// Finds the line starting with the field's name and returns the rest of it, so "Pages:   1" gives
// "1". The name goes into the pattern unescaped and must hold no regex characters. A missing field
// gives an empty string, which toInt turns into 0.
QString infoField(const QByteArray& info, const QString& field) {
    const QRegularExpression line(QStringLiteral("^%1:\\s*(.*)$").arg(field),
                                  QRegularExpression::MultilineOption);
    return line.match(QString::fromUtf8(info)).captured(1).trimmed();
}

}  // namespace

// A slot ending in _data fills the table for the slot without that ending, which QTest runs once
// per row.
class PrintDocumentsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The picture lands centred in the printable area, as large as fits, with its proportions.
    void picture_data() {
        QTest::addColumn<int>("pageSize");
        QTest::addColumn<int>("orientation");
        QTest::addColumn<QString>("pageText");  // pdfinfo's page size
        QTest::addColumn<QSize>("picture");

        // Limited by width: the margins leave 523 x 770 pt, so the picture should come out 523 x
        // 261.5.
        QTest::newRow("wide picture on A4") << int(QPageSize::A4) << int(QPageLayout::Portrait)
                                            << "595 x 842 pts (A4)" << QSize(400, 200);
        // Limited by height: 720 x 540 pt are left, so the picture should grow to 180 x 540.
        QTest::newRow("tall picture on landscape Letter")
            << int(QPageSize::Letter) << int(QPageLayout::Landscape) << "792 x 612 pts (letter)"
            << QSize(100, 300);
    }

    void picture() {
        QFETCH(int, pageSize);
        QFETCH(int, orientation);
        QFETCH(QString, pageText);
        QFETCH(QSize, picture);

        QImage image(picture, QImage::Format_RGB32);
        // A solid black picture can be told from the white page by darkness alone, up to its
        // edges.
        image.fill(Qt::black);
        QByteArray png;
        QBuffer buffer(&png);
        QVERIFY(image.save(&buffer, "PNG"));
        // 36 pt margins all round.
        const QPageLayout format(QPageSize(QPageSize::PageSizeId(pageSize)),
                                 QPageLayout::Orientation(orientation), QMarginsF(36, 36, 36, 36),
                                 QPageLayout::Point);
        const QByteArray pdf = print_documents::pictureToPdf(png, format);

        QTemporaryDir dir;
        const QByteArray info =
            poppler(QStringLiteral("pdfinfo"), {QStringLiteral("IN")}, pdf, dir);
        QCOMPARE(infoField(info, QStringLiteral("Pages")), QStringLiteral("1"));
        QCOMPARE(infoField(info, QStringLiteral("Page size")), pageText);

        // Rendered at 72 dpi, one pixel is one point: find the black area.
        poppler(QStringLiteral("pdftoppm"),
                {QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-png"),
                 QStringLiteral("-singlefile"), QStringLiteral("IN"), dir.filePath("page")},
                pdf, dir);
        // With -singlefile, pdftoppm adds just the extension to the given name, no page number. If
        // it failed there is no such file and the image is null.
        const QImage page(dir.filePath(QStringLiteral("page.png")));
        QVERIFY(!page.isNull());
        // Starts as a null rectangle, so the first dark pixel sets it and later ones stretch it to
        // the bounding box of the black area.
        QRect black;
        for (int y = 0; y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x)
                if (qGray(page.pixel(x, y)) < 64) black |= QRect(x, y, 1, 1);
        const QRectF area = format.paintRect(QPageLayout::Point);
        const QSizeF fitted = QSizeF(picture).scaled(area.size(), Qt::KeepAspectRatio);
        // Whole pixels are compared with fractional points, such as a height of 261.5, hence the
        // tolerance of 2.
        QVERIFY2(qAbs(black.width() - fitted.width()) <= 2 &&
                     qAbs(black.height() - fitted.height()) <= 2,
                 qPrintable(QStringLiteral("%1x%2").arg(black.width()).arg(black.height())));
        QVERIFY(qAbs(black.center().x() - area.center().x()) <= 2);
        QVERIFY(qAbs(black.center().y() - area.center().y()) <= 2);
    }

    // A long text runs over pages at 10 pt, all of it there, in order.
    void text() {
        QStringList lines;
        // The numbers make gaps and wrong order visible in the extracted text; the letters outside
        // ASCII must survive as well.
        for (int i = 1; i <= 300; ++i) lines.append(QStringLiteral("line%1 ünïcode").arg(i));
        const QPageLayout a4(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                             QMarginsF(36, 36, 36, 36), QPageLayout::Point);
        const QByteArray pdf = print_documents::textToPdf(lines.join(QLatin1Char('\n')), a4);

        QTemporaryDir dir;
        const QByteArray info =
            poppler(QStringLiteral("pdfinfo"), {QStringLiteral("IN")}, pdf, dir);
        QCOMPARE(infoField(info, QStringLiteral("Page size")),
                 QStringLiteral("595 x 842 pts (A4)"));
        // 770 pt of printable height holds about 60 lines of 10 pt text.
        const int pages = infoField(info, QStringLiteral("Pages")).toInt();
        // 300 lines at about 60 a page make 5 pages; the range leaves room for the font's line
        // spacing.
        QVERIFY2(pages >= 4 && pages <= 7, qPrintable(QString::number(pages)));

        // The dash makes pdftotext write to standard output, which is what the helper returns.
        const QString text = QString::fromUtf8(poppler(
            QStringLiteral("pdftotext"), {QStringLiteral("IN"), QStringLiteral("-")}, pdf, dir));
        const QRegularExpression word(QStringLiteral("line(\\d+) ünïcode"));
        QList<int> found;
        for (auto match = word.globalMatch(text); match.hasNext();)
            found.append(match.next().captured(1).toInt());
        // A mismatch leaves the test here, so last() below is not reached with an empty list.
        QCOMPARE(found.size(), 300);
        QVERIFY(std::is_sorted(found.begin(), found.end()));
        QCOMPARE(found.last(), 300);

        // The glyphs are 10 pt high (pdftotext's word boxes span the font's size).
        const QString boxes = QString::fromUtf8(poppler(
            QStringLiteral("pdftotext"),
            {QStringLiteral("-bbox"), QStringLiteral("IN"), QStringLiteral("-")}, pdf, dir));
        // Relies on the order of the attributes in pdftotext's word elements. The closing "<"
        // keeps line10 from matching as line1, and the re delimiter is needed because the pattern
        // itself contains a bracket followed by a quote.
        const auto box =
            QRegularExpression(
                QStringLiteral(R"re(yMin="([\d.]+)" xMax="[\d.]+" yMax="([\d.]+)">line1<)re"))
                .match(boxes);
        QVERIFY(box.hasMatch());
        const double height = box.captured(2).toDouble() - box.captured(1).toDouble();
        QVERIFY2(height > 9 && height < 13, qPrintable(QString::number(height)));
    }

    void emptyTextIsOnePage() {
        QTemporaryDir dir;
        // A default-constructed QPageLayout is invalid, so this covers a missing layout together
        // with a missing text.
        const QByteArray pdf = print_documents::textToPdf(QString(), QPageLayout());
        QCOMPARE(infoField(poppler(QStringLiteral("pdfinfo"), {QStringLiteral("IN")}, pdf, dir),
                           QStringLiteral("Pages")),
                 QStringLiteral("1"));
    }

    void utf8_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("badOffset");  // -1: valid

        QTest::newRow("ascii and two to four bytes")
            << QByteArray("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x93\x8B") << -1;
        QTest::newRow("lone continuation") << QByteArray("ab\x80") << 2;
        // A missing continuation byte is reported where it was expected: the bytes present take
        // offsets 0 to 2, so the answer is 3, one past the end.
        QTest::newRow("cut short at the end") << QByteArray("a\xE2\x82") << 3;
        // The sequence starts at 2, but the reported offset is that of the byte that breaks it.
        QTest::newRow("broken sequence") << QByteArray("ab\xC3(") << 3;
        // Here and in the next two rows the continuation bytes are present but the sequence is not
        // allowed; the offset is then that of its first byte.
        QTest::newRow("overlong") << QByteArray("\xC0\xAF") << 0;
        QTest::newRow("surrogate") << QByteArray("x\xED\xA0\x80") << 1;
        QTest::newRow("above U+10FFFF") << QByteArray("\xF4\x90\x80\x80") << 0;
        QTest::newRow("Latin-1 text") << QByteArray("caf\xE9") << 4;
    }

    void utf8() {
        QFETCH(QByteArray, bytes);
        QFETCH(int, badOffset);
        // Both outcomes are checked for each row: a bad input that decodes fails the comparison
        // with -1, and a valid one that throws fails because no message names offset -1.
        try {
            const QString text = print_documents::decodeUtf8(bytes);
            QCOMPARE(badOffset, -1);
            QCOMPARE(text.toUtf8(), bytes);
        } catch (const std::runtime_error& error) {
            QCOMPARE(QString::fromUtf8(error.what()),
                     QStringLiteral("Invalid UTF-8 byte at offset %1").arg(badOffset));
        }
    }
};

QTEST_MAIN(PrintDocumentsTest)
#include "tst_print_documents.moc"
