#include "remote/exported_probe.h"

#include <windows.h>

namespace beamlet {

ExportedProbe findExportedProbe(const char* name) noexcept {
    if (HMODULE program = GetModuleHandleW(nullptr)) {
        if (FARPROC symbol = GetProcAddress(program, name))
            return reinterpret_cast<ExportedProbe>(reinterpret_cast<void*>(symbol));
    }

    // The program's file opened as a library, kept open for the life of the process.
    wchar_t path[MAX_PATH + 1] = {};
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return nullptr;
    HMODULE self = LoadLibraryW(path);
    if (!self) return nullptr;
    if (FARPROC symbol = GetProcAddress(self, name))
        return reinterpret_cast<ExportedProbe>(reinterpret_cast<void*>(symbol));
    FreeLibrary(self);
    return nullptr;
}

}  // namespace beamlet
