#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <vector>

namespace beamlet::http {

// The frames of a WebSocket (RFC 6455) as a server reads and writes them.
enum class WebSocketOpcode : quint8 {
    Continuation = 0x0,
    Text = 0x1,
    Binary = 0x2,
    Close = 0x8,
    Ping = 0x9,
    Pong = 0xA,
};

// One whole message: a data message with its fragments joined, or a control frame.
struct WebSocketMessage {
    WebSocketOpcode opcode;
    QByteArray payload;
};

// Reads a client's frames from the bytes as they arrive. Client frames must be masked; a frame
// that breaks the protocol, a text message that is not UTF-8 or a message longer than the limit
// stops the reader for good, and error() says which close code to answer with.
class WebSocketFrameReader {
public:
    explicit WebSocketFrameReader(qsizetype maxMessage = 64 * 1024) : m_maxMessage(maxMessage) {}

    // Appends `bytes` and moves every message they complete to `out`. False once the stream is
    // broken.
    bool feed(QByteArrayView bytes, std::vector<WebSocketMessage>& out);
    // 0 while the stream is sound; else 1002 (protocol), 1007 (not UTF-8) or 1009 (too long).
    quint16 error() const { return m_error; }

private:
    // Takes one frame off the buffer; false when it is not complete yet or the stream broke.
    bool takeFrame(std::vector<WebSocketMessage>& out);
    bool fail(quint16 code);

    qsizetype m_maxMessage;
    QByteArray m_buffer;
    qsizetype m_offset = 0;
    QByteArray m_fragments;
    bool m_inMessage = false;
    WebSocketOpcode m_messageOpcode = WebSocketOpcode::Text;
    quint16 m_error = 0;
};

// One unmasked final frame, as a server sends it.
QByteArray webSocketFrame(WebSocketOpcode opcode, QByteArrayView payload);
// A close frame carrying `code`.
QByteArray webSocketCloseFrame(quint16 code);

// The "sec-websocket-accept" value for a client's "sec-websocket-key".
QByteArray webSocketAccept(QByteArrayView key);

}  // namespace beamlet::http
