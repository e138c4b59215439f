// windows-test-sources: app/server/firewall_win.cpp app/server/firewall_arguments.cpp
// windows-test-sources: app/core/system_folder_win.cpp
//
// The firewall rules' commands as Windows starts them: the system's netsh, by its full path, once
// per rule. A recording stand-in takes the place of netsh in this throwaway Wine prefix.

#include "core/system_folder_win.h"

#include "check.h"
#include "desk.h"
#include "helper_process.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace beamlet {
// As server/firewall.h declares it, whose Qt types are not at hand here.
void openFirewallPorts(unsigned short httpPort, unsigned short udpPort);
void openDiscoveryFirewallPort(unsigned short discoveryPort);
}  // namespace beamlet

namespace {

// A copy of the recorder under another name, removed again when it goes; a file that was there is
// put aside meanwhile.
class PlacedRecorder {
public:
    explicit PlacedRecorder(std::wstring path)
        : m_path(std::move(path)), m_aside(m_path + L".beamlet-test-aside") {
        m_hadFile = MoveFileExW(m_path.c_str(), m_aside.c_str(), MOVEFILE_REPLACE_EXISTING);
        m_placed = CopyFileW((wintest::programFolder() + L"\\netsh_recorder.exe").c_str(),
                             m_path.c_str(), FALSE);
    }
    ~PlacedRecorder() {
        DeleteFileW(m_path.c_str());
        if (m_hadFile) MoveFileExW(m_aside.c_str(), m_path.c_str(), MOVEFILE_REPLACE_EXISTING);
    }
    bool placed() const { return m_placed; }

private:
    std::wstring m_path;
    std::wstring m_aside;
    bool m_hadFile = false;
    bool m_placed = false;
};

// Wine runs its own build of a system program rather than a file of that name unless its
// overrides say otherwise; set while the object lives (Windows ignores the key).
class WineRunsTheFile {
public:
    explicit WineRunsTheFile(const wchar_t* program) : m_program(program) {
        RegSetKeyValueW(HKEY_CURRENT_USER, kOverrides, m_program, REG_SZ, L"native",
                        sizeof L"native");
    }
    ~WineRunsTheFile() { RegDeleteKeyValueW(HKEY_CURRENT_USER, kOverrides, m_program); }

private:
    static constexpr const wchar_t* kOverrides = L"Software\\Wine\\DllOverrides";
    const wchar_t* m_program;
};

// A new empty folder, made the current one while the object lives.
class CurrentTempFolder {
public:
    CurrentTempFolder() {
        wchar_t base[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, base);
        m_path = base + wintest::uniqueName(L"current");
        CreateDirectoryW(m_path.c_str(), nullptr);
        GetCurrentDirectoryW(MAX_PATH, m_previous);
        SetCurrentDirectoryW(m_path.c_str());
    }
    ~CurrentTempFolder() {
        SetCurrentDirectoryW(m_previous);
        RemoveDirectoryW(m_path.c_str());
    }
    const std::wstring& path() const { return m_path; }

private:
    std::wstring m_path;
    wchar_t m_previous[MAX_PATH] = {};
};

std::vector<std::string> lines(const std::wstring& path) {
    std::ifstream file(path.c_str());
    std::vector<std::string> all;
    for (std::string line; std::getline(file, line);) all.push_back(line);
    return all;
}

// The complete records in the folder (those whose last line is "end"), without that line.
// A folder the recorders write into, removed with what they wrote.
class RecordFolder {
public:
    explicit RecordFolder(std::wstring path) : m_path(std::move(path)) {
        m_made = CreateDirectoryW(m_path.c_str(), nullptr);
    }
    ~RecordFolder() {
        WIN32_FIND_DATAW found{};
        const HANDLE search = FindFirstFileW((m_path + L"\\*").c_str(), &found);
        if (search != INVALID_HANDLE_VALUE) {
            do DeleteFileW((m_path + L"\\" + found.cFileName).c_str());
            while (FindNextFileW(search, &found));
            FindClose(search);
        }
        RemoveDirectoryW(m_path.c_str());
    }
    const std::wstring& path() const { return m_path; }
    bool made() const { return m_made; }

private:
    std::wstring m_path;
    bool m_made = false;
};

std::vector<std::vector<std::string>> completeRecords(const std::wstring& folder) {
    std::vector<std::vector<std::string>> records;
    WIN32_FIND_DATAW found{};
    const HANDLE search = FindFirstFileW((folder + L"\\*.txt").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return records;
    do {
        std::vector<std::string> record = lines(folder + L"\\" + found.cFileName);
        if (record.empty() || record.back() != "end") continue;
        record.pop_back();
        records.push_back(record);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return records;
}

std::string lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return text;
}

}  // namespace

// Programs named netsh.exe in the program's folder and in the current folder are where a bare
// name would find them first; the rules must still go to the system's netsh.
TEST_CASE(rulesGoToTheSystemNetshOnePerProtocol) {
    const std::wstring system = beamlet::systemFolder();
    REQUIRE(!system.empty());
    CurrentTempFolder current;
    const PlacedRecorder systemNetsh(system + L"\\netsh.exe");
    const PlacedRecorder besideProgram(wintest::programFolder() + L"\\netsh.exe");
    const PlacedRecorder inCurrentFolder(current.path() + L"\\netsh.exe");
    REQUIRE(systemNetsh.placed() && besideProgram.placed() && inCurrentFolder.placed());

    const RecordFolder records(current.path() + L"\\records");
    REQUIRE(records.made());
    SetEnvironmentVariableW(L"BEAMLET_TEST_RECORD", records.path().c_str());
    const WineRunsTheFile override(L"netsh.exe");

    beamlet::openFirewallPorts(40000, 40001);
    std::vector<std::vector<std::string>> recorded;
    REQUIRE(wintest::pumpUntil(
        [&] {
            recorded = completeRecords(records.path());
            return recorded.size() == 2;
        },
        30000));
    const std::string netsh = lower(wintest::utf8(system + L"\\netsh.exe"));
    std::vector<std::vector<std::string>> arguments;
    for (const std::vector<std::string>& record : recorded) {
        CHECK_EQ(lower(record.front()), netsh);
        arguments.emplace_back(record.begin() + 1, record.end());
    }
    // The two are started without waiting, so either may finish first.
    std::sort(arguments.begin(), arguments.end(),
              [](const auto& a, const auto& b) { return a[7] < b[7]; });
    auto rule = [](const char* protocol, const char* port) {
        return std::vector<std::string>{
            "advfirewall", "firewall",     "add",    "rule", "name=Beamlet",
            "dir=in",      "action=allow", protocol, port,   "remoteip=localsubnet",
            "profile=any"};
    };
    CHECK_EQ(arguments[0], rule("protocol=TCP", "localport=40000"));
    CHECK_EQ(arguments[1], rule("protocol=UDP", "localport=40001"));
}

// The discovery port's rule: UDP, from the local subnet only; its name has a space and still
// arrives as one argument.
TEST_CASE(discoveryRuleIsUdpFromTheLocalSubnet) {
    const std::wstring system = beamlet::systemFolder();
    REQUIRE(!system.empty());
    CurrentTempFolder current;
    const PlacedRecorder systemNetsh(system + L"\\netsh.exe");
    REQUIRE(systemNetsh.placed());
    const RecordFolder records(current.path() + L"\\records");
    REQUIRE(records.made());
    SetEnvironmentVariableW(L"BEAMLET_TEST_RECORD", records.path().c_str());
    const WineRunsTheFile override(L"netsh.exe");

    beamlet::openDiscoveryFirewallPort(40002);
    std::vector<std::vector<std::string>> complete;
    REQUIRE(wintest::pumpUntil(
        [&] {
            complete = completeRecords(records.path());
            return complete.size() == 1;
        },
        30000));
    const std::vector<std::string>& recorded = complete.front();
    REQUIRE(!recorded.empty());
    CHECK_EQ(std::vector<std::string>(recorded.begin() + 1, recorded.end()),
             (std::vector<std::string>{"advfirewall", "firewall", "add", "rule",
                                       "name=Beamlet Discovery", "dir=in", "action=allow",
                                       "protocol=UDP", "localport=40002", "remoteip=localsubnet",
                                       "profile=any"}));
}
