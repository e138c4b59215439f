#pragma once

#include "remote/datagram_socket.h"
#include "remote/remote_commands.h"
#include "remote/remote_parts.h"
#include "remote/sender_filter.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringView>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

class QTimer;

namespace beamlet {

class MouseController;

// The remote's datagram channel: every datagram from a known sender is one command for the
// controller; datagrams from other senders are dropped unanswered. After a tap the sender is
// told "KEYBOARD_SHOW" when a text field got the focus, at once and again `secondLook` later.
// Once the controller is gone, every datagram is dropped.
class DatagramChannel : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kKeyboardShow = "KEYBOARD_SHOW";

    // Takes ownership of the bound socket; it both receives and sends the notices.
    DatagramChannel(std::unique_ptr<DatagramSocket> socket, MouseController* controller,
                    SenderFilter isKnownSender,
                    std::chrono::milliseconds secondLook = RemoteTimings{}.secondLook,
                    QObject* parent = nullptr);
    ~DatagramChannel() override;

    // Sends "KEYBOARD_SHOW" to the sender if a text field has focus, and looks again later. The
    // taps of a burst share one look, once the datagrams at hand are handled, and one later look
    // `secondLook` after the sender's last tap: a flood of taps costs a look, not one each.
    void checkAndNotifyTextInput(const DatagramPeer& sender);

Q_SIGNALS:
    // One datagram was taken and dealt with (carried out, ignored or dropped).
    void datagramHandled();

private:
    void handle(QByteArrayView payload, const DatagramPeer& sender);
    const QString& addressText(const DatagramPeer& sender);
    void notify(const DatagramPeer& to);
    void lookNow();
    void scheduleSecondLook(const DatagramPeer& sender);
    static QCoro::Task<> secondLook(QPointer<DatagramChannel> channel,
                                    QPointer<MouseController> controller, DatagramPeer sender);

    std::unique_ptr<DatagramSocket> m_socket;
    QPointer<MouseController> m_controller;
    SenderFilter m_isKnownSender;
    std::chrono::milliseconds m_secondLook;
    // The filter's text for the latest sender: one phone sends many datagrams in a row.
    std::optional<DatagramPeer> m_textPeer;
    QString m_text;
    // Senders waiting for the look after the current datagrams, and the later look per sender.
    std::vector<DatagramPeer> m_lookFor;
    bool m_lookQueued = false;
    std::vector<std::pair<DatagramPeer, QTimer*>> m_secondLooks;
};

}  // namespace beamlet
