#pragma once

#include <QByteArray>
#include <QPoint>
#include <QRect>
#include <QString>

#include <vector>

// Opaque X types, so that users need not include Xlib (its macros clash with Qt's names).
using XWindowId = unsigned long;
struct _XDisplay;

namespace beamlet::test {

// A test's own view of an X display: it puts up plain windows with chosen class names and
// pointer shapes, gives them the focus and moves the pointer, as a desktop would. It calls the
// X libraries it is linked with, not the program's table, which holds only what the program uses.
class X11Desk {
public:
    X11Desk() = default;
    ~X11Desk();
    X11Desk(const X11Desk&) = delete;
    X11Desk& operator=(const X11Desk&) = delete;

    // Connects to the display; false when it is not there.
    bool open(const QByteArray& display);

    // A mapped window at `area` of the root (or of `parent`), with the class hint
    // (instance, class) unless both are empty, and the text I-beam pointer when asked.
    XWindowId addWindow(const QRect& area, const char* instance, const char* windowClass,
                        bool ibeamPointer = false, XWindowId parent = 0);
    void focus(XWindowId window);
    // Focus back to the root window, as when nothing has it.
    void focusNothing();
    void movePointer(int x, int y);
    QPoint pointer();

    // Another client's windows, as a window manager sees them.
    // The top-level window titled exactly `title`; 0 when there is none.
    XWindowId findTopLevel(const QString& title);
    // Its area on the root window.
    QRect geometry(XWindowId window);
    bool isViewable(XWindowId window);
    // The window with the input focus (0 for none, the root when nothing has it).
    XWindowId focused();
    // Iconifies it as a window manager does: unmapped, and its WM_STATE says so.
    void minimise(XWindowId window);
    // Asks it to close, as a window's close button does (WM_DELETE_WINDOW).
    void requestClose(XWindowId window);
    // Destroys every window added so far.
    void clear();

private:
    _XDisplay* m_display = nullptr;
    std::vector<XWindowId> m_windows;
};

}  // namespace beamlet::test
