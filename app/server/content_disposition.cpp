/*
 * Builds the header value that names a download. Characters that are not plain ASCII become
 * underscores in the quoted fallback, and only then is the full name added as percent-encoded
 * UTF-8. For example, é.txt gives filename="_.txt" followed by filename*=UTF-8''%C3%A9.txt.
 */
#include "server/content_disposition.h"

namespace beamlet {

namespace {

// A quote would end the quoted string early and a backslash would escape what follows.
bool isPlainAsciiChar(char16_t u) {
    return u >= 0x20 && u < 0x7F && u != u'"' && u != u'\\';
}

// attr-char of RFC 5987: letters, digits and !#$&+-.^_`|~ go unescaped.
bool isAttrChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           QByteArrayView("!#$&+-.^_`|~").contains(c);
}

}  // namespace

QByteArray attachmentDisposition(const QString& name) {
    QByteArray fallback;
    bool plain = true;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t u = name[i].unicode();
        if (isPlainAsciiChar(u)) {
            fallback.append(char(u));
            continue;
        }
        plain = false;
        fallback.append('_');
        // One stand-in per character, not per UTF-16 unit.
        if (name[i].isHighSurrogate() && i + 1 < name.size() && name[i + 1].isLowSurrogate()) ++i;
    }
    QByteArray value = "attachment; filename=\"" + fallback + '"';
    if (plain) return value;

    QByteArray encoded;
    static const char hex[] = "0123456789ABCDEF";
    for (const char c : name.toUtf8()) {
        if (isAttrChar(c)) {
            encoded.append(c);
        } else {
            // Where char is signed, 0xC3 would be negative and its shift would index before the
            // start of hex.
            const auto byte = static_cast<unsigned char>(c);
            encoded.append('%').append(hex[byte >> 4]).append(hex[byte & 0xF]);
        }
    }
    return value + "; filename*=UTF-8''" + encoded;
}

}  // namespace beamlet
