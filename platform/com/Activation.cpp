/*
 * Turns a class id or ProgID into a live object. A ProgID is first resolved to a class id;
 * CoGetClassObject then searches the objects registered in this process, and after them the
 * registry for a library path, which LoadServer opens and asks for its class object. One
 * process-wide State holds the open libraries and the registered objects, guarded by a single
 * mutex. Libraries stay open until CoFreeUnusedLibraries finds them willing to go.
 */
#include "platform/com/Activation.h"

#include <dlfcn.h>

#include <map>
#include <mutex>
#include <vector>

#include "platform/base/CodePage.h"
#include "platform/com/Registration.h"

namespace {

using GetClassObjectFn = HRESULT (*)(REFCLSID, REFIID, void**);
using CanUnloadFn = HRESULT (*)();

// canUnload may be null, as that export is optional; getClassObject is set in every entry that
// reaches the table.
struct LoadedServer {
    void* handle = nullptr;
    GetClassObjectFn getClassObject = nullptr;
    CanUnloadFn canUnload = nullptr;
};

struct RegisteredObject {
    DWORD cookie;
    CLSID clsid;
    // Holds a reference, taken in CoRegisterClassObject and given back in CoRevokeClassObject.
    IUnknown* object;
    DWORD context;
};

struct State {
    // Recursive because foreign code runs while it is held: QueryInterface of a registered object,
    // or the initializers of a library being opened, may call back into activation on the same
    // thread.
    std::recursive_mutex mutex;
    // Keyed by the path exactly as given; each entry owns one dlopen reference.
    std::map<std::string, LoadedServer> servers;
    std::vector<RegisteredObject> objects;
    DWORD nextCookie = 1;
};

// Built on first use, so it is ready even for calls made during static initialization.
State& S() {
    static State s;
    return s;
}

// Loads (once) the server library at path; the handle stays until CoFreeUnusedLibraries.
HRESULT LoadServer(const std::string& path, LoadedServer& out) {
    State& s = S();
    std::lock_guard lock(s.mutex);
    if (auto it = s.servers.find(path); it != s.servers.end()) {
        out = it->second;
        return S_OK;
    }
    // RTLD_NOW makes unresolved functions fail here and not in the middle of a later call.
    // RTLD_LOCAL keeps a server's symbols to itself, which matters as all servers export the same
    // names.
    void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!h) return CO_E_DLLNOTFOUND;
    LoadedServer srv;
    srv.handle = h;
    srv.getClassObject = reinterpret_cast<GetClassObjectFn>(dlsym(h, "DllGetClassObject"));
    srv.canUnload = reinterpret_cast<CanUnloadFn>(dlsym(h, "DllCanUnloadNow"));
    // A library without the entry point is closed and not remembered, so the next request tries it
    // afresh.
    if (!srv.getClassObject) {
        dlclose(h);
        return CO_E_ERRORINDLL;
    }
    s.servers[path] = srv;
    out = srv;
    return S_OK;
}

std::string ClsidKey(REFCLSID clsid) { return "CLSID\\" + plat::com::GuidToString(clsid); }

}  // namespace

// These three keep no state, so activation works without them and calls need not balance.
HRESULT CoInitialize(void*) { return S_OK; }
HRESULT CoInitializeEx(void*, DWORD) { return S_OK; }
void CoUninitialize() {}

HRESULT CoGetClassObject(REFCLSID rclsid, DWORD ctx, void*, REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    {
        State& s = S();
        std::lock_guard lock(s.mutex);
        // One shared context bit is enough: an object registered with CLSCTX_LOCAL_SERVER (0x4) is
        // found by CLSCTX_ALL (0x17) but not by CLSCTX_INPROC_SERVER (0x1). The first match
        // decides, even if its QueryInterface fails; the registry is not tried then.
        for (const RegisteredObject& o : s.objects)
            if (o.clsid == rclsid && (o.context & ctx)) return o.object->QueryInterface(riid, ppv);
    }
    std::string path;
    const std::string key = ClsidKey(rclsid);
    // The in-process entry wins when the context allows both kinds. The read results are not
    // checked; an empty path stands for "not registered".
    if (ctx & (CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER))
        plat::com::RegGetText(key + "\\InprocServer32", "", path);
    // A local server is a library too, loaded into this process.
    if (path.empty() && (ctx & CLSCTX_LOCAL_SERVER)) plat::com::RegGetText(key + "\\LocalServer32", "Library", path);
    if (path.empty()) return REGDB_E_CLASSNOTREG;
    LoadedServer srv;
    HRESULT hr = LoadServer(path, srv);
    if (FAILED(hr)) return hr;
    return srv.getClassObject(rclsid, riid, ppv);
}

HRESULT CoCreateInstance(REFCLSID rclsid, IUnknown* outer, DWORD ctx, REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    IClassFactory* factory = nullptr;
    HRESULT hr = CoGetClassObject(rclsid, ctx, nullptr, IClassFactory::iid, reinterpret_cast<void**>(&factory));
    if (FAILED(hr)) return hr;
    hr = factory->CreateInstance(outer, riid, ppv);
    // The factory was needed only for this call; the created object carries its own reference.
    factory->Release();
    return hr;
}

HRESULT CoRegisterClassObject(REFCLSID rclsid, IUnknown* pUnk, DWORD ctx, DWORD, DWORD* cookie) {
    if (!pUnk || !cookie) return E_INVALIDARG;
    State& s = S();
    std::lock_guard lock(s.mutex);
    // Keeps the object alive until it is revoked. Registering a class twice is allowed: both
    // entries stay, and the earlier one is found first.
    pUnk->AddRef();
    *cookie = s.nextCookie++;
    s.objects.push_back({*cookie, rclsid, pUnk, ctx});
    return S_OK;
}

HRESULT CoRevokeClassObject(DWORD cookie) {
    IUnknown* obj = nullptr;
    {
        State& s = S();
        std::lock_guard lock(s.mutex);
        for (auto it = s.objects.begin(); it != s.objects.end(); ++it) {
            if (it->cookie != cookie) continue;
            obj = it->object;
            s.objects.erase(it);
            break;
        }
    }
    if (!obj) return E_INVALIDARG;
    // Released after the lock is dropped, since the last Release may run the object's destructor.
    // An unknown or already revoked cookie ends above with E_INVALIDARG.
    obj->Release();
    return S_OK;
}

void CoFreeUnusedLibraries() {
    // A library's unload answer runs its own code and locks (it may close what its clients left
    // behind): it is asked without the activation lock, which every activation needs. The
    // libraries are out of the table meanwhile; an activation that comes then opens its library
    // again, which keeps it loaded whatever the answer.
    std::map<std::string, LoadedServer> asked;
    {
        State& s = S();
        std::lock_guard lock(s.mutex);
        asked.swap(s.servers);
    }
    for (auto& [path, server] : asked) {
        // A server without DllCanUnloadNow cannot be asked, so it stays loaded and goes back into
        // the table.
        if (server.canUnload && server.canUnload() == S_OK) {
            dlclose(server.handle);
            continue;
        }
        State& s = S();
        std::lock_guard lock(s.mutex);
        // Opened again meanwhile: the table's entry holds a reference of its own.
        if (!s.servers.emplace(path, server).second) dlclose(server.handle);
    }
}

HRESULT CLSIDFromProgID(LPCOLESTR lpszProgID, CLSID* lpclsid) {
    if (!lpszProgID || !lpclsid) return E_INVALIDARG;
    return plat::com::ClsidFromProgId(plat::Utf8FromUtf16(std::u16string_view(lpszProgID)), *lpclsid);
}

HRESULT ProgIDFromCLSID(REFCLSID clsid, LPOLESTR* out) {
    if (!out) return E_INVALIDARG;
    *out = nullptr;
    std::string progId;
    // An empty ProgID text counts as no registration.
    if (FAILED(plat::com::RegGetText(ClsidKey(clsid) + "\\ProgID", "", progId)) || progId.empty())
        return REGDB_E_CLASSNOTREG;
    const std::u16string w = plat::Utf16FromUtf8(progId);
    *out = static_cast<LPOLESTR>(CoTaskMemAlloc((w.size() + 1) * sizeof(OLECHAR)));
    if (!*out) return E_OUTOFMEMORY;
    // Copies the terminator too: a ProgID of 3 characters takes 4 units.
    std::copy(w.c_str(), w.c_str() + w.size() + 1, *out);
    return S_OK;
}

namespace plat::com {

HRESULT ClsidFromProgId(const std::string& progId, CLSID& clsid) {
    clsid = GUID_NULL;
    // A backslash would reach into a deeper registry key, so such a name is refused before any
    // lookup.
    if (progId.empty() || progId.find('\\') != std::string::npos) return REGDB_E_CLASSNOTREG;
    std::string text;
    if (FAILED(RegGetText(progId + "\\CLSID", "", text))) return REGDB_E_CLASSNOTREG;
    // Told apart from a missing ProgID: the entry exists, but its text is not a class id.
    if (!ParseGuid(text, clsid)) return CO_E_CLASSSTRING;
    return S_OK;
}

HRESULT CreateInstanceByProgId(const std::string& progId, REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    CLSID clsid;
    HRESULT hr = ClsidFromProgId(progId, clsid);
    if (FAILED(hr)) return hr;
    return CoCreateInstance(clsid, nullptr, CLSCTX_ALL, riid, ppv);
}

// Compares the path literally, so another spelling of the same file answers false. So does a
// library that CoFreeUnusedLibraries is just asking, as it is out of the table.
bool IsServerLoaded(const std::string& path) {
    State& s = S();
    std::lock_guard lock(s.mutex);
    return s.servers.count(path) > 0;
}

}  // namespace plat::com
