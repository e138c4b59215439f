// windows-test-sources: app/remote/input_backend_win.cpp app/remote/user32_win.cpp
//
// The user32 input backend on a real desktop: where the pointer goes, what windows receive from
// buttons, wheels, keys and chords, what the layout answers for characters, and the display-power
// broadcast.

#include "remote/input_backend_win.h"

#include "check.h"
#include "desk.h"

#include <string>

using namespace beamlet;

namespace {

InputBackend& backend() {
    // Built on the first call and kept until the program ends, so the tests share one backend and
    // the returned reference stays valid between them.
    static const std::shared_ptr<InputBackend> instance = createUser32InputBackend();
    return *instance;
}

CursorPoint pointer() {
    // The result of the query is not looked at. A call that writes nothing leaves -1, -1, which
    // matches none of the positions expected below.
    CursorPoint point{-1, -1};
    backend().getCursorPos(point);
    return point;
}

// Where the pointer settles, given where it should: pumped until it is there, or as it is.
std::vector<std::int32_t> pointerSettledAt(std::int32_t x, std::int32_t y) {
    // Whether the wait succeeded is dropped on purpose: the caller compares the coordinates
    // returned, so a miss shows where the pointer really was.
    wintest::pumpUntil([&] { return pointer().x == x && pointer().y == y; });
    return {pointer().x, pointer().y};
}

// One UTF-16 unit typed as remote typing does it: the key and shift state the layout names.
void typeUnit(char16_t unit) {
    // The low byte is the virtual key and bit 8 is Shift: 'A' answers 0x141, so key 0x41 goes down
    // with Shift held. Other modifier bits are not pressed, and -1 is not handled, so pass only
    // units the layout can type with Shift at most.
    const std::int16_t key = backend().vkKeyScan(unit);
    const bool shift = (key >> 8) & 1;
    if (shift) backend().keybdEvent(vk::Shift, keyflag::Down);
    backend().keybdEvent(std::uint8_t(key & 0xFF), keyflag::Down);
    backend().keybdEvent(std::uint8_t(key & 0xFF), keyflag::Up);
    // Shift must come up before the next unit, or the "ello" after "H" would arrive in capitals.
    if (shift) backend().keybdEvent(vk::Shift, keyflag::Up);
}

// The modifier goes down first and comes up last, so it is held for both events of the key.
void chord(std::uint8_t modifier, std::uint8_t key) {
    backend().keybdEvent(modifier, keyflag::Down);
    backend().keybdEvent(key, keyflag::Down);
    backend().keybdEvent(key, keyflag::Up);
    backend().keybdEvent(modifier, keyflag::Up);
}

std::wstring clipboardText() {
    std::wstring text;
    // Opening fails while another window holds the clipboard. The empty answer lets a polling
    // caller simply try again.
    if (!OpenClipboard(nullptr)) return text;
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        if (const auto* units = static_cast<const wchar_t*>(GlobalLock(data))) {
            // Copied while the memory is locked and the clipboard open. The handle still belongs
            // to the clipboard, so it is unlocked but never freed here.
            text = units;
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return text;
}

// Left, top, right and bottom in screen coordinates. The pointer positions used in these tests all
// lie inside it.
constexpr RECT kTargetArea{100, 100, 500, 400};

}  // namespace

// Relative moves stay at 5 px or less: Wine doubles larger ones (legacy pointer acceleration).
TEST_CASE(pointerGoesWhereSentAndMovesRelatively) {
    using Point = std::vector<std::int32_t>;
    wintest::TestWindow under(L"BeamletPointerTarget", kTargetArea);
    // Starts away from 300, 200, so the check below cannot pass without a move.
    REQUIRE(wintest::movePointer({150, 150}));
    CHECK(backend().setCursorPos(300, 200));
    CHECK_EQ(pointerSettledAt(300, 200), (Point{300, 200}));
    backend().mouseEvent(mouseflag::Move, 5, 0);
    CHECK_EQ(pointerSettledAt(305, 200), (Point{305, 200}));
    // Negative motion travels as its two's complement.
    backend().mouseEvent(mouseflag::Move, -4, 0);
    CHECK_EQ(pointerSettledAt(301, 200), (Point{301, 200}));
}

TEST_CASE(buttonsActWhereThePointerIs) {
    wintest::TestWindow target(L"BeamletButtonTarget", kTargetArea);
    REQUIRE(target.focus());
    REQUIRE(wintest::movePointer({300, 250}));
    backend().mouseEvent(mouseflag::LeftDown, 0, 0);
    backend().mouseEvent(mouseflag::LeftUp, 0, 0);
    backend().mouseEvent(mouseflag::RightDown, 0, 0);
    backend().mouseEvent(mouseflag::RightUp, 0, 0);
    // The right button's release is sent last, so once it is here the three messages before it
    // have arrived too.
    REQUIRE(wintest::pumpUntil([&] { return target.received(WM_RBUTTONUP).size() == 1; }));
    CHECK_EQ(target.receivedKinds(),
             (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_RBUTTONDOWN, WM_RBUTTONUP}));
    const LPARAM where = target.received(WM_LBUTTONDOWN).at(0).lParam;
    // Button messages carry client coordinates: 300 - 100 = 200 across and 250 - 100 = 150 down.
    // They are signed 16-bit halves, hence the casts to short.
    CHECK_EQ(short(LOWORD(where)), short(200));
    CHECK_EQ(short(HIWORD(where)), short(150));
}

TEST_CASE(wheelsTurnBothWays) {
    struct Row {
        const char* name;
        std::uint32_t flag;
        std::int32_t amount;
        UINT message;
    };
    // One notch is 120. Positive turns up or right, negative down or left, and 7 shows that a
    // partial notch is passed on unrounded.
    const Row rows[] = {
        {"up one notch", mouseflag::Wheel, 120, WM_MOUSEWHEEL},
        {"down two notches", mouseflag::Wheel, -240, WM_MOUSEWHEEL},
        {"a part of a notch", mouseflag::Wheel, 7, WM_MOUSEWHEEL},
        {"right", mouseflag::HWheel, 120, WM_MOUSEHWHEEL},
        {"left", mouseflag::HWheel, -120, WM_MOUSEHWHEEL},
    };
    wintest::TestWindow target(L"BeamletWheelTarget", kTargetArea);
    REQUIRE(target.focus());
    REQUIRE(wintest::movePointer({300, 250}));
    for (const Row& row : rows) {
        wintest::Context context(row.name);
        // Rows share message kinds, so without this the second row would read the first row's 120
        // instead of its own -240.
        target.clearReceived();
        backend().mouseEvent(row.flag, 0, row.amount);
        REQUIRE(wintest::pumpUntil([&] { return !target.received(row.message).empty(); }));
        CHECK_EQ(int(GET_WHEEL_DELTA_WPARAM(target.received(row.message).at(0).wParam)),
                 row.amount);
    }
}

TEST_CASE(typingWithShiftFillsTheFocusedEdit) {
    wintest::TestWindow target(L"BeamletTypingTarget", kTargetArea);
    const HWND edit = target.addChild(L"Edit", {10, 10, 390, 40});
    REQUIRE(target.focus(edit));
    for (const char16_t unit : std::u16string(u"Hello, World 42!")) typeUnit(unit);
    wintest::pumpUntil([&] { return wintest::textOf(edit) == L"Hello, World 42!"; });
    CHECK_EQ(wintest::textOf(edit), std::wstring(L"Hello, World 42!"));
}

// The key and shift state for a character; -1 when the layout (US here) has no key for it.
TEST_CASE(layoutAnswersKeysAndMisses) {
    struct Row {
        char16_t unit;
        std::int16_t key;
    };
    // Shifted characters share the key of their plain partner: '1' is 0x31 and '!' is 0x131, the
    // same key with bit 8 set.
    const Row rows[] = {
        {u'a', 0x41}, {u'A', 0x141},   {u'1', 0x31},    {u'!', 0x131},
        {u' ', 0x20}, {u'\u4E2D', -1}, {u'\u20AC', -1},
    };
    for (const Row& row : rows) {
        wintest::Context context("U+" + std::to_string(unsigned(row.unit)));
        CHECK_EQ(backend().vkKeyScan(row.unit), row.key);
    }
}

TEST_CASE(chordsReachTheFocusedWindow) {
    wintest::TestWindow target(L"BeamletChordTarget", kTargetArea);
    const HWND source = target.addChild(L"Edit", {10, 10, 390, 40});
    const HWND destination = target.addChild(L"Edit", {10, 60, 390, 90});
    SetWindowTextW(source, L"from the phone");
    REQUIRE(target.focus(source));
    // Selects the whole text, since Ctrl+C in an edit copies only the selection.
    SendMessageW(source, EM_SETSEL, 0, -1);
    // Virtual keys for letters equal their capital ASCII codes; a small 'c' would be 0x63, a
    // number pad key.
    chord(vk::Control, 'C');
    wintest::pumpUntil([] { return clipboardText() == L"from the phone"; });
    CHECK_EQ(clipboardText(), std::wstring(L"from the phone"));

    REQUIRE(target.focus(destination));
    // Pastes what the first half of this test left on the clipboard, so the order of the two
    // halves matters.
    chord(vk::Control, 'V');
    wintest::pumpUntil([&] { return wintest::textOf(destination) == L"from the phone"; });
    CHECK_EQ(wintest::textOf(destination), std::wstring(L"from the phone"));

    // Focus returns from the edit to the top-level window, which is the one that must get WM_CLOSE
    // from Alt+F4.
    REQUIRE(target.focus());
    chord(vk::Menu, vk::F4);
    CHECK(wintest::pumpUntil([&] { return !target.received(WM_CLOSE).empty(); }));
}

TEST_CASE(displayPowerBroadcastReachesTopLevelWindows) {
    wintest::TestWindow target(L"BeamletPowerTarget", kTargetArea);
    // On comes last, so the test does not end with the display told to switch off. The window is
    // never focused, as a broadcast does not depend on focus.
    for (const std::intptr_t state : {kMonitorOff, kMonitorOn}) {
        wintest::Context context(state == kMonitorOff ? "off" : "on");
        target.clearReceived();
        CHECK(backend().postMonitorPower(state) != 0);
        // The message is posted rather than sent, so it arrives only when this thread pumps its
        // queue.
        REQUIRE(wintest::pumpUntil([&] { return !target.received(WM_SYSCOMMAND).empty(); }));
        const wintest::Received command = target.received(WM_SYSCOMMAND).at(0);
        CHECK_EQ(command.wParam, WPARAM(SC_MONITORPOWER));
        CHECK_EQ(command.lParam, LPARAM(state));
    }
}
