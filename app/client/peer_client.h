#pragma once

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <exception>

namespace beamlet {

class HomeScreenState;

// The client side of the peer protocol. Each operation works for the given home-screen state,
// goes on when the screen closes mid-way (without touching it any more) and never throws, so
// callers may start it without awaiting it.
namespace client {

// Pairs with the peer the text points to (link, URL or address).
QCoro::Task<> notifyConnection(QPointer<HomeScreenState> state, QString text);
// Asks for an address through the connect-by-address prompt and pairs with it.
QCoro::Task<> handleScan(QPointer<HomeScreenState> state);

// Uploads the picked files, or every file of the picked folder, to each target ("ip" fields).
QCoro::Task<> sendFile(QPointer<HomeScreenState> state, QStringList targets);
QCoro::Task<> sendFolder(QPointer<HomeScreenState> state, QStringList targets);

// Asks for a chat message and posts it to each target.
QCoro::Task<> sendText(QPointer<HomeScreenState> state, QStringList targets);

// The clipboard watch: the first read, one check, and the broadcast of a new text.
QCoro::Task<> initClipboardState(QPointer<HomeScreenState> state);
QCoro::Task<> checkClipboardNow(QPointer<HomeScreenState> state);
QCoro::Task<> autoBroadcastClipboard(QPointer<HomeScreenState> state, QString text);

// What the pairing request announces as this device's address: a peer on this machine (a
// loopback host) is told the loopback address, any other the announced local address; the port
// is added when it is not 8080. Empty: nothing to announce.
QString announcedAddress(const QString& localIp, int ownPort, const QString& targetHost);

// The text after "⚠️ " when pairing with host:port failed with `error`.
QString connectionFailureMessage(const std::exception& error, const QString& host, int port);

}  // namespace client
}  // namespace beamlet
