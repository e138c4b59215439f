/*
 * Runs HttpServer inside the test process and talks to it over raw sockets, so that a test decides
 * the exact bytes on the wire, where they are split and when the peer leaves. One handler answers
 * by path for the whole suite. It leaves what it saw in m_seen, which init() clears before each
 * test, and m_gate keeps a handler suspended until the test opens it. Tests adjust ServerLimits to
 * bring a timeout or a cap within reach, or to keep one rule from interfering with another. Since
 * server and clients share the process, memory and descriptor checks cover both sides.
 */
#include "support/raw_http_client.h"
#include "support/sanitizers.h"

#include "http/http_half_close.h"
#include "http/http_server.h"

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTimer>
#include <QCryptographicHash>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <stdexcept>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

using namespace beamlet::http;
using beamlet::test::kAddressSanitizer;
using beamlet::test::kNoMemoryPeakUnderAsan;
using beamlet::test::kSanitizerSlowdown;
using beamlet::test::RawHttpClient;
using beamlet::test::waitUntil;
using namespace std::chrono_literals;

namespace {

// Time for a transfer of up to a few hundred MiB over loopback.
constexpr int kBulkMs = 20000 * kSanitizerSlowdown;

// The digest stands for the body in an answer, so bodies of several megabytes can be compared
// through one short line of text.
QByteArray sha1(const QByteArray& data) {
    return QCryptographicHash::hash(data, QCryptographicHash::Sha1).toHex();
}

// The same size and seed give the same bytes again, so a failing run can be repeated.
QByteArray randomBytes(qsizetype size, quint32 seed) {
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(seed);
    for (qsizetype i = 0; i < size; ++i) bytes[i] = static_cast<char>(generator.generate() & 0xff);
    return bytes;
}

// Encodes a body in the chunked transfer coding, going round the list of sizes until the body is
// used up. A body of 5 bytes with sizes {2, 1} becomes chunks of 2, 1 and 2 bytes, then the
// closing zero chunk. An empty body gives the closing chunk alone. The list must not be empty and
// its sizes must be positive, since a zero would write an early end of the body.
QByteArray chunked(const QByteArray& body, const QList<qsizetype>& sizes) {
    QByteArray out;
    qsizetype offset = 0;
    for (qsizetype i = 0; offset < body.size(); ++i) {
        const qsizetype size = std::min(sizes[i % sizes.size()], body.size() - offset);
        // Chunk sizes go out in hexadecimal, as the coding demands: 4095 is sent as "fff".
        out += QByteArray::number(size, 16) + "\r\n" + body.mid(offset, size) + "\r\n";
        offset += size;
    }
    return out + "0\r\n\r\n";
}

// Starts the peak resident memory count afresh from the current size; Linux only.
void resetPeakRss() {
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    // The buffered write reaches the kernel when the QFile is destroyed at the end of the
    // function. Where the file cannot be opened nothing happens, and the peak keeps its old value.
    if (clear.open(QIODevice::WriteOnly)) clear.write("5");
}

// Resident memory of this process now, in KiB; Linux only.
qint64 residentKiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        // A line such as "VmRSS:   12345 kB" loses its six-character label and its padding, and
        // the part before the next space, 12345, is the result.
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').front().toLongLong();
    }
    return -1;
}

// Peak resident memory of this process, in KiB; Linux only.
qint64 peakRssKiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    // The -1 given when no figure can be read makes the callers' test for a positive starting peak
    // fail, so they leave out the memory check.
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').front().toLongLong();
    }
    return -1;
}

// Released by the test to let a suspended handler go on.
struct Gate {
    QTimer timer;
    // Without single-shot, a timer with interval 0 would fire again on each turn of the event
    // loop.
    Gate() { timer.setSingleShot(true); }
    // The coroutine waits for the next timeout only. A timeout that fires while nobody waits is
    // lost, so a test has to see its handler suspended, or give it time to get there, before it
    // opens the gate.
    QCoro::Task<> wait() { co_await qCoro(&timer, &QTimer::timeout); }
    // Going through the timer resumes the handler from the event loop and not inside the test's
    // own call.
    void open() { timer.start(0); }
};

}  // namespace

class TestHttpServer : public QObject {
    Q_OBJECT

    // What handlers saw, for the tests to check.
    struct Observed {
        // This count and the two after it are filled by "/count" alone.
        qint64 bodyBytes = 0;
        int chunks = 0;
        qsizetype largestChunk = 0;
        // The text of the ConnectionError that a read threw; it stays empty while no read has
        // failed.
        QString readError;
        // Set on the failing paths too, so that a test can wait for it after a broken connection.
        // It is set just before the handler returns or rethrows, and it stays false when the
        // writer in "/stream" fails, because only ConnectionError is caught there.
        bool handlerDone = false;
        bool streamed = false;       // the body's rest was read on a thread of its own
        quint64 streamProgress = 0;  // the last progress that read reported
    } m_seen;

    Gate m_gate;
    QTemporaryDir m_dir;
    // A weak pointer lets a test see when the server lets go of the file, without keeping it open
    // itself.
    std::weak_ptr<QFile> m_servedFile;

    // Binds the server's callback to this test object, so the object must outlive the handlers.
    // The request is passed on by reference and has to stay alive across each suspension of
    // handle().
    Handler handler() {
        return [this](Request& request) -> QCoro::Task<Response> {
            co_return co_await handle(request);
        };
    }

    // Chooses by the path, which comes without the query, while the target keeps it. So "/echo?1"
    // and "/echo?2" take the same branch and their answers can still be told apart.
    QCoro::Task<Response> handle(Request& request) {
        const QByteArray path = request.path;
        if (path == "/echo") {
            const QByteArray body = co_await request.readAll(64 * 1024 * 1024);
            co_return Response::text(
                200, QString::fromLatin1(request.method + ' ' + request.target + ' ' +
                                         QByteArray::number(body.size()) + ' ' + sha1(body)));
        }
        if (path == "/count") {
            try {
                // readChunk() gives an empty optional at the end of the body and throws
                // ConnectionError when the connection fails, so leaving the loop normally means
                // the body was complete.
                while (auto chunk = co_await request.readChunk()) {
                    m_seen.bodyBytes += chunk->size();
                    m_seen.largestChunk = std::max(m_seen.largestChunk, chunk->size());
                    ++m_seen.chunks;
                    // The pause comes after the first chunk, when the body is already under way,
                    // so it shows what the server does with bytes nobody is asking for.
                    if (request.target.endsWith("?slow") && m_seen.chunks == 1)
                        co_await m_gate.wait();
                }
            } catch (const ConnectionError& error) {
                m_seen.readError = QString::fromUtf8(error.what());
                m_seen.handlerDone = true;
                // Rethrown so that the server sees a failed handler, and not an answer built from
                // half a body.
                throw;
            }
            m_seen.handlerDone = true;
            co_return Response::text(200, QString::number(m_seen.bodyBytes));
        }
        if (path == "/stream") co_return co_await stream(request);
        if (path == "/text") co_return Response::text(200, co_await request.readText());
        if (path == "/peer") co_return Response::text(200, request.remoteAddress);
        if (path == "/file") {
            auto file = std::make_shared<QFile>(m_dir.filePath(QStringLiteral("served.bin")));
            if (!file->open(QIODevice::ReadOnly)) throw std::runtime_error("no file");
            m_servedFile = file;
            Response response;
            response.headers.add("content-type", "application/octet-stream");
            // The size has to be taken before the next line moves the pointer away, since the
            // moved-from pointer is empty.
            response.fileSize = file->size();
            response.file = std::move(file);
            co_return response;
        }
        if (path == "/big") {
            Response response;
            // Far more than the socket buffers take in, so a client that does not read leaves the
            // server stuck in the middle of writing.
            response.body = QByteArray(64 * 1024 * 1024, 'b');
            co_return response;
        }
        if (path == "/throws") throw std::runtime_error("handler failure");
        if (path == "/gated") {
            // Suspends before it touches the body, which gives a test time to close or destroy the
            // server underneath. The read that follows must then fail with an error and not wait
            // for ever.
            co_await m_gate.wait();
            try {
                co_await request.readAll();
            } catch (const ConnectionError& error) {
                m_seen.readError = QString::fromUtf8(error.what());
            }
            m_seen.handlerDone = true;
            // Returned even after a failed read, so the server also has to cope with an answer
            // whose connection is gone.
            co_return Response::text(200, QStringLiteral("late"));
        }
        // Answers without having read the body, which is what the test of unread bodies relies on.
        co_return Response::text(404, QStringLiteral("nothing here"));
    }

    // Reads the first piece as usual and asks for the rest on a thread of its own, writing it
    // into memory there; "?fail=N" makes that writer fail once N bytes would be exceeded.
    // Answers with the size and hash of the whole body.
    QCoro::Task<Response> stream(Request& request) {
        try {
            const std::optional<QByteArray> first = co_await request.readChunk();
            // A request without a body has no first piece, and the result then starts out empty.
            QByteArray body = first.value_or(QByteArray());
            const qsizetype query = request.target.indexOf("?fail=");
            // In "/stream?fail=2000000" the query starts at 7, so the number is read from position
            // 13. Without the query the value is -1, which switches the failure off.
            const qint64 failAt = query < 0 ? -1 : request.target.mid(query + 6).toLongLong();
            // Shared ownership: the writer holds its own reference, so the buffer lives as long as
            // the writer does, even if this coroutine ends first.
            auto rest = std::make_shared<QByteArray>();  // written on the reading thread
            BodySource::DirectWrite writer = [rest, failAt](const char* data, qint64 size) {
                // The check comes before the append, so the buffer never holds more than N bytes.
                // It counts only what this writer received; the first piece, read on the event
                // loop, is not included.
                if (failAt >= 0 && rest->size() + size > failAt)
                    throw std::runtime_error("disk full");
                rest->append(data, size);
            };
            auto progress = [this](quint64 bytes) { m_seen.streamProgress = bytes; };
            auto streaming = request.body->streamRest(writer, progress);
            // False means that the body was not handed to a thread, as happens with the 3 MiB one;
            // the loop further down then reads the rest in the usual way.
            m_seen.streamed = co_await streaming;
            // Read only after the await, when the reading thread has finished with the buffer;
            // looking at it earlier would race with the appends.
            body += *rest;
            while (const std::optional<QByteArray> chunk = co_await request.readChunk())
                body += *chunk;
            m_seen.handlerDone = true;
            co_return Response::text(
                200, QString::fromLatin1(QByteArray::number(body.size()) + ' ' + sha1(body)));
        } catch (const ConnectionError& error) {
            m_seen.readError = QString::fromUtf8(error.what());
            m_seen.handlerDone = true;
            throw;
        }
    }

    std::unique_ptr<HttpServer> startServer(
        ServerLimits limits = {},
        const QHostAddress& address = QHostAddress(QHostAddress::LocalHost)) {
        auto server = std::make_unique<HttpServer>(handler(), limits);
        // Port 0 lets the system pick a free one, which serverPort() then reports, so parallel
        // runs do not collide. A null result means that the address could not be listened on.
        if (!server->listen(address, 0)) return nullptr;
        return server;
    }

    // The extra text must consist of whole field lines, each with its own line ending, because the
    // blank line that closes the header follows it directly.
    QByteArray get(const QByteArray& target, const QByteArray& extra = {}) {
        return "GET " + target + " HTTP/1.1\r\nhost: test\r\n" + extra + "\r\n";
    }

private slots:
    // Qt Test runs this before each test function and again before each data row. Stopping the
    // timer keeps a gate opened by one test from releasing a handler of the next.
    void init() {
        m_seen = {};
        m_gate.timer.stop();
        QVERIFY(m_dir.isValid());
    }

    void pipelinedRequestsAnswerInOrder() {
        const auto server = startServer();
        QVERIFY(server);
        RawHttpClient client(server->serverPort());
        const QByteArray body = "hello";
        // Three requests go out in one go, so the second and third are already waiting while the
        // first is answered. The server has to find the end of the 5-byte body exactly to see
        // where the third begins.
        client.send(get("/echo?1") + "POST /echo?2 HTTP/1.1\r\ncontent-length: 5\r\n\r\n" + body +
                    get("/echo?3"));
        for (const char* expected : {"GET /echo?1 0 ", "POST /echo?2 5 ", "GET /echo?3 0 "}) {
            const auto response = client.readResponse();
            QVERIFY(response);
            QCOMPARE(response->status, 200);
            QVERIFY2(response->body.startsWith(expected), response->body.constData());
            QCOMPARE(response->header("content-length"), QByteArray::number(response->body.size()));
            // Staying open is the default in HTTP/1.1, so the answer says nothing about it.
            QVERIFY(!response->header("connection"));
        }
        // Still open for the next request.
        client.send(get("/echo?4"));
        const auto fourth = client.readResponse();
        QVERIFY(fourth);
        QVERIFY(fourth->body.startsWith("GET /echo?4"));
        QVERIFY(client.isConnected());
    }

    void connectionEnd_data() {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<bool>("keptOpen");
        QTest::addColumn<QByteArray>("connectionHeader");

        // HTTP/1.1 stays open unless told to close, HTTP/1.0 closes unless asked to stay. The
        // answer carries a connection field in the three rows where the plain 1.1 default does not
        // apply.
        QTest::newRow("1.1") << QByteArray("GET /echo HTTP/1.1\r\n\r\n") << true << QByteArray();
        QTest::newRow("1.1 close") << QByteArray("GET /echo HTTP/1.1\r\nConnection: close\r\n\r\n")
                                   << false << QByteArray("close");
        QTest::newRow("1.0") << QByteArray("GET /echo HTTP/1.0\r\n\r\n") << false
                             << QByteArray("close");
        QTest::newRow("1.0 keep-alive")
            << QByteArray("GET /echo HTTP/1.0\r\nConnection: keep-alive\r\n\r\n") << true
            << QByteArray("keep-alive");
    }

    void connectionEnd() {
        QFETCH(QByteArray, request);
        QFETCH(bool, keptOpen);
        QFETCH(QByteArray, connectionHeader);

        const auto server = startServer();
        QVERIFY(server);
        RawHttpClient client(server->serverPort());
        client.send(request);
        const auto response = client.readResponse();
        QVERIFY(response);
        QCOMPARE(response->status, 200);
        // A missing field is treated as an empty value, which lets the first row use the same
        // comparison.
        QCOMPARE(response->header("connection").value_or(QByteArray()), connectionHeader);
        if (keptOpen) {
            // A wrongful close would need a moment to arrive, and the wait keeps the event loop
            // going so that it can.
            QTest::qWait(50);
            QVERIFY(client.isConnected());
        } else {
            QVERIFY(client.waitForClosed());
        }
    }

    void bodyArrivesByteIdentical_data() {
        QTest::addColumn<qsizetype>("size");
        QTest::addColumn<bool>("chunkedCoding");

        QTest::newRow("content-length") << qsizetype(3 * 1024 * 1024 + 17) << false;
        QTest::newRow("chunked, odd sizes") << qsizetype(3 * 1024 * 1024 + 17) << true;
        QTest::newRow("chunked, tiny") << qsizetype(1) << true;
        // The wire body is the closing zero chunk alone, and the handler must see a complete body
        // of 0 bytes.
        QTest::newRow("chunked, empty") << qsizetype(0) << true;
    }

    void bodyArrivesByteIdentical() {
        QFETCH(qsizetype, size);
        QFETCH(bool, chunkedCoding);

        const auto server = startServer();
        QVERIFY(server);
        const QByteArray body = randomBytes(size, 7);
        // Chunk sizes from one byte to more than the server's buffers, split across writes.
        const QByteArray wire =
            chunkedCoding ? "POST /echo HTTP/1.1\r\ntransfer-encoding: chunked\r\n\r\n" +
                                chunked(body, {1, 4095, 300001, 13, 65536, 777})
                          : "POST /echo HTTP/1.1\r\ncontent-length: " + QByteArray::number(size) +
                                "\r\n\r\n" + body;
        RawHttpClient client(server->serverPort());
        // The write size has no relation to the chunk sizes, so cuts fall at varying places in the
        // chunks. The 3145745 bytes of body need 32 such writes.
        for (qsizetype offset = 0; offset < wire.size(); offset += 99991)
            client.send(wire.mid(offset, 99991));
        const auto response = client.readResponse(false, kBulkMs);
        QVERIFY(response);
        QCOMPARE(response->body, "POST /echo " + QByteArray::number(size) + ' ' + sha1(body));
        // Still connected means that the server consumed the framing to its end and found nothing
        // left over that it could not parse.
        QVERIFY(client.isConnected());
    }

    void expectContinue() {
        const auto server = startServer();
        QVERIFY(server);
        RawHttpClient client(server->serverPort());
        client.send("POST /echo HTTP/1.1\r\ncontent-length: 4\r\nexpect: 100-continue\r\n\r\n");
        // The client sends no body before this interim answer. A server that waited for the body
        // first would leave both sides waiting for each other.
        const auto interim = client.readResponse();
        QVERIFY(interim);
        QCOMPARE(interim->status, 100);
        QCOMPARE(interim->reason, "Continue");
        client.send("abcd");
        const auto final = client.readResponse();
        QVERIFY(final);
        QCOMPARE(final->status, 200);
        QCOMPARE(final->body, "POST /echo 4 " + sha1("abcd"));
    }

    void fileBody() {
        const QByteArray content = randomBytes(3 * 1024 * 1024 + 5, 3);
        QFile file(m_dir.filePath(QStringLiteral("served.bin")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();

        const auto server = startServer();
        QVERIFY(server);
        RawHttpClient client(server->serverPort());
        client.send("HEAD /file HTTP/1.1\r\n\r\n");
        // The argument tells the client that no body follows, although the answer announces its
        // length.
        const auto head = client.readResponse(true);
        QVERIFY(head);
        QCOMPARE(head->status, 200);
        QCOMPARE(head->header("content-length"), QByteArray::number(content.size()));
        QCOMPARE(head->header("content-type"), "application/octet-stream");
        // HEAD reads no file data.
        QTRY_VERIFY(m_servedFile.expired());

        client.send(get("/file"));
        const auto full = client.readResponse(false, kBulkMs);
        QVERIFY(full);
        // Body bytes after the HEAD answer would be taken for the start of the next response, so
        // the right size here also shows that none were sent.
        QVERIFY2(head->body.isEmpty() && full->body.size() == content.size(),
                 "HEAD answer carried a body");
        QVERIFY(full->body == content);
    }

    void largeFileIsStreamed() {
        constexpr qint64 size = 300 * 1024 * 1024;
        {
            QFile file(m_dir.filePath(QStringLiteral("served.bin")));
            QVERIFY(file.open(QIODevice::WriteOnly));
            QVERIFY(file.resize(size));  // sparse: no disk needed
        }
        const auto server = startServer();
        QVERIFY(server);
        // Earlier tests may have reached a higher peak; without starting afresh it would hide
        // growth during this one.
        resetPeakRss();
        const qint64 peakBefore = peakRssKiB();
        RawHttpClient client(server->serverPort());
        client.send(get("/file"));
        // Counted and dropped as it arrives.
        QByteArray head;
        qint64 bodyBytes = 0;
        QVERIFY(waitUntil(
            [&] {
                QByteArray data = client.socket().readAll();
                // Once the header is complete this test fails, and later reads go straight to the
                // count.
                if (!head.endsWith("\r\n\r\n")) {
                    const qsizetype end = (head + data).indexOf("\r\n\r\n");
                    if (end < 0) {
                        head += data;
                        return false;
                    }
                    // The blank line can straddle two reads. If the header so far has 100 bytes
                    // and ends in one line break, and the new data begins with the second, the
                    // match is at 98 and 98 + 4 - 100 = 2 bytes still belong to the header.
                    const qsizetype fromData = end + 4 - head.size();
                    head += data.left(fromData);
                    data = data.mid(fromData);
                }
                bodyBytes += data.size();
                // Stops at the full size or beyond, so surplus bytes end the wait too and are then
                // caught by the exact comparison below.
                return bodyBytes >= size;
            },
            kBulkMs));
        QVERIFY2(head.contains("content-length: " + QByteArray::number(size)), head.constData());
        QCOMPARE(bodyBytes, size);
        // Skipping only here keeps the checks on header and length in force under the sanitizer as
        // well.
        if (kAddressSanitizer) QSKIP(kNoMemoryPeakUnderAsan);
        if (peakBefore > 0)
            QVERIFY2(peakRssKiB() - peakBefore < 64 * 1024, "memory grew with the file");
    }

    void largeBodyIsStreamedInChunks() {
        const auto server = startServer();
        QVERIFY(server);
        constexpr qint64 total = 200 * 1024 * 1024;
        const QByteArray piece(1024 * 1024, 'x');
        resetPeakRss();
        const qint64 peakBefore = peakRssKiB();
        RawHttpClient client(server->serverPort());
        client.send("POST /count HTTP/1.1\r\ncontent-length: " + QByteArray::number(total) +
                    "\r\n\r\n");
        qint64 sent = 0;
        // Fed as the socket drains, so the client holds little.
        QVERIFY(waitUntil(
            [&] {
                // A new piece is queued only while less than 2 MiB is waiting, so the client's own
                // queue stays below 3 MiB and does not blur the memory figure, which covers both
                // sides.
                while (sent < total && client.socket().bytesToWrite() < 2 * piece.size()) {
                    client.send(piece);
                    sent += piece.size();
                }
                // The total is a whole number of 1 MiB pieces, so the sum hits it exactly; with
                // another total this would never become true.
                return sent == total;
            },
            kBulkMs));
        const auto response = client.readResponse(false, kBulkMs);
        QVERIFY(response);
        QCOMPARE(response->body, QByteArray::number(total));
        QCOMPARE(m_seen.bodyBytes, total);
        // With chunks of at most 256 KiB, 200 MiB needs 800 of them or more, so this bound is a
        // loose one.
        QVERIFY(m_seen.chunks > 100);
        QVERIFY(m_seen.largestChunk <= 256 * 1024);
        if (kAddressSanitizer) QSKIP(kNoMemoryPeakUnderAsan);
        if (peakBefore > 0)
            QVERIFY2(peakRssKiB() - peakBefore < 64 * 1024, "memory grew with the body");
    }

    // A large body's rest read on a thread of its own arrives whole, reports its progress, and
    // fails as a body read on the event loop does: the peer leaving, the writer failing.
    void streamedBody_data() {
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<qsizetype>("size");
        QTest::addColumn<qsizetype>("sent");  // the client leaves after this much of the body
        QTest::addColumn<int>("status");      // 0: no answer
        QTest::addColumn<QString>("readError");

        constexpr qsizetype size = 9 * 1024 * 1024 + 17;
        QTest::newRow("whole body") << QByteArray("/stream") << size << size << 200 << QString();
        // The body is complete and the peer stays, so the only thing that goes wrong is the
        // handler's writer, and the answer must be a 500.
        QTest::newRow("writer fails")
            << QByteArray("/stream?fail=2000000") << size << size << 500 << QString();
        QTest::newRow("peer leaves")
            << QByteArray("/stream") << size << qsizetype(6 * 1024 * 1024) << 0
            << QStringLiteral("Connection closed by peer before the body was complete");
        QTest::newRow("too short to bother") << QByteArray("/stream") << qsizetype(3 * 1024 * 1024)
                                             << qsizetype(3 * 1024 * 1024) << 200 << QString();
    }

    void streamedBody() {
        QFETCH(QByteArray, target);
        QFETCH(qsizetype, size);
        QFETCH(qsizetype, sent);
        QFETCH(int, status);
        QFETCH(QString, readError);

        const auto server = startServer();
        QVERIFY(server);
        const QByteArray body = randomBytes(size, 11);
        RawHttpClient client(server->serverPort());
        client.send("POST " + target + " HTTP/1.1\r\ncontent-length: " + QByteArray::number(size) +
                    "\r\n\r\n");
        for (qsizetype offset = 0; offset < sent; offset += 65536)
            client.send(body.mid(offset, std::min<qsizetype>(65536, sent - offset)));
        if (status == 0) {
            // The client's queue has to be empty first, because abort() throws away what was not
            // yet written. The short wait after it gives the server time to read, so that the
            // failure comes in the middle of the body.
            QVERIFY(waitUntil([&] { return client.socket().bytesToWrite() == 0; }, kBulkMs));
            QTest::qWait(100);
            client.socket().abort();
            QTRY_VERIFY_WITH_TIMEOUT(m_seen.handlerDone, kBulkMs);
            QCOMPARE(m_seen.readError, readError);
            return;
        }
        const auto response = client.readResponse(false, kBulkMs);
        QVERIFY(response);
        QCOMPARE(response->status, status);
        if (status != 200) {
            // The writer's own message, "disk full", must not reach the client; it gets the
            // general text.
            QCOMPARE(response->body, "Internal Server Error");
            QVERIFY(client.waitForClosed());  // the unread rest cannot be skipped
            return;
        }
        QCOMPARE(response->body, QByteArray::number(size) + ' ' + sha1(body));
        // Only has to lie between the sizes in use: 9437201 bytes are above 8388608, and the 3 MiB
        // body is below it.
        const bool large = size > 8 * 1024 * 1024;
        QCOMPARE(m_seen.streamed, large);
        if (large) QVERIFY(m_seen.streamProgress > 4 * 1024 * 1024);
        // The connection goes on with the next request.
        client.send(get("/echo"));
        const auto next = client.readResponse();
        QVERIFY(next);
        QCOMPARE(next->status, 200);
    }

    // Closing the server stops a body being read on its own thread at once.
    void closeStopsAStreamedBody() {
        auto server = startServer();
        QVERIFY(server);
        RawHttpClient client(server->serverPort());
        // Only 1 MiB of the announced 20000000 bytes is sent, so the reading thread is left
        // waiting for more when the server closes.
        client.send("POST /stream HTTP/1.1\r\ncontent-length: 20000000\r\n\r\n" +
                    QByteArray(1024 * 1024, 's'));
        // Progress above zero proves that the thread has taken over the body; closing earlier
        // would only test the reading on the event loop.
        QTRY_VERIFY(m_seen.streamProgress > 0);
        server->close();
        QVERIFY(client.waitForClosed(1000));
        QTRY_VERIFY(m_seen.handlerDone);
        // The wording differs from that for a peer that leaves, because here it is the server's
        // own side that ended the connection.
        QCOMPARE(m_seen.readError, QStringLiteral("Connection closed"));
    }

    // Time the handler keeps the body waiting is not the peer's: it never counts against the
    // minimum body rate.
    void slowHandlerStopsTheSender_data() {
        QTest::addColumn<int>("rateWindowMs");
        QTest::newRow("default limits") << 60'000;
        // The handler pauses for at least 500 ms, five windows of 100 ms, so counting that time
        // against the peer would end the connection.
        QTest::newRow("rate window shorter than the pause") << 100;
    }

    void slowHandlerStopsTheSender() {
        QFETCH(int, rateWindowMs);
        ServerLimits limits;
        limits.bodyRateWindow = std::chrono::milliseconds(rateWindowMs);
        const auto server = startServer(limits);
        QVERIFY(server);
        constexpr qint64 total = 96 * 1024 * 1024;
        RawHttpClient client(server->serverPort());
        client.send("POST /count?slow HTTP/1.1\r\ncontent-length: " + QByteArray::number(total) +
                    "\r\n\r\n");
        client.send(QByteArray(total, 'y'));
        QTRY_COMPARE(m_seen.chunks, 1);
        // Gives the server time to take in all it is willing to buffer. Of the 96 MiB, more than
        // 64 MiB must then still be queued in the client.
        QTest::qWait(500);
        // The handler holds the body: the server took only its bounded buffers' worth and the
        // rest still waits in the client (kernel socket buffers account for a few MiB).
        QVERIFY2(client.socket().bytesToWrite() > total - 32 * 1024 * 1024,
                 QByteArray::number(client.socket().bytesToWrite()).constData());
        // Still the first chunk: whatever was buffered meanwhile has not been pushed on to the
        // suspended handler.
        QCOMPARE(m_seen.chunks, 1);
        m_gate.open();
        const auto response = client.readResponse(false, kBulkMs);
        QVERIFY(response);
        QCOMPARE(response->body, QByteArray::number(total));
    }

    // A body must keep coming at the minimum rate: a trickle ends the connection and the
    // handler's read fails; a slow but steady body is fine.
    void bodyRate_data() {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<int>("piece");
        QTest::addColumn<int>("total");
        QTest::addColumn<bool>("completes");
        // One byte each 100 ms comes to about 4 bytes in a window of 400 ms, where about 410 are
        // required.
        QTest::newRow("trickle") << QByteArray("/count") << 1 << 100'000 << false;
        // 300 bytes each 100 ms come to about 1200 in a window, well above the minimum, and the
        // 3000 bytes are through after ten ticks, about a second.
        QTest::newRow("slow but steady") << QByteArray("/count") << 300 << 3'000 << true;
        QTest::newRow("trickle read on its own thread")
            << QByteArray("/stream") << 1 << 5'000'000 << false;
    }

    void bodyRate() {
        QFETCH(QByteArray, path);
        QFETCH(int, piece);
        QFETCH(int, total);
        QFETCH(bool, completes);
        ServerLimits limits;
        limits.minBodyRate = 1024;
        limits.bodyRateWindow = 400ms;  // at least 410 bytes in every 400 ms of waiting
        const auto server = startServer(limits);
        QVERIFY(server);
        RawHttpClient client(server->serverPort());
        client.send("POST " + path + " HTTP/1.1\r\ncontent-length: " + QByteArray::number(total) +
                    "\r\n\r\n");
        QTimer trickle;
        int sent = 0;
        // The socket is the context object, so the connection ends together with it. The lambda
        // refers to locals of the test, which stay alive because the timer is destroyed before
        // them.
        QObject::connect(&trickle, &QTimer::timeout, &client.socket(), [&] {
            if (sent >= total || !client.isConnected()) return;
            client.send(QByteArray(std::min(piece, total - sent), 't'));
            sent += piece;
        });
        trickle.start(100);
        if (completes) {
            const auto response = client.readResponse(false, 5000);
            QVERIFY(response);
            QCOMPARE(response->body, QByteArray::number(total));
        } else {
            QVERIFY(client.waitForClosed(5000));
            // Checked without waiting: by the time the client sees the close, the handler's read
            // must already have failed.
            QVERIFY(m_seen.handlerDone);
            QCOMPARE(m_seen.readError, QStringLiteral("Request body arrives too slowly"));
        }
    }

    // A body that stops coming ends the connection after the stall time, whether the event loop
    // or a thread of its own reads it; the rate rule is kept out of the way.
    void stalledBody_data() {
        QTest::addColumn<QByteArray>("path");
        QTest::newRow("read on the loop") << QByteArray("/count");
        QTest::newRow("read on its own thread") << QByteArray("/stream");
    }

    void stalledBody() {
        QFETCH(QByteArray, path);
        ServerLimits limits;
        limits.bodyStallTimeout = 300ms;
        // With a window of one hour the rate rule cannot strike first, so the close has to come
        // from the stall timeout.
        limits.bodyRateWindow = 1h;
        const auto server = startServer(limits);
        QVERIFY(server);
        RawHttpClient client(server->serverPort());
        client.send("POST " + path + " HTTP/1.1\r\ncontent-length: 5000000\r\n\r\n");
        // The first 300000 of 5000000 bytes get the body going, and after that nothing more is
        // sent.
        client.send(QByteArray(300'000, 's'));
        QVERIFY(client.waitForClosed(5000));
        QVERIFY(m_seen.handlerDone);
        QCOMPARE(m_seen.readError, QStringLiteral("Request body timed out"));
    }

    // Connections are capped in all and per address: over a cap a connection is closed at
    // once, and a newcomer from another address is served while one address holds its cap.
    void connectionCaps() {
        ServerLimits limits;
        limits.maxConnections = 6;
        limits.maxConnectionsPerAddress = 4;
        // Unfinished headers may be pushed out when the server is full. A long grace rules that
        // out here, so the held connections keep their places and the caps alone decide.
        limits.slowHeaderGrace = 1h;  // the held headers keep their slots
        const auto server = startServer(limits);
        QVERIFY(server);
        std::vector<std::unique_ptr<QTcpSocket>> held;
        // Binding to another 127.x.x.x address lets one machine pose as several peers, since the
        // server counts by source address.
        const auto open = [&](const char* from) {
            auto socket = std::make_unique<QTcpSocket>();
            socket->bind(QHostAddress(QString::fromLatin1(from)));
            socket->connectToHost(QHostAddress::LocalHost, server->serverPort());
            socket->waitForConnected(2000);
            // An unfinished header keeps the connection occupied without starting a handler.
            socket->write("GET /echo HTTP/1.1\r\n");  // a header that is not done yet
            socket->flush();
            return socket;
        };
        const auto closedByServer = [](QTcpSocket& socket) {
            return waitUntil([&] { return socket.state() == QAbstractSocket::UnconnectedState; },
                             3000);
        };
        // Makes a complete request from the given address; a refused connection brings no 200 and
        // so counts as not served.
        const auto served = [&](const char* from) {
            return beamlet::test::httpRequest(server->serverPort(), "GET", "/echo", {}, {},
                                              QString::fromLatin1(from))
                       .status == 200;
        };

        for (int i = 0; i < 4; ++i) held.push_back(open("127.0.0.2"));
        // The address already holds its four places, so this one is refused although two of the
        // six places in all are still free.
        const auto fifth = open("127.0.0.2");
        QVERIFY(closedByServer(*fifth));
        QVERIFY(served("127.0.0.3"));
        for (const QTcpSocket* socket : {held[0].get(), held[3].get()})
            QCOMPARE(socket->state(), QAbstractSocket::ConnectedState);

        // Together with the four from before, these two fill the six places.
        held.push_back(open("127.0.0.3"));
        held.push_back(open("127.0.0.4"));
        // This address has no connection yet, so only the cap on all connections can turn it away.
        const auto seventh = open("127.0.0.5");
        QVERIFY(closedByServer(*seventh));
        held.pop_back();  // a slot comes free
        // Tried repeatedly, because the place becomes free only when the server has noticed that
        // the socket closed.
        QVERIFY(waitUntil([&] { return served("127.0.0.5"); }, 3000));
    }

    // With every slot taken, a newcomer gets the slot of the connection idle the longest, or
    // else of the one slowest with its header; a request under way is never cut off.
    // Connections: I idle after an answer, H a header begun, B a body being read.
    void fullServerMakesRoom_data() {
        QTest::addColumn<QByteArray>("held");
        QTest::addColumn<int>("closed");  // -1: none, and the newcomer is refused

        // The connections are set up one after the other, so the first has been idle the longest
        // and is the one to go.
        QTest::newRow("idle keep-alive") << QByteArray("III") << 0;
        QTest::newRow("slow headers") << QByteArray("HHH") << 0;
        // The header at 0 was begun before the others, but an idle connection goes first, and the
        // one idle the longest is at 1.
        QTest::newRow("idle before slow") << QByteArray("HII") << 1;
        QTest::newRow("requests under way") << QByteArray("BBB") << -1;
        QTest::newRow("a slow header among busy") << QByteArray("BHB") << 1;
    }

    void fullServerMakesRoom() {
        QFETCH(QByteArray, held);
        QFETCH(int, closed);
        ServerLimits limits;
        // One place for each held connection, so the server is exactly full when the newcomer
        // arrives.
        limits.maxConnections = int(held.size());
        // Without any grace an unfinished header can be pushed out at once, which spares the test
        // a wait.
        limits.slowHeaderGrace = 0ms;
        const auto server = startServer(limits);
        QVERIFY(server);
        std::vector<std::unique_ptr<RawHttpClient>> clients;
        // Each connection reaches its state before the next is made, apart from the bare header,
        // for which only the sending is awaited. So the order in the string is the order of age
        // that the expected index relies on.
        for (const char kind : held) {
            clients.push_back(std::make_unique<RawHttpClient>(
                server->serverPort(), QHostAddress(QHostAddress::LocalHost),
                QHostAddress(QStringLiteral("127.0.0.2"))));
            RawHttpClient& client = *clients.back();
            QVERIFY(client.isConnected());
            if (kind == 'I') {
                client.send(get("/echo"));
                QVERIFY(client.readResponse());
            } else if (kind == 'H') {
                QVERIFY(client.sendAll("GET /echo HTTP/1.1\r\n"));
            } else {
                // The counter is shared by the handlers of this test, so the start of this body
                // shows as a rise above the earlier value.
                const int before = m_seen.chunks;
                client.send("POST /count HTTP/1.1\r\ncontent-length: 1000\r\n\r\n" +
                            QByteArray(10, 'b'));
                QVERIFY(waitUntil([&] { return m_seen.chunks > before; }, 3000));
            }
        }

        const auto newcomer = beamlet::test::httpRequest(server->serverPort(), "GET", "/echo", {},
                                                         {}, QStringLiteral("127.0.0.5"));
        // Status 0 stands for no answer at all: the newcomer was closed, because no connection
        // could give way.
        QCOMPARE(newcomer.status, closed < 0 ? 0 : 200);
        if (closed >= 0) QVERIFY(clients[std::size_t(closed)]->waitForClosed(3000));
        for (int i = 0; i < int(clients.size()); ++i) {
            if (i != closed)
                QVERIFY2(clients[std::size_t(i)]->isConnected(), qPrintable(QString::number(i)));
        }
        // The requests under way go on to their answers.
        for (int i = 0; i < int(clients.size()); ++i) {
            if (held[i] != 'B') continue;
            // The 10 bytes sent during the setup and these 990 make up the announced 1000.
            clients[std::size_t(i)]->send(QByteArray(990, 'b'));
            const auto answer = clients[std::size_t(i)]->readResponse();
            QVERIFY(answer);
            QCOMPARE(answer->status, 200);
        }
    }

    // With no descriptor left, a waiting connection is taken and closed rather than left in
    // the backlog (where it would keep the listener readable and the loop spinning), and
    // serving goes on once descriptors are free again.
    void runningOutOfDescriptors() {
        const auto server = startServer();
        QVERIFY(server);
        rlimit limit{};
        QCOMPARE(getrlimit(RLIMIT_NOFILE, &limit), 0);
        const rlimit saved = limit;
        // Everything but one descriptor in use: the client's socket takes the last one.
        std::vector<int> fillers;
        // A lower limit keeps the number of files to open small, and taking the minimum never
        // raises a limit that is already below it.
        limit.rlim_cur = std::min<rlim_t>(limit.rlim_cur, 512);
        QCOMPARE(setrlimit(RLIMIT_NOFILE, &limit), 0);
        // Opens files until the system refuses, which means that the limit has been reached.
        for (int fd; (fd = ::open("/dev/null", O_RDONLY)) >= 0;) fillers.push_back(fd);
        ::close(fillers.back());
        fillers.pop_back();
        QTcpSocket client;
        client.connectToHost(QHostAddress::LocalHost, server->serverPort());
        const bool closed =
            waitUntil([&] { return client.state() == QAbstractSocket::UnconnectedState; }, 3000);
        // The descriptors and the limit are restored before the result is checked. QVERIFY returns
        // from the function when it fails, and the rest of the suite would be left without
        // descriptors.
        for (const int fd : fillers) ::close(fd);
        setrlimit(RLIMIT_NOFILE, &saved);
        QVERIFY(closed);

        RawHttpClient next(server->serverPort());
        next.send(get("/echo"));
        const auto response = next.readResponse();
        QVERIFY(response);
        QCOMPARE(response->status, 200);
    }

    void badRequests_data() {
        QTest::addColumn<QByteArray>("wire");
        // The answers expected in order on one connection, after which it must close.
        QTest::addColumn<QList<int>>("statuses");

        const QList<int> bad{400};
        QTest::newRow("garbage") << QByteArray("hello there\r\n\r\n") << bad;
        // The length is given explicitly because the data starts with a zero byte, where a plain
        // string would end.
        QTest::newRow("binary") << QByteArray("\x00\xff\xfe\x01\r\n\r\n", 8) << bad;
        QTest::newRow("no version") << QByteArray("GET /echo\r\n\r\n") << bad;
        QTest::newRow("bad version") << QByteArray("GET /echo HTTP/x.y\r\n\r\n") << bad;
        QTest::newRow("field without colon")
            << QByteArray("GET /echo HTTP/1.1\r\nhost test\r\n\r\n") << bad;
        QTest::newRow("negative length")
            << QByteArray("POST /echo HTTP/1.1\r\ncontent-length: -1\r\n\r\n") << bad;
        // A number with 23 digits does not fit into 64 bits; it must be refused, not wrapped round
        // to a smaller length.
        QTest::newRow("overflowing length")
            << QByteArray("POST /echo HTTP/1.1\r\ncontent-length: 99999999999999999999999\r\n\r\n")
            << bad;
        // The two values disagree on where the body ends, and picking either one could turn body
        // bytes into a request.
        QTest::newRow("two lengths")
            << QByteArray("POST /echo HTTP/1.1\r\ncontent-length: 1\r\ncontent-length: 2\r\n\r\nab")
            << bad;
        QTest::newRow("bad chunk size")
            << QByteArray(
                   "POST /echo HTTP/1.1\r\ntransfer-encoding: chunked\r\n\r\nzz\r\nab\r\n0\r\n\r\n")
            << bad;
        QTest::newRow("overflowing chunk size") << QByteArray(
                                                       "POST /echo HTTP/1.1\r\ntransfer-encoding: "
                                                       "chunked\r\n\r\nfffffffffffffffffffff\r\n")
                                                << bad;
        // The chunk announces 2 bytes, so "cd" stands where its line ending belongs.
        QTest::newRow("chunk without its end") << QByteArray(
                                                      "POST /echo HTTP/1.1\r\ntransfer-encoding: "
                                                      "chunked\r\n\r\n2\r\nabcd\r\n0\r\n\r\n")
                                               << bad;
        // A body whose end cannot be told: the connection cannot go on after it.
        QTest::newRow("transfer-encoding not ending in chunked")
            << QByteArray(
                   "POST /echo HTTP/1.1\r\ntransfer-encoding: xchunked\r\n"
                   "content-length: 2\r\n\r\nab")
            << bad;
        QTest::newRow("chunked not last")
            << QByteArray(
                   "POST /echo HTTP/1.1\r\ntransfer-encoding: chunked, gzip\r\n\r\n"
                   "2\r\nab\r\n0\r\n\r\n")
            << bad;
        // The five bytes of the closing chunk happen to satisfy the length as well, so it is the
        // combination itself that is refused and not a mismatch.
        QTest::newRow("transfer-encoding and content-length")
            << QByteArray(
                   "POST /echo HTTP/1.1\r\ntransfer-encoding: chunked\r\n"
                   "content-length: 5\r\n\r\n0\r\n\r\n")
            << bad;
        // The first request is answered as usual; the garbage behind it must not spoil that
        // answer.
        QTest::newRow("garbage after a good request")
            << QByteArray("GET /echo HTTP/1.1\r\n\r\n\x01\x02garbage\r\n\r\n")
            << QList<int>{200, 400};
    }

    void badRequests() {
        QFETCH(QByteArray, wire);
        QFETCH(QList<int>, statuses);

        const auto server = startServer();
        QVERIFY(server);
        RawHttpClient client(server->serverPort());
        client.send(wire);
        for (const int status : statuses) {
            const auto response = client.readResponse();
            QVERIFY(response);
            QCOMPARE(response->status, status);
        }
        // One answer for each expected status and no more: bytes left behind a refused request
        // must not be read as another one.
        QCOMPARE(client.readResponse(false, 300).has_value(), false);
        QVERIFY(client.waitForClosed());
        // The server lives on.
        RawHttpClient next(server->serverPort());
        next.send(get("/echo"));
        const auto response = next.readResponse();
        QVERIFY(response);
        QCOMPARE(response->status, 200);
    }

    void headerSizeLimit_data() {
        QTest::addColumn<int>("fieldSize");
        QTest::addColumn<int>("status");

        // The limit is 1024 bytes for the header. With the request line, the host field and the
        // line endings, a filler of 900 gives 946 bytes and one of 1100 gives 1146.
        QTest::newRow("within") << 900 << 200;
        QTest::newRow("over") << 1100 << 431;
        QTest::newRow("far over the buffers") << 600 * 1024 << 431;
    }

    void headerSizeLimit() {
        QFETCH(int, fieldSize);
        QFETCH(int, status);

        ServerLimits limits;
        limits.maxHeaderBytes = 1024;
        const auto server = startServer(limits);
        QVERIFY(server);
        RawHttpClient client(server->serverPort());
        client.send(get("/echo", "x-filler: " + QByteArray(fieldSize, 'f') + "\r\n"));
        const auto response = client.readResponse();
        QVERIFY(response);
        QCOMPARE(response->status, status);
        // The end of an oversized header is not looked for, so the connection cannot go on to
        // another request.
        if (status != 200) QVERIFY(client.waitForClosed());
    }

    void timeouts_data() {
        QTest::addColumn<QByteArray>("first");
        QTest::addColumn<QByteArray>("then");
        QTest::addColumn<int>("lastStatus");

        // Without a single byte there is no request to answer, so the connection closes without a
        // status, unlike the one that began a header.
        QTest::newRow("silent client") << QByteArray() << QByteArray() << 0;
        QTest::newRow("half a header")
            << QByteArray("GET /echo HTTP/1.1\r\nhost:") << QByteArray() << 408;
        // The answer to the first request comes normally, and the close that follows is silent,
        // without a 408.
        QTest::newRow("idle keep-alive") << get("/echo") << QByteArray() << 200;
        // Bytes of a header trickling in do not extend the time for the whole header.
        QTest::newRow("trickle") << QByteArray("GET /echo HTTP/1.1\r\n") << QByteArray("x: y\r\n")
                                 << 408;
    }

    void timeouts() {
        QFETCH(QByteArray, first);
        QFETCH(QByteArray, then);
        QFETCH(int, lastStatus);

        ServerLimits limits;
        limits.headerTimeout = 300ms;
        limits.idleTimeout = 400ms;
        const auto server = startServer(limits);
        QVERIFY(server);
        RawHttpClient client(server->serverPort());
        client.send(first);
        QTimer trickle;
        QObject::connect(&trickle, &QTimer::timeout, &client.socket(), [&] { client.send(then); });
        // A line arrives each 100 ms while the limit for the header is 300 ms, so a timer
        // restarted by each arrival would never run out.
        if (!then.isEmpty()) trickle.start(100);
        if (lastStatus != 0) {
            const auto response = client.readResponse(false, 3000);
            QVERIFY(response);
            QCOMPARE(response->status, lastStatus);
        }
        QVERIFY(client.waitForClosed(3000));
    }

    // A client that sends its whole request and then ends its sending side still gets the
    // answer, then the connection closes.
    void halfClosedRequestIsAnswered_data() {
        QTest::addColumn<QByteArray>("wire");
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("no body") << get("/echo") << QByteArray("GET /echo 0 ");
        QTest::newRow("body") << QByteArray("POST /echo HTTP/1.1\r\ncontent-length: 5\r\n\r\nhello")
                              << QByteArray("POST /echo 5 ");
        // The end of the client's input arrives behind both requests, so the second one, already
        // received, must be answered too.
        QTest::newRow("pipelined")
            << get("/echo?1") + get("/echo?2") << QByteArray("GET /echo?1 0 ");
    }

    void halfClosedRequestIsAnswered() {
        QFETCH(QByteArray, wire);
        QFETCH(QByteArray, answer);
        const auto server = startServer();
        QVERIFY(server);
        RawHttpClient client(server->serverPort());
        client.send(wire);
        // The sending side is shut on the descriptor, past Qt's own queue, so the bytes must have
        // left that queue first. waitForBytesWritten() also gives false when nothing was left to
        // write, hence the second condition.
        QVERIFY(client.socket().waitForBytesWritten(2000) || client.socket().bytesToWrite() == 0);
        halfCloseSocket(client.socket().socketDescriptor());
        const auto response = client.readResponse();
        QVERIFY(response);
        QCOMPARE(response->status, 200);
        QVERIFY2(response->body.startsWith(answer), response->body.constData());
        if (QTest::currentDataTag() == QByteArrayLiteral("pipelined")) {
            const auto second = client.readResponse();
            QVERIFY(second);
            QVERIFY(second->body.startsWith("GET /echo?2 0 "));
        }
        QVERIFY(client.waitForClosed());
    }

    // Connections that wait for their next request hold no read buffer: memory grows little
    // with their number, and returns when they close.
    void idleConnectionsCostLittleMemory() {
        constexpr int kClients = 300;
        ServerLimits limits;
        // One more than the clients, since the server may not have noticed yet that the warm-up
        // connection closed.
        limits.maxConnectionsPerAddress = kClients + 1;
        const auto server = startServer(limits);
        QVERIFY(server);
        // One connection first, so that what any connection needs once is made already.
        {
            RawHttpClient warm(server->serverPort());
            warm.send(get("/echo"));
            QVERIFY(warm.readResponse());
        }
        // Where no figure can be read, each call gives -1, both differences are 0 and the two
        // checks pass.
        const qint64 before = residentKiB();
        std::vector<std::unique_ptr<RawHttpClient>> clients;
        for (int i = 0; i < kClients; ++i) {
            clients.push_back(std::make_unique<RawHttpClient>(server->serverPort()));
            clients.back()->send(get("/echo"));
            QVERIFY(clients.back()->readResponse());
        }
        // The clients live in this process too, so the growth includes their side. The bound is
        // 300 * 48 = 14400 KiB, about 14 MiB.
        const qint64 grown = residentKiB() - before;
        clients.clear();
        QTest::qWait(1000);  // the server sees the closes, and gives the memory back
        const qint64 left = residentKiB() - before;
        qDebug() << grown << left;
        // Each connection used to hold 256 KiB from its start: 75 MiB for these.
        QVERIFY2(grown < kClients * 48, qPrintable(QStringLiteral("grew %1 KiB").arg(grown)));
        QVERIFY2(left < 8 * 1024, qPrintable(QStringLiteral("%1 KiB left").arg(left)));
    }

    void disconnectMidBody() {
        const auto server = startServer();
        QVERIFY(server);
        {
            RawHttpClient client(server->serverPort());
            client.send("POST /count HTTP/1.1\r\ncontent-length: 1000000\r\n\r\n" +
                        QByteArray(1000, 'z'));
            // Once these 1000 bytes are counted, the handler goes on to ask for more of the body,
            // so the abort hits a read in the middle of it.
            QTRY_COMPARE(m_seen.bodyBytes, 1000);
            client.socket().abort();
        }
        QTRY_VERIFY(m_seen.handlerDone);
        QVERIFY2(!m_seen.readError.isEmpty(), "readChunk did not throw");
    }

    void handlerFailureIs500() {
        const auto server = startServer();
        QVERIFY(server);
        RawHttpClient client(server->serverPort());
        // The failing request has no body, so nothing unread stands in the way, and the request
        // behind it must be answered on the same connection.
        client.send(get("/throws") + get("/echo"));
        const auto failed = client.readResponse();
        QVERIFY(failed);
        QCOMPARE(failed->status, 500);
        QCOMPARE(failed->body, "Internal Server Error");
        const auto next = client.readResponse();
        QVERIFY(next);
        QCOMPARE(next->status, 200);
    }

    void unreadBody_data() {
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("keptOpen");

        // A rest of 100 KiB is read and thrown away to keep the connection; with 8 MiB the server
        // closes instead.
        QTest::newRow("short rest is dropped") << 100 * 1024 << true;
        QTest::newRow("long rest closes") << 8 * 1024 * 1024 << false;
    }

    // A handler answers without reading the body; the peer still gets the whole answer.
    void unreadBody() {
        QFETCH(int, size);
        QFETCH(bool, keptOpen);

        const auto server = startServer();
        QVERIFY(server);
        RawHttpClient client(server->serverPort());
        // The next request follows right behind the body, so it is found only if exactly the
        // unread bytes are skipped.
        client.send("POST /nothing HTTP/1.1\r\ncontent-length: " + QByteArray::number(size) +
                    "\r\n\r\n" + QByteArray(size, 'u') + get("/echo"));
        const auto response = client.readResponse(false, 10000);
        QVERIFY(response);
        QCOMPARE(response->status, 404);
        QCOMPARE(response->body, "nothing here");
        if (keptOpen) {
            const auto next = client.readResponse();
            QVERIFY(next);
            QCOMPARE(next->status, 200);
        } else {
            // The answer has to announce the close, so that the client does not expect one for its
            // second request.
            QCOMPARE(response->header("connection"), "close");
            QVERIFY(client.waitForClosed());
        }
    }

    void readTextUsesTheCharset_data() {
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("text");

        // Without a content type the text is read as UTF-8.
        QTest::newRow("none") << QByteArray() << QByteArray("caf\xc3\xa9")
                              << QStringLiteral("café");
        QTest::newRow("latin-1") << QByteArray("text/plain; charset=ISO-8859-1")
                                 << QByteArray("caf\xe9") << QStringLiteral("café");
        // The explicit length keeps the zero bytes of the UTF-16 text, and the quotes must be
        // removed from the charset's name.
        QTest::newRow("quoted utf-16") << QByteArray("text/plain;charset=\"utf-16le\"")
                                       << QByteArray("h\0i\0", 4) << QStringLiteral("hi");
        // An unknown name must not fail the request. The text is plain ASCII, so the row does not
        // show which charset is used in its place.
        QTest::newRow("unknown charset") << QByteArray("text/plain; charset=x-unknown")
                                         << QByteArray("ok") << QStringLiteral("ok");
    }

    void readTextUsesTheCharset() {
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(QString, text);

        const auto server = startServer();
        QVERIFY(server);
        RawHttpClient client(server->serverPort());
        client.send("POST /text HTTP/1.1\r\n" +
                    (contentType.isEmpty() ? "" : "content-type: " + contentType + "\r\n") +
                    "content-length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body);
        const auto response = client.readResponse();
        QVERIFY(response);
        // The answer's text arrives as UTF-8, whatever charset the request used.
        QCOMPARE(QString::fromUtf8(response->body), text);
    }

    void remoteAddress_data() {
        QTest::addColumn<QHostAddress>("listenOn");
        QTest::addColumn<QHostAddress>("connectTo");
        QTest::addColumn<QString>("seen");

        QTest::newRow("IPv4") << QHostAddress(QHostAddress::LocalHost)
                              << QHostAddress(QHostAddress::LocalHost)
                              << QStringLiteral("127.0.0.1");
        QTest::newRow("IPv4 on a dual-stack listener")
            << QHostAddress(QHostAddress::Any) << QHostAddress(QHostAddress::LocalHost)
            << QStringLiteral("127.0.0.1");
        QTest::newRow("IPv6") << QHostAddress(QHostAddress::LocalHostIPv6)
                              << QHostAddress(QHostAddress::LocalHostIPv6) << QStringLiteral("::1");
    }

    void remoteAddress() {
        QFETCH(QHostAddress, listenOn);
        QFETCH(QHostAddress, connectTo);
        QFETCH(QString, seen);

        const auto server = startServer({}, listenOn);
        // A machine without IPv6 cannot listen on that address, which says nothing about the
        // server.
        if (!server) QSKIP("address family not available here");
        RawHttpClient client(server->serverPort(), connectTo);
        if (!client.isConnected()) QSKIP("cannot connect to that address here");
        client.send(get("/peer"));
        const auto response = client.readResponse();
        QVERIFY(response);
        QCOMPARE(QString::fromUtf8(response->body), seen);
    }

    void clientThatNeverReads() {
        ServerLimits limits;
        limits.writeTimeout = 300ms;
        const auto server = startServer(limits);
        QVERIFY(server);
        RawHttpClient client(server->serverPort());
        // With its own buffer full at 16 KiB, Qt stops reading from the socket; the kernel's
        // buffers then fill up, and the server's writes stall.
        client.socket().setReadBufferSize(16 * 1024);
        client.send(get("/big") + get("/echo"));
        // The server gives up on the stalled answer instead of waiting for ever. Its timeout starts
        // only once the loopback buffers are full, which takes seconds beside a busy suite.
        QTest::qWait(5000 * kSanitizerSlowdown);
        // Reading has to start again, since the client sees the close only after the data in front
        // of it.
        client.socket().setReadBufferSize(0);
        QVERIFY(client.waitForClosed());
        // Less than the 64 MiB body arrived, so the server cut the answer off and did not finish
        // it once reading resumed.
        QVERIFY(client.unparsed().size() < 64 * 1024 * 1024);
    }

    void closeDropsEverything() {
        auto server = startServer();
        QVERIFY(server);
        RawHttpClient idle(server->serverPort());
        RawHttpClient reading(server->serverPort());
        RawHttpClient gated(server->serverPort());
        idle.send(get("/echo"));
        QVERIFY(idle.readResponse());
        reading.send("POST /count HTTP/1.1\r\ncontent-length: 100\r\n\r\nabc");
        gated.send("POST /gated HTTP/1.1\r\ncontent-length: 10\r\n\r\n");
        // Waits until the handler is in the middle of a body, so that close() meets one idle
        // connection, one being read and one whose handler is suspended.
        QTRY_COMPARE(m_seen.bodyBytes, 3);

        server->close();
        QVERIFY(!server->isListening());
        QVERIFY(idle.waitForClosed(1000));
        QVERIFY(reading.waitForClosed(1000));
        QVERIFY(gated.waitForClosed(1000));
        // Set by the "/count" handler, whose read failed; the gated one is still suspended at this
        // point.
        QTRY_VERIFY(m_seen.handlerDone);
        QVERIFY(!m_seen.readError.isEmpty());

        // A handler still suspended when the server goes away reads nothing and answers nobody.
        m_seen = {};
        // The server goes before the gate opens, so the handler wakes up with a request whose
        // connection no longer exists.
        server.reset();
        m_gate.open();
        QTRY_VERIFY(m_seen.handlerDone);
        QVERIFY(!m_seen.readError.isEmpty());
    }

    void destroyedWithHandlerSuspended() {
        auto server = startServer();
        QVERIFY(server);
        RawHttpClient client(server->serverPort());
        // Here the whole body is sent, so the read after the gate may or may not find it; the test
        // therefore makes no demand on the read's result.
        client.send("POST /gated HTTP/1.1\r\ncontent-length: 10\r\n\r\n0123456789");
        QTest::qWait(100);
        server.reset();
        QVERIFY(client.waitForClosed(1000));
        m_gate.open();
        QTRY_VERIFY(m_seen.handlerDone);
        // The handler reports itself done before its answer is returned. A few more turns of the
        // event loop let that answer come back while no server exists, where touching the
        // destroyed one would show.
        QTest::qWait(50);
    }
};

// Sockets, timers and coroutines need an event loop but no window, so a plain QCoreApplication is
// enough.
QTEST_GUILESS_MAIN(TestHttpServer)
#include "tst_http_server.moc"
