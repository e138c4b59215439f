// WebSockets on the HTTP engine: the frame reader against hand-made client frames, and the
// engine's upgrade against Qt's own WebSocket client.

#include "http/http_server.h"
#include "http/origin_guard.h"
#include "http/web_socket.h"
#include "http/websocket_frames.h"

#include <QSignalSpy>
#include <QTest>
#include <QWebSocket>

#include <memory>
#include <vector>

using namespace beamlet::http;

namespace {

// A client frame: masked with a fixed key, FIN and opcode as given.
QByteArray clientFrame(quint8 opcode, const QByteArray& payload, bool fin = true,
                       bool masked = true) {
    QByteArray frame;
    // The first byte joins the final-fragment bit and the opcode: 0x81 is a whole text message,
    // 0x01 the first fragment of one.
    frame.append(char((fin ? 0x80 : 0) | opcode));
    const quint8 maskBit = masked ? 0x80 : 0;
    // The length takes the shortest of three forms: up to 125 in the second byte itself, up to
    // 65535 as 126 plus two bytes, beyond that 127 plus eight. The high byte goes first, so 300
    // becomes 126, 01, 2C.
    if (payload.size() < 126) {
        frame.append(char(maskBit | payload.size()));
    } else if (payload.size() <= 0xFFFF) {
        frame.append(char(maskBit | 126));
        frame.append(char(payload.size() >> 8));
        frame.append(char(payload.size() & 0xFF));
    } else {
        frame.append(char(maskBit | 127));
        for (int shift = 56; shift >= 0; shift -= 8)
            frame.append(char((quint64(payload.size()) >> shift) & 0xFF));
    }
    const char key[4] = {0x12, 0x34, 0x56, 0x78};
    if (masked) frame.append(key, 4);
    // Each byte is XORed with the key byte at its index modulo 4: C (0x43) becomes 0x51 and L
    // (0x4C) becomes 0x78. Applying the key again restores the payload.
    for (qsizetype i = 0; i < payload.size(); ++i)
        frame.append(masked ? char(payload[i] ^ key[i & 3]) : payload[i]);
    return frame;
}

}  // namespace

class WebSocketTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void readerTable_data() {
        QTest::addColumn<QByteArray>("stream");
        QTest::addColumn<QStringList>("messages");  // "opcode:payload"
        QTest::addColumn<int>("error");
        const QByteArray long300(300, 'x');
        const QByteArray long70k(70000, 'y');
        QTest::newRow("text") << clientFrame(1, "M,3.5,-1.25") << QStringList{"1:M,3.5,-1.25"} << 0;
        QTest::newRow("two in one read")
            << clientFrame(1, "CL") + clientFrame(1, "K,é") << QStringList{"1:CL", "1:K,é"} << 0;
        QTest::newRow("16-bit length")
            << clientFrame(1, long300) << QStringList{"1:" + QString::fromLatin1(long300)} << 0;
        // The ping comes out first: it is complete at once, while the text is reported when its
        // last fragment, opcode 0 with FIN set, has arrived.
        QTest::newRow("fragments with a ping between")
            << clientFrame(1, "K,he", false) + clientFrame(9, "p") + clientFrame(0, "llo")
            << QStringList{"9:p", "1:K,hello"} << 0;
        // The payload is close code 1000, high byte first. E8 alone is not valid UTF-8, but the
        // expected string and the test's conversion decode it the same way, so they still match.
        QTest::newRow("close") << clientFrame(8, QByteArray("\x03\xe8", 2))
                               << QStringList{"8:\x03\xe8"} << 0;
        QTest::newRow("unmasked") << clientFrame(1, "CL", true, false) << QStringList{} << 1002;
        // C1 is FIN, a reserved bit and opcode 1. The explicit size keeps the zero key bytes,
        // which would otherwise end the string.
        QTest::newRow("reserved bit") << QByteArray("\xC1\x80\0\0\0\0", 6) << QStringList{} << 1002;
        QTest::newRow("unknown opcode") << clientFrame(3, "x") << QStringList{} << 1002;
        QTest::newRow("fragmented ping") << clientFrame(9, "p", false) << QStringList{} << 1002;
        QTest::newRow("continuation of nothing") << clientFrame(0, "x") << QStringList{} << 1002;
        QTest::newRow("new message inside one")
            << clientFrame(1, "a", false) + clientFrame(1, "b") << QStringList{} << 1002;
        QTest::newRow("not UTF-8") << clientFrame(1, "\xff\xfe") << QStringList{} << 1007;
        QTest::newRow("too long") << clientFrame(1, long70k) << QStringList{} << 1009;
        // The limit holds for the joined message: 40000 + 40000 bytes is more than the 70000
        // refused above, though each frame is shorter.
        QTest::newRow("too long in fragments") << clientFrame(1, QByteArray(40000, 'a'), false) +
                                                      clientFrame(0, QByteArray(40000, 'b'))
                                               << QStringList{} << 1009;
    }

    // Fed whole and byte by byte: a frame split anywhere reads the same.
    void readerTable() {
        QFETCH(QByteArray, stream);
        QFETCH(QStringList, messages);
        QFETCH(int, error);
        for (const bool bytewise : {false, true}) {
            WebSocketFrameReader reader;
            std::vector<WebSocketMessage> out;
            bool sound = true;
            if (bytewise) {
                // Stops at the first refusal, so the error read below is the one that ended the
                // stream.
                for (qsizetype i = 0; i < stream.size() && sound; ++i)
                    sound = reader.feed(QByteArrayView(stream).sliced(i, 1), out);
            } else {
                sound = reader.feed(stream, out);
            }
            QCOMPARE(sound, error == 0);
            QCOMPARE(int(reader.error()), error);
            if (error) continue;
            QStringList got;
            for (const WebSocketMessage& m : out)
                got << QString::number(int(m.opcode)) + ':' + QString::fromUtf8(m.payload);
            QCOMPARE(got, messages);
        }
    }

    void serverFramesCarryTheirLength() {
        // Server frames carry no mask bit, so the second byte is the plain length. The literal is
        // split because \x02ab would be read as one hex escape.
        QCOMPARE(webSocketFrame(WebSocketOpcode::Text, "ab"), QByteArray("\x81\x02"
                                                                         "ab"));
        QCOMPARE(webSocketFrame(WebSocketOpcode::Text, QByteArray(300, 'x')).left(4),
                 QByteArray("\x81\x7e\x01\x2c"));
        // 70000 is 0x11170, spread over eight bytes. The size 10 is given because the literal
        // contains zero bytes.
        QCOMPARE(webSocketFrame(WebSocketOpcode::Binary, QByteArray(70000, 'x')).left(10),
                 QByteArray("\x82\x7f\0\0\0\0\0\x01\x11\x70", 10));
        // The example of RFC 6455, section 1.3.
        QCOMPARE(webSocketAccept("dGhlIHNhbXBsZSBub25jZQ=="),
                 QByteArray("s3pPLMBiTxaQ9kYGzzhZRbK+xOo="));
    }

    // Qt's client upgrades a request on the engine, exchanges messages both ways, and the
    // server side hears the close. A cross-site page's handshake is refused before any upgrade.
    void upgradeAgainstQtClient() {
        std::vector<std::unique_ptr<WebSocket>> sockets;
        QStringList received;
        Handler handler = [&](Request& request) -> QCoro::Task<Response> {
            // The callback receives ownership of the upgraded socket and has to store it, or the
            // socket would be destroyed on return. The raw pointer stays valid, since moving the
            // unique_ptr does not move the socket.
            co_return acceptWebSocket(request, [&](std::unique_ptr<WebSocket> socket) {
                WebSocket* raw = socket.get();
                connect(raw, &WebSocket::textReceived, raw, [&received, raw](const QString& t) {
                    received << t;
                    raw->sendText(QStringLiteral("echo ") + t);
                });
                sockets.push_back(std::move(socket));
            });
        };
        HttpServer server(refuseForeignOrigins(handler, QString()));
        // Port 0 lets the system pick a free port, which is read back for the URL.
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        const QUrl url(QStringLiteral("ws://127.0.0.1:%1/remote").arg(server.serverPort()));

        QWebSocket client;
        QStringList answers;
        connect(&client, &QWebSocket::textMessageReceived, this,
                [&answers](const QString& t) { answers << t; });
        QSignalSpy connected(&client, &QWebSocket::connected);
        client.open(url);
        QVERIFY(connected.wait(10000));
        QCOMPARE(sockets.size(), std::size_t(1));
        QCOMPARE(sockets.front()->remoteAddress(), QStringLiteral("127.0.0.1"));

        // Each check mark is 3 bytes in UTF-8, so this is a 15000-byte message and needs the
        // 16-bit length form.
        const QString big(5000, QChar(u'✓'));
        client.sendTextMessage(QStringLiteral("K,é✓"));
        client.sendTextMessage(big);
        // Retries while events are processed, since the echoes arrive through the event loop; the
        // comparison also fixes their order.
        QTRY_COMPARE(answers, (QStringList{QStringLiteral("echo K,é✓"), "echo " + big}));
        QCOMPARE(received, (QStringList{QStringLiteral("K,é✓"), big}));

        QSignalSpy closed(sockets.front().get(), &WebSocket::closed);
        client.close();
        QVERIFY(closed.wait(10000));
        QVERIFY(!sockets.front()->isOpen());

        QWebSocket foreign;
        QNetworkRequest request(url);
        request.setRawHeader("Origin", "http://evil.example");
        QSignalSpy foreignConnected(&foreign, &QWebSocket::connected);
        // The name error stands for both a signal and a getter; qOverload picks the signal.
        QSignalSpy foreignFailed(&foreign,
                                 qOverload<QAbstractSocket::SocketError>(&QWebSocket::error));
        foreign.open(request);
        QVERIFY(foreignFailed.wait(10000));
        QCOMPARE(foreignConnected.count(), 0);
        QCOMPARE(sockets.size(), std::size_t(1));
    }
};

QTEST_GUILESS_MAIN(WebSocketTest)
#include "tst_web_socket.moc"
