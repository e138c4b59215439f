#include "headless/stdin_lines.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

#include <thread>

// After Qt's headers: it brings in windows.h, whose min and max macros they must not meet.
#include "headless/stdin_reader_win.h"

namespace beamlet {

// Console input cannot be watched by the event loop here: a reader thread blocks on it and
// hands each piece to the loop. It is left running at exit, blocked in its read.
struct StdinLines::Platform {};

StdinLines::StdinLines(QObject* parent) : QObject(parent), m_platform(new Platform) {
    QPointer<StdinLines> self(this);
    std::thread([self] {
        const auto handOn = [self](const QByteArray& chunk) {
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self, chunk] {
                    if (self) self->emitLines(chunk);
                },
                Qt::QueuedConnection);
        };
        readInputToEnd(GetStdHandle(STD_INPUT_HANDLE), [&](std::string_view piece) {
            handOn(QByteArray(piece.data(), qsizetype(piece.size())));
        });
        // A last line without its line break still counts.
        handOn(QByteArrayLiteral("\n"));
    }).detach();
}

StdinLines::~StdinLines() {
    delete m_platform;
}

}  // namespace beamlet
