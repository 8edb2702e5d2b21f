#pragma once
// The interfaces between the IP assignment control and its host: the control's side
// (IDtmActiveXControl, IMirexDtmEvents), the host's side (IDtm, IMirexObjProvider,
// IMirexActiveXRegister, IMirexActiveXEvents, IMirexEnvironment, IMirexStdModul) and the trace
// sink IMirexDump. Strings are BSTR, Booleans VARIANT_BOOL (True is -1), numbers 32-bit; the
// methods stand in slot order. The identifiers are this system's own.

#include "platform/com/ComPtr.h"

struct IMirexDtmEvents;

// The host object the control is bound to; the control calls none of its methods.
struct IDtm : IUnknown {
    static constexpr IID iid = plat::com::Guid("{8B2E4A10-3F61-4C7D-9A05-D1E6B3C4A701}");
    using Base = IUnknown;
    virtual HRESULT raw_Environment(BSTR systemTag, IUnknown* frame, VARIANT_BOOL* pRetVal) = 0;
    virtual HRESULT raw_InitNew(BSTR deviceType, VARIANT_BOOL* pRetVal) = 0;
    virtual HRESULT raw_Config(BSTR userInfo, VARIANT_BOOL* pRetVal) = 0;
    virtual HRESULT raw_SetCommunication(IUnknown* communication, VARIANT_BOOL* pRetVal) = 0;
    virtual HRESULT raw_PrepareToRelease(VARIANT_BOOL* pRetVal) = 0;
    virtual HRESULT raw_PrepareToReleaseCommunication(VARIANT_BOOL* pRetVal) = 0;
    virtual HRESULT raw_ReleaseCommunication(VARIANT_BOOL* pRetVal) = 0;
    virtual HRESULT raw_PrepareToDelete(VARIANT_BOOL* pRetVal) = 0;
    virtual HRESULT raw_SetLanguage(LONG languageId, VARIANT_BOOL* pRetVal) = 0;
    virtual HRESULT raw_GetFunctions(BSTR operationState, BSTR* pRetVal) = 0;
    virtual HRESULT raw_InvokeFunctionRequest(BSTR invokeId, BSTR functionCall, VARIANT_BOOL* pRetVal) = 0;
    virtual HRESULT raw_PrivateDialogEnabled(VARIANT_BOOL enabled, VARIANT_BOOL* pRetVal) = 0;
};
_COM_SMARTPTR_TYPEDEF(IDtm, IDtm::iid);

// The control's FDT side: bound once by Init, released by PrepareToRelease.
struct IDtmActiveXControl : IUnknown {
    static constexpr IID iid = plat::com::Guid("{8B2E4A10-3F61-4C7D-9A05-D1E6B3C4A702}");
    using Base = IUnknown;
    virtual HRESULT raw_Init(BSTR invokeId, BSTR functionCall, IDtm* dtm, VARIANT_BOOL* pRetVal) = 0;
    virtual HRESULT raw_PrepareToRelease(VARIANT_BOOL* pRetVal) = 0;
};
_COM_SMARTPTR_TYPEDEF(IDtmActiveXControl, IDtmActiveXControl::iid);

// Host: hands out the objects the control works with, by its invoke id.
struct IMirexObjProvider : IUnknown {
    static constexpr IID iid = plat::com::Guid("{8B2E4A10-3F61-4C7D-9A05-D1E6B3C4A703}");
    using Base = IUnknown;
    virtual HRESULT raw_GetModul(BSTR InvokeUuid, IUnknown** pRetVal) = 0;  // an IMirexStdModul
    virtual HRESULT raw_GetContainer(BSTR InvokeUuid, IUnknown** pRetVal) = 0;
    virtual HRESULT raw_GetMirexComm(BSTR InvokeUuid, IUnknown** pRetVal) = 0;
};
_COM_SMARTPTR_TYPEDEF(IMirexObjProvider, IMirexObjProvider::iid);

// Host: takes the control's event sink.
struct IMirexActiveXRegister : IUnknown {
    static constexpr IID iid = plat::com::Guid("{8B2E4A10-3F61-4C7D-9A05-D1E6B3C4A704}");
    using Base = IUnknown;
    virtual HRESULT raw_RegisterActiveX(BSTR InvokeUuid, IMirexDtmEvents* ppDtmEvents) = 0;
};
_COM_SMARTPTR_TYPEDEF(IMirexActiveXRegister, IMirexActiveXRegister::iid);

// Control: the host's events (3 lock, 4 unlock, 7 close, 8 communication error, 39 language).
struct IMirexDtmEvents : IUnknown {
    static constexpr IID iid = plat::com::Guid("{8B2E4A10-3F61-4C7D-9A05-D1E6B3C4A705}");
    using Base = IUnknown;
    virtual HRESULT raw_OnDtmEvent(LONG lEventNr, BSTR InvokeUuid, VARIANT_BOOL* pRetVal) = 0;
};
_COM_SMARTPTR_TYPEDEF(IMirexDtmEvents, IMirexDtmEvents::iid);

// Host: what the control tells it about its end.
struct IMirexActiveXEvents : IUnknown {
    static constexpr IID iid = plat::com::Guid("{8B2E4A10-3F61-4C7D-9A05-D1E6B3C4A706}");
    using Base = IUnknown;
    virtual HRESULT raw_OnActiveXOk(BSTR InvokeUuid, VARIANT_BOOL bFromCtrl, VARIANT_BOOL* pRetVal) = 0;
    virtual HRESULT raw_OnActiveXCancel(BSTR InvokeUuid, VARIANT_BOOL bFromCtrl, VARIANT_BOOL* pRetVal) = 0;
    virtual HRESULT raw_OnActiveXApply(BSTR InvokeUuid, VARIANT_BOOL bFromCtrl, VARIANT_BOOL* pRetVal) = 0;
    virtual HRESULT raw_OnExtPrepareToRelease(BSTR InvokeUuid, VARIANT_BOOL bFromCtrl, VARIANT_BOOL* pRetVal) = 0;
    virtual HRESULT raw_OnReadyToClose(BSTR InvokeUuid, VARIANT_BOOL bFromCtrl, VARIANT_BOOL* pRetVal) = 0;
};
_COM_SMARTPTR_TYPEDEF(IMirexActiveXEvents, IMirexActiveXEvents::iid);

// Host: the language (a Windows language id: 1031 German, 1033 English) and the mode.
struct IMirexEnvironment : IUnknown {
    static constexpr IID iid = plat::com::Guid("{8B2E4A10-3F61-4C7D-9A05-D1E6B3C4A707}");
    using Base = IUnknown;
    virtual HRESULT get_Language(LONG* pRetVal) = 0;
    virtual HRESULT put_Language(LONG value) = 0;
    virtual HRESULT get_ApplicationMode(LONG* pRetVal) = 0;
    virtual HRESULT put_ApplicationMode(LONG value) = 0;
};
_COM_SMARTPTR_TYPEDEF(IMirexEnvironment, IMirexEnvironment::iid);

// Host: a module's description; the control calls none of it.
struct IMirexStdModul : IUnknown {
    static constexpr IID iid = plat::com::Guid("{8B2E4A10-3F61-4C7D-9A05-D1E6B3C4A708}");
    using Base = IUnknown;
    virtual HRESULT get_Tag(BSTR* pRetVal) = 0;
    virtual HRESULT put_Tag(BSTR value) = 0;
    virtual HRESULT get_Typ(BSTR* pRetVal) = 0;
    virtual HRESULT get_Modified(VARIANT_BOOL* pRetVal) = 0;
    virtual HRESULT put_Modified(VARIANT_BOOL value) = 0;
    virtual HRESULT get_Locked(VARIANT_BOOL* pRetVal) = 0;
    virtual HRESULT put_Locked(VARIANT_BOOL value) = 0;
    virtual HRESULT get_Leistung5V(LONG* pRetVal) = 0;
    virtual HRESULT get_Leistung12V(LONG* pRetVal) = 0;
    virtual HRESULT get_Status(LONG* pRetVal) = 0;
    virtual HRESULT put_Status(LONG value) = 0;
    virtual HRESULT get_Info(BSTR* pRetVal) = 0;
    virtual HRESULT raw_GetNumOfBinChannel(LONG* pRetVal) = 0;
    virtual HRESULT raw_GetNumOfAnaChannel(LONG* pRetVal) = 0;
    virtual HRESULT raw_GetGeraeteTyp(BSTR* pRetVal) = 0;
    virtual HRESULT get_SlotBreite(LONG* pRetVal) = 0;
    virtual HRESULT get_Aktiv(VARIANT_BOOL* pRetVal) = 0;
    virtual HRESULT put_Aktiv(VARIANT_BOOL value) = 0;
    virtual HRESULT get_DatenSektoren(LONG* pRetVal) = 0;
    virtual HRESULT get_Slot(LONG* pRetVal) = 0;
    virtual HRESULT put_Slot(LONG value) = 0;
    virtual HRESULT get_RevisionCount(LONG* pRetVal) = 0;
    virtual HRESULT raw_GetDpConfigValue(BSTR* pRetVal) = 0;
    virtual HRESULT raw_GetChannels(IUnknown** pRetVal) = 0;
    virtual HRESULT raw_SetEnvironment(IUnknown* environment) = 0;
    virtual HRESULT get_Notiz(BSTR* pRetVal) = 0;
    virtual HRESULT put_Notiz(BSTR value) = 0;
    virtual HRESULT raw_HasChannelProtection(VARIANT_BOOL* pRetVal) = 0;
};
_COM_SMARTPTR_TYPEDEF(IMirexStdModul, IMirexStdModul::iid);

// The trace sink: one record per call.
struct IMirexDump : IUnknown {
    static constexpr IID iid = plat::com::Guid("{8B2E4A10-3F61-4C7D-9A05-D1E6B3C4A709}");
    using Base = IUnknown;
    virtual HRESULT raw_Dump(LONG Prio, LONG Class, LONG code, BSTR ID, BSTR Text) = 0;
};
_COM_SMARTPTR_TYPEDEF(IMirexDump, IMirexDump::iid);
