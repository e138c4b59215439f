#pragma once

#include <QObject>

namespace beamlet {

// Turns Ctrl+C and a termination request into a clean quit of the event loop.
class QuitSignals : public QObject {
    Q_OBJECT
public:
    explicit QuitSignals(QObject* parent = nullptr);
    ~QuitSignals() override;

Q_SIGNALS:
    void quitRequested();
};

}  // namespace beamlet
