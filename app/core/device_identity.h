#pragma once

#include <QString>

namespace beamlet {

// The operating-system tag this device presents to peers: "windows", "linux" or "macos".
QString osTag();

// The name used until the user picks one: "{tag} Device".
QString defaultDeviceName();

}  // namespace beamlet
