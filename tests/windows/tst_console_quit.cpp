// windows-test-sources: host/console_quit_win.cpp
//
// The console's control events turned into a quit request, and the wait that lets the clean
// shutdown finish before Windows ends the process after a close.

#include "console_quit_win.h"

#include "check.h"
#include "own_console.h"

#include <atomic>
#include <optional>
#include <string>

using beamlet::ConsoleQuit;

namespace {

// Counts the requests and lets a test wait for one.
struct Requests {
    HANDLE arrived = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    std::atomic<int> count{0};

    ~Requests() { CloseHandle(arrived); }
    std::function<void()> callback() {
        return [this] {
            ++count;
            SetEvent(arrived);
        };
    }
    bool wait() { return WaitForSingleObject(arrived, 20000) == WAIT_OBJECT_0; }
};

// The handler on a thread of its own, as the system calls it.
class HandlerCall {
public:
    explicit HandlerCall(DWORD event) : m_event(event) {
        m_thread = CreateThread(nullptr, 0, &HandlerCall::run, this, 0, nullptr);
    }
    ~HandlerCall() {
        WaitForSingleObject(m_thread, INFINITE);
        CloseHandle(m_thread);
    }
    // Whether the handler returned within `limitMs`; the answer is in result().
    bool returned(DWORD limitMs) { return WaitForSingleObject(m_thread, limitMs) == WAIT_OBJECT_0; }
    BOOL result() const { return m_result; }

private:
    static DWORD WINAPI run(void* self) {
        auto* call = static_cast<HandlerCall*>(self);
        call->m_result = ConsoleQuit::handle(call->m_event);
        return 0;
    }
    DWORD m_event;
    HANDLE m_thread;
    BOOL m_result = FALSE;
};

// Long enough that only a handler that does not wait returns within it.
constexpr DWORD kStillWaitingMs = 300;
// A guard against a hang, not a measurement.
constexpr DWORD kGuardMs = 20000;

}  // namespace

// Ctrl+C and Ctrl+Break only ask; closing the console, logging off and shutting down also end the
// process when the handler returns, so there it holds on until the shutdown is reported done.
TEST_CASE(eventsAskToQuitAndEndingOnesWaitForTheShutdown) {
    struct Row {
        const char* name;
        DWORD event;
        bool waits;
    };
    const Row rows[] = {
        {"Ctrl+C", CTRL_C_EVENT, false},
        {"Ctrl+Break", CTRL_BREAK_EVENT, false},
        {"console closed", CTRL_CLOSE_EVENT, true},
        {"log-off", CTRL_LOGOFF_EVENT, true},
        {"shut-down", CTRL_SHUTDOWN_EVENT, true},
    };
    for (const Row& row : rows) {
        wintest::Context context(row.name);
        Requests requests;
        ConsoleQuit quit(requests.callback(), INFINITE);
        HandlerCall call(row.event);
        REQUIRE(requests.wait());
        if (row.waits) {
            CHECK(!call.returned(kStillWaitingMs));
            quit.shutdownDone();
        }
        REQUIRE(call.returned(kGuardMs));
        CHECK_EQ(call.result(), TRUE);
        CHECK_EQ(requests.count.load(), 1);
    }
}

// The program reports the shutdown done by ending the object, after its clean shutdown.
TEST_CASE(endingTheObjectReleasesAWaitingHandler) {
    Requests requests;
    std::optional<ConsoleQuit> quit(std::in_place, requests.callback(), INFINITE);
    HandlerCall call(CTRL_CLOSE_EVENT);
    REQUIRE(requests.wait());
    CHECK(!call.returned(kStillWaitingMs));
    quit.reset();
    REQUIRE(call.returned(kGuardMs));
    CHECK_EQ(call.result(), TRUE);
}

// The wait ends at the limit: past it Windows ends the process anyway.
TEST_CASE(waitEndsAtTheLimit) {
    Requests requests;
    ConsoleQuit quit(requests.callback(), 0);
    HandlerCall call(CTRL_CLOSE_EVENT);
    REQUIRE(call.returned(kGuardMs));
    CHECK_EQ(call.result(), TRUE);
    CHECK_EQ(requests.count.load(), 1);
}

// Without the object the event is not taken, so the system's default (ending the program) runs.
TEST_CASE(withoutTheObjectEventsAreNotTaken) {
    Requests requests;
    { ConsoleQuit quit(requests.callback()); }
    for (const DWORD event : {CTRL_C_EVENT, CTRL_CLOSE_EVENT}) {
        HandlerCall call(event);
        REQUIRE(call.returned(kGuardMs));
        CHECK_EQ(call.result(), FALSE);
    }
    CHECK_EQ(requests.count.load(), 0);
}

// The handler is installed with the system: a real Ctrl+C on the console reaches it.
TEST_CASE(ctrlCOnTheConsoleReachesTheHandler) {
    wintest::OwnConsole console;
    REQUIRE(console.ok());
    Requests requests;
    ConsoleQuit quit(requests.callback());
    REQUIRE(GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0));
    CHECK(requests.wait());
}
