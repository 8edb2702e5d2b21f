/*
 * Finds the class id of the frame's registration component in the registry and creates the
 * component from it. CreateRegisterComp relies on RegisterCompClsid, which in turn walks the keys
 * through OpenFdtKey. A failure at any of these steps leaves as a _com_error, so a returned key,
 * class id or pointer means that the whole path succeeded.
 */
#include "fdt/FrameRegistry.h"

namespace fdt {

namespace {

[[noreturn]] void RegistryFailed(LONG status) { _com_issue_error(HRESULT_FROM_WIN32(DWORD(status))); }

}  // namespace

plat::RegKey OpenFdtKey(std::initializer_list<const char*> below) {
    HKEY parent = HKEY_LOCAL_MACHINE;
    plat::RegKey current;
    auto step = [&](const char* name) {
        // parent is the handle held by current, so the child is opened into a separate object
        // before current is replaced.
        plat::RegKey next;
        if (const LONG status = next.Open(parent, name, KEY_READ); status != ERROR_SUCCESS) RegistryFailed(status);
        current = std::move(next);
        parent = current.Get();
    };
    for (const char* name : kFrameRegistryKeys) step(name);
    for (const char* name : below) step(name);
    return current;
}

CLSID RegisterCompClsid() {
    plat::RegKey key = OpenFdtKey({kActiveVersionKey});
    std::string text;
    if (const LONG status = key.QueryString(kRegisterCompValue, text); status != ERROR_SUCCESS) RegistryFailed(status);
    // The frame's value is read into a buffer of 2000 bytes.
    if (text.size() >= 1000) text.resize(999);
    CLSID clsid;
    if (!plat::com::ParseGuid(text, clsid)) _com_issue_error(CO_E_CLASSSTRING);
    return clsid;
}

IFbRegisterCompPtr CreateRegisterComp() {
    const CLSID clsid = RegisterCompClsid();
    IFbRegisterCompPtr component;
    plat::com::Check(
        component.CreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER));
    return component;
}

}  // namespace fdt
