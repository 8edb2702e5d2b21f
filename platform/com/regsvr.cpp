// Registers or unregisters an in-process server: loads the library and calls its
// DllRegisterServer or DllUnregisterServer.
//   regsvr [-u] library.so
#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/com/ComTypes.h"

// The exit code tells the outcome: 0 success, 1 the entry point failed, 2 no path given, 3 library
// not loaded, 4 entry point not found. With several paths the last one counts.
int main(int argc, char** argv) {
    bool unregister = false;
    const char* path = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-u") == 0 || std::strcmp(argv[i], "/u") == 0) unregister = true;
        else path = argv[i];
    }
    if (!path) {
        std::fprintf(stderr, "usage: regsvr [-u] library\n");
        return 2;
    }
    // RTLD_NOW resolves undefined functions at load, so a missing one is reported here instead of
    // breaking off a half-done registration.
    void* h = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!h) {
        std::fprintf(stderr, "regsvr: cannot load %s: %s\n", path, dlerror());
        return 3;
    }
    const char* entry = unregister ? "DllUnregisterServer" : "DllRegisterServer";
    auto fn = reinterpret_cast<HRESULT (*)()>(dlsym(h, entry));
    if (!fn) {
        std::fprintf(stderr, "regsvr: %s has no %s\n", path, entry);
        dlclose(h);
        return 4;
    }
    const HRESULT hr = fn();
    // Only negative results fail; S_FALSE, for example, counts as success.
    if (FAILED(hr)) {
        std::fprintf(stderr, "regsvr: %s in %s failed: %s\n", entry, path, plat::com::HResultText(hr).c_str());
        dlclose(h);
        return 1;
    }
    std::printf("%s in %s succeeded.\n", entry, path);
    dlclose(h);
    return 0;
}
