// Building blocks for COM objects and in-process servers: the object base with a plain
// reference count and QueryInterface over its interfaces, IDispatch from the interface's table,
// the class factory, and the module that counts locks, hands out class objects and registers
// its classes.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <new>
#include <string>

#include "platform/com/Dispatch.h"
#include "platform/com/Registration.h"

namespace plat::com {

// One registered class of a module.
struct ClassEntry {
    const CoClassInfo* info;               // name, class id, description
    const char* progId;                    // "FdtModel.FdtParameter.1"
    const char* versionIndependentProgId;  // "FdtModel.FdtParameter"
    const char* threadingModel;            // "Apartment", or nullptr for none
    HRESULT(*create)
    (REFIID riid, void** ppv);
};

class ComModule {
public:
    ComModule(const ClassEntry* classes, size_t count, const TypeLibInfo* typeLib);

    long Lock() { return ++m_locks; }
    // Each fall of the count to zero calls the zero-lock notice (when one is set) on the
    // unlocking thread.
    long Unlock() {
        const long locks = --m_locks;
        if (locks == 0) NotifyZeroLocks();
        return locks;
    }
    long GetLockCount() const { return m_locks.load(); }
    // The owner's notice of the last lock gone (a local server's idle end); an empty function
    // removes it. Once this returns, the old notice is not called again.
    void SetZeroLockNotice(std::function<void()> notice);

    // DllGetClassObject: a new class factory for a class of the table.
    HRESULT GetClassObject(REFCLSID clsid, REFIID riid, void** ppv);
    // DllCanUnloadNow: S_OK when no object and no server lock is outstanding.
    HRESULT CanUnloadNow() const { return m_locks.load() == 0 ? S_OK : S_FALSE; }
    // DllRegisterServer: the classes in table order, then the type library; the first failure
    // ends it with its HRESULT.
    HRESULT RegisterServer();
    // DllUnregisterServer: removes the classes and the type library; goes on past failures and
    // returns the first one.
    HRESULT UnregisterServer();

    // The file of the binary that holds this module.
    std::string ModulePath() const;
    const ClassEntry* Classes() const { return m_classes; }
    size_t ClassCount() const { return m_count; }

private:
    void NotifyZeroLocks();

    const ClassEntry* m_classes;
    size_t m_count;
    const TypeLibInfo* m_typeLib;
    std::atomic<long> m_locks{0};
    std::mutex m_noticeLock;
    std::function<void()> m_notice;
};

// The file of the binary that holds the address: a shared library's path, or the program's own
// for an address in the program; empty when it cannot be told.
std::string BinaryPathOf(const void* address);

// The module of the binary that contains the calling code. Every binary that implements COM
// objects defines it once with QZ_COM_MODULE; hidden visibility keeps each shared library's
// module its own.
__attribute__((visibility("hidden"))) ComModule& ThisModule();

template <class Itf>
constexpr bool MatchesIid(REFIID riid) {
    if (riid == Itf::iid) return true;
    if constexpr (requires { typename Itf::Base; }) return MatchesIid<typename Itf::Base>(riid);
    return false;
}

// Implements the IDispatch methods of Itf from Itf::TypeInfo(), the interface's table.
template <class Itf>
class DispatchImpl : public Itf {
public:
    static constexpr IID iid = Itf::iid;
    using Base = typename Itf::Base;

    HRESULT GetTypeInfoCount(UINT* pctinfo) override {
        if (!pctinfo) return E_POINTER;
        *pctinfo = 1;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT iTInfo, LCID, ITypeInfo** ppTInfo) override {
        return DispGetTypeInfo(Itf::TypeInfo(), iTInfo, ppTInfo);
    }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR* rgszNames, UINT cNames, LCID, DISPID* rgDispId) override {
        return DispGetIDsOfNames(Itf::TypeInfo(), rgszNames, cNames, rgDispId);
    }
    HRESULT Invoke(DISPID dispIdMember, REFIID, LCID, WORD wFlags, DISPPARAMS* pDispParams,
                   VARIANT* pVarResult, EXCEPINFO* pExcepInfo, UINT* puArgErr) override {
        return DispInvoke(Itf::TypeInfo(), static_cast<Itf*>(this), dispIdMember, wFlags, pDispParams,
                          pVarResult, pExcepInfo, puArgErr);
    }
};

// Base of every COM object: answers QueryInterface for IUnknown and for each listed interface
// (and the interfaces it derives from), counts references atomically (an object may be shared
// by several threads) and holds one lock on its module while it exists.
template <class Derived, class First, class... Rest>
class ComObject : public First, public Rest... {
public:
    ComObject() { ThisModule().Lock(); }
    virtual ~ComObject() { ThisModule().Unlock(); }
    ComObject(const ComObject&) = delete;
    ComObject& operator=(const ComObject&) = delete;

    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        if (riid == IUnknown::iid) *ppv = static_cast<First*>(this);
        else if (!Cast<First, Rest...>(riid, ppv)) return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++m_cRef; }
    ULONG Release() override {
        const ULONG r = --m_cRef;
        if (r == 0) delete this;
        return r;
    }

    // Second construction step; a failure destroys the object and fails its creation.
    HRESULT FinalConstruct() { return S_OK; }

    // Creates an object and hands out the requested interface.
    static HRESULT CreateInstance(REFIID riid, void** ppv) {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        Derived* p = new (std::nothrow) Derived();
        if (!p) return E_OUTOFMEMORY;
        p->AddRef();
        HRESULT hr = p->FinalConstruct();
        if (SUCCEEDED(hr)) hr = p->QueryInterface(riid, ppv);
        p->Release();
        return hr;
    }

    ULONG RefCount() const { return m_cRef.load(); }

private:
    template <class I, class... More>
    bool Cast(REFIID riid, void** ppv) {
        if (MatchesIid<I>(riid)) {
            *ppv = static_cast<I*>(this);
            return true;
        }
        if constexpr (sizeof...(More) > 0) return Cast<More...>(riid, ppv);
        return false;
    }

    std::atomic<ULONG> m_cRef{0};
};

// Writes the registry keys of one class (ProgID, version-independent ProgID, CLSID key replaced
// whole, with the values of `extra` below it; left alone when it holds exactly them already);
// path is the server's file, libid the type library's identifier (may be null). The first
// registry call that fails ends it, and its HRESULT is returned.
HRESULT RegisterClassKeys(const ClassEntry& entry, const std::string& path, const GUID* libid,
                          const char* serverKey = "InprocServer32", const std::vector<RegTextEntry>& extra = {});
// Removes them, going on past failures; returns the HRESULT of the first failing call.
HRESULT UnregisterClassKeys(const ClassEntry& entry);

}  // namespace plat::com

#define QZ_COM_MODULE(moduleVar) \
    ::plat::com::ComModule& ::plat::com::ThisModule() { return moduleVar; }

// The four exports of an in-process server, forwarding to its module.
#define QZ_COM_SERVER_EXPORTS(moduleVar)                                              \
    extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(      \
        REFCLSID rclsid, REFIID riid, void** ppv) {                                   \
        return moduleVar.GetClassObject(rclsid, riid, ppv);                           \
    }                                                                                 \
    extern "C" __attribute__((visibility("default"))) HRESULT DllCanUnloadNow() {     \
        return moduleVar.CanUnloadNow();                                              \
    }                                                                                 \
    extern "C" __attribute__((visibility("default"))) HRESULT DllRegisterServer() {   \
        return moduleVar.RegisterServer();                                            \
    }                                                                                 \
    extern "C" __attribute__((visibility("default"))) HRESULT DllUnregisterServer() { \
        return moduleVar.UnregisterServer();                                          \
    }
