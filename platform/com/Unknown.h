// IUnknown, IDispatch, IClassFactory and the minimal ITypeInfo our type libraries serve.
#pragma once

#include <atomic>

#include "platform/com/OleAuto.h"

// Every interface names its identifier as the static member `iid`; uuidof<T>() reads it.
template <class T>
constexpr const IID& uuidof() { return T::iid; }

struct IUnknown {
    static constexpr IID iid = plat::com::Guid("{00000000-0000-0000-C000-000000000046}");

    virtual HRESULT QueryInterface(REFIID riid, void** ppvObject) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

    template <class Q>
    HRESULT QueryInterface(Q** pp) { return QueryInterface(Q::iid, reinterpret_cast<void**>(pp)); }

protected:
    ~IUnknown() = default;
};
typedef IUnknown* LPUNKNOWN;

struct DISPPARAMS {
    VARIANTARG* rgvarg;  // arguments in reverse order
    DISPID* rgdispidNamedArgs;
    UINT cArgs;
    UINT cNamedArgs;
};

struct EXCEPINFO {
    WORD wCode;
    WORD wReserved;
    BSTR bstrSource;
    BSTR bstrDescription;
    BSTR bstrHelpFile;
    DWORD dwHelpContext;
    void* pvReserved;
    HRESULT (*pfnDeferredFillIn)
    (EXCEPINFO*);
    SCODE scode;
};

constexpr WORD DISPATCH_METHOD = 0x1;
constexpr WORD DISPATCH_PROPERTYGET = 0x2;
constexpr WORD DISPATCH_PROPERTYPUT = 0x4;
constexpr WORD DISPATCH_PROPERTYPUTREF = 0x8;
constexpr DISPID DISPID_UNKNOWN = -1;
constexpr DISPID DISPID_VALUE = 0;
constexpr DISPID DISPID_PROPERTYPUT = -3;
constexpr LCID LOCALE_USER_DEFAULT = 0x0400;
constexpr LCID LOCALE_SYSTEM_DEFAULT = 0x0800;

// What a type library tells about one interface; a reduced form of the platform's ITypeInfo.
struct ITypeInfo : IUnknown {
    static constexpr IID iid = plat::com::Guid("{00020401-0000-0000-C000-000000000046}");

    // The interface's identifier.
    virtual HRESULT GetGuid(GUID* pguid) = 0;
    // Number of dispatch members (a property's get and put count once).
    virtual HRESULT GetFuncCount(UINT* pcFuncs) = 0;
    // Name and help string of a member, or of the interface itself for MEMBERID -1.
    virtual HRESULT GetDocumentation(MEMBERID memid, BSTR* pBstrName, BSTR* pBstrDocString,
                                     DWORD* pdwHelpContext, BSTR* pBstrHelpFile) = 0;
    virtual HRESULT GetIDsOfNames(LPOLESTR* rgszNames, UINT cNames, MEMBERID* pMemId) = 0;
    // Calls a member on an object that implements this interface.
    virtual HRESULT Invoke(void* pvInstance, MEMBERID memid, WORD wFlags, DISPPARAMS* pDispParams,
                           VARIANT* pVarResult, EXCEPINFO* pExcepInfo, UINT* puArgErr) = 0;
};

struct IDispatch : IUnknown {
    static constexpr IID iid = plat::com::Guid("{00020400-0000-0000-C000-000000000046}");
    using Base = IUnknown;

    virtual HRESULT GetTypeInfoCount(UINT* pctinfo) = 0;
    virtual HRESULT GetTypeInfo(UINT iTInfo, LCID lcid, ITypeInfo** ppTInfo) = 0;
    virtual HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID lcid,
                                  DISPID* rgDispId) = 0;
    virtual HRESULT Invoke(DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags,
                           DISPPARAMS* pDispParams, VARIANT* pVarResult, EXCEPINFO* pExcepInfo,
                           UINT* puArgErr) = 0;
};
typedef IDispatch* LPDISPATCH;

struct IClassFactory : IUnknown {
    static constexpr IID iid = plat::com::Guid("{00000001-0000-0000-C000-000000000046}");
    using Base = IUnknown;

    virtual HRESULT CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppvObject) = 0;
    virtual HRESULT LockServer(BOOL fLock) = 0;
};

namespace plat::com {
// IUnknown for the runtime's own helper objects (type information, class factories): one
// interface, an atomic reference count, no module lock.
template <class Itf>
class PlainObject : public Itf {
public:
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        if (riid == IUnknown::iid || riid == Itf::iid) {
            *ppv = static_cast<Itf*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++m_ref; }
    ULONG Release() override {
        const ULONG r = --m_ref;
        if (r == 0) delete this;
        return r;
    }

protected:
    virtual ~PlainObject() = default;

private:
    std::atomic<ULONG> m_ref{0};
};
}  // namespace plat::com
