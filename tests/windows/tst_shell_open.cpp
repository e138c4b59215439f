// windows-test-sources: app/history/shell_open_win.cpp
// windows-test-libs: -lshell32 -lole32
//
// Opening and printing a received file the way Explorer does: a kind with a registered
// application starts it with the file (with /print for printing), a kind without one says so, a
// missing file is another failure. The registered application is the recording stand-in, under a
// file kind made for this test in the throwaway Wine prefix.

#include "history/shell_open_win.h"

#include "check.h"
#include "helper_process.h"

#include <windows.h>

#include <fstream>
#include <sstream>
#include <string>

using namespace beamlet;

namespace {

const std::wstring kKind = L".beamlettest";
const std::wstring kProgramId = L"Beamlet.TestKind";

bool setDefaultValue(const std::wstring& key, const std::wstring& value) {
    HKEY handle = nullptr;
    if (RegCreateKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &handle,
                        nullptr) != ERROR_SUCCESS)
        return false;
    const LONG result =
        RegSetValueExW(handle, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       DWORD((value.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(handle);
    return result == ERROR_SUCCESS;
}

// The test's file kind, opened by the recorder; removed again when it goes.
class RegisteredKind {
public:
    RegisteredKind() {
        const std::wstring recorder = wintest::programFolder() + L"\\netsh_recorder.exe";
        m_ok = setDefaultValue(kKind, kProgramId) &&
               setDefaultValue(kProgramId + L"\\shell\\open\\command",
                               L"\"" + recorder + L"\" \"%1\"") &&
               setDefaultValue(kProgramId + L"\\shell\\print\\command",
                               L"\"" + recorder + L"\" /print \"%1\"");
    }
    ~RegisteredKind() {
        RegDeleteTreeW(HKEY_CLASSES_ROOT, kKind.c_str());
        RegDeleteTreeW(HKEY_CLASSES_ROOT, kProgramId.c_str());
    }
    bool ok() const { return m_ok; }

private:
    bool m_ok = false;
};

std::wstring makeFile(const std::wstring& name) {
    const std::wstring path = wintest::programFolder() + L"\\" + name;
    std::ofstream(path.c_str()) << "x";
    return path;
}

std::string readAll(const std::wstring& path) {
    std::ifstream in(path.c_str(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

TEST_CASE(registeredKindStartsItsApplication) {
    RegisteredKind kind;
    REQUIRE(kind.ok());
    const std::wstring record = wintest::programFolder() + L"\\shell_open.record";
    DeleteFileW(record.c_str());
    REQUIRE(SetEnvironmentVariableW(L"BEAMLET_TEST_RECORD", record.c_str()));
    const std::wstring file = makeFile(L"received file" + kKind);

    CHECK_EQ(int(shellOpen(file)), int(ShellOpenResult::Opened));
    // The application runs on its own; wait for what it wrote.
    for (int i = 0; i < 600 && GetFileAttributesW(record.c_str()) == INVALID_FILE_ATTRIBUTES; ++i)
        Sleep(50);
    const std::string lines = readAll(record);
    CHECK(lines.find(wintest::utf8(file) + "\n") != std::string::npos);
    DeleteFileW(record.c_str());
    DeleteFileW(file.c_str());
}

TEST_CASE(printVerbPrintsThroughTheApplication) {
    RegisteredKind kind;
    REQUIRE(kind.ok());
    const std::wstring record = wintest::programFolder() + L"\\shell_print.record";
    DeleteFileW(record.c_str());
    REQUIRE(SetEnvironmentVariableW(L"BEAMLET_TEST_RECORD", record.c_str()));
    const std::wstring file = makeFile(L"to print" + kKind);

    CHECK_EQ(int(shellPrint(file)), int(ShellOpenResult::Opened));
    for (int i = 0; i < 600 && GetFileAttributesW(record.c_str()) == INVALID_FILE_ATTRIBUTES; ++i)
        Sleep(50);
    CHECK(readAll(record).find("/print\n" + wintest::utf8(file) + "\n") != std::string::npos);
    DeleteFileW(record.c_str());
    DeleteFileW(file.c_str());
}

TEST_CASE(kindWithoutApplication) {
    const std::wstring file = makeFile(L"no application.beamletunknown");
    CHECK_EQ(int(shellOpen(file)), int(ShellOpenResult::NoAssociation));
    DeleteFileW(file.c_str());
}

TEST_CASE(missingFileIsAnotherFailure) {
    CHECK_EQ(int(shellOpen(wintest::programFolder() + L"\\missing" + kKind)),
             int(ShellOpenResult::Failed));
}
