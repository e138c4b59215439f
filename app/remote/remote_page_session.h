#pragma once

#include "http/http_types.h"
#include "remote/remote_commands.h"
#include "remote/remote_parts.h"
#include "remote/sender_filter.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <memory>

namespace beamlet {

namespace http {
class WebSocket;
}

// One remote-control web page connected over its WebSocket. Every text message is one command
// in the datagram grammar, carried out through the same table and only while the sender's
// address passes the filter, asked anew for each command. The page hears:
// - "ALLOWED" or "NOT_ALLOWED" when it connects and whenever that changes: the owner calls
//   sendersChanged() when the known devices change, so the page learns it at once, and a
//   command from a sender no longer known is refused and told so;
// - "KEYBOARD_SHOW" after a tap that put the focus in a text field, at once and again
//   `secondLook` later.
// A button the page holds down goes up when the connection ends or the sender is no longer
// allowed. The session deletes itself once its connection has ended.
class RemotePageSession : public QObject, private TapListener {
    Q_OBJECT
public:
    static constexpr const char* kAllowed = "ALLOWED";
    static constexpr const char* kNotAllowed = "NOT_ALLOWED";

    RemotePageSession(std::unique_ptr<http::WebSocket> socket, QPointer<MouseController> controller,
                      SenderFilter isKnownSender, RemoteTimings timings, QObject* parent = nullptr);
    ~RemotePageSession() override;

    // The page's address, as the filter is asked about it.
    const QString& address() const;
    // Asks the filter again and tells the page if the answer changed.
    void sendersChanged();

private:
    void run(const QString& command);
    void tapped() override;
    void lookNow();
    bool checkAllowed();
    void releaseHeldButtons();

    std::unique_ptr<http::WebSocket> m_socket;
    QPointer<MouseController> m_controller;
    SenderFilter m_isKnownSender;
    std::optional<bool> m_allowed;  // what the page was last told
    QTimer m_secondLook;
    bool m_lookQueued = false;
    bool m_leftHeld = false;
    bool m_rightHeld = false;
};

// At most this many pages are connected from one address, and in all; further handshakes get
// 503 until one ends.
inline constexpr int kMaxPagesPerAddress = 4;
inline constexpr int kMaxPages = 64;

// The handler that upgrades GET "/remote" to a page's command connection. Sessions are children
// of `owner`; once the owner or the controller is gone, every handshake is refused with 403.
http::Handler makeRemotePageSocketHandler(QPointer<QObject> owner,
                                          QPointer<MouseController> controller,
                                          SenderFilter isKnownSender, RemoteTimings timings);
// Tells every page connected through `owner`'s handler that the known senders changed.
void remotePagesSendersChanged(QObject* owner);

}  // namespace beamlet
