#pragma once

#include <QObject>
#include <QString>

namespace beamlet {

// Emits each line written to standard input, on the event loop. Stops quietly at end of input.
class StdinLines : public QObject {
    Q_OBJECT
public:
    explicit StdinLines(QObject* parent);
    ~StdinLines() override;

Q_SIGNALS:
    void lineRead(const QString& line);

private:
    void emitLines(const QByteArray& bytes);

    QByteArray m_pending;
    struct Platform;
    Platform* m_platform = nullptr;
    friend struct Platform;
};

}  // namespace beamlet
