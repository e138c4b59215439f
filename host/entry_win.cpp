// Plain Win32 on purpose: this file is also compiled by a cross compiler without Qt.
// The Windows entry of a GUI program: the command line arrives as UTF-16 and goes on in UTF-8.
#include "program_main.h"
#include "utf8_from_utf16.h"

#include <windows.h>

#include <shellapi.h>

#include <string>
#include <vector>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    std::vector<std::string> arguments{"beamlet"};
    int count = 0;
    if (LPWSTR* list = CommandLineToArgvW(GetCommandLineW(), &count)) {
        // Element 0 is the program's path, which Qt reads again itself.
        for (int i = 1; i < count; ++i)
            arguments.push_back(beamlet::utf8FromUtf16(reinterpret_cast<const char16_t*>(list[i])));
        LocalFree(list);
    }
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    return beamlet::beamletMain(static_cast<int>(arguments.size()), argv.data());
}
