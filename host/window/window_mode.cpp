#include "window/window_mode.h"

#include "core/log_line.h"
#include "core/loop_lateness_probe.h"
#include "core/memory_release.h"
#include "native/com_apartment.h"
#include "quit_signals.h"
#include "session/app_services.h"
#include "session/home_screen_state.h"
#include "session/notification_feed.h"
#include "session/prompt_broker.h"
#include "ui/app_theme_controller.h"
#include "ui/ui_toolkit.h"
#include "window/frame_log.h"
#include "window/main_window.h"
#include "window/window_instance_guard.h"

#include <QGuiApplication>
#include <QTimer>

#include <memory>

namespace beamlet {

int runWindow(int argc, char** argv) {
    // Before Qt, so that this thread's apartment is the one the text-field probe expects.
    const ComApartment com;
    QGuiApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Beamlet"));
    QCoreApplication::setApplicationName(QStringLiteral("Beamlet"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Beamlet"));
    // Closing the main window ends the program, whatever else (a file picker) is open.
    QGuiApplication::setQuitOnLastWindowClosed(false);

    WindowInstanceGuard guard;
    if (!guard.claim()) return 0;

    startLoopLatenessProbeFromEnvironment();
    QuitSignals quitSignals;
    QObject::connect(&quitSignals, &QuitSignals::quitRequested, &app, &QCoreApplication::quit);

    ui::setUpUiToolkit();
    // The saved theme before the first frame, so the window opens in it.
    ui::AppThemeController::instance().init();

    const auto notifications = std::make_shared<NotificationFeed>();
    const auto prompts = std::make_shared<PromptBroker>();
    auto state = std::make_unique<HomeScreenState>(AppServices::system(notifications));
    state->setPrompts(prompts);

    auto window = std::make_unique<MainWindow>(
        ui::HomeWindowParts{state.get(), notifications.get(), prompts.get()});
    QString error;
    if (!window->open(&error)) {
        logLine(QStringLiteral("Cannot create the window: ") + error);
        return 1;
    }
    startFrameLogFromEnvironment(window->window(), state.get());
    QObject::connect(window.get(), &MainWindow::shown, [] {
        logLine(QStringLiteral("Window shown."));
        // Start-up's scratch memory (documents compiled, shaders loaded, the first frames' work)
        // is free by then; the allocator would otherwise keep it for good.
        QTimer::singleShot(std::chrono::seconds(2), [] { releaseFreeMemory(); });
    });
    QObject::connect(window.get(), &MainWindow::closed, &app, &QCoreApplication::quit);
    guard.windowReady([w = window.get()] { w->bringForward(); });
    state->start();

    const int status = app.exec();
    // The window and its engine go before the state they show; then the server closes.
    window.reset();
    state.reset();
    logLine(QStringLiteral("Stopped."));
    return status;
}

}  // namespace beamlet
