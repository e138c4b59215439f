/*
 * Runs a guarded handler in-process against made-up requests and checks which ones get through.
 * Each row gives a Host header, an Origin header, the machine's own name and the expected outcome.
 * The test builds a POST from them, passes it through refuseForeignOrigins and looks at both the
 * answer and a counter inside the wrapped handler, so a refusal that still ran the handler would
 * show. A bad host gives 421 and a bad origin 403.
 */
#include "http/origin_guard.h"

#include <QCoro/QCoroTask>
#include <QTest>

using namespace beamlet::http;

namespace {

// Marks a header to be left out, since an empty value is a case of its own: a request with neither
// header is served, one with an empty Host gets 421.
const QByteArray kAbsent = "<absent>";

}  // namespace

// Requests a web page could have the user's browser send: refused before any handler runs.
class OriginGuardTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void refusesWebPages_data() {
        QTest::addColumn<QByteArray>("host");
        QTest::addColumn<QByteArray>("origin");
        QTest::addColumn<QString>("machine");
        QTest::addColumn<int>("status");  // 0: served

        const QByteArray lan = "192.168.1.20:8080";
        // Host names: IP literals and this computer's own names pass, any other name is a
        // page rebound to this computer.
        QTest::newRow("peer without host") << kAbsent << kAbsent << "deskbox" << 0;
        QTest::newRow("address and port") << lan << kAbsent << "deskbox" << 0;
        QTest::newRow("address alone") << QByteArray("192.168.1.20") << kAbsent << "deskbox" << 0;
        QTest::newRow("ipv6 literal") << QByteArray("[::1]:8080") << kAbsent << "deskbox" << 0;
        // Case, the trailing dot and the port do not count: LocalHost.:8080 passes as localhost,
        // even with no machine name known.
        QTest::newRow("localhost") << QByteArray("LocalHost.:8080") << kAbsent << "" << 0;
        QTest::newRow("own name") << QByteArray("deskbox:8080") << kAbsent << "DeskBox" << 0;
        QTest::newRow("own name .local")
            << QByteArray("deskbox.local.:8080") << kAbsent << "deskbox" << 0;
        // The .local suffix is optional both ways: the row above adds it to a bare machine name,
        // this one leaves it off.
        QTest::newRow("machine named .local, asked bare")
            << QByteArray("deskbox") << kAbsent << "deskbox.local" << 0;
        QTest::newRow("rebound name")
            << QByteArray("evil.example:8080") << kAbsent << "deskbox" << 421;
        QTest::newRow("own name below another domain")
            << QByteArray("deskbox.evil.example") << kAbsent << "deskbox" << 421;
        QTest::newRow("name ending like own")
            << QByteArray("mydeskbox:8080") << kAbsent << "deskbox" << 421;
        // An empty machine name must match nothing; deskbox is then a foreign name like any other.
        QTest::newRow("no machine name known")
            << QByteArray("deskbox:8080") << kAbsent << "" << 421;
        QTest::newRow("empty host") << QByteArray("") << kAbsent << "deskbox" << 421;
        // Origins: only the page this server itself served.
        QTest::newRow("same origin") << lan << QByteArray("http://192.168.1.20:8080") << "" << 0;
        QTest::newRow("same origin by name, other case")
            << QByteArray("DeskBox.local:8080") << QByteArray("http://deskbox.LOCAL:8080")
            << "deskbox" << 0;
        QTest::newRow("other site") << lan << QByteArray("http://evil.example") << "deskbox" << 403;
        QTest::newRow("other port")
            << lan << QByteArray("http://192.168.1.20:9999") << "deskbox" << 403;
        // Address and port agree, but the scheme is part of an origin too.
        QTest::newRow("https") << lan << QByteArray("https://192.168.1.20:8080") << "" << 403;
        QTest::newRow("opaque origin") << lan << QByteArray("null") << "" << 403;
        QTest::newRow("origin without host")
            << kAbsent << QByteArray("http://192.168.1.20:8080") << "" << 403;
        // Origin and Host agree here, so comparing the two would let the page in. The host check
        // has to refuse it, hence 421 and not 403.
        QTest::newRow("rebound page, its own origin")
            << QByteArray("evil.example:8080") << QByteArray("http://evil.example:8080")
            << "deskbox" << 421;
    }

    void refusesWebPages() {
        QFETCH(QByteArray, host);
        QFETCH(QByteArray, origin);
        QFETCH(QString, machine);
        QFETCH(int, status);

        int served = 0;
        const Handler guarded = refuseForeignOrigins(
            [&](Request&) -> QCoro::Task<Response> {
                ++served;
                co_return Response::text(200, QStringLiteral("served"));
            },
            machine);
        Request request;
        request.method = "POST";
        request.target = request.path = "/connect";
        request.remoteAddress = QStringLiteral("192.168.1.30");
        if (host != kAbsent) request.headers.add("Host", host);
        if (origin != kAbsent) request.headers.add("Origin", origin);

        // Runs the event loop until the task ends, so the counter captured by reference is still
        // alive while the handler runs.
        const Response response = QCoro::waitFor(guarded(request));
        if (status == 0) {
            QCOMPARE(response.status, 200);
            QCOMPARE(served, 1);
            return;
        }
        QCOMPARE(response.status, status);
        QCOMPARE(response.body,
                 status == 403 ? QByteArray("Forbidden") : QByteArray("Misdirected Request"));
        QCOMPARE(served, 0);
    }
};

QTEST_GUILESS_MAIN(OriginGuardTest)
#include "tst_origin_guard.moc"
