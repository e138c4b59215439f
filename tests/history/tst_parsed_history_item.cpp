/*
 * Checks the text lines the history is made of, in both directions: the history_entry functions
 * write a line, and ParsedHistoryItem::fromRaw turns it back into display text, path, extension
 * and kind flags. Many table rows get their line from the writers, so a format changed on one side
 * alone fails here; lines written by hand cover further shapes. fromRaw takes the size look-up as
 * a function, so the parser is tested without files, while getFileSize is tested on real ones.
 */
#include "history/history_entry.h"
#include "history/parsed_history_item.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace beamlet;

namespace {

// Flags in a fixed order, so one text column can state them all: S F M C L I V A D
// (sent, folder, message, clipboard, link, image, video, apk, document).
QString flagsOf(const ParsedHistoryItem& item) {
    QString flags;
    // The first pair is spelled out so that the element type can be deduced; the others may then
    // be plain braces.
    for (const auto& [on, letter] : {std::pair{item.isSent, 'S'},
                                     {item.isFolder, 'F'},
                                     {item.isMessage, 'M'},
                                     {item.isClipboard, 'C'},
                                     {item.isLink, 'L'},
                                     {item.isImage, 'I'},
                                     {item.isVideo, 'V'},
                                     {item.isApk, 'A'},
                                     {item.isDocument, 'D'}})
        if (on) flags += QLatin1Char(letter);
    return flags;
}

}  // namespace

class ParsedHistoryItemTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void fromRaw_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("displayText");
        QTest::addColumn<QString>("path");  // "<none>" when absent
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QString>("flags");

        // Stands for an absent path, which is not the same as an empty one: the "empty sent path"
        // row expects an empty text instead.
        const QString none = QStringLiteral("<none>");
        QTest::newRow("received document")
            << history_entry::received("a.txt", "C:\\Data\\a.txt") << "a.txt"
            << "C:\\Data\\a.txt"
            << "txt"
            << "D";
        QTest::newRow("sent folder")
            << history_entry::sentFolder("Photos", "C:\\Users\\me\\Photos") << "Photos"
            << "C:\\Users\\me\\Photos"
            << ""
            << "SF";
        QTest::newRow("sent folder with image-like name")
            << history_entry::sentFolder("shots.png", "/home/me/shots.png") << "shots.png"
            << "/home/me/shots.png"
            << "png"
            << "SF";
        // The writer is given the parent folder and adds the name itself, so the parsed path ends
        // in /Album.
        QTest::newRow("received folder")
            << history_entry::receivedFolder("Album", "/home/me/Downloads/Beamlet") << "Album"
            << "/home/me/Downloads/Beamlet/Album"
            << ""
            << "F";
        QTest::newRow("sent video") << history_entry::sent("Clip.MP4", "/v/Clip.MP4") << "Clip.MP4"
                                    << "/v/Clip.MP4"
                                    << "mp4"
                                    << "SV";
        QTest::newRow("ts is video") << history_entry::received("s.ts", "/d/s.ts") << "s.ts"
                                     << "/d/s.ts"
                                     << "ts"
                                     << "V";
        // An app sets both A and D, so code that asks for documents sees it too. Pictures and
        // videos do not set D.
        QTest::newRow("apk is also a document")
            << history_entry::received("app.apk", "/d/app.apk") << "app.apk"
            << "/d/app.apk"
            << "apk"
            << "AD";
        // The label is enough to set A: neither the name nor the path has an extension.
        QTest::newRow("App/APK label") << "📥 App/APK: tool|/d/tool"
                                       << "tool"
                                       << "/d/tool"
                                       << ""
                                       << "AD";
        // The message's text after the sender decides; messages have no file kind.
        QTest::newRow("message with web address from a named peer")
            << history_entry::message("Tablet", "https://example.org")
            << "Tablet: https://example.org" << none << ""
            << "ML";
        // L is set when the text after the sender starts with the address; here "see" comes first,
        // so it stays off.
        QTest::newRow("message with a web address later on")
            << history_entry::message("Tablet", "see https://example.org")
            << "Tablet: see https://example.org" << none << ""
            << "M";
        QTest::newRow("message without sender is a link") << "💬 https://example.org/x"
                                                          << "https://example.org/x" << none << ""
                                                          << "ML";
        // In a message the pipe does not start a path, so path and extension stay empty even
        // though the text ends in .jpg.
        QTest::newRow("pipe in a message is part of its text")
            << history_entry::message("Tablet", "a|b.jpg") << "Tablet: a|b.jpg" << none << ""
            << "M";
        QTest::newRow("word Sent in a message")
            << history_entry::message("Bob", "Sent it") << "Bob: Sent it" << none << ""
            << "M";
        QTest::newRow("word Folder in a message")
            << history_entry::message("Bob", "Folder ok") << "Bob: Folder ok" << none << ""
            << "M";
        // The marker at the start of the line outweighs words such as Sent or Folder, so a peer
        // may have this name without its message turning into a sent folder.
        QTest::newRow("sender named Sent Folder")
            << history_entry::message("Sent Folder", "x.png") << "Sent Folder: x.png" << none << ""
            << "M";
        QTest::newRow("clipboard text naming a file")
            << history_entry::syncedClipboard("Sent Folder/a.apk")
            << "Synced Clipboard: Sent Folder/a.apk" << none << ""
            << "C";
        QTest::newRow("received file whose name says Sent Folder")
            << history_entry::received("Sent Folder.txt", "/d/Sent Folder.txt") << "Sent Folder.txt"
            << "/d/Sent Folder.txt"
            << "txt"
            << "D";
        QTest::newRow("sent file whose name says App/APK")
            << history_entry::sent("App/APK notes.md", "/d/n.md") << "App/APK notes.md"
            << "/d/n.md"
            << "md"
            << "SD";
        // A null sender ends up as Unknown, while an empty one that is not null stays empty, as
        // writersProduceExactLines shows.
        QTest::newRow("unknown sender")
            << history_entry::message(QString(), "hi") << "Unknown: hi" << none << ""
            << "M";
        QTest::newRow("synced clipboard")
            << history_entry::syncedClipboard("abc") << "Synced Clipboard: abc" << none << ""
            << "C";
        QTest::newRow("clipboard from remote")
            << history_entry::clipboardFrom(QString(), "x")
            << "Synced Clipboard from Remote Device: x" << none << ""
            << "C";
        // Without a blank after it the marker is kept as the text; with the blank, in the next
        // row, it is cut off and nothing remains. Both still count as clipboard entries.
        QTest::newRow("marker only") << "📋"
                                     << "📋" << none << ""
                                     << "C";
        QTest::newRow("marker and blank") << "📋 "
                                          << "" << none << ""
                                          << "C";
        // The dot belongs to a folder, so it gives no extension. The backslash has to count as a
        // separator on every platform for this to hold.
        QTest::newRow("dot inside the folder part") << "📥 Received: readme|C:\\my.dir\\readme"
                                                    << "readme"
                                                    << "C:\\my.dir\\readme"
                                                    << ""
                                                    << "D";
        // No pipe means no path, so the extension comes from the display text, once the trailing
        // blank is trimmed.
        QTest::newRow("extension from display text") << "📥 Received: Pic.JPEG "
                                                     << "Pic.JPEG" << none << "jpeg"
                                                     << "I";
        QTest::newRow("no separator, head shown whole") << "plain line"
                                                        << "plain line" << none << ""
                                                        << "D";
        // The label ends at the first colon, so the one in the name survives. Blanks around the
        // path are trimmed.
        QTest::newRow("name keeps its own colon") << "📥 Received: a: b.txt|  /p/b.txt  "
                                                  << "a: b.txt"
                                                  << "/p/b.txt"
                                                  << "txt"
                                                  << "D";
        // The path's extension sets the kind: the name x has none, and the .mp4 behind the second
        // pipe is not read, so this is an image and not a video.
        QTest::newRow("third piece ignored") << "📤 Sent: x|/p/x.gif|/q/y.mp4"
                                             << "x"
                                             << "/p/x.gif"
                                             << "gif"
                                             << "SI";
        // A path that is present but empty stays an empty string and does not become an absent
        // one; the extension then comes from the name.
        QTest::newRow("empty sent path") << history_entry::sent("n.pdf", QString()) << "n.pdf"
                                         << ""
                                         << "pdf"
                                         << "SD";
    }

    void fromRaw() {
        QFETCH(QString, line);
        QFETCH(QString, displayText);
        QFETCH(QString, path);
        QFETCH(QString, extension);
        QFETCH(QString, flags);

        // The start value tells "not called" apart from "called without a path", since an absent
        // path is a possible argument too.
        std::optional<QString> askedFor = QStringLiteral("never asked");
        const ParsedHistoryItem item =
            ParsedHistoryItem::fromRaw(line, [&](const std::optional<QString>& p) {
                askedFor = p;
                return QStringLiteral("7 B");
            });
        QCOMPARE(item.displayText, displayText);
        QCOMPARE(item.path.value_or(QStringLiteral("<none>")), path);
        QCOMPARE(item.extension, extension);
        QCOMPARE(flagsOf(item), flags);
        if (item.isMessage || item.isClipboard) {  // no file to measure
            QCOMPARE(askedFor, std::optional<QString>(QStringLiteral("never asked")));
            QCOMPARE(item.sizeText, QString());
        } else {
            // An entry without a path still calls the function, with an empty optional, as the
            // "extension from display text" row does.
            QCOMPARE(askedFor, item.path);
            QCOMPARE(item.sizeText, QStringLiteral("7 B"));
        }
    }

    void writersProduceExactLines() {
        QCOMPARE(history_entry::received("a.txt", "/d/a.txt"),
                 QStringLiteral("📥 Received: a.txt|/d/a.txt"));
        QCOMPARE(history_entry::receivedFolder("Top", "/d/Beamlet"),
                 QStringLiteral("📁 Received Folder: Top|/d/Beamlet/Top"));
        // The %1 has to come through unchanged; a writer that filled in its parts one after
        // another with arg() could take it for a placeholder.
        QCOMPARE(history_entry::message("Tab", "hi %1"), QStringLiteral("💬 Tab: hi %1"));
        QCOMPARE(history_entry::message("", "x"), QStringLiteral("💬 : x"));
        QCOMPARE(history_entry::clipboardFrom("Tab", "t"),
                 QStringLiteral("📋 Synced Clipboard from Tab: t"));
        QCOMPARE(history_entry::sent("f", "/l/f"), QStringLiteral("📤 Sent: f|/l/f"));
        // A sent folder's path is written as given, unlike a received folder's, where the name is
        // added to the parent.
        QCOMPARE(history_entry::sentFolder("F", "C:\\x\\F"),
                 QStringLiteral("📁 Sent Folder: F|C:\\x\\F"));
        QCOMPARE(history_entry::syncedClipboard("c"), QStringLiteral("📋 Synced Clipboard: c"));
    }

    void fileSize_data() {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");

        QTest::newRow("empty") << qint64(0) << "0 B";
        QTest::newRow("1023") << qint64(1023) << "1023 B";
        QTest::newRow("1024") << qint64(1024) << "1.0 KB";
        // 1280 / 1024 = 1.25, and with one decimal the half rounds up to 1.3.
        QTest::newRow("1.25 KB rounds up") << qint64(1280) << "1.3 KB";
        // The unit is chosen from the byte count before rounding: 1048575 is below 1024 * 1024, so
        // it stays in KB, although 1023.999 then rounds to 1024.0.
        QTest::newRow("1048575") << qint64(1048575) << "1024.0 KB";
        QTest::newRow("1048576") << qint64(1048576) << "1.0 MB";
        QTest::newRow("1.5 MB") << qint64(1572864) << "1.5 MB";
    }

    void fileSize() {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);

        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("f.bin")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.resize(bytes));  // sparse: no need to write the bytes
        file.close();
        QCOMPARE(getFileSize(file.fileName()), text);
    }

    void fileSizeOfNothing() {
        QTemporaryDir dir;
        // An empty text means there is no size to show. That differs from an empty file, which
        // gives "0 B".
        QCOMPARE(getFileSize(std::nullopt), QString());
        QCOMPARE(getFileSize(dir.path()), QString());  // a folder
        QCOMPARE(getFileSize(dir.filePath(QStringLiteral("missing"))), QString());
        QCOMPARE(getFileSize(QString()), QString());
    }
};

QTEST_GUILESS_MAIN(ParsedHistoryItemTest)
#include "tst_parsed_history_item.moc"
