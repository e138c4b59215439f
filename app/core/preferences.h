#pragma once

#include <QString>

#include <optional>

namespace beamlet::preferences {

inline constexpr char kMyDeviceName[] = "myDeviceName";

// The saved device name, or nothing when none was saved. Throws std::runtime_error when the
// preferences cannot be read.
std::optional<QString> storedDeviceName();
// Throws std::runtime_error when the preferences cannot be written.
void saveDeviceName(const QString& name);

}  // namespace beamlet::preferences
