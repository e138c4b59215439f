/*
 * Instantiates Main.qml with the session objects as initial properties and hands the root object
 * to the caller as an owned window.
 */
#include "ui/home_window.h"

#include "session/home_screen_state.h"
#include "session/notification_feed.h"
#include "session/prompt_broker.h"
#include "ui/ui_toolkit.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>

namespace beamlet::ui {

std::unique_ptr<QQuickWindow> createHomeWindow(QQmlEngine& engine, const HomeWindowParts& parts,
                                               QString* error) {
    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/qt/qml/Beamlet/Ui/Main.qml")));
    // Passed at creation, so bindings can already use them when first evaluated.
    const QVariantMap properties{
        {QStringLiteral("homeState"), QVariant::fromValue(parts.state)},
        {QStringLiteral("notifications"), QVariant::fromValue(parts.notifications)},
        {QStringLiteral("prompts"), QVariant::fromValue(parts.prompts)},
    };
    std::unique_ptr<QObject> root(component.createWithInitialProperties(properties));
    auto* window = qobject_cast<QQuickWindow*>(root.get());
    if (!window) {
        // A root that exists but is no window is still owned here and is deleted on return.
        if (error)
            *error = root ? QStringLiteral("the main document is not a window")
                          : component.errorString();
        return nullptr;
    }
    // Released only after the cast succeeded; two owners would delete the window twice.
    root.release();
    prepareWindow(*window);
    return std::unique_ptr<QQuickWindow>(window);
}

}  // namespace beamlet::ui
