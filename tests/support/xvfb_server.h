#pragma once

#include <QProcess>
#include <QString>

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

}  // namespace beamlet::test
