#include "headless/terminal_qr.h"

#include <qrencode.h>

#include <memory>

namespace beamlet {

namespace {

constexpr int kQuietZone = 2;

}  // namespace

QString renderTerminalQr(const QString& text, bool ansiColours) {
    const QByteArray data = text.toUtf8();
    std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeData(static_cast<int>(data.size()),
                          reinterpret_cast<const unsigned char*>(data.constData()), 0,
                          QR_ECLEVEL_M),
        &QRcode_free);
    if (!code) return QString();

    const int width = code->width;
    const int size = width + 2 * kQuietZone;
    // Row and column in the padded grid; the quiet zone is light.
    auto dark = [&](int row, int column) {
        row -= kQuietZone;
        column -= kQuietZone;
        if (row < 0 || column < 0 || row >= width || column >= width) return false;
        return (code->data[row * width + column] & 1) != 0;
    };

    // With colours the foreground is the dark ink; without, the block is the light paper.
    const QString upper = QStringLiteral("▀"), lower = QStringLiteral("▄"),
                  full = QStringLiteral("█"), blank = QStringLiteral(" ");
    QString out;
    for (int row = 0; row < size; row += 2) {
        if (ansiColours) out += QStringLiteral("\x1b[30;107m");
        for (int column = 0; column < size; ++column) {
            bool top = dark(row, column);
            bool bottom = row + 1 < size ? dark(row + 1, column) : false;
            if (!ansiColours) {
                top = !top;
                bottom = row + 1 < size ? !bottom : false;
            }
            out += top && bottom ? full : top ? upper : bottom ? lower : blank;
        }
        if (ansiColours) out += QStringLiteral("\x1b[0m");
        out += QLatin1Char('\n');
    }
    return out;
}

}  // namespace beamlet
