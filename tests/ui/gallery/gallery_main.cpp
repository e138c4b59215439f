// Renders the component gallery in every theme into PNG files, one per theme, under its own X
// server with the OpenGL scene graph (the blur needs it). Usage: ui_gallery OUTPUT_DIR

#include "qml_window.h"
#include "support/temp_home.h"
#include "ui/app_theme_controller.h"
#include "ui/app_themes.h"
#include "ui/ui_toolkit.h"
#include "ui_test_main.h"

#include <QDir>
#include <QGuiApplication>
#include <QQuickItem>
#include <QTest>

#include <cstdio>

using namespace beamlet;

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_DIR\n", argv[0]);
        return 2;
    }
    const QString outputDir = QString::fromLocal8Bit(argv[1]);
    // The theme switches below must not become the user's saved choice.
    test::TempHome home;
    test::XvfbServer xvfb;
    if (!test::useSoftwareDisplay(xvfb)) return 1;
    QGuiApplication app(argc, argv);
    ui::setUpUiToolkit();

    test::QmlWindow gallery;
    if (!gallery.load(
            QUrl::fromLocalFile(QStringLiteral(BEAMLET_TEST_DATA "/ui/gallery/Gallery.qml")))) {
        std::fprintf(stderr, "%s\n", qPrintable(gallery.errorString()));
        return 1;
    }
    QDir().mkpath(outputDir);
    auto& themes = ui::AppThemeController::instance();
    auto shoot = [&](const QString& variant) {
        for (const ui::AppThemeData& theme : ui::AppThemes::allThemes()) {
            themes.setTheme(theme.preset);  // at once: only the program's window cross-fades
            gallery.waitForFrame();
            const QString name = theme.name.toLower().replace(QLatin1Char(' '), QLatin1Char('-'));
            const QString file = QStringLiteral("%1/gallery-%2-%3%4.png")
                                     .arg(outputDir)
                                     .arg(static_cast<int>(theme.preset))
                                     .arg(name, variant);
            if (!gallery.grab().save(file)) {
                std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
                return false;
            }
            std::printf("%s\n", qPrintable(file));
        }
        return true;
    };
    if (!shoot(QString())) return 1;
    // Then scrolled, so a button passes under the bar's blur, with the keyboard focus on it.
    gallery.item(QStringLiteral("body"))->setProperty("contentY", 120);
    QTest::keyClick(gallery.window(), Qt::Key_Tab);
    if (!shoot(QStringLiteral("-scrolled"))) return 1;
    return 0;
}
