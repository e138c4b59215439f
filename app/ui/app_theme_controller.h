#pragma once

#include "ui/app_theme_data.h"
#include "ui/toolkit_theme.h"

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QVariantList>

class QJSEngine;
class QQmlEngine;

namespace beamlet::ui {

// Holds the current theme and remembers the user's choice in the preferences. The program has
// one, instance(), which QML sees as the singleton AppThemeController; tests may make their own
// to start afresh.
class AppThemeController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(beamlet::ui::AppThemeData currentTheme READ currentTheme NOTIFY currentThemeChanged)
    Q_PROPERTY(beamlet::ui::ToolkitTheme toolkit READ toolkit NOTIFY currentThemeChanged)
    Q_PROPERTY(QVariantList allThemes READ allThemesForQml CONSTANT)
    Q_PROPERTY(int transitionMs READ transitionMs CONSTANT)

public:
    // No default argument on purpose: a default-constructible type would make QML build a
    // singleton of its own instead of asking create().
    explicit AppThemeController(QObject* parent);

    // Created on first use, never destroyed.
    static AppThemeController& instance();
    // QML's access to instance(); the engine does not take ownership.
    static AppThemeController* create(QQmlEngine* qmlEngine, QJSEngine* jsEngine);

    // Loads the saved theme. A missing, unreadable or out-of-range value keeps the current one.
    void init();
    // Switches at once, then saves the choice; a failed save leaves it switched for this run.
    // Choosing the current theme notifies nobody but is saved again.
    Q_INVOKABLE void setTheme(beamlet::ui::AppThemePreset preset);

    const AppThemeData& currentTheme() const { return *m_current; }
    const ToolkitTheme& toolkit() const { return m_toolkit; }
    QVariantList allThemesForQml() const;
    // How long colours take to change over when the theme changes.
    static constexpr int transitionMs() { return 200; }

    // The colour with its alpha replaced; for QML, where the components derive translucent tints.
    Q_INVOKABLE static QColor withAlpha(const QColor& color, qreal opacity);

Q_SIGNALS:
    void currentThemeChanged();

private:
    void show(AppThemePreset preset);

    const AppThemeData* m_current;
    ToolkitTheme m_toolkit;
};

}  // namespace beamlet::ui
