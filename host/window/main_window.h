#pragma once

#include "ui/home_window.h"

#include <QObject>
#include <QString>

#include <memory>

class QQmlEngine;
class QQuickWindow;

namespace beamlet {

class NativeWindowTouches;

// The program's one window: the UI engine with the home screen, and the channel on which remote
// control asks this program about the desktop, which lives exactly as long as the window.
class MainWindow : public QObject {
    Q_OBJECT
public:
    explicit MainWindow(ui::HomeWindowParts parts, QObject* parent = nullptr);
    // The channel goes first, then the window, then the engine.
    ~MainWindow() override;

    // Starts the engine, opens the channel and builds the window, then shows it complete. False,
    // with the reason in `error`, when the window or its UI cannot be created.
    bool open(QString* error = nullptr);
    QQuickWindow* window() const { return m_window.get(); }

    // Another start of the program asked for this window: restored if minimised, raised and
    // given the focus.
    void bringForward();

Q_SIGNALS:
    // The first frame is on screen.
    void shown();
    // The user closed the window.
    void closed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ui::HomeWindowParts m_parts;
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWindow> m_window;
    std::unique_ptr<QObject> m_probeChannel;
    std::unique_ptr<NativeWindowTouches> m_touches;
};

}  // namespace beamlet
