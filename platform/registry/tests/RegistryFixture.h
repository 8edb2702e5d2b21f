/*
 * Gives each registry test its own folders and points the registry at them through two environment
 * variables. SetUp creates the folders, sets the variables and then resets the registry cache;
 * TearDown resets the cache again and deletes the folders. The saved variables are put back when
 * the fixture object is destroyed, after TearDown. The helpers reach the same data either as raw
 * file text or through the registry functions.
 */
#pragma once
// Test fixture: a fresh temporary folder per test with a per-user and a machine-wide
// registry layer, selected through the environment.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/registry/Registry.h"

namespace regtest {

// A missing or unreadable file gives an empty string, not an error.
inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Replaces the whole content. The temporary stream closes at the end of the statement, so the text
// is on disk for the next call.
inline void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

inline bool Exists(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
}

// Restores one environment variable when the test ends.
class SavedEnv {
public:
    // Keeps the pointer to the name, so the name must outlive the object; string literals do. The
    // value is copied because a later setenv may invalidate what getenv returned.
    explicit SavedEnv(const char* name) : name_(name) {
        if (const char* v = std::getenv(name)) saved_ = v, had_ = true;
    }
    ~SavedEnv() {
        if (had_) {
            setenv(name_, saved_.c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }

private:
    const char* name_;
    std::string saved_;
    // Tells a variable that was unset from one set to an empty text, so that the destructor
    // restores the right one of the two.
    bool had_ = false;
};

class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/qzreg-XXXXXX";
        // mkdtemp replaces the X characters in tmpl with the name it chose, which is why tmpl has
        // to be a writable array.
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root_ = tmpl;
        user_ = root_ + "/user";
        machine_ = root_ + "/machine";
        // Only the machine-wide folder is made here. The per-user one stays missing, so a test
        // that puts a file there itself has to create the folder first.
        std::filesystem::create_directory(machine_);
        setenv("QZ_REGISTRY_DIR", user_.c_str(), 1);
        setenv("QZ_REGISTRY_MACHINE_DIR", machine_.c_str(), 1);
        // Needed after the variables change: folders and contents remembered from an earlier test
        // would otherwise stay in use.
        plat::ResetRegistryCache();
    }
    void TearDown() override {
        plat::ResetRegistryCache();
        std::error_code ec;
        // Read-only folders made by a test must become writable to be removed.
        std::filesystem::permissions(machine_, std::filesystem::perms::owner_all, ec);
        std::filesystem::remove_all(root_, ec);
    }

    std::string UserFile(const char* hive) const { return user_ + "/" + hive + ".reg"; }
    std::string MachineFile(const char* hive) const { return machine_ + "/" + hive + ".reg"; }

    // Sets a REG_SZ value at root\path, creating the key.
    static LONG SetText(HKEY root, const char* path, const char* name, const std::string& text) {
        HKEY key = nullptr;
        LONG r =
            RegCreateKeyEx(root, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key, nullptr);
        if (r != ERROR_SUCCESS) return r;
        // The size counts the terminating NUL, as is usual for REG_SZ.
        r = RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                          static_cast<DWORD>(text.size() + 1));
        RegCloseKey(key);
        return r;
    }

    // Reads a REG_SZ value at root\path; "<error N>" when it cannot be read.
    static std::string GetText(HKEY root, const char* path, const char* name) {
        HKEY key = nullptr;
        LONG r = RegOpenKeyEx(root, path, 0, KEY_READ, &key);
        if (r != ERROR_SUCCESS) return "<error " + std::to_string(r) + ">";
        char buf[512];
        DWORD size = sizeof buf;
        DWORD type = 0;
        r = RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buf), &size);
        RegCloseKey(key);
        if (r != ERROR_SUCCESS) return "<error " + std::to_string(r) + ">";
        if (type != REG_SZ) return "<type " + std::to_string(type) + ">";
        // The returned size includes the NUL, which is dropped here. A text that does not fit the
        // 512 bytes comes back as "<error N>" instead.
        return std::string(buf, size - 1);
    }

    std::string root_, user_, machine_;
    // These members are constructed before SetUp runs, so they capture the values from before the
    // fixture overwrites them.
    SavedEnv savedUser_{"QZ_REGISTRY_DIR"};
    SavedEnv savedMachine_{"QZ_REGISTRY_MACHINE_DIR"};
};

}  // namespace regtest
