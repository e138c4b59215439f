#pragma once

// Kept free of Qt: the Windows version is compile-checked with mingw-w64.

#include <windows.h>

namespace beamlet {

// The icon group the executable's resources hold for its windows.
inline constexpr int kAppIconResource = 101;

// Dark title bar when applications use the dark theme (the user's "AppsUseLightTheme" is 0);
// left as the system draws it when the setting cannot be read.
void applyTitleBarTheme(HWND window);

// Whether a window message may mean the title bar's colour mode changed: the user's app-mode
// switch (WM_SETTINGCHANGE naming "ImmersiveColorSet") or the accent colour
// (WM_DWMCOLORIZATIONCOLORCHANGED).
bool titleBarThemeMayHaveChanged(UINT message, LPARAM lParam);

// The executable's icon, large and small, on the window's title bar and task bar button.
void applyWindowIcon(HWND window);

}  // namespace beamlet
