// CFbDTMQelZunRemote: identity, life, the common shape of the methods and the methods that
// answer at once. Registration and type information: DtmRegister.cpp; instance life:
// DtmInstance.cpp; forwarding and whole-station transfers: DtmTransfer.cpp.

#include "dtm/DtmObject.h"

#include "app/App.h"
#include "dtm/DtmObjectInternal.h"
#include "model/Modul.h"
#include "model/ModulListNotify.h"
#include "platform/base/Trace.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/Wnd.h"

// ---- identity -------------------------------------------------------------------------------

namespace {

extern const plat::com::TypeLibInfo kOwnTypeLib;
const plat::com::InterfaceInfo kOwnInterface = {"IFbDTMQelZunRemote", IFbDTMQelZunRemote::iid,
                                                "IFbDTMQelZunRemote Interface", nullptr, 0, &kOwnTypeLib};
const plat::com::InterfaceInfo* const kOwnInterfaces[] = {&kOwnInterface};
const plat::com::CoClassInfo kOwnClasses[] = {{"FbDTMQelZunRemote", app::CLSID_FbDTMQelZunRemote, app::kDtmDescription}};
const plat::com::TypeLibInfo kOwnTypeLib = {
    "StationDtm", app::LIBID_StationDtm, 1, 0, "StationDtm 1.0 Type Library", kOwnInterfaces, 1, kOwnClasses, 1};

}  // namespace

const plat::com::InterfaceInfo& IFbDTMQelZunRemote::TypeInfo() { return kOwnInterface; }

const plat::com::TypeLibInfo& app::StationDtmTypeLib() { return kOwnTypeLib; }

const plat::com::ClassEntry& app::DtmClassEntry() {
    static const plat::com::ClassEntry entry{&kOwnClasses[0], kDtmProgId, kDtmIndependentProgId, nullptr,
                                             &CFbDTMQelZunRemote::CreateInstance};
    return entry;
}

// ---- shared helpers -------------------------------------------------------------------------

namespace dtm {

void TraceCall(const char* method, unsigned level) {
    TraceMessage(level, nullptr, 0, "CFbDTMQelZunRemote::raw_%s\r\n", method);
}

namespace {

template <class Itf>
_com_ptr_t<Itf> NewValue(REFCLSID clsid) {
    _com_ptr_t<Itf> p;
    plat::com::Check(p.CreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER));
    return p;
}

}  // namespace

IFdtContextPtr CopyFdtContext(IFdtContext* context) {
    if (context == nullptr) _com_issue_error(E_POINTER);
    IFdtContextPtr copy = NewValue<IFdtContext>(CLSID_FdtContext);

    IFdtDtmDescriptorPtr dtm = NewValue<IFdtDtmDescriptor>(CLSID_FdtDtmDescriptor);
    if (IFdtDtmDescriptorPtr from = context->Getm_dtm()) {
        dtm->Putm_category(from->Getm_category());
        dtm->Putm_classification(from->Getm_classification());
        dtm->Putm_device(from->Getm_device());
        dtm->Putm_node(from->Getm_node());
        dtm->Putm_application(from->Getm_application());
        dtm->Putm_language(from->Getm_language());
    }
    copy->Putm_dtm(dtm);

    IFdtInstanceDataDescriptorPtr data = NewValue<IFdtInstanceDataDescriptor>(CLSID_FdtInstanceDataDescriptor);
    if (IFdtInstanceDataDescriptorPtr from = context->Getm_instanceData()) data->Putm_name(from->Getm_name());
    copy->Putm_instanceData(data);

    IFdtCommunicationDescriptorPtr comm = NewValue<IFdtCommunicationDescriptor>(CLSID_FdtCommunicationDescriptor);
    if (IFdtCommunicationDescriptorPtr from = context->Getm_communication()) {
        comm->Putm_category(from->Getm_category());
        comm->Putm_name(from->Getm_name());
    }
    copy->Putm_communication(comm);

    IFdtDcsDescriptorPtr dcs = NewValue<IFdtDcsDescriptor>(CLSID_FdtDcsDescriptor);
    if (IFdtDcsDescriptorPtr from = context->Getm_dcs()) dcs->Putm_language(from->Getm_language());
    copy->Putm_dcs(dcs);

    // The handles are the frame's own interfaces.
    copy->Putm_dtmHandle(IFbDeviceTypeMgrPtr(context->Getm_dtmHandle()));
    copy->Putm_instanceDataHandle(IFbInstanceDataPtr(context->Getm_instanceDataHandle()));
    copy->Putm_communicationHandle(IFbCommunicationPtr(context->Getm_communicationHandle()));
    copy->Putm_dcsHandle(IFbUIPtr(context->Getm_dcsHandle()));
    return copy;
}

IFbInstanceDataPtr StoreOf(IFdtContext* context) {
    if (context == nullptr) _com_issue_error(E_POINTER);
    IFbInstanceDataPtr store = context->Getm_instanceDataHandle();
    if (!store) _com_issue_error(E_POINTER);
    return store;
}

HRESULT NotifyFrame(IFdtContext* context, LONG id, const CString& text) {
    if (context == nullptr) return E_POINTER;
    IFbUIPtr ui;
    if (FAILED(context->get_m_dcsHandle(&ui)) || !ui) return S_FALSE;  // no handle: nothing to tell
    return ui->raw_Notify(context, id, _bstr_t(text.GetString()));
}

CWnd* MainWindow() {
    CQelRemoteDTMApp* app = GetApp();
    return app != nullptr ? app->m_pMainWnd : nullptr;
}

BOOL IsMainWindowVisible() {
    CWnd* wnd = MainWindow();
    return wnd != nullptr && wnd->m_hWnd != nullptr && wnd->IsWindowVisible();
}

CStationList* Project() {
    CQelRemoteDTMApp* app = GetApp();
    CQelRemoteDTMDoc* doc = app != nullptr ? app->GetDocument() : nullptr;
    return doc != nullptr ? doc->GetStationList() : nullptr;
}

CModulList* FirstStation() {
    CStationList* project = Project();
    if (project == nullptr || project->IsEmpty()) return nullptr;
    POSITION pos = project->GetHeadPosition();
    return project->GetNextModulList(pos);
}

void DeleteAllStations() {
    CStationList* project = Project();
    // The views and the online stations let go of each station before it goes (DeleteAll tells them).
    if (project != nullptr) project->DeleteAll();
}

void UnlockBusMasterSet(CModulList& station, BSTR instanceId, IFdtContext* context) {
    constexpr UINT IDS_BUS_MASTER_CONFIGURATION_PART = 64508;
    if (station.GetDataLocked() != 0 || station.GetHead() == nullptr) return;
    station.GetHead()->DTMLockParameter(instanceId, context, IDS_BUS_MASTER_CONFIGURATION_PART, 0);
}

HRESULT Failure(const std::exception& e) {
    if (const auto* com = dynamic_cast<const _com_error*>(&e)) return com->Error();
    return E_FAIL;
}

}  // namespace dtm

// ---- life -----------------------------------------------------------------------------------

namespace {

// No object is alive: the application may end, there is no DTM to end.
class NoDtmSession final : public app::IDtmSession {
public:
    BOOL CanExitApp() override { return TRUE; }
    void ExitDTM(CModulList*) override {}
};

}  // namespace

constinit plat::Seam<app::IDtmSession> app::g_dtmSession{[]() -> app::IDtmSession& {
    static NoDtmSession none;
    return none;
}};

class CFbDTMQelZunRemote::WindowSession final : public app::IDtmSession {
public:
    explicit WindowSession(CFbDTMQelZunRemote& object) : m_object(object) {}
    // The frame holds the object: the application stays.
    BOOL CanExitApp() override { return FALSE; }
    void ExitDTM(CModulList* station) override { m_object.EndDtmFromWindow(station); }

private:
    CFbDTMQelZunRemote& m_object;
};

namespace {

// The object that waits until it is free (one DTM object per process).
CFbDTMQelZunRemote* g_pWaitingObject = nullptr;
// How often the message loop looks whether the object is free.
constexpr UINT kFreeCheckMs = 50;

}  // namespace

CFbDTMQelZunRemote::CFbDTMQelZunRemote() = default;

CFbDTMQelZunRemote::~CFbDTMQelZunRemote() {
    if (m_nFreeTimer != 0) KillTimer(nullptr, m_nFreeTimer);
    if (g_pWaitingObject == this) g_pWaitingObject = nullptr;
}

HRESULT CFbDTMQelZunRemote::FinalConstruct() {
    CQelRemoteDTMApp* app = GetApp();
    // File/New: document, main window and views through the application. A failure there (an
    // FDT value class that cannot be created) fails the creation; nothing reaches the frame.
    BOOL created = FALSE;
    try {
        created = app != nullptr && app->CreateDocumentAndFrame() && app->m_pMainWnd != nullptr;
    } catch (const std::exception& e) {
        TraceMessage(5, nullptr, 0, "CFbDTMQelZunRemote::FinalConstruct: %s\r\n", e.what());
        return dtm::Failure(e);
    }
    if (!created) return E_FAIL;
    app->m_pMainWnd->ShowWindow(SW_HIDE);
    m_bExitDtmDone = FALSE;
    m_pDpv1Host = app::NewDtmDpv1Host();
    m_pSession = std::make_unique<WindowSession>(*this);
    m_installSession.emplace(app::g_dtmSession, m_pSession.get());
    return S_OK;
}

ULONG CFbDTMQelZunRemote::HeldByKeptContext() {
    CQelRemoteDTMApp* app = GetApp();
    IFdtContext* kept = app != nullptr ? app->GetFdtContext() : nullptr;
    IFbDeviceTypeMgr* handle = nullptr;
    if (kept == nullptr || FAILED(kept->get_m_dtmHandle(&handle)) || handle == nullptr) return 0;
    const bool self = handle == static_cast<IFbDeviceTypeMgr*>(this);
    // The getter's reference goes again; this object's own without asking this Release.
    if (self) {
        ComObject::Release();
    } else {
        handle->Release();
    }
    return self ? 1 : 0;
}

void CFbDTMQelZunRemote::LetGoOfKeptSelf() {
    CQelRemoteDTMApp* app = GetApp();
    if (app != nullptr && HeldByKeptContext() != 0) app->SetFdtContext(nullptr);
}

ULONG CFbDTMQelZunRemote::Release() {
    // A frame whose context names this very object gives it to the kept copy too: that
    // reference is the object's own and does not keep it alive. The frame's last one is the
    // last one that is not the copy's.
    if (!m_bFinalReleased && RefCount() == 1 + HeldByKeptContext()) {
        m_bFinalReleased = TRUE;
        if (InUse()) {
            // A wait below this call still works with the object: it keeps the last reference
            // until the wait is over (RunWhenFree), and the DTM ends then.
            TraceMessage(5, nullptr, 0, "CFbDTMQelZunRemote::Release: in use, the object goes when it is free\r\n");
            m_bReleasePending = TRUE;
            if (m_life == Life::Running) EndAsked();
            WatchUntilFree();
            return 1;
        }
        // The last reference goes: end the DTM first (the object stays alive meanwhile).
        FinalRelease();
        LetGoOfKeptSelf();
    }
    return ComObject::Release();
}

void CFbDTMQelZunRemote::EndAsked() {
    m_life = Life::Ending;
    if (!m_noBoxWaits) m_noBoxWaits.emplace();
}

void CFbDTMQelZunRemote::WatchUntilFree() {
    if (m_nFreeTimer != 0) return;
    g_pWaitingObject = this;
    m_nFreeTimer = SetTimer(nullptr, 0, kFreeCheckMs, &CFbDTMQelZunRemote::OnFreeTimer);
}

void CFbDTMQelZunRemote::OnFreeTimer(HWND, UINT, UINT_PTR, DWORD) {
    if (g_pWaitingObject != nullptr) g_pWaitingObject->RunWhenFree();
}

void CFbDTMQelZunRemote::RunWhenFree() {
    if (InUse()) return;
    KillTimer(nullptr, m_nFreeTimer);
    m_nFreeTimer = 0;
    g_pWaitingObject = nullptr;
    if (m_bReleasePending) {
        // The last Release ends what still runs (FinalRelease) and the object goes.
        m_bReleasePending = FALSE;
        FinalRelease();
        LetGoOfKeptSelf();
        ComObject::Release();
        return;
    }
    RunPendingExit();
}

void CFbDTMQelZunRemote::ReleaseIfPending() {
    if (!m_bReleasePending || ProjectInUse()) return;
    m_bReleasePending = FALSE;
    FinalRelease();
    LetGoOfKeptSelf();
    ComObject::Release();
}

// Whatever the frame called before, a DTM that has not ended ends now (also after an ExitDTM
// that was refused, or that marked the object ended without ending anything).
void CFbDTMQelZunRemote::FinalRelease() {
    CQelRemoteDTMApp* app = GetApp();
    if (m_life == Life::Ended || app == nullptr || app->IsExiting()) return;
    TraceMessage(5, nullptr, 0, "FinalRelease->raw_ExitDTM\r\n");
    const IFdtContextPtr kept = app->GetFdtContext();
    if (kept) {
        raw_ExitDTM(kept);
    } else {
        EndDtm(nullptr, nullptr);
    }
}

void CFbDTMQelZunRemote::KeepContext(IFdtContext* context, BSTR instanceId) {
    CQelRemoteDTMApp* app = GetApp();
    if (app == nullptr) _com_issue_error(E_UNEXPECTED);
    app->SetFdtContext(dtm::CopyFdtContext(context));
    if (instanceId != nullptr) app->SetInstanceID(CString(plat::com::Utf8FromBstr(instanceId).c_str()));
}

// ---- NameList -------------------------------------------------------------------------------

CString CFbDTMQelZunRemote::GetNameListEntry(SAFEARRAY* nameList, LONG n) {
    LONG upper = -1;
    if (nameList == nullptr || FAILED(SafeArrayGetUBound(nameList, 1, &upper)) || upper < n || n < 0) return {};
    BSTR text = nullptr;
    if (FAILED(SafeArrayGetElement(nameList, &n, &text))) return {};
    CString result(plat::com::Utf8FromBstr(text).c_str());
    SysFreeString(text);
    return result;
}

int CFbDTMQelZunRemote::GetSlotFromNameList(SAFEARRAY* nameList) {
    LONG upper = -1;
    if (nameList == nullptr || FAILED(SafeArrayGetUBound(nameList, 1, &upper)) || upper < 0 ||
        SafeArrayGetElemsize(nameList) == 0)
        return app::kNoSlot;
    const std::string text = GetNameListEntry(nameList, 0).Str();
    if (text.size() <= 3) return app::kNoSlot;
    if (text[0] == 'B') return 0;
    if (text[0] != 'M') return app::kNoSlot;
    // Characters 2 and 3, leading digits only ("M5x" is 5, "Mxx" is 0).
    int slot = 0;
    for (size_t i = 1; i < 3 && text[i] >= '0' && text[i] <= '9'; ++i) slot = slot * 10 + (text[i] - '0');
    return slot;
}

// ---- methods answered at once ---------------------------------------------------------------

HRESULT CFbDTMQelZunRemote::raw_AddNode(IFdtContext*, IFdtDtmDescriptor*) {
    dtm::TraceCall("AddNode");
    return E_NOTIMPL;
}

HRESULT CFbDTMQelZunRemote::raw_RemoveNode(IFdtContext*, IFdtDtmDescriptor*) {
    dtm::TraceCall("RemoveNode");
    return E_NOTIMPL;
}

HRESULT CFbDTMQelZunRemote::raw_UploadParameter(IFdtContext*, BSTR, BSTR, VARIANT* value) {
    dtm::TraceCall("UploadParameter");
    return value == nullptr ? E_POINTER : E_NOTIMPL;
}

HRESULT CFbDTMQelZunRemote::raw_UploadGroup(IFdtContext*, BSTR, BSTR, SAFEARRAY** values) {
    dtm::TraceCall("UploadGroup");
    return values == nullptr ? E_POINTER : E_NOTIMPL;
}

HRESULT CFbDTMQelZunRemote::raw_DownloadGroup(IFdtContext*, BSTR, BSTR, SAFEARRAY** values, SAFEARRAY** out) {
    dtm::TraceCall("DownloadGroup");
    return values == nullptr || out == nullptr ? E_POINTER : E_NOTIMPL;
}

HRESULT CFbDTMQelZunRemote::raw_UploadList(IFdtContext*, BSTR, SAFEARRAY** names, SAFEARRAY** out) {
    dtm::TraceCall("UploadList");
    return names == nullptr || out == nullptr ? E_POINTER : E_NOTIMPL;
}

HRESULT CFbDTMQelZunRemote::raw_DownloadList(IFdtContext*, BSTR, SAFEARRAY** names, SAFEARRAY** values,
                                             SAFEARRAY** out) {
    dtm::TraceCall("DownloadList");
    return names == nullptr || values == nullptr || out == nullptr ? E_POINTER : E_NOTIMPL;
}

HRESULT CFbDTMQelZunRemote::raw_GetTypeInterface(IFdtContext*, BSTR, IFbType** out) {
    dtm::TraceCall("GetTypeInterface");
    return out == nullptr ? E_POINTER : E_NOTIMPL;
}

HRESULT CFbDTMQelZunRemote::raw_QueryContextMenue(IFdtContext*, BSTR, LONG, SAFEARRAY** out) {
    dtm::TraceCall("QueryContextMenue");
    return out == nullptr ? E_POINTER : E_NOTIMPL;
}

HRESULT CFbDTMQelZunRemote::raw_UpdateView(IFdtContext*, BSTR) {
    dtm::TraceCall("UpdateView", 8);
    return S_OK;
}

namespace {

// Answers every message box with its default button and traces its text: the checks of
// raw_Verify run without a window for a person.
class QuietBoxes final : public plat::IMessageBoxService {
public:
    int Show(const plat::MessageBoxRequest& request) override {
        TraceMessage(5, nullptr, 0, "CFbDTMQelZunRemote::raw_Verify: %s\r\n", request.text.GetString());
        return plat::MessageBoxDefaultAnswer(request.type);
    }
};

}  // namespace

// Checks what the frame holds for the instance: it exists in the store, its station rebuilds
// from there and passes the station checks (power budget and DP limits). The result is
// VARIANT_TRUE only then; a store that cannot be asked is the method's failure. While an
// application or a transfer holds the project the check is refused. The check leaves nothing
// behind: the bus-master set the rebuild locked is released, and the application keeps the
// context and InstanceID it held before.
HRESULT CFbDTMQelZunRemote::raw_Verify(IFdtContext* context, BSTR instanceId, VARIANT_BOOL* result) {
    dtm::TraceCall("Verify");
    if (result == nullptr) return E_POINTER;
    if (FAILED(RefusedUnlessRunning())) return RefusedUnlessRunning();
    CQelRemoteDTMApp* app = GetApp();
    if (app == nullptr || dtm::Project() == nullptr || dtm::IsMainWindowVisible()) return E_FAIL;
    if (ProjectInUse()) return E_ABORT;
    const IFdtContextPtr keptBefore = app->GetFdtContext();
    const CString idBefore = app->GetInstanceID();
    CModulList* station = nullptr;
    HRESULT hr = S_OK;
    try {
        dtm::StoreOf(context);
        // The rebuild reads through the kept context.
        KeepContext(context, instanceId);
        station = dtm::Project()->AddNewStation();
        if (station == nullptr) _com_issue_error(E_FAIL);
        const HRESULT hrRead = station->DTMReadAllParameters(instanceId, 1);
        dtm::UnlockBusMasterSet(*station, instanceId, app->GetFdtContext());
        BOOL ok = SUCCEEDED(hrRead) && station->GetHead() != nullptr;
        if (ok) {
            QuietBoxes quiet;
            plat::ScopedInstall<plat::IMessageBoxService> install(plat::g_messageBoxes, quiet);
            ok = station->CheckStation(nullptr, nullptr);
        }
        *result = ok ? VARIANT_TRUE : VARIANT_FALSE;
    } catch (const std::exception& e) {
        hr = dtm::Failure(e);
    }
    if (station != nullptr) dtm::DeleteAllStations();
    app->SetFdtContext(keptBefore);
    app->SetInstanceID(idBefore);
    return hr;
}
