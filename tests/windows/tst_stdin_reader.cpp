// windows-test-sources: host/headless/stdin_reader_win.cpp
//
// Standard input as the console's command reader gets it: a console typed in through its input
// records, and a pipe.

#include "headless/stdin_reader_win.h"

#include "check.h"
#include "own_console.h"

#include <string>

using beamlet::readInputToEnd;

namespace {

std::string readAll(HANDLE input) {
    std::string all;
    readInputToEnd(input, [&](std::string_view piece) { all += piece; });
    return all;
}

}  // namespace

// Typed text reaches the program as UTF-8 even where the console's own code page is another:
// read through that page, "ü" would be the byte 0x81 and "€" a question mark.
TEST_CASE(consoleTextArrivesAsUtf8) {
    wintest::OwnConsole console;
    REQUIRE(console.ok());
    REQUIRE(SetConsoleCP(437));
    REQUIRE(console.type(L"send Gr\u00fc\u00dfe \u20ac \U0001F600\r"));
    REQUIRE(console.type(L"\x1a\r"));  // Ctrl+Z, Enter: the end of console input
    CHECK_EQ(readAll(console.input()), std::string("send Gr\xc3\xbc\xc3\x9f"
                                                   "e \xe2\x82\xac "
                                                   "\xf0\x9f\x98\x80\r\n"));
}

// A line longer than one read, with a character of two UTF-16 units across the boundary.
TEST_CASE(characterSplitAcrossConsoleReadsStaysWhole) {
    wintest::OwnConsole console;
    REQUIRE(console.ok());
    const std::wstring filler(beamlet::kConsoleReadUnits - 1, L'a');
    REQUIRE(console.type(filler + L"\U0001F600b\r\x1a\r"));
    CHECK_EQ(readAll(console.input()), std::string(filler.begin(), filler.end()) +
                                           "\xf0\x9f\x98\x80"
                                           "b\r\n");
}

// A pipe or file passes byte for byte to its end, a last line without its line break included.
TEST_CASE(pipedInputPassesUnchanged) {
    HANDLE reader = nullptr, writer = nullptr;
    REQUIRE(CreatePipe(&reader, &writer, nullptr, 0));
    const std::string bytes = "devices\r\nmessage caf\xc3\xa9\n\xff\x1a tail";
    DWORD written = 0;
    REQUIRE(WriteFile(writer, bytes.data(), DWORD(bytes.size()), &written, nullptr));
    CloseHandle(writer);
    CHECK_EQ(readAll(reader), bytes);
    CloseHandle(reader);
}
