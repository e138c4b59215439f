// The built program as a user runs it: it starts its peer server, a peer pairs, sends a file, a
// folder and a message, a browser lists and downloads, and SIGTERM ends it cleanly.
#include "support/program_runner.h"
#include "support/raw_http_client.h"

#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace beamlet::test;

namespace {

// Where a file with this relative name landed below `root`, or nothing.
QString findBelow(const QString& root, const QString& relative) {
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path.endsWith(QLatin1Char('/') + relative)) return path;
    }
    return {};
}

}  // namespace

class ProgramServerTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void peerSession() {
        ProgramRunner program;
        QVERIFY2(program.start(), qPrintable(program.output() + program.errors()));
        QVERIFY2(program.output().contains(QStringLiteral(":%1\n").arg(program.httpPort())),
                 qPrintable(program.output()));
        const quint16 port = program.httpPort();

        // Pairing answers with this device's (default) name and system.
        HttpReply reply =
            httpRequest(port, "POST", "/connect", R"({"name":"E2E Phone","os":"android"})");
        QCOMPARE(reply.status, 200);
        const QJsonObject me = QJsonDocument::fromJson(reply.body).object();
        QCOMPARE(me.keys(), QStringList({"name", "os"}));
        QVERIFY(!me["name"].toString().isEmpty());

        // A file and a folder of two files.
        const QByteArray hello = "hello from the test\n";
        QCOMPARE(httpRequest(port, "POST", "/upload", hello, {{"x-file-name", "hello%20e2e.txt"}})
                     .status,
                 200);
        for (const char* part : {"a.txt", "b.txt"})
            QCOMPARE(httpRequest(port, "POST", "/upload", QByteArray("part ") + part,
                                 {{"x-file-name", QByteArray("Trip%2F") + part}})
                         .status,
                     200);

        const QString stored = findBelow(program.home(), QStringLiteral("hello e2e.txt"));
        QVERIFY2(!stored.isEmpty(), "the upload did not land in the sandboxed home");
        QVERIFY(QFile::exists(QFileInfo(stored).absolutePath() + QStringLiteral("/Trip/b.txt")));

        // The browser page lists the file, not the folder, and the link downloads it.
        reply = httpRequest(port, "GET", "/");
        QCOMPARE(reply.status, 200);
        QVERIFY(reply.text().contains(QStringLiteral("href=\"/download/hello%20e2e.txt\"")));
        QVERIFY(!reply.text().contains(QStringLiteral("Trip")));
        reply = httpRequest(port, "GET", "/download/hello%20e2e.txt");
        QCOMPARE(reply.status, 200);
        QCOMPARE(reply.body, hello);
        QCOMPARE(httpRequest(port, "GET", "/download/Trip%2Fa.txt").body, QByteArray("part a.txt"));

        reply = httpRequest(port, "POST", "/message", R"({"text":"hi there","sender":"E2E Phone"})",
                            {{"content-type", "application/json"}});
        QCOMPARE(reply.status, 200);
        QCOMPARE(reply.text(), QStringLiteral("Message received"));

        QVERIFY2(program.terminate(), qPrintable(program.output() + program.errors()));
        QVERIFY2(!program.output().contains(QStringLiteral("Error")), qPrintable(program.output()));
    }
};

QTEST_GUILESS_MAIN(ProgramServerTest)
#include "tst_program_server.moc"
