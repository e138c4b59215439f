#pragma once

#include <QByteArray>
#include <QString>

namespace beamlet {

// A QR symbol as a square of modules, without quiet zone. The terminal and the window draw it.
class QrCode {
public:
    enum class Level { L, M, Q, H };

    // The smallest symbol holding the text's UTF-8 bytes at that error-correction level; a null
    // code when the text does not fit.
    static QrCode encode(const QString& text, Level level);

    bool isNull() const { return m_width == 0; }
    int width() const { return m_width; }
    bool isDark(int row, int column) const {
        return row >= 0 && column >= 0 && row < m_width && column < m_width &&
               m_modules.at(row * m_width + column) != 0;
    }

private:
    int m_width = 0;
    QByteArray m_modules;  // one byte per module, row by row: 1 dark, 0 light
};

}  // namespace beamlet
