/*
 * Holds the main window together: a splitter with the tree on the left and the list on the right,
 * through which the document and the active station are found. Window messages and menu commands
 * go on to the communication half (m_pComm) and the online half (m_pOnline), with a neutral answer
 * where that half is absent. In return those routines get from the frame what they need of the
 * user interface: progress, wait messages, dialogs, settings and the selection. A run's cancel
 * state is shared between the progress dialog, the pending cancel flag and the result kept after
 * the dialog has closed.
 */
#include "ui/MainFrame.h"

#include "model/ModulListDpv1.h"

#include "app/App.h"
#include "online/ComDialogs.h"
#include "app/Document.h"
#include "online/LinkDialogs.h"
#include "online/MemoryViewDlg.h"
#include "app/Settings.h"
#include "app/SplashDlg.h"
#include "dialogKit/TimedMsgDlg.h"
#include "users/UserAdminDlg.h"
#include "model/Channel.h"
#include "model/Modul.h"
#include "model/ModulList.h"
#include "model/Station.h"
#include "platform/base/Trace.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/PointerCapture.h"
#include "ui/LeftView.h"
#include "ui/ListView.h"

// The online commands are mapped as ranges of a single id because a range handler is passed the
// id, which a plain ON_COMMAND handler is not. That lets OnOnlineCommand serve them all, and each
// needs its update entry beside it to be enabled or greyed by OnUpdateOnlineCommand.
IMPLEMENT_DYNCREATE(CMainFrame, CFrameWnd)

BEGIN_MESSAGE_MAP(CMainFrame, CFrameWnd)
ON_WM_CREATE()
ON_WM_CLOSE()
ON_WM_DESTROY()
ON_WM_ACTIVATEAPP()
ON_MESSAGE(WM_MAIN_WAIT_CURSOR, OnWaitCursor)
ON_COMMAND(ui::ID_SHOW_MODUL_DATA_MENU, OnShowModulDataMenu)
ON_COMMAND(ui::ID_RETURN_TO_MAIN_MENU, OnReturnToMainMenu)
ON_UPDATE_COMMAND_UI(ID_INDICATOR_POWER_5V_BASE, OnUpdatePower5VBase)
ON_UPDATE_COMMAND_UI(ID_INDICATOR_POWER_12V_BASE, OnUpdatePower12VBase)
ON_UPDATE_COMMAND_UI(ID_INDICATOR_POWER_5V_EXT, OnUpdatePower5VExt)
ON_UPDATE_COMMAND_UI(ID_INDICATOR_POWER_12V_EXT, OnUpdatePower12VExt)
ON_UPDATE_COMMAND_UI_RANGE(59137, 59139, OnUpdateLockIndicator)
ON_COMMAND(ID_SPECIALS_MEMORY_VIEWER, OnSpecialsMemoryViewer)
ON_COMMAND(ID_APP_ABOUT, OnAppAbout)
ON_UPDATE_COMMAND_UI(ID_SPECIALS_MEMORY_VIEWER, OnUpdateFrameCommand)
ON_MESSAGE(WM_MAIN_SET_MODUL_STATE, OnSetModulState)
ON_MESSAGE(WM_MAIN_ASSIGN_PROTOTYPE, OnAssignPrototype)
ON_MESSAGE(WM_MAIN_OBJECT_REMOVED, OnObjectRemoved)
ON_MESSAGE(comm::WM_MAIN_READ_DATA, OnReadDataFromModul)
ON_MESSAGE(comm::WM_MAIN_DIRECT_REQUEST, OnLoadSaveDpRamFlashDirect)
ON_MESSAGE(comm::WM_MAIN_WRITE_COMMAND, OnWriteKommando)
ON_MESSAGE(comm::WM_MAIN_COMM_IDLE, OnCommIdle)
ON_COMMAND(ID_OPTIONS_COM_SETUP, OnOptionsComSetup)
ON_WM_TIMER()
ON_COMMAND(app::ID_MEMORY_VIEWER, OnMemoryViewer)
ON_UPDATE_COMMAND_UI(app::ID_MEMORY_VIEWER, OnUpdateFrameCommand)
ON_MESSAGE(WM_MAIN_CANCEL_RUN, OnCancelRun)
ON_MESSAGE(comm::WM_MAIN_DOWNLOAD_MODUL, OnDownloadModul)
ON_MESSAGE(comm::WM_MAIN_SIGNAL_STATUS, OnShowSignalStatus)
ON_MESSAGE(comm::WM_MAIN_COUNTER_COMMAND, OnCounterCommandMsg)
ON_MESSAGE(comm::WM_MAIN_LOAD_MODUL, OnLoadModul)
ON_COMMAND_RANGE(comm::ID_LINK_INSTRUMENT, comm::ID_LINK_INSTRUMENT, OnOnlineCommand)
ON_UPDATE_COMMAND_UI_RANGE(comm::ID_LINK_INSTRUMENT, comm::ID_LINK_INSTRUMENT, OnUpdateOnlineCommand)
ON_COMMAND_RANGE(comm::ID_SIGNAL_STATUS, comm::ID_SIGNAL_STATUS, OnOnlineCommand)
ON_UPDATE_COMMAND_UI_RANGE(comm::ID_SIGNAL_STATUS, comm::ID_SIGNAL_STATUS, OnUpdateOnlineCommand)
ON_COMMAND_RANGE(comm::ID_LOAD_MODUL, comm::ID_LOAD_MODUL, OnOnlineCommand)
ON_UPDATE_COMMAND_UI_RANGE(comm::ID_LOAD_MODUL, comm::ID_LOAD_MODUL, OnUpdateOnlineCommand)
ON_COMMAND_RANGE(comm::ID_STORE_MODUL, comm::ID_STORE_MODUL, OnOnlineCommand)
ON_UPDATE_COMMAND_UI_RANGE(comm::ID_STORE_MODUL, comm::ID_STORE_MODUL, OnUpdateOnlineCommand)
ON_COMMAND_RANGE(comm::ID_LOAD_ALL, comm::ID_LOAD_ALL, OnOnlineCommand)
ON_UPDATE_COMMAND_UI_RANGE(comm::ID_LOAD_ALL, comm::ID_LOAD_ALL, OnUpdateOnlineCommand)
ON_COMMAND_RANGE(comm::ID_STORE_ALL, comm::ID_STORE_ALL, OnOnlineCommand)
ON_UPDATE_COMMAND_UI_RANGE(comm::ID_STORE_ALL, comm::ID_STORE_ALL, OnUpdateOnlineCommand)
ON_COMMAND_RANGE(comm::ID_CALIBRATE, comm::ID_CALIBRATE, OnOnlineCommand)
ON_UPDATE_COMMAND_UI_RANGE(comm::ID_CALIBRATE, comm::ID_CALIBRATE, OnUpdateOnlineCommand)
ON_COMMAND_RANGE(comm::ID_RESET_ALARM, comm::ID_RESET_ALARM, OnOnlineCommand)
ON_UPDATE_COMMAND_UI_RANGE(comm::ID_RESET_ALARM, comm::ID_RESET_ALARM, OnUpdateOnlineCommand)
ON_COMMAND_RANGE(comm::ID_COUNTER_COMMAND, comm::ID_COUNTER_COMMAND, OnOnlineCommand)
ON_UPDATE_COMMAND_UI_RANGE(comm::ID_COUNTER_COMMAND, comm::ID_COUNTER_COMMAND, OnUpdateOnlineCommand)
ON_COMMAND_RANGE(comm::ID_UNFREEZE_ALL, comm::ID_UNFREEZE_ALL, OnOnlineCommand)
ON_UPDATE_COMMAND_UI_RANGE(comm::ID_UNFREEZE_ALL, comm::ID_UNFREEZE_ALL, OnUpdateOnlineCommand)
ON_COMMAND_RANGE(comm::ID_SWITCH_OVER, comm::ID_SWITCH_OVER, OnOnlineCommand)
ON_UPDATE_COMMAND_UI_RANGE(comm::ID_SWITCH_OVER, comm::ID_SWITCH_OVER, OnUpdateOnlineCommand)
ON_COMMAND_RANGE(comm::ID_UNFREEZE_SELECTED, comm::ID_UNFREEZE_SELECTED, OnOnlineCommand)
ON_UPDATE_COMMAND_UI_RANGE(comm::ID_UNFREEZE_SELECTED, comm::ID_UNFREEZE_SELECTED, OnUpdateOnlineCommand)
ON_COMMAND_RANGE(comm::ID_RESET_ALARM_ALL, comm::ID_RESET_ALARM_ALL, OnOnlineCommand)
ON_UPDATE_COMMAND_UI_RANGE(comm::ID_RESET_ALARM_ALL, comm::ID_RESET_ALARM_ALL, OnUpdateOnlineCommand)
ON_COMMAND_RANGE(comm::ID_SWITCH_OVER_ALL, comm::ID_SWITCH_OVER_ALL, OnOnlineCommand)
ON_UPDATE_COMMAND_UI_RANGE(comm::ID_SWITCH_OVER_ALL, comm::ID_SWITCH_OVER_ALL, OnUpdateOnlineCommand)
ON_COMMAND_RANGE(comm::ID_RESTART_COMM_UNIT, comm::ID_RESTART_COMM_UNIT, OnOnlineCommand)
ON_UPDATE_COMMAND_UI_RANGE(comm::ID_RESTART_COMM_UNIT, comm::ID_RESTART_COMM_UNIT, OnUpdateOnlineCommand)
ON_COMMAND_RANGE(comm::ID_SIGNAL_STATUS_STATION, comm::ID_SIGNAL_STATUS_STATION, OnOnlineCommand)
ON_UPDATE_COMMAND_UI_RANGE(comm::ID_SIGNAL_STATUS_STATION, comm::ID_SIGNAL_STATUS_STATION, OnUpdateOnlineCommand)
ON_COMMAND_RANGE(comm::ID_RESTART_SECONDARY, comm::ID_RESTART_SECONDARY, OnOnlineCommand)
ON_UPDATE_COMMAND_UI_RANGE(comm::ID_RESTART_SECONDARY, comm::ID_RESTART_SECONDARY, OnUpdateOnlineCommand)
ON_COMMAND_RANGE(comm::ID_RESTART_PRIMARY, comm::ID_RESTART_PRIMARY, OnOnlineCommand)
ON_UPDATE_COMMAND_UI_RANGE(comm::ID_RESTART_PRIMARY, comm::ID_RESTART_PRIMARY, OnUpdateOnlineCommand)
ON_COMMAND_RANGE(comm::ID_STATION_ONLINE, comm::ID_STATION_ONLINE, OnOnlineCommand)
ON_UPDATE_COMMAND_UI_RANGE(comm::ID_STATION_ONLINE, comm::ID_STATION_ONLINE, OnUpdateOnlineCommand)
ON_COMMAND(ID_OPTIONS_SETTINGS, OnOptionsSettings)
ON_UPDATE_COMMAND_UI(ID_OPTIONS_SETTINGS, OnUpdateOptionsSettings)
ON_COMMAND(ID_OPTIONS_CHANGE_USER, OnOptionsChangeUser)
ON_UPDATE_COMMAND_UI(ID_OPTIONS_CHANGE_USER, OnUpdateOptionsChangeUser)
// ---- the frame's own commands and their update rules (MainFrameCommands.cpp) ----------------
ON_COMMAND(32857, OnOptionsModeConfiguration)
ON_COMMAND(32918, OnConnect)
ON_COMMAND(32848, OnServicesModbusMarshalling)
ON_COMMAND(32923, OnServicesConvertFirmwareV5)
ON_COMMAND(32924, OnServicesConvertFirmwareV6)
ON_COMMAND(ID_LFD_ON, OnServicesLfdOn)
ON_COMMAND(ID_LFD_OFF, OnServicesLfdOff)
ON_COMMAND(ID_ALL_NORMAL, OnServicesAllChannelsNormal)
ON_COMMAND(32944, OnServicesHimaCsvGerman)
ON_COMMAND(32945, OnServicesHimaCsvEnglish)
ON_COMMAND(32946, OnStartIpConfigApp)
ON_COMMAND(ID_HELP, OnHelp)
ON_COMMAND(32947, OnHelpManualProfibus)
ON_COMMAND(32948, OnHelpManualModbus)
ON_MESSAGE(WM_COMMANDHELP, OnCommandHelp)
ON_COMMAND_RANGE(59408, 59413, OnViewStyle)
ON_UPDATE_COMMAND_UI_RANGE(59408, 59413, OnUpdateViewStyle)
ON_UPDATE_COMMAND_UI(32856, OnUpdateFrameCommand)
ON_UPDATE_COMMAND_UI(32857, OnUpdateFrameCommand)
ON_UPDATE_COMMAND_UI(32915, OnUpdateFrameCommand)
ON_UPDATE_COMMAND_UI(32808, OnUpdateFrameCommand)
ON_UPDATE_COMMAND_UI(32800, OnUpdateFrameCommand)
ON_UPDATE_COMMAND_UI(32862, OnUpdateFrameCommand)
ON_UPDATE_COMMAND_UI(32875, OnUpdateFrameCommand)
ON_UPDATE_COMMAND_UI(32885, OnUpdateFrameCommand)
ON_UPDATE_COMMAND_UI(32846, OnUpdateFrameCommand)
ON_UPDATE_COMMAND_UI(32847, OnUpdateFrameCommand)
ON_UPDATE_COMMAND_UI(32916, OnUpdateFrameCommand)
ON_UPDATE_COMMAND_UI(32921, OnUpdateFrameCommand)
ON_UPDATE_COMMAND_UI(32919, OnUpdateFrameCommand)
ON_UPDATE_COMMAND_UI(32865, OnUpdateFrameCommand)
ON_UPDATE_COMMAND_UI(32866, OnUpdateFrameCommand)
ON_UPDATE_COMMAND_UI(32883, OnUpdateFrameCommand)
ON_UPDATE_COMMAND_UI(32884, OnUpdateFrameCommand)
ON_UPDATE_COMMAND_UI(32886, OnUpdateFrameCommand)
ON_UPDATE_COMMAND_UI(32909, OnUpdateFrameCommand)
ON_UPDATE_COMMAND_UI(32913, OnUpdateFrameCommand)
ON_UPDATE_COMMAND_UI(32843, OnUpdateFrameCommand)
ON_UPDATE_COMMAND_UI(32860, OnUpdateFrameCommand)
ON_UPDATE_COMMAND_UI(32873, OnUpdateFrameCommand)
ON_UPDATE_COMMAND_UI(32779, OnUpdateFrameCommand)
ON_UPDATE_COMMAND_UI(32923, OnUpdateFrameCommand)
ON_UPDATE_COMMAND_UI(32924, OnUpdateFrameCommand)
ON_UPDATE_COMMAND_UI(32929, OnUpdateFrameCommand)
ON_UPDATE_COMMAND_UI(32928, OnUpdateFrameCommand)
ON_UPDATE_COMMAND_UI(32848, OnUpdateFrameCommand)
ON_UPDATE_COMMAND_UI(ID_LFD_ON, OnUpdateFrameCommand)
ON_UPDATE_COMMAND_UI(ID_LFD_OFF, OnUpdateFrameCommand)
ON_UPDATE_COMMAND_UI(ID_ALL_NORMAL, OnUpdateFrameCommand)
ON_UPDATE_COMMAND_UI(32944, OnUpdateFrameCommand)
ON_UPDATE_COMMAND_UI(32945, OnUpdateFrameCommand)
ON_UPDATE_COMMAND_UI(32946, OnUpdateFrameCommand)
// ---- end of the frame's own commands
END_MESSAGE_MAP()

void CMainFrame::RunswapModeChanged() {
    UpdateModeDisplay();
    if (CQelRemoteDTMView* list = GetRightPane()) {
        // Invalidate only marks the list as stale; UpdateWindow then paints it at once instead of
        // waiting for the queue to run empty.
        list->Invalidate();
        list->UpdateWindow();
    }
    UpdateViews(0);
}

// Has only the upper left corner of the list repainted, not the whole pane. Without a list pane
// nothing happens.
void CMainFrame::InvalidateUserArea() {
    CQelRemoteDTMView* list = GetRightPane();
    if (list == nullptr) return;
    CRect area;
    list->GetClientRect(&area);
    // A third of the width and an eighth of the height, in whole pixels: a client area of 900 x
    // 640 gives a corner of 300 x 80.
    area.right = area.left + area.Width() / 3;
    area.bottom = area.top + area.Height() / 8;
    list->InvalidateRect(&area);
}

// The list view does the opening; without one the answer is FALSE and the path is not looked at.
BOOL CMainFrame::OpenDocumentFile(const CString& path) {
    CQelRemoteDTMView* list = GetRightPane();
    return list != nullptr && list->OpenDocumentFile(path, TRUE);
}

CQelRemoteDTMView* CMainFrame::GetRightPane() const {
    // The panes can be asked for only once the splitter has its window, so a call before or after
    // that gets null. The cast also gives null for a pane of another class, and callers have to
    // test for it.
    if (m_wndSplitter.m_hWnd == nullptr) return nullptr;
    return dynamic_cast<CQelRemoteDTMView*>(m_wndSplitter.GetPane(0, 1));
}

CLeftView* CMainFrame::GetLeftPane() const {
    if (m_wndSplitter.m_hWnd == nullptr) return nullptr;
    return dynamic_cast<CLeftView*>(m_wndSplitter.GetPane(0, 0));
}

// The frame reaches the document through the tree, so there is none as long as the left pane is
// missing.
CQelRemoteDTMDoc* CMainFrame::GetDocument() const {
    CLeftView* tree = GetLeftPane();
    return tree != nullptr ? tree->GetDocument() : nullptr;
}

// The active station is whatever the tree says it is; the frame keeps no copy that could go stale.
CModulList* CMainFrame::GetActiveModulList() const {
    CLeftView* tree = GetLeftPane();
    return tree != nullptr ? tree->GetActiveModulList() : nullptr;
}

// Answers 0 only when the first station was asked for and could not be selected; a plain refresh
// gives 1 even without a document.
int CMainFrame::UpdateViews(int flags) {
    // The refresh comes before the selection, so that the tree is up to date when its first
    // station is looked for. The null sender means that no view is left out.
    if (CQelRemoteDTMDoc* doc = GetDocument()) doc->UpdateAllViews(nullptr);
    if ((flags & kUpdateViewsSelectFirstStation) != 0) {
        CLeftView* tree = GetLeftPane();
        if (tree == nullptr || !tree->SelectFirstStation()) return 0;
    }
    return 1;
}

// To be called while the object is still whole: both the online half and the message handler look
// into it.
void CMainFrame::ObjectDeleting(CObject* object) {
    // The online half hears of a station first, before its items vanish from the views. Modules
    // are not reported to it here.
    if (m_pOnline != nullptr && object != nullptr && object->IsKindOf(RUNTIME_CLASS(CStation))) {
        m_pOnline->StationDeleting(static_cast<CStation*>(object)->GetModulList());
    }
    // Sent, not posted: the views have dropped their items when this returns, and the caller may
    // then delete the object. The 1 stands for a removal, the 0 of ModulChanged for a mere change.
    if (m_hWnd != nullptr) SendMessage(WM_MAIN_OBJECT_REMOVED, 1, reinterpret_cast<LPARAM>(object));
}

void CMainFrame::ModulChanged(CModul* modul) {
    // The cast to CObject* comes first because OnObjectRemoved reads the value back as a CObject*;
    // passing the address of the derived class unconverted would be wrong if the two differed.
    if (m_hWnd != nullptr) SendMessage(WM_MAIN_OBJECT_REMOVED, 0, reinterpret_cast<LPARAM>(static_cast<CObject*>(modul)));
}

LRESULT CMainFrame::OnSetModulState(WPARAM wParam, LPARAM lParam) {
    CModulList* list = GetActiveModulList();
    if (list == nullptr) return 0;
    // The lParam is read straight as a CModul*, so a sender must pass that very pointer type,
    // unlike OnObjectRemoved, which expects a CObject*.
    return list->SetStateAll(int(wParam), reinterpret_cast<CModul*>(lParam));
}

LRESULT CMainFrame::OnAssignPrototype(WPARAM, LPARAM lParam) {
    CQelRemoteDTMDoc* doc = GetDocument();
    const auto* modul = reinterpret_cast<const CModul*>(lParam);
    // Both the document and the module are needed; 0 is the answer when either is missing.
    if (doc == nullptr || modul == nullptr) return 0;
    return doc->GetPrototypeList()->AssignToSameClass(modul);
}

// Answers -1 for null, 0 for a change or an object that is neither module nor station, and 1 for a
// removed module. A removed station answers by its online state.
LRESULT CMainFrame::OnObjectRemoved(WPARAM wParam, LPARAM lParam) {
    auto* object = reinterpret_cast<CObject*>(lParam);
    if (object == nullptr) return -1;
    const bool isModul = object->IsKindOf(RUNTIME_CLASS(CModul)) != FALSE;
    const bool isStation = object->IsKindOf(RUNTIME_CLASS(CStation)) != FALSE;
    if (!isModul && !isStation) return 0;
    // A change leaves the items in place and only refreshes the views; the deleting below is for
    // removals alone.
    if (wParam != 1) {
        UpdateViews(0);
        return 0;
    }
    CLeftView* tree = GetLeftPane();
    CQelRemoteDTMView* list = GetRightPane();
    if (isModul) {
        if (tree != nullptr) tree->DeleteItemOfObject(object);
        if (list != nullptr) list->DeleteItemOfObject(object);
        return 1;
    }
    // A station: its items go from both views before its modules are deleted.
    CModulList* modules = static_cast<CStation*>(object)->GetModulList();
    if (list != nullptr) {
        // The list holds items of modules, not of the station, so they are taken out one by one.
        // GetNext moves the position on before the item is deleted, and the module list itself
        // stays as it is.
        for (POSITION pos = modules->GetHeadPosition(); pos != nullptr;) list->DeleteItemOfObject(modules->GetNext(pos));
    }
    if (tree != nullptr) tree->DeleteItemOfObject(object);
    // Any state other than offline gives 1, so a sender can tell that the station was still in use
    // online.
    return modules->GetOnlineState() != CModulList::kOffline ? 1 : 0;
}

// ---- the communication half -----------------------------------------------------------------

BOOL CMainFrame::IsStandalone() const {
    // Without an app object the answer is FALSE, which the callers here take as running under a
    // frame.
    const CQelRemoteDTMApp* app = GetApp();
    return app != nullptr && app->IsStandalone();
}

BOOL CMainFrame::CommPortOpen() {
    CQelRemoteDTMApp* app = GetApp();
    return app != nullptr && app->CommPortOpen();
}

int CMainFrame::CommPortClose() {
    CQelRemoteDTMApp* app = GetApp();
    return app != nullptr ? app->CommPortClose() : 0;
}

BOOL CMainFrame::CheckComm() {
    CQelRemoteDTMApp* app = GetApp();
    return app != nullptr && app->CheckComm();
}

CStationList* CMainFrame::GetStationList() {
    CQelRemoteDTMDoc* doc = GetDocument();
    return doc != nullptr ? doc->GetStationList() : nullptr;
}

// The cast picks the const overload; without it this method would call itself without end.
CModulList* CMainFrame::GetActiveModulList() { return static_cast<const CMainFrame*>(this)->GetActiveModulList(); }

void CMainFrame::CancelRun() {
    // The 1 is the code OnCancelRun keeps as a pending cancel when the progress dialog has no
    // window yet.
    if (m_hWnd != nullptr) SendMessage(WM_MAIN_CANCEL_RUN, 1, 0);
}

LRESULT CMainFrame::OnReadDataFromModul(WPARAM wParam, LPARAM lParam) {
    // Without the communication half the answer is 0, which ReadRecord takes as a failure since it
    // wants at least 1.
    return m_pComm != nullptr ? m_pComm->OnReadDataFromModul(wParam, lParam) : 0;
}

LRESULT CMainFrame::OnLoadSaveDpRamFlashDirect(WPARAM wParam, LPARAM lParam) {
    // Here a missing communication half answers -1, not 0 as for reading and writing.
    return m_pComm != nullptr ? m_pComm->OnLoadSaveDpRamFlashDirect(wParam, lParam) : -1;
}

LRESULT CMainFrame::OnWriteKommando(WPARAM wParam, LPARAM lParam) {
    return m_pComm != nullptr ? m_pComm->OnWriteKommando(wParam, lParam) : 0;
}

LRESULT CMainFrame::OnCommIdle(WPARAM, LPARAM) { return 0; }

// ---- the stations' DPV1 host ------------------------------------------------------------------

CWnd* CMainFrame::HostWindow() { return m_hWnd != nullptr ? this : nullptr; }

// Packs the command into one message and waits for its handler; any answer but 0 counts as
// success.
BOOL CMainFrame::WriteCommand(CModulList& station, int slot, int index, WORD word) {
    if (m_hWnd == nullptr) return FALSE;
    // The unit address matters only stand-alone; otherwise the field is 0.
    const int unit = IsStandalone() ? station.GetUnitAddress() : 0;
    // The unit goes above the low 16 bits and the word follows with its bytes swapped: unit 3 and
    // word 0x1234 give 0x00033412.
    const LPARAM value = LPARAM(unit) * 65536 + LPARAM(word & 0xFF) * 256 + LPARAM(word >> 8);
    // Slot and index share the wParam: slot 2 and index 5 give 0x00020005. An index above 65535
    // would spill into the slot.
    return SendMessage(comm::WM_MAIN_WRITE_COMMAND, WPARAM(slot) * 65536 + WPARAM(index), value) != 0 ? TRUE : FALSE;
}

BOOL CMainFrame::ReadRecord(CModul* modul, int slot, std::vector<BYTE>& data) {
    // Emptied first, so that a caller never finds the data of an earlier record after a failure.
    data.clear();
    if (modul == nullptr || m_hWnd == nullptr || m_pComm == nullptr) return FALSE;
    // SendMessage returns only after OnReadDataFromModul has run, so the transfer buffer can be
    // read right below.
    if (SendMessage(comm::WM_MAIN_READ_DATA, WPARAM(slot), reinterpret_cast<LPARAM>(static_cast<CObject*>(modul))) < 1) {
        return FALSE;
    }
    // The answer's data stand from offset 5; byte 2 counts them plus 2.
    const BYTE* count = m_pComm->GetTransferBuffer(2);
    const BYTE* first = m_pComm->GetTransferBuffer(5);
    // A count byte of 10 means 8 data bytes, at offsets 5 to 12, and the transfer must then be at
    // least 13 bytes long. A count of 2 is a valid empty record; 0 or 1 gives a negative length
    // and is refused below.
    const int length = count != nullptr ? int(*count) - 2 : 0;
    if (first == nullptr || length < 0 || 5 + length > m_pComm->GetTransferLength()) return FALSE;
    data.assign(first, first + length);
    return TRUE;
}

void CMainFrame::OnOptionsComSetup() {
    CQelRemoteDTMApp* app = GetApp();
    if (app == nullptr) return;
    CComPortDlg dialog(app->GetComParam(), this);
    dialog.DoModal();
    // Whatever the button: the port takes the parameters as they are now.
    app->GetComm().SetParameters(*app->GetComParam());
    // Comes after SetParameters, so that the port is set up with the new values.
    app->InitComm();
    UpdateViews(0);
}

namespace {

// The user commands work stand-alone outside observation mode.
bool UserCommandsAllowed(const CQelRemoteDTMApp* app) {
    // The app is tested first, so null simply means not allowed. Observation is one bit of the
    // mode, hence the mask instead of a comparison.
    return app != nullptr && app->IsStandalone() && (app->GetApplicationMode() & kAppModeObservation) == 0;
}

}  // namespace

void CMainFrame::OnOptionsSettings() {
    const CQelRemoteDTMApp* app = GetApp();
    if (app == nullptr) return;
    CUserAdminDlg dialog(this, app->GetUserName(), app->GetAccessLevel());
    dialog.DoModal();
}

void CMainFrame::OnUpdateOptionsSettings(CCmdUI* pCmdUI) {
    const CQelRemoteDTMApp* app = GetApp();
    // The level is asked only after UserCommandsAllowed has ruled out a null app, so the order of
    // the two tests matters.
    pCmdUI->Enable(UserCommandsAllowed(app) && app->GetAccessLevel() != app::kLevelMonitor);
}

void CMainFrame::OnOptionsChangeUser() {
    // The outcome of the login is not looked at: the display is refreshed below even if the user
    // stays the same.
    if (CQelRemoteDTMApp* app = GetApp()) app->RunLoginDialog();
    CRect client;
    GetClientRect(&client);
    // The same fractions as in InvalidateUserArea, but taken of the frame's own client area.
    const CRect upperLeft(client.left, client.top, client.left + client.Width() / 3, client.top + client.Height() / 8);
    InvalidateRect(&upperLeft);
    UpdateModeDisplay();
}

void CMainFrame::OnUpdateOptionsChangeUser(CCmdUI* pCmdUI) {
    // No test of the access level, unlike the settings: a monitor user must still be able to log
    // in as somebody else.
    pCmdUI->Enable(UserCommandsAllowed(GetApp()));
}

// ---- the online half ------------------------------------------------------------------------------

BOOL CMainFrame::IsExiting() {
    const CQelRemoteDTMApp* app = GetApp();
    // A missing app counts as exiting, so a routine that asks before going on will stop.
    return app == nullptr || app->IsExiting();
}

void CMainFrame::PumpInput() { plat::DispatchPendingInput(); }

void CMainFrame::PumpPaint() {
    plat::DispatchPendingPaint();
    // Dispatching messages may have set another cursor, so the wait cursor is put back as long as
    // a wait message is open.
    if (m_pWaitMessage != nullptr) RestoreWaitCursor();
}

void CMainFrame::OnTimer(UINT_PTR nIDEvent) {
    if (m_pOnline != nullptr) {
        m_pOnline->OnTimer(UINT(nIDEvent));
    } else {
        // With no online half nobody would use the ticks, so the timer is stopped at its first
        // one.
        CWnd::KillTimer(nIDEvent);
    }
}

// Blocks until the progress dialog ends. With a station the dialog gets the frame and works per
// module; without one it gets null and only shows text and percent.
void CMainFrame::RunProgress(LPCTSTR text, CModulList* perModuleStation) {
    CTransferProgressDlg dlg(perModuleStation != nullptr ? this : nullptr, GetListView(), 0, perModuleStation,
                             perModuleStation != nullptr);
    dlg.SetMessageText(text);
    // Both flags are cleared before the dialog is made known, so a cancel of an earlier run cannot
    // end this one.
    m_bProgressCancelled = FALSE;
    m_bCancelFlag = FALSE;
    m_pTransferDlg = &dlg;
    dlg.DoModal();
    // The outcome is saved while the dialog still exists, because IsProgressCancelled has nothing
    // else to go by afterwards. The pointer is then cleared, as it points to a local object that
    // dies with this call.
    m_bProgressCancelled = dlg.IsCancelled() || m_bCancelFlag;
    m_bCancelFlag = FALSE;
    m_pTransferDlg = nullptr;
}

// Outside a run this does nothing, and a null text leaves the present message standing.
void CMainFrame::SetProgress(int percent, LPCTSTR text) {
    if (m_pTransferDlg == nullptr) return;
    m_pTransferDlg->SetPercent(percent);
    if (text != nullptr) m_pTransferDlg->SetMessageText(text);
}

// During a run this asks the live dialog; afterwards it gives the last run's result, which holds
// until RunProgress starts again.
BOOL CMainFrame::IsProgressCancelled() {
    // A cancel that came while the dialog had no window counts as its Cancel.
    return m_pTransferDlg != nullptr ? (m_pTransferDlg->IsCancelled() || m_bCancelFlag) : m_bProgressCancelled;
}

void CMainFrame::ShowTimedMessage(UINT textId, UINT captionId, UINT ms) {
    CTimedMessageDlg dlg(this, int(ms), textId, captionId);
    // Modal, so the caller goes on only when the message has gone.
    dlg.DoModal();
}

void CMainFrame::OpenWaitMessage(UINT textId, UINT captionId) {
    // An open message is closed first, which also ends its wait cursor; otherwise the begin and
    // end calls would no longer balance.
    CloseWaitMessage();
    m_pWaitMessage = std::make_unique<CTimedMessageDlg>(this, 0, textId, captionId);
    if (!m_pWaitMessage->Create()) {
        // Without a window the object is dropped and no wait cursor is begun, so a later
        // CloseWaitMessage finds nothing to undo.
        m_pWaitMessage.reset();
        return;
    }
    BeginWaitCursor();
}

// Null when no wait message is open. The frame remains the owner, and the pointer is dead after
// CloseWaitMessage.
CWnd* CMainFrame::GetWaitMessage() const { return m_pWaitMessage.get(); }

void CMainFrame::CloseWaitMessage() {
    if (m_pWaitMessage == nullptr) return;
    // The window may already be gone, hence the test; if it is there it must go before its object
    // is deleted.
    if (m_pWaitMessage->m_hWnd != nullptr) m_pWaitMessage->DestroyWindow();
    m_pWaitMessage.reset();
    EndWaitCursor();
}

void CMainFrame::BeginWaitCapture() {
    // The capture is taken first and given back last, so EndWaitCapture undoes the two steps in
    // reverse order. Each call needs its counterpart.
    plat::BeginPointerCapture(m_hWnd);
    BeginWaitCursor();
}

void CMainFrame::EndWaitCapture() {
    EndWaitCursor();
    plat::EndPointerCapture();
}

void CMainFrame::CloseProgress() {
    // Posted, so that the dialog's own message loop handles the OK and the caller has returned
    // before the dialog ends. A dialog without a window is left alone.
    if (m_pTransferDlg != nullptr && m_pTransferDlg->m_hWnd != nullptr) m_pTransferDlg->PostMessage(WM_COMMAND, IDOK);
}

LRESULT CMainFrame::OnCancelRun(WPARAM wParam, LPARAM) {
    // Only while a progress dialog is held: its live window's run is cancelled, or, while it has
    // no window, the code waits as its pending cancel. Without a progress dialog nothing happens.
    // The routines that cancel have told the user of their failure: the dialog does not add that
    // the transfer has been cancelled.
    if (m_pTransferDlg == nullptr) return 0;
    if (m_pTransferDlg->m_hWnd != nullptr) {
        m_pTransferDlg->CancelForToldFailure();
    } else {
        // Any code but 0 cancels; a 0 takes back a cancel that is still pending.
        m_bCancelFlag = wParam != 0;
    }
    return 0;
}

// The two addresses are both the dialog's starting values and its result; they keep their values
// unless OK is pressed.
BOOL CMainFrame::AskSearchRange(int& lower, int& upper) {
    CSearchCommUnitDlg dlg(this, lower, upper);
    if (dlg.DoModal() != IDOK) return FALSE;
    lower = dlg.m_nLowerAddress;
    upper = dlg.m_nUpperAddress;
    return TRUE;
}

BOOL CMainFrame::ChooseStations(CStationList& found, std::vector<int>& chosen) {
    CVerbindDlgBlock dlg(this, &found);
    if (dlg.DoModal() != IDOK) return FALSE;
    // Cleared only after OK, so cancelling leaves the caller's choice untouched. OK with nothing
    // selected gives TRUE and an empty list, which the caller has to reckon with.
    chosen.clear();
    for (int i = 0; i < dlg.GetSelCount(); ++i) chosen.push_back(dlg.GetSelItems()[i]);
    return TRUE;
}

void CMainFrame::SaveProject() {
    if (CQelRemoteDTMView* view = GetListView()) view->OnFileSaveProject();
}

BOOL CMainFrame::SaveStation(CModulList* station) {
    CQelRemoteDTMView* view = GetListView();
    // Without a list view nothing can be saved, and the answer says so.
    return view != nullptr && view->SaveStation(station, FALSE);
}

void CMainFrame::LoadEngineeringParameters(CModulList* station) {
    if (CQelRemoteDTMView* view = GetListView()) view->LoadEngineeringParameters(station);
}

void CMainFrame::ShowSignalStatus(CModul* modul, int channel) {
    // The view gets the transfer buffer from its first byte, with the header ReadRecord skips, so
    // the answer to be shown must still be in it.
    if (modul != nullptr) modul->ShowSignalStatus(GetListView(), m_pComm->GetTransferBuffer(0), modul->GetChannel(channel));
}

CObject* CMainFrame::GetSelectedObject() {
    const CQelRemoteDTMView* list = GetListView();
    // The list's selection counts only while the list is the active view. If it has none, the tree
    // is asked as well.
    if (list != nullptr && GetActiveView() == list) {
        if (CObject* object = list->GetSelectedObject()) return object;
    }
    const CLeftView* tree = GetLeftPane();
    CObject* object = tree != nullptr ? tree->GetSelectedObject() : nullptr;
    // From the tree only a channel is accepted: with a station or a module selected there the
    // result is null.
    return object != nullptr && object->IsKindOf(RUNTIME_CLASS(CChannel)) ? object : nullptr;
}

comm::PollSettings CMainFrame::GetPollSettings() {
    comm::PollSettings poll;
    if (const CQelRemoteDTMApp* app = GetApp()) {
        const auto& s = app->GetSettings();
        // A time of 0 or less in the settings means that the default set by PollSettings stays;
        // 500 would replace it. The flag for analog values has no such rule and is taken as it is.
        poll.saStatusMs = s.m_nTimerSaStatus > 0 ? s.m_nTimerSaStatus : poll.saStatusMs;
        poll.saIdMs = s.m_nTimerSaId > 0 ? s.m_nTimerSaId : poll.saIdMs;
        poll.dtmStatusMs = s.m_nTimerDtmStatus > 0 ? s.m_nTimerDtmStatus : poll.dtmStatusMs;
        poll.dtmIdMs = s.m_nTimerDtmId > 0 ? s.m_nTimerDtmId : poll.dtmIdMs;
        poll.showAnalogValues = s.m_bShowAnalogValues;
    }
    return poll;
}

BOOL CMainFrame::IsRunswap() {
    const CQelRemoteDTMApp* app = GetApp();
    return app != nullptr && app->IsRunswapEnabled();
}

void CMainFrame::SetRunswap(BOOL on) {
    if (CQelRemoteDTMApp* app = GetApp()) app->SetRunswapEnabled(on);
    // The display is brought up to date here, so callers need not do it.
    UpdateModeDisplay();
}

void CMainFrame::GiveUpConnection() {
    if (CQelRemoteDTMApp* app = GetApp()) app->Dpv1Link().GaveUp();
}

// Stand-alone the version comes from the station's status block, read afresh; the output is
// written there only on success.
HRESULT CMainFrame::ReadFwVersion(CModulList& station, UINT* version) {
    if (version == nullptr) return E_POINTER;
    // Under a frame the status block comes over the station's DPV1 channel.
    if (!IsStandalone()) return model::StationFwVersionProvider().ReadFwVersion(station, version);
    // The status must be read before the block is looked at, or the version would be that of an
    // earlier reading.
    if (m_pOnline == nullptr || !m_pOnline->ReadCommUnitStatus(&station)) return E_FAIL;
    // The high byte comes first: 0x05 at 14 and 0x12 at 15 give 0x0512.
    const BYTE* block = station.GetStatusBlock();
    *version = UINT((block[14] << 8) | block[15]);
    return S_OK;
}

void CMainFrame::OnOnlineCommand(UINT id) {
    if (m_pOnline != nullptr) m_pOnline->OnCommand(id);
    // A command may have changed states or data, so the views are refreshed whatever came of it.
    UpdateViews(0);
}

void CMainFrame::OnUpdateOnlineCommand(CCmdUI* pCmdUI) {
    const CQelRemoteDTMApp* app = GetApp();
    if (m_pOnline == nullptr || app == nullptr) {
        // Without an online half or an app there is no state to judge by, so the command is
        // greyed.
        pCmdUI->Enable(FALSE);
        return;
    }
    comm::CommandState state =
        m_pOnline->GetCommandState(DWORD(app->GetFdtApplication()), app->GetAccessLevel(),
                                   (app->GetApplicationMode() & kAppModeObservation) != 0, app->Dpv1Link().IsConnected());
    // The port belongs to the app, so this part of the state is filled in here. The cast is needed
    // because the app is held as const.
    state.portFree = !const_cast<CQelRemoteDTMApp*>(app)->GetComm().IsPortOpen();
    if (pCmdUI->m_nID == comm::ID_STATION_ONLINE) {
        // The text names what the command would do next, not the present state; no station counts
        // as offline.
        const bool offline = state.station == nullptr || state.station->GetOnlineState() == CModulList::kOffline;
        pCmdUI->SetText(offline ? "Station Online" : "Station Offline");
    }
    pCmdUI->Enable(comm::IsCommandEnabled(pCmdUI->m_nID, state));
}

LRESULT CMainFrame::OnDownloadModul(WPARAM wParam, LPARAM lParam) {
    // This handler and the three after it pass their own message id along, since OnMessage serves
    // them all and tells them apart by it.
    return m_pOnline != nullptr ? m_pOnline->OnMessage(comm::WM_MAIN_DOWNLOAD_MODUL, wParam, lParam) : FALSE;
}

LRESULT CMainFrame::OnShowSignalStatus(WPARAM wParam, LPARAM lParam) {
    return m_pOnline != nullptr ? m_pOnline->OnMessage(comm::WM_MAIN_SIGNAL_STATUS, wParam, lParam) : FALSE;
}

LRESULT CMainFrame::OnCounterCommandMsg(WPARAM wParam, LPARAM lParam) {
    return m_pOnline != nullptr ? m_pOnline->OnMessage(comm::WM_MAIN_COUNTER_COMMAND, wParam, lParam) : FALSE;
}

LRESULT CMainFrame::OnLoadModul(WPARAM wParam, LPARAM lParam) {
    return m_pOnline != nullptr ? m_pOnline->OnMessage(comm::WM_MAIN_LOAD_MODUL, wParam, lParam) : FALSE;
}

void CMainFrame::OnMemoryViewer() {
    CModulList* station = GetActiveModulList();
    // Opens without testing the port, unlike the handler below.
    if (station != nullptr) ShowMemoryViewer(station->GetServiceBusAddress(), 0);
}

void CMainFrame::OnSpecialsMemoryViewer() {
    // The comm unit's menu tests the port first; then as the main menu's viewer.
    CModulList* station = GetActiveModulList();
    // The station is tested first, so the port is not checked when there is nothing to show.
    if (station == nullptr || !CheckComm()) return;
    ShowMemoryViewer(station->GetServiceBusAddress(), 0);
}

// "&Program Info...": the start-up dialog, whose check box decides whether it shows at start.
void CMainFrame::OnAppAbout() {
    // The dialog is given the address of the frame's own flag, not a copy.
    CSplashDlg dialog(this, &m_bShowStartDialog);
    dialog.DoModal();
}

void CMainFrame::ShowMemoryViewer(int address, int presence) {
    CModulList* station = GetActiveModulList();
    const CQelRemoteDTMApp* app = GetApp();
    if (station == nullptr || m_pComm == nullptr || app == nullptr) return;
    // Redundancy is taken from the active station while the address comes from the caller, so the
    // two must belong to the same station.
    CMemoryViewDlg dlg(this, *m_pComm, app->IsStandalone(), address, station->IsRedundantStation(), presence);
    dlg.DoModal();
}
