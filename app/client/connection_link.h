#pragma once

#include <QString>

namespace beamlet {

// The pairing link shown as text and QR code: "BEAMLET://{ip}", with ":{port}" only when the
// port is not the default 8080.
QString connectionLink(const QString& ip, int port);

}  // namespace beamlet
