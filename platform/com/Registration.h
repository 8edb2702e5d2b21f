// Small helpers over HKEY_CLASSES_ROOT for registration code; results are HRESULTs.
#pragma once

#include <string>
#include <vector>

#include "platform/com/ComTypes.h"

namespace plat::com {
// Creates the key (and its parents) and sets a REG_SZ value ("" is the default value).
HRESULT RegSetText(const std::string& key, const std::string& name, const std::string& value);
// Creates the key without values.
HRESULT RegMakeKey(const std::string& key);
// Reads a REG_SZ value; REGDB_E_READREGDB when the key or value is missing.
HRESULT RegGetText(const std::string& key, const std::string& name, std::string& value);
// Removes a key with everything below it; a missing key is not an error.
HRESULT RegRemoveTree(const std::string& key);
// Number of subkeys, 0 for a missing key.
unsigned RegSubKeyCount(const std::string& key);

// A key below a root ("" the root itself, "a\\b" deeper) with one text value ("" the default
// value), or without a value when `value` is false.
struct RegTextEntry {
    std::string subKey;
    std::string name;
    std::string text;
    bool value = true;
};
// Whether the root key and everything below it are exactly these keys (with the keys on their
// paths) and text values, nothing more: names as they were written, values of type REG_SZ.
bool RegTreeHolds(const std::string& root, const std::vector<RegTextEntry>& entries);
// Replaces the root key whole by these keys and values, unless it holds exactly them already
// (the registry file is then not written at all). The first call that fails ends it.
HRESULT RegReplaceTree(const std::string& root, const std::vector<RegTextEntry>& entries);
}  // namespace plat::com
