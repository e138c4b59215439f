#include "headless/stdin_reader_win.h"

#include <string>

namespace beamlet {

namespace {

bool isHighSurrogate(wchar_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

std::string toUtf8(std::wstring_view text) {
    if (text.empty()) return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0,
                                         nullptr, nullptr);
    std::string bytes(size_t(size > 0 ? size : 0), '\0');
    if (size > 0)
        WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), bytes.data(), size, nullptr,
                            nullptr);
    return bytes;
}

void readConsole(HANDLE input, const std::function<void(std::string_view)>& piece) {
    wchar_t buffer[kConsoleReadUnits];
    // A high surrogate that ended a read waits for its partner, which starts the next one.
    std::wstring text;
    bool lineStart = true;
    for (;;) {
        DWORD count = 0;
        SetLastError(ERROR_SUCCESS);
        if (!ReadConsoleW(input, buffer, kConsoleReadUnits, &count, nullptr)) return;
        if (count == 0) {
            // Ctrl+C interrupts a read without ending the input.
            if (GetLastError() == ERROR_OPERATION_ABORTED) continue;
            return;
        }
        if (lineStart && buffer[0] == L'\x1a') return;
        lineStart = buffer[count - 1] == L'\n';
        text.append(buffer, count);
        const bool split = isHighSurrogate(text.back());
        const std::string bytes =
            toUtf8(std::wstring_view(text).substr(0, text.size() - (split ? 1 : 0)));
        text.erase(0, text.size() - (split ? 1 : 0));
        if (!bytes.empty()) piece(bytes);
    }
}

void readBytes(HANDLE input, const std::function<void(std::string_view)>& piece) {
    char buffer[4096];
    DWORD count = 0;
    // A pipe whose writer is gone fails; a file at its end reads nothing.
    while (ReadFile(input, buffer, sizeof buffer, &count, nullptr) && count > 0)
        piece(std::string_view(buffer, count));
}

}  // namespace

void readInputToEnd(HANDLE input, const std::function<void(std::string_view)>& piece) {
    DWORD mode = 0;
    if (GetConsoleMode(input, &mode))
        readConsole(input, piece);
    else
        readBytes(input, piece);
}

}  // namespace beamlet
