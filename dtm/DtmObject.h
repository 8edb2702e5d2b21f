#pragma once
// CFbDTMQelZunRemote: the COM object through which an FDT frame drives StationDtm. The frame
// creates it by class id and talks to it through IFbDeviceTypeMgr; the object keeps almost no
// state of its own: the kept frame context, the InstanceID and the running application live in
// the application object (CQelRemoteDTMApp), the project in the document, the window in the
// main frame (reached through app::IMainWindow and app::IDtmWindow).
//
// Every method first writes its trace line ("CFbDTMQelZunRemote::raw_<name>" at level 7), then
// tests its pointer arguments (E_POINTER), the main window (E_FAIL) and the busy flag (E_ABORT),
// and turns a failed frame call into its HRESULT and any other exception into E_FAIL.
//
// The DTM's life is one state, decided in one place (AskEnd): running; ending (an end was asked
// while the device was in use, and waits for it); ended (the end has begun: the windows close,
// the station lets go of the device, FDT_DTM_EXIT goes to the frame, once). The frame's ExitDTM,
// its last Release and the window's own end (its close box, the list view's ExitDTM) all ask
// there. After the end, every call that would start work (the default write, the check, the
// start and end of an application, the transfers) answers E_UNEXPECTED and does nothing, as a
// second ExitDTM does.
//
// In-use guard: every device access holds model::StationsInUse for its whole length (a read, a
// write, a connect or disconnect, a poll, each module download with its commands and sections,
// a whole-station upload or download, a reconciliation); the whole-station transfers also hold
// the busy flag (only the method that set it clears it). Meanwhile every call that would change
// or empty the project answers E_ABORT (the transfers, the start and end of an application, the
// default write, the check), and so does ExitDTM: the DTM ends as soon as the device is free
// again (at the transfer's end, or from the message loop).
//
// The frame's last Release cannot be refused: while the device is in use or a method of the
// object still runs below it, the object keeps that reference, and ends the DTM and goes once
// they are over (the waits below keep using its DPV1 host until then).
//
// While it lives the object is the window's DTM session (app::g_dtmSession): the application
// does not end while the frame holds the object, and the window's own end of the DTM (its close
// box, the list view's ExitDTM) ends the DTM as the frame's ExitDTM does.
//
// The frame's [in, out] arrays replaced by a method are destroyed first. Calls to the frame go
// through the kept context's handles; a null handle (the empty context of the COM start) is
// skipped.

#include <memory>
#include <optional>

#include "dtm/DtmWindow.h"
#include "fdt/FdtModel.h"
#include "model/Dpv1Host.h"
#include "platform/base/CString.h"
#include "platform/ui/OpenWindows.h"
#include "platform/ui/UiTypes.h"

class CModulList;
class CQelRemoteDTMApp;

// The object's own dual interface: no methods of its own.
struct IFbDTMQelZunRemote : IDispatch {
    static constexpr IID iid = plat::com::Guid("{5A1E63C2-7D04-4B8F-9E2A-31C6D0B4F817}");
    using Base = IDispatch;
    static const plat::com::InterfaceInfo& TypeInfo();
};

namespace app {

// The identity of the coclass and of the program's own type library.
inline constexpr CLSID CLSID_FbDTMQelZunRemote = plat::com::Guid("{5A1E63C0-7D04-4B8F-9E2A-31C6D0B4F817}");
inline constexpr GUID LIBID_StationDtm = plat::com::Guid("{5A1E63C1-7D04-4B8F-9E2A-31C6D0B4F817}");
inline constexpr GUID APPID_StationDtm = plat::com::Guid("{5A1E63C3-7D04-4B8F-9E2A-31C6D0B4F817}");
inline constexpr const char* kDtmProgId = "FbDTMQelZunRemote.FbDTMQelZunRemote.1";
inline constexpr const char* kDtmIndependentProgId = "FbDTMQelZunRemote.FbDTMQelZunRemote";
inline constexpr const char* kDtmDescription = "FbDTMQelZunRemote Class";

const plat::com::TypeLibInfo& StationDtmTypeLib();
const plat::com::ClassEntry& DtmClassEntry();

// The device types the DTM registers with the frame: FdtDtmDescriptor m_device and FdtDtmInfo
// m_deviceName, by string id, in registration order.
struct DtmDeviceType {
    UINT device;
    UINT deviceName;
};
inline constexpr DtmDeviceType kDtmDeviceTypes[] = {
    {64590, 61025},
    {64592, 61025},
    {64594, 61025},
    {64591, 61026},
    {64593, 61026},
    {64595, 61026},
};
// The applications announced with every device type: configuration, parameterisation,
// diagnosis, observation, force and the station text import (0x10000).
inline constexpr LONG kDtmApplications = 0x100AE;
inline constexpr LONG kDtmClassification = 0x10000;

// The first device type's descriptor in the frame's registry (below fdt::OpenFdtKey).
inline constexpr const char* kFdtDescriptorKeys[] = {"DTMKeys", "Devices", "0485-Qel", "DtmDescriptor"};

// ApplicationID bits of the program's own.
inline constexpr LONG kAppImportStation = 0x10000;
inline constexpr LONG kAppRunswapRead = 0x20000;
// No module named by the NameList.
inline constexpr int kNoSlot = 255;

}  // namespace app

class CFbDTMQelZunRemote final
    : public plat::com::ComObject<CFbDTMQelZunRemote, plat::com::DispatchImpl<IFbDTMQelZunRemote>,
                                  plat::com::DispatchImpl<IFbDeviceTypeMgr>> {
public:
    CFbDTMQelZunRemote();
    ~CFbDTMQelZunRemote() override;

    // Builds document, main window and views through the application and hides the window;
    // E_FAIL without an application or main window.
    HRESULT FinalConstruct();
    // Ends the DTM when the frame never called ExitDTM (and the application is not exiting).
    void FinalRelease();
    // The frame's last Release ends the DTM, also when the frame's context names this object
    // (the kept copy's reference to it is not counted as the frame's).
    ULONG Release() override;

    BOOL IsBusy() const { return m_bBusy; }
    // A transfer runs, or a read, connect or poll below this call waits for the device: a frame
    // call that would delete the project's stations is refused meanwhile.
    bool ProjectInUse() const { return m_bBusy || model::StationsInUse::Any(); }
    // ProjectInUse, or a method of the object runs (and waits, letting the frame's calls in).
    bool InUse() const { return m_nCallsRunning > 0 || ProjectInUse(); }
    // The frame's last reference is held until the object is no longer in use.
    BOOL IsReleasePending() const { return m_bReleasePending; }
    // ExitDTM was called (the object counts as ended for the frame, whatever it answered).
    BOOL IsExitDtmDone() const { return m_bExitDtmDone; }

    enum class Life { Running, Ending, Ended };
    Life GetLife() const { return m_life; }

    // The slot the NameList's first element names (M<nn>: the slot, B...: 0); kNoSlot else.
    static int GetSlotFromNameList(SAFEARRAY* nameList);
    // Element n as text; empty when the array is missing or shorter.
    static CString GetNameListEntry(SAFEARRAY* nameList, LONG n);

    // IFbDeviceTypeMgr
#define QZ_DTM_METHOD(X, name, params) HRESULT raw_##name params override;
#define QZ_DTM_RETVAL(X, name, T, result, params) HRESULT raw_##name FDT_WITH_RESULT(params, T* result) override;
    FDT_MEMBERS_IFbDeviceTypeMgr(FDT_SKIP, QZ_DTM_METHOD, QZ_DTM_RETVAL, X)
#undef QZ_DTM_METHOD
#undef QZ_DTM_RETVAL

private:
    // Keeps a copy of the frame's context in the application (and the InstanceID when given).
        void KeepContext(IFdtContext* context, BSTR instanceId);
    // The transfers' common frame: busy flag, temporary station, instance lock.
    template <class Body>
    HRESULT RunStationTransfer(IFdtContext* context, BSTR instanceId, Body&& body);
    // The end that waited for the device is carried out now, when the device is free.
    void RunPendingExit();
    // The one place where the DTM's life moves on: an ended DTM answers E_UNEXPECTED; while the
    // device is in use the end waits (E_ABORT); else the DTM ends now with the station (the
    // project's first when null) and, when given, a copy of the context.
    HRESULT AskEnd(IFdtContext* context, CModulList* station);
    // Ends the DTM (once): the application's ExitDTM.
    HRESULT EndDtm(IFdtContext* context, CModulList* station);
    // The window ends the DTM with its station.
    void EndDtmFromWindow(CModulList* station);
    // The end was asked while the device is in use: the DTM is ending, and from now on no message
    // box waits for a person (an open one takes its safe answer, a new one is not shown), so
    // that the work reaches its next step and the end follows.
    void EndAsked();
    // E_UNEXPECTED unless the DTM runs: a call that would start work.
    HRESULT RefusedUnlessRunning() const { return m_life == Life::Running ? S_OK : E_UNEXPECTED; }
    // Looks from the message loop until the object is no longer in use, then carries out the
    // remembered ExitDTM and the last Release.
    void WatchUntilFree();
    static void OnFreeTimer(HWND, UINT, UINT_PTR, DWORD);
    void RunWhenFree();
    // 1 when the kept copy of the frame's context names this object as the device type
    // manager (it then holds a reference to it), else 0.
    ULONG HeldByKeptContext();
    // Drops the kept copy when it names this object: the object is going.
    void LetGoOfKeptSelf();
    // The last Release that waited for the object's own methods: carried out when the outermost
    // of them is over and the device is free (the object goes; nothing of it is used after).
    void ReleaseIfPending();
    // Counts a method of the object that runs (see InUse). The last one to end carries out a
    // pending last Release: it is the last thing the method does.
    struct RunningCall {
        explicit RunningCall(CFbDTMQelZunRemote& o) : object(o) { ++object.m_nCallsRunning; }
        ~RunningCall() {
            if (--object.m_nCallsRunning == 0) object.ReleaseIfPending();
        }
        RunningCall(const RunningCall&) = delete;
        RunningCall& operator=(const RunningCall&) = delete;
        CFbDTMQelZunRemote& object;
    };

    BOOL m_bBusy = FALSE;
    BOOL m_bExitDtmDone = FALSE;
    Life m_life = Life::Running;
    BOOL m_bFinalReleased = FALSE;
    BOOL m_bReleasePending = FALSE;
    int m_nCallsRunning = 0;
    // The thread timer of WatchUntilFree (0: none).
    UINT_PTR m_nFreeTimer = 0;
    // From the moment the end is asked (EndAsked).
    std::optional<plat::NoBoxWaits> m_noBoxWaits;
    // The DPV1 host the station's waits pump through while an application runs.
    std::unique_ptr<model::IDpv1Host> m_pDpv1Host;
    std::optional<plat::ScopedInstall<model::IDpv1Host>> m_installDpv1Host;
    // The window's DTM session, installed from FinalConstruct until the object goes.
    class WindowSession;
    std::unique_ptr<WindowSession> m_pSession;
    std::optional<plat::ScopedInstall<app::IDtmSession>> m_installSession;
};
