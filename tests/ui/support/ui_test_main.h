#pragma once

#include "support/xvfb_server.h"
#include "ui/ui_toolkit.h"

#include <QGuiApplication>
#include <QTest>

namespace beamlet::test {

// Starts `xvfb` and points the application to be created at it: the xcb platform with Mesa's
// software OpenGL, because the offscreen platform's software scene graph draws no blur. False
// (after saying so) when the X server does not start.
inline bool useSoftwareDisplay(XvfbServer& xvfb) {
    if (!xvfb.start()) {
        qCritical("Xvfb did not start (scripts/setup installs it)");
        return false;
    }
    qputenv("DISPLAY", xvfb.display().toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "xcb");
    qputenv("LIBGL_ALWAYS_SOFTWARE", "1");
    // One logical pixel is one device pixel, so sampled coordinates are the layout's.
    qputenv("QT_SCALE_FACTOR", "1");
    qunsetenv("QT_SCREEN_SCALE_FACTORS");
    return true;
}

// Runs a window test in a real window on a private X server.
template <typename TestObject>
int runUiTest(int argc, char** argv) {
    XvfbServer xvfb;
    if (!useSoftwareDisplay(xvfb)) return 1;
    QGuiApplication app(argc, argv);
    ui::setUpUiToolkit();
    TestObject test;
    return QTest::qExec(&test, argc, argv);
}

}  // namespace beamlet::test

#define BEAMLET_UI_TEST_MAIN(TestObject)                         \
    int main(int argc, char** argv) {                            \
        return beamlet::test::runUiTest<TestObject>(argc, argv); \
    }
