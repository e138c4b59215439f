#include "quit_signals.h"

#include <QMetaObject>

#include <atomic>

#include <windows.h>

namespace beamlet {

namespace {

std::atomic<QuitSignals*> g_instance{nullptr};

// Runs on a thread the system creates; the queued call hands the request to the event loop.
BOOL WINAPI onConsoleEvent(DWORD type) {
    if (type != CTRL_C_EVENT && type != CTRL_BREAK_EVENT && type != CTRL_CLOSE_EVENT) return FALSE;
    if (QuitSignals* target = g_instance.load()) {
        QMetaObject::invokeMethod(target, &QuitSignals::quitRequested, Qt::QueuedConnection);
        return TRUE;
    }
    return FALSE;
}

}  // namespace

QuitSignals::QuitSignals(QObject* parent) : QObject(parent) {
    g_instance = this;
    SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

QuitSignals::~QuitSignals() {
    SetConsoleCtrlHandler(onConsoleEvent, FALSE);
    g_instance = nullptr;
}

}  // namespace beamlet
