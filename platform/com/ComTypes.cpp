/*
 * Turns HRESULTs into readable text, converts GUIDs to and from UTF-16 strings, and provides the
 * COM task allocator on top of malloc. Code names sit in one process-wide table behind a mutex,
 * shared by lookups and registrations. A GUID is formatted as narrow text by GuidToString,
 * widened, and then copied either into the caller's buffer or into a CoTaskMemAlloc block that the
 * caller must free. Parsing goes the other way: the UTF-16 text is narrowed and handed to
 * ParseGuid.
 */
#include "platform/com/ComTypes.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

#include "platform/base/CodePage.h"

namespace plat::com {
namespace {

// The mutex guards names once the table is built; the constructor fills the map without locking
// because no other thread can reach the object yet.
struct NameTable {
    std::mutex mutex;
    std::map<HRESULT, std::string> names;
    NameTable() {
        const std::pair<HRESULT, const char*> known[] = {
            {S_OK, "S_OK"},
            {S_FALSE, "S_FALSE"},
            {E_NOTIMPL, "E_NOTIMPL"},
            {E_NOINTERFACE, "E_NOINTERFACE"},
            {E_POINTER, "E_POINTER"},
            {E_ABORT, "E_ABORT"},
            {E_FAIL, "E_FAIL"},
            {E_UNEXPECTED, "E_UNEXPECTED"},
            {E_ACCESSDENIED, "E_ACCESSDENIED"},
            {E_HANDLE, "E_HANDLE"},
            {E_OUTOFMEMORY, "E_OUTOFMEMORY"},
            {E_INVALIDARG, "E_INVALIDARG"},
            {CLASS_E_NOAGGREGATION, "CLASS_E_NOAGGREGATION"},
            {CLASS_E_CLASSNOTAVAILABLE, "CLASS_E_CLASSNOTAVAILABLE"},
            {REGDB_E_READREGDB, "REGDB_E_READREGDB"},
            {REGDB_E_WRITEREGDB, "REGDB_E_WRITEREGDB"},
            {REGDB_E_CLASSNOTREG, "REGDB_E_CLASSNOTREG"},
            {REGDB_E_IIDNOTREG, "REGDB_E_IIDNOTREG"},
            {SELFREG_E_TYPELIB, "SELFREG_E_TYPELIB"},
            {SELFREG_E_CLASS, "SELFREG_E_CLASS"},
            {CO_E_NOTINITIALIZED, "CO_E_NOTINITIALIZED"},
            {CO_E_CLASSSTRING, "CO_E_CLASSSTRING"},
            {CO_E_DLLNOTFOUND, "CO_E_DLLNOTFOUND"},
            {CO_E_ERRORINDLL, "CO_E_ERRORINDLL"},
            {CO_E_OBJNOTCONNECTED, "CO_E_OBJNOTCONNECTED"},
            {RPC_E_CANTCALLOUT_INEXTERNALCALL, "RPC_E_CANTCALLOUT_INEXTERNALCALL"},
            {DISP_E_UNKNOWNINTERFACE, "DISP_E_UNKNOWNINTERFACE"},
            {DISP_E_MEMBERNOTFOUND, "DISP_E_MEMBERNOTFOUND"},
            {DISP_E_PARAMNOTFOUND, "DISP_E_PARAMNOTFOUND"},
            {DISP_E_TYPEMISMATCH, "DISP_E_TYPEMISMATCH"},
            {DISP_E_UNKNOWNNAME, "DISP_E_UNKNOWNNAME"},
            {DISP_E_NONAMEDARGS, "DISP_E_NONAMEDARGS"},
            {DISP_E_BADVARTYPE, "DISP_E_BADVARTYPE"},
            {DISP_E_EXCEPTION, "DISP_E_EXCEPTION"},
            {DISP_E_OVERFLOW, "DISP_E_OVERFLOW"},
            {DISP_E_BADINDEX, "DISP_E_BADINDEX"},
            {DISP_E_ARRAYISLOCKED, "DISP_E_ARRAYISLOCKED"},
            {DISP_E_BADPARAMCOUNT, "DISP_E_BADPARAMCOUNT"},
            {DISP_E_PARAMNOTOPTIONAL, "DISP_E_PARAMNOTOPTIONAL"},
            {TYPE_E_ELEMENTNOTFOUND, "TYPE_E_ELEMENTNOTFOUND"},
            {TYPE_E_LIBNOTREGISTERED, "TYPE_E_LIBNOTREGISTERED"},
            {TYPE_E_CANTLOADLIBRARY, "TYPE_E_CANTLOADLIBRARY"},
            {TYPE_E_REGISTRYACCESS, "TYPE_E_REGISTRYACCESS"},
        };
        for (const auto& [hr, name] : known) names[hr] = name;
    }
};

// The function-local static is built on first use, so codes can be registered even from static
// initializers in other source files, whatever order those run in.
NameTable& Names() {
    static NameTable table;
    return table;
}

}  // namespace

// Registering a code again replaces its earlier name, built-in ones included. The text is copied
// into the map, so name need not outlive the call, but it must not be null.
void RegisterHResultName(HRESULT hr, const char* name) {
    NameTable& t = Names();
    std::lock_guard lock(t.mutex);
    t.names[hr] = name;
}

std::string HResultText(HRESULT hr) {
    char buf[16];
    // The cast gives %X the unsigned value it expects; the result takes 10 characters plus the
    // terminator.
    std::snprintf(buf, sizeof buf, "0x%08X", static_cast<unsigned>(hr));
    std::string text = buf;
    NameTable& t = Names();
    // Held while the name is appended, since a concurrent registration could change the stored
    // string. An unnamed code yields the hex number alone.
    std::lock_guard lock(t.mutex);
    if (auto it = t.names.find(hr); it != t.names.end()) text += " (" + it->second + ")";
    return text;
}

std::string GuidToString(const GUID& g) {
    // The text is 38 characters long, 39 with its terminator.
    char buf[40];
    std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                  static_cast<unsigned>(g.Data1), g.Data2, g.Data3, g.Data4[0], g.Data4[1], g.Data4[2],
                  g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
    return buf;
}

}  // namespace plat::com

namespace {
std::u16string Utf16(const std::string& s) { return plat::Utf16FromUtf8(s); }

std::string Narrow(LPCOLESTR s) {
    if (!s) return {};
    return plat::Utf8FromUtf16(std::u16string_view(s));
}

// Hands out a terminated copy that the caller owns. The size is in bytes: a 38-character GUID text
// takes (38 + 1) * 2 = 78. When allocation fails, *out is left null.
HRESULT CopyToTaskMem(const std::u16string& s, LPOLESTR* out) {
    if (!out) return E_INVALIDARG;
    *out = static_cast<LPOLESTR>(CoTaskMemAlloc((s.size() + 1) * sizeof(OLECHAR)));
    if (!*out) return E_OUTOFMEMORY;
    std::memcpy(*out, s.c_str(), (s.size() + 1) * sizeof(OLECHAR));
    return S_OK;
}
}  // namespace

// cchMax counts characters including the terminator, so at least 39 are needed. A null or shorter
// buffer is left untouched and gives 0; success returns 39.
int StringFromGUID2(REFGUID rguid, LPOLESTR lpsz, int cchMax) {
    const std::u16string s = Utf16(plat::com::GuidToString(rguid));
    if (!lpsz || cchMax < static_cast<int>(s.size()) + 1) return 0;
    std::memcpy(lpsz, s.c_str(), (s.size() + 1) * sizeof(OLECHAR));
    return static_cast<int>(s.size()) + 1;
}

HRESULT StringFromCLSID(REFCLSID rclsid, LPOLESTR* lplpsz) {
    return CopyToTaskMem(Utf16(plat::com::GuidToString(rclsid)), lplpsz);
}

HRESULT StringFromIID(REFIID riid, LPOLESTR* lplpsz) { return StringFromCLSID(riid, lplpsz); }

HRESULT CLSIDFromString(LPCOLESTR lpsz, CLSID* pclsid) {
    if (!pclsid) return E_INVALIDARG;
    const std::string s = Narrow(lpsz);
    // ParseGuid also accepts the 36-character form without braces; the length test rules that out
    // here. Null text arrives as an empty string and fails the same test. ParseGuid leaves its
    // output alone on failure, hence the explicit reset.
    if (s.size() != 38 || !plat::com::ParseGuid(s, *pclsid)) {
        *pclsid = GUID_NULL;
        return CO_E_CLASSSTRING;
    }
    return S_OK;
}

HRESULT IIDFromString(LPCOLESTR lpsz, IID* piid) {
    HRESULT hr = CLSIDFromString(lpsz, piid);
    // Malformed text is reported as E_INVALIDARG for IIDs; the output has still been set to
    // GUID_NULL.
    return hr == CO_E_CLASSSTRING ? E_INVALIDARG : hr;
}

// malloc(0) may return null, which callers such as CopyToTaskMem would take for lack of memory, so
// at least one byte is requested.
void* CoTaskMemAlloc(size_t cb) { return std::malloc(cb ? cb : 1); }
// A size of 0 shrinks the block to one byte, because realloc with 0 may free it. On failure null
// is returned and the old block stays valid.
void* CoTaskMemRealloc(void* pv, size_t cb) { return std::realloc(pv, cb ? cb : 1); }
void CoTaskMemFree(void* pv) { std::free(pv); }
