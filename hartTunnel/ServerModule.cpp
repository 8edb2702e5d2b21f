// libHartTunnelServer.so: HartTunnel's class for activation in a frame's process. The registry
// names this library in the value "Library" of the class's LocalServer32 key; activation loads
// it and asks DllGetClassObject for the class object (multiple use: every object of the process
// shares this library's module and targets).

#include <mutex>

#include "hartTunnel/ExeModule.h"
#include "hartTunnel/HFBCommunication.h"

namespace {

plat::com::ComModule g_module(&hart::HFBCommunicationClassEntry(), 1, &hart::HartTunnelTypeLib());
std::once_flag g_setup;

}  // namespace

QZ_COM_MODULE(g_module)

extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv) {
    std::call_once(g_setup, [] {
        TheModule().SetComModule(&g_module);
        TheModule().Setup();
    });
    return g_module.GetClassObject(clsid, riid, ppv);
}

// Only with no object and no server lock left; the targets their clients left behind are closed
// first (their DPV1 connections disconnected, their threads joined).
extern "C" __attribute__((visibility("default"))) HRESULT DllCanUnloadNow() {
    return TheModule().CanUnload();
}
