// windows-test-sources: host/window/window_instance_guard_win.cpp
//
// One windowed copy per user, with real second processes: a later start hands over to the
// running copy, whose minimised window comes back, and ends with code 0; a copy that was killed
// leaves nothing that blocks the next start.

#include "window/window_instance_guard.h"

#include "check.h"
#include "desk.h"
#include "helper_process.h"

#include <string>

using beamlet::WindowInstanceGuard;

namespace {

// Runs "instance_holder second" to its end: 0 handed over, 1 got the guard, -1 no end in time.
int secondStart() {
    const std::wstring program = wintest::programFolder() + L"\\instance_holder.exe";
    std::wstring commandLine = L'"' + program + L"\" second";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        nullptr, &startup, &process))
        return -1;
    // Pumped: this thread has no windows, but the helper's may wait for a broadcast answer.
    wintest::pumpUntil([&] { return WaitForSingleObject(process.hProcess, 0) == WAIT_OBJECT_0; },
                       60000);
    DWORD code = STILL_ACTIVE;
    GetExitCodeProcess(process.hProcess, &code);
    if (code == STILL_ACTIVE) TerminateProcess(process.hProcess, 9);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return code == STILL_ACTIVE ? -1 : int(code);
}

}  // namespace

TEST_CASE(firstCopyHoldsTheGuardUntilItEnds) {
    {
        WindowInstanceGuard first;
        CHECK(first.claim());
        WindowInstanceGuard later;
        CHECK(!later.claim());
    }
    WindowInstanceGuard next;
    CHECK(next.claim());
}

TEST_CASE(secondStartRestoresTheMinimisedWindowAndEnds) {
    wintest::HelperProcess first(L"instance_holder", L"first minimized");
    REQUIRE(first.ready());
    const HWND window = FindWindowW(L"BeamletInstanceHolder", L"Beamlet");
    REQUIRE(window != nullptr);
    CHECK(IsIconic(window) != FALSE);

    CHECK_EQ(secondStart(), 0);
    CHECK(wintest::pumpUntil([&] { return IsIconic(window) == FALSE; }));
}

TEST_CASE(secondStartBeforeTheWindowExistsEndsQuietly) {
    wintest::HelperProcess first(L"instance_holder", L"first none");
    REQUIRE(first.ready());
    CHECK_EQ(secondStart(), 0);
}

TEST_CASE(aKilledCopyDoesNotBlockTheNextStart) {
    {
        wintest::HelperProcess first(L"instance_holder", L"first normal");
        REQUIRE(first.ready());
        const HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, first.id());
        REQUIRE(process != nullptr);
        TerminateProcess(process, 9);
        WaitForSingleObject(process, 30000);
        CloseHandle(process);
    }
    CHECK_EQ(secondStart(), 1);
}
