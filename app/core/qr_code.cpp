/*
 * Encodes text through libqrencode and copies the symbol into a QrCode of its own, one 0 or 1 per
 * module.
 */
#include "core/qr_code.h"

#include <qrencode.h>

#include <memory>

namespace beamlet {

QrCode QrCode::encode(const QString& text, Level level) {
    // Indexed by Level, so the order must match its enumerators.
    static constexpr QRecLevel levels[] = {QR_ECLEVEL_L, QR_ECLEVEL_M, QR_ECLEVEL_Q, QR_ECLEVEL_H};
    const QByteArray data = text.toUtf8();
    // Version 0: the library picks the smallest symbol that holds the data.
    std::unique_ptr<QRcode, decltype(&QRcode_free)> symbol(
        QRcode_encodeData(static_cast<int>(data.size()),
                          reinterpret_cast<const unsigned char*>(data.constData()), 0,
                          levels[static_cast<int>(level)]),
        &QRcode_free);
    QrCode code;
    if (!symbol) return code;
    code.m_width = symbol->width;
    code.m_modules.resize(qsizetype(symbol->width) * symbol->width);
    // Only the lowest bit means dark; the library keeps other flags above it, and isDark tests for
    // nonzero.
    for (qsizetype i = 0; i < code.m_modules.size(); ++i)
        code.m_modules[i] = char(symbol->data[i] & 1);
    return code;
}

}  // namespace beamlet
