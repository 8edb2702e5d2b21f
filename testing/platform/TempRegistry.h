// Test fixture: points the file-backed registry at fresh temporary folders for the lifetime of
// the object and removes them afterwards.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/registry/Registry.h"

namespace qz::testing {

// Keeps the earlier values of two environment variables, points them at the user and machine
// folders below one new root, and puts them back on destruction. The registry cache is reset after
// each switch, so the variables must be in place before the reset. The environment belongs to the
// whole process, so two overlapping objects must end in reverse order of creation.
class TempRegistry {
public:
    TempRegistry() {
        char tmpl[] = "/tmp/qz-registry-XXXXXX";
        const char* dir = mkdtemp(tmpl);
        m_root = dir ? dir : "";
        std::filesystem::create_directories(m_root + "/user");
        std::filesystem::create_directories(m_root + "/machine");
        Save("QZ_REGISTRY_DIR", m_oldUser, m_hadUser);
        Save("QZ_REGISTRY_MACHINE_DIR", m_oldMachine, m_hadMachine);
        setenv("QZ_REGISTRY_DIR", UserDir().c_str(), 1);
        setenv("QZ_REGISTRY_MACHINE_DIR", MachineDir().c_str(), 1);
        plat::ResetRegistryCache();
    }
    ~TempRegistry() {
        Restore("QZ_REGISTRY_DIR", m_oldUser, m_hadUser);
        Restore("QZ_REGISTRY_MACHINE_DIR", m_oldMachine, m_hadMachine);
        plat::ResetRegistryCache();
        // With an error code, a failed removal does not throw; an exception leaving a destructor
        // would end the program.
        std::error_code ec;
        std::filesystem::remove_all(m_root, ec);
    }
    TempRegistry(const TempRegistry&) = delete;
    TempRegistry& operator=(const TempRegistry&) = delete;

    std::string UserDir() const { return m_root + "/user"; }
    std::string MachineDir() const { return m_root + "/machine"; }

private:
    static void Save(const char* name, std::string& value, bool& had) {
        const char* v = std::getenv(name);
        // Tells an unset variable from an empty one, so that Restore can unset it again.
        had = v != nullptr;
        if (v) value = v;
    }
    static void Restore(const char* name, const std::string& value, bool had) {
        if (had) setenv(name, value.c_str(), 1);
        else unsetenv(name);
    }

    std::string m_root;
    std::string m_oldUser, m_oldMachine;
    bool m_hadUser = false, m_hadMachine = false;
};

}  // namespace qz::testing
