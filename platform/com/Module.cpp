#include <dlfcn.h>
#include <limits.h>
#include <link.h>
#include <unistd.h>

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

void ComModule::SetZeroLockNotice(std::function<void()> notice) {
    std::lock_guard lock(m_noticeLock);
    m_notice = std::move(notice);
}

void ComModule::NotifyZeroLocks() {
    std::lock_guard lock(m_noticeLock);
    if (m_notice) m_notice();
}

std::string BinaryPathOf(const void* address) {
    Dl_info info{};
    link_map* map = nullptr;
    if (dladdr1(address, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) == 0 || info.dli_fname == nullptr) return {};
    char resolved[PATH_MAX];
    // The program itself has no name of its own in the loader's list (dladdr answers argv[0]).
    if (map != nullptr && map->l_name != nullptr && map->l_name[0] == '\0') {
        const ssize_t n = readlink("/proc/self/exe", resolved, sizeof resolved - 1);
        return n > 0 ? std::string(resolved, size_t(n)) : std::string();
    }
    if (realpath(info.dli_fname, resolved) != nullptr) return resolved;
    return info.dli_fname;
}

std::string ComModule::ModulePath() const { return BinaryPathOf(static_cast<const void*>(this)); }

// Writes the keys of one class; the first step that fails ends it with that step's HRESULT
// (what was written before stays).
HRESULT RegisterClassKeys(const ClassEntry& e, const std::string& path, const GUID* libid, const char* serverKey,
                          const std::vector<RegTextEntry>& extra) {
    const std::string desc = e.info->helpString ? e.info->helpString : std::string(e.info->name) + " Class";
    const std::string clsid = GuidToString(e.info->clsid);
    const std::string progId = e.progId ? e.progId : "";
    const std::string indep = e.versionIndependentProgId ? e.versionIndependentProgId : "";
    HRESULT hr = S_OK;
    auto step = [&hr](bool wanted, auto&& write) {
        if (wanted && SUCCEEDED(hr)) hr = write();
    };
    step(e.progId, [&] { return RegSetText(progId, "", desc); });
    step(e.progId, [&] { return RegSetText(progId + "\\CLSID", "", clsid); });
    step(e.versionIndependentProgId, [&] { return RegSetText(indep, "", desc); });
    step(e.versionIndependentProgId, [&] { return RegSetText(indep + "\\CLSID", "", clsid); });
    step(e.versionIndependentProgId && e.progId, [&] { return RegSetText(indep + "\\CurVer", "", progId); });
    if (FAILED(hr)) return hr;
    // The class key is replaced whole, so registering twice leaves one set of keys; a class key
    // that holds them already is left as it is (a registration at every start writes nothing).
    std::vector<RegTextEntry> keys{{"", "", desc}};
    if (e.progId) keys.push_back({"ProgID", "", progId});
    if (e.versionIndependentProgId) keys.push_back({"VersionIndependentProgID", "", indep});
    keys.push_back({"Programmable", "", "", false});
    keys.push_back({serverKey, "", path});
    if (e.threadingModel) keys.push_back({serverKey, "ThreadingModel", e.threadingModel});
    if (libid) keys.push_back({"TypeLib", "", GuidToString(*libid)});
    keys.insert(keys.end(), extra.begin(), extra.end());
    return RegReplaceTree("CLSID\\" + clsid, keys);
}

// Removes the keys of one class, going on past failures; the first failure's HRESULT.
HRESULT UnregisterClassKeys(const ClassEntry& e) {
    HRESULT first = S_OK;
    auto note = [&first](HRESULT r) {
        if (FAILED(r) && SUCCEEDED(first)) first = r;
    };
    note(RegRemoveTree("CLSID\\" + GuidToString(e.info->clsid)));
    if (e.progId) note(RegRemoveTree(e.progId));
    if (e.versionIndependentProgId) note(RegRemoveTree(e.versionIndependentProgId));
    return first;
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
