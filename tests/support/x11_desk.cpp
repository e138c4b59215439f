/*
 * Acts as another program on an X display: it makes windows, moves the focus and the pointer, and
 * reads the resulting state from the server. open() must have succeeded before the other calls,
 * which use m_display unchecked. Requests to focus, move, minimise, close or clear end with XSync,
 * so the server has handled them on return; addWindow() waits for its map event instead. Windows
 * made here are kept in m_windows until clear() destroys them.
 */
#include "support/x11_desk.h"

#include <QDeadlineTimer>
#include <QThread>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>

namespace beamlet::test {

namespace {
constexpr unsigned int kXtermCursorShape = 152;  // XC_xterm of the cursor font
}

X11Desk::~X11Desk() {
    if (!m_display) return;
    // Destroying the windows needs the connection, so it comes before the close.
    clear();
    XCloseDisplay(m_display);
}

bool X11Desk::open(const QByteArray& display) {
    m_display = XOpenDisplay(display.constData());
    return m_display != nullptr;
}

// `area` is relative to the parent, and a parent of 0 makes a top-level window. The window is
// returned even if it was not mapped within 5 seconds.
XWindowId X11Desk::addWindow(const QRect& area, const char* instance, const char* windowClass,
                             bool ibeamPointer, XWindowId parent) {
    const int screen = XDefaultScreen(m_display);
    const Window window =
        XCreateSimpleWindow(m_display, parent ? parent : XDefaultRootWindow(m_display), area.x(),
                            area.y(), unsigned(area.width()), unsigned(area.height()), 0,
                            XBlackPixel(m_display, screen), XWhitePixel(m_display, screen));
    // With both names empty the window carries no WM_CLASS at all. The casts only satisfy Xlib's
    // type; the strings are read, not changed.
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
    // Selected before mapping, or the MapNotify awaited below would not be delivered.
    XSelectInput(m_display, window, StructureNotifyMask);
    XMapRaised(m_display, window);
    // Without a window manager the map is immediate; wait for it so that focus can follow.
    const QDeadlineTimer deadline(5000);
    for (bool mapped = false; !mapped && !deadline.hasExpired();) {
        // XNextEvent blocks when the queue is empty, which would defeat the deadline. XPending
        // also flushes the output, so the map request really leaves. Other events read here are
        // dropped.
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
    // The server refuses focus to a window that is not viewable. If the window goes away later,
    // the focus falls to its closest viewable ancestor.
    XSetInputFocus(m_display, window, RevertToParent, CurrentTime);
    XSync(m_display, False);
}

void X11Desk::focusNothing() {
    focus(XDefaultRootWindow(m_display));
}

void X11Desk::movePointer(int px, int py) {
    // With the root as destination the coordinates are absolute; with None they would be an offset
    // from the current position.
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

// Looks only at direct children of the root, so a window that a window manager has put in a frame
// is not found. Without a match the result is 0.
XWindowId X11Desk::findTopLevel(const QString& title) {
    const Atom netName = XInternAtom(m_display, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(m_display, "UTF8_STRING", False);
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(m_display, XDefaultRootWindow(m_display), &root, &parent, &children, &count))
        return 0;
    XWindowId found = 0;
    for (unsigned int i = 0; i < count && !found; ++i) {
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        // The length counts units of 4 bytes, so 256 reads up to 1024 bytes of title; a longer one
        // does not match.
        if (XGetWindowProperty(m_display, children[i], netName, 0, 256, False, utf8, &type, &format,
                               &items, &after, &data) == Success &&
            data) {
            if (QString::fromUtf8(reinterpret_cast<const char*>(data), int(items)) == title)
                found = children[i];
            XFree(data);
        }
    }
    if (children) XFree(children);
    return found;
}

QRect X11Desk::geometry(XWindowId window) {
    Window root = 0, child = 0;
    int x = 0, y = 0, rootX = 0, rootY = 0;
    unsigned int width = 0, height = 0, border = 0, depth = 0;
    XGetGeometry(m_display, window, &root, &x, &y, &width, &height, &border, &depth);
    // XGetGeometry gives a position relative to the parent. Translating the window's origin gives
    // root coordinates: a child at 10,20 in a borderless top-level window at 100,100 is reported
    // at 110,120.
    XTranslateCoordinates(m_display, window, root, 0, 0, &rootX, &rootY, &child);
    return {rootX, rootY, int(width), int(height)};
}

// A mapped window inside an unmapped parent does not count as viewable.
bool X11Desk::isViewable(XWindowId window) {
    XWindowAttributes attributes{};
    return XGetWindowAttributes(m_display, window, &attributes) &&
           attributes.map_state == IsViewable;
}

// The result may also be one of the special values None and PointerRoot, which are not windows.
XWindowId X11Desk::focused() {
    Window window = 0;
    int revert = 0;
    XGetInputFocus(m_display, &window, &revert);
    return window;
}

void X11Desk::minimise(XWindowId window) {
    const Atom wmState = XInternAtom(m_display, "WM_STATE", False);
    // Xlib takes format 32 data as an array of long, even where long has 64 bits. The second value
    // is the icon window, here none.
    const long state[2] = {IconicState, 0};
    XChangeProperty(m_display, window, wmState, wmState, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(state), 2);
    // Unmapped after the state is written, so a client reacting to the unmap already finds
    // IconicState.
    XUnmapWindow(m_display, window);
    XSync(m_display, False);
}

// Only asks: with an empty event mask the message goes to the client that created the window,
// which decides what to do. The window may still exist on return.
void X11Desk::requestClose(XWindowId window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(m_display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(m_display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(m_display, window, False, NoEventMask, &event);
    XSync(m_display, False);
}

void X11Desk::clear() {
    // Newest first, so children go before their parents. Destroying a parent takes its children
    // along, and destroying such a child again would raise BadWindow, which ends the program under
    // Xlib's default handler.
    for (auto it = m_windows.rbegin(); it != m_windows.rend(); ++it) XDestroyWindow(m_display, *it);
    m_windows.clear();
    XSync(m_display, False);
}

}  // namespace beamlet::test
