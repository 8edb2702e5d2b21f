// A small dual interface and its in-process server, used to test activation, registration,
// the table-driven IDispatch and the module lock count.
#pragma once

#include "platform/com/ComPtr.h"
#include "platform/com/Dispatch.h"

// The virtual methods return an HRESULT and pass results through out pointers; the inline Add and
// Fail wrap their raw_ forms for C++ callers and pass the HRESULT through Check.
struct ITestThing : IDispatch {
    static constexpr IID iid = plat::com::Guid("{5B0D1E42-6C1A-4E7B-9D8E-0A1B2C3D4E5F}");
    using Base = IDispatch;
    static const plat::com::InterfaceInfo& TypeInfo();

    // The declaration order from here to raw_Names fixes the vtable slots after those of
    // IDispatch. Moving or inserting a method shifts the later ones, so callers and implementers
    // must be rebuilt together.
    virtual HRESULT get_m_name(BSTR* p) = 0;
    virtual HRESULT put_m_name(BSTR v) = 0;
    virtual HRESULT get_m_count(LONG* p) = 0;
    virtual HRESULT put_m_count(LONG v) = 0;
    virtual HRESULT get_m_flag(VARIANT_BOOL* p) = 0;
    virtual HRESULT put_m_flag(VARIANT_BOOL v) = 0;
    virtual HRESULT get_m_value(VARIANT* p) = 0;
    virtual HRESULT put_m_value(VARIANT v) = 0;
    virtual HRESULT get_m_child(ITestThing** p) = 0;
    virtual HRESULT put_m_child(ITestThing* v) = 0;
    virtual HRESULT raw_Add(LONG a, LONG b, LONG* sum) = 0;
    virtual HRESULT raw_Fail(LONG code) = 0;
    virtual HRESULT raw_Names(SAFEARRAY** names) = 0;

    // Turns the out parameter into a plain return value once Check has seen the HRESULT.
    LONG Add(LONG a, LONG b) {
        LONG r = 0;
        plat::com::Check(raw_Add(a, b, &r));
        return r;
    }
    HRESULT Fail(LONG code) { return plat::com::Check(raw_Fail(code)); }
};
_COM_SMARTPTR_TYPEDEF(ITestThing, ITestThing::iid);

extern const plat::com::TypeLibInfo kTestLib;
// A constexpr at namespace scope has internal linkage, so several sources can include this header
// without duplicate definitions.
constexpr CLSID CLSID_TestThing = plat::com::Guid("{5B0D1E42-6C1A-4E7B-9D8E-0A1B2C3D4E60}");
constexpr CLSID CLSID_TestBroken = plat::com::Guid("{5B0D1E42-6C1A-4E7B-9D8E-0A1B2C3D4E61}");
