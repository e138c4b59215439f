// windows-test-sources: app/remote/win32_text_input_check_win.cpp app/remote/user32_win.cpp
// windows-test-sources: host/native/text_input_native_win.cpp host/native/com_apartment_win.cpp
//
// Whether the keyboard focus is in a text field, on a real desktop: the library's own check and
// the host program's probe side by side, then the probe's UI Automation step against a stand-in.

#include "native/com_apartment.h"
#include "native/text_input_native.h"
#include "remote/win32_text_input_check.h"

#include "automation_stand_in.h"
#include "check.h"
#include "desk.h"
#include "helper_process.h"

#include <string>

using beamlet::checkWin32TextInputActive;
using beamlet::nativeTextInputActive;

namespace {

const beamlet::ComApartment g_com;

// A window the focus can sit in that is no text field, with no caret and the arrow pointer.
constexpr const wchar_t* kPlain = L"BeamletPanel";

struct Answers {
    bool library;
    bool probe;
    bool operator==(const Answers&) const = default;
};

std::string showOne(const Answers& a) {
    return std::string("library ") + (a.library ? "yes" : "no") + ", probe " +
           (a.probe ? "yes" : "no");
}

Answers ask() {
    return {checkWin32TextInputActive(), nativeTextInputActive()};
}

// A desk of this process: a focused child of one class, the pointer over a child of another.
struct Desk {
    wintest::TestWindow window{L"BeamletTextDesk", {40, 40, 600, 440}};
    HWND focused;
    HWND underPointer;

    Desk(const wchar_t* focusedClass, const wchar_t* pointerClass)
        : focused(window.addChild(focusedClass, {20, 20, 520, 60})),
          underPointer(window.addChild(pointerClass, {20, 200, 520, 300})) {}

    bool ready(bool caret = false) {
        if (!window.focus(focused)) return false;
        if (caret && !CreateCaret(focused, nullptr, 2, 16)) return false;
        // An edit shows the I-beam; every other class here, the arrow.
        const HCURSOR shape = LoadCursorW(nullptr, isEdit(underPointer) ? IDC_IBEAM : IDC_ARROW);
        return wintest::movePointerShowing(wintest::middleOf(underPointer), shape);
    }

    static bool isEdit(HWND window) {
        wchar_t name[16] = {};
        GetClassNameW(window, name, 16);
        return lstrcmpiW(name, L"Edit") == 0;
    }
};

}  // namespace

// Class names are matched on fragments, letter case ignored. Under the pointer, a console is not
// enough; the library's check does not look under the pointer at all, except for the I-beam.
TEST_CASE(focusCaretPointerAndClassesInThisProcess) {
    struct Row {
        const char* name;
        const wchar_t* focused;
        const wchar_t* underPointer;
        bool caret;
        Answers expected;
    };
    const Row rows[] = {
        {"edit control focused", L"Edit", kPlain, false, {true, true}},
        {"nothing textual", kPlain, kPlain, false, {false, false}},
        {"search box focused", L"MySEARCHBox", kPlain, false, {true, true}},
        {"console focused", L"ConsoleWindowClass", kPlain, false, {true, true}},
        {"terminal focused",
         L"CASCADIA_HOSTING_WINDOW_CLASS_Terminal",
         kPlain,
         false,
         {true, true}},
        {"caret in a custom window", L"BeamletCanvas", kPlain, true, {true, true}},
        {"rich edit under the pointer", kPlain, L"RichEdit50W", false, {false, true}},
        {"console under the pointer", kPlain, L"ConsoleWindowClass", false, {false, false}},
        {"edit's I-beam under the pointer", kPlain, L"Edit", false, {true, true}},
    };
    for (const Row& row : rows) {
        wintest::Context context(row.name);
        Desk desk(row.focused, row.underPointer);
        REQUIRE(desk.ready(row.caret));
        CHECK_EQ(ask(), row.expected);
        if (row.caret) DestroyCaret();
    }
}

// Another process's foreground thread: its focus is read across the process boundary.
TEST_CASE(focusInAnotherProcess) {
    struct Row {
        const wchar_t* focused;
        Answers expected;
    };
    const Row rows[] = {{L"Edit", {true, true}}, {kPlain, {false, false}}};
    wintest::TestWindow own(L"BeamletPointerRest", {40, 40, 600, 440});
    for (const Row& row : rows) {
        wintest::Context context(wintest::utf8(row.focused));
        REQUIRE(wintest::movePointerShowing(wintest::middleOf(own.handle()),
                                            LoadCursorW(nullptr, IDC_ARROW)));
        wintest::HelperProcess peer(L"desk_peer", row.focused);
        REQUIRE(peer.ready());
        DWORD owner = 0;
        GetWindowThreadProcessId(GetForegroundWindow(), &owner);
        REQUIRE(owner == peer.id());
        CHECK_EQ(ask(), row.expected);
    }
}

namespace {

// Foreground, focus and pointer on a plain window, so that only UI Automation can answer yes.
struct PlainDesk : Desk {
    PlainDesk() : Desk(kPlain, kPlain) {}
};

}  // namespace

// The probe's last step, against a stand-in: control types, the value pattern's read-only flag,
// the text pattern; the focused element first, then the one under the pointer. Every object it
// obtains is released, the automation object last.
TEST_CASE(automationStepAnswersFromElementsAndReleasesAll) {
    using Value = wintest::ElementScript::Value;
    struct Row {
        const char* name;
        wintest::AutomationScript script;
        bool expected;
    };
    const Row rows[] = {
        {"focused edit", {{{50004}}, {}}, true},
        {"focused document", {{{50030}}, {}}, true},
        {"focused writable value", {{{0, Value::Writable}}, {}}, true},
        {"focused text pattern", {{{0, Value::None, true}}, {}}, true},
        {"focused read-only value", {{{0, Value::ReadOnly}}, {{0}}}, false},
        {"focused read-only value with text", {{{0, Value::ReadOnly, true}}, {}}, true},
        {"value object without its interface", {{{0, Value::WrongObject}}, {{0}}}, false},
        {"nothing focused, edit under the pointer", {{}, {{50004}}}, true},
        {"plain focused, text under the pointer", {{{0}}, {{0, Value::None, true}}}, true},
        {"plain focused, read-only value under the pointer",
         {{{0}}, {{0, Value::ReadOnly}}},
         false},
        {"no element anywhere", {{}, {}}, false},
    };
    PlainDesk desk;
    REQUIRE(desk.ready());
    REQUIRE(!nativeTextInputActive());
    POINT pointer{};
    GetCursorPos(&pointer);
    for (const Row& row : rows) {
        wintest::Context context(row.name);
        wintest::AutomationStandIn automation(row.script);
        REQUIRE(automation.registered());
        CHECK_EQ(nativeTextInputActive(), row.expected);
        CHECK_EQ(automation.alive(), 0);
        REQUIRE(!automation.releases().empty());
        CHECK_EQ(automation.releases().back(), std::string("automation"));
        if (const std::optional<POINT> asked = automation.pointAsked()) {
            CHECK_EQ(asked->x, pointer.x);
            CHECK_EQ(asked->y, pointer.y);
        }
    }
}

// UI Automation needs COM on the calling thread; without it (or without the automation object,
// as under Wine) the step answers no.
TEST_CASE(automationStepNeedsComOnTheThread) {
    PlainDesk desk;
    REQUIRE(desk.ready());
    wintest::AutomationStandIn automation({{{50004}}, {}});
    REQUIRE(automation.registered());
    bool answer = true;
    HANDLE thread = CreateThread(
        nullptr, 0,
        [](void* out) -> DWORD {
            *static_cast<bool*>(out) = nativeTextInputActive();
            return 0;
        },
        &answer, 0, nullptr);
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    CHECK(!answer);
    CHECK_EQ(automation.alive(), 0);
}

TEST_CASE(automationStepWithoutAutomationAnswersNo) {
    PlainDesk desk;
    REQUIRE(desk.ready());
    CHECK(!nativeTextInputActive());
}
