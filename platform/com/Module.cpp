#include <dlfcn.h>

#include "platform/com/Object.h"
#include "platform/com/Registration.h"

namespace plat::com {

namespace {

// A class factory made on demand for one class; it holds no lock on the module (a client
// that keeps it calls LockServer).
class ClassFactory final : public PlainObject<IClassFactory> {
public:
    ClassFactory(ComModule& module, const ClassEntry& entry) : m_module(module), m_entry(entry) {}

    HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        if (outer) return CLASS_E_NOAGGREGATION;
        return m_entry.create(riid, ppv);
    }
    HRESULT LockServer(BOOL lock) override {
        if (lock) m_module.Lock();
        else m_module.Unlock();
        return S_OK;
    }

private:
    ComModule& m_module;
    const ClassEntry& m_entry;
};

}  // namespace

ComModule::ComModule(const ClassEntry* classes, size_t count, const TypeLibInfo* typeLib)
    : m_classes(classes), m_count(count), m_typeLib(typeLib) {
}

HRESULT ComModule::GetClassObject(REFCLSID clsid, REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    for (size_t i = 0; i < m_count; ++i) {
        if (m_classes[i].info->clsid != clsid) continue;
        auto* factory = new ClassFactory(*this, m_classes[i]);
        factory->AddRef();
        HRESULT hr = factory->QueryInterface(riid, ppv);
        factory->Release();
        return hr;
    }
    return CLASS_E_CLASSNOTAVAILABLE;
}

std::string ComModule::ModulePath() const {
    Dl_info info{};
    if (dladdr(static_cast<const void*>(this), &info) && info.dli_fname) {
        char resolved[4096];
        if (realpath(info.dli_fname, resolved)) return resolved;
        return info.dli_fname;
    }
    return {};
}

HRESULT RegisterClassKeys(const ClassEntry& e, const std::string& path, const GUID* libid, const char* serverKey) {
    const std::string desc = e.info->helpString ? e.info->helpString : std::string(e.info->name) + " Class";
    const std::string clsid = GuidToString(e.info->clsid);
    const std::string clsidKey = "CLSID\\" + clsid;
    HRESULT hr = S_OK;
    auto step = [&hr](HRESULT r) {
        if (SUCCEEDED(hr)) hr = r;
    };
    if (e.progId) {
        step(RegSetText(e.progId, "", desc));
        step(RegSetText(std::string(e.progId) + "\\CLSID", "", clsid));
    }
    if (e.versionIndependentProgId) {
        step(RegSetText(e.versionIndependentProgId, "", desc));
        step(RegSetText(std::string(e.versionIndependentProgId) + "\\CLSID", "", clsid));
        if (e.progId) step(RegSetText(std::string(e.versionIndependentProgId) + "\\CurVer", "", e.progId));
    }
    // The class key is replaced whole, so registering twice leaves one set of keys.
    step(RegRemoveTree(clsidKey));
    step(RegSetText(clsidKey, "", desc));
    if (e.progId) step(RegSetText(clsidKey + "\\ProgID", "", e.progId));
    if (e.versionIndependentProgId)
        step(RegSetText(clsidKey + "\\VersionIndependentProgID", "", e.versionIndependentProgId));
    step(RegMakeKey(clsidKey + "\\Programmable"));
    const std::string server = clsidKey + "\\" + serverKey;
    step(RegSetText(server, "", path));
    if (e.threadingModel) step(RegSetText(server, "ThreadingModel", e.threadingModel));
    if (libid) step(RegSetText(clsidKey + "\\TypeLib", "", GuidToString(*libid)));
    return FAILED(hr) ? SELFREG_E_CLASS : S_OK;
}

HRESULT UnregisterClassKeys(const ClassEntry& e) {
    HRESULT first = S_OK;
    auto note = [&first](HRESULT r) {
        if (FAILED(r) && SUCCEEDED(first)) first = r;
    };
    note(RegRemoveTree("CLSID\\" + GuidToString(e.info->clsid)));
    if (e.progId) note(RegRemoveTree(e.progId));
    if (e.versionIndependentProgId) note(RegRemoveTree(e.versionIndependentProgId));
    return FAILED(first) ? SELFREG_E_CLASS : S_OK;
}

HRESULT ComModule::RegisterServer() {
    const std::string path = ModulePath();
    if (path.empty()) return E_UNEXPECTED;
    for (size_t i = 0; i < m_count; ++i) {
        HRESULT hr = RegisterClassKeys(m_classes[i], path, m_typeLib ? &m_typeLib->libid : nullptr);
        if (FAILED(hr)) return hr;
    }
    if (m_typeLib) return RegisterTypeLibInfo(*m_typeLib, path);
    return S_OK;
}

HRESULT ComModule::UnregisterServer() {
    HRESULT first = S_OK;
    for (size_t i = 0; i < m_count; ++i) {
        HRESULT hr = UnregisterClassKeys(m_classes[i]);
        if (FAILED(hr) && SUCCEEDED(first)) first = hr;
    }
    if (m_typeLib) {
        HRESULT hr = UnRegisterTypeLibInfo(*m_typeLib);
        if (FAILED(hr) && SUCCEEDED(first)) first = hr;
    }
    return first;
}

}  // namespace plat::com
