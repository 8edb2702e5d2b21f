#include "ui/MainFrame.h"

#include "app/App.h"
#include "app/ComDialogs.h"
#include "app/Document.h"
#include "app/LinkDialogs.h"
#include "app/MemoryViewDlg.h"
#include "app/Settings.h"
#include "app/UserAdminDlg.h"
#include "model/Modul.h"
#include "model/ModulList.h"
#include "model/Station.h"
#include "platform/base/Trace.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MessageLoop.h"
#include "ui/LeftView.h"
#include "ui/ListView.h"

namespace {

constexpr UINT IDS_MAIN_WINDOW = 61032;
constexpr UINT IDS_MODUL_DATA_WINDOW = 63501;
constexpr UINT IDS_WITH_RUNSWAP = 61018;
constexpr UINT IDS_WITHOUT_RUNSWAP = 61019;
constexpr UINT IDS_APPLICATION_MODE = 32931;
constexpr UINT IDS_USER_RIGHTS = 32933;

// The main menu. Commands whose handlers join with their parts show disabled until then.
const plat::MenuTemplate kMainMenu = {
    IDR_MAINFRAME,
    {{"&File",
      0,
      0,
      {{"&Printer Setup", 57606},
       {"P&rint", 57607},
       {"Print Pre&view", 57609},
       {nullptr, 0, MF_SEPARATOR},
       {"Print &TAG Label", 32843},
       {"Print C&onfiguration", 32873},
       {nullptr, 0, MF_SEPARATOR},
       {"&Terminate Program\tALT+F4", ID_APP_EXIT}}},
     {"&Connection",
      0,
      0,
      {{"&Link Instrument", comm::ID_LINK_INSTRUMENT},
       {"Station Online", comm::ID_STATION_ONLINE},
       {nullptr, 0, MF_SEPARATOR},
       {"&Load all from Comm Unit", comm::ID_LOAD_ALL},
       {"Store all in Comm Unit", comm::ID_STORE_ALL},
       {"S&tore module in ...", comm::ID_STORE_MODUL},
       {nullptr, 0, MF_SEPARATOR},
       {"&Reset Alarm", comm::ID_RESET_ALARM},
       {"&Unfreeze all modules", comm::ID_UNFREEZE_ALL},
       {"Unfreeze selected module", comm::ID_UNFREEZE_SELECTED},
       {"Redundancy switch &over", comm::ID_SWITCH_OVER},
       {"Restart &primary Comm Unit", comm::ID_RESTART_PRIMARY},
       {"Restart &secondary Comm Unit", comm::ID_RESTART_SECONDARY},
       {"&Signal / Status", comm::ID_SIGNAL_STATUS},
       {nullptr, 0, MF_SEPARATOR},
       {"DP-RAM- / Flash-&Viewer", app::ID_MEMORY_VIEWER}}},
     {"&Module data", 0, 0, {{"&Edit Module Data", 32854}}},
     {"&Options",
      0,
      0,
      {{"&Password...", 0, 0, {{"&Settings", ID_OPTIONS_SETTINGS}, {"&Change User", ID_OPTIONS_CHANGE_USER}}},
       {"Additional Settings", 32912},
       {nullptr, 0, MF_SEPARATOR},
       {"&Setup", 32928},
       {"&Observation refresh rate", 32929}}},
     {"&?",
      0,
      0,
      {{"&Manual", 0, 0, {{"Profibus - 8X03/8X05", 32947}, {"Modbus - 8X07/8X11", 32948}}},
       {"&Program Info...", ID_APP_ABOUT}}}}};
const plat::MenuTemplateRegistration kRegisterMainMenu(kMainMenu);

constexpr UINT kIndicators[] = {ID_SEPARATOR, ID_INDICATOR_WINDOW_KIND, ID_INDICATOR_APPLICATION_MODE,
                                ID_INDICATOR_USER_RIGHTS};
constexpr int kModePaneWidth[CMainFrame::kModeBoxCount] = {150, 230, 200};
constexpr UINT kModeLabel[CMainFrame::kModeBoxCount] = {0, IDS_APPLICATION_MODE, IDS_USER_RIGHTS};

constexpr const char* kEntryStartDialog = "Start Dialog";
constexpr const char* kEntryComRetry = "COM Retry";

CString Load(UINT id) {
    CString text;
    text.LoadString(id);
    return text;
}

}  // namespace

IMPLEMENT_DYNCREATE(CMainFrame, CFrameWnd)

BEGIN_MESSAGE_MAP(CMainFrame, CFrameWnd)
ON_WM_CREATE()
ON_WM_DESTROY()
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
ON_UPDATE_COMMAND_UI(app::ID_MEMORY_VIEWER, OnUpdateMemoryViewer)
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
END_MESSAGE_MAP()

CMainFrame::CMainFrame() = default;

void ui::RegisterMainWindow() {
    app::SetMainWindowClasses({RUNTIME_CLASS(CMainFrame), RUNTIME_CLASS(CQelRemoteDTMView), IDR_MAINFRAME});
}

void CMainFrame::InvalidateUserArea() {
    CQelRemoteDTMView* list = GetRightPane();
    if (list == nullptr) return;
    CRect area;
    list->GetClientRect(&area);
    area.right = area.left + area.Width() / 3;
    area.bottom = area.top + area.Height() / 8;
    list->InvalidateRect(&area);
}

CMainFrame::~CMainFrame() = default;

int CMainFrame::OnCreate(LPCREATESTRUCT lpCreateStruct) {
    if (CFrameWnd::OnCreate(lpCreateStruct) == -1) return -1;
    if (!m_wndStatusBar.Create(this) || !m_wndStatusBar.SetIndicators(kIndicators, int(std::size(kIndicators)))) {
        return -1;
    }
    for (int box = 0; box < kModeBoxCount; ++box) {
        m_wndStatusBar.SetPaneInfo(box + 1, kIndicators[box + 1], SBPS_NORMAL, kModePaneWidth[box]);
    }

    if (CQelRemoteDTMApp* app = GetApp()) {
        const int startDialog = app->GetProfileInt(kSectionApplicationMode, kEntryStartDialog, 1);
        m_bShowStartDialog = startDialog & 0x0001;
        m_bStartDialogBit15 = (startDialog & 0x8000) != 0 ? 1 : 0;
        m_pComm = std::make_unique<comm::CMainFrameComm>(*this, app->GetComm());
        m_pComm->SetComRetry(
            app->GetProfileInt(kSectionComConfiguration, kEntryComRetry, comm::CMainFrameComm::kDefaultComRetry));
        m_pOnline = std::make_unique<comm::COnlineComm>(*m_pComm, *this, *this);
        m_pPreviousFwProvider = model::g_fwVersionProvider.Install(this);
    }
    m_pPreviousNotify = model::g_mainWindowNotify.Install(this);
    m_bNotifyInstalled = TRUE;
    return 0;
}

BOOL CMainFrame::OnCreateClient(LPCREATESTRUCT, CCreateContext* pContext) {
    if (!m_wndSplitter.CreateStatic(this, 1, 2)) return FALSE;
    if (!m_wndSplitter.CreateView(0, 0, RUNTIME_CLASS(CLeftView), CSize(200, 100), pContext) ||
        !m_wndSplitter.CreateView(0, 1, RUNTIME_CLASS(CQelRemoteDTMView), CSize(100, 100), pContext)) {
        m_wndSplitter.DestroyWindow();
        return FALSE;
    }
    return TRUE;
}

void CMainFrame::OnDestroy() {
    if (CQelRemoteDTMApp* app = GetApp()) {
        app->WriteProfileInt(kSectionApplicationMode, kEntryStartDialog,
                             m_bStartDialogBit15 * 0x8000 + m_bShowStartDialog);
        if (m_pComm != nullptr &&
            app->GetProfileInt(kSectionComConfiguration, kEntryComRetry, comm::CMainFrameComm::kDefaultComRetry) !=
                m_pComm->GetComRetry()) {
            app->WriteProfileInt(kSectionComConfiguration, kEntryComRetry, m_pComm->GetComRetry());
        }
    }
    if (m_pOnline != nullptr) {
        model::g_fwVersionProvider.Install(m_pPreviousFwProvider);
        for (UINT id : {comm::kTimerSearch, comm::kTimerStatus, comm::kTimerTypeIds, comm::kTimerRedundancy,
                        comm::kTimerLoadAll, comm::kTimerEmptySlots}) {
            CWnd::KillTimer(id);
        }
    }
    if (m_bNotifyInstalled) {
        model::g_mainWindowNotify.Install(m_pPreviousNotify);
        m_bNotifyInstalled = FALSE;
    }
    TraceMessage(6, nullptr, 0, "--> CMainFrame::OnDestroy\r\n");
    if (CQelRemoteDTMApp* app = GetApp()) app->SetExiting();
    CFrameWnd::OnDestroy();
}

void CMainFrame::ActivateFrame(int nCmdShow) {
    // Under a frame the window stays minimised until the frame starts an application.
    CQelRemoteDTMApp* app = GetApp();
    if (app != nullptr && !app->IsStandalone() && app->IsStartPending()) nCmdShow = SW_MINIMIZE;
    CFrameWnd::ActivateFrame(nCmdShow);
}

CQelRemoteDTMView* CMainFrame::GetRightPane() const {
    if (m_wndSplitter.m_hWnd == nullptr) return nullptr;
    return dynamic_cast<CQelRemoteDTMView*>(m_wndSplitter.GetPane(0, 1));
}

CLeftView* CMainFrame::GetLeftPane() const {
    if (m_wndSplitter.m_hWnd == nullptr) return nullptr;
    return dynamic_cast<CLeftView*>(m_wndSplitter.GetPane(0, 0));
}

CQelRemoteDTMDoc* CMainFrame::GetDocument() const {
    CLeftView* tree = GetLeftPane();
    return tree != nullptr ? tree->GetDocument() : nullptr;
}

CModulList* CMainFrame::GetActiveModulList() const {
    CLeftView* tree = GetLeftPane();
    return tree != nullptr ? tree->GetActiveModulList() : nullptr;
}

int CMainFrame::UpdateViews(int flags) {
    if (CQelRemoteDTMDoc* doc = GetDocument()) doc->UpdateAllViews(nullptr);
    if ((flags & kUpdateViewsSelectFirstStation) != 0) {
        CLeftView* tree = GetLeftPane();
        if (tree == nullptr || !tree->SelectFirstStation()) return 0;
    }
    return 1;
}

CString CMainFrame::GetModeText(ModeBox box) const {
    const CQelRemoteDTMApp* app = GetApp();
    switch (box) {
        case kWindowKindBox:
            if (app != nullptr && (app->GetApplicationMode() & kAppModeModulData) != 0) {
                const CString text = Load(IDS_MODUL_DATA_WINDOW);
                return text.Left(text.GetLength() - 1);
            }
            return Load(IDS_MAIN_WINDOW);
        case kApplicationModeBox:
            return Load(app == nullptr || app->IsRunswapEnabled() ? IDS_WITH_RUNSWAP : IDS_WITHOUT_RUNSWAP);
        case kUserRightsBox:
            if (app != nullptr && !app->IsStandalone()) return "DTM";
            return app::AccessLevelName(app != nullptr ? app->GetAccessLevel() : app::kLevelMonitor);
        default:
            return CString();
    }
}

void CMainFrame::UpdateModeDisplay() {
    if (m_wndStatusBar.m_hWnd == nullptr) return;
    for (int box = 0; box < kModeBoxCount; ++box) {
        CString text;
        if (kModeLabel[box] != 0) text = Load(kModeLabel[box]) + ": ";
        text += GetModeText(ModeBox(box));
        m_wndStatusBar.SetPaneText(box + 1, text);
    }
}

void CMainFrame::ObjectDeleting(CObject* object) {
    if (m_pOnline != nullptr && object != nullptr && object->IsKindOf(RUNTIME_CLASS(CStation))) {
        m_pOnline->StationDeleting(static_cast<CStation*>(object)->GetModulList());
    }
    if (m_hWnd != nullptr) SendMessage(WM_MAIN_OBJECT_REMOVED, 1, reinterpret_cast<LPARAM>(object));
}

void CMainFrame::ModulChanged(CModul* modul) {
    if (m_hWnd != nullptr) SendMessage(WM_MAIN_OBJECT_REMOVED, 0, reinterpret_cast<LPARAM>(static_cast<CObject*>(modul)));
}

LRESULT CMainFrame::OnSetModulState(WPARAM wParam, LPARAM lParam) {
    CModulList* list = GetActiveModulList();
    if (list == nullptr) return 0;
    return list->SetStateAll(int(wParam), reinterpret_cast<CModul*>(lParam));
}

LRESULT CMainFrame::OnAssignPrototype(WPARAM, LPARAM lParam) {
    CQelRemoteDTMDoc* doc = GetDocument();
    const auto* modul = reinterpret_cast<const CModul*>(lParam);
    if (doc == nullptr || modul == nullptr) return 0;
    return doc->GetPrototypeList()->AssignToSameClass(modul);
}

LRESULT CMainFrame::OnObjectRemoved(WPARAM wParam, LPARAM lParam) {
    auto* object = reinterpret_cast<CObject*>(lParam);
    if (object == nullptr) return -1;
    const bool isModul = object->IsKindOf(RUNTIME_CLASS(CModul)) != FALSE;
    const bool isStation = object->IsKindOf(RUNTIME_CLASS(CStation)) != FALSE;
    if (!isModul && !isStation) return 0;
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
        for (POSITION pos = modules->GetHeadPosition(); pos != nullptr;) list->DeleteItemOfObject(modules->GetNext(pos));
    }
    if (tree != nullptr) tree->DeleteItemOfObject(object);
    return modules->GetOnlineState() != CModulList::kOffline ? 1 : 0;
}

// ---- the communication half -----------------------------------------------------------------

BOOL CMainFrame::IsStandalone() const {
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

CModulList* CMainFrame::GetActiveModulList() { return static_cast<const CMainFrame*>(this)->GetActiveModulList(); }

void CMainFrame::CancelRun() {
    if (m_hWnd != nullptr) SendMessage(WM_MAIN_CANCEL_RUN, 1, 0);
}

LRESULT CMainFrame::OnReadDataFromModul(WPARAM wParam, LPARAM lParam) {
    return m_pComm != nullptr ? m_pComm->OnReadDataFromModul(wParam, lParam) : 0;
}

LRESULT CMainFrame::OnLoadSaveDpRamFlashDirect(WPARAM wParam, LPARAM lParam) {
    return m_pComm != nullptr ? m_pComm->OnLoadSaveDpRamFlashDirect(wParam, lParam) : -1;
}

LRESULT CMainFrame::OnWriteKommando(WPARAM wParam, LPARAM lParam) {
    return m_pComm != nullptr ? m_pComm->OnWriteKommando(wParam, lParam) : 0;
}

LRESULT CMainFrame::OnCommIdle(WPARAM, LPARAM) { return 0; }

void CMainFrame::OnOptionsComSetup() {
    CQelRemoteDTMApp* app = GetApp();
    if (app == nullptr) return;
    CComPortDlg dialog(app->GetComParam(), this);
    dialog.DoModal();
    // Whatever the button: the port takes the parameters as they are now.
    app->GetComm().SetParameters(*app->GetComParam());
    app->InitComm();
    UpdateViews(0);
}

namespace {

// The user commands work stand-alone outside observation mode.
bool UserCommandsAllowed(const CQelRemoteDTMApp* app) {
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
    pCmdUI->Enable(UserCommandsAllowed(app) && app->GetAccessLevel() != app::kLevelMonitor);
}

void CMainFrame::OnOptionsChangeUser() {
    if (CQelRemoteDTMApp* app = GetApp()) app->RunLoginDialog();
    CRect client;
    GetClientRect(&client);
    const CRect upperLeft(client.left, client.top, client.left + client.Width() / 3, client.top + client.Height() / 8);
    InvalidateRect(&upperLeft);
    UpdateModeDisplay();
}

void CMainFrame::OnUpdateOptionsChangeUser(CCmdUI* pCmdUI) {
    pCmdUI->Enable(UserCommandsAllowed(GetApp()));
}

// ---- the online half ------------------------------------------------------------------------------

BOOL CMainFrame::IsExiting() {
    const CQelRemoteDTMApp* app = GetApp();
    return app == nullptr || app->IsExiting();
}

void CMainFrame::PumpInput() {
    // Mouse and keyboard input only: a timer message here would enter its routine again.
    MSG msg;
    for (const auto& [first, last] : {std::pair<UINT, UINT>{WM_KEYFIRST, WM_KEYLAST}, {WM_MOUSEFIRST, WM_MOUSELAST}}) {
        while (PeekMessage(&msg, nullptr, first, last, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    }
}

void CMainFrame::OnTimer(UINT_PTR nIDEvent) {
    if (m_pOnline != nullptr) {
        m_pOnline->OnTimer(UINT(nIDEvent));
    } else {
        CWnd::KillTimer(nIDEvent);
    }
}

void CMainFrame::RunProgress(LPCTSTR text, CModulList* perModuleStation) {
    CTransferProgressDlg dlg(perModuleStation != nullptr ? this : nullptr, GetListView(), 0, perModuleStation,
                             perModuleStation != nullptr);
    dlg.SetMessageText(text);
    m_bProgressCancelled = FALSE;
    m_pTransferDlg = &dlg;
    dlg.DoModal();
    m_bProgressCancelled = dlg.IsCancelled();
    m_pTransferDlg = nullptr;
}

void CMainFrame::SetProgress(int percent, LPCTSTR text) {
    if (m_pTransferDlg == nullptr) return;
    m_pTransferDlg->SetPercent(percent);
    if (text != nullptr) m_pTransferDlg->SetMessageText(text);
}

BOOL CMainFrame::IsProgressCancelled() {
    return m_pTransferDlg != nullptr ? m_pTransferDlg->IsCancelled() : m_bProgressCancelled;
}

void CMainFrame::CloseProgress() {
    if (m_pTransferDlg != nullptr && m_pTransferDlg->m_hWnd != nullptr) m_pTransferDlg->PostMessage(WM_COMMAND, IDOK);
}

LRESULT CMainFrame::OnCancelRun(WPARAM wParam, LPARAM) {
    // The progress dialog's Cancel is pressed; without one the flag is kept.
    if (m_pTransferDlg != nullptr && m_pTransferDlg->m_hWnd != nullptr) {
        m_pTransferDlg->SendMessage(WM_COMMAND, IDCANCEL);
    } else {
        m_bCancelFlag = wParam != 0;
    }
    return 0;
}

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
    chosen.clear();
    for (int i = 0; i < dlg.GetSelCount(); ++i) chosen.push_back(dlg.GetSelItems()[i]);
    return TRUE;
}

void CMainFrame::ShowSignalStatus(CModul* modul, int channel) {
    if (modul != nullptr) modul->ShowSignalStatus(GetListView(), m_pComm->GetTransferBuffer(0), modul->GetChannel(channel));
}

comm::PollSettings CMainFrame::GetPollSettings() {
    comm::PollSettings poll;
    if (const CQelRemoteDTMApp* app = GetApp()) {
        const auto& s = app->GetSettings();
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
    UpdateModeDisplay();
}

void CMainFrame::SetConnected(BOOL connected) {
    if (CQelRemoteDTMApp* app = GetApp()) app->SetConnected(connected);
}

HRESULT CMainFrame::ReadFwVersion(CModulList& station, UINT* version) {
    if (version == nullptr) return E_POINTER;
    if (m_pOnline == nullptr || !m_pOnline->ReadCommUnitStatus(&station)) return E_FAIL;
    const BYTE* block = station.GetStatusBlock();
    *version = UINT((block[14] << 8) | block[15]);
    return S_OK;
}

void CMainFrame::OnOnlineCommand(UINT id) {
    if (m_pOnline != nullptr) m_pOnline->OnCommand(id);
    UpdateViews(0);
}

void CMainFrame::OnUpdateOnlineCommand(CCmdUI* pCmdUI) {
    const CQelRemoteDTMApp* app = GetApp();
    if (m_pOnline == nullptr || app == nullptr) {
        pCmdUI->Enable(FALSE);
        return;
    }
    comm::CommandState state =
        m_pOnline->GetCommandState(DWORD(app->GetFdtApplication()), app->GetAccessLevel(),
                                   (app->GetApplicationMode() & kAppModeObservation) != 0, app->IsConnected());
    state.portFree = !const_cast<CQelRemoteDTMApp*>(app)->GetComm().IsPortOpen();
    if (pCmdUI->m_nID == comm::ID_STATION_ONLINE) {
        const bool offline = state.station == nullptr || state.station->GetOnlineState() == CModulList::kOffline;
        pCmdUI->SetText(offline ? "Station Online" : "Station Offline");
    }
    pCmdUI->Enable(comm::IsCommandEnabled(pCmdUI->m_nID, state));
}

LRESULT CMainFrame::OnDownloadModul(WPARAM wParam, LPARAM lParam) {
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
    const CQelRemoteDTMApp* app = GetApp();
    if (station == nullptr || m_pComm == nullptr || app == nullptr) return;
    CMemoryViewDlg dlg(this, *m_pComm, app->IsStandalone(), station->GetUnitAddress(), station->IsRedundantStation(),
                       station->GetUnitPresence());
    dlg.DoModal();
}

void CMainFrame::OnUpdateMemoryViewer(CCmdUI* pCmdUI) {
    const CQelRemoteDTMApp* app = GetApp();
    CModulList* station = GetActiveModulList();
    BOOL enable = FALSE;
    if (app != nullptr && station != nullptr && !station->IsEmpty()) {
        enable = app->IsStandalone() ? (station->GetOnlineState() >= 0 && app->GetAccessLevel() > 2)
                                     : (app->GetFdtApplication() & (0x20 | 4 | 0x80 | 8)) != 0;
    }
    pCmdUI->Enable(enable);
}
