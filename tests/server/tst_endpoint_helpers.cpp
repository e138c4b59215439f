// The pure pieces the endpoints rely on: name decoding and encoding, the refused-name rule, the
// download header and the firewall command.
#include "core/clipboard.h"
#include "core/uri_component.h"
#include "server/content_disposition.h"
#include "server/firewall.h"
#include "server/safe_name.h"

#include <QTest>

#include <stdexcept>

using namespace beamlet;

// Checks the pure helper functions by calling them directly, with no server behind them. Where a
// slot has a twin ending in _data, Qt Test runs the twin first to fill a table and then runs the
// slot once per row; QFETCH finds each column by name, so names and types must match those in
// addColumn. The other slots hold their inputs inline. No state passes between slots. Calls such
// as beamlet::decodeUriComponent are qualified because the slot of the same name hides the free
// function inside the class.
class EndpointHelpersTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void decodeUriComponent_data() {
        QTest::addColumn<QByteArray>("encoded");
        QTest::addColumn<QString>("decoded");  // null: refused as malformed

        QTest::newRow("plain") << QByteArray("a.txt") << QStringLiteral("a.txt");
        QTest::newRow("space and slash")
            << QByteArray("Holiday%2Fday%201.jpg") << QStringLiteral("Holiday/day 1.jpg");
        QTest::newRow("plus stays") << QByteArray("a+b.txt") << QStringLiteral("a+b.txt");
        QTest::newRow("utf-8") << QByteArray("%C3%A9t%C3%A9%20%F0%9F%93%84")
                               << QStringLiteral("été 📄");
        QTest::newRow("lower-case hex") << QByteArray("%c3%a9") << QStringLiteral("é");
        // Decoding lets %00 through as a real NUL character; refusing it in a file name is the job
        // of isSafeRelativeName, which has its own NUL row below.
        QTest::newRow("NUL decodes")
            << QByteArray("a%00b") << QString(QStringLiteral("a") + QChar(0) + 'b');
        QTest::newRow("truncated escape") << QByteArray("abc%2") << QString();
        QTest::newRow("bad hex") << QByteArray("%zz") << QString();
        QTest::newRow("lone percent") << QByteArray("100%") << QString();
        // The escapes themselves are well formed here. What fails is the check that the decoded
        // bytes are valid UTF-8, and 0xFF cannot occur in UTF-8.
        QTest::newRow("not utf-8") << QByteArray("%FF%FE") << QString();
        // C3 opens a two-byte sequence, as in %C3%A9 for é, so text ending after it is refused.
        QTest::newRow("cut utf-8 sequence") << QByteArray("%C3") << QString();
    }

    void decodeUriComponent() {
        QFETCH(QByteArray, encoded);
        QFETCH(QString, decoded);
        // Tests for null, not for empty, so a row could still expect an empty but non-null result
        // and reach the comparison below.
        if (decoded.isNull()) {
            QVERIFY_THROWS_EXCEPTION(std::runtime_error, beamlet::decodeUriComponent(encoded));
            return;
        }
        QCOMPARE(beamlet::decodeUriComponent(encoded), decoded);
    }

    void encodeUriComponent() {
        // The set a browser's encodeURIComponent leaves alone, and what it escapes.
        QCOMPARE(beamlet::encodeUriComponent(QStringLiteral("AZaz09-_.!~*'()")),
                 QByteArray("AZaz09-_.!~*'()"));
        QCOMPARE(beamlet::encodeUriComponent(QStringLiteral("report 1.pdf")),
                 QByteArray("report%201.pdf"));
        // A slash is escaped too, so a name with a sub-folder fits into one path segment of a
        // download address.
        QCOMPARE(beamlet::encodeUriComponent(QStringLiteral("a/b?c#d&e=f+g<b>\"%")),
                 QByteArray("a%2Fb%3Fc%23d%26e%3Df%2Bg%3Cb%3E%22%25"));
        // Escapes follow the UTF-8 bytes: two for é and four for the emoji, whose two UTF-16 units
        // must be encoded together.
        QCOMPARE(beamlet::encodeUriComponent(QStringLiteral("é📄")),
                 QByteArray("%C3%A9%F0%9F%93%84"));
        const QString roundTrip = QStringLiteral("ü ~x/'y'(z)!.txt");
        QCOMPARE(beamlet::decodeUriComponent(beamlet::encodeUriComponent(roundTrip)), roundTrip);
    }

    void safeRelativeName_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("safe");

        QTest::newRow("plain") << QStringLiteral("a.txt") << true;
        QTest::newRow("sub-folder") << QStringLiteral("Holiday/day1/a.jpg") << true;
        QTest::newRow("leading slash") << QStringLiteral("/a.txt") << true;
        // Two dots are refused as a whole segment; as part of a longer name, as in "a..", "..c" or
        // "d..", they are ordinary characters.
        QTest::newRow("dots inside a name") << QStringLiteral("a..b/..c/d..") << true;
        QTest::newRow("single dot segment") << QStringLiteral("./a.txt") << true;
        QTest::newRow("parent") << QStringLiteral("..") << false;
        QTest::newRow("parent first") << QStringLiteral("../secret.txt") << false;
        QTest::newRow("parent inside") << QStringLiteral("a/../../b") << false;
        QTest::newRow("parent last") << QStringLiteral("a/..") << false;
        QTest::newRow("backslash parent") << QStringLiteral("..\\secret.txt") << false;
        // Both slashes separate segments, so this splits into "a", "..", an empty segment and "b",
        // and the second one refuses it.
        QTest::newRow("mixed separators") << QStringLiteral("a\\..//b") << false;
        QTest::newRow("drive letter") << QStringLiteral("C:\\Windows\\x") << false;
        // Like the drive letter above, this has a colon, which Windows reads as the start of a
        // stream name. The row has no platform condition, so the name is refused on other systems
        // too.
        QTest::newRow("stream") << QStringLiteral("a.txt:hidden") << false;
        QTest::newRow("NUL") << QString(QStringLiteral("a") + QChar(0) + QStringLiteral(".txt"))
                             << false;
        QTest::newRow("newline") << QStringLiteral("a\nb.txt") << false;
        QTest::newRow("unit separator") << QStringLiteral("a\x1f.txt") << false;
        QTest::newRow("DEL") << QStringLiteral("a\x7f.txt") << false;
        QTest::newRow("non-ASCII") << QStringLiteral("été 📄.txt") << true;
    }

    void safeRelativeName() {
        QFETCH(QString, name);
        QFETCH(bool, safe);
        QCOMPARE(isSafeRelativeName(name), safe);
    }

    void contentDisposition_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("value");

        QTest::newRow("plain") << QStringLiteral("report 1.pdf")
                               << QByteArray("attachment; filename=\"report 1.pdf\"");
        QTest::newRow("sub-folder") << QStringLiteral("Holiday/a.jpg")
                                    << QByteArray("attachment; filename=\"Holiday/a.jpg\"");
        // A name beyond plain ASCII is sent twice: filename has one underscore for each é, and
        // filename* has the exact name as percent-encoded UTF-8.
        QTest::newRow("accent") << QStringLiteral("résumé.pdf")
                                << QByteArray(
                                       "attachment; filename=\"r_sum_.pdf\"; "
                                       "filename*=UTF-8''r%C3%A9sum%C3%A9.pdf");
        // Replacement goes by code point: the emoji takes two UTF-16 units but gives "_a", not
        // "__a".
        QTest::newRow("emoji is one character")
            << QStringLiteral("📄a")
            << QByteArray("attachment; filename=\"_a\"; filename*=UTF-8''%F0%9F%93%84a");
        // Inside the quoted filename a quote would end the value and a backslash would escape the
        // next character, so both become underscores.
        QTest::newRow("quote and backslash")
            << QStringLiteral("a\"b\\c.txt")
            << QByteArray("attachment; filename=\"a_b_c.txt\"; filename*=UTF-8''a%22b%5Cc.txt");
        // CR and LF become one underscore each, which keeps the value on a single header line. The
        // colon and space may stay inside the quotes but are escaped in filename*.
        QTest::newRow("line break") << QStringLiteral("a\r\nX-Evil: 1")
                                    << QByteArray(
                                           "attachment; filename=\"a__X-Evil: 1\"; "
                                           "filename*=UTF-8''a%0D%0AX-Evil%3A%201");
    }

    void contentDisposition() {
        QFETCH(QString, name);
        QFETCH(QByteArray, value);
        QCOMPARE(attachmentDisposition(name), value);
    }

    void clipboardPreview_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("preview");

        const QString thirty(30, QLatin1Char('x'));
        QTest::newRow("30 units whole") << thirty << thirty;
        QTest::newRow("31 units cut")
            << thirty + QLatin1Char('y') << thirty + QStringLiteral("...");
        // Counted in UTF-16 units: each emoji is two.
        const QString emoji = QString(15, QLatin1Char('a')) + QStringLiteral("📋📋📋📋📋📋📋📋");
        // 15 letters and 8 emoji are 23 characters but 15 + 8 * 2 = 31 units, one over the limit,
        // so the text is cut.
        QTest::newRow("emoji count double") << emoji << emoji.left(30) + QStringLiteral("...");
    }

    void clipboardPreview() {
        QFETCH(QString, text);
        QFETCH(QString, preview);
        QCOMPARE(beamlet::clipboardPreview(text), preview);
    }

    // One rule per port and protocol, both limited to the local subnet: a single TCP rule
    // naming both ports left the datagrams blocked.
    void firewallCommands() {
        // The TCP port comes first and the UDP port second; two different numbers make a swap show
        // up.
        const QList<FirewallCommand> commands = beamlet::firewallCommands(40000, 40001);
        QCOMPARE(commands.size(), 2);
        const QStringList head{"advfirewall",  "firewall", "add",         "rule",
                               "name=Beamlet", "dir=in",   "action=allow"};
        const QStringList tail{"remoteip=localsubnet", "profile=any"};
        // Whole lists are compared, so the order of the arguments matters as well as their text,
        // and each "key=value" pair is one argument.
        const QStringList tcp = head + QStringList{"protocol=TCP", "localport=40000"} + tail;
        const QStringList udp = head + QStringList{"protocol=UDP", "localport=40001"} + tail;
        QCOMPARE(commands[0].program, QStringLiteral("netsh"));
        QCOMPARE(commands[0].arguments, tcp);
        QCOMPARE(commands[1].program, QStringLiteral("netsh"));
        QCOMPARE(commands[1].arguments, udp);
    }
};

QTEST_GUILESS_MAIN(EndpointHelpersTest)
#include "tst_endpoint_helpers.moc"
