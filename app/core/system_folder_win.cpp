#include "core/system_folder_win.h"

#include <windows.h>

namespace beamlet {

std::wstring systemFolder() {
    std::wstring folder(MAX_PATH, L'\0');
    // Too small a buffer answers the size needed, terminator included.
    UINT length = GetSystemDirectoryW(folder.data(), UINT(folder.size()));
    if (length >= folder.size()) {
        folder.resize(length);
        length = GetSystemDirectoryW(folder.data(), UINT(folder.size()));
    }
    if (length == 0 || length >= folder.size()) return {};
    folder.resize(length);
    return folder;
}

}  // namespace beamlet
