#pragma once

// The X11 client libraries, opened by name on first use rather than linked: the program then
// starts on machines without them (remote input is just unavailable there), and the build needs
// nothing beyond the headers. Include this after any Qt header: Xlib defines macros such as None
// and Bool that clash with Qt's names.

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/dpms.h>

namespace beamlet::x11 {

// Each entry: the library it lives in, and its name. Only what the program calls (the input
// backend and the text-field check): a function missing from the system switches remote input
// off, so one that only tests use has no place here.
#define BEAMLET_X11_FUNCTIONS(X)          \
    X(X11, XOpenDisplay)                  \
    X(X11, XCloseDisplay)                 \
    X(X11, XDefaultRootWindow)            \
    X(X11, XSync)                         \
    X(X11, XFree)                         \
    X(X11, XSetErrorHandler)              \
    X(X11, XKeysymToKeycode)              \
    X(X11, XGetKeyboardMapping)           \
    X(X11, XChangeKeyboardMapping)        \
    X(X11, XDisplayKeycodes)              \
    X(X11, XQueryPointer)                 \
    X(X11, XGetInputFocus)                \
    X(X11, XGetClassHint)                 \
    X(X11, XQueryTree)                    \
    X(Xtst, XTestQueryExtension)          \
    X(Xtst, XTestFakeKeyEvent)            \
    X(Xtst, XTestFakeButtonEvent)         \
    X(Xtst, XTestFakeMotionEvent)         \
    X(Xtst, XTestFakeRelativeMotionEvent) \
    X(Xfixes, XFixesQueryExtension)       \
    X(Xfixes, XFixesGetCursorImage)       \
    X(Xext, DPMSQueryExtension)           \
    X(Xext, DPMSCapable)                  \
    X(Xext, DPMSEnable)                   \
    X(Xext, DPMSDisable)                  \
    X(Xext, DPMSForceLevel)               \
    X(Xext, DPMSInfo)

struct Api {
#define BEAMLET_X11_DECLARE(library, name) decltype(&::name) name = nullptr;
    BEAMLET_X11_FUNCTIONS(BEAMLET_X11_DECLARE)
#undef BEAMLET_X11_DECLARE
};

// Finds a function in one of the libraries ("X11", "Xtst", "Xfixes", "Xext"); null when missing.
using SymbolLookup = void* (*)(const char* library, const char* name, void* context);

// Fills every entry of `table` through `lookup`; false as soon as one is missing.
bool resolve(Api& table, SymbolLookup lookup, void* context);

// The resolved functions, or null when a library or one of its functions is missing. Resolved
// once per process; Xlib errors are made non-fatal at the same time (the default handler ends
// the process, and a window can vanish between two queries).
const Api* api();

}  // namespace beamlet::x11
