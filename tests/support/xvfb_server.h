#pragma once

#include <QProcess>
#include <QString>
#include <QTest>

namespace beamlet::test {

// A private X server for one test: Xvfb on a display number it picks itself, stopped with the
// object.
class XvfbServer {
public:
    XvfbServer() = default;
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    // Starts the server and waits until it takes connections. False when Xvfb is missing or
    // does not come up.
    bool start();
    // ":N", for XOpenDisplay or DISPLAY.
    QString display() const { return m_display; }

private:
    QProcess m_process;
    QString m_display;
};

// Whether a suite must fail, not skip, when it cannot start Xvfb or load the X libraries:
// BEAMLET_REQUIRE_X11=1, which scripts/test sets (scripts/setup installs both), so that a
// broken display shows up as a failure instead of a quietly skipped suite.
bool x11Required();

}  // namespace beamlet::test

// Leaves the current test for want of an X display: a skip, or a failure where X11 is required.
// A macro, because the skip or failure has to return from the test function itself.
#define BEAMLET_SKIP_WITHOUT_X11(reason)                               \
    do {                                                               \
        if (::beamlet::test::x11Required())                            \
            QFAIL("X11 is required (BEAMLET_REQUIRE_X11=1): " reason); \
        QSKIP(reason);                                                 \
    } while (false)
