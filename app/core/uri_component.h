#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace beamlet {

// Percent-decoding as browsers' decodeURIComponent does it: every %XX escape is a byte, the bytes
// are UTF-8 and a plus sign stays a plus sign. Throws std::runtime_error("URI malformed") on a
// broken escape or bytes that are not UTF-8.
QString decodeUriComponent(QByteArrayView encoded);

// The reverse, as encodeURIComponent: UTF-8, every byte escaped except letters, digits and
// -_.!~*'().
QByteArray encodeUriComponent(const QString& text);

}  // namespace beamlet
