/*
 * Table-driven checks of the text forms an address takes: the link a device shows, the ip and port
 * read back from what a user enters, the URL built from an address and a path, and the address
 * announced to a peer. Qt Test calls the slot ending in _data first, then runs the slot it is
 * named after once per row. The functions under test get plain values and are compared directly,
 * so no server is needed and rows do not depend on each other.
 */
#include "client/connection_link.h"
#include "client/pairing.h"

#include <QTest>

using namespace beamlet;

class ConnectionLinkTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void linkText_data() {
        QTest::addColumn<QString>("ip");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("link");

        QTest::newRow("default port omitted") << "192.168.1.20" << 8080 << "BEAMLET://192.168.1.20";
        QTest::newRow("other port appended")
            << "192.168.1.20" << 9090 << "BEAMLET://192.168.1.20:9090";
        // Left out, 80 would be lost: a link without a port is read back as 8080.
        QTest::newRow("port 80 is not special") << "10.0.0.5" << 80 << "BEAMLET://10.0.0.5:80";
    }

    void linkText() {
        // QFETCH finds the column by variable name and type, so a rename or a new type here must
        // be made in linkText_data() as well.
        QFETCH(QString, ip);
        QFETCH(int, port);
        QFETCH(QString, link);
        QCOMPARE(connectionLink(ip, port), link);
    }

    // Reading what the user scanned, typed or pasted.
    void parse_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("ip");
        QTest::addColumn<int>("port");

        QTest::newRow("link") << "BEAMLET://192.168.1.5"
                              << "192.168.1.5" << 8080;
        // The white space around the text has to go, or the trailing newline would stay attached
        // to the port.
        QTest::newRow("spaces and port") << "  10.0.0.7:9000 \n"
                                         << "10.0.0.7" << 9000;
        QTest::newRow("http default-like port") << "http://10.0.0.7:8080/"
                                                << "10.0.0.7" << 8080;
        // Port 80 under http says no more than the scheme does, so it gives 8080 as if no port
        // were written; 443 under https is treated alike, while 8443 is kept.
        QTest::newRow("http scheme port counts as unnamed") << "http://10.0.0.5:80/page"
                                                            << "10.0.0.5" << 8080;
        QTest::newRow("https scheme port") << "https://10.0.0.5:443"
                                           << "10.0.0.5" << 8080;
        QTest::newRow("https other port") << "https://10.0.0.5:8443/x"
                                          << "10.0.0.5" << 8443;
        QTest::newRow("old scheme, bad port") << "TESSARO://10.0.0.2:abc"
                                              << "10.0.0.2" << 8080;
        // An empty ip is how unusable text shows; the port is still 8080, so a caller has to test
        // the ip.
        QTest::newRow("scheme only") << "BEAMLET://"
                                     << "" << 8080;
        QTest::newRow("white space only") << " \t "
                                          << "" << 8080;
        QTest::newRow("scheme is case-sensitive") << "beamlet://10.0.0.3:7000"
                                                  << "10.0.0.3" << 7000;
        QTest::newRow("unknown scheme, last ://") << "x://y:// 10.0.0.4 /a"
                                                  << "10.0.0.4" << 8080;
        // The path goes before the port is looked for; in the other order the 9 in "/share:9"
        // could be taken for one.
        QTest::newRow("path cut") << "10.0.0.8/share:9"
                                  << "10.0.0.8" << 8080;
        QTest::newRow("link with port and path") << "BEAMLET://10.0.0.9:9090/x"
                                                 << "10.0.0.9" << 9090;
        QTest::newRow("ipv6 cut at first colon") << "fe80::1"
                                                 << "fe80" << 8080;
        // The first colon is also the first character, so the host is empty, as for text with no
        // address.
        QTest::newRow("ipv6 loopback") << "::1"
                                       << "" << 8080;
        QTest::newRow("signed decimal, no range check") << "h:-5"
                                                        << "h" << -5;
        // With the base detected from the prefix this would be 16; only decimal digits count, so
        // it falls back to 8080.
        QTest::newRow("hex is not decimal") << "h:0x10"
                                            << "h" << 8080;
    }

    void parse() {
        QFETCH(QString, text);
        QFETCH(QString, ip);
        QFETCH(int, port);
        const ParsedTarget parsed = parseIpAndPort(text);
        QCOMPARE(parsed.ip, ip);
        QCOMPARE(parsed.port, port);
    }

    void deviceUrl_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("url");

        QTest::newRow("bare host gets own port") << "10.0.0.5"
                                                 << "/upload"
                                                 << "http://10.0.0.5:8080/upload";
        QTest::newRow("host with port") << "10.0.0.5:9090"
                                        << "/message"
                                        << "http://10.0.0.5:9090/message";
        QTest::newRow("path without slash") << "10.0.0.5"
                                            << "clipboard"
                                            << "http://10.0.0.5:8080/clipboard";
        // The slash at the end must go, or the joined URL would read ":9000//upload".
        QTest::newRow("scheme and slash dropped") << " http://10.0.0.5:9000/ "
                                                  << "/upload"
                                                  << "http://10.0.0.5:9000/upload";
        // The result is plain http on 8080: neither the scheme nor its usual port 443 carries
        // over.
        QTest::newRow("https dropped too") << "https://10.0.0.6"
                                           << "/x"
                                           << "http://10.0.0.6:8080/x";
    }

    void deviceUrl() {
        QFETCH(QString, address);
        QFETCH(QString, path);
        QFETCH(QString, url);
        QCOMPARE(buildDeviceUrl(address, path, 8080), url);
    }

    // What a pairing request announces: the peer must be able to reach this device back.
    void announced_data() {
        QTest::addColumn<QString>("localIp");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("announced");

        QTest::newRow("LAN peer, default port") << "192.168.1.4" << 8080 << "192.168.1.9"
                                                << "192.168.1.4";
        QTest::newRow("LAN peer, other port") << "192.168.1.4" << 9000 << "192.168.1.9"
                                              << "192.168.1.4:9000";
        // Without a local address nothing is announced, not even a port alone.
        QTest::newRow("no local address") << "" << 8080 << "192.168.1.9"
                                          << "";
        QTest::newRow("peer on this machine") << "192.168.1.4" << 9000 << "127.0.0.2"
                                              << "127.0.0.1:9000";
        // The empty local address does not matter here: a loopback target is answered before that
        // case counts.
        QTest::newRow("localhost") << "" << 8080 << "localhost"
                                   << "127.0.0.1";
    }

    void announced() {
        QFETCH(QString, localIp);
        QFETCH(int, port);
        QFETCH(QString, target);
        QFETCH(QString, announced);
        QCOMPARE(client::announcedAddress(localIp, port, target), announced);
    }
};

QTEST_GUILESS_MAIN(ConnectionLinkTest)
#include "tst_connection_link.moc"
