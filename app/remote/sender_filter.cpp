#include "remote/sender_filter.h"

#include <QHostAddress>

namespace beamlet {

QString senderAddressText(const QHostAddress& address) {
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    return isV4 ? QHostAddress(v4).toString() : address.toString();
}

}  // namespace beamlet
