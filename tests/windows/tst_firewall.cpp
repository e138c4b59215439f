// windows-test-sources: app/server/firewall_win.cpp app/server/firewall_arguments.cpp
// windows-test-sources: app/core/system_folder_win.cpp
//
// The firewall rule's command as Windows starts it: the system's netsh, by its full path, with the
// ten arguments. A recording stand-in takes the place of netsh in this throwaway Wine prefix.

#include "core/system_folder_win.h"

#include "check.h"
#include "desk.h"
#include "helper_process.h"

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

std::string lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return text;
}

}  // namespace

// Programs named netsh.exe in the program's folder and in the current folder are where a bare
// name would find them first; the rule must still go to the system's netsh.
TEST_CASE(ruleGoesToTheSystemNetshWithTheTenArguments) {
    const std::wstring system = beamlet::systemFolder();
    REQUIRE(!system.empty());
    CurrentTempFolder current;
    const PlacedRecorder systemNetsh(system + L"\\netsh.exe");
    const PlacedRecorder besideProgram(wintest::programFolder() + L"\\netsh.exe");
    const PlacedRecorder inCurrentFolder(current.path() + L"\\netsh.exe");
    REQUIRE(systemNetsh.placed() && besideProgram.placed() && inCurrentFolder.placed());

    const std::wstring record = current.path() + L"\\record.txt";
    SetEnvironmentVariableW(L"BEAMLET_TEST_RECORD", record.c_str());
    const WineRunsTheFile override(L"netsh.exe");

    beamlet::openFirewallPorts(40000, 40001);
    REQUIRE(wintest::pumpUntil(
        [&] { return GetFileAttributesW(record.c_str()) != INVALID_FILE_ATTRIBUTES; }, 30000));

    const std::vector<std::string> recorded = lines(record);
    DeleteFileW(record.c_str());
    REQUIRE(!recorded.empty());
    CHECK_EQ(lower(recorded.front()), lower(wintest::utf8(system + L"\\netsh.exe")));
    CHECK_EQ(std::vector<std::string>(recorded.begin() + 1, recorded.end()),
             (std::vector<std::string>{"advfirewall", "firewall", "add", "rule", "name=Tessaro",
                                       "dir=in", "action=allow", "protocol=TCP",
                                       "localport=40000,40001", "profile=any"}));
}

// The discovery port's rule: UDP, from the local subnet only; its name has a space and still
// arrives as one argument.
TEST_CASE(discoveryRuleIsUdpFromTheLocalSubnet) {
    const std::wstring system = beamlet::systemFolder();
    REQUIRE(!system.empty());
    CurrentTempFolder current;
    const PlacedRecorder systemNetsh(system + L"\\netsh.exe");
    REQUIRE(systemNetsh.placed());
    const std::wstring record = current.path() + L"\\record.txt";
    SetEnvironmentVariableW(L"BEAMLET_TEST_RECORD", record.c_str());
    const WineRunsTheFile override(L"netsh.exe");

    beamlet::openDiscoveryFirewallPort(40002);
    REQUIRE(wintest::pumpUntil(
        [&] { return GetFileAttributesW(record.c_str()) != INVALID_FILE_ATTRIBUTES; }, 30000));

    const std::vector<std::string> recorded = lines(record);
    DeleteFileW(record.c_str());
    REQUIRE(!recorded.empty());
    CHECK_EQ(std::vector<std::string>(recorded.begin() + 1, recorded.end()),
             (std::vector<std::string>{"advfirewall", "firewall", "add", "rule",
                                       "name=Tessaro Discovery", "dir=in", "action=allow",
                                       "protocol=UDP", "localport=40002", "remoteip=localsubnet",
                                       "profile=any"}));
}
