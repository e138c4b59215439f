// windows-test-sources: host/headless/utf8_console_win.cpp
//
// The console the program is attached to shows the UTF-8 it writes (log lines, the terminal QR
// code) and is told to take colour escapes, and gets its own settings back afterwards. Wine's
// console does not carry the escapes out; Windows 10's does.

#include "headless/utf8_console.h"

#include "check.h"
#include "own_console.h"

#include <string>

namespace {

void write(HANDLE output, const std::string& bytes) {
    DWORD written = 0;
    WriteFile(output, bytes.data(), DWORD(bytes.size()), &written, nullptr);
}

DWORD modeOf(HANDLE handle) {
    DWORD mode = 0;
    GetConsoleMode(handle, &mode);
    return mode;
}

}  // namespace

TEST_CASE(consoleShowsUtf8WhileAttachedAndIsRestoredAfter) {
    wintest::OwnConsole console;
    REQUIRE(console.ok());
    REQUIRE(SetConsoleCP(850));
    REQUIRE(SetConsoleOutputCP(437));
    REQUIRE(SetConsoleMode(console.output(),
                           modeOf(console.output()) & ~DWORD(ENABLE_VIRTUAL_TERMINAL_PROCESSING)));
    const DWORD mode = modeOf(console.output());
    const HANDLE previousOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    SetStdHandle(STD_OUTPUT_HANDLE, console.output());
    {
        const beamlet::Utf8Console utf8;
        CHECK_EQ(GetConsoleCP(), 65001u);
        CHECK_EQ(GetConsoleOutputCP(), 65001u);
        CHECK(modeOf(console.output()) & ENABLE_VIRTUAL_TERMINAL_PROCESSING);

        // Block characters of a QR code row, then a log line with a device's name.
        SetConsoleCursorPosition(console.output(), COORD{0, 3});
        write(console.output(), "\xe2\x96\x88\xe2\x96\x80\xe2\x96\x84 \r\n");
        write(console.output(), "Connected: Zo\xc3\xab's \xe2\x82\xac phone\r\n");
        CHECK_EQ(console.screen(3, 4), std::wstring(L"\u2588\u2580\u2584 "));
        CHECK_EQ(console.screen(4, 24), std::wstring(L"Connected: Zo\u00eb's \u20ac phone"));
    }
    CHECK_EQ(GetConsoleCP(), 850u);
    CHECK_EQ(GetConsoleOutputCP(), 437u);
    CHECK_EQ(modeOf(console.output()), mode);
    SetStdHandle(STD_OUTPUT_HANDLE, previousOutput);
}
