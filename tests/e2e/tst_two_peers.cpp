/*
 * Plays two running copies of the program against each other: A connects, then sends a folder, a
 * message and its clipboard, while B allows it, receives and is asked what it now holds. Commands
 * go in through each console, and results are judged mostly by waiting for text in the accumulated
 * output; the folder is also compared on disk. Because that output keeps growing, a line that
 * might already be there is looked for from a mark, the output's size taken just before the
 * command. The steps of the long test build on each other, so their order matters.
 */
#include "core/device_identity.h"
#include "support/program_runner.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace beamlet;
using namespace beamlet::test;

namespace {

// Creates the parent folders first, because QFile does not make them and a name such as
// sub/deeper/ü.md needs two. It has to return void: on failure QVERIFY leaves the function with a
// plain return.
void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A file that cannot be opened reads as a marker text, not as empty, so one that never arrived
// differs from one that arrived without bytes.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

}  // namespace

// Two copies of the program on one machine, driven through their consoles as a script would.
class TwoPeersTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void pairExchangeFolderAndSyncClipboard() {
        ProgramRunner a(ProgramRunner::Mode::Headless), b(ProgramRunner::Mode::Headless);
        QVERIFY(a.start());
        QVERIFY(b.start());

        // Pairing: each side lists the other under its announced name, reachable on loopback.
        a.command(QStringLiteral("connect BEAMLET://%1").arg(b.address()));
        QVERIFY2(a.waitForOutput(QStringLiteral("✅ Connected to ")), qPrintable(a.output()));
        // From here on only what is printed after the connect counts as the answer to the listing.
        qsizetype mark = a.output().size();
        a.command(QStringLiteral("devices"));
        QVERIFY2(
            a.waitForOutput(
                QStringLiteral("1. %1 (%2, %3)").arg(defaultDeviceName(), b.address(), osTag()),
                5000, mark),
            qPrintable(a.output()));
        // Consent step: B's user allows A, which A's own connect did not need.
        QVERIFY2(
            b.waitForOutput(
                QStringLiteral("Pairing request: %1 (%2)").arg(defaultDeviceName(), a.address())),
            qPrintable(b.output()));
        // This has to come before B's listing: until the request is allowed, A is waiting and not
        // among B's devices.
        b.command(QStringLiteral("allow ") + a.address());
        QVERIFY2(b.waitForOutput(QStringLiteral("Allowed: ")), qPrintable(b.output()));
        b.command(QStringLiteral("devices"));
        QVERIFY2(
            b.waitForOutput(
                QStringLiteral("1. %1 (%2, %3)").arg(defaultDeviceName(), a.address(), osTag())),
            qPrintable(b.output()));

        // A folder with sub-folders, byte for byte.
        QTemporaryDir source;
        const QString tree = source.filePath(QStringLiteral("My Tree"));
        // The names cover a plain file, a space inside a sub-folder and a non-ASCII name two
        // levels down.
        const QStringList files{QStringLiteral("a.txt"), QStringLiteral("sub/b c.bin"),
                                QStringLiteral("sub/deeper/ü.md")};
        // Size and filling differ per file: 1000 times "a", 2000 times "b", 3000 times "c". A
        // truncated file or two swapped ones would fail the comparison.
        for (int i = 0; i < files.size(); ++i)
            writeFile(tree + QLatin1Char('/') + files[i],
                      QByteArray(1000 * (i + 1), char('a' + i)));
        // The quotes keep the space in "My Tree" from splitting the path.
        a.command(QStringLiteral("send-folder \"%1\"").arg(tree));
        QVERIFY2(a.waitForOutput(
                     QStringLiteral("✅ Folder \"My Tree\" (3 files) sent successfully!"), 20000),
                 qPrintable(a.output()));
        for (const QString& file : files)
            QCOMPARE(readAll(b.receivedDir() + QStringLiteral("/My Tree/") + file),
                     readAll(tree + QLatin1Char('/') + file));
        // The sender's history line carries the source path after a bar, so the expected text
        // joins the name and the full local path.
        mark = a.output().size();
        a.command(QStringLiteral("history"));
        QVERIFY2(a.waitForOutput(QStringLiteral("📁 Sent Folder: My Tree|") + tree, 5000, mark),
                 qPrintable(a.output()));
        mark = b.output().size();
        b.command(QStringLiteral("history"));
        QVERIFY2(b.waitForOutput(QStringLiteral("My Tree"), 5000, mark), qPrintable(b.output()));

        // A chat message.
        a.command(QStringLiteral("message hello over there"));
        QVERIFY(a.waitForOutput(QStringLiteral("Message sent!")));
        mark = b.output().size();
        b.command(QStringLiteral("history"));
        QVERIFY2(b.waitForOutput(QStringLiteral("💬 %1: hello over there").arg(defaultDeviceName()),
                                 5000, mark),
                 qPrintable(b.output()));

        // The clipboard: copied on A, it reaches B within the watch's second, and B's watch
        // does not send it back.
        a.command(QStringLiteral("copy synced text 42"));
        QVERIFY2(
            b.waitForOutput(
                QStringLiteral("📋 Copied from %1: \"synced text 42\"").arg(defaultDeviceName())),
            qPrintable(b.output()));
        mark = b.output().size();
        b.command(QStringLiteral("paste"));
        QVERIFY(b.waitForOutput(QStringLiteral("Clipboard: synced text 42"), 5000, mark));
        // The checks below are for lines that must not appear, so an echo needs time to show up
        // first.
        QTest::qWait(2500);  // two more ticks on each side
        QVERIFY2(!a.output().contains(QStringLiteral("📋 Copied from")), qPrintable(a.output()));
        QVERIFY2(!b.output().contains(QStringLiteral("Auto-synced")), qPrintable(b.output()));
        // Exactly one send from A: the later ticks saw the same text and did not sync it again.
        QCOMPARE(a.output().count(QStringLiteral("Auto-synced: \"synced text 42\"")), 1);

        QVERIFY2(a.quit(), qPrintable(a.output()));
        QVERIFY2(b.quit(), qPrintable(b.output()));
    }

    void reportsCommandMistakes() {
        ProgramRunner a(ProgramRunner::Mode::Headless);
        QVERIFY(a.start());
        a.command(QStringLiteral("send /no/such/file"));
        QVERIFY(a.waitForOutput(QStringLiteral("Not a file: /no/such/file")));
        a.command(QStringLiteral("sync maybe"));
        QVERIFY(a.waitForOutput(QStringLiteral("Usage: sync on|off")));
        a.command(QStringLiteral("frobnicate"));
        QVERIFY(a.waitForOutput(QStringLiteral("Unknown command: frobnicate")));
        // The scheme alone, with no address behind it, is refused as an invalid address.
        a.command(QStringLiteral("connect BEAMLET://"));
        QVERIFY(a.waitForOutput(QStringLiteral("⚠️ Invalid IP address or QR code.")));
        // A message needs its text; saying so beats doing nothing.
        a.command(QStringLiteral("message"));
        QVERIFY(a.waitForOutput(QStringLiteral("Usage: message [--to ADDRESS] TEXT")));
        // The bare command above printed the same usage line, so without the mark the next wait
        // would succeed on that old text.
        const qsizetype mark = a.output().size();
        a.command(QStringLiteral("message --to \"127.0.0.1:9\""));
        QVERIFY(a.waitForOutput(QStringLiteral("Usage: message [--to ADDRESS] TEXT"), 5000, mark));
        QVERIFY(a.quit());
    }

    // One device named by a quoted address gets the text exactly as typed after it.
    void messageToOneDeviceKeepsTheText() {
        ProgramRunner a(ProgramRunner::Mode::Headless), b(ProgramRunner::Mode::Headless);
        QVERIFY(a.start());
        QVERIFY(b.start());
        // No connect comes first, so the address alone is enough to send. Two inner spaces and one
        // at the end are there to be lost if the text were split or trimmed.
        a.command(QStringLiteral("message --to \"%1\" hi  there ").arg(b.address()));
        QVERIFY2(a.waitForOutput(QStringLiteral("Message sent!")), qPrintable(a.output()));
        b.command(QStringLiteral("history"));
        // The newline in the expected text proves that the last space survived, since it must
        // stand directly before the line's end.
        QVERIFY2(b.waitForOutput(QStringLiteral("💬 %1: hi  there \n").arg(defaultDeviceName())),
                 qPrintable(b.output()));
        QVERIFY(a.quit());
        QVERIFY(b.quit());
    }
};

QTEST_GUILESS_MAIN(TwoPeersTest)
#include "tst_two_peers.moc"
