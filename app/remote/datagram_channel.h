#pragma once

#include "remote/sender_filter.h"

#include <QCoro/QCoroTask>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

class QUdpSocket;

namespace beamlet {

// One datagram's command name (the text before the first comma, or all of it) and argument
// (the text after the first comma, or empty). Nothing is trimmed.
struct DatagramCommand {
    QString name;
    QString argument;
};
DatagramCommand splitDatagram(const QString& text);

// A decimal argument: white space around it is allowed; anything that is not a number reads 0.
double readDecimal(const QString& text);
// An integer argument: an optional sign and digits, white space around allowed.
std::optional<int> readInteger(const QString& text);

// The remote's datagram channel: every datagram from a known sender is one command for the
// MouseController; datagrams from other senders are dropped unanswered. After a tap the sender is
// told "KEYBOARD_SHOW" when a text field got the focus, at once and again a moment later.
class DatagramChannel : public QObject {
    Q_OBJECT
public:
    static constexpr int kSecondLookMs = 65;
    static constexpr const char* kKeyboardShow = "KEYBOARD_SHOW";

    // Takes ownership of the bound socket; it both receives and sends the notices.
    DatagramChannel(QUdpSocket* socket, SenderFilter isKnownSender, QObject* parent = nullptr);

    // Sends "KEYBOARD_SHOW" to the sender now if a text field has focus, and looks again later.
    void checkAndNotifyTextInput(const QHostAddress& address, quint16 port);

Q_SIGNALS:
    // One datagram was taken and dealt with (carried out, ignored or dropped).
    void datagramHandled();

private:
    void readPending();
    void handle(const QByteArray& payload, const QHostAddress& sender, quint16 port);
    void notify(const QHostAddress& address, quint16 port);
    static QCoro::Task<> secondLook(QPointer<DatagramChannel> channel, QHostAddress address,
                                    quint16 port);

    QUdpSocket* m_socket;
    SenderFilter m_isKnownSender;
};

}  // namespace beamlet
