// Test support: registers an in-process server in the test's registry with the regsvr tool, as
// an installation does. The tool comes from QZ_REGSVR, the library from the named variable.
// Header only.
#pragma once

#include <cstdlib>
#include <string>

#include "platform/com/Dispatch.h"
#include "platform/registry/Registry.h"

namespace qz::testing {

inline std::string EnvPath(const char* name) {
    const char* p = std::getenv(name);
    return p ? p : "";
}

// The exit code of "regsvr [-u] <library>"; -1 when the tool or the library is not named.
inline int Regsvr(const std::string& library, bool unregister = false) {
    const std::string tool = EnvPath("QZ_REGSVR");
    if (tool.empty() || library.empty()) return -1;
    const std::string command = tool + (unregister ? " -u " : " ") + library + " >/dev/null 2>&1";
    const int rc = std::system(command.c_str());
    plat::ResetRegistryCache();
    plat::com::ResetTypeLibCache();
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

}  // namespace qz::testing
