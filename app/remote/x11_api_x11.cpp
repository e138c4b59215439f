/*
 * Opens four X libraries and fills a table of function pointers from them, all or nothing. The
 * first api() call runs load(), which opens the libraries, has resolve() look up each entry
 * through findInLibraries, and only then installs the error handler. The outcome, null included,
 * is kept for the process, so a failure is not retried.
 */
#include "remote/x11_api.h"

#include <dlfcn.h>

#include <cstring>

namespace beamlet::x11 {

namespace {

int ignoreErrors(Display*, XErrorEvent*) {
    return 0;
}

struct Library {
    const char* tag;
    const char* file;
    void* handle = nullptr;
};

void* findInLibraries(const char* library, const char* name, void* context) {
    for (Library* it = static_cast<Library*>(context); it->tag; ++it)
        if (std::strcmp(it->tag, library) == 0) return dlsym(it->handle, name);
    return nullptr;
}

const Api* load() {
    Library libraries[] = {{"X11", "libX11.so.6"},
                           {"Xtst", "libXtst.so.6"},
                           {"Xfixes", "libXfixes.so.3"},
                           {"Xext", "libXext.so.6"},
                           {nullptr, nullptr}};
    for (Library* it = libraries; it->tag; ++it) {
        it->handle = dlopen(it->file, RTLD_NOW | RTLD_LOCAL);
        if (!it->handle) return nullptr;  // kept open if found: the process uses them to the end
    }
    // Static because the returned pointer outlives this call; the libraries array is needed only
    // while resolve() runs.
    static Api api;
    if (!resolve(api, findInLibraries, libraries)) return nullptr;
    api.XSetErrorHandler(ignoreErrors);
    return &api;
}

}  // namespace

bool resolve(Api& table, SymbolLookup lookup, void* context) {
#define BEAMLET_X11_RESOLVE(library, name)                                                 \
    table.name = reinterpret_cast<decltype(table.name)>(lookup(#library, #name, context)); \
    if (!table.name) return false;
    BEAMLET_X11_FUNCTIONS(BEAMLET_X11_RESOLVE)
#undef BEAMLET_X11_RESOLVE
    return true;
}

const Api* api() {
    static const Api* loaded = load();
    return loaded;
}

}  // namespace beamlet::x11
