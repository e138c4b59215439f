#include "support/x11_desk.h"

#include <QDeadlineTimer>
#include <QThread>

#include "remote/x11_api.h"

namespace beamlet::test {

namespace {
constexpr unsigned int kXtermCursorShape = 152;  // XC_xterm of the cursor font
}

X11Desk::~X11Desk() {
    if (!m_display) return;
    clear();
    x->XCloseDisplay(m_display);
}

bool X11Desk::open(const QByteArray& display) {
    x = x11::api();
    if (!x) return false;
    m_display = x->XOpenDisplay(display.constData());
    return m_display != nullptr;
}

XWindowId X11Desk::addWindow(const QRect& area, const char* instance, const char* windowClass,
                             bool ibeamPointer, XWindowId parent) {
    const int screen = x->XDefaultScreen(m_display);
    const Window window = x->XCreateSimpleWindow(
        m_display, parent ? parent : x->XDefaultRootWindow(m_display), area.x(), area.y(),
        unsigned(area.width()), unsigned(area.height()), 0, x->XBlackPixel(m_display, screen),
        x->XWhitePixel(m_display, screen));
    if (*instance || *windowClass) {
        XClassHint hint{const_cast<char*>(instance), const_cast<char*>(windowClass)};
        x->XSetClassHint(m_display, window, &hint);
    }
    if (ibeamPointer) {
        // Cursor themes give the I-beam this name; a bare server knows only the shape.
        const Cursor cursor = x->XCreateFontCursor(m_display, kXtermCursorShape);
        x->XFixesSetCursorName(m_display, cursor, "xterm");
        x->XDefineCursor(m_display, window, cursor);
    }
    x->XSelectInput(m_display, window, StructureNotifyMask);
    x->XMapRaised(m_display, window);
    // Without a window manager the map is immediate; wait for it so that focus can follow.
    const QDeadlineTimer deadline(5000);
    for (bool mapped = false; !mapped && !deadline.hasExpired();) {
        if (!x->XPending(m_display)) {
            QThread::msleep(2);
            continue;
        }
        XEvent event;
        x->XNextEvent(m_display, &event);
        mapped = event.type == MapNotify && event.xmap.window == window;
    }
    m_windows.push_back(window);
    return window;
}

void X11Desk::focus(XWindowId window) {
    x->XSetInputFocus(m_display, window, RevertToParent, CurrentTime);
    x->XSync(m_display, False);
}

void X11Desk::focusNothing() {
    focus(x->XDefaultRootWindow(m_display));
}

void X11Desk::movePointer(int px, int py) {
    x->XWarpPointer(m_display, None, x->XDefaultRootWindow(m_display), 0, 0, 0, 0, px, py);
    x->XSync(m_display, False);
}

QPoint X11Desk::pointer() {
    Window root = 0, child = 0;
    int rootX = 0, rootY = 0, windowX = 0, windowY = 0;
    unsigned int mask = 0;
    x->XQueryPointer(m_display, x->XDefaultRootWindow(m_display), &root, &child, &rootX, &rootY,
                     &windowX, &windowY, &mask);
    return {rootX, rootY};
}

void X11Desk::clear() {
    for (auto it = m_windows.rbegin(); it != m_windows.rend(); ++it)
        x->XDestroyWindow(m_display, *it);
    m_windows.clear();
    x->XSync(m_display, False);
}

}  // namespace beamlet::test
