#pragma once

#include <QString>

#include <memory>

class QQmlEngine;
class QQuickWindow;

namespace beamlet {
class HomeScreenState;
class NotificationFeed;
class PromptBroker;
}  // namespace beamlet

namespace beamlet::ui {

// What the window shows and answers: the home screen's state, the notifications, the prompts.
// All of them must outlive the window.
struct HomeWindowParts {
    HomeScreenState* state = nullptr;
    NotificationFeed* notifications = nullptr;
    PromptBroker* prompts = nullptr;
};

// Builds the program's window (Main.qml) on `engine`, complete but not yet shown. Null, with the
// reason in `error`, when the UI cannot be created.
std::unique_ptr<QQuickWindow> createHomeWindow(QQmlEngine& engine, const HomeWindowParts& parts,
                                               QString* error = nullptr);

}  // namespace beamlet::ui
