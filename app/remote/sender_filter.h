#pragma once

#include <QString>

#include <functional>

class QHostAddress;

namespace beamlet {

// Whether remote commands from this address are carried out: the known-device test. The address
// is IPv4 text ("192.168.1.20") for IPv4 senders, also when they reach an IPv6 socket.
using SenderFilter = std::function<bool(const QString& address)>;

// The text the filter is given for a sender.
QString senderAddressText(const QHostAddress& address);

}  // namespace beamlet
