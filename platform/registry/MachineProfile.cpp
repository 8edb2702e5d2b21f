/*
 * Turns section and entry names into registry paths and moves integers and texts between them and
 * the registry. A read builds its path with GetSectionPath, fetches type and bytes through ReadRaw
 * and QueryRaw, and lets ReadInt or ReadString judge them; the public getters only choose the
 * root. Writes of a value meet in WriteValue, which reads first and stores only a difference,
 * while deletions are handled in WriteProfileString. The only state is the two names, so changing
 * one redirects the next call. An empty path stands for an unusable address, and every route
 * checks for it before opening a key.
 */
#include "platform/registry/MachineProfile.h"

#include <cstring>
#include <optional>
#include <vector>

#include "platform/registry/RegKey.h"

namespace {

struct RawValue {
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
};

// Type and bytes of one value of an open key; nothing when it cannot be read.
std::optional<RawValue> QueryRaw(HKEY key, LPCTSTR entry) {
    // The value may change between asking its size and reading it: ask again then.
    for (;;) {
        RawValue value;
        DWORD size = 0;
        // Without a buffer the call gives only the type and the size needed.
        LONG r = RegQueryValueEx(key, entry, nullptr, &value.type, nullptr, &size);
        if (r != ERROR_SUCCESS) return std::nullopt;
        value.data.resize(size);
        r = RegQueryValueEx(key, entry, nullptr, &value.type, value.data.data(), &size);
        if (r == ERROR_MORE_DATA) continue;
        if (r != ERROR_SUCCESS) return std::nullopt;
        // The value may also have shrunk between the calls: if 12 bytes were announced and 8 read,
        // the last 4 are dropped here.
        value.data.resize(size);
        return value;
    }
}

std::optional<RawValue> ReadRaw(HKEY root, const CString& path, LPCTSTR entry) {
    // A null entry is turned away because the registry would take it for the key's default value;
    // an entry of "" does read that value.
    if (path.IsEmpty() || entry == nullptr) return std::nullopt;
    plat::RegKey key;
    if (key.Open(root, path.Str(), KEY_QUERY_VALUE) != ERROR_SUCCESS) return std::nullopt;
    return QueryRaw(key.Get(), entry);
}

// Looks at both layers together, so a key that only the machine-wide layer holds exists too.
bool KeyExists(const CString& path) {
    plat::RegKey key;
    return !path.IsEmpty() && key.Open(HKEY_LOCAL_MACHINE, path.Str(), KEY_QUERY_VALUE) == ERROR_SUCCESS;
}

}  // namespace

CMachineProfile::CMachineProfile(const CString& registryKey, const CString& profileName)
    : m_strRegistryKey(registryKey), m_strProfileName(profileName) {}

CString CMachineProfile::GetSectionPath(LPCTSTR section) const {
    // A null or empty section gives the empty path as well. Otherwise such a call would address
    // the profile key itself, above all its sections.
    if (m_strRegistryKey.IsEmpty() || m_strProfileName.IsEmpty() || section == nullptr || *section == '\0') {
        return CString();
    }
    return "software\\" + m_strRegistryKey + "\\" + m_strProfileName + "\\" + section;
}

int CMachineProfile::ReadInt(HKEY root, LPCTSTR section, LPCTSTR entry, int nDefault) const {
    const std::optional<RawValue> value = ReadRaw(root, GetSectionPath(section), entry);
    // Exactly four bytes are needed for the copy below; a REG_BINARY value of that size is
    // accepted, a longer or shorter one gives the default.
    if (!value || value->data.size() != sizeof(DWORD)) return nDefault;
    DWORD raw = 0;
    std::memcpy(&raw, value->data.data(), sizeof raw);
    // Undoes the cast in WriteProfileInt: -1 is stored as 0xFFFFFFFF and comes back as -1.
    return static_cast<int>(raw);
}

CString CMachineProfile::ReadString(HKEY root, LPCTSTR section, LPCTSTR entry, LPCTSTR lpszDefault) const {
    const std::optional<RawValue> value = ReadRaw(root, GetSectionPath(section), entry);
    if (!value || value->type != REG_SZ) return CString(lpszDefault);
    // The stored text ends at its first NUL.
    const auto* text = reinterpret_cast<const char*>(value->data.data());
    // The search is bounded by the data size, so bytes without a NUL are taken whole and never
    // read past.
    return CString(text, static_cast<int>(strnlen(text, value->data.size())));
}

int CMachineProfile::GetProfileInt(LPCTSTR section, LPCTSTR entry, int nDefault) const {
    return ReadInt(HKEY_LOCAL_MACHINE, section, entry, nDefault);
}

CString CMachineProfile::GetProfileString(LPCTSTR section, LPCTSTR entry, LPCTSTR lpszDefault) const {
    return ReadString(HKEY_LOCAL_MACHINE, section, entry, lpszDefault);
}

int CMachineProfile::GetMachineProfileInt(LPCTSTR section, LPCTSTR entry, int nDefault) const {
    return ReadInt(HKEY_LOCAL_MACHINE_SYSTEM_ONLY, section, entry, nDefault);
}

CString CMachineProfile::GetMachineProfileString(LPCTSTR section, LPCTSTR entry, LPCTSTR lpszDefault) const {
    return ReadString(HKEY_LOCAL_MACHINE_SYSTEM_ONLY, section, entry, lpszDefault);
}

BOOL CMachineProfile::WriteValue(LPCTSTR section, LPCTSTR entry, DWORD type, const BYTE* data, DWORD size) {
    const CString path = GetSectionPath(section);
    if (path.IsEmpty() || entry == nullptr) return FALSE;
    // Compares with the merged view, not the per-user layer alone. If the machine-wide value is 5
    // and nothing overrides it, writing 5 stores nothing; if the user's 7 covers it, writing 5
    // stores a 5 in the per-user layer.
    const std::optional<RawValue> current = ReadRaw(HKEY_LOCAL_MACHINE, path, entry);
    // The type counts too: the same four bytes held as REG_BINARY are written again as REG_DWORD.
    if (current && current->type == type && current->data.size() == size &&
        std::memcmp(current->data.data(), data, size) == 0) {
        return TRUE;
    }
    plat::RegKey key;
    if (key.Create(HKEY_LOCAL_MACHINE, path.Str(), KEY_QUERY_VALUE | KEY_SET_VALUE) != ERROR_SUCCESS) return FALSE;
    return RegSetValueEx(key.Get(), entry, 0, type, data, size) == ERROR_SUCCESS ? TRUE : FALSE;
}

BOOL CMachineProfile::WriteProfileInt(LPCTSTR section, LPCTSTR entry, int nValue) {
    const DWORD raw = static_cast<DWORD>(nValue);
    return WriteValue(section, entry, REG_DWORD, reinterpret_cast<const BYTE*>(&raw), sizeof raw);
}

BOOL CMachineProfile::WriteProfileString(LPCTSTR section, LPCTSTR entry, LPCTSTR lpszValue) {
    const CString path = GetSectionPath(section);
    // Needed before the deletion below: RegDeleteTree with an empty section name would clear the
    // whole profile key.
    if (path.IsEmpty()) return FALSE;
    // Tested before the text, so a null entry deletes the section whatever lpszValue is.
    if (entry == nullptr) {
        if (!KeyExists(path)) return TRUE;
        plat::RegKey parent;
        const CString parentPath = "software\\" + m_strRegistryKey + "\\" + m_strProfileName;
        // The parent is opened because RegDeleteTree removes a named subkey; called on the section
        // without a name it would empty the key but keep it.
        if (parent.Open(HKEY_LOCAL_MACHINE, parentPath.Str(), KEY_QUERY_VALUE | KEY_SET_VALUE) != ERROR_SUCCESS) {
            return FALSE;
        }
        // When the machine-wide layer also holds the section, the per-user part is removed and the
        // result is still FALSE. Deleting a single value below behaves the same way.
        return RegDeleteTree(parent.Get(), section) == ERROR_SUCCESS ? TRUE : FALSE;
    }
    if (lpszValue == nullptr) {
        if (!ReadRaw(HKEY_LOCAL_MACHINE, path, entry)) return TRUE;
        plat::RegKey key;
        if (key.Open(HKEY_LOCAL_MACHINE, path.Str(), KEY_QUERY_VALUE | KEY_SET_VALUE) != ERROR_SUCCESS) return FALSE;
        return RegDeleteValue(key.Get(), entry) == ERROR_SUCCESS ? TRUE : FALSE;
    }
    // Stored with its terminating NUL, as the registry reads a REG_SZ back.
    return WriteValue(section, entry, REG_SZ, reinterpret_cast<const BYTE*>(lpszValue),
                      static_cast<DWORD>(std::strlen(lpszValue) + 1));
}
