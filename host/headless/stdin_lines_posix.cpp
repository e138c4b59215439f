/*
 * Reads standard input on the event loop: the notifier fires when input is waiting, one read takes
 * up to 4096 bytes, and emitLines joins the pieces into lines.
 */
#include "headless/stdin_lines.h"

#include <QSocketNotifier>

#include <unistd.h>

namespace beamlet {

struct StdinLines::Platform {
    QSocketNotifier* notifier = nullptr;
};

StdinLines::StdinLines(QObject* parent) : QObject(parent), m_platform(new Platform) {
    m_platform->notifier = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this);
    connect(m_platform->notifier, &QSocketNotifier::activated, this, [this] {
        char buffer[4096];
        const ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (count <= 0) {
            // End of input (or an error): the program keeps serving without commands.
            m_platform->notifier->setEnabled(false);
            // Completes a last line that came without its break; with nothing pending, the blank
            // line is dropped.
            emitLines("\n");
            return;
        }
        emitLines(QByteArray(buffer, count));
    });
}

StdinLines::~StdinLines() {
    delete m_platform;
}

}  // namespace beamlet
