// Consent in the built program, driven through its console: strangers on the network (other
// loopback addresses stand for them) are asked about before they join the devices, and what the
// user starts needs no question.
#include "core/device_identity.h"
#include "support/program_runner.h"
#include "support/raw_http_client.h"

#include <QTest>

using namespace beamlet;
using namespace beamlet::test;

namespace {

// What `devices` prints. The console answers commands in order, so the answers to commands it
// does not know mark where the listing starts and ends.
QString listing(ProgramRunner& program) {
    const qsizetype mark = program.output().size();
    const QString start =
        QStringLiteral("Unknown command: start-of-listing (type help for the list)\n");
    const QString end = QStringLiteral("Unknown command: end-of-listing");
    program.command(QStringLiteral("start-of-listing"));
    program.command(QStringLiteral("devices"));
    program.command(QStringLiteral("end-of-listing"));
    if (!program.waitForOutput(end, 5000, mark)) return QStringLiteral("<no answer>");
    const QString printed = program.output().mid(mark);
    const qsizetype from = printed.indexOf(start) + start.size();
    return printed.mid(from, printed.indexOf(end) - from);
}

QString waitingLine(const QString& name, const QString& address) {
    return QStringLiteral("Waiting: %1 (%2) — allow or deny\n").arg(name, address);
}

}  // namespace

class ConsentProgramTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Pairing, a chat message and an upload from strangers are answered as always, but their
    // senders join the devices only when allowed.
    void strangersWaitForConsent() {
        ProgramRunner program(ProgramRunner::Mode::Headless);
        QVERIFY(program.start());
        const quint16 port = program.httpPort();

        QCOMPARE(httpRequest(port, "POST", "/connect", R"({"name":"Phone","os":"android"})", {},
                             "127.0.0.20")
                     .status,
                 200);
        QCOMPARE(httpRequest(port, "POST", "/message", R"({"text":"hi","sender":"Chat"})", {},
                             "127.0.0.21")
                     .text(),
                 QStringLiteral("Message received"));
        QCOMPARE(
            httpRequest(port, "POST", "/upload", "bytes", {{"x-file-name", "u.txt"}}, "127.0.0.22")
                .text(),
            QStringLiteral("File uploaded successfully"));
        QCOMPARE(listing(program), QStringLiteral("No connected devices.\n") +
                                       waitingLine("Phone", "127.0.0.20") +
                                       waitingLine("Chat", "127.0.0.21") +
                                       waitingLine("Connected Device", "127.0.0.22"));
        // Printed before the listing, as each request arrived.
        QVERIFY2(program.output().contains(
                     QStringLiteral("Pairing request: Phone (127.0.0.20) — type \"allow "
                                    "127.0.0.20\" or \"deny 127.0.0.20\"\n")),
                 qPrintable(program.output()));

        program.command(QStringLiteral("allow 127.0.0.20"));
        program.command(QStringLiteral("deny 127.0.0.21"));
        // Denied: not asked about again.
        QCOMPARE(httpRequest(port, "POST", "/message", R"({"text":"again","sender":"Chat"})", {},
                             "127.0.0.21")
                     .status,
                 200);
        QCOMPARE(listing(program), QStringLiteral("1. Phone (127.0.0.20, android)\n") +
                                       waitingLine("Connected Device", "127.0.0.22"));
        QCOMPARE(program.output().count(QStringLiteral("Pairing request: Chat")), 1);
        QVERIFY(program.output().contains(QStringLiteral("Denied: Chat (127.0.0.21)\n")));

        program.command(QStringLiteral("allow 127.0.0.22"));
        program.command(QStringLiteral("forget 127.0.0.20"));
        QCOMPARE(listing(program), QStringLiteral("1. Connected Device (127.0.0.22, mobile)\n"));

        program.command(QStringLiteral("allow 127.0.0.20"));
        program.command(QStringLiteral("forget 127.0.0.20"));
        QVERIFY(
            program.waitForOutput(QStringLiteral("No pairing request from 127.0.0.20.\n"
                                                 "No connected device at 127.0.0.20.\n")));
        QVERIFY2(program.quit(), qPrintable(program.output()));
    }

    // A flood of requests leaves at most eight waiting; the rest are dropped and logged.
    void floodLeavesEightWaiting() {
        ProgramRunner program(ProgramRunner::Mode::Headless);
        QVERIFY(program.start());
        QString expected = QStringLiteral("No connected devices.\n");
        for (int i = 0; i < 12; ++i) {
            const QString address = QStringLiteral("127.0.0.%1").arg(30 + i);
            const QString name = QStringLiteral("Flood %1").arg(i);
            QCOMPARE(httpRequest(program.httpPort(), "POST", "/connect",
                                 QStringLiteral(R"({"name":"%1"})").arg(name).toUtf8(), {}, address)
                         .status,
                     200);
            if (i < 8) expected += waitingLine(name, address);
        }
        QCOMPARE(listing(program), expected);
        QCOMPARE(program.output().count(QStringLiteral("Pairing request: ")), 8);
        QCOMPARE(program.output().count(
                     QStringLiteral("A pairing request was dropped: 8 are waiting.\n")),
                 4);
        QVERIFY2(program.quit(), qPrintable(program.output()));
    }

    // Each side connecting to the other pairs both ways without a question: what the user
    // starts is consent, and it settles the other side's request.
    void connectingNeedsNoConsent() {
        ProgramRunner a(ProgramRunner::Mode::Headless), b(ProgramRunner::Mode::Headless);
        QVERIFY(a.start());
        QVERIFY(b.start());
        const QString name = defaultDeviceName();

        a.command(QStringLiteral("connect BEAMLET://") + b.address());
        QVERIFY2(a.waitForOutput(QStringLiteral("✅ Connected to ")), qPrintable(a.output()));
        QCOMPARE(listing(a), QStringLiteral("1. %1 (%2, %3)\n").arg(name, b.address(), osTag()));
        QVERIFY2(b.waitForOutput(QStringLiteral("Pairing request: %1 (%2)").arg(name, a.address())),
                 qPrintable(b.output()));

        b.command(QStringLiteral("connect BEAMLET://") + a.address());
        QVERIFY2(b.waitForOutput(QStringLiteral("✅ Connected to ")), qPrintable(b.output()));
        QCOMPARE(listing(b), QStringLiteral("1. %1 (%2, %3)\n").arg(name, a.address(), osTag()));
        QCOMPARE(listing(a), QStringLiteral("1. %1 (%2, %3)\n").arg(name, b.address(), osTag()));
        QVERIFY2(!a.output().contains(QStringLiteral("Pairing request")), qPrintable(a.output()));
        QVERIFY(a.quit());
        QVERIFY(b.quit());
    }
};

QTEST_GUILESS_MAIN(ConsentProgramTest)
#include "tst_consent_program.moc"
