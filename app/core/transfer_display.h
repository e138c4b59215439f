#pragma once

#include <QObject>

namespace beamlet {

// The transfer card: whether a transfer is shown as running, and its progress from 0 to 1.
// Sending and receiving both report here; the last report wins.
class TransferDisplay : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isTransferring READ isTransferring NOTIFY isTransferringChanged)
    Q_PROPERTY(double transferProgress READ progress NOTIFY progressChanged)
public:
    using QObject::QObject;

    bool isTransferring() const { return m_isTransferring; }
    double progress() const { return m_progress; }

    // Shows the card at 0 %.
    void begin();
    void setProgress(double value);
    void end();
    void setTransferring(bool value);

Q_SIGNALS:
    void isTransferringChanged();
    void progressChanged();

private:
    bool m_isTransferring = false;
    double m_progress = 0.0;
};

}  // namespace beamlet
