/*
 * Checks the colour presets, their mapping to toolkit colours, and the controller that switches
 * and remembers the chosen preset. The controller is tested from both sides of the settings file:
 * a test writes a value and starts a controller on it, or sets a theme and reads the file back.
 * The stored preset is cleared ahead of each test, so no choice carries over from one to the next.
 */
#include "core/preferences.h"
#include "support/temp_home.h"
#include "ui/app_theme_controller.h"
#include "ui/app_themes.h"
#include "ui/toolkit_theme.h"

#include <QDir>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

using namespace beamlet;
using ui::AppThemeController;
using ui::AppThemePreset;

namespace {

// Worked out from the home directory on each call, so the helpers below and the unwritable-store
// test all mean the same path.
QString settingsFile() {
    return QDir::homePath() + QStringLiteral("/.config/Beamlet/Beamlet.conf");
}

// An invalid QVariant stands for "nothing saved" and removes the key. The change reaches the file
// at the latest when `file` goes out of scope, before a controller made afterwards reads it.
void writeStoredPreset(const QVariant& value) {
    QSettings file(settingsFile(), QSettings::IniFormat);
    if (value.isValid())
        file.setValue(QLatin1String(preferences::kSelectedThemePreset), value);
    else
        file.remove(QLatin1String(preferences::kSelectedThemePreset));
}

// Opens the settings afresh on each call. A missing key gives an invalid QVariant, whose toInt()
// is 0, the same as a stored Cyber Indigo.
QVariant readStoredPreset() {
    return QSettings(settingsFile(), QSettings::IniFormat)
        .value(QLatin1String(preferences::kSelectedThemePreset));
}

// Alpha first, then red, green and blue. The padding matters for alphas below 0x10: 0x0A102030
// prints as "A102030" and becomes "0A102030".
QString hex(const QColor& color) {
    return QString::number(color.rgba(), 16).toUpper().rightJustified(8, QLatin1Char('0'));
}

}  // namespace

// m_home is a member, so it exists before the first test function runs and until the last has
// finished.
class AppThemeControllerTest : public QObject {
    Q_OBJECT
    test::TempHome m_home;

private Q_SLOTS:
    // Qt Test calls this before every test function and again before each data row. It is not the
    // controller's init(), which the tests call themselves.
    void init() { writeStoredPreset(QVariant()); }

    void presetValues_data() {
        QTest::addColumn<int>("preset");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("description");
        // background backgroundAlt surface surfaceHigh primary primaryDark accent accentLight
        // textPrimary textSecondary textMuted border glow | glow colours
        QTest::addColumn<QString>("colors");

        // The glow 406366F1 is the primary colour at alpha 0x40, which is 64 of 255 or about 25 %.
        QTest::newRow("cyber indigo")
            << 0 << "Cyber Indigo"
            << "Electric Indigo & Mint with Deep Obsidian backdrop"
            << "FF0A0D16 FF0F1424 FF141A2D FF1B233D FF6366F1 FF4338CA FF10B981 FF34D399 "
               "FFF8FAFC FF94A3B8 FF64748B 1FFFFFFF 406366F1 | 306366F1 2210B981 1E4338CA";
        // Here the glow takes its red, green and blue from the accent, 38BDF8, and not from the
        // primary.
        QTest::newRow("royal azure")
            << 1 << "Royal Azure"
            << "Apple-inspired Titanium Slate & Ocean Azure"
            << "FF090E17 FF0E1726 FF131F33 FF1B2B47 FF2563EB FF1D4ED8 FF38BDF8 FF7DD3FC "
               "FFF8FAFC FF94A3B8 FF64748B 1FFFFFFF 4038BDF8 | 332563EB 2238BDF8 1B1E40AF";
        // Its border is one step fainter than the others'.
        QTest::newRow("emerald onyx")
            << 2 << "Emerald Onyx"
            << "Stealth Deep Onyx with Luminous Emerald glow"
            << "FF070B09 FF0D1410 FF121E17 FF1A2B21 FF10B981 FF059669 FF34D399 FF6EE7B7 "
               "FFF0FDF4 FF86EFAC FF4ADE80 1EFFFFFF 4010B981 | 3310B981 22059669 1A047857";
        QTest::newRow("nebula violet")
            << 3 << "Nebula Violet"
            << "Cyberpunk Midnight with Vivid Purple & Pink glows"
            << "FF0B0914 FF120E22 FF1B1433 FF261D47 FF8B5CF6 FF6D28D9 FFF43F5E FFFB7185 "
               "FFFDF4FF FFC084FC FF9333EA 1FFFFFFF 408B5CF6 | 338B5CF6 22F43F5E 1A4C1D95";
    }

    void presetValues() {
        QFETCH(int, preset);
        QFETCH(QString, name);
        QFETCH(QString, description);
        QFETCH(QString, colors);

        // The list is in preset order, and each record knows its own preset.
        const ui::AppThemeData& theme = ui::AppThemes::allThemes().at(preset);
        QCOMPARE(static_cast<int>(theme.preset), preset);
        // Compares addresses, so themeFor() has to return the list's own record; a copy with equal
        // values would fail.
        QCOMPARE(&ui::AppThemes::themeFor(theme.preset), &theme);
        QCOMPARE(theme.name, name);
        QCOMPARE(theme.description, description);
        QStringList actual;
        // The order has to match the "colors" column, since the values are joined into one string
        // and compared as a whole.
        for (const QColor& c :
             {theme.background, theme.backgroundAlt, theme.surface, theme.surfaceHigh,
              theme.primary, theme.primaryDark, theme.accent, theme.accentLight, theme.textPrimary,
              theme.textSecondary, theme.textMuted, theme.border, theme.glow})
            actual << hex(c);
        actual << QStringLiteral("|");
        for (const QColor& c : theme.glowColors) actual << hex(c);
        QCOMPARE(actual.join(QLatin1Char(' ')), colors);

        // The colours with a fixed meaning are the same in every theme: onFill shade highlight
        // success warning danger inactive qrPaper qrInk qrFrame sheetFill entryDialogFill
        // guideStep guideLastStep.
        QStringList shared;
        // Runs for each preset's row against one fixed string, which is what proves these colours
        // do not vary by theme.
        for (const QColor& c :
             {theme.onFill, theme.shade, theme.highlight, theme.success, theme.warning,
              theme.danger, theme.inactive, theme.qrPaper, theme.qrInk, theme.qrFrame,
              theme.sheetFill, theme.entryDialogFill, theme.guideStep, theme.guideLastStep})
            shared << hex(c);
        QCOMPARE(shared.join(QLatin1Char(' ')),
                 QStringLiteral("FFFFFFFF FF000000 FFFFFFFF FF00E676 FFFF9800 FFEF5350 FF9E9E9E "
                                "FFFFFFFF FF0F172A FF00FF80 FF141928 FF1E1E2C FF7C3AED FF16A34A"));
    }

    void glowSpotsFallBackToTheFirst() {
        // A copy, so dropping its last spot leaves the shared record alone; the final check still
        // finds all three there. With two spots left, index 1 is the last valid one and index 2
        // falls back to index 0.
        ui::AppThemeData twoSpots = ui::AppThemes::themeFor(AppThemePreset::RoyalAzure);
        twoSpots.glowColors.removeLast();
        QCOMPARE(twoSpots.glowSpot(1), twoSpots.glowColors.at(1));
        QCOMPARE(twoSpots.glowSpot(2), twoSpots.glowColors.at(0));
        QCOMPARE(ui::AppThemes::themeFor(AppThemePreset::RoyalAzure).glowSpot(2),
                 QColor::fromRgba(0x1B1E40AF));
    }

    // Nebula Violet is used because its primary, 8B5CF6, and accent, F43F5E, are easy to tell
    // apart in the results.
    void toolkitMapping() {
        const auto& violet = ui::AppThemes::themeFor(AppThemePreset::NebulaViolet);
        const ui::ToolkitTheme t = ui::toToolkitTheme(violet);
        QCOMPARE(t.fontFamily, QStringLiteral("Inter"));
        QCOMPARE(t.windowBackground, violet.background);
        QCOMPARE(t.secondary, violet.accent);
        QCOMPARE(t.onSurface, violet.textPrimary);
        QCOMPARE(t.outlineVariant, violet.glow);
        QCOMPARE(t.surfaceContainerHigh, violet.surfaceHigh);
        // "Alpha N %" replaces the alpha and keeps red, green and blue: glow 408B5CF6 at 30 %.
        QCOMPARE(hex(t.dialogBorder), QStringLiteral("4D8B5CF6"));
        // 0x66 is 102, or 40 % of 255. The next three work the same way: 0x99 is 60 %, 0x59 is 35
        // % and 0x8A is 54 %.
        QCOMPARE(hex(t.filledButtonShadow), QStringLiteral("668B5CF6"));
        QCOMPARE(hex(t.outlinedButtonBorder), QStringLiteral("99F43F5E"));
        QCOMPARE(hex(t.switchTrackOn), QStringLiteral("59F43F5E"));
        QCOMPARE(hex(t.switchThumbOff), QStringLiteral("8AFFFFFF"));
        // The toolkit's error colour is a value of its own, not the theme's danger colour,
        // FFEF5350.
        QCOMPARE(hex(t.error), QStringLiteral("FFCF6679"));
    }

    // Whole numbers 0 to 3 name a preset; everything else has to end at 0, Cyber Indigo.
    void storedPresetAtStart_data() {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<int>("expected");
        QTest::newRow("none saved") << QVariant() << 0;
        QTest::newRow("emerald") << QVariant(2) << 2;
        QTest::newRow("violet") << QVariant(3) << 3;
        // The highest preset is 3, so 4 catches a bounds check that is off by one.
        QTest::newRow("just past the end") << QVariant(4) << 0;
        QTest::newRow("negative") << QVariant(-1) << 0;
        QTest::newRow("not a number") << QVariant(QStringLiteral("violet")) << 0;
        // Must not be cut or rounded to 2 or 3, both of which are real presets.
        QTest::newRow("fraction") << QVariant(QStringLiteral("2.5")) << 0;
    }

    void storedPresetAtStart() {
        QFETCH(QVariant, stored);
        QFETCH(int, expected);
        // Written after the test's init() has cleared the key and before controller.init() loads
        // it.
        writeStoredPreset(stored);
        AppThemeController controller(nullptr);
        controller.init();
        QCOMPARE(static_cast<int>(controller.currentTheme().preset), expected);
    }

    void choiceIsShownAtOnceAndRemembered() {
        AppThemeController controller(nullptr);
        QSignalSpy changed(&controller, &AppThemeController::currentThemeChanged);
        controller.setTheme(AppThemePreset::NebulaViolet);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(controller.currentTheme().name, QStringLiteral("Nebula Violet"));
        QCOMPARE(controller.toolkit().windowBackground, QColor::fromRgba(0xFF0B0914));
        // What is stored is the preset's number, and Nebula Violet is 3.
        QCOMPARE(readStoredPreset().toInt(), 3);

        // A restart comes back in the chosen theme.
        AppThemeController restarted(nullptr);
        // The new controller shares nothing with the first but the settings file, so a match shows
        // the choice was saved and read back.
        restarted.init();
        QCOMPARE(restarted.currentTheme(), controller.currentTheme());
    }

    void choosingTheCurrentThemeNotifiesNobodyButSavesAgain() {
        AppThemeController controller(nullptr);
        controller.setTheme(AppThemePreset::RoyalAzure);
        // Puts 0 in place of the 1 saved by the first setTheme(), so the 1 found at the end can
        // only come from the second call.
        writeStoredPreset(0);  // changed behind its back
        // Created after the first switch, so that switch is not counted.
        QSignalSpy changed(&controller, &AppThemeController::currentThemeChanged);
        controller.setTheme(AppThemePreset::RoyalAzure);
        QCOMPARE(changed.size(), 0);
        QCOMPARE(readStoredPreset().toInt(), 1);
    }

    // A failed save must not keep the user from changing theme. Removing the settings file may
    // fail simply because there is none, which the second half of the first check accepts.
    void unwritableStoreStillSwitches() {
        // A directory where the settings file should be makes every write fail.
        QVERIFY(QFile::remove(settingsFile()) || !QFile::exists(settingsFile()));
        // mkpath() creates the last part of the path as a directory too, so the settings path
        // itself becomes one.
        QVERIFY(QDir().mkpath(settingsFile()));
        AppThemeController controller(nullptr);
        controller.setTheme(AppThemePreset::EmeraldNight);
        QCOMPARE(controller.currentTheme().preset, AppThemePreset::EmeraldNight);
        controller.init();  // unreadable too: keeps what it shows
        QCOMPARE(controller.currentTheme().preset, AppThemePreset::EmeraldNight);
        // Frees the path again, so that settings can be written there after this test.
        QVERIFY(QDir(settingsFile()).removeRecursively());
    }
};

// No test here shows a window, so Qt's own main is enough and no X server is started.
QTEST_MAIN(AppThemeControllerTest)
#include "tst_app_theme_controller.moc"
