/*
 * Translates one theme into the values the stock controls are styled with. Most colours follow the
 * theme, a few are constants, and the sizes are the same for every theme. No state is kept, so a
 * theme change needs a new call.
 */
#include "ui/toolkit_theme.h"

namespace beamlet::ui {

ToolkitTheme toToolkitTheme(const AppThemeData& theme) {
    // Fixed contrast colours: they are not read from theme.onFill or theme.shade, so changes there
    // do not reach the controls.
    const QColor white = QColor::fromRgba(0xFFFFFFFF);
    const QColor black = QColor::fromRgba(0xFF000000);

    ToolkitTheme t;
    t.fontFamily = QStringLiteral("Inter");
    t.windowBackground = theme.background;

    t.primary = theme.primary;
    t.onPrimary = white;
    t.secondary = theme.accent;
    t.onSecondary = black;
    t.error = QColor::fromRgba(0xFFCF6679);
    t.onError = black;
    t.surface = theme.surface;
    t.onSurface = theme.textPrimary;
    t.surfaceContainer = theme.surface;
    t.surfaceContainerHigh = theme.surfaceHigh;
    t.outline = theme.border;
    t.outlineVariant = theme.glow;
    t.schemeBackground = QColor::fromRgba(0xFF121212);
    t.onBackground = white;

    t.appBarBackground = QColor(Qt::transparent);
    t.appBarForeground = theme.textPrimary;
    t.appBarTitleSize = 18;
    t.appBarTitleWeight = 700;
    t.appBarTitleLetterSpacing = 1.2;

    t.cardColor = theme.surface;
    t.cardRadius = 20;
    t.cardBorder = theme.border;
    t.cardBorderWidth = 1;

    t.dialogBackground = theme.surface;
    t.dialogElevation = 16;
    t.dialogRadius = 24;
    // withAlpha replaces the alpha rather than multiplying it: a glow stored at 0x40, about 0.25,
    // comes out at 0.30, not 0.075.
    t.dialogBorder = withAlpha(theme.glow, 0.30);
    t.dialogBorderWidth = 1.2;

    t.sheetBackground = theme.surface;
    t.sheetTopRadius = 28;

    t.filledButtonBackground = theme.primary;
    t.filledButtonForeground = white;
    t.filledButtonElevation = 6;
    t.filledButtonShadow = withAlpha(theme.primary, 0.40);
    t.filledButtonRadius = 16;
    t.filledButtonLabelSize = 14;

    t.outlinedButtonForeground = theme.accent;
    t.outlinedButtonBorder = withAlpha(theme.accent, 0.60);
    t.outlinedButtonBorderWidth = 1.2;
    t.outlinedButtonRadius = 16;
    t.outlinedButtonLabelSize = 13;

    t.switchThumbOn = theme.accent;
    // Alpha 0x8A is 138 of 255, about 54 percent white; the off track's 0x1F is about 12 percent.
    t.switchThumbOff = QColor::fromRgba(0x8AFFFFFF);
    t.switchTrackOn = withAlpha(theme.accent, 0.35);
    t.switchTrackOff = QColor::fromRgba(0x1FFFFFFF);
    return t;
}

}  // namespace beamlet::ui
