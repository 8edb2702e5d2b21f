#pragma once
// C++ convenience over the registry functions of Registry.h.

#include <string>
#include <vector>

#include "platform/registry/Registry.h"

namespace plat {

// Owns one open registry key and closes it on destruction. Value names "" are the
// default value. The Query functions leave `value` untouched unless they succeed; a
// value of another type gives ERROR_INVALID_DATA.
class RegKey {
public:
    RegKey() = default;
    ~RegKey() { Close(); }
    RegKey(RegKey&& other) noexcept : key_(other.Detach()) {}
    RegKey& operator=(RegKey&& other) noexcept;
    RegKey(const RegKey&) = delete;
    RegKey& operator=(const RegKey&) = delete;

    // Opens (or creates) parent\subKey, closing the key held before when it succeeds.
    LONG Open(HKEY parent, const std::string& subKey, REGSAM sam = KEY_READ);
    LONG Create(HKEY parent, const std::string& subKey, REGSAM sam = KEY_READ | KEY_WRITE,
                DWORD* disposition = nullptr);
    void Close();
    HKEY Detach();

    bool IsOpen() const { return key_ != nullptr; }
    HKEY Get() const { return key_; }

    LONG QueryString(const std::string& name, std::string& value) const;
    LONG QueryDword(const std::string& name, DWORD& value) const;
    LONG QueryBinary(const std::string& name, std::vector<BYTE>& value) const;

    // A REG_SZ text ends at its first NUL character.
    LONG SetString(const std::string& name, const std::string& value);
    LONG SetDword(const std::string& name, DWORD value);
    LONG SetBinary(const std::string& name, const std::vector<BYTE>& value);
    LONG DeleteValue(const std::string& name);
    LONG DeleteTree(const std::string& subKey);

    // Names in enumeration order; empty when the key cannot be read.
    std::vector<std::string> SubKeyNames() const;
    std::vector<std::string> ValueNames() const;

private:
    LONG QueryTyped(const std::string& name, DWORD type, std::vector<BYTE>& data) const;

    HKEY key_ = nullptr;
};

}  // namespace plat
