/*
 * Runs whole transfers inside one process and checks what arrived, what the user was told and what
 * the history kept. A test puts the choice of files or folder into the fake prompts, passes
 * "host:port" targets to sendFile() or sendFolder(), and waits for the returned task before it
 * looks at any result. Receivers are either a started EndpointServer, whose received directory is
 * compared with the sources, or a StubPeer, whose recorded requests and journal show order and
 * encoding. The tests share one temporary directory for their source files, so file names differ
 * from test to test where contents matter.
 */
#include "client/peer_http_client.h"
#include "history/history_list.h"
#include "support/client_fakes.h"
#include "support/endpoint_server.h"
#include "support/program_environment.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

using namespace beamlet;
using namespace beamlet::test;
using namespace std::chrono_literals;

namespace {

// The marker keeps an absent file apart from an empty one, which yields empty bytes. Two
// unreadable paths would compare equal, so one side of a comparison has to be a file the test has
// written itself.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Creates the parent directories first, so tests can name nested paths directly, and replaces the
// contents of an existing file. The bytes are flushed and the file closed when the local QFile
// goes out of scope. A failing QVERIFY marks the test as failed but returns only from this helper,
// not from its caller.
void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Bytes that differ from file to file and from position to position.
QByteArray pattern(int size, char seed) {
    // The bytes start out undefined, which is fine because the loop below writes all of them.
    QByteArray bytes(size, Qt::Uninitialized);
    // 31 is odd, so the values repeat only after 256 positions, and a lost or shifted block shows
    // up in the comparison. With seed 1 the bytes begin 1, 32, 63. The product is an int: the
    // 3,000,000 bytes used below reach about 93 million, while sizes above roughly 69 million
    // would overflow.
    for (int i = 0; i < size; ++i) bytes[i] = char((i * 31 + seed) & 0xff);
    return bytes;
}

}  // namespace

// Sending files and folders from one peer (A) to others: a real receiving peer (B) where bytes
// must arrive intact, stub peers where the requests themselves are the point.
class TransferTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_files;

    // A with its fake prompts, the progress it showed, and the history both sides wrote (one
    // process: one history).
    struct Sender {
        // Not started by the constructor: the tests use this peer only to send, and start() is
        // called just on the receiving side.
        EndpointServer peer;
        std::shared_ptr<FakePrompts> prompts = std::make_shared<FakePrompts>();
        // Values in the order they were signalled, so a test can check both the last one and that
        // none falls below its predecessor.
        QList<double> progress;
        Sender() {
            peer.state().setPrompts(prompts);
            // The signal is used as a trigger and the value is read back from the state. The
            // lambda keeps this, so a Sender has to stay where it was constructed and must not be
            // copied or moved.
            QObject::connect(&peer.state(), &HomeScreenState::transferProgressChanged,
                             [this] { progress.append(peer.state().transferProgress()); });
        }
        HomeScreenState& state() { return peer.state(); }
        RecordingNotifier& notifier() { return *peer.fakes.notifier; }
    };

private Q_SLOTS:
    // Qt Test calls this slot once before the first test, so the cap is already set for all
    // transfers below.
    void initTestCase() { capClientTimeoutsForTesting(2s); }

    void sendsFilesIntact() {
        EndpointServer b;
        // The server has to be started before b.port() is put into a target.
        QVERIFY(b.start());
        Sender a;
        const QString plain = m_files.filePath(QStringLiteral("report 1.pdf"));
        const QString accented = m_files.filePath(QStringLiteral("Grüße €.txt"));
        const QString empty = m_files.filePath(QStringLiteral("empty.bin"));
        writeFile(plain, pattern(3'000'000, 1));
        writeFile(accented, pattern(1000, 2));
        writeFile(empty, {});
        // The empty file first: it reports no progress of its own.
        a.prompts->files =
            QList<PickedFile>{pickedFile(empty), pickedFile(plain), pickedFile(accented)};

        // waitFor() runs an event loop until the task has finished, which lets the receiver in
        // this same process answer while the test waits. The checks after it therefore see the
        // final state.
        QCoro::waitFor(a.state().sendFile({QStringLiteral("127.0.0.1:%1").arg(b.port())}));

        for (const QString& path : {plain, accented, empty})
            QCOMPARE(readAll(b.receivedDir() + QLatin1Char('/') + QFileInfo(path).fileName()),
                     readAll(path));
        QVERIFY(!a.progress.isEmpty());
        QCOMPARE(a.progress.last(), 1.0);
        // Equal neighbours are allowed, falling values are not: progress covers the whole
        // selection and must not start again at zero for the next file.
        for (int i = 1; i < a.progress.size(); ++i) QVERIFY(a.progress[i] >= a.progress[i - 1]);
        QVERIFY(!a.state().isTransferring());
        QCOMPARE(a.notifier().lastText(), QStringLiteral("✅ 3 file(s) sent successfully!"));
        QCOMPARE(a.notifier().shown.last().background, QRgb(0xFF2E7D32));
        const QStringList history = a.state().history()->entries();
        // A history entry is a label, a bar and the full local path of the source, not the path on
        // the receiver.
        QVERIFY(history.contains(QStringLiteral("📤 Sent: report 1.pdf|") + plain));
        QVERIFY(history.contains(QStringLiteral("📤 Sent: empty.bin|") + empty));
        // The newest entry comes first, so the file picked last leads the list.
        QCOMPARE(history.first(), QStringLiteral("📤 Sent: Grüße €.txt|") + accented);
        // One entry per received file, the empty one included.
        QCOMPARE(b.state().history()->entries().filter(QStringLiteral("📥 Received: ")).size(), 3);
    }

    void sendsFolderTree() {
        EndpointServer b;
        QVERIFY(b.start());
        Sender a;
        const QString root = m_files.filePath(QStringLiteral("Docs"));
        writeFile(root + QStringLiteral("/top.txt"), "top");
        writeFile(root + QStringLiteral("/img/a b.png"), pattern(70'000, 3));
        writeFile(root + QStringLiteral("/img/deep/.hidden"), "hidden");
        // Directories without files add nothing to the file count expected below.
        QDir().mkpath(root + QStringLiteral("/nothing/here"));
        // The link points at a file that is sent anyway under its own name. It must be neither
        // followed nor counted, otherwise the message would say 4 files.
        QFile::link(root + QStringLiteral("/top.txt"), root + QStringLiteral("/link.txt"));
        a.prompts->folder = root;

        QCoro::waitFor(a.state().sendFolder({QStringLiteral("127.0.0.1:%1").arg(b.port())}));

        QCOMPARE(a.notifier().lastText(),
                 QStringLiteral("✅ Folder \"Docs\" (3 files) sent successfully!"));
        // The relative paths must survive below a directory named after the folder, including the
        // space and the hidden file two levels down.
        for (const QString& relative : {QStringLiteral("top.txt"), QStringLiteral("img/a b.png"),
                                        QStringLiteral("img/deep/.hidden")})
            QCOMPARE(readAll(b.receivedDir() + QStringLiteral("/Docs/") + relative),
                     readAll(root + QLatin1Char('/') + relative));
        QVERIFY(!QFileInfo::exists(b.receivedDir() + QStringLiteral("/Docs/link.txt")));
        QCOMPARE(a.progress.last(), 1.0);
        QVERIFY(!a.state().isTransferring());
        QVERIFY(
            a.state().history()->entries().contains(QStringLiteral("📁 Sent Folder: Docs|") + root));
        // A folder leaves one entry of its own in place of one per file. The filter does not match
        // that entry, because its label starts with a different symbol.
        QVERIFY(a.state().history()->entries().filter(QStringLiteral("📤 Sent")).isEmpty());
    }

    // Six uploads for three files and two targets, file by file, target by target.
    void ordersFilesByTarget() {
        Sender a;
        // Both stubs append to this one list, so the order of requests across the two peers can be
        // read from it. Their separate request lists could not show that.
        auto journal = std::make_shared<QStringList>();
        StubPeer first, second;
        first.journal = second.journal = journal;
        first.tag = QStringLiteral("t1");
        second.tag = QStringLiteral("t2");
        QList<PickedFile> files;
        for (const QString& name : {QStringLiteral("one"), QStringLiteral("report 1.pdf"),
                                    QStringLiteral("ä~(x)*!'.txt")}) {
            // The body is the file's own name, which makes the length and content of a request
            // easy to check further down.
            writeFile(m_files.filePath(name), name.toUtf8());
            files.append(pickedFile(m_files.filePath(name)));
        }
        a.prompts->files = files;

        QCoro::waitFor(a.state().sendFile({QStringLiteral("127.0.0.1:%1").arg(first.port()),
                                           QStringLiteral("127.0.0.1:%1").arg(second.port())}));

        // Names travel percent-encoded as UTF-8: the space becomes %20 and ä becomes %C3%A4, while
        // ~ ( ) * ! ' stay as they are. The extra parentheses keep the commas of the list from
        // being read as further macro arguments.
        QCOMPARE(*journal,
                 (QStringList{"t1 one", "t2 one", "t1 report%201.pdf", "t2 report%201.pdf",
                              "t1 %C3%A4~(x)*!'.txt", "t2 %C3%A4~(x)*!'.txt"}));
        // The first peer gets one request per file, so index 1 is the second file, "report 1.pdf",
        // whose name and body are 12 bytes long.
        const StubRequest& request = first.requests[1];
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.target, QByteArray("/upload"));
        QCOMPARE(request.headers.value("content-length"), QByteArray("12"));
        QVERIFY(!request.headers.contains("content-type"));
        QCOMPARE(request.body, QByteArray("report 1.pdf"));
        // Message and history count files, not uploads: 3, although six requests were made.
        QCOMPARE(a.notifier().lastText(), QStringLiteral("✅ 3 file(s) sent successfully!"));
        QCOMPARE(a.state().history()->entries().filter(QStringLiteral("📤 Sent: ")).size(), 3);
    }

    // A folder goes over several connections at once: every file reaches every target, each
    // target after the one before it, and the progress only grows.
    void sendsFolderFilesToEveryTarget() {
        Sender a;
        auto journal = std::make_shared<QStringList>();
        StubPeer first, second;
        first.journal = second.journal = journal;
        first.tag = QStringLiteral("t1");
        second.tag = QStringLiteral("t2");
        const QString root = m_files.filePath(QStringLiteral("Many"));
        constexpr int kFiles = 12;
        // The files are 100 to 111 bytes long and have different seeds, so no two are alike.
        for (int i = 0; i < kFiles; ++i)
            writeFile(root + QStringLiteral("/f%1").arg(i), pattern(100 + i, char(i)));
        a.prompts->folder = root;

        QCoro::waitFor(a.state().sendFolder({QStringLiteral("127.0.0.1:%1").arg(first.port()),
                                             QStringLiteral("127.0.0.1:%1").arg(second.port())}));

        QCOMPARE(a.notifier().lastText(),
                 QStringLiteral("✅ Folder \"Many\" (12 files) sent successfully!"));
        // 12 files to 2 targets make 24 uploads. Together with the lookups below, this rules out a
        // file sent twice in place of another.
        QCOMPARE(journal->size(), 2 * kFiles);
        for (int i = 0; i < kFiles; ++i) {
            // In a folder the sent name includes the folder, with the slash encoded as %2F. arg()
            // replaces only the lowest-numbered marker, here %1, so the %2 of that code stays: i =
            // 3 gives "Many%2Ff3".
            const QString name = QStringLiteral("Many%2Ff%1").arg(i);
            const qsizetype toFirst = journal->indexOf(QStringLiteral("t1 ") + name);
            QVERIFY2(toFirst >= 0, qPrintable(name));
            // This also catches a file that never reached the second peer: indexOf() then returns
            // -1, which is below any valid position. Whole entries are compared, so f1 is not
            // mistaken for f10.
            QVERIFY2(toFirst < journal->indexOf(QStringLiteral("t2 ") + name), qPrintable(name));
        }
        QCOMPARE(a.progress.last(), 1.0);
        for (int i = 1; i < a.progress.size(); ++i) QVERIFY(a.progress[i] >= a.progress[i - 1]);
        // One entry for the folder, however many targets it went to.
        QCOMPARE(a.state().history()->entries().filter(QStringLiteral("📁 Sent Folder")).size(), 1);
    }

    // A failing peer ends a folder: no connection takes another file, no history, an error.
    void folderStopsAtFailure() {
        Sender a;
        StubPeer broken;
        broken.status = 500;
        const QString root = m_files.filePath(QStringLiteral("Refused"));
        // Well above the 4 requests allowed below, so a sender that carried on after the error
        // would be noticed.
        constexpr int kFiles = 20;
        for (int i = 0; i < kFiles; ++i) writeFile(root + QStringLiteral("/f%1").arg(i), "x");
        a.prompts->folder = root;

        QCoro::waitFor(a.state().sendFolder({QStringLiteral("127.0.0.1:%1").arg(broken.port())}));

        // Only the files already on their way when the first answer came were sent.
        QVERIFY2(broken.requests.size() <= 4, qPrintable(QString::number(broken.requests.size())));
        QVERIFY(a.state().history()->entries().filter(QStringLiteral("📁 Sent")).isEmpty());
        QVERIFY2(a.notifier().lastText().startsWith(QStringLiteral("❌ Transfer Error: ")),
                 qPrintable(a.notifier().lastText()));
        QVERIFY(!a.state().isTransferring());
    }
    // The connection is kept between uploads; one the peer dropped meanwhile is replaced.
    void replacesDroppedConnection() {
        Sender a;
        StubPeer peer;
        // The stub hangs up after each answer, so the connection kept from p1 is already dead when
        // p2 is due, and the same happens before p3.
        peer.closeAfterReply = true;
        QList<PickedFile> files;
        for (const QString& name :
             {QStringLiteral("p1"), QStringLiteral("p2"), QStringLiteral("p3")}) {
            writeFile(m_files.filePath(name), name.toUtf8());
            files.append(pickedFile(m_files.filePath(name)));
        }
        a.prompts->files = files;
        QCoro::waitFor(a.state().sendFile({QStringLiteral("127.0.0.1:%1").arg(peer.port())}));
        QCOMPARE(a.notifier().lastText(), QStringLiteral("✅ 3 file(s) sent successfully!"));
        // Exactly one request per file: replacing the connection must neither lose an upload nor
        // repeat one.
        QCOMPARE(peer.requests.size(), 3);
        QCOMPARE(peer.requests.last().body, QByteArray("p3"));
    }

    // A failing target ends everything: the finished upload stays, no history, an error.
    void stopsAtFailingTarget_data() {
        QTest::addColumn<QString>("failure");
        QTest::newRow("nothing listening") << "closed";
        QTest::newRow("error status") << "500";
    }

    void stopsAtFailingTarget() {
        QFETCH(QString, failure);
        EndpointServer b;
        QVERIFY(b.start());
        // Built for both rows, but its port is used only in the "500" row.
        StubPeer broken;
        broken.status = 500;
        Sender a;
        const QString one = m_files.filePath(QStringLiteral("first.txt"));
        const QString two = m_files.filePath(QStringLiteral("second.txt"));
        writeFile(one, "1");
        writeFile(two, "2");
        a.prompts->files = QList<PickedFile>{pickedFile(one), pickedFile(two)};
        const quint16 brokenPort =
            failure == QLatin1String("closed") ? freeTcpPort() : broken.port();

        QCoro::waitFor(a.state().sendFile({QStringLiteral("127.0.0.1:%1").arg(b.port()),
                                           QStringLiteral("127.0.0.1:%1").arg(brokenPort)}));

        // Uploads go file by file, target by target: first.txt reaches B, its upload to the broken
        // peer fails, and second.txt is never begun, not even for B.
        QCOMPARE(readAll(b.receivedDir() + QStringLiteral("/first.txt")), QByteArray("1"));
        QVERIFY(!QFileInfo::exists(b.receivedDir() + QStringLiteral("/second.txt")));
        // B holds first.txt, yet nothing is recorded as sent, since that file did not reach all of
        // its targets.
        QVERIFY(a.state().history()->entries().filter(QStringLiteral("📤 Sent")).isEmpty());
        const Notification& last = a.notifier().shown.last();
        QVERIFY2(last.text.startsWith(QStringLiteral("❌ Transfer Error: ")), qPrintable(last.text));
        QCOMPARE(last.duration, 5s);
        QVERIFY(!a.state().isTransferring());
    }

    // A file that is shorter than the size it was picked with (it shrank meanwhile) fails its
    // transfer at once, whether its body goes out with the head or in chunks after it.
    void failsOnFileShorterThanItsSize_data() {
        QTest::addColumn<int>("actual");
        QTest::newRow("small body") << 10;
        QTest::newRow("large body") << 300'000;
    }

    void failsOnFileShorterThanItsSize() {
        QFETCH(int, actual);
        EndpointServer b;
        QVERIFY(b.start());
        Sender a;
        const QString path = m_files.filePath(QStringLiteral("shrunk.bin"));
        writeFile(path, pattern(actual, 3));
        // The third field is the size the sender believes in, twice what is on disk: 20 for 10
        // bytes, 600,000 for 300,000. It is set by hand because pickedFile() is given only a path.
        a.prompts->files = QList<PickedFile>{{QStringLiteral("shrunk.bin"), path, 2 * actual}};

        QCoro::waitFor(a.state().sendFile({QStringLiteral("127.0.0.1:%1").arg(b.port())}));

        const QString last = a.notifier().lastText();
        QVERIFY2(last.startsWith(QStringLiteral("❌ Transfer Error: ")) &&
                     last.contains(QStringLiteral("shorter than its size")),
                 qPrintable(last));
        QVERIFY(a.state().history()->entries().filter(QStringLiteral("📤 Sent")).isEmpty());
        // The receiver must not keep the part that did arrive under the final name.
        QVERIFY(!QFileInfo::exists(b.receivedDir() + QStringLiteral("/shrunk.bin")));
        QVERIFY(!a.state().isTransferring());
    }

    // Nothing chosen, nothing to send, or no picker: no transfer starts.
    void choicesThatSendNothing_data() {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("setup");
        // An empty message means that no notification may appear at all, as when the user cancels.
        QTest::addColumn<QString>("message");
        QTest::newRow("files, no targets") << "file"
                                           << "no targets"
                                           << "No devices selected.";
        QTest::newRow("folder, no targets") << "folder"
                                            << "no targets"
                                            << "No devices selected.";
        QTest::newRow("files cancelled") << "file"
                                         << "cancel"
                                         << "";
        QTest::newRow("folder cancelled") << "folder"
                                          << "cancel"
                                          << "";
        QTest::newRow("file picker fails") << "file"
                                           << "fail"
                                           << "File picker error: denied";
        QTest::newRow("folder picker fails") << "folder"
                                             << "fail"
                                             << "Folder picker error: denied";
        QTest::newRow("only empty sub-folders") << "folder"
                                                << "empty"
                                                << "Selected folder is empty.";
    }

    void choicesThatSendNothing() {
        QFETCH(QString, operation);
        QFETCH(QString, setup);
        QFETCH(QString, message);
        Sender a;
        StubPeer peer;
        // A reachable target in all rows but the two without targets, so a request sent by mistake
        // would be recorded by the stub.
        QStringList targets{QStringLiteral("127.0.0.1:%1").arg(peer.port())};
        if (setup == QLatin1String("no targets")) targets.clear();
        if (setup == QLatin1String("fail")) a.prompts->fail = QStringLiteral("denied");
        if (setup == QLatin1String("empty")) {
            // Lives until the end of this block, which is after the wait, so the directory still
            // exists while the sender scans it.
            QTemporaryDir folder;
            QDir(folder.path()).mkpath(QStringLiteral("a/b"));
            a.prompts->folder = folder.path();
            QCoro::waitFor(a.state().sendFolder(targets));
        } else if (operation == QLatin1String("file")) {
            a.prompts->files = QList<PickedFile>{pickedFile(m_files.filePath("x"))};
            // An unset choice stands for a cancelled picker, as opposed to a picker that fails
            // with an error text.
            if (setup == QLatin1String("cancel")) a.prompts->files.reset();
            QCoro::waitFor(a.state().sendFile(targets));
        } else {
            a.prompts->folder = m_files.path();
            if (setup == QLatin1String("cancel")) a.prompts->folder.reset();
            QCoro::waitFor(a.state().sendFolder(targets));
        }

        // The whole list is compared, so a second message beside the expected one fails the test
        // too.
        QCOMPARE(a.notifier().texts(), message.isEmpty() ? QStringList{} : QStringList{message});
        QVERIFY(peer.requests.isEmpty());
        QVERIFY(!a.state().isTransferring());
        if (setup != QLatin1String("empty")) QVERIFY(a.progress.isEmpty());  // never started
    }
};

// Supplies main() with an application object that needs no display. The .moc include after it is
// required because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TransferTest)
#include "tst_transfer.moc"
