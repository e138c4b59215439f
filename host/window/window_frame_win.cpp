// Plain Win32 on purpose: this file is also compiled by a cross compiler without Qt.
#include "window/window_frame.h"

#include <dwmapi.h>

namespace beamlet {

namespace {

// DWMWA_USE_IMMERSIVE_DARK_MODE, by its number: older SDK headers lack the name.
constexpr DWORD kImmersiveDarkMode = 20;

}  // namespace

void applyTitleBarTheme(HWND window) {
    DWORD lightTheme = 1;
    DWORD size = sizeof(lightTheme);
    if (RegGetValueW(
            HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
            L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &lightTheme, &size) != ERROR_SUCCESS)
        return;
    const BOOL dark = lightTheme == 0 ? TRUE : FALSE;
    DwmSetWindowAttribute(window, kImmersiveDarkMode, &dark, sizeof(dark));
}

bool titleBarThemeMayHaveChanged(UINT message, LPARAM lParam) {
    if (message == WM_DWMCOLORIZATIONCOLORCHANGED) return true;
    if (message != WM_SETTINGCHANGE || lParam == 0) return false;
    return lstrcmpW(reinterpret_cast<const wchar_t*>(lParam), L"ImmersiveColorSet") == 0;
}

void applyWindowIcon(HWND window) {
    const HINSTANCE module = GetModuleHandleW(nullptr);
    auto load = [module](int metricX, int metricY) {
        return static_cast<HICON>(LoadImageW(module, MAKEINTRESOURCEW(kAppIconResource), IMAGE_ICON,
                                             GetSystemMetrics(metricX), GetSystemMetrics(metricY),
                                             LR_DEFAULTCOLOR));
    };
    // Shared with the module (LR_SHARED is not used for the sized loads): released with the
    // process, as the window lives as long as it.
    if (HICON big = load(SM_CXICON, SM_CYICON))
        SendMessageW(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big));
    if (HICON small = load(SM_CXSMICON, SM_CYSMICON))
        SendMessageW(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small));
}

}  // namespace beamlet
