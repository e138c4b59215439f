#include "quit_signals.h"

#include <QMetaObject>

#include <memory>

// After Qt's headers: it brings in windows.h, whose min and max macros they must not meet.
#include "console_quit_win.h"

namespace beamlet {

namespace {

std::unique_ptr<ConsoleQuit> g_consoleQuit;

}  // namespace

// The request is queued to the event loop. The object lives until the program has shut down,
// so its end tells a waiting close handler that the process may go.
QuitSignals::QuitSignals(QObject* parent) : QObject(parent) {
    g_consoleQuit = std::make_unique<ConsoleQuit>([this] {
        QMetaObject::invokeMethod(this, &QuitSignals::quitRequested, Qt::QueuedConnection);
    });
}

QuitSignals::~QuitSignals() {
    g_consoleQuit.reset();
}

}  // namespace beamlet
