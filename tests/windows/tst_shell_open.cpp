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
#include <vector>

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

// A folder the recording stand-in writes its record into (one file per run, moved there once
// complete), removed with it.
class RecordFolder {
public:
    explicit RecordFolder(const std::wstring& name)
        : m_path(wintest::programFolder() + L"\\" + name) {
        CreateDirectoryW(m_path.c_str(), nullptr);
    }
    ~RecordFolder() {
        for (const std::wstring& file : files()) DeleteFileW(file.c_str());
        RemoveDirectoryW(m_path.c_str());
    }
    const std::wstring& path() const { return m_path; }

    // The first complete record, waited for up to 30 s, since the application runs on its own;
    // empty if none came.
    std::string waitForRecord() const {
        for (int i = 0; i < 600; ++i) {
            const std::vector<std::wstring> found = files(L"*.txt");
            if (!found.empty()) return readAll(found.front());
            Sleep(50);
        }
        return {};
    }

private:
    std::vector<std::wstring> files(const wchar_t* pattern = L"*") const {
        std::vector<std::wstring> all;
        WIN32_FIND_DATAW found{};
        const HANDLE search = FindFirstFileW((m_path + L"\\" + pattern).c_str(), &found);
        if (search == INVALID_HANDLE_VALUE) return all;
        do
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                all.push_back(m_path + L"\\" + found.cFileName);
        while (FindNextFileW(search, &found));
        FindClose(search);
        return all;
    }

    std::wstring m_path;
};

}  // namespace

TEST_CASE(registeredKindStartsItsApplication) {
    RegisteredKind kind;
    REQUIRE(kind.ok());
    const RecordFolder records(L"shell_open.records");
    REQUIRE(SetEnvironmentVariableW(L"BEAMLET_TEST_RECORD", records.path().c_str()));
    const std::wstring file = makeFile(L"received file" + kKind);

    CHECK_EQ(int(shellOpen(file)), int(ShellOpenResult::Opened));
    CHECK(records.waitForRecord().find("\n" + wintest::utf8(file) + "\nend\n") !=
          std::string::npos);
    DeleteFileW(file.c_str());
}

TEST_CASE(printVerbPrintsThroughTheApplication) {
    RegisteredKind kind;
    REQUIRE(kind.ok());
    const RecordFolder records(L"shell_print.records");
    REQUIRE(SetEnvironmentVariableW(L"BEAMLET_TEST_RECORD", records.path().c_str()));
    const std::wstring file = makeFile(L"to print" + kKind);

    CHECK_EQ(int(shellPrint(file)), int(ShellOpenResult::Opened));
    CHECK(records.waitForRecord().find("\n/print\n" + wintest::utf8(file) + "\nend\n") !=
          std::string::npos);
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
