#include "remote/x11_api.h"

#include <dlfcn.h>

namespace beamlet::x11 {

namespace {

int ignoreErrors(Display*, XErrorEvent*) {
    return 0;
}

const Api* load() {
    const struct {
        const char* tag;
        const char* file;
    } files[] = {{"X11", "libX11.so.6"},
                 {"Xtst", "libXtst.so.6"},
                 {"Xfixes", "libXfixes.so.3"},
                 {"Xext", "libXext.so.6"}};
    void* handles[4] = {};
    for (int i = 0; i < 4; ++i) {
        handles[i] = dlopen(files[i].file, RTLD_NOW | RTLD_LOCAL);
        if (!handles[i]) return nullptr;  // kept open if found: the process uses them to the end
    }
    const auto handleOf = [&](const char* tag) -> void* {
        for (int i = 0; i < 4; ++i)
            if (__builtin_strcmp(files[i].tag, tag) == 0) return handles[i];
        return nullptr;
    };
    static Api api;
#define BEAMLET_X11_RESOLVE(library, name)                                             \
    api.name = reinterpret_cast<decltype(api.name)>(dlsym(handleOf(#library), #name)); \
    if (!api.name) return nullptr;
    BEAMLET_X11_FUNCTIONS(BEAMLET_X11_RESOLVE)
#undef BEAMLET_X11_RESOLVE
    api.XSetErrorHandler(ignoreErrors);
    return &api;
}

}  // namespace

const Api* api() {
    static const Api* loaded = load();
    return loaded;
}

}  // namespace beamlet::x11
