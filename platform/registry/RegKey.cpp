/*
 * Wraps the registry functions in an object that owns one key handle and offers typed access to
 * its values. Open and Create obtain the new handle first and only then give up the old one. The
 * typed reads all go through QueryTyped, which checks the type and copes with values that change
 * meanwhile, and both name lists come from EnumNames. The handle is the only state; null means no
 * key is held, and calls made then return the registry's error.
 */
#include "platform/registry/RegKey.h"

#include <utility>

namespace plat {

namespace {

// Collects names from an enumeration call (index, buffer, size in/out), growing the
// buffer when a name does not fit.
template <class EnumFn>
std::vector<std::string> EnumNames(EnumFn enumerate) {
    std::vector<std::string> names;
    std::string buffer(256, '\0');
    for (DWORD index = 0;;) {
        // Set anew each round, because the call overwrites it with the length of the name or the
        // size it needs.
        DWORD cch = static_cast<DWORD>(buffer.size());
        const LONG r = enumerate(index, buffer.data(), &cch);
        if (r == ERROR_MORE_DATA) {
            // cch now holds the size needed, NUL included: a name of 300 characters sets it to
            // 301, and the same index is tried again with the larger buffer.
            buffer.resize(cch);
            continue;
        }
        // The normal end, ERROR_NO_MORE_ITEMS, and a failure both stop here with the names
        // gathered so far.
        if (r != ERROR_SUCCESS) return names;
        names.emplace_back(buffer.data(), cch);
        ++index;
    }
}

}  // namespace

RegKey& RegKey::operator=(RegKey&& other) noexcept {
    // Without this test, moving a key onto itself would close it and leave it empty.
    if (this != &other) {
        Close();
        key_ = other.Detach();
    }
    return *this;
}

LONG RegKey::Open(HKEY parent, const std::string& subKey, REGSAM sam) {
    HKEY opened = nullptr;
    const LONG r = RegOpenKeyEx(parent, subKey.c_str(), 0, sam, &opened);
    if (r == ERROR_SUCCESS) {
        // The old key is closed only after the open, so a failure keeps it, and parent may be this
        // object's own handle when stepping down to a subkey.
        Close();
        key_ = opened;
    }
    return r;
}

LONG RegKey::Create(HKEY parent, const std::string& subKey, REGSAM sam, DWORD* disposition) {
    HKEY created = nullptr;
    const LONG r = RegCreateKeyEx(parent, subKey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, sam, nullptr, &created,
                                  disposition);
    if (r == ERROR_SUCCESS) {
        Close();
        key_ = created;
    }
    return r;
}

void RegKey::Close() {
    if (key_) RegCloseKey(key_);
    // Cleared so that a second Close, or the destructor after it, does not close the same handle
    // again.
    key_ = nullptr;
}

// Passes ownership to the caller, who must close the handle.
HKEY RegKey::Detach() { return std::exchange(key_, nullptr); }

LONG RegKey::QueryTyped(const std::string& name, DWORD type, std::vector<BYTE>& data) const {
    // The value may change between asking its size and reading it: ask again then.
    for (;;) {
        DWORD actualType = 0;
        DWORD size = 0;
        LONG r = RegQueryValueEx(key_, name.c_str(), nullptr, &actualType, nullptr, &size);
        if (r != ERROR_SUCCESS) return r;
        if (actualType != type) return ERROR_INVALID_DATA;
        std::vector<BYTE> buffer(size);
        r = RegQueryValueEx(key_, name.c_str(), nullptr, &actualType, buffer.data(), &size);
        if (r == ERROR_MORE_DATA) continue;
        if (r != ERROR_SUCCESS) return r;
        // Checked a second time, since the value may have been replaced by one of another type
        // between the two calls.
        if (actualType != type) return ERROR_INVALID_DATA;
        buffer.resize(size);
        data = std::move(buffer);
        return ERROR_SUCCESS;
    }
}

LONG RegKey::QueryString(const std::string& name, std::string& value) const {
    std::vector<BYTE> data;
    const LONG r = QueryTyped(name, REG_SZ, data);
    // Relies on the registry returning each REG_SZ with its NUL, so data has at least one byte; an
    // empty text arrives as that byte alone.
    if (r == ERROR_SUCCESS) value.assign(data.begin(), data.end() - 1);  // without the NUL
    return r;
}

LONG RegKey::QueryDword(const std::string& name, DWORD& value) const {
    std::vector<BYTE> data;
    LONG r = QueryTyped(name, REG_DWORD, data);
    // QueryTyped checks the type but not the size, and the copy below has room for exactly four
    // bytes.
    if (r == ERROR_SUCCESS && data.size() != sizeof(DWORD)) r = ERROR_INVALID_DATA;
    if (r == ERROR_SUCCESS) std::copy(data.begin(), data.end(), reinterpret_cast<BYTE*>(&value));
    return r;
}

LONG RegKey::QueryBinary(const std::string& name, std::vector<BYTE>& value) const {
    return QueryTyped(name, REG_BINARY, value);
}

LONG RegKey::SetString(const std::string& name, const std::string& value) {
    // The size counts the NUL: "abc" is passed as 4 bytes.
    return RegSetValueEx(key_, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                         static_cast<DWORD>(value.size() + 1));
}

LONG RegKey::SetDword(const std::string& name, DWORD value) {
    return RegSetValueEx(key_, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
}

LONG RegKey::SetBinary(const std::string& name, const std::vector<BYTE>& value) {
    // An empty vector may give a null pointer, which RegSetValueEx accepts when the size is 0.
    return RegSetValueEx(key_, name.c_str(), 0, REG_BINARY, value.data(), static_cast<DWORD>(value.size()));
}

LONG RegKey::DeleteValue(const std::string& name) { return RegDeleteValue(key_, name.c_str()); }

// With an empty subKey the key itself stays and only its values and subkeys are removed.
LONG RegKey::DeleteTree(const std::string& subKey) { return RegDeleteTree(key_, subKey.c_str()); }

std::vector<std::string> RegKey::SubKeyNames() const {
    // Needs a key opened with KEY_ENUMERATE_SUB_KEYS, whereas ValueNames needs KEY_QUERY_VALUE;
    // without the right the list is empty.
    return EnumNames([this](DWORD index, char* name, DWORD* cch) {
        return RegEnumKeyEx(key_, index, name, cch, nullptr, nullptr, nullptr, nullptr);
    });
}

std::vector<std::string> RegKey::ValueNames() const {
    return EnumNames([this](DWORD index, char* name, DWORD* cch) {
        return RegEnumValue(key_, index, name, cch, nullptr, nullptr, nullptr, nullptr);
    });
}

}  // namespace plat
