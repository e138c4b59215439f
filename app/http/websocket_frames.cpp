/*
 * Turns a client's byte stream into whole WebSocket messages, and builds the server's outgoing
 * frames and its handshake answer. feed() appends to m_buffer and calls takeFrame() until no
 * complete frame is left; m_offset marks the bytes already consumed, and m_fragments gathers a
 * data message until its final frame. A violation goes through fail(), and the code it leaves in
 * m_error makes later feed() calls return at once.
 */
#include "http/websocket_frames.h"

#include <QCryptographicHash>
#include <QStringDecoder>

namespace beamlet::http {

namespace {

bool isControl(quint8 opcode) {
    return opcode & 0x8;
}

bool isKnown(quint8 opcode) {
    return opcode <= 0x2 || (opcode >= 0x8 && opcode <= 0xA);
}

bool isUtf8(QByteArrayView bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // Decoding happens when the result is taken, not when decode() is called.
    const QString text = decoder.decode(bytes);
    return !decoder.hasError();
}

}  // namespace

// Returns false in every case, so takeFrame() can leave with `return fail(code)` and thereby end
// the loop in feed().
bool WebSocketFrameReader::fail(quint16 code) {
    m_error = code;
    m_buffer.clear();
    m_fragments.clear();
    return false;
}

// Messages completed before a bad frame in the same call stay in `out` even though the result is
// false.
bool WebSocketFrameReader::feed(QByteArrayView bytes, std::vector<WebSocketMessage>& out) {
    if (m_error) return false;
    m_buffer.append(bytes);
    while (takeFrame(out)) {
    }
    if (m_error) return false;
    // Keep only the incomplete frame's bytes.
    if (m_offset > 0) {
        m_buffer.remove(0, m_offset);
        m_offset = 0;
    }
    return true;
}

bool WebSocketFrameReader::takeFrame(std::vector<WebSocketMessage>& out) {
    const auto* data = reinterpret_cast<const quint8*>(m_buffer.constData()) + m_offset;
    const qsizetype available = m_buffer.size() - m_offset;
    if (available < 2) return false;
    const bool fin = data[0] & 0x80;
    const quint8 opcode = data[0] & 0x0F;
    if ((data[0] & 0x70) || !isKnown(opcode)) return fail(1002);
    if (!(data[1] & 0x80)) return fail(1002);  // a client masks every frame
    quint64 length = data[1] & 0x7F;
    qsizetype header = 2;
    if (length == 126) {
        if (available < 4) return false;
        // 126 and 127 announce a longer big-endian length field: after 126, the bytes 0x01 0x00
        // mean 256.
        length = (quint64(data[2]) << 8) | data[3];
        header = 4;
    } else if (length == 127) {
        if (available < 10) return false;
        length = 0;
        for (int i = 2; i < 10; ++i) length = (length << 8) | data[i];
        if (length >> 63) return fail(1002);
        header = 10;
    }
    if (isControl(opcode) && (!fin || length > 125)) return fail(1002);
    // Fragments count against the limit together: with a limit of 65536 and 60000 bytes gathered,
    // the next one may bring 5536. The check comes before the wait for the payload, so an
    // oversized length is refused from its header alone.
    const quint64 limit = quint64(m_maxMessage) - (isControl(opcode) ? 0 : m_fragments.size());
    if (length > limit) return fail(1009);
    if (quint64(available) < header + 4 + length) return false;

    const quint8* mask = data + header;
    const quint8* masked = mask + 4;
    QByteArray payload(qsizetype(length), Qt::Uninitialized);
    for (qsizetype i = 0; i < qsizetype(length); ++i) payload[i] = char(masked[i] ^ mask[i & 3]);
    m_offset += header + 4 + qsizetype(length);

    // Control frames may arrive between the fragments of a message, so they go straight out and
    // leave m_fragments and m_inMessage untouched.
    if (isControl(opcode)) {
        out.push_back({WebSocketOpcode(opcode), std::move(payload)});
        return true;
    }
    if (opcode == 0) {
        if (!m_inMessage) return fail(1002);  // a continuation of nothing
        m_fragments += payload;
    } else {
        if (m_inMessage) return fail(1002);  // a new message inside a fragmented one
        m_messageOpcode = WebSocketOpcode(opcode);
        m_fragments = std::move(payload);
        m_inMessage = true;
    }
    if (!fin) return true;
    m_inMessage = false;
    // Checked on the joined text because a multi-byte character may be split between two
    // fragments.
    if (m_messageOpcode == WebSocketOpcode::Text && !isUtf8(m_fragments)) return fail(1007);
    out.push_back({m_messageOpcode, std::exchange(m_fragments, {})});
    return true;
}

QByteArray webSocketFrame(WebSocketOpcode opcode, QByteArrayView payload) {
    QByteArray frame;
    frame.reserve(payload.size() + 10);
    frame.append(char(0x80 | quint8(opcode)));
    const quint64 length = quint64(payload.size());
    // The shortest length form that fits is used: 300 is 0x012C and goes out as 126, 0x01, 0x2C.
    if (length < 126) {
        frame.append(char(length));
    } else if (length <= 0xFFFF) {
        frame.append(char(126));
        frame.append(char(length >> 8));
        frame.append(char(length & 0xFF));
    } else {
        frame.append(char(127));
        for (int shift = 56; shift >= 0; shift -= 8) frame.append(char((length >> shift) & 0xFF));
    }
    frame.append(payload);
    return frame;
}

QByteArray webSocketCloseFrame(quint16 code) {
    const char payload[2] = {char(code >> 8), char(code & 0xFF)};
    return webSocketFrame(WebSocketOpcode::Close, QByteArrayView(payload, 2));
}

// The key is hashed exactly as passed; the 20-byte digest becomes 28 Base64 characters.
QByteArray webSocketAccept(QByteArrayView key) {
    static constexpr QByteArrayView kGuid("258EAFA5-E914-47DA-95CA-C5AB0DC85B11");
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(key);
    hash.addData(kGuid);
    return hash.result().toBase64();
}

}  // namespace beamlet::http
