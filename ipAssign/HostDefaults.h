/*
 * Supplies do-nothing versions of two host interfaces, so that a concrete host overrides just the
 * methods it needs. Getters and Boolean answers go through the shared helpers in idle, which
 * refuse a null result pointer and otherwise store a neutral value; setters accept their argument
 * and drop it. Neither base implements the IUnknown methods, so a derived class still has to
 * provide interface lookup and reference counting.
 */
#pragma once
// Hosts of the control answer many interface methods with nothing: these bases do that once.
// IdleDtm: every IDtm method does nothing and answers False or an empty text. IdleStdModul:
// every get answers 0, an empty text or no object; every let and SetEnvironment do nothing.

#include "ipAssign/MirexInterfaces.h"

namespace ipassign {

namespace idle {
// The answers of the idle bases: a zero value or an empty text.
template <class T>
HRESULT Zero(T* r) {
    // T{} is 0 for a number and a null pointer for an interface.
    if (!r) return E_POINTER;
    *r = T{};
    return S_OK;
}
// Each call allocates a new BSTR, which the caller owns and frees by the usual COM rule.
inline HRESULT Empty(BSTR* r) {
    if (!r) return E_POINTER;
    *r = SysAllocString(u"");
    return S_OK;
}
}  // namespace idle

// The Boolean methods return S_OK while answering False, so a caller that checks the HRESULT alone
// takes the request as carried out.
struct IdleDtm : IDtm {
    HRESULT raw_Environment(BSTR, IUnknown*, VARIANT_BOOL* r) override { return False(r); }
    HRESULT raw_InitNew(BSTR, VARIANT_BOOL* r) override { return False(r); }
    HRESULT raw_Config(BSTR, VARIANT_BOOL* r) override { return False(r); }
    HRESULT raw_SetCommunication(IUnknown*, VARIANT_BOOL* r) override { return False(r); }
    HRESULT raw_PrepareToRelease(VARIANT_BOOL* r) override { return False(r); }
    HRESULT raw_PrepareToReleaseCommunication(VARIANT_BOOL* r) override { return False(r); }
    HRESULT raw_ReleaseCommunication(VARIANT_BOOL* r) override { return False(r); }
    HRESULT raw_PrepareToDelete(VARIANT_BOOL* r) override { return False(r); }
    HRESULT raw_SetLanguage(LONG, VARIANT_BOOL* r) override { return False(r); }
    HRESULT raw_GetFunctions(BSTR, BSTR* r) override { return Empty(r); }
    HRESULT raw_InvokeFunctionRequest(BSTR, BSTR, VARIANT_BOOL* r) override { return False(r); }
    HRESULT raw_PrivateDialogEnabled(VARIANT_BOOL, VARIANT_BOOL* r) override { return False(r); }

protected:
    static HRESULT False(VARIANT_BOOL* r) { return idle::Zero(r); }
    // The qualification matters: a plain Empty(r) would find this member again and recurse without
    // end.
    static HRESULT Empty(BSTR* r) { return idle::Empty(r); }
};

// Holds no state, so a value put is not read back: put_Slot(5) succeeds and get_Slot still answers
// 0. A host that needs the round trip overrides both methods.
struct IdleStdModul : IMirexStdModul {
    HRESULT get_Tag(BSTR* r) override { return Empty(r); }
    HRESULT put_Tag(BSTR) override { return S_OK; }
    HRESULT get_Typ(BSTR* r) override { return Empty(r); }
    HRESULT get_Modified(VARIANT_BOOL* r) override { return Zero(r); }
    HRESULT put_Modified(VARIANT_BOOL) override { return S_OK; }
    HRESULT get_Locked(VARIANT_BOOL* r) override { return Zero(r); }
    HRESULT put_Locked(VARIANT_BOOL) override { return S_OK; }
    HRESULT get_Leistung5V(LONG* r) override { return Zero(r); }
    HRESULT get_Leistung12V(LONG* r) override { return Zero(r); }
    HRESULT get_Status(LONG* r) override { return Zero(r); }
    HRESULT put_Status(LONG) override { return S_OK; }
    HRESULT get_Info(BSTR* r) override { return Empty(r); }
    HRESULT raw_GetNumOfBinChannel(LONG* r) override { return Zero(r); }
    HRESULT raw_GetNumOfAnaChannel(LONG* r) override { return Zero(r); }
    HRESULT raw_GetGeraeteTyp(BSTR* r) override { return Empty(r); }
    HRESULT get_SlotBreite(LONG* r) override { return Zero(r); }
    HRESULT get_Aktiv(VARIANT_BOOL* r) override { return Zero(r); }
    HRESULT put_Aktiv(VARIANT_BOOL) override { return S_OK; }
    HRESULT get_DatenSektoren(LONG* r) override { return Zero(r); }
    HRESULT get_Slot(LONG* r) override { return Zero(r); }
    HRESULT put_Slot(LONG) override { return S_OK; }
    HRESULT get_RevisionCount(LONG* r) override { return Zero(r); }
    HRESULT raw_GetDpConfigValue(BSTR* r) override { return Empty(r); }
    // T is IUnknown* here: the call succeeds with a null object, so the pointer needs its own
    // test.
    HRESULT raw_GetChannels(IUnknown** r) override { return Zero(r); }
    // No reference is taken, so the environment's lifetime stays with the caller.
    HRESULT raw_SetEnvironment(IUnknown*) override { return S_OK; }
    HRESULT get_Notiz(BSTR* r) override { return Empty(r); }
    HRESULT put_Notiz(BSTR) override { return S_OK; }
    HRESULT raw_HasChannelProtection(VARIANT_BOOL* r) override { return Zero(r); }

protected:
    template <class T>
    static HRESULT Zero(T* r) {
        // Qualified for the same reason as in IdleDtm, to reach the shared helper and not this
        // template.
        return idle::Zero(r);
    }
    static HRESULT Empty(BSTR* r) { return idle::Empty(r); }
};

}  // namespace ipassign
