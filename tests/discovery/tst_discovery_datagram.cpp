/*
 * Feeds raw bytes to parseDiscoveryDatagram and checks what is accepted, then encodes a datagram
 * and parses it again to see that the two functions agree. Each parse row describes the expected
 * result as one line of text. The second table includes names that would overflow the size limit,
 * so the encoder has to shorten them.
 */
#include "discovery/discovery_datagram.h"

#include <QTest>

using namespace beamlet;

// What a receiver takes from the discovery port, and what it drops.
class DiscoveryDatagramTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void parse_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("shown");  // "type id seq name/os/kind port"

        // Derives accepted from shown: an accepted datagram prints at least its type, so an empty
        // text can stand for rejection.
        const auto row = [](const char* name, const QByteArray& bytes, const QString& shown) {
            QTest::newRow(name) << bytes << !shown.isEmpty() << shown;
        };
        row("hello",
            "{\"beamlet\":1,\"type\":\"hello\",\"id\":\"ab12\",\"seq\":3,\"name\":\"Desk\",\"os\":"
            "\"linux\","
            "\"kind\":\"headless\",\"port\":8080}",
            "hello ab12 3 Desk/linux/headless 8080");
        row("answer, other port",
            "{\"beamlet\":1,\"type\":\"answer\",\"id\":\"x\",\"seq\":1,\"name\":\"N\",\"os\":"
            "\"windows\","
            "\"kind\":\"desktop\",\"port\":9090}",
            "answer x 1 N/windows/desktop 9090");
        // A missing seq reads as 0, a missing name or os as empty text and a missing kind as
        // desktop.
        row("bye, optional members missing",
            "{\"beamlet\":1,\"type\":\"bye\",\"id\":\"x\",\"port\":8080}",
            "bye x 0 //desktop 8080");
        row("unknown kind shown as desktop",
            "{\"beamlet\":1,\"type\":\"hello\",\"id\":\"x\",\"kind\":\"phone\",\"port\":1}",
            "hello x 0 //desktop 1");
        // The doubled backslash puts a JSON escape in the bytes, so the newline exists only after
        // parsing and is replaced then.
        row("control characters in the name become spaces",
            "{\"beamlet\":1,\"type\":\"hello\",\"id\":\"x\",\"name\":\"a\\nb\",\"port\":80}",
            "hello x 0 a b//desktop 80");
        row("an address field is ignored",
            "{\"beamlet\":1,\"type\":\"hello\",\"id\":\"x\",\"ip\":\"10.9.9.9\",\"port\":80}",
            "hello x 0 //desktop 80");
        row("other version", "{\"beamlet\":2,\"type\":\"hello\",\"id\":\"x\",\"port\":8080}", "");
        row("no version", "{\"type\":\"hello\",\"id\":\"x\",\"port\":8080}", "");
        row("unknown type", "{\"beamlet\":1,\"type\":\"ping\",\"id\":\"x\",\"port\":8080}", "");
        row("no id", "{\"beamlet\":1,\"type\":\"hello\",\"port\":8080}", "");
        row("id not text", "{\"beamlet\":1,\"type\":\"hello\",\"id\":7,\"port\":8080}", "");
        row("port 0", "{\"beamlet\":1,\"type\":\"hello\",\"id\":\"x\",\"port\":0}", "");
        row("port too large", "{\"beamlet\":1,\"type\":\"hello\",\"id\":\"x\",\"port\":65536}", "");
        row("port as text", "{\"beamlet\":1,\"type\":\"hello\",\"id\":\"x\",\"port\":\"8080\"}",
            "");
        row("not JSON", "hello", "");
        row("JSON array", "[1,2]", "");
        row("empty", "", "");
        QByteArray padded =
            "{\"beamlet\":1,\"type\":\"hello\",\"id\":\"x\",\"port\":8080,\"pad\":\"";
        // The 2 taken off leaves room for the closing quote and brace, which bring the total to
        // 512. The unknown pad member is ignored.
        padded += QByteArray(512 - padded.size() - 2, 'p') + "\"}";
        row("exactly 512 bytes", padded, "hello x 0 //desktop 8080");
        // insert changes padded itself, but the row before keeps its own copy. The extra letter
        // goes in front of the closing quote, so this is still valid JSON and only its length can
        // reject it.
        row("513 bytes", padded.insert(padded.size() - 2, 'p'), "");
    }

    void parse() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, accepted);
        QFETCH(QString, shown);
        const std::optional<DiscoveryDatagram> parsed = parseDiscoveryDatagram(bytes);
        QCOMPARE(parsed.has_value(), accepted);
        if (!parsed) return;
        // Indexed by the enum's value, so the order has to follow that of Hello, Answer and Bye in
        // DiscoveryDatagram::Type.
        static const char* const types[] = {"hello", "answer", "bye"};
        QCOMPARE(QStringLiteral("%1 %2 %3 %4/%5/%6 %7")
                     .arg(QLatin1String(types[int(parsed->type)]), parsed->id)
                     .arg(parsed->seq)
                     .arg(parsed->name, parsed->os, parsed->kind)
                     .arg(parsed->port),
                 shown);
    }

    // What a sender writes reads back the same, and a long name is cut to stay within a datagram.
    void roundTripWithinTheLimit_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("short") << QStringLiteral("Kitchen PC");
        QTest::newRow("1000 letters") << QString(1000, QLatin1Char('a'));
        // Each emoji is two UTF-16 units and four UTF-8 bytes, which makes 600 units and 1200
        // bytes.
        QTest::newRow("300 emoji") << QString(QStringLiteral("😀")).repeated(300);
        // 400 characters, each doubled by JSON escaping to 800 bytes, so the limit has to be
        // measured on the encoded text.
        QTest::newRow("quotes and backslashes") << QString(QStringLiteral("\"\\")).repeated(200);
    }

    void roundTripWithinTheLimit() {
        QFETCH(QString, name);
        DiscoveryDatagram sent;
        sent.type = DiscoveryDatagram::Type::Answer;
        sent.id = QStringLiteral("0123456789abcdef");
        sent.seq = 123456789;
        sent.name = name;
        sent.os = QStringLiteral("linux");
        sent.kind = QStringLiteral("headless");
        sent.port = 9090;
        const QByteArray bytes = encodeDiscoveryDatagram(sent);
        QVERIFY2(bytes.size() <= kMaxDiscoveryDatagram, QByteArray::number(bytes.size()));
        const std::optional<DiscoveryDatagram> read = parseDiscoveryDatagram(bytes);
        QVERIFY(read);
        QCOMPARE(read->id, sent.id);
        QCOMPARE(read->seq, sent.seq);
        QCOMPARE(read->port, 9090);
        QCOMPARE(read->kind, sent.kind);
        // The name may lose its end, but it must not vanish or change elsewhere.
        QVERIFY(!read->name.isEmpty());
        QVERIFY(name.startsWith(read->name));
        // No half of a surrogate pair left at the cut.
        QVERIFY(!read->name.back().isHighSurrogate());
        // size() counts UTF-16 units: only Kitchen PC, with 10, is below 100, and it must arrive
        // whole.
        if (name.size() < 100) QCOMPARE(read->name, name);
    }
};

QTEST_GUILESS_MAIN(DiscoveryDatagramTest)
#include "tst_discovery_datagram.moc"
