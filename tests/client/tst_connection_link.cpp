#include "client/connection_link.h"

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
        QTest::newRow("port 80 is not special") << "10.0.0.5" << 80 << "BEAMLET://10.0.0.5:80";
    }

    void linkText() {
        QFETCH(QString, ip);
        QFETCH(int, port);
        QFETCH(QString, link);
        QCOMPARE(connectionLink(ip, port), link);
    }
};

QTEST_GUILESS_MAIN(ConnectionLinkTest)
#include "tst_connection_link.moc"
