/*
 * Decides from the os tag first, then from words in the name, whether a peer counts as a computer.
 */
#include "core/device_kind.h"

#include <array>

namespace beamlet {

bool isPcDevice(const DeviceRecord& device) {
    static const std::array<QLatin1String, 4> desktopSystems = {
        QLatin1String("windows"), QLatin1String("macos"), QLatin1String("linux"),
        QLatin1String("desktop")};
    static const std::array<QLatin1String, 6> computerWords = {
        QLatin1String("windows"), QLatin1String("pc"),      QLatin1String("laptop"),
        QLatin1String("desktop"), QLatin1String("macbook"), QLatin1String("computer")};

    // The tag must match whole: "Windows 11" does not pass here, and the name then decides.
    const QString os = device.os.toLower();
    for (const QLatin1String system : desktopSystems)
        if (os == system) return true;
    // "Office-PC" lowers to "office-pc", which contains "pc".
    const QString name = device.name.toLower();
    for (const QLatin1String word : computerWords)
        if (name.contains(word)) return true;
    return false;
}

}  // namespace beamlet
