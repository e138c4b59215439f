#pragma once

#include "ui/app_theme_data.h"

#include <QList>

#include <optional>

namespace beamlet::ui::AppThemes {

// The four themes in preset order, the order the picker lists them in. Built once; the records
// live for the whole process.
const QList<AppThemeData>& allThemes();

// The record of a preset.
const AppThemeData& themeFor(AppThemePreset preset);

// The preset with this saved index, or nothing for an index outside the enumeration.
std::optional<AppThemePreset> presetFromIndex(int index);

}  // namespace beamlet::ui::AppThemes
