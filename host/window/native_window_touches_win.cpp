#include "window/native_window_touches.h"

#include "window/window_frame.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QEvent>
#include <QFont>
#include <QGuiApplication>
#include <QQuickWindow>

namespace beamlet {

namespace {

// Watches the window's messages for the system's colour mode and font changes.
class WindowsTouches : public NativeWindowTouches, public QAbstractNativeEventFilter {
public:
    explicit WindowsTouches(QQuickWindow* window)
        : m_window(reinterpret_cast<HWND>(window->winId())) {
        applyWindowIcon(m_window);
        applyTitleBarTheme(m_window);
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~WindowsTouches() override { QCoreApplication::instance()->removeNativeEventFilter(this); }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "windows_generic_MSG") return false;
        const MSG* msg = static_cast<const MSG*>(message);
        if (msg->hwnd != m_window) return false;
        if (titleBarThemeMayHaveChanged(msg->message, msg->lParam)) applyTitleBarTheme(m_window);
        // Fonts installed or removed: every text lays itself out again with what is there now.
        // Setting the same application font again sends no change event, so it is posted.
        if (msg->message == WM_FONTCHANGE)
            QCoreApplication::postEvent(QGuiApplication::instance(),
                                        new QEvent(QEvent::ApplicationFontChange));
        return false;  // Qt goes on handling the message as usual
    }

private:
    HWND m_window;
};

}  // namespace

std::unique_ptr<NativeWindowTouches> NativeWindowTouches::attach(QQuickWindow* window) {
    return std::make_unique<WindowsTouches>(window);
}

}  // namespace beamlet
