#pragma once

#include <QString>

#include <optional>

namespace beamlet::preferences {

inline constexpr char kMyDeviceName[] = "myDeviceName";
inline constexpr char kSelectedThemePreset[] = "selected_theme_preset";
inline constexpr char kDiscoveryEnabled[] = "discovery_enabled";

// The saved device name, or nothing when none was saved. Throws std::runtime_error when the
// preferences cannot be read.
std::optional<QString> storedDeviceName();
// Throws std::runtime_error when the preferences cannot be written.
void saveDeviceName(const QString& name);

// The saved theme index, or nothing when none was saved or the value is not an integer. The range
// is the caller's to check. Throws std::runtime_error when the preferences cannot be read.
std::optional<int> storedThemePreset();
// Throws std::runtime_error when the preferences cannot be written.
void saveThemePreset(int index);

// Whether this device announces itself and lists nearby ones; nothing when never switched.
// Throws std::runtime_error when the preferences cannot be read.
std::optional<bool> storedDiscoveryEnabled();
// Throws std::runtime_error when the preferences cannot be written.
void saveDiscoveryEnabled(bool enabled);

}  // namespace beamlet::preferences
