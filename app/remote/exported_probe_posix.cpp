#include "remote/exported_probe.h"

#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>

namespace beamlet {

ExportedProbe findExportedProbe(const char* name) noexcept {
    if (void* symbol = dlsym(RTLD_DEFAULT, name)) return reinterpret_cast<ExportedProbe>(symbol);

    // A program linked without exporting to the process's scope may still carry the symbol
    // in its file. The handle stays open: the function is used for the life of the process.
    char path[PATH_MAX];
    if (!realpath("/proc/self/exe", path)) return nullptr;
    void* self = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!self) return nullptr;
    if (void* symbol = dlsym(self, name)) return reinterpret_cast<ExportedProbe>(symbol);
    dlclose(self);
    return nullptr;
}

}  // namespace beamlet
