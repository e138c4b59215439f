// Plain Win32 on purpose: this file is also compiled by a cross compiler without Qt.
#include "core/system_folder_win.h"
#include "server/firewall_arguments.h"

#include <windows.h>

#include <string>

namespace beamlet {

namespace {

// One argument quoted the way CommandLineToArgvW splits it back.
std::wstring quoteArgument(const std::wstring& argument) {
    if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring::npos)
        return argument;
    std::wstring quoted = L"\"";
    size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted.push_back(c);
    }
    quoted.append(backslashes * 2, L'\\');
    quoted.push_back(L'"');
    return quoted;
}

std::wstring widen(const std::string& ascii) {
    return std::wstring(ascii.begin(), ascii.end());
}

// Starts netsh from the system folder with these arguments, without waiting for it.
void startNetsh(const std::vector<std::string>& arguments) {
    const std::wstring folder = systemFolder();
    if (folder.empty()) return;
    const std::wstring program = folder + L'\\' + widen(kFirewallProgram) + L".exe";
    std::wstring commandLine = quoteArgument(program);
    for (const std::string& argument : arguments)
        commandLine += L' ' + quoteArgument(widen(argument));  // the arguments are ASCII

    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    // Not waited for: the rules are best effort and need rights the user may not have.
    if (CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                       CREATE_NO_WINDOW, nullptr, nullptr, &startup, &process)) {
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
}

}  // namespace

// Declared in firewall.h as (quint16, quint16); quint16 is unsigned short.
void openFirewallPorts(unsigned short httpPort, unsigned short udpPort) {
    for (const std::vector<std::string>& rule : firewallRuleArgumentLists(httpPort, udpPort))
        startNetsh(rule);
}

void openDiscoveryFirewallPort(unsigned short discoveryPort) {
    startNetsh(discoveryFirewallArgumentList(discoveryPort));
}

}  // namespace beamlet
