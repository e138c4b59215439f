//
// Stands in for a program the code under test starts: writes its own path and its arguments, one
// per line in UTF-8, then the line "end", into a file of its own (named by its process id) in the
// folder named by BEAMLET_TEST_RECORD. The file is written aside and then moved there, and the
// reader also waits for "end", so that nobody ever reads half a record; each run of several
// started at once keeps its own.

#include <windows.h>

#include <shellapi.h>

#include <string>

namespace {

std::string utf8(const std::wstring& text) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0,
                                         nullptr, nullptr);
    std::string out(size_t(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), out.data(), size, nullptr,
                        nullptr);
    return out;
}

}  // namespace

int main() {
    wchar_t record[MAX_PATH] = {};
    if (!GetEnvironmentVariableW(L"BEAMLET_TEST_RECORD", record, MAX_PATH)) return 2;
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::string lines = utf8(self) + '\n';

    int count = 0;
    wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    for (int i = 1; arguments && i < count; ++i) lines += utf8(arguments[i]) + '\n';
    LocalFree(arguments);
    lines += "end\n";

    const std::wstring name = std::wstring(record) + L"\\" + std::to_wstring(GetCurrentProcessId());
    const std::wstring aside = name + L".part";
    const HANDLE file = CreateFileW(aside.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 2;
    DWORD written = 0;
    WriteFile(file, lines.data(), DWORD(lines.size()), &written, nullptr);
    CloseHandle(file);
    return MoveFileExW(aside.c_str(), (name + L".txt").c_str(), 0) ? 0 : 2;
}
