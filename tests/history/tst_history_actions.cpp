#include "history/history_entry.h"
#include "history/history_list.h"
#include "history/history_model.h"
#include "history/history_screen_state.h"
#include "support/fake_services.h"
#include "support/history_fakes.h"
#include "support/wait_until.h"

#include <QBuffer>
#include <QCoro/QCoroSignal>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <stdexcept>

using namespace beamlet;
using beamlet::test::InMemoryClipboard;
using beamlet::test::RecordingNotifier;
using beamlet::test::RecordingOpener;
using beamlet::test::RecordingPrinter;

namespace {

struct Fixture {
    HistoryList history;
    std::shared_ptr<RecordingNotifier> notifier = std::make_shared<RecordingNotifier>();
    std::shared_ptr<InMemoryClipboard> clipboard = std::make_shared<InMemoryClipboard>();
    std::shared_ptr<RecordingOpener> opener = std::make_shared<RecordingOpener>();
    std::shared_ptr<RecordingPrinter> printer = std::make_shared<RecordingPrinter>();
    std::unique_ptr<HistoryScreenState> screen = std::make_unique<HistoryScreenState>(
        &history, HistoryServices{notifier, clipboard, opener, printer});
    QTemporaryDir dir;

    // Writes the file and returns its full path. An existing file of that name is truncated and
    // replaced, which the test of repeated printing relies on. The local QFile closes on return,
    // so the bytes are on disk before the screen reads them.
    QString file(const QString& name, const QByteArray& bytes = "x") {
        QFile file(dir.filePath(name));
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        return file.fileName();
    }
    // New entries go to the front, so the front record right after the call is the one just added,
    // and its id is what the entry actions take.
    quint64 add(const QString& line) {
        history.prepend(line);
        return history.records().front()->id;
    }
    QStringList notes() const { return notifier->texts(); }
};

// The painter is a temporary and ends with its statement. That finishes the document, so the bytes
// are complete before they are returned.
QByteArray smallPdf() {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    QPainter(&writer).drawText(100, 100, QStringLiteral("pdf"));
    return bytes;
}

}  // namespace

class HistoryActionsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Rows with outcome 0 and opened false stop before the opener, so their outcome has no effect.
    void open_data() {
        QTest::addColumn<QString>("target");  // "file", "folder", or a path to use as is
        QTest::addColumn<int>("outcome");
        QTest::addColumn<bool>("throws");
        QTest::addColumn<bool>("opened");
        QTest::addColumn<QString>("note");

        QTest::newRow("file") << "file" << int(OpenOutcome::Opened) << false << true << "";
        QTest::newRow("folder") << "folder" << int(OpenOutcome::Opened) << false << true << "";
        QTest::newRow("no application")
            << "file" << int(OpenOutcome::NoApplication) << false << true
            << "No suitable application found to open this item.";
        // Only a missing application is explained to the user; the general failure leaves no note.
        QTest::newRow("other failure is silent")
            << "file" << int(OpenOutcome::Failed) << false << true << "";
        // The exception takes precedence over the outcome in this row. The call is still recorded,
        // hence opened is true along with the note.
        QTest::newRow("opener error")
            << "file" << int(OpenOutcome::Opened) << true << true << "Could not open file: boom";
        // The note shows the last part of the path only, here "Album".
        QTest::newRow("deleted folder") << "/nonexistent/Beamlet/Album" << 0 << false << false
                                        << "File or folder not found: Album";
        // Backslashes separate parts too, whatever system the test runs on: the name shown is
        // "gone.txt".
        QTest::newRow("Windows path")
            << "C:\\Data\\gone.txt" << 0 << false << false << "File or folder not found: gone.txt";
        // An empty path is ignored without a call or a note.
        QTest::newRow("no path") << "" << 0 << false << false << "";
    }

    void open() {
        QFETCH(QString, target);
        QFETCH(int, outcome);
        QFETCH(bool, throws);
        QFETCH(bool, opened);
        QFETCH(QString, note);

        Fixture f;
        QString path = target;
        if (target == QLatin1String("file")) path = f.file(QStringLiteral("a.txt"));
        if (target == QLatin1String("folder")) path = f.dir.path();
        f.opener->outcomes = {OpenOutcome(outcome)};
        f.opener->throws = throws;
        QCoro::waitFor(f.screen->openFile(path));
        QCOMPARE(f.opener->calls,
                 opened ? QStringList{QStringLiteral("open ") + path} : QStringList{});
        // Joining all notes lets one comparison cover both cases: an empty string means none was
        // shown, and an unexpected second note would add a line.
        QCOMPARE(f.notes().join(QLatin1Char('\n')), note);
        if (note.startsWith(QLatin1String("File or folder")))
            QCOMPARE(f.notifier->shown.first().background, QRgb(0xFFF44336));
    }

    // The kind decides how a file is printed; what is not printed here goes to its application.
    void print_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("outcome");      // the opener's, for kinds it takes
        QTest::addColumn<QString>("printed");  // the job printed, "" for none
        QTest::addColumn<QString>("opened");   // the opener's call, "" for none
        QTest::addColumn<QString>("note");

        const QByteArray pdf = smallPdf();
        // A tiny picture encoded in memory gives the rows below real PNG bytes.
        QImage picture(4, 2, QImage::Format_RGB32);
        picture.fill(Qt::red);
        QByteArray png;
        QBuffer buffer(&png);
        picture.save(&buffer, "PNG");

        // The suffix is matched without regard to case.
        QTest::newRow("PDF in capitals") << "R.PDF" << pdf << 0 << "R.PDF"
                                         << ""
                                         << "";
        QTest::newRow("picture") << "p.png" << png << 0 << "p.png"
                                 << ""
                                 << "";
        QTest::newRow("text") << "notes.md" << QByteArray("# hi\nthere") << 0 << "notes.md"
                              << ""
                              << "";
        // Bytes a and b are at offsets 0 and 1, and 0xC3 at 2 opens a two-byte sequence. The "("
        // at offset 3 is no continuation byte, so 3 is the offset reported.
        QTest::newRow("text not UTF-8") << "bad.txt" << QByteArray("ab\xC3(") << 0 << ""
                                        << ""
                                        << "Print failed: Invalid UTF-8 byte at offset 3";
        // The name makes this a picture, so it is decoded here and fails, and the opener is not
        // tried instead.
        QTest::newRow("picture not decodable")
            << "broken.jpg" << QByteArray("not a picture") << 0 << ""
            << ""
            << "Print failed: The picture could not be decoded";
        // The content is a valid PNG, yet the file goes to the opener: the suffix decides, not the
        // bytes.
        QTest::newRow("gif goes to its application, which failed")
            << "a.gif" << png << int(OpenOutcome::Failed) << ""
            << "a.gif"
            << "Please open in default app to print gif file.";
        QTest::newRow("svg opened, nothing said")
            << "v.svg" << QByteArray("<svg/>") << int(OpenOutcome::Opened) << ""
            << "v.svg"
            << "";
        // Without a suffix the kind is empty, which leaves two spaces in the note. A missing
        // application gives the same advice as a failure.
        QTest::newRow("no kind, no application")
            << "README" << QByteArray("x") << int(OpenOutcome::NoApplication) << ""
            << "README"
            << "Please open in default app to print  file.";
    }

    void print() {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(int, outcome);
        QFETCH(QString, printed);
        QFETCH(QString, opened);
        QFETCH(QString, note);

        Fixture f;
        const QString path = f.file(name, content);
        f.opener->outcomes = {OpenOutcome(outcome)};
        QCoro::waitFor(f.screen->printFile(path));
        QCOMPARE(f.notes().join(QLatin1Char('\n')), note);
        // The opener gets the path without a type, unlike the first try of an installation.
        QCOMPARE(f.opener->calls,
                 opened.isEmpty() ? QStringList{} : QStringList{QStringLiteral("open ") + path});
        QCOMPARE(f.printer->jobs.size(), printed.isEmpty() ? 0 : 1);
        // Rows without a job end here, since first() must not be called on an empty list.
        if (printed.isEmpty()) return;
        QCOMPARE(f.printer->jobs.first().first, printed);
        // Whatever the kind, the printer gets a PDF.
        QVERIFY(f.printer->documents.first().startsWith("%PDF-"));
    }

    // A job carries a function that supplies the document, not the bytes themselves. The recording
    // printer has called it once by the time printing ends; calling it again after the file was
    // rewritten must give the new content.
    void pdfIsReadAfreshForEachRequest() {
        Fixture f;
        const QString path = f.file(QStringLiteral("d.pdf"), "%PDF-first");
        QCoro::waitFor(f.screen->printFile(path));
        QCOMPARE(f.printer->jobs.size(), 1);
        QCOMPARE(f.printer->documents.first(), QByteArray("%PDF-first"));
        const DocumentSource source = f.printer->jobs.first().second;
        f.file(QStringLiteral("d.pdf"), "%PDF-second");
        QCOMPARE(source(QPageLayout()), QByteArray("%PDF-second"));
    }

    // Four requests give three notes: the folder and the missing file are both reported as not
    // found, no path at all is passed over in silence, and the printer's exception text ends up in
    // the last note.
    void printFailures() {
        Fixture f;
        QCoro::waitFor(f.screen->printFile(f.dir.path()));  // a folder is no file to print
        QCoro::waitFor(f.screen->printFile(f.dir.filePath(QStringLiteral("gone.pdf"))));
        QCoro::waitFor(f.screen->printFile(std::nullopt));
        f.printer->throws = true;
        QCoro::waitFor(f.screen->printFile(f.file(QStringLiteral("x.pdf"))));
        QCOMPARE(f.notes(), QStringList({"File not found to print.", "File not found to print.",
                                         "Print failed: no printer"}));
    }

    // Each row lists one outcome for each call expected of the opener.
    void install_data() {
        QTest::addColumn<QList<OpenOutcome>>("outcomes");
        QTest::addColumn<int>("calls");

        QTest::newRow("installer started") << QList<OpenOutcome>{OpenOutcome::Opened} << 1;
        QTest::newRow("no installer: no second try")
            << QList<OpenOutcome>{OpenOutcome::NoApplication} << 1;
        // A general failure may come from the package type, so the same file is tried again
        // without it. A missing application would not be helped by that.
        QTest::newRow("failure: once more without the kind")
            << QList<OpenOutcome>{OpenOutcome::Failed, OpenOutcome::Failed} << 2;
    }

    void install() {
        QFETCH(QList<OpenOutcome>, outcomes);
        QFETCH(int, calls);

        Fixture f;
        const QString path = f.file(QStringLiteral("app.apk"));
        f.opener->outcomes = outcomes;
        QCoro::waitFor(f.screen->installApk(path));
        // The first call names the package type after the path; the second, if there is one, has
        // the path alone.
        QStringList expected{QStringLiteral("open ") + path +
                             QStringLiteral(" application/vnd.android.package-archive")};
        if (calls == 2) expected.append(QStringLiteral("open ") + path);
        QCOMPARE(f.opener->calls, expected);
        // Holds for all three rows: even when both tries fail, no note appears.
        QCOMPARE(f.notes(), QStringList());
    }

    void installFailures() {
        Fixture f;
        QCoro::waitFor(f.screen->installApk(f.dir.filePath(QStringLiteral("gone.apk"))));
        QCOMPARE(f.notes(), QStringList{QStringLiteral("APK file not found on device storage.")});
        QCOMPARE(f.notifier->shown.first().background, QRgb(0xFFF44336));
        f.opener->throws = true;
        QCoro::waitFor(f.screen->installApk(f.file(QStringLiteral("a.apk"))));
        // The note about the missing file is still in the list, so the new one is the last.
        QCOMPARE(f.notes().last(), QStringLiteral("Failed to launch installer: boom"));
    }

    // An action still waiting when the screen closes says nothing afterwards.
    void closedScreenStaysQuiet() {
        Fixture f;
        f.opener->gate = true;
        // This outcome would normally produce a note, as the "no application" row of open_data
        // shows, so silence here comes from the closed screen.
        f.opener->outcomes = {OpenOutcome::NoApplication};
        const QString path = f.file(QStringLiteral("a.bin"));
        f.screen->openEntry(f.add(history_entry::received("a.bin", path)));
        // The opener has been reached and is held at its gate, so the action really is under way
        // when the screen goes.
        QCOMPARE(f.opener->calls.size(), 1);
        f.screen.reset();
        Q_EMIT f.opener->release();
        // Gives a continuation queued by the release its chance to run before the notes are
        // checked.
        QCoreApplication::processEvents();
        QCOMPARE(f.notes(), QStringList());
    }

    // Actions name the entry, not a row: entries arriving meanwhile change nothing.
    void actionsByEntry() {
        Fixture f;
        const QString apk = f.file(QStringLiteral("t.apk"));
        const QString doc = f.file(QStringLiteral("d.docx"));
        const quint64 apkId = f.add(history_entry::received("t.apk", apk));
        const quint64 docId = f.add(history_entry::sent("d.docx", doc));
        const quint64 messageId = f.add(history_entry::message("Tab", "https://example.org/a."));
        QVERIFY(QDir(f.dir.path()).mkdir(QStringLiteral("F")));
        // The entry is given the folder's name and its parent, and opening it must lead to the two
        // joined, ending in "/F". The folder is created above because a missing one would not be
        // opened.
        const quint64 folderId = f.add(history_entry::receivedFolder("F", f.dir.path()));
        // Arrives after the ids were taken and moves every earlier entry down by one row.
        f.add(history_entry::received("late.apk", f.file(QStringLiteral("late.apk"))));

        f.screen->activateEntry(apkId);
        f.screen->activateEntry(docId);
        f.screen->activateEntry(messageId);  // a message card does nothing when pressed
        f.screen->activateEntry(folderId);
        f.screen->openEntryLink(messageId);
        // Of these two addresses only the mailto one may reach the opener; a file address is
        // dropped.
        f.screen->openLinkAddress(QStringLiteral("file:///etc/passwd"));
        f.screen->openLinkAddress(QStringLiteral("mailto:me@example.org"));
        f.screen->installEntry(docId + 1000);  // no such entry
        // These actions are not awaited, so the test polls. Five calls are due: the package, the
        // document, the folder, the link and the mail address. The pressed message, the file
        // address and the unknown id add none.
        QVERIFY(test::waitUntil([&] { return f.opener->calls.size() == 5; }, 5000));
        QCOMPARE(f.opener->calls,
                 QStringList({QStringLiteral("open ") + apk +
                                  QStringLiteral(" application/vnd.android.package-archive"),
                              QStringLiteral("open ") + doc,
                              QStringLiteral("open ") + f.dir.path() + QStringLiteral("/F"),
                              QStringLiteral("url https://example.org/a"),
                              QStringLiteral("url mailto:me@example.org")}));
    }

    void copyAndClear() {
        Fixture f;
        const quint64 clip = f.add(history_entry::syncedClipboard(QStringLiteral("abc")));
        f.add(history_entry::message("Tab", "x"));
        QCoro::waitFor(f.screen->copyText(clip));
        // The copied text is the entry's whole line with its label, not just "abc".
        QCOMPARE(f.clipboard->written, QStringList{QStringLiteral("Synced Clipboard: abc")});
        QCOMPARE(f.notes(), QStringList{QStringLiteral("Copied to clipboard!")});

        const QString kept = f.file(QStringLiteral("kept.txt"));
        f.add(history_entry::received("kept.txt", kept));
        f.screen->clearHistory();
        QCOMPARE(f.history.size(), 0);
        QVERIFY(f.screen->model()->historyEmpty());
        // Clearing removes the entries, while the received file stays on disk.
        QVERIFY(QFile::exists(kept));
        QCOMPARE(f.notes().last(), QStringLiteral("Transfer history cleared."));
        QCoro::waitFor(f.screen->copyText(clip));  // cleared: nothing to copy
        // Still the one write from before: an id whose entry is gone copies nothing.
        QCOMPARE(f.clipboard->written.size(), 1);
    }
};

// A GUI application is needed here, since drawing text into the sample PDF uses fonts.
QTEST_MAIN(HistoryActionsTest)
#include "tst_history_actions.moc"
