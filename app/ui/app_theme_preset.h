#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>

namespace beamlet::ui {

// A namespace of its own so QML sees the enumeration as AppThemePreset.CyberIndigo etc.
namespace app_theme_preset {
Q_NAMESPACE
QML_NAMED_ELEMENT(AppThemePreset)

// The index is what the preferences store keeps: never renumber.
enum class AppThemePreset {
    CyberIndigo = 0,
    RoyalAzure = 1,
    EmeraldNight = 2,
    NebulaViolet = 3,
};
Q_ENUM_NS(AppThemePreset)

}  // namespace app_theme_preset

using app_theme_preset::AppThemePreset;

}  // namespace beamlet::ui
