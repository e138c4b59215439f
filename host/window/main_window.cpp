#include "window/main_window.h"

#include "native/text_input_export.h"
#include "remote/mouse_helper_channel.h"
#include "ui/ui_toolkit.h"
#include "window/native_window_touches.h"

#include <QEvent>
#include <QQmlEngine>
#include <QQuickWindow>

namespace beamlet {

MainWindow::MainWindow(ui::HomeWindowParts parts, QObject* parent)
    : QObject(parent), m_parts(parts) {}

MainWindow::~MainWindow() {
    // The channel's handler must not answer from a window that is going away.
    m_probeChannel.reset();
    m_touches.reset();
    m_window.reset();
    m_engine.reset();
}

bool MainWindow::open(QString* error) {
    m_engine = std::make_unique<QQmlEngine>();
    ui::addUiImportPath(*m_engine);

    // Remote control asks on this window's thread whether a text field has the focus.
    m_probeChannel = std::make_unique<QObject>();
    installMouseHelperChannel(m_probeChannel.get(), [] { return IsTextInputActiveNative(); });

    m_window = ui::createHomeWindow(*m_engine, m_parts, error);
    if (!m_window) {
        m_probeChannel.reset();
        return false;
    }
    m_touches = NativeWindowTouches::attach(m_window.get());

    // The document is complete (every item made, images in the resources loaded), so the first
    // frame drawn after showing is the whole screen, never an empty one.
    connect(m_window.get(), &QQuickWindow::frameSwapped, this, &MainWindow::shown,
            Qt::SingleShotConnection);
    m_window->installEventFilter(this);
    m_window->show();
    return true;
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_window.get() && event->type() == QEvent::Close) Q_EMIT closed();
    return false;
}

void MainWindow::bringForward() {
    if (!m_window) return;
    if (m_window->windowStates() & Qt::WindowMinimized)
        m_window->setWindowStates(m_window->windowStates() & ~Qt::WindowMinimized);
    m_window->show();
    m_window->raise();
    m_window->requestActivate();
}

}  // namespace beamlet
