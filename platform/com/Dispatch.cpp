/*
 * Answers IDispatch calls from interface tables and maintains the registry entries of the type
 * libraries that publish those interfaces. Type info requests, name lookup and invocation pass
 * through EnsureLibLoaded, so an interface whose library is unregistered fails before its members
 * are searched. Successful checks are remembered in a mutex-guarded, process-wide map. Registering
 * or unregistering a library changes the registry and then empties that map, so later calls read
 * the registry again. TableTypeInfo offers the same lookup and invocation through ITypeInfo by
 * forwarding to the free functions.
 */
#include "platform/com/Dispatch.h"

#include <cstring>
#include <map>
#include <mutex>

#include "platform/base/CodePage.h"
#include "platform/com/Registration.h"

namespace plat::com {

namespace {

// Folds ASCII letters only, without regard to locale; other characters must match exactly.
// Comparing lengths first keeps both indexes in range.
bool EqualNoCase(std::u16string_view a, const char* b) {
    const size_t n = std::strlen(b);
    if (a.size() != n) return false;
    for (size_t i = 0; i < n; ++i) {
        char16_t x = a[i];
        char y = b[i];
        if (x >= u'A' && x <= u'Z') x = static_cast<char16_t>(x - u'A' + u'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != static_cast<unsigned char>(y)) return false;
    }
    return true;
}

// Cached outcome of loading each type library's registration.
struct LibCache {
    std::mutex mutex;
    // Keyed by the address of the TypeLibInfo, not its libid, so two copies of one description are
    // checked separately.
    std::map<const TypeLibInfo*, HRESULT> loaded;
};
LibCache& Cache() {
    static LibCache c;
    return c;
}

// ITypeInfo over an interface table.
class TableTypeInfo final : public PlainObject<ITypeInfo> {
public:
    explicit TableTypeInfo(const InterfaceInfo& info) : m_info(info) {}

    HRESULT GetGuid(GUID* pguid) override {
        if (!pguid) return E_POINTER;
        *pguid = m_info.iid;
        return S_OK;
    }
    HRESULT GetFuncCount(UINT* pcFuncs) override {
        if (!pcFuncs) return E_POINTER;
        *pcFuncs = static_cast<UINT>(m_info.memberCount);
        return S_OK;
    }
    HRESULT GetDocumentation(MEMBERID memid, BSTR* name, BSTR* doc, DWORD* helpContext, BSTR* helpFile) override {
        const char* n = nullptr;
        const char* d = nullptr;
        // -1 asks about the interface itself rather than one of its members.
        if (memid == -1) {
            n = m_info.name;
            d = m_info.helpString;
        } else if (const DispMember* m = FindMember(m_info, memid)) {
            n = m->name;
            d = m->helpString;
        } else {
            return TYPE_E_ELEMENTNOTFOUND;
        }
        // Each output is optional. A missing name becomes an empty string, while missing help text
        // becomes a null BSTR; the caller frees what it receives.
        if (name) *name = BstrFromUtf8(n ? n : "");
        if (doc) *doc = d ? BstrFromUtf8(d) : nullptr;
        if (helpContext) *helpContext = 0;
        if (helpFile) *helpFile = nullptr;
        return S_OK;
    }
    HRESULT GetIDsOfNames(LPOLESTR* names, UINT cNames, MEMBERID* ids) override {
        return DispGetIDsOfNames(m_info, names, cNames, ids);
    }
    HRESULT Invoke(void* instance, MEMBERID memid, WORD flags, DISPPARAMS* params, VARIANT* result,
                   EXCEPINFO* excep, UINT* argErr) override {
        return DispInvoke(m_info, instance, memid, flags, params, result, excep, argErr);
    }

private:
    // Held by reference, so the table must outlive every type info object built on it.
    const InterfaceInfo& m_info;
};

HRESULT EnsureLibLoaded(const InterfaceInfo& info) {
    // An interface without a library needs no registration.
    if (!info.lib) return S_OK;
    return LoadRegTypeLibInfo(*info.lib);
}

}  // namespace

const DispMember* FindMember(const InterfaceInfo& info, DISPID id) {
    for (size_t i = 0; i < info.memberCount; ++i)
        if (info.members[i].dispid == id) return &info.members[i];
    return nullptr;
}

const DispMember* FindMember(const InterfaceInfo& info, std::u16string_view name) {
    for (size_t i = 0; i < info.memberCount; ++i)
        if (EqualNoCase(name, info.members[i].name)) return &info.members[i];
    return nullptr;
}

HRESULT DispGetTypeInfo(const InterfaceInfo& info, UINT iTInfo, ITypeInfo** ppTInfo) {
    if (!ppTInfo) return E_POINTER;
    *ppTInfo = nullptr;
    // Each interface has a single type info, at index 0.
    if (iTInfo != 0) return DISP_E_BADINDEX;
    HRESULT hr = EnsureLibLoaded(info);
    if (FAILED(hr)) return hr;
    auto* ti = new TableTypeInfo(info);
    // Takes a reference before the pointer is handed out; the caller releases it.
    ti->AddRef();
    *ppTInfo = ti;
    return S_OK;
}

HRESULT DispGetIDsOfNames(const InterfaceInfo& info, LPOLESTR* names, UINT cNames, DISPID* ids) {
    if (!names || !ids) return E_POINTER;
    HRESULT hr = EnsureLibLoaded(info);
    if (FAILED(hr)) return hr;
    if (cNames == 0) return E_INVALIDARG;
    // Only the member name is looked up; further names (named arguments) are unknown.
    HRESULT result = S_OK;
    const DispMember* m = names[0] ? FindMember(info, std::u16string_view(names[0])) : nullptr;
    ids[0] = m ? m->dispid : DISPID_UNKNOWN;
    if (!m) result = DISP_E_UNKNOWNNAME;
    // Any extra name makes the whole call return DISP_E_UNKNOWNNAME, yet ids[0] still holds the
    // member's id if that was found.
    for (UINT i = 1; i < cNames; ++i) {
        ids[i] = DISPID_UNKNOWN;
        result = DISP_E_UNKNOWNNAME;
    }
    return result;
}

HRESULT DispInvoke(const InterfaceInfo& info, void* self, DISPID id, WORD flags, DISPPARAMS* params,
                   VARIANT* result, EXCEPINFO*, UINT* argErr) {
    HRESULT hr = EnsureLibLoaded(info);
    if (FAILED(hr)) return hr;
    const DispMember* m = FindMember(info, id);
    if (!m) return DISP_E_MEMBERNOTFOUND;
    if (params && params->cNamedArgs > 0) {
        // Only the named argument of a property put is understood.
        const bool put = (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0;
        // A put may carry its value unnamed or under DISPID_PROPERTYPUT; any other named argument
        // is refused, since the invokers read arguments by position.
        if (!put || params->cNamedArgs != 1 || params->rgdispidNamedArgs[0] != DISPID_PROPERTYPUT)
            return DISP_E_NONAMEDARGS;
    }
    // Only resets the type tag and does not free old contents, so the caller must pass a result
    // that owns nothing. It also leaves the result empty if the invoker fails or returns no value.
    if (result) VariantInit(result);
    return m->invoke(self, flags, params, result, argErr);
}

HRESULT CoerceTo(const VARIANT& src, VARTYPE vt, VARIANT& dst) {
    // dst is initialized, not cleared: anything it owned before would leak. After success the
    // caller must clear it.
    VariantInit(&dst);
    return VariantChangeType(&dst, &src, 0, vt);
}

// ---------------------------------------------------------------------------------------------
// Type library registration

namespace {
std::string LibKey(const TypeLibInfo& lib) {
    char ver[32];
    // Version numbers are written in hexadecimal, so version 1.10 is stored under "1.a".
    std::snprintf(ver, sizeof ver, "%x.%x", lib.major, lib.minor);
    return "TypeLib\\" + GuidToString(lib.libid) + "\\" + ver;
}

std::string Folder(const std::string& path) {
    // "/opt/app/model.so" gives "/opt/app"; a bare file name gives ".".
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}
}  // namespace

HRESULT RegisterTypeLibInfo(const TypeLibInfo& lib, const std::string& path) {
    const std::string key = LibKey(lib);
    HRESULT hr = RegSetText(key, "", lib.helpString);
    if (SUCCEEDED(hr)) hr = RegSetText(key + "\\0\\linux", "", path);
    if (SUCCEEDED(hr)) hr = RegSetText(key + "\\FLAGS", "", "0");
    if (SUCCEEDED(hr)) hr = RegSetText(key + "\\HELPDIR", "", Folder(path));
    char ver[32];
    std::snprintf(ver, sizeof ver, "%x.%x", lib.major, lib.minor);
    // The loop stops at the first failure; keys already written stay in place.
    for (size_t i = 0; SUCCEEDED(hr) && i < lib.interfaceCount; ++i) {
        const InterfaceInfo& itf = *lib.interfaces[i];
        const std::string ik = "Interface\\" + GuidToString(itf.iid);
        hr = RegSetText(ik, "", itf.name);
        if (SUCCEEDED(hr)) hr = RegSetText(ik + "\\TypeLib", "", GuidToString(lib.libid));
        if (SUCCEEDED(hr)) hr = RegSetText(ik + "\\TypeLib", "Version", ver);
    }
    // Runs after a failure too, because some keys may have changed by then.
    ResetTypeLibCache();
    // Success codes other than S_OK are folded into S_OK.
    return FAILED(hr) ? hr : S_OK;
}

HRESULT UnRegisterTypeLibInfo(const TypeLibInfo& lib) {
    HRESULT first = S_OK;
    auto note = [&first](HRESULT hr) {
        if (FAILED(hr) && SUCCEEDED(first)) first = hr;
    };
    for (size_t i = 0; i < lib.interfaceCount; ++i)
        note(RegRemoveTree("Interface\\" + GuidToString(lib.interfaces[i]->iid)));
    note(RegRemoveTree(LibKey(lib)));
    // The library's key goes when no other version is left below it.
    const std::string libKey = "TypeLib\\" + GuidToString(lib.libid);
    // Must follow the removal of this version's key, which would otherwise be counted as a
    // remaining subkey.
    if (RegSubKeyCount(libKey) == 0) note(RegRemoveTree(libKey));
    ResetTypeLibCache();
    return first;
}

// Checks that a non-empty library path is stored in the registry; the file itself is not opened.
HRESULT LoadRegTypeLibInfo(const TypeLibInfo& lib) {
    LibCache& c = Cache();
    {
        std::lock_guard lock(c.mutex);
        // Only a cached success is reused. A cached failure is checked again, so a library
        // registered later by another process is noticed without a reset; a removal elsewhere is
        // not noticed until the cache is reset.
        if (auto it = c.loaded.find(&lib); it != c.loaded.end() && SUCCEEDED(it->second)) return it->second;
    }
    std::string path;
    const HRESULT hr = SUCCEEDED(RegGetText(LibKey(lib) + "\\0\\linux", "", path)) && !path.empty()
                           ? S_OK
                           : TYPE_E_LIBNOTREGISTERED;
    // The lock is not held during the registry read, so two threads may both miss, both read and
    // store under the same key.
    std::lock_guard lock(c.mutex);
    c.loaded[&lib] = hr;
    return hr;
}

void ResetTypeLibCache() {
    LibCache& c = Cache();
    // The mutex is not recursive, so this must not be called with it already held.
    std::lock_guard lock(c.mutex);
    c.loaded.clear();
}

}  // namespace plat::com
