// libStationDtmServer.so: StationDtm's DTM object for activation in the frame's process. The
// registry names this library in the value "Library" of the class's LocalServer32 key; the
// activation loads it and asks DllGetClassObject for the class object. When the process holds
// no StationDtm application object yet (the frame's own process), the first request makes one
// and starts it as COM server, with the main window classes of the window layer and this
// library's folder as the program's folder.

#include <QCoreApplication>
#include <memory>
#include <string>

#include "app/App.h"
#include "dtm/DtmObject.h"
#include "dtm/DtmRegistration.h"
#include "platform/com/Object.h"
#include "ui/ProgramWiring.h"

namespace {

constexpr HRESULT kServerExecFailure = static_cast<HRESULT>(0x80080005u);  // CO_E_SERVER_EXEC_FAILURE

// The application object this library made; it lives as long as the process.
CQelRemoteDTMApp* g_hostedApp = nullptr;

// The folder of this library: the DTM's program folder in the frame's process, where its GSD
// files and the rest of its files are (the frame's executable lies elsewhere).
std::string LibraryDir() {
    const std::string path = plat::com::BinaryPathOf(reinterpret_cast<const void*>(&LibraryDir));
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool EnsureApplication() {
    if (GetApp() != nullptr) return true;
    // The windows need the process's Qt application; a process without one cannot host the DTM.
    if (QCoreApplication::instance() == nullptr) return false;
    ui::WireProgram();
    static char name[] = "StationDtm";
    static char embedding[] = "-Embedding";
    static char* argv[] = {name, embedding, nullptr};
    auto app = std::make_unique<CQelRemoteDTMApp>();
    app->SetCommandLine(2, argv);
    // The class object is handed out here, not registered with the process.
    app::ShellServices services = app::DtmShellServices();
    services.registerClassObjects = [] { return S_OK; };
    services.revokeClassObjects = [] {};
    services.programDir = LibraryDir();
    plat::ScopedInstall<app::ShellServices> install(app::g_shellServices, services);
    try {
        if (!app->InitApplication() || !app->InitInstance()) return false;
    } catch (const std::exception&) {
        // The frame gets a failure code, never an exception.
        return false;
    }
    g_hostedApp = app.release();
    return true;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv) {
    if (ppv == nullptr) return E_POINTER;
    *ppv = nullptr;
    if (clsid != app::CLSID_FbDTMQelZunRemote) return CLASS_E_CLASSNOTAVAILABLE;
    if (!EnsureApplication()) return kServerExecFailure;
    return app::GetDtmClassObject(riid, ppv);
}

// The application object and its windows stay loaded with the process.
extern "C" __attribute__((visibility("default"))) HRESULT DllCanUnloadNow() { return S_FALSE; }
