// The DTM object as a COM server: registry entries, the single-use class object and the shell
// services of the program.

#include <dlfcn.h>
#include <unistd.h>

#include "app/App.h"
#include "dtm/DtmObject.h"
#include "dtm/DtmRegistration.h"
#include "platform/base/Trace.h"
#include "platform/com/Registration.h"

namespace {

// CLASS_E_CLASSNOTAVAILABLE: the process made its one DTM object already.
constexpr HRESULT kOneObjectMade = CLASS_E_CLASSNOTAVAILABLE;

const plat::com::ClassEntry& Entry() { return app::DtmClassEntry(); }

plat::com::ComModule g_module(&app::DtmClassEntry(), 1, &app::StationDtmTypeLib());

std::string AppIdText() { return plat::com::GuidToString(app::APPID_StationDtm); }

// A class object: it makes the process's one DTM object and refuses every later request, so that
// one process serves one station instance. The decision is the process's (its application
// object's), not the class object's: every class object handed out (the registered one, each of
// the module library's) refuses once one of them has made the object, also after that object
// has gone. No aggregation.
class DtmClassFactory final : public plat::com::PlainObject<IClassFactory> {
public:
    HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
        if (ppv == nullptr) return E_POINTER;
        *ppv = nullptr;
        if (outer != nullptr) return CLASS_E_NOAGGREGATION;
        CQelRemoteDTMApp* app = GetApp();
        if (app != nullptr && app->HasMadeDtmObject()) {
            TraceMessage(5, nullptr, 0,
                         "DtmClassFactory::CreateInstance: refused, HRESULT = %X: this process serves one DTM object "
                         "and has made it already\r\n",
                         unsigned(kOneObjectMade));
            return kOneObjectMade;
        }
        // Claimed before the object is built: a request that arrives while it is built is refused.
        if (app != nullptr) app->SetDtmObjectMade(TRUE);
        const HRESULT hr = CFbDTMQelZunRemote::CreateInstance(riid, ppv);
        if (FAILED(hr) && app != nullptr) app->SetDtmObjectMade(FALSE);
        return hr;
    }
    HRESULT LockServer(BOOL lock) override {
        if (lock) g_module.Lock();
        else g_module.Unlock();
        return S_OK;
    }
};

DWORD g_classObjectCookie = 0;

std::string ExecutablePath() {
    std::string path(4096, '\0');
    const ssize_t n = readlink("/proc/self/exe", path.data(), path.size() - 1);
    path.resize(n > 0 ? size_t(n) : 0);
    return path;
}

}  // namespace

QZ_COM_MODULE(g_module)

namespace app {

HRESULT UpdateDtmRegistration(BOOL unregister, const std::string& programPath, const std::string& libraryPath) {
    const std::string appIdKey = "AppID\\" + AppIdText();
    const std::string exeKey = "AppID\\StationDtm.EXE";
    if (unregister) {
        HRESULT first = plat::com::UnregisterClassKeys(Entry());
        for (const std::string& key : {appIdKey, exeKey}) {
            const HRESULT hr = plat::com::RegRemoveTree(key);
            if (FAILED(hr) && SUCCEEDED(first)) first = hr;
        }
        const HRESULT hr = plat::com::UnRegisterTypeLibInfo(StationDtmTypeLib());
        if (FAILED(hr) && SUCCEEDED(first)) first = hr;
        plat::com::ResetTypeLibCache();
        return first;
    }
    if (programPath.empty() || libraryPath.empty()) return E_UNEXPECTED;
    // The class key holds the library that activation loads and the AppID beside the standard keys.
    HRESULT hr = plat::com::RegisterClassKeys(Entry(), programPath, &LIBID_StationDtm, "LocalServer32",
                                              {{"LocalServer32", "Library", libraryPath}, {"", "AppID", AppIdText()}});
    auto step = [&hr](auto&& write) {
        if (SUCCEEDED(hr)) hr = write();
    };
    step([&] { return plat::com::RegSetText(appIdKey, "", "StationDtm"); });
    step([&] { return plat::com::RegSetText(exeKey, "AppID", AppIdText()); });
    step([&] { return plat::com::RegisterTypeLibInfo(StationDtmTypeLib(), libraryPath); });
    plat::com::ResetTypeLibCache();
    return hr;
}

HRESULT GetDtmClassObject(REFIID riid, void** ppv) {
    if (ppv == nullptr) return E_POINTER;
    auto* factory = new DtmClassFactory;
    factory->AddRef();
    const HRESULT hr = factory->QueryInterface(riid, ppv);
    factory->Release();
    return hr;
}

ShellServices DtmShellServices() {
    ShellServices services;
    services.updateRegistration = [](BOOL unregister) {
        const std::string program = ExecutablePath();
        const size_t slash = program.find_last_of('/');
        const std::string library = slash == std::string::npos ? std::string() : program.substr(0, slash + 1) + kDtmServerLibraryName;
        const HRESULT hr = UpdateDtmRegistration(unregister, program, library);
        TraceMessage(5, nullptr, 0, "StationDtm: %s HRESULT = %X\r\n", unregister ? "Unregister" : "Register",
                     unsigned(hr));
        return hr;
    };
    services.registerClassObjects = [] {
        IUnknown* factory = nullptr;
        HRESULT hr = GetDtmClassObject(IUnknown::iid, reinterpret_cast<void**>(&factory));
        if (FAILED(hr)) return hr;
        hr = CoRegisterClassObject(CLSID_FbDTMQelZunRemote, factory, CLSCTX_LOCAL_SERVER, REGCLS_SINGLEUSE,
                                   &g_classObjectCookie);
        factory->Release();
        return hr;
    };
    services.revokeClassObjects = [] {
        if (g_classObjectCookie != 0) CoRevokeClassObject(g_classObjectCookie);
        g_classObjectCookie = 0;
    };
    return services;
}

std::string DtmServerLibraryPath() { return g_module.ModulePath(); }

}  // namespace app
