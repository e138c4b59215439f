/*
 * Decoding first turns the escapes into raw bytes and then reads them all as UTF-8, because one
 * character may span several escapes; encoding leaves both steps to QUrl.
 */
#include "core/uri_component.h"

#include <QStringDecoder>
#include <QUrl>

#include <stdexcept>

namespace beamlet {

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

[[noreturn]] void malformed() {
    throw std::runtime_error("URI malformed");
}

}  // namespace

QString decodeUriComponent(QByteArrayView encoded) {
    QByteArray bytes;
    bytes.reserve(encoded.size());
    for (qsizetype i = 0; i < encoded.size(); ++i) {
        const char c = encoded[i];
        if (c != '%') {
            bytes.append(c);
            continue;
        }
        // Both digits must exist: in "a%4" the sign is at index 1, and 1 + 2 reaches the size 3.
        if (i + 2 >= encoded.size()) malformed();
        const int high = hexValue(encoded[i + 1]);
        const int low = hexValue(encoded[i + 2]);
        if (high < 0 || low < 0) malformed();
        bytes.append(char(high * 16 + low));
        i += 2;
    }
    // Stateless makes a sequence cut off at the end an error instead of held-back input.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) malformed();
    return text;
}

QByteArray encodeUriComponent(const QString& text) {
    // QUrl leaves ALPHA, DIGIT and -._~ alone; the rest of encodeURIComponent's set is added.
    return QUrl::toPercentEncoding(text, "!*'()");
}

}  // namespace beamlet
