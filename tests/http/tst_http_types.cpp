/*
 * Checks the value types of an HTTP exchange: how a text answer gets its body, content type and
 * length, how a header list treats repeated names, and how a request's content length is parsed.
 * Two tests are table-driven: Qt Test runs the function once per row of the matching _data
 * function, whose columns QFETCH reads by name. No server or socket takes part.
 */
#include "http/http_types.h"

#include <QTest>

using namespace beamlet::http;

class TestHttpTypes : public QObject {
    Q_OBJECT

private slots:
    void textAnswer_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("givenType");
        QTest::addColumn<QByteArray>("sentType");  // empty: no content-type at all
        QTest::addColumn<QByteArray>("body");

        QTest::newRow("ascii, no type") << QStringLiteral("Route not found") << QByteArray()
                                        << QByteArray() << QByteArray("Route not found");
        QTest::newRow("ascii keeps its type")
            << QStringLiteral("{}") << QByteArray("application/json")
            << QByteArray("application/json") << QByteArray("{}");
        QTest::newRow("empty") << QString() << QByteArray() << QByteArray() << QByteArray();
        // é takes two UTF-8 bytes, C3 A9, so the body is 5 bytes for 4 characters. A type must be
        // sent although none was given, because the charset parameter needs one to hang on.
        QTest::newRow("non-ascii, no type")
            << QStringLiteral("café") << QByteArray()
            << QByteArray("application/octet-stream; charset=utf-8") << QByteArray("caf\xc3\xa9");
        QTest::newRow("non-ascii with type")
            << QStringLiteral("📥 Received") << QByteArray("text/html")
            << QByteArray("text/html; charset=utf-8") << QByteArray("\xf0\x9f\x93\xa5 Received");
        // A second charset parameter must not be appended when the given type already has one.
        QTest::newRow("charset already named")
            << QStringLiteral("é") << QByteArray("text/plain; charset=utf-8")
            << QByteArray("text/plain; charset=utf-8") << QByteArray("\xc3\xa9");
    }

    void textAnswer() {
        QFETCH(QString, text);
        QFETCH(QByteArray, givenType);
        QFETCH(QByteArray, sentType);
        QFETCH(QByteArray, body);

        const Response response = Response::text(201, text, givenType);
        QCOMPARE(response.status, 201);
        QCOMPARE(response.body, body);
        // An absent header becomes an empty array here, which is what the rows without a type
        // expect.
        QCOMPARE(response.headers.value("Content-Type").value_or(QByteArray()), sentType);
        // Counted in bytes, not characters: "café" must announce 5, or the client would lose the
        // last byte.
        QCOMPARE(response.headers.value("content-length"), QByteArray::number(body.size()));
        QVERIFY(!response.file);
    }

    void headerList() {
        HeaderList headers;
        headers.add("Set-Cookie", "a=1");
        headers.add("X-Other", "x");
        headers.add("set-cookie", "b=2");
        QCOMPARE(headers.value("SET-COOKIE"), QByteArray("a=1"));  // the first of several
        QCOMPARE(headers.fields().size(), 3);
        QVERIFY(!headers.contains("missing"));

        // Replacing drops both cookies whatever their case and puts the new field last: three
        // fields become two, and X-Other is now at the front.
        headers.set("SET-cookie", "c=3");
        QCOMPARE(headers.fields().size(), 2);
        QCOMPARE(headers.fields().front().first, QByteArray("X-Other"));
        QCOMPARE(headers.value("set-cookie"), QByteArray("c=3"));
    }

    void contentLength_data() {
        QTest::addColumn<QByteArray>("value");  // null: no header
        QTest::addColumn<qint64>("expected");   // -1: none

        QTest::newRow("missing") << QByteArray() << qint64(-1);
        QTest::newRow("plain") << QByteArray("42") << qint64(42);
        QTest::newRow("spaces") << QByteArray(" 7 ") << qint64(7);
        QTest::newRow("zero") << QByteArray("0") << qint64(0);
        QTest::newRow("negative") << QByteArray("-1") << qint64(-1);
        QTest::newRow("plus sign") << QByteArray("+5") << qint64(-1);
        QTest::newRow("text") << QByteArray("12abc") << qint64(-1);
        QTest::newRow("empty") << QByteArray("") << qint64(-1);
        // More than 64 bits can hold, even unsigned, so it must count as no length rather than
        // wrap to some other number.
        QTest::newRow("overflow") << QByteArray("99999999999999999999") << qint64(-1);
    }

    void contentLength() {
        QFETCH(QByteArray, value);
        QFETCH(qint64, expected);

        Request request;
        // isNull tells QByteArray() from QByteArray(""): the "missing" row sends no header, the
        // "empty" row sends one without a value.
        if (!value.isNull()) request.headers.add("Content-Length", value);
        const auto length = request.contentLength();
        QCOMPARE(length.has_value(), expected >= 0);
        if (length) QCOMPARE(qint64(*length), expected);
    }
};

QTEST_GUILESS_MAIN(TestHttpTypes)
#include "tst_http_types.moc"
