#include "support/x11_desk.h"

#include <QDeadlineTimer>
#include <QThread>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>

namespace beamlet::test {

namespace {
constexpr unsigned int kXtermCursorShape = 152;  // XC_xterm of the cursor font
}

X11Desk::~X11Desk() {
    if (!m_display) return;
    clear();
    XCloseDisplay(m_display);
}

bool X11Desk::open(const QByteArray& display) {
    m_display = XOpenDisplay(display.constData());
    return m_display != nullptr;
}

XWindowId X11Desk::addWindow(const QRect& area, const char* instance, const char* windowClass,
                             bool ibeamPointer, XWindowId parent) {
    const int screen = XDefaultScreen(m_display);
    const Window window =
        XCreateSimpleWindow(m_display, parent ? parent : XDefaultRootWindow(m_display), area.x(),
                            area.y(), unsigned(area.width()), unsigned(area.height()), 0,
                            XBlackPixel(m_display, screen), XWhitePixel(m_display, screen));
    if (*instance || *windowClass) {
        XClassHint hint{const_cast<char*>(instance), const_cast<char*>(windowClass)};
        XSetClassHint(m_display, window, &hint);
    }
    if (ibeamPointer) {
        // Cursor themes give the I-beam this name; a bare server knows only the shape.
        const Cursor cursor = XCreateFontCursor(m_display, kXtermCursorShape);
        XFixesSetCursorName(m_display, cursor, "xterm");
        XDefineCursor(m_display, window, cursor);
    }
    XSelectInput(m_display, window, StructureNotifyMask);
    XMapRaised(m_display, window);
    // Without a window manager the map is immediate; wait for it so that focus can follow.
    const QDeadlineTimer deadline(5000);
    for (bool mapped = false; !mapped && !deadline.hasExpired();) {
        if (!XPending(m_display)) {
            QThread::msleep(2);
            continue;
        }
        XEvent event;
        XNextEvent(m_display, &event);
        mapped = event.type == MapNotify && event.xmap.window == window;
    }
    m_windows.push_back(window);
    return window;
}

void X11Desk::focus(XWindowId window) {
    XSetInputFocus(m_display, window, RevertToParent, CurrentTime);
    XSync(m_display, False);
}

void X11Desk::focusNothing() {
    focus(XDefaultRootWindow(m_display));
}

void X11Desk::movePointer(int px, int py) {
    XWarpPointer(m_display, None, XDefaultRootWindow(m_display), 0, 0, 0, 0, px, py);
    XSync(m_display, False);
}

QPoint X11Desk::pointer() {
    Window root = 0, child = 0;
    int rootX = 0, rootY = 0, windowX = 0, windowY = 0;
    unsigned int mask = 0;
    XQueryPointer(m_display, XDefaultRootWindow(m_display), &root, &child, &rootX, &rootY, &windowX,
                  &windowY, &mask);
    return {rootX, rootY};
}

void X11Desk::clear() {
    for (auto it = m_windows.rbegin(); it != m_windows.rend(); ++it) XDestroyWindow(m_display, *it);
    m_windows.clear();
    XSync(m_display, False);
}

}  // namespace beamlet::test
