#include "platform/com/Registration.h"

#include <vector>

#include "platform/registry/Registry.h"

namespace plat::com {

namespace {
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

HRESULT RegSetText(const std::string& key, const std::string& name, const std::string& value) {
    Key h;
    LONG rc = RegCreateKeyEx(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                             nullptr, &h, nullptr);
    if (rc == ERROR_SUCCESS)
        rc = RegSetValueEx(h, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                           static_cast<DWORD>(value.size() + 1));
    return rc == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(static_cast<uint32_t>(rc));
}

HRESULT RegGetText(const std::string& key, const std::string& name, std::string& value) {
    value.clear();
    Key h;
    if (RegOpenKeyEx(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS) return REGDB_E_READREGDB;
    // One read into a buffer that holds any usual value (each read checks the registry's files
    // on disk, and class lookups are frequent: every module builds objects by class id); a second
    // one only for a longer value. The byte after the data stays 0.
    DWORD type = 0;
    std::vector<BYTE> buf(256);
    DWORD size = DWORD(buf.size() - 1);
    LONG rc = RegQueryValueEx(h, name.c_str(), nullptr, &type, buf.data(), &size);
    if (rc == ERROR_MORE_DATA && type == REG_SZ) {
        buf.assign(size + 1, 0);
        rc = RegQueryValueEx(h, name.c_str(), nullptr, &type, buf.data(), &size);
    }
    if (rc != ERROR_SUCCESS || type != REG_SZ) return REGDB_E_READREGDB;
    value.assign(reinterpret_cast<const char*>(buf.data()));
    return S_OK;
}

HRESULT RegRemoveTree(const std::string& key) {
    LONG rc = RegDeleteTree(HKEY_CLASSES_ROOT, key.c_str());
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

}  // namespace plat::com
