// Small helpers over HKEY_CLASSES_ROOT for registration code; results are HRESULTs.
#pragma once

#include <string>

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
}  // namespace plat::com
