#include "headless/terminal_qr.h"

#include "core/qr_code.h"

namespace beamlet {

namespace {

constexpr int kQuietZone = 2;

}  // namespace

QString renderTerminalQr(const QString& text, bool ansiColours) {
    const QrCode code = QrCode::encode(text, QrCode::Level::M);
    if (code.isNull()) return QString();

    const int size = code.width() + 2 * kQuietZone;
    // Row and column in the padded grid; the quiet zone is light.
    auto dark = [&](int row, int column) {
        return code.isDark(row - kQuietZone, column - kQuietZone);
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
