#pragma once

#include <QObject>

class QTcpSocket;

namespace beamlet {

// Gathers everything a socket may report into one signal, so a step can wait for "anything
// happened" with a single time-out.
class SocketActivity : public QObject {
    Q_OBJECT
public:
    explicit SocketActivity(QTcpSocket* socket);

Q_SIGNALS:
    void happened();
};

}  // namespace beamlet
