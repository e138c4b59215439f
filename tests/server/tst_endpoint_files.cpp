// Files over the peer server: uploads into the received-files folder, downloads from it and the
// browser share page. A real server on a free port, raw HTTP requests, real files in a temporary
// home.
#include "support/endpoint_server.h"

#include "core/pairing_requests.h"
#include "history/history_entry.h"
#include "history/history_list.h"
#include "server/page_style.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

using namespace beamlet;
using namespace beamlet::test;

namespace {

// A file that cannot be opened reads as empty, so the tests compare with contents that are not
// empty.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Makes the parent folders first, so a path such as "Holiday/day1/a.jpg" works in an empty home.
// An existing file is replaced. The result of mkpath needs no check of its own, because opening
// fails without the folder.
bool writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Every file below `root`, hidden ones included, relative to it.
QStringList allFiles(const QString& root) {
    QStringList files;
    // Hidden files are included so that a temporary file left by an upload is noticed. Linked
    // folders are not entered.
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) files.append(QDir(root).relativeFilePath(it.next()));
    // The iterator's order is up to the file system. Sorted, "y (1).txt" comes before "y.txt",
    // since a space sorts before a dot, and the expected lists are written that way.
    files.sort();
    return files;
}

// The name goes into the header as given, so callers percent-encode it themselves. With
// std::nullopt the header is left out, which is not the same as an empty name.
HttpReply postUpload(const EndpointServer& server, const QByteArray& body,
                     std::optional<QByteArray> fileName, HeaderFields headers = {}) {
    if (fileName) headers.append({"x-file-name", *fileName});
    return server.request("POST", "/upload", body, headers);
}

}  // namespace

class EndpointFilesTest : public QObject {
    Q_OBJECT

    std::unique_ptr<EndpointServer> server;

    // The newest entry comes first, and the expected lists below follow that order.
    QStringList history() const { return server->state().history()->entries(); }

    // Each test calls this once, after cleanup() has dropped the server before it, so two servers
    // are never alive together.
    void startServer() {
        server = std::make_unique<EndpointServer>();
        QVERIFY(server->start());
    }

private Q_SLOTS:
    // Runs after each row, a failed one too, so no history or device list is carried into the
    // next.
    void cleanup() { server.reset(); }

    // --- upload ---------------------------------------------------------------------------

    void upload_data() {
        QTest::addColumn<QByteArray>("header");
        QTest::addColumn<QString>("name");

        QTest::newRow("plain") << QByteArray("a.txt") << "a.txt";
        QTest::newRow("encoded space") << QByteArray("report%201.pdf") << "report 1.pdf";
        // A plus sign means a space only in form encoding; in percent-encoding it is an ordinary
        // character.
        QTest::newRow("plus stays") << QByteArray("a+b.txt") << "a+b.txt";
        QTest::newRow("utf-8") << QByteArray("%C3%A9t%C3%A9%20%F0%9F%93%84.txt") << "été 📄.txt";
        // Markup and quotes are legal in a file name here and must reach the disk unchanged.
        QTest::newRow("quote and markup") << QByteArray("%3Cb%3E%22q%22.txt") << "<b>\"q\".txt";
    }

    void upload() {
        QFETCH(QByteArray, header);
        QFETCH(QString, name);
        startServer();
        // Attached before the request, so that it sees the change to true as well as the one back
        // to false.
        QSignalSpy transferring(&server->state(), &HomeScreenState::isTransferringChanged);

        // The zero bytes show that the body is handled as binary data and not cut at the first
        // NUL. The header text makes the body different for each row.
        const QByteArray body = "body of " + header + QByteArray(5000, '\0');
        const HttpReply reply = postUpload(*server, body, header);
        QCOMPARE(reply.status, 200);
        QCOMPARE(reply.text(), QStringLiteral("File uploaded successfully"));

        const QString path = server->receivedDir() + QLatin1Char('/') + name;
        QCOMPARE(readFile(path), body);
        QCOMPARE(allFiles(server->receivedDir()), QStringList{name});  // no temporary left
        // Besides the name, the entry holds the full path, which must be where the file really is.
        QCOMPARE(history(), QStringList{history_entry::received(name, path)});
        server->state().pairingRequests()->allow("127.0.0.1");  // consent step
        // The request gave no device name, so the record has a general one, and its address
        // carries no port.
        QCOMPARE(server->state().devices().devices(),
                 QList<DeviceRecord>({{"Connected Device", "127.0.0.1", "mobile"}}));
        QCOMPARE(transferring.count(), 2);  // on, then off
        QVERIFY(!server->state().isTransferring());
        // The progress stays at the full value after the transfer has ended; it is not set back to
        // 0.
        QCOMPARE(server->state().transferProgress(), 1.0);
    }

    void uploadWithoutNameGetsTimestamp() {
        startServer();
        // The times before and after the request enclose the moment at which the server can have
        // made the name.
        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        QCOMPARE(postUpload(*server, "data", std::nullopt).status, 200);
        const qint64 after = QDateTime::currentMSecsSinceEpoch();

        const QStringList files = allFiles(server->receivedDir());
        QCOMPARE(files.size(), 1);
        const QString name = files.first();
        QVERIFY2(name.startsWith("received_") && name.endsWith(".dat"), qPrintable(name));
        // "received_" has 9 characters and ".dat" has 4, so the digits begin at 9 and are 13 fewer
        // than the whole name: a name of 26 characters holds 13 digits. Text that is not a number
        // converts to 0 and fails the check below.
        const qint64 ms = name.mid(9, name.size() - 13).toLongLong();
        QVERIFY(ms >= before && ms <= after);
    }

    void folderUploadRecordedOnce() {
        startServer();
        server->state().devices().addIfUnknown({"Laptop", "127.0.0.1:9000", "windows"});
        // The encoded slashes separate folders, so this file belongs to the top folder "Holiday".
        QCOMPARE(postUpload(*server, "first", "Holiday%2Fday1%2Fa.jpg").status, 200);
        QCOMPARE(postUpload(*server, "second", "Holiday%2Fday2%2Fb.jpg").status, 200);
        QCOMPARE(postUpload(*server, "note", "note.txt").status, 200);

        const QString dir = server->receivedDir();
        QCOMPARE(readFile(dir + "/Holiday/day1/a.jpg"), QByteArray("first"));
        QCOMPARE(readFile(dir + "/Holiday/day2/b.jpg"), QByteArray("second"));
        // Both files under "Holiday" share one entry, although they lie in different sub-folders.
        // The note was uploaded last and so comes first.
        QCOMPARE(history(),
                 QStringList({history_entry::received("note.txt", dir + "/note.txt"),
                              history_entry::receivedFolder("Holiday", dir + "/Holiday")}));
        // A listed sender is neither added again nor renamed.
        QCOMPARE(server->state().devices().devices(),
                 QList<DeviceRecord>({{"Laptop", "127.0.0.1:9000", "windows"}}));
    }

    void overwriteKeepsSecondEntry() {
        startServer();
        QCOMPARE(postUpload(*server, "one", "same.txt").status, 200);
        QCOMPARE(postUpload(*server, "two!", "same.txt").status, 200);
        const QString path = server->receivedDir() + "/same.txt";
        // The second upload replaces the first under the same name; unlike in the Documents
        // folder, no numbered copy is made.
        QCOMPARE(readFile(path), QByteArray("two!"));
        const QString entry = history_entry::received("same.txt", path);
        // Single files get an entry for each upload, even when the entries are equal. Only folder
        // uploads are merged.
        QCOMPARE(history(), QStringList({entry, entry}));
        QCOMPARE(allFiles(server->receivedDir()), QStringList{"same.txt"});
    }

    void uploadWithoutContentLength() {
        startServer();
        QSignalSpy progress(&server->state(), &HomeScreenState::transferProgressChanged);
        // The parts arrive as separate chunks. The saved file must hold just their contents joined
        // together, 12 + 100000 + 3 bytes, with none of the chunk sizes or line ends between them.
        const QByteArray body = chunkedBody({"first part, ", QByteArray(100000, 'x'), "end"});
        const HttpReply reply =
            postUpload(*server, body, "chunked.bin", {{"transfer-encoding", "chunked"}});
        QCOMPARE(reply.status, 200);
        QCOMPARE(readFile(server->receivedDir() + "/chunked.bin"),
                 "first part, " + QByteArray(100000, 'x') + "end");
        // Without a Content-Length the total is unknown, so no fraction can be worked out and the
        // progress stays at 0 even after success.
        QCOMPARE(server->state().transferProgress(), 0.0);
        QCOMPARE(progress.count(), 0);  // reset to 0 at the start changed nothing
    }

    void progressIsRateLimited() {
        startServer();
        QSignalSpy progress(&server->state(), &HomeScreenState::transferProgressChanged);
        // 64 MiB is 1024 times the 64 KiB pattern, so an update for each piece would go far over
        // the limit checked below.
        constexpr qint64 total = 64 * 1024 * 1024;
        const QByteArray pattern(64 * 1024, 'p');

        // Started before the connection is opened, so the measured time covers every update. The
        // division is in whole numbers: a transfer of 450 ms may make at most 450 / 100 + 2 = 6
        // updates.
        QElapsedTimer elapsed;
        elapsed.start();
        RawHttpClient connection(server->port());
        QVERIFY(connection.sendAll(
            requestHead("POST", "/upload", {{"x-file-name", "big.bin"}}, total)));
        // The body is produced piece by piece, so the test need not hold 64 MiB in memory.
        QVERIFY(connection.sendGenerated(total, [&](qint64) { return pattern; }));
        const HttpReply reply = connection.waitForReply();
        QCOMPARE(reply.status, 200);

        QCOMPARE(QFileInfo(server->receivedDir() + "/big.bin").size(), total);
        QCOMPARE(server->state().transferProgress(), 1.0);
        // Each update is at least 100 ms after the previous one, plus the final one.
        QVERIFY2(progress.count() <= elapsed.elapsed() / 100 + 2,
                 qPrintable(QStringLiteral("%1 updates in %2 ms")
                                .arg(progress.count())
                                .arg(elapsed.elapsed())));
    }

    void refusedNames_data() {
        QTest::addColumn<QByteArray>("header");

        // Each row must be refused as a whole. A name is not repaired by dropping its bad parts,
        // because then a file would appear under a name the sender did not give.
        QTest::newRow("parent") << QByteArray("..");
        QTest::newRow("parent prefix") << QByteArray("..%2Fescape.txt");
        // Decoded, this is "a/../../escape.txt": the first ".." undoes "a" and the second leaves
        // the folder. Looking only at the start of the name would miss it.
        QTest::newRow("parent inside") << QByteArray("a%2F..%2F..%2Fescape.txt");
        // %5C is a backslash, which has to count as a separator just as the slash does.
        QTest::newRow("backslash parent") << QByteArray("..%5Cescape.txt");
        QTest::newRow("colon") << QByteArray("C%3A%5Cescape.txt");
        // C functions end a string at NUL, so such a name could be checked in full and then opened
        // as just "a".
        QTest::newRow("NUL") << QByteArray("a%00.txt");
        QTest::newRow("line feed") << QByteArray("a%0A.txt");
        QTest::newRow("unit separator") << QByteArray("a%1F.txt");
        QTest::newRow("DEL") << QByteArray("a%7F.txt");
        // The last escape, "%A.", has only one hex digit, so the name cannot be decoded at all.
        QTest::newRow("malformed escape") << QByteArray("a%E0%A4%A.txt");
        // Decoded, the name ends in a slash: there is a folder but no file name after it.
        QTest::newRow("only a folder") << QByteArray("sub%2F");
    }

    void refusedNames() {
        QFETCH(QByteArray, header);
        startServer();
        // Taken over the whole home and not just the received-files folder, so that a file which
        // escaped to a folder above is noticed too.
        const QStringList before = allFiles(server->homePath());

        const HttpReply reply = postUpload(*server, "must not land", header);
        QCOMPARE(reply.status, 500);
        QVERIFY2(reply.text().startsWith(QStringLiteral("Error: ")), qPrintable(reply.text()));
        QCOMPARE(allFiles(server->homePath()), before);
        // A refused upload leaves no trace: no history entry, no device, and the transfer flag is
        // off again.
        QVERIFY(history().isEmpty());
        QVERIFY(server->state().devices().devices().isEmpty());
        QVERIFY(!server->state().isTransferring());
    }

    void documentsFallback() {
        startServer();
        // The received-files folder exists but nothing can be created in it, not even by root.
        QVERIFY(QDir().mkpath(server->homePath() + "/Downloads"));
        // Only the parent folder was made above, since a link cannot be created where something
        // already exists.
        QVERIFY(QFile::link(QStringLiteral("/proc"), server->receivedDir()));

        QCOMPARE(postUpload(*server, "fallback", "x.txt").status, 200);
        // The sub-folder has to be made in Documents as well, not only the file.
        QCOMPARE(postUpload(*server, "in folder", "Album%2Fy.txt").status, 200);

        const QString documents = server->documentsDir();
        QCOMPARE(readFile(documents + "/x.txt"), QByteArray("fallback"));
        QCOMPARE(readFile(documents + "/Album/y.txt"), QByteArray("in folder"));
        QCOMPARE(allFiles(documents), QStringList({"Album/y.txt", "x.txt"}));
        // The file entry names where the file is; the folder entry the received-files folder.
        QCOMPARE(
            history(),
            QStringList({history_entry::receivedFolder("Album", server->receivedDir() + "/Album"),
                         history_entry::received("x.txt", documents + "/x.txt")}));
    }

    // A name blocked inside the received-files folder is an error of that name: the Documents
    // folder is not tried, and the answer names no local path.
    void blockedNameNeverFallsBack_data() {
        QTest::addColumn<QByteArray>("first");
        QTest::addColumn<QByteArray>("blocked");

        // The first upload makes "important.txt" a folder with a file in it, so the second finds a
        // folder where its file should go.
        QTest::newRow("a folder where the file goes")
            << QByteArray("important.txt%2Fblocker") << QByteArray("important.txt");
        // Here "plainfile" already exists as a file, so the folder needed for "plainfile/x" cannot
        // be made.
        QTest::newRow("a file where a folder goes")
            << QByteArray("plainfile") << QByteArray("plainfile%2Fx");
    }

    void blockedNameNeverFallsBack() {
        QFETCH(QByteArray, first);
        QFETCH(QByteArray, blocked);
        startServer();
        const QString documents = server->documentsDir();
        // Has the same name as the blocked upload of the first row, so a wrong fallback would show
        // up as changed contents or as a numbered copy beside it.
        QVERIFY(writeFile(documents + "/important.txt", "the user's own"));
        QCOMPARE(postUpload(*server, "first", first).status, 200);
        // Taken after the first upload, which is meant to succeed; only the second must change
        // nothing.
        const QStringList received = allFiles(server->receivedDir());
        const QStringList entries = history();

        const HttpReply reply = postUpload(*server, "second", blocked);
        QCOMPARE(reply.status, 500);
        QVERIFY2(reply.text().startsWith(QStringLiteral("Error: ")), qPrintable(reply.text()));
        QVERIFY2(!reply.text().contains(server->homePath()), qPrintable(reply.text()));
        QCOMPARE(allFiles(documents), QStringList{"important.txt"});
        QCOMPARE(readFile(documents + "/important.txt"), QByteArray("the user's own"));
        // allFiles() does not report empty folders. This list does, and so would show a folder
        // made in Documents before the upload was given up.
        QCOMPARE(QDir(documents).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList{"important.txt"});
        QCOMPARE(allFiles(server->receivedDir()), received);
        QCOMPARE(history(), entries);
    }

    // When the received-files folder cannot be written, files go to Documents, where nothing
    // the user has is replaced: a taken name gets a free one, and the entry and answer say so.
    void fallbackNeverReplaces() {
        startServer();
        QVERIFY(QDir().mkpath(server->homePath() + "/Downloads"));
        QVERIFY(QFile::link(QStringLiteral("/proc"), server->receivedDir()));
        const QString documents = server->documentsDir();
        QVERIFY(writeFile(documents + "/x.txt", "mine"));
        QVERIFY(writeFile(documents + "/Album/y.txt", "mine too"));

        const HttpReply first = postUpload(*server, "new", "x.txt");
        QCOMPARE(first.status, 200);
        // The number goes before the extension, so the file keeps its type.
        QCOMPARE(first.text(), QStringLiteral("File uploaded successfully (saved as x (1).txt)"));
        // Now "x.txt" and "x (1).txt" are both taken, so the next free name is "x (2).txt".
        QCOMPARE(postUpload(*server, "newer", "x.txt").status, 200);
        // The existing folder is used as it is; only the file name in it gets a number.
        QCOMPARE(postUpload(*server, "in folder", "Album%2Fy.txt").text(),
                 QStringLiteral("File uploaded successfully (saved as Album/y (1).txt)"));

        QCOMPARE(readFile(documents + "/x.txt"), QByteArray("mine"));
        QCOMPARE(readFile(documents + "/x (1).txt"), QByteArray("new"));
        QCOMPARE(readFile(documents + "/x (2).txt"), QByteArray("newer"));
        QCOMPARE(readFile(documents + "/Album/y.txt"), QByteArray("mine too"));
        QCOMPARE(readFile(documents + "/Album/y (1).txt"), QByteArray("in folder"));
        QCOMPARE(allFiles(documents), QStringList({"Album/y (1).txt", "Album/y.txt", "x (1).txt",
                                                   "x (2).txt", "x.txt"}));
        // File entries carry the name that was really used. The folder entry still points into the
        // received-files folder, although the file went to Documents.
        QCOMPARE(
            history(),
            QStringList({history_entry::receivedFolder("Album", server->receivedDir() + "/Album"),
                         history_entry::received("x (2).txt", documents + "/x (2).txt"),
                         history_entry::received("x (1).txt", documents + "/x (1).txt")}));
    }

    // Links inside the received-files folder lead nowhere: not to download, not to upload
    // through, not on the share page.
    void linksAreNotFollowed() {
        startServer();
        const QString dir = server->receivedDir();
        // Inside the temporary home but not below the received-files folder, so it can be reached
        // only through the links.
        const QString outside = server->homePath() + "/outside";
        QVERIFY(writeFile(outside + "/secret.txt", "secret"));
        QVERIFY(writeFile(dir + "/real.txt", "real"));
        // Two cases: a linked folder in the middle of a path, and a linked file as its last part.
        // Checking only the last part would let "link/secret.txt" through.
        QVERIFY(QFile::link(outside, dir + "/link"));
        QVERIFY(QFile::link(outside + "/secret.txt", dir + "/alias.txt"));

        for (const QByteArray target : {"/download/link%2Fsecret.txt", "/download/alias.txt"}) {
            const HttpReply reply = server->request("GET", target);
            QCOMPARE(reply.status, 404);
            // The same answer as for a file that does not exist, so it does not tell that a link
            // is there.
            QCOMPARE(reply.text(), QStringLiteral("File not found"));
        }
        // An ordinary file in the same folder is served, so the 404s above come from the links and
        // not from a faulty setup.
        QCOMPARE(server->request("GET", "/download/real.txt").body, QByteArray("real"));

        const HttpReply upload = postUpload(*server, "evil", "link%2Fevil.txt");
        QCOMPARE(upload.status, 500);
        QVERIFY2(!upload.text().contains(server->homePath()), qPrintable(upload.text()));
        // The status alone would not prove it: nothing may have been written through the link
        // either.
        QCOMPARE(allFiles(outside), QStringList{"secret.txt"});

        const QString page = server->request("GET", "/").text();
        QVERIFY(page.contains(QStringLiteral("real.txt")));
        QVERIFY(!page.contains(QStringLiteral("alias.txt")));
        QVERIFY(!page.contains(QStringLiteral("secret")));
    }

    void brokenUploadLeavesNothing() {
        startServer();
        // The upload below uses the name of this file, so the test also shows that an existing
        // file survives until its replacement is complete.
        const QString path = server->receivedDir() + "/keep.txt";
        QVERIFY(writeFile(path, "older file"));
        QSignalSpy transferring(&server->state(), &HomeScreenState::isTransferringChanged);

        RawHttpClient connection(server->port());
        // The head announces 10 MiB but only 1 MiB follows, so the server is still waiting for the
        // rest when the connection breaks.
        QVERIFY(connection.sendAll(
            requestHead("POST", "/upload", {{"x-file-name", "keep.txt"}}, 10 * 1024 * 1024)));
        QVERIFY(connection.sendAll(QByteArray(1024 * 1024, 'n')));
        // The body is under way: its bytes have reached the disk.
        QVERIFY(
            QTest::qWaitFor([&] { return allFiles(server->receivedDir()).size() == 2; }, 10000));
        connection.abort();

        // Two changes mean that the transfer was switched on and off again. That is the sign that
        // the server has noticed the break, so the folder is looked at only after it.
        QVERIFY(QTest::qWaitFor([&] { return transferring.count() == 2; }, 10000));
        QVERIFY(!server->state().isTransferring());
        // The bytes that did arrive went into a second file beside this one, so the old contents
        // are untouched.
        QCOMPARE(readFile(path), QByteArray("older file"));
        QCOMPARE(allFiles(server->receivedDir()), QStringList{"keep.txt"});
        QVERIFY(history().isEmpty());
        QVERIFY(server->state().devices().devices().isEmpty());
    }

    void closingHomeScreenMidUpload() {
        startServer();
        const QString dir = server->receivedDir();
        RawHttpClient connection(server->port());
        QVERIFY(connection.sendAll(
            requestHead("POST", "/upload", {{"x-file-name", "late.txt"}}, 10 * 1024 * 1024)));
        QVERIFY(connection.sendAll(QByteArray(512 * 1024, 'n')));
        // The single file is the unfinished upload; the folder held nothing before.
        QVERIFY(QTest::qWaitFor([&] { return allFiles(dir).size() == 1; }, 10000));

        // Fetched before the home screen closes. The pointer turns null if the list is deleted
        // with it, and the last check accepts that as well as an empty list.
        const QPointer<HistoryList> recorded = server->state().history();
        server->closeHomeScreen();  // the server goes with it, dropping the connection
        QVERIFY(QTest::qWaitFor([&] { return allFiles(dir).isEmpty(); }, 10000));
        // A status of 0 stands for a connection that ended without a reply.
        QCOMPARE(connection.waitForReply().status, 0);
        QVERIFY(!recorded || recorded->entries().isEmpty());
    }

    // --- download -------------------------------------------------------------------------

    void download_data() {
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("disposition");

        QTest::newRow("encoded space")
            << QByteArray("/download/report%201.pdf") << 200 << QByteArray("pdf bytes")
            << QByteArray("attachment; filename=\"report 1.pdf\"");
        // The file name offered to the browser is the whole relative path, slashes included.
        QTest::newRow("sub-folder")
            << QByteArray("/download/Holiday%2Fday1%2Fa.jpg") << 200 << QByteArray("jpeg")
            << QByteArray("attachment; filename=\"Holiday/day1/a.jpg\"");
        // The plain filename has an underscore for each non-ASCII character, and filename* carries
        // the real name in percent-encoded UTF-8. One é is two bytes but becomes one underscore.
        QTest::newRow("non-ASCII")
            << QByteArray("/download/%C3%A9t%C3%A9.txt") << 200 << QByteArray("summer")
            << QByteArray(
                   "attachment; filename=\"_t_.txt\"; "
                   "filename*=UTF-8''%C3%A9t%C3%A9.txt");
        // The body is left empty here; download() puts in the generated bytes for this row.
        QTest::newRow("large") << QByteArray("/download/large.bin") << 200 << QByteArray()
                               << QByteArray("attachment; filename=\"large.bin\"");
        QTest::newRow("missing") << QByteArray("/download/missing.txt") << 404
                                 << QByteArray("File not found") << QByteArray();
        QTest::newRow("folder") << QByteArray("/download/Holiday") << 404
                                << QByteArray("File not found") << QByteArray();
        // download() does create this file one level above the received-files folder, so the 404
        // means that the path was refused and not that nothing was there.
        QTest::newRow("outside") << QByteArray("/download/..%2Fsecret.txt") << 404
                                 << QByteArray("File not found") << QByteArray();
        QTest::newRow("outside, backslash") << QByteArray("/download/..%5Csecret.txt") << 404
                                            << QByteArray("File not found") << QByteArray();
        // "report 1.pdf" exists, and on Windows a colon after a file name selects another stream
        // of the same file.
        QTest::newRow("colon") << QByteArray("/download/report%201.pdf%3Astream") << 404
                               << QByteArray("File not found") << QByteArray();
        // Cut at the NUL, this would be the name of an existing file and would be served.
        QTest::newRow("control character") << QByteArray("/download/report%201.pdf%00") << 404
                                           << QByteArray("File not found") << QByteArray();
        // A name that cannot be decoded is answered as an error, unlike a decoded name that is
        // refused or not found.
        QTest::newRow("malformed escape") << QByteArray("/download/a%E0%A4%A") << 500
                                          << QByteArray("Error: URI malformed") << QByteArray();
    }

    void download() {
        QFETCH(QByteArray, target);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, disposition);
        startServer();

        const QString dir = server->receivedDir();
        // The odd 17 bytes make the last block a short one, whatever power of two the server reads
        // by.
        QByteArray large(3 * 1024 * 1024 + 17, Qt::Uninitialized);
        // The pattern repeats after 251 bytes, a prime, so it does not line up with blocks of a
        // power of two. A lost, repeated or swapped block would change the contents and not only
        // the length.
        for (qsizetype i = 0; i < large.size(); ++i) large[i] = char(i * 7 % 251);
        QVERIFY(writeFile(dir + "/report 1.pdf", "pdf bytes"));
        QVERIFY(writeFile(dir + "/Holiday/day1/a.jpg", "jpeg"));
        QVERIFY(writeFile(dir + "/été.txt", "summer"));
        QVERIFY(writeFile(dir + "/large.bin", large));
        QVERIFY(writeFile(server->homePath() + "/Downloads/secret.txt", "secret"));
        if (QTest::currentDataTag() == QByteArrayLiteral("large")) body = large;

        const HttpReply reply = server->request("GET", target);
        QCOMPARE(reply.status, status);
        QCOMPARE(reply.body, body);
        // A missing header counts as empty, which is what the rows with an error status expect.
        QCOMPARE(reply.header("content-disposition").value_or(QByteArray()), disposition);
        if (status == 200) {
            QCOMPARE(reply.header("content-type"), QByteArray("application/octet-stream"));
            // The length is that of the real contents, also for the large file whose body was
            // filled in above.
            QCOMPARE(reply.header("content-length"), QByteArray::number(body.size()));
        }
    }

    // --- share page -----------------------------------------------------------------------

    void sharePageListsFiles() {
        startServer();
        // Holds each kind of character that must be escaped in HTML: angle brackets, an ampersand
        // and quotes.
        server->state().setMyDeviceName(QStringLiteral("<i>Desk</i> & \"Co\""));
        const QString dir = server->receivedDir();
        // Makes file00.txt to file18.txt. With the bold one below that is 20 files that could be
        // listed, five more than the page shows.
        for (int i = 0; i < 19; ++i)
            QVERIFY(writeFile(dir + QStringLiteral("/file%1.txt").arg(i, 2, 10, QLatin1Char('0')),
                              "x"));
        QVERIFY(writeFile(dir + "/<b>bold.txt", "x"));
        // Neither a folder nor what is in it belongs in the list, and the same goes for the hidden
        // file below.
        QVERIFY(writeFile(dir + "/Holiday/inside.jpg", "x"));
        QVERIFY(writeFile(dir + "/.hidden.part", "x"));

        const HttpReply reply = server->request("GET", "/");
        QCOMPARE(reply.status, 200);
        QCOMPARE(reply.header("content-type"), QByteArray("text/html; charset=utf-8"));
        const QString page = reply.text();

        // The limit is 15 entries. The test does not fix which of the 20 files they are, so the
        // loop below accepts any of them.
        QCOMPARE(page.count(QStringLiteral("<li>")), 15);
        QCOMPARE(page.count(QStringLiteral(">DOWNLOAD</a>")), 15);
        QVERIFY(!page.contains(QStringLiteral("Holiday")));
        QVERIFY(!page.contains(QStringLiteral("inside.jpg")));
        QVERIFY(!page.contains(QStringLiteral(".hidden.part")));
        QVERIFY(!page.contains(QStringLiteral("No files uploaded")));
        QVERIFY(page.contains(
            QStringLiteral("Connected to: <b>&lt;i&gt;Desk&lt;/i&gt; &amp; &quot;Co&quot;</b>")));
        QVERIFY(!page.contains(QStringLiteral("<i>Desk")));

        // Every listed name is one of the folder's files and links to its download.
        static const QRegularExpression item(
            QStringLiteral("📄 ([^<]*)</span><a class=\"download\" href=\"([^\"]*)\" download>"));
        int items = 0;
        for (auto it = item.globalMatch(page); it.hasNext(); ++items) {
            const QRegularExpressionMatch match = it.next();
            const QString shown = match.captured(1);
            // The page shows the name in escaped form. Only one of the files needs escaping, so it
            // is turned back by hand.
            const QString name = shown == QStringLiteral("&lt;b&gt;bold.txt")
                                     ? QStringLiteral("<b>bold.txt")
                                     : shown;
            QVERIFY2(QFile::exists(dir + QLatin1Char('/') + name), qPrintable(shown));
            const QString expectedLink = name == QStringLiteral("<b>bold.txt")
                                             ? QStringLiteral("/download/%3Cb%3Ebold.txt")
                                             : QStringLiteral("/download/") + name;
            // The link is percent-encoded and not HTML-escaped like the text: "<b>" becomes
            // "%3Cb%3E".
            QCOMPARE(match.captured(2), expectedLink);
        }
        // Without this the test would pass even if the pattern matched nothing and the loop never
        // ran.
        QCOMPARE(items, 15);
        QVERIFY(!page.contains(QStringLiteral("<b>bold")));
    }

    void sharePageTexts_data() {
        QTest::addColumn<QString>("text");
        // Each text is a row of its own, so a failure names the one that is gone. The line about
        // no files is there because the folder of a new server is empty.
        for (const char* text :
             {"<title>Beamlet Web Share</title>",
              "name=\"viewport\" content=\"width=device-width, initial-scale=1.0\"",
              "⚡ BEAMLET",
              "📁 Upload File to Device",
              "onsubmit=\"uploadFile(event)\"",
              "id=\"fileInput\" multiple required",
              "id=\"btnUpload\">SEND FILE</button>",
              "<p id=\"status\" role=\"status\"></p>",
              "📥 Download Files from Device",
              "No files uploaded in Beamlet yet.",
              "💬 Send Message to Device",
              "onsubmit=\"sendMessage(event)\"",
              "id=\"msgText\" placeholder=\"Type your message...\" required",
              "SEND MESSAGE",
              "'x-file-name', encodeURIComponent(file.name)",
              "'Uploading...'",
              "'✅ File sent successfully!'",
              "'❌ Failed: '",
              "'HTTP ' + request.status",
              "JSON.stringify({ text: text, sender: 'Web Browser' })",
              "alert('Message sent to Beamlet!')",
              "#12121A",
              "#1E1E2C",
              "#6C63FF",
              "#00FF80"})
            QTest::newRow(text) << QString::fromUtf8(text);
    }

    void sharePageTexts() {
        QFETCH(QString, text);
        startServer();
        const HttpReply reply = server->request("GET", "/");
        QCOMPARE(reply.status, 200);
        // The colours come with the stylesheet the page links, as the browser gets them.
        const QString served =
            reply.text() + server->request("GET", pageStyleUrl().toLatin1()).text();
        // The page and its stylesheet are searched as one string, so it does not matter which of
        // the two holds a text.
        QVERIFY2(served.contains(text), qPrintable(text));
    }

    void sharePageLinkedNameDownloads() {
        // What the page links to is what the download route serves.
        startServer();
        // The name mixes characters that the link must encode, the space and the ampersand, with
        // others that may stand as they are: quote, brackets, tilde and exclamation mark.
        QVERIFY(writeFile(server->receivedDir() + "/a b&c'(1)~!.txt", "round trip"));
        const QString page = server->request("GET", "/").text();
        static const QRegularExpression link(QStringLiteral("href=\"(/download/[^\"]*)\""));
        // Undoes the HTML escaping of the attribute as a browser would before it follows the link.
        // If the page has no link, the target is empty and the comparison below fails.
        const QString target = link.match(page).captured(1).replace(QStringLiteral("&amp;"), "&");
        QCOMPARE(target, QStringLiteral("/download/a%20b%26c'(1)~!.txt"));
        // The target is sent exactly as it was read from the page, so the encoding of the page and
        // the decoding of the route are tested against each other.
        QCOMPARE(server->request("GET", target.toUtf8()).body, QByteArray("round trip"));
    }
};

// Runs with a core application only, so the test needs no display.
QTEST_GUILESS_MAIN(EndpointFilesTest)
#include "tst_endpoint_files.moc"
