/*
 * Reads a theme's glow colours, singly or as a variant list for QML, and derives translucent
 * copies of a colour.
 */
#include "ui/app_theme_data.h"

namespace beamlet::ui {

QColor AppThemeData::glowSpot(int index) const {
    if (glowColors.isEmpty()) return QColor(Qt::transparent);
    // With three colours, index 3 or -1 gives colour 0.
    if (index < 0 || index >= glowColors.size()) return glowColors.first();
    return glowColors.at(index);
}

QVariantList AppThemeData::glowColorList() const {
    QVariantList list;
    list.reserve(glowColors.size());
    for (const QColor& color : glowColors) list.append(color);
    return list;
}

QColor withAlpha(const QColor& color, qreal opacity) {
    QColor result = color;
    result.setAlphaF(static_cast<float>(opacity));
    return result;
}

}  // namespace beamlet::ui
