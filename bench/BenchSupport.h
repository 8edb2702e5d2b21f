#pragma once
// What the benchmarks share: a private registry with FdtModel registered in it (every module
// owns an FdtParameter), and the time since a start.

#include <dlfcn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <time.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "platform/com/Dispatch.h"
#include "platform/registry/Registry.h"

namespace bench {

// Points the registry at a new folder under /tmp (its path in `dir`, for the caller to remove)
// and registers FdtModel from `fdtModelPath` there; false when that failed.
inline bool RegisterFdtModel(const char* fdtModelPath, std::string& dir) {
    char tmpl[] = "/tmp/qz-bench-XXXXXX";
    if (mkdtemp(tmpl) == nullptr) return false;
    dir = tmpl;
    std::filesystem::create_directories(dir + "/user");
    std::filesystem::create_directories(dir + "/machine");
    setenv("QZ_REGISTRY_DIR", (dir + "/user").c_str(), 1);
    setenv("QZ_REGISTRY_MACHINE_DIR", (dir + "/machine").c_str(), 1);
    plat::ResetRegistryCache();
    plat::com::ResetTypeLibCache();
    void* h = dlopen(fdtModelPath, RTLD_NOW | RTLD_LOCAL);
    if (h == nullptr) return false;
    auto reg = reinterpret_cast<HRESULT (*)()>(dlsym(h, "DllRegisterServer"));
    const bool ok = reg != nullptr && SUCCEEDED(reg());
    dlclose(h);
    return ok;
}

inline double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The CPU time (user and system) the process has taken so far, in seconds: on a loaded machine
// it shows what the code itself costs where the wall time also holds the waits for a processor.
// The CPU time the process took so far, in user space and in the kernel (its system calls: file
// writes, syncs, renames, the registry's checks of its files).
struct CpuSplit {
    double user = 0;
    double sys = 0;
};
inline CpuSplit ProcessCpuSplit() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return {double(u.ru_utime.tv_sec) + double(u.ru_utime.tv_usec) / 1e6,
            double(u.ru_stime.tv_sec) + double(u.ru_stime.tv_usec) / 1e6};
}

inline double ProcessCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

}  // namespace bench
