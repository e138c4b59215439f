#include "remote/x11_text_input.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <mutex>
#include <string>
#include <string_view>

#include "remote/text_class_fragments.h"
#include "remote/x11_api.h"

namespace beamlet::x11 {

namespace {

// Lower-case fragments of window class and instance names that take typing. Terminals focus a
// plain window and show no caret to anyone else, so their names are listed too.
constexpr std::string_view kFocusFragments[] = {"edit",      "richedit", "search",   "textbox",
                                                "scintilla", "console",  "terminal", "xterm",
                                                "rxvt",      "konsole"};
// Under the pointer a terminal is not enough: the pointer may only be passing over it.
constexpr std::string_view kPointerFragments[] = {"edit", "richedit", "search", "textbox",
                                                  "scintilla"};

// Cursor theme names of the text I-beam.
constexpr std::array<std::string_view, 3> kIBeamNames = {"xterm", "text", "ibeam"};

constexpr int kMaxDepth = 64;

std::string lowered(const char* text) {
    std::string out = text ? text : "";
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return out;
}

bool pointerIsIBeam(const Api& x, Display* display) {
    int eventBase = 0, errorBase = 0;
    if (!x.XFixesQueryExtension(display, &eventBase, &errorBase)) return false;
    XFixesCursorImage* image = x.XFixesGetCursorImage(display);
    if (!image) return false;
    const std::string name = lowered(image->name);
    x.XFree(image);
    return std::find(kIBeamNames.begin(), kIBeamNames.end(), name) != kIBeamNames.end();
}

// The instance and class names ("name\nclass") of the window or of the nearest
// ancestor that has them; toolkits often put the keyboard focus on an unnamed child.
std::string classOf(const Api& x, Display* display, Window window) {
    const Window root = x.XDefaultRootWindow(display);
    for (int depth = 0; window != 0 && window != root && depth < kMaxDepth; ++depth) {
        XClassHint hint{};
        if (x.XGetClassHint(display, window, &hint)) {
            std::string names = std::string(hint.res_name ? hint.res_name : "") + '\n' +
                                (hint.res_class ? hint.res_class : "");
            if (hint.res_name) x.XFree(hint.res_name);
            if (hint.res_class) x.XFree(hint.res_class);
            return names;
        }
        Window rootReturn = 0, parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (!x.XQueryTree(display, window, &rootReturn, &parent, &children, &count)) break;
        if (children) x.XFree(children);
        window = parent;
    }
    return {};
}

bool focusIsText(const Api& x, Display* display) {
    Window focus = 0;
    int revertTo = 0;
    x.XGetInputFocus(display, &focus, &revertTo);
    if (focus == None || focus == PointerRoot) return false;
    return classNameMatches(std::string_view(classOf(x, display, focus)), kFocusFragments);
}

bool pointerClassIsText(const Api& x, Display* display) {
    Window window = x.XDefaultRootWindow(display);
    Window deepest = 0;
    for (int depth = 0; window != 0 && depth < kMaxDepth; ++depth) {
        Window root = 0, child = 0;
        int rootX = 0, rootY = 0, x0 = 0, y0 = 0;
        unsigned int mask = 0;
        if (!x.XQueryPointer(display, window, &root, &child, &rootX, &rootY, &x0, &y0, &mask))
            return false;  // the pointer is on another screen
        if (child == 0) break;
        deepest = window = child;
    }
    return deepest != 0 &&
           classNameMatches(std::string_view(classOf(x, display, deepest)), kPointerFragments);
}

}  // namespace

bool textInputActive(TextInputTests tests) noexcept {
    try {
        const Api* x = api();
        const char* name = std::getenv("DISPLAY");
        if (!x || !name || !*name) return false;

        // One connection for every asker: Xlib connections are not shared between threads
        // without the lock, and opening one per question would cost a round of handshakes.
        static std::mutex mutex;
        static Display* display = nullptr;
        const std::lock_guard lock(mutex);
        if (!display) display = x->XOpenDisplay(name);
        if (!display) return false;  // tried again next time: the server may come up later

        if (pointerIsIBeam(*x, display)) return true;
        if (focusIsText(*x, display)) return true;
        return tests == TextInputTests::CursorFocusAndPointer && pointerClassIsText(*x, display);
    } catch (...) {
        return false;
    }
}

}  // namespace beamlet::x11
