// Smart wrappers for interface pointers, BSTRs and VARIANTs, in the style of the wrappers that
// an interface import generates: failures of their operations throw _com_error.
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "platform/com/Activation.h"
#include "platform/com/ComError.h"
#include "platform/com/Unknown.h"

template <class Itf>
class _com_ptr_t {
public:
    using Interface = Itf;

    _com_ptr_t() noexcept = default;
    _com_ptr_t(std::nullptr_t) noexcept {}
    // Takes a reference of its own (fAddRef true) or adopts the caller's (false).
    _com_ptr_t(Itf* p, bool fAddRef = true) noexcept : m_p(p) {
        if (m_p && fAddRef) m_p->AddRef();
    }
    _com_ptr_t(const _com_ptr_t& o) noexcept : _com_ptr_t(o.m_p) {}
    _com_ptr_t(_com_ptr_t&& o) noexcept : m_p(std::exchange(o.m_p, nullptr)) {}
    // From another interface: QueryInterface (null when not supported).
    template <class Other>
    requires(!std::is_same_v<Other, Itf> && std::is_base_of_v<IUnknown, Other>) explicit _com_ptr_t(Other* p) {
        if (p) p->QueryInterface(Itf::iid, reinterpret_cast<void**>(&m_p));
    }
    template <class Other>
    requires(!std::is_same_v<Other, Itf>)
        _com_ptr_t(const _com_ptr_t<Other>& o) : _com_ptr_t(o.GetInterfacePtr()) {
    }
    ~_com_ptr_t() { Reset(); }

    _com_ptr_t& operator=(const _com_ptr_t& o) noexcept { return *this = o.m_p; }
    _com_ptr_t& operator=(_com_ptr_t&& o) noexcept {
        if (this != std::addressof(o)) {
            Reset();
            m_p = std::exchange(o.m_p, nullptr);
        }
        return *this;
    }
    _com_ptr_t& operator=(Itf* p) noexcept {
        if (p) p->AddRef();
        Reset();
        m_p = p;
        return *this;
    }
    _com_ptr_t& operator=(std::nullptr_t) noexcept {
        Reset();
        return *this;
    }

    HRESULT CreateInstance(REFCLSID clsid, IUnknown* outer = nullptr, DWORD ctx = CLSCTX_ALL) {
        Reset();
        return CoCreateInstance(clsid, outer, ctx, Itf::iid, reinterpret_cast<void**>(&m_p));
    }
    // By ProgID (UTF-8), e.g. "FdtModel.FdtParameter".
    HRESULT CreateInstance(const char* progId, IUnknown* outer = nullptr, DWORD ctx = CLSCTX_ALL) {
        Reset();
        CLSID clsid;
        HRESULT hr = plat::com::ClsidFromProgId(progId, clsid);
        if (FAILED(hr)) return hr;
        return CoCreateInstance(clsid, outer, ctx, Itf::iid, reinterpret_cast<void**>(&m_p));
    }

    Itf* operator->() const {
        if (!m_p) _com_issue_error(E_POINTER);
        return m_p;
    }
    Itf& operator*() const {
        if (!m_p) _com_issue_error(E_POINTER);
        return *m_p;
    }
    operator Itf*() const noexcept { return m_p; }
    explicit operator bool() const noexcept { return m_p != nullptr; }
    // For out parameters: releases what is held and hands the address of the pointer.
    Itf** operator&() noexcept {
        Reset();
        return &m_p;
    }

    Itf* GetInterfacePtr() const noexcept { return m_p; }
    void Attach(Itf* p, bool fAddRef = false) noexcept {
        if (p && fAddRef) p->AddRef();
        Reset();
        m_p = p;
    }
    Itf* Detach() noexcept { return std::exchange(m_p, nullptr); }
    void AddRef() {
        if (!m_p) _com_issue_error(E_POINTER);
        m_p->AddRef();
    }
    void Release() {
        if (!m_p) _com_issue_error(E_POINTER);
        Reset();
    }
    template <class Q>
    HRESULT QueryInterface(REFIID riid, Q** pp) const {
        if (!m_p) return E_POINTER;
        return m_p->QueryInterface(riid, reinterpret_cast<void**>(pp));
    }

private:
    void Reset() noexcept {
        if (m_p) std::exchange(m_p, nullptr)->Release();
    }
    Itf* m_p = nullptr;
};

#define _COM_SMARTPTR_TYPEDEF(Itf, iidUnused) typedef _com_ptr_t<Itf> Itf##Ptr

_COM_SMARTPTR_TYPEDEF(IUnknown, IUnknown::iid);
_COM_SMARTPTR_TYPEDEF(IDispatch, IDispatch::iid);
_COM_SMARTPTR_TYPEDEF(IClassFactory, IClassFactory::iid);

// A shared, immutable BSTR with its UTF-8 form at hand.
class _bstr_t {
public:
    _bstr_t() = default;
    _bstr_t(const char* utf8);
    _bstr_t(const std::string& utf8) : _bstr_t(utf8.c_str()) {}
    _bstr_t(const char16_t* text);  // copied up to its first NUL character
    // Copies (fCopy true) or adopts (false) a BSTR with its whole length.
    _bstr_t(BSTR bstr, bool fCopy);

    operator const char*() const;
    operator BSTR() const noexcept { return m_data ? m_data->bstr : nullptr; }
    BSTR GetBSTR() const noexcept { return m_data ? m_data->bstr : nullptr; }
    unsigned int length() const noexcept { return SysStringLen(GetBSTR()); }
    // A new BSTR the caller owns (a copy), or the shared one when fCopy is false.
    BSTR copy(bool fCopy = true) const;
    void Attach(BSTR bstr) { *this = _bstr_t(bstr, false); }
    BSTR Detach();
    std::string Utf8() const { return plat::com::Utf8FromBstr(GetBSTR()); }

    _bstr_t& operator+=(const _bstr_t& o);
    friend _bstr_t operator+(const _bstr_t& a, const _bstr_t& b) {
        _bstr_t r(a.GetBSTR(), true);
        r += b;
        return r;
    }
    friend bool operator==(const _bstr_t& a, const _bstr_t& b);
    friend bool operator!=(const _bstr_t& a, const _bstr_t& b) { return !(a == b); }

private:
    struct Data {
        BSTR bstr = nullptr;
        mutable std::string utf8;
        mutable bool haveUtf8 = false;
        ~Data() { SysFreeString(bstr); }
    };
    std::shared_ptr<Data> m_data;
};

// A VARIANT that frees what it holds.
class _variant_t : public VARIANT {
public:
    _variant_t() noexcept { VariantInit(this); }
    _variant_t(const VARIANT& v);
    _variant_t(const _variant_t& v) : _variant_t(static_cast<const VARIANT&>(v)) {}
    _variant_t(_variant_t&& v) noexcept;
    // Copies (fCopy true) or takes over (false, the source becomes empty) a VARIANT.
    _variant_t(VARIANT& v, bool fCopy);
    _variant_t(SHORT s, VARTYPE vt = VT_I2);  // VT_I2 or VT_BOOL
    _variant_t(LONG l, VARTYPE vt = VT_I4);   // VT_I4 or VT_ERROR
    _variant_t(BYTE b);
    _variant_t(bool b);
    _variant_t(double d);
    _variant_t(const char* utf8);
    _variant_t(const char16_t* text);
    _variant_t(const _bstr_t& b);
    _variant_t(IDispatch* p, bool fAddRef = true);
    _variant_t(IUnknown* p, bool fAddRef = true);
    ~_variant_t() { VariantClear(this); }

    _variant_t& operator=(const _variant_t& v);
    _variant_t& operator=(_variant_t&& v) noexcept;
    _variant_t& operator=(const VARIANT& v);

    // Conversions through VariantChangeType; a failed conversion throws _com_error.
    operator SHORT() const;
    operator LONG() const;
    operator BYTE() const;
    operator bool() const;
    operator double() const;
    operator _bstr_t() const;
    operator IDispatch*() const;  // with a reference for the caller

    void Clear();
    void Attach(VARIANT& v);
    VARIANT Detach();
    void ChangeType(VARTYPE vt, const VARIANT* src = nullptr);
    VARIANT& GetVARIANT() noexcept { return *this; }
    VARIANT* GetAddress();
};
