/*
 * Reads, writes and compares registration entries under HKEY_CLASSES_ROOT. The single-key
 * functions each open their own handle, which closes on return, so no state is kept between calls.
 * RegReplaceTree sits on top: it asks RegTreeHolds whether the registry already matches, and only
 * otherwise removes the root and writes the entries back one by one.
 */
#include "platform/com/Registration.h"

#include <cstring>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "platform/registry/Registry.h"

namespace plat::com {

namespace {
// Owns one registry handle and closes it on every return path. operator& hands out the raw slot
// without closing what it holds, so open into a Key only once.
class Key {
public:
    ~Key() {
        if (m_h) RegCloseKey(m_h);
    }
    HKEY* operator&() { return &m_h; }
    operator HKEY() const { return m_h; }

private:
    HKEY m_h = nullptr;
};
}  // namespace

HRESULT RegMakeKey(const std::string& key) {
    Key h;
    LONG rc = RegCreateKeyEx(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                             nullptr, &h, nullptr);
    return rc == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(static_cast<uint32_t>(rc));
}

// An existing key is opened rather than recreated, so its other values stay.
HRESULT RegSetText(const std::string& key, const std::string& name, const std::string& value) {
    Key h;
    LONG rc = RegCreateKeyEx(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                             nullptr, &h, nullptr);
    // The size counts the closing NUL: "abc" is stored as 4 bytes.
    if (rc == ERROR_SUCCESS)
        rc = RegSetValueEx(h, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                           static_cast<DWORD>(value.size() + 1));
    return rc == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(static_cast<uint32_t>(rc));
}

// Every failure, a value of another type included, gives the same error and leaves `value` empty,
// since it is cleared first.
HRESULT RegGetText(const std::string& key, const std::string& name, std::string& value) {
    value.clear();
    Key h;
    if (RegOpenKeyEx(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS) return REGDB_E_READREGDB;
    // One read into a buffer that holds any usual value (each read checks the registry's files
    // on disk, and class lookups are frequent: every module builds objects by class id); a second
    // one only for a longer value. The byte after the data stays 0.
    DWORD type = 0;
    std::vector<BYTE> buf(256);
    // Offers 255 of the 256 bytes, so the last stays 0 and ends the text even if the stored data
    // has no NUL.
    DWORD size = DWORD(buf.size() - 1);
    LONG rc = RegQueryValueEx(h, name.c_str(), nullptr, &type, buf.data(), &size);
    if (rc == ERROR_MORE_DATA && type == REG_SZ) {
        // After ERROR_MORE_DATA `size` holds the bytes needed; one more is allocated for the
        // closing 0.
        buf.assign(size + 1, 0);
        rc = RegQueryValueEx(h, name.c_str(), nullptr, &type, buf.data(), &size);
    }
    if (rc != ERROR_SUCCESS || type != REG_SZ) return REGDB_E_READREGDB;
    value.assign(reinterpret_cast<const char*>(buf.data()));
    return S_OK;
}

HRESULT RegRemoveTree(const std::string& key) {
    LONG rc = RegDeleteTree(HKEY_CLASSES_ROOT, key.c_str());
    // A missing key counts as removed, which lets RegReplaceTree run on a first registration.
    if (rc == ERROR_SUCCESS || rc == ERROR_FILE_NOT_FOUND) return S_OK;
    return HRESULT_FROM_WIN32(static_cast<uint32_t>(rc));
}

unsigned RegSubKeyCount(const std::string& key) {
    Key h;
    if (RegOpenKeyEx(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS) return 0;
    DWORD subKeys = 0;
    if (RegQueryInfoKey(h, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                        nullptr) != ERROR_SUCCESS)
        return 0;
    return subKeys;
}

namespace {

// Leaves out the backslash when either side is empty, so an entry for the root itself ("") yields
// the root path unchanged.
std::string Join(const std::string& key, const std::string& sub) {
    if (key.empty()) return sub;
    return sub.empty() ? key : key + "\\" + sub;
}

// Sorted containers make the comparison independent of entry order and enumeration order.
struct Tree {
    std::set<std::string> keys;                                     // below the root, "" the root
    std::map<std::pair<std::string, std::string>, std::string> texts;  // (key, name) -> text
};

// Reads the key and everything below it; false when something is not a text value or could not
// be read whole.
bool ReadTree(HKEY parent, const std::string& path, const std::string& sub, Tree& tree) {
    Key h;
    if (RegOpenKeyEx(parent, path.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS) return false;
    tree.keys.insert(sub);
    char name[1024];
    std::vector<BYTE> data(4096);
    for (DWORD i = 0;; ++i) {
        // Both sizes are reset on each turn because the call overwrites them with the lengths it
        // found.
        DWORD cch = sizeof name;
        DWORD type = 0;
        DWORD size = DWORD(data.size());
        const LONG rc = RegEnumValue(h, i, name, &cch, nullptr, &type, data.data(), &size);
        if (rc == ERROR_NO_MORE_ITEMS) break;
        // Data over 4096 bytes ends here too, so such a tree never counts as matching.
        if (rc != ERROR_SUCCESS || type != REG_SZ) return false;
        const char* text = reinterpret_cast<const char*>(data.data());
        // strnlen drops the stored NUL, so the text compares equal to the entry's string.
        tree.texts[{sub, name}] = std::string(text, strnlen(text, size));
    }
    for (DWORD i = 0;; ++i) {
        DWORD cch = sizeof name;
        const LONG rc = RegEnumKeyEx(h, i, name, &cch, nullptr, nullptr, nullptr, nullptr);
        if (rc == ERROR_NO_MORE_ITEMS) break;
        if (rc != ERROR_SUCCESS || !ReadTree(h, name, Join(sub, name), tree)) return false;
    }
    return true;
}

}  // namespace

bool RegTreeHolds(const std::string& root, const std::vector<RegTextEntry>& entries) {
    Tree want;
    want.keys.insert("");
    for (const RegTextEntry& e : entries) {
        // Adds the parent keys that creating a deep key brings along: "a\\b\\c" gives "a" and
        // "a\\b" here, the full path below.
        for (size_t at = e.subKey.find('\\'); at != std::string::npos; at = e.subKey.find('\\', at + 1)) {
            want.keys.insert(e.subKey.substr(0, at));
        }
        want.keys.insert(e.subKey);
        // For a repeated key and name the last text wins, as it does when RegReplaceTree writes
        // them in order.
        if (e.value) want.texts[{e.subKey, e.name}] = e.text;
    }
    Tree have;
    if (!ReadTree(HKEY_CLASSES_ROOT, root, "", have)) return false;
    return have.keys == want.keys && have.texts == want.texts;
}

HRESULT RegReplaceTree(const std::string& root, const std::vector<RegTextEntry>& entries) {
    if (RegTreeHolds(root, entries)) return S_OK;
    // Removing first gets rid of keys and values no longer listed; a later failure leaves the tree
    // partly written.
    HRESULT hr = RegRemoveTree(root);
    for (size_t i = 0; SUCCEEDED(hr) && i < entries.size(); ++i) {
        const RegTextEntry& e = entries[i];
        hr = e.value ? RegSetText(Join(root, e.subKey), e.name, e.text) : RegMakeKey(Join(root, e.subKey));
    }
    return hr;
}

}  // namespace plat::com
