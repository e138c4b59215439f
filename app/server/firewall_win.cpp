// Plain Win32 on purpose: this file is also compiled by a cross compiler without Qt.
#include "server/firewall_arguments.h"

#include <windows.h>

#include <string>

namespace beamlet {

namespace {

// One argument quoted the way CommandLineToArgvW splits it back.
std::wstring quoteArgument(const std::string& argument) {
    std::wstring wide(argument.begin(), argument.end());  // the arguments are ASCII
    if (!wide.empty() && wide.find_first_of(L" \t\"") == std::wstring::npos) return wide;
    std::wstring quoted = L"\"";
    size_t backslashes = 0;
    for (const wchar_t c : wide) {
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

}  // namespace

// Declared in firewall.h as (quint16, quint16); quint16 is unsigned short.
void openFirewallPorts(unsigned short httpPort, unsigned short udpPort) {
    std::string program = kFirewallProgram;
    std::wstring commandLine(program.begin(), program.end());
    for (const std::string& argument : firewallArgumentList(httpPort, udpPort))
        commandLine += L' ' + quoteArgument(argument);

    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    // Not waited for: the rule is best effort and needs rights the user may not have.
    if (CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW,
                       nullptr, nullptr, &startup, &process)) {
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
}

}  // namespace beamlet
