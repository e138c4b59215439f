/*
 * Keeps a pointer to the theme in use and the toolkit theme derived from it; after construction
 * both change only in show(). init() shows the stored choice without saving it, while setTheme()
 * shows first and then saves.
 */
#include "ui/app_theme_controller.h"

#include "core/preferences.h"
#include "ui/app_themes.h"

#include <QJSEngine>
#include <QQmlEngine>

#include <exception>

namespace beamlet::ui {

AppThemeController::AppThemeController(QObject* parent)
    : QObject(parent),
      m_current(&AppThemes::themeFor(AppThemePreset::CyberIndigo)),
      m_toolkit(toToolkitTheme(*m_current)) {}

AppThemeController& AppThemeController::instance() {
    static auto* controller = new AppThemeController(nullptr);
    return *controller;
}

AppThemeController* AppThemeController::create(QQmlEngine*, QJSEngine*) {
    AppThemeController* controller = &instance();
    // Otherwise the engine could delete the controller, and instance() would return a dangling
    // reference.
    QJSEngine::setObjectOwnership(controller, QJSEngine::CppOwnership);
    return controller;
}

void AppThemeController::init() {
    try {
        const std::optional<int> saved = preferences::storedThemePreset();
        if (!saved) return;
        if (const auto preset = AppThemes::presetFromIndex(*saved)) show(*preset);
    } catch (const std::exception&) {
        // An unreadable store leaves the current theme, as a missing value does.
    }
}

void AppThemeController::setTheme(AppThemePreset preset) {
    show(preset);
    try {
        preferences::saveThemePreset(static_cast<int>(preset));
    } catch (const std::exception&) {
        // Switched for this run, just not remembered.
    }
}

QVariantList AppThemeController::allThemesForQml() const {
    QVariantList list;
    for (const AppThemeData& theme : AppThemes::allThemes())
        list.append(QVariant::fromValue(theme));
    return list;
}

QColor AppThemeController::withAlpha(const QColor& color, qreal opacity) {
    return ui::withAlpha(color, opacity);
}

void AppThemeController::show(AppThemePreset preset) {
    const AppThemeData* next = &AppThemes::themeFor(preset);
    // Compares addresses and keeps the pointer, so themeFor() must return the same lasting object
    // for a preset each time.
    if (next == m_current) return;
    m_current = next;
    // Derived before the signal, because both theme properties notify through it and would
    // otherwise be read out of step.
    m_toolkit = toToolkitTheme(*m_current);
    Q_EMIT currentThemeChanged();
}

}  // namespace beamlet::ui
