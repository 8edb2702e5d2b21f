#pragma once
// The frame's own registry below HKEY_LOCAL_MACHINE "Software\FDT applications\FdtRegistry",
// where a component that registers itself with the frame finds the frame's registration
// component ("ActiveVersion", value "RegisterCompCLSID": its class id as text).
//
// Failures are thrown as _com_error: a key or value that cannot be read as
// HRESULT_FROM_WIN32 of the registry's status (a missing key 0x80070002), a text that is no
// class id as CO_E_CLASSSTRING, a component that cannot be created as its creation's HRESULT.

#include <initializer_list>

#include "fdt/FdtModel.h"
#include "platform/registry/RegKey.h"

namespace fdt {

inline constexpr const char* kFrameRegistryKeys[] = {"Software", "FDT applications", "FdtRegistry"};
inline constexpr const char* kActiveVersionKey = "ActiveVersion";
inline constexpr const char* kRegisterCompValue = "RegisterCompCLSID";

// Opens the frame's registry key and the keys below it, one level at a time, for reading.
plat::RegKey OpenFdtKey(std::initializer_list<const char*> below);

// The class id of the frame's registration component (the text is read as at most 999
// characters).
CLSID RegisterCompClsid();

// The frame's registration component, created by that class id in any server context.
IFbRegisterCompPtr CreateRegisterComp();

}  // namespace fdt
