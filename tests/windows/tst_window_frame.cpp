// windows-test-sources: host/window/window_frame_win.cpp
// windows-test-libs: -ldwmapi
//
// Which window messages make the title bar look at the colour mode again.

#include "window/window_frame.h"

#include "check.h"

TEST_CASE(titleBarFollowsTheAppModeSwitchAndTheAccentColour) {
    const wchar_t immersive[] = L"ImmersiveColorSet";
    const wchar_t policy[] = L"Policy";
    auto text = [](const wchar_t* value) { return reinterpret_cast<LPARAM>(value); };
    CHECK(beamlet::titleBarThemeMayHaveChanged(WM_SETTINGCHANGE, text(immersive)));
    CHECK(beamlet::titleBarThemeMayHaveChanged(WM_DWMCOLORIZATIONCOLORCHANGED, 0));
    CHECK(!beamlet::titleBarThemeMayHaveChanged(WM_SETTINGCHANGE, text(policy)));
    CHECK(!beamlet::titleBarThemeMayHaveChanged(WM_SETTINGCHANGE, 0));
    CHECK(!beamlet::titleBarThemeMayHaveChanged(WM_FONTCHANGE, 0));
}
