/*
 * Fills one route table and sends single requests through it, checking the status and body that
 * come back. The handlers made by naming answer with their own label and the filename parameter,
 * so the body tells which entry matched and what it captured. Two further routes throw, one inside
 * a coroutine and one in a plain function call, and both must end as a 500 answer. A path or
 * method without an entry gives 404.
 */
#include "http/router.h"

#include <QCoro/QCoroTask>
#include <QTest>

#include <stdexcept>

using namespace beamlet::http;

namespace {

// Answers with the route's name and its parameter, so a test sees which entry ran.
Handler naming(const QByteArray& name) {
    // The name is copied because the callers pass temporaries. The coroutine reads it from the
    // closure, so the router holding the handler has to outlive the running task.
    return [name](Request& request) -> QCoro::Task<Response> {
        const QByteArray param = request.params.value("filename");
        // For /download/a%2Fb.txt this gives "download a%2Fb.txt"; without a parameter just the
        // label is sent, with no trailing space.
        co_return Response::text(200,
                                 QString::fromUtf8(name + (param.isEmpty() ? "" : " " + param)));
    };
}

Router serverTable() {
    Router router;
    router.add("POST", "/upload", naming("upload"));
    router.addGet("/download/<filename>", naming("download"));
    router.add("POST", "/clipboard", naming("clipboard"));
    router.add("post", "/mouse", naming("mouse"));
    router.addGet("/", naming("page"));
    router.add("POST", "/message", naming("message"));
    router.add("POST", "/connect", naming("connect"));
    router.add("GET", "/fails", [](Request&) -> QCoro::Task<Response> {
        throw std::runtime_error("boom");
        // Not reached, but a co_return is what makes this lambda a coroutine: the exception is
        // then stored in the task and comes out when it is awaited, not at the call.
        co_return Response{};
    });
    // Throws before it even becomes a coroutine.
    router.add("GET", "/fails-early",
               [](Request&) -> QCoro::Task<Response> { throw std::runtime_error("boom"); });
    // Matches the same paths as the addGet route above. Being added later it must lose, or the
    // body would read "shadowed x".
    router.add("GET", "/download/<filename>", naming("shadowed"));
    return router;
}

}  // namespace

class TestRouter : public QObject {
    Q_OBJECT

private slots:
    void dispatch_data() {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("body");

        QTest::newRow("upload") << QByteArray("POST") << QByteArray("/upload") << 200 << "upload";
        QTest::newRow("method in lower case")
            << QByteArray("post") << QByteArray("/upload") << 200 << "upload";
        QTest::newRow("route added in lower case")
            << QByteArray("POST") << QByteArray("/mouse") << 200 << "mouse";
        // The %2F must not be decoded before matching: a real slash would split the name and give
        // 404, as in the row "slash inside the name".
        QTest::newRow("encoded name stays encoded")
            << QByteArray("GET") << QByteArray("/download/a%2Fb.txt") << 200
            << "download a%2Fb.txt";
        // A route added with addGet answers HEAD as well, and at this level the body is still
        // there.
        QTest::newRow("HEAD twin")
            << QByteArray("HEAD") << QByteArray("/download/x") << 200 << "download x";
        QTest::newRow("first entry wins")
            << QByteArray("GET") << QByteArray("/download/x") << 200 << "download x";
        QTest::newRow("slash inside the name")
            << QByteArray("GET") << QByteArray("/download/a/b.txt") << 404 << "Route not found";
        // The parameter needs at least one character to match.
        QTest::newRow("empty name")
            << QByteArray("GET") << QByteArray("/download/") << 404 << "Route not found";
        QTest::newRow("page") << QByteArray("GET") << QByteArray("/") << 200 << "page";
        QTest::newRow("HEAD page") << QByteArray("HEAD") << QByteArray("/") << 200 << "page";
        QTest::newRow("POST page")
            << QByteArray("POST") << QByteArray("/") << 404 << "Route not found";
        QTest::newRow("GET upload")
            << QByteArray("GET") << QByteArray("/upload") << 404 << "Route not found";
        QTest::newRow("trailing slash")
            << QByteArray("POST") << QByteArray("/upload/") << 404 << "Route not found";
        QTest::newRow("prefix only")
            << QByteArray("POST") << QByteArray("/uploads") << 404 << "Route not found";
        QTest::newRow("case of the path")
            << QByteArray("POST") << QByteArray("/Upload") << 404 << "Route not found";
        QTest::newRow("no leading slash")
            << QByteArray("POST") << QByteArray("upload") << 404 << "Route not found";
        QTest::newRow("absolute form")
            << QByteArray("POST") << QByteArray("http://h/upload") << 404 << "Route not found";
        QTest::newRow("handler throws")
            << QByteArray("GET") << QByteArray("/fails") << 500 << "Internal Server Error";
        QTest::newRow("handler throws at once")
            << QByteArray("GET") << QByteArray("/fails-early") << 500 << "Internal Server Error";
    }

    void dispatch() {
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, path);
        QFETCH(int, status);
        QFETCH(QString, body);

        const Router router = serverTable();
        Request request;
        request.method = method;
        request.path = path;
        request.target = path;
        const Response response = QCoro::waitFor(router.dispatch(request));
        QCOMPARE(response.status, status);
        QCOMPARE(QString::fromUtf8(response.body), body);
    }
};

QTEST_GUILESS_MAIN(TestRouter)
#include "tst_router.moc"
