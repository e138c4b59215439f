/*
 * Builds the four theme records on first use and answers every lookup from that one list.
 * buildThemes fills in what differs per theme, then addSharedColours writes the same fixed-meaning
 * colours into each record. A preset's number doubles as its position in the list, so themeFor and
 * presetFromIndex work only while list order and enumeration values agree.
 */
#include "ui/app_themes.h"

#include <optional>

namespace beamlet::ui::AppThemes {

namespace {

// fromRgba keeps the alpha byte, whereas QColor's constructor from a QRgb ignores it and would
// turn a border of 0x1FFFFFFF into solid white.
QColor argb(QRgb value) {
    return QColor::fromRgba(value);
}

// The colours with a fixed meaning (a warning is orange, a QR code black on white) that every
// theme shares.
void addSharedColours(AppThemeData& theme) {
    theme.onFill = argb(0xFFFFFFFF);
    // Shade and highlight are stored fully opaque; the translucency has to be applied where they
    // are painted, for example with withAlpha.
    theme.shade = argb(0xFF000000);
    theme.highlight = argb(0xFFFFFFFF);
    theme.success = argb(0xFF00E676);
    theme.warning = argb(0xFFFF9800);
    theme.danger = argb(0xFFEF5350);
    theme.inactive = argb(0xFF9E9E9E);
    theme.qrPaper = argb(0xFFFFFFFF);
    theme.qrInk = argb(0xFF0F172A);
    theme.qrFrame = argb(0xFF00FF80);
    theme.sheetFill = argb(0xFF141928);
    theme.entryDialogFill = argb(0xFF1E1E2C);
    theme.guideStep = argb(0xFF7C3AED);
    theme.guideLastStep = argb(0xFF16A34A);
}

// A colour set neither here nor in addSharedColours stays a default-constructed, invalid QColor,
// so a new field of AppThemeData needs a value in one of the two places.
QList<AppThemeData> buildThemes() {
    AppThemeData cyberIndigo;
    cyberIndigo.name = QStringLiteral("Cyber Indigo");
    cyberIndigo.description = QStringLiteral("Electric Indigo & Mint with Deep Obsidian backdrop");
    cyberIndigo.preset = AppThemePreset::CyberIndigo;
    cyberIndigo.background = argb(0xFF0A0D16);
    cyberIndigo.backgroundAlt = argb(0xFF0F1424);
    cyberIndigo.surface = argb(0xFF141A2D);
    cyberIndigo.surfaceHigh = argb(0xFF1B233D);
    cyberIndigo.primary = argb(0xFF6366F1);
    cyberIndigo.primaryDark = argb(0xFF4338CA);
    cyberIndigo.accent = argb(0xFF10B981);
    cyberIndigo.accentLight = argb(0xFF34D399);
    cyberIndigo.textPrimary = argb(0xFFF8FAFC);
    cyberIndigo.textSecondary = argb(0xFF94A3B8);
    cyberIndigo.textMuted = argb(0xFF64748B);
    // Alpha 0x1F is 31 of 255, so this is white at about 12 percent over whatever lies beneath.
    cyberIndigo.border = argb(0x1FFFFFFF);
    cyberIndigo.glow = argb(0x406366F1);
    // One colour for each index 0 to 2 of glowSpot, so its fallback to the first is not needed for
    // these. The alphas fall from 48 to 34 to 30 of 255, making the first spot the strongest.
    cyberIndigo.glowColors = {argb(0x306366F1), argb(0x2210B981), argb(0x1E4338CA)};

    AppThemeData royalAzure;
    royalAzure.name = QStringLiteral("Royal Azure");
    royalAzure.description = QStringLiteral("Apple-inspired Titanium Slate & Ocean Azure");
    royalAzure.preset = AppThemePreset::RoyalAzure;
    royalAzure.background = argb(0xFF090E17);
    royalAzure.backgroundAlt = argb(0xFF0E1726);
    royalAzure.surface = argb(0xFF131F33);
    royalAzure.surfaceHigh = argb(0xFF1B2B47);
    royalAzure.primary = argb(0xFF2563EB);
    royalAzure.primaryDark = argb(0xFF1D4ED8);
    royalAzure.accent = argb(0xFF38BDF8);
    royalAzure.accentLight = argb(0xFF7DD3FC);
    royalAzure.textPrimary = argb(0xFFF8FAFC);
    royalAzure.textSecondary = argb(0xFF94A3B8);
    royalAzure.textMuted = argb(0xFF64748B);
    royalAzure.border = argb(0x1FFFFFFF);
    // The glow takes its red, green and blue from the accent here; the other three themes take
    // them from the primary.
    royalAzure.glow = argb(0x4038BDF8);
    royalAzure.glowColors = {argb(0x332563EB), argb(0x2238BDF8), argb(0x1B1E40AF)};

    AppThemeData emeraldNight;
    // The displayed name differs from the preset's name, EmeraldNight. Lookups in this code go by
    // the preset's number, not by this text.
    emeraldNight.name = QStringLiteral("Emerald Onyx");
    emeraldNight.description = QStringLiteral("Stealth Deep Onyx with Luminous Emerald glow");
    emeraldNight.preset = AppThemePreset::EmeraldNight;
    emeraldNight.background = argb(0xFF070B09);
    emeraldNight.backgroundAlt = argb(0xFF0D1410);
    emeraldNight.surface = argb(0xFF121E17);
    emeraldNight.surfaceHigh = argb(0xFF1A2B21);
    emeraldNight.primary = argb(0xFF10B981);
    emeraldNight.primaryDark = argb(0xFF059669);
    emeraldNight.accent = argb(0xFF34D399);
    emeraldNight.accentLight = argb(0xFF6EE7B7);
    emeraldNight.textPrimary = argb(0xFFF0FDF4);
    emeraldNight.textSecondary = argb(0xFF86EFAC);
    emeraldNight.textMuted = argb(0xFF4ADE80);
    emeraldNight.border = argb(0x1EFFFFFF);
    emeraldNight.glow = argb(0x4010B981);
    emeraldNight.glowColors = {argb(0x3310B981), argb(0x22059669), argb(0x1A047857)};

    AppThemeData nebulaViolet;
    nebulaViolet.name = QStringLiteral("Nebula Violet");
    nebulaViolet.description = QStringLiteral("Cyberpunk Midnight with Vivid Purple & Pink glows");
    nebulaViolet.preset = AppThemePreset::NebulaViolet;
    nebulaViolet.background = argb(0xFF0B0914);
    nebulaViolet.backgroundAlt = argb(0xFF120E22);
    nebulaViolet.surface = argb(0xFF1B1433);
    nebulaViolet.surfaceHigh = argb(0xFF261D47);
    nebulaViolet.primary = argb(0xFF8B5CF6);
    nebulaViolet.primaryDark = argb(0xFF6D28D9);
    nebulaViolet.accent = argb(0xFFF43F5E);
    nebulaViolet.accentLight = argb(0xFFFB7185);
    nebulaViolet.textPrimary = argb(0xFFFDF4FF);
    nebulaViolet.textSecondary = argb(0xFFC084FC);
    nebulaViolet.textMuted = argb(0xFF9333EA);
    nebulaViolet.border = argb(0x1FFFFFFF);
    nebulaViolet.glow = argb(0x408B5CF6);
    nebulaViolet.glowColors = {argb(0x338B5CF6), argb(0x22F43F5E), argb(0x1A4C1D95)};

    // The order must follow the enumeration values: NebulaViolet is 3 and therefore sits at index
    // 3. A swap here would make themeFor return another preset's record.
    QList<AppThemeData> themes = {cyberIndigo, royalAzure, emeraldNight, nebulaViolet};
    // The loop variable is a reference so that the records inside the list are changed, not copies
    // of them.
    for (AppThemeData& theme : themes) addSharedColours(theme);
    return themes;
}

}  // namespace

const QList<AppThemeData>& allThemes() {
    // A function-local static is initialised on the first call, once even if threads race for it.
    // The list is const, so references into it stay valid after that.
    static const QList<AppThemeData> themes = buildThemes();
    return themes;
}

// The preset is used as an index without a check here, so a number from outside must pass through
// presetFromIndex first.
const AppThemeData& themeFor(AppThemePreset preset) {
    return allThemes().at(static_cast<int>(preset));
}

std::optional<AppThemePreset> presetFromIndex(int index) {
    // With four themes, 0 to 3 pass while -1 and 4 give nothing. The cast below relies on the
    // values running from 0 without gaps.
    if (index < 0 || index >= allThemes().size()) return std::nullopt;
    return static_cast<AppThemePreset>(index);
}

}  // namespace beamlet::ui::AppThemes
