// CFbDTMQelZunRemote: the life of a station instance in the frame: creation, default
// parameters, duplication, deletion, the FDT applications and the end of the DTM.

#include "app/App.h"
#include "app/MainWindow.h"
#include "comm/Online.h"
#include "dtm/DtmObject.h"
#include "dtm/DtmObjectInternal.h"
#include "dtm/DtmWindow.h"
#include "model/Modul.h"
#include "model/Modul0.h"
#include "platform/base/Trace.h"
#include "platform/ui/Frame.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/Print.h"
#include "platform/ui/Wnd.h"

namespace {

constexpr UINT IDS_DTM_TITLE = 63502;
constexpr UINT IDS_MIREX_LANGUAGE = 64511;
// UpdateViews: the tree selects and expands its first station.
constexpr int kUpdateViewsSelectFirstStation = 0x8000;
constexpr const char* kHartTunnelName = "Mirex HartTunnel";
constexpr const char* kLockedText = "Datensatz ist gesperrt";
constexpr const char* kRunswapOffText = "StartApplikation: FEHLER Runswap nicht aktiviert\r\n";

app::IDtmWindow* DtmWindow() { return dynamic_cast<app::IDtmWindow*>(dtm::MainWindow()); }

CWnd* ListView() {
    app::IDtmWindow* window = DtmWindow();
    return window != nullptr ? window->GetListViewWnd() : nullptr;
}

void SendToList(UINT message, WPARAM wParam) {
    if (CWnd* list = ListView()) list->SendMessage(message, wParam, 0);
}

void PostToList(UINT message, WPARAM wParam) {
    if (CWnd* list = ListView()) list->PostMessage(message, wParam, 0);
}

// Selects the slot's module and opens its module data window (configuration, parameterisation).
void OpenModulData(CModulList& station, int slot) {
    if (slot >= 49) return;
    station.SelectSlot(slot);
    SendToList(WM_COMMAND, app::ID_EDIT_MODUL_DATA);
    // The comm unit is no row of the module list: it opens as its tree item opens it.
    PostToList(WM_COMMAND, slot == 0 ? app::ID_FILE_EDIT_COMM_UNIT : app::ID_FILE_EDIT_MODUL);
}

// Connects to the station's comm unit at the PROFIBUS address of its first coupler record.
HRESULT Connect(CModulList& station) {
    CModul* unit = station.GetHead();
    CBkParameter* bk = unit != nullptr ? unit->GetBkParameter1() : nullptr;
    if (bk == nullptr) return E_FAIL;
    return station.DTMSyncConnect(bk->GetBusAddress());
}

// The FDT application on the rebuilt station, by ApplicationID; its result.
HRESULT RunFdtApplication(CQelRemoteDTMApp& app, CModulList& station, LONG applicationId, int slot) {
    CModul* unit = station.GetHead();
    if (unit == nullptr) return E_FAIL;
    app::IDtmWindow* window = DtmWindow();
    if (window != nullptr) window->SetStationDrawing(unit->IsZun(), unit->GetRedundancy(), unit->GetPowerSupplyType());
    if ((applicationId & FDT_CONFIGURATION) != 0) {
        OpenModulData(station, slot);
        return S_OK;
    }
    if ((applicationId & (FDT_FORCE | FDT_PARAMETERIZE)) != 0) {
        app.SetFdtApplication(applicationId & 0x84);
        const HRESULT hr = Connect(station);
        if (FAILED(hr)) return hr;
        for (UINT timer : {2u, 3u, 4u}) PostToList(WM_TIMER, timer);
        OpenModulData(station, slot);
        return hr;
    }
    if ((applicationId & (FDT_OBSERVE | FDT_DIAGNOSIS)) != 0) {
        const HRESULT hr = Connect(station);
        if (FAILED(hr)) return hr;
        station.SetOnlineState(0);
        CStationList* project = dtm::Project();
        CModulList* online = project != nullptr ? project->FindModulListOfModul(unit) : nullptr;
        if (window != nullptr && online != nullptr) window->StartObservation(online);
        if (slot < 49) {
            station.SelectSlot(slot);
            PostToList(WM_COMMAND, comm::ID_SIGNAL_STATUS);
        }
        return hr;
    }
    if ((applicationId & FDT_DOCUMENTATION) != 0) {
        PostToList(WM_COMMAND, ID_FILE_PRINT_PREVIEW);
        return S_OK;
    }
    return E_FAIL;
}

// Shows the application's window over the station and checks the station.
void ShowApplicationWindow(CQelRemoteDTMApp& app, CModulList& station) {
    CString title;
    title.LoadString(IDS_DTM_TITLE);
    if (app::IDtmWindow* window = DtmWindow()) window->SetDtmTitle(title);
    if (auto* frame = dynamic_cast<CFrameWnd*>(app.m_pMainWnd)) frame->ActivateFrame(SW_SHOWNORMAL);
    if (app::IMainWindow* main = app.GetMainFrame()) main->UpdateViews(kUpdateViewsSelectFirstStation);
    CWnd* list = ListView();
    station.CheckStation(list != nullptr ? list->m_hWnd : nullptr, nullptr);
}

}  // namespace

// ---- creation, default parameters, duplication, deletion ------------------------------------

HRESULT CFbDTMQelZunRemote::raw_CreateInstance(IFdtContext* context, IFdtDtmDescriptor* dtmDescriptor,
                                               IFdtCommunicationDescriptor* communication, BSTR* instanceId) {
    dtm::TraceCall("CreateInstance");
    if (instanceId == nullptr) return E_POINTER;
    if (FAILED(RefusedUnlessRunning())) return RefusedUnlessRunning();
    try {
        IFbInstanceDataPtr store = dtm::StoreOf(dtm::CopyFdtContext(context));
        if (dtm::MainWindow() == nullptr || dtm::IsMainWindowVisible()) return E_FAIL;
        // The HART devices below the station are served by the HART tunnel.
        if (communication != nullptr) {
            communication->Putm_name(_bstr_t(kHartTunnelName));
            communication->Putm_category(FDT_HART);
        }
        *instanceId = store->Create(context, dtmDescriptor, communication).Detach();
        return S_OK;
    } catch (...) {
        return E_FAIL;
    }
}

// The default station written into the instance; a failure of the default write is the
// method's result, a failure of the frame (the lock, the unlock) E_FAIL; the lock is released
// and the project emptied in every case.
HRESULT CFbDTMQelZunRemote::raw_WriteDefaultParameter(IFdtContext* context, BSTR instanceId) {
    dtm::TraceCall("WriteDefaultParameter");
    if (instanceId == nullptr) return E_POINTER;
    if (FAILED(RefusedUnlessRunning())) return RefusedUnlessRunning();
    bool locked = false;
    CQelRemoteDTMApp* app = GetApp();
    try {
        IFbInstanceDataPtr store = dtm::StoreOf(dtm::CopyFdtContext(context));
        if (dtm::MainWindow() == nullptr || dtm::IsMainWindowVisible() || dtm::Project() == nullptr) return E_FAIL;
        if (ProjectInUse()) return E_ABORT;
        CModulList* station = dtm::Project()->AddNewStation();
        if (station == nullptr) _com_issue_error(E_FAIL);
        KeepContext(context, instanceId);
        IFdtContext* kept = app->GetFdtContext();
        plat::com::Check(store->raw_LockInstance(kept, instanceId));
        locked = true;
        const HRESULT hr = station->DTMWriteDefaultParameter(instanceId);
        locked = false;
        const HRESULT hrUnlock = store->raw_UnlockInstance(kept, instanceId);
        dtm::DeleteAllStations();
        if (FAILED(hr)) return hr;
        // A refused unlock is an error of the frame like a refused lock: E_FAIL.
        return FAILED(hrUnlock) ? E_FAIL : S_OK;
    } catch (...) {
        dtm::DeleteAllStations();
        if (locked && app != nullptr && app->GetFdtContext() != nullptr) {
            if (IFbInstanceDataPtr store = app->GetFdtContext()->Getm_instanceDataHandle())
                store->raw_UnlockInstance(app->GetFdtContext(), instanceId);
        }
        return E_FAIL;
    }
}

HRESULT CFbDTMQelZunRemote::raw_Duplicate(IFdtContext* context, BSTR instanceId, BSTR* newInstanceId) {
    dtm::TraceCall("Duplicate");
    if (newInstanceId == nullptr) return E_POINTER;
    _bstr_t copy;
    const HRESULT hr = dtm::UnderInstanceLock(context, instanceId, [&](IFbInstanceData* store) {
        copy = store->Duplicate(context, instanceId);
    });
    if (SUCCEEDED(hr)) *newInstanceId = copy.Detach();
    return hr;
}

HRESULT CFbDTMQelZunRemote::raw_Delete(IFdtContext* context, BSTR instanceId) {
    dtm::TraceCall("Delete");
    HRESULT hrLanguage = S_OK;
    const HRESULT hr = dtm::UnderInstanceLock(context, instanceId, [&](IFbInstanceData* store) {
        CString language;
        language.LoadString(IDS_MIREX_LANGUAGE);
        SAFEARRAY* names = SafeArrayCreateVector(VT_BSTR, 0, 1);
        if (names != nullptr) {
            LONG index = 0;
            _bstr_t name(language.GetString());
            SafeArrayPutElement(names, &index, name.GetBSTR());
        }
        // The language entry's lock goes with the instance; its failure is only reported.
        hrLanguage = store->raw_UnlockParameter(context, instanceId, &names);
        SafeArrayDestroy(names);
        store->Delete(context, instanceId);
    });
    return FAILED(hr) ? hr : FAILED(hrLanguage) ? hrLanguage
                                                : hr;
}

// ---- FDT applications ----------------------------------------------------------------------

HRESULT CFbDTMQelZunRemote::raw_StartApplication(IFdtContext* context, BSTR instanceId, LONG applicationId,
                                                 SAFEARRAY** nameList) {
    dtm::TraceCall("StartApplication");
    if (nameList == nullptr) return E_POINTER;
    if (FAILED(RefusedUnlessRunning())) return RefusedUnlessRunning();
    CQelRemoteDTMApp* app = GetApp();
    if (app == nullptr || dtm::MainWindow() == nullptr || dtm::Project() == nullptr) return E_FAIL;
    if (dtm::IsMainWindowVisible()) {
        // An application runs: the same instance only brings its window to the top.
        if (CString(plat::com::Utf8FromBstr(instanceId).c_str()) != app->GetInstanceID()) return E_FAIL;
        CWnd* main = dtm::MainWindow();
        main->BringWindowToTop();
        if (main->IsIconic()) main->ShowWindow(SW_RESTORE);
        return S_OK;
    }
    if (ProjectInUse()) return E_ABORT;
    const RunningCall running(*this);

    bool locked = false;
    HRESULT result = S_OK;
    try {
        app->SetStartPending(FALSE);
        CModulList* station = dtm::Project()->AddNewStation();
        KeepContext(context, instanceId);
        IFdtContext* kept = app->GetFdtContext();
        IFbInstanceDataPtr store = dtm::StoreOf(kept);
        app->SetFdtApplication(applicationId);
        TraceMessage(5, nullptr, 0, "StartApplikation: ApplikationID = %X\r\n", unsigned(applicationId));
        if (station == nullptr) _com_issue_error(E_FAIL);
        try {
            plat::com::Check(store->raw_LockInstance(kept, instanceId));
        } catch (const _com_error& e) {
            // Refused before or by the lock: the frame is told, the DTM goes on.
            TraceMessage(5, nullptr, 0, "StartApplikation: FEHLER HRESULT = %X\r\n", unsigned(e.Error()));
            dtm::NotifyFrame(kept, FDT_DTM_ERROR, e.Error() == FDT_E_DATA_LOCKED ? kLockedText : e.ErrorMessage());
            dtm::DeleteAllStations();
            return e.Error();
        }
        locked = true;
        m_installDpv1Host.reset();
        if (m_pDpv1Host) m_installDpv1Host.emplace(model::g_dpv1Host, m_pDpv1Host.get());

        if ((applicationId & app::kAppImportStation) != 0) {
            app::IDtmWindow* window = DtmWindow();
            result = window != nullptr ? window->ImportStation(GetNameListEntry(*nameList, 0)) : E_FAIL;
        } else if ((applicationId & app::kAppRunswapRead) != 0) {
            if (app->IsRunswapEnabled()) {
                result = station->DTMReadAllParameters(instanceId, 0);
                if (SUCCEEDED(result)) result = station->DTMReadRunswapDelta(instanceId);
            } else {
                dtm::NotifyFrame(kept, FDT_DTM_ERROR, kRunswapOffText);
                TraceMessage(5, nullptr, 0, kRunswapOffText);
                result = E_FAIL;
            }
        } else {
            const int slot = GetSlotFromNameList(*nameList);
            result = station->DTMReadAllParameters(instanceId, 0);
            if (SUCCEEDED(result) && app->IsRunswapEnabled()) result = station->DTMReadRunswapDelta(instanceId);
            if (SUCCEEDED(result)) result = RunFdtApplication(*app, *station, applicationId, slot);
            // An end asked while the connect waited: the application does not start.
            if (SUCCEEDED(result) && m_life != Life::Running) result = E_ABORT;
            if (SUCCEEDED(result)) ShowApplicationWindow(*app, *station);
            // The window's views are filled now (filling them selected the station's head): the
            // commands posted for the named module find it selected, in the list and the station.
            app::IDtmWindow* window = DtmWindow();
            if (SUCCEEDED(result) && window != nullptr && slot >= 1 && slot < 49) {
                station->SelectSlot(slot);
                window->SelectModulRow(station->GetModulAtSlot(slot));
            }
        }
    } catch (const _com_error& e) {
        if (locked) {
            if (IFdtContext* kept = app->GetFdtContext())
                if (IFbInstanceDataPtr store = kept->Getm_instanceDataHandle()) store->raw_UnlockInstance(kept, instanceId);
            return e.Error();
        }
        TraceMessage(5, nullptr, 0, "StartApplikation: FEHLER HRESULT = %X\r\n", unsigned(e.Error()));
        dtm::NotifyFrame(app->GetFdtContext(), FDT_DTM_ERROR, e.ErrorMessage());
        return e.Error();
    } catch (...) {
        if (locked) {
            if (IFdtContext* kept = app->GetFdtContext())
                if (IFbInstanceDataPtr store = kept->Getm_instanceDataHandle()) store->raw_UnlockInstance(kept, instanceId);
        }
        return E_FAIL;
    }
    if (FAILED(result)) {
        try {
            raw_ExitDTM(context);
        } catch (...) {
            return E_FAIL;
        }
    }
    return result;
}

HRESULT CFbDTMQelZunRemote::raw_ExitApplication(IFdtContext* context, BSTR instanceId) {
    dtm::TraceCall("ExitApplication");
    if (FAILED(RefusedUnlessRunning())) return RefusedUnlessRunning();
    CQelRemoteDTMApp* app = GetApp();
    if (app == nullptr || dtm::MainWindow() == nullptr) return E_FAIL;
    if (ProjectInUse()) return E_ABORT;
    const RunningCall running(*this);
    try {
        // Open dialogs below the list view end with OK; they get two seconds.
        if (CWnd* list = ListView()) list->SendMessageToDescendants(WM_COMMAND, IDOK, 0, TRUE);
        plat::PumpMessages(2000);
        IFdtContext* kept = app->GetFdtContext();
        if (kept == nullptr || m_life == Life::Ended) return E_UNEXPECTED;
        CModulList* station = dtm::FirstStation();
        IFdtContextPtr copy = dtm::CopyFdtContext(context);
        IFbInstanceDataPtr store = dtm::StoreOf(kept);
        // The application's connections end with it, whichever station opened them; one whose
        // disconnect fails stays open for the end of the DTM to try again.
        if (app->Dpv1Link().AnyOpen()) CModulList::CloseOpenConnections();
        app->Dpv1Link().GaveUp();
        if (station != nullptr) dtm::UnlockBusMasterSet(*station, instanceId, copy);
        store->UnlockInstance(kept, instanceId);
        if (app::IDtmWindow* window = DtmWindow(); window != nullptr && window->IsModulDataMenu()) {
            dtm::MainWindow()->SendMessage(WM_COMMAND, app::ID_RETURN_TO_MAIN_MENU, 0);
        }
        dtm::DeleteAllStations();
        m_installDpv1Host.reset();
        // The busy flag stays with the transfer that set it.
        return dtm::NotifyFrame(kept, FDT_DTM_FINISHED, CString());
    } catch (const std::exception& e) {
        return dtm::Failure(e);
    }
}

// ---- the end of the DTM ---------------------------------------------------------------------

HRESULT CFbDTMQelZunRemote::raw_ExitDTM(IFdtContext* context) {
    m_bExitDtmDone = TRUE;
    TraceMessage(7, nullptr, 0, "CFbDTMQelZunRemote::raw_ExitDTM: Start\r\n");
    if (context == nullptr) return E_POINTER;
    CQelRemoteDTMApp* app = GetApp();
    if (app == nullptr || app->GetFdtContext() == nullptr) return E_UNEXPECTED;
    return AskEnd(context, nullptr);
}

HRESULT CFbDTMQelZunRemote::AskEnd(IFdtContext* context, CModulList* station) {
    // A second end, also one that arrives while the first lets messages run.
    if (m_life == Life::Ended) return E_UNEXPECTED;
    if (ProjectInUse()) {
        // The device is in use: the end waits until it is free (a transfer carries it out at its
        // end itself, a read or a download is watched from the message loop).
        if (m_life == Life::Running) {
            TraceMessage(5, nullptr, 0, "CFbDTMQelZunRemote: ExitDTM waits for the station in use\r\n");
        }
        EndAsked();
        if (!m_bBusy) WatchUntilFree();
        return E_ABORT;
    }
    return EndDtm(context, station);
}

HRESULT CFbDTMQelZunRemote::EndDtm(IFdtContext* context, CModulList* station) {
    m_life = Life::Ended;
    // The object stays while the end lets messages run.
    const RunningCall running(*this);
    CQelRemoteDTMApp* app = GetApp();
    app->SetExiting();
    if (context != nullptr) {
        try {
            app->SetFdtContext(dtm::CopyFdtContext(context));
        } catch (const std::exception& e) {
            // The context cannot be copied: the end goes on with the one kept.
            TraceMessage(5, nullptr, 0, "CFbDTMQelZunRemote::raw_ExitDTM: context not copied, HRESULT = %X\r\n",
                         unsigned(dtm::Failure(e)));
        }
    }
    m_installDpv1Host.reset();
    const HRESULT hr = app->ExitDTM(station != nullptr ? station : dtm::FirstStation());
    TraceMessage(5, nullptr, 0, "raw_ExitDTM: Ende\r\n");
    return hr;
}

void CFbDTMQelZunRemote::EndDtmFromWindow(CModulList* station) {
    CQelRemoteDTMApp* app = GetApp();
    if (app == nullptr || app->IsExiting() || m_life == Life::Ended) return;
    TraceMessage(5, nullptr, 0, "CFbDTMQelZunRemote: ExitDTM from the window\r\n");
    AskEnd(nullptr, station);
}

void CFbDTMQelZunRemote::RunPendingExit() {
    if (m_life != Life::Ending || ProjectInUse()) return;
    CQelRemoteDTMApp* app = GetApp();
    if (app == nullptr) return;
    TraceMessage(5, nullptr, 0, "CFbDTMQelZunRemote: ExitDTM after the transfer\r\n");
    EndDtm(nullptr, nullptr);
}
