/*
 * Runs the main window: a splitter with the station tree on the left and the module list on the
 * right, and a status bar that shows the modes. Other parts reach it through the notify interface
 * it installs in OnCreate and through window messages, which it turns into changes of the views,
 * the prototypes or the active station. Communication messages pass to m_pComm, which in turn uses
 * this window to reach the port and the stations. The document and the active station are looked
 * up through the tree, so without the tree there is neither.
 */
#include "app/MainFrame.h"

#include "app/App.h"
#include "app/ComDialogs.h"
#include "app/Document.h"
#include "app/MainFrameViews.h"
#include "app/Settings.h"
#include "app/UserAdminDlg.h"
#include "model/Modul.h"
#include "model/ModulList.h"
#include "model/Station.h"
#include "platform/base/Trace.h"
#include "platform/ui/Menu.h"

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
     {"&Connection", 0, 0, {{"&Link Instrument", 32771}}},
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

// The first pane is the separator, so mode box n is pane n + 1 here and in the status bar calls. A
// new box needs an entry in this table, in the widths and in the labels, all in ModeBox order.
constexpr UINT kIndicators[] = {ID_SEPARATOR, ID_INDICATOR_WINDOW_KIND, ID_INDICATOR_APPLICATION_MODE,
                                ID_INDICATOR_USER_RIGHTS};
constexpr int kModePaneWidth[CMainFrame::kModeBoxCount] = {150, 230, 200};
// A 0 means that the box shows its text without a label in front.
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
ON_COMMAND(ID_OPTIONS_SETTINGS, OnOptionsSettings)
ON_UPDATE_COMMAND_UI(ID_OPTIONS_SETTINGS, OnUpdateOptionsSettings)
ON_COMMAND(ID_OPTIONS_CHANGE_USER, OnOptionsChangeUser)
ON_UPDATE_COMMAND_UI(ID_OPTIONS_CHANGE_USER, OnUpdateOptionsChangeUser)
END_MESSAGE_MAP()

CMainFrame::CMainFrame() = default;

CMainFrame::~CMainFrame() = default;

// Returning -1 makes the creation of the window fail. The notify interface is installed last, so a
// failure on the way leaves the previous one in place.
int CMainFrame::OnCreate(LPCREATESTRUCT lpCreateStruct) {
    if (CFrameWnd::OnCreate(lpCreateStruct) == -1) return -1;
    if (!m_wndStatusBar.Create(this) || !m_wndStatusBar.SetIndicators(kIndicators, int(std::size(kIndicators)))) {
        return -1;
    }
    for (int box = 0; box < kModeBoxCount; ++box) {
        m_wndStatusBar.SetPaneInfo(box + 1, kIndicators[box + 1], SBPS_NORMAL, kModePaneWidth[box]);
    }

    if (CQelRemoteDTMApp* app = GetApp()) {
        // The entry packs two switches into one number: bit 0 shows the start dialog and bit 15 is
        // carried along separately. 0x8001 sets both members to 1; other bits are dropped and are
        // not written back.
        const int startDialog = app->GetProfileInt(kSectionApplicationMode, kEntryStartDialog, 1);
        m_bShowStartDialog = startDialog & 0x0001;
        m_bStartDialogBit15 = (startDialog & 0x8000) != 0 ? 1 : 0;
        // Exists only when there is an application object, which is why the message handlers below
        // test the pointer.
        m_pComm = std::make_unique<comm::CMainFrameComm>(*this, app->GetComm());
        m_pComm->SetComRetry(
            app->GetProfileInt(kSectionComConfiguration, kEntryComRetry, comm::CMainFrameComm::kDefaultComRetry));
    }
    m_pPreviousNotify = model::g_mainWindowNotify.Install(this);
    m_bNotifyInstalled = TRUE;
    return 0;
}

// The tree must be pane 0 and the list pane 1, because GetLeftPane and GetRightPane cast by
// position and would return nullptr if they were swapped.
BOOL CMainFrame::OnCreateClient(LPCREATESTRUCT, CCreateContext* pContext) {
    if (!m_wndSplitter.CreateStatic(this, 1, 2)) return FALSE;
    if (!m_wndSplitter.CreateView(0, 0, RUNTIME_CLASS(CLeftView), CSize(200, 100), pContext) ||
        !m_wndSplitter.CreateView(0, 1, RUNTIME_CLASS(CQelRemoteDTMView), CSize(100, 100), pContext)) {
        // Takes down a pane that was already made when the second one fails, so that no
        // half-filled splitter remains.
        m_wndSplitter.DestroyWindow();
        return FALSE;
    }
    return TRUE;
}

// Saves the settings and gives back the notify interface while the window still exists; the base
// class call that finishes the destruction comes last.
void CMainFrame::OnDestroy() {
    if (CQelRemoteDTMApp* app = GetApp()) {
        // Puts the two switches together again as OnCreate split them: 1 and 1 give 0x8000 + 1 =
        // 0x8001.
        app->WriteProfileInt(kSectionApplicationMode, kEntryStartDialog,
                             m_bStartDialogBit15 * 0x8000 + m_bShowStartDialog);
        // Written only when it differs from what the profile yields, so an untouched default does
        // not become a stored value.
        if (m_pComm != nullptr &&
            app->GetProfileInt(kSectionComConfiguration, kEntryComRetry, comm::CMainFrameComm::kDefaultComRetry) !=
                m_pComm->GetComRetry()) {
            app->WriteProfileInt(kSectionComConfiguration, kEntryComRetry, m_pComm->GetComRetry());
        }
    }
    // The flag guards against a window whose OnCreate stopped early: without it a null previous
    // pointer would replace an interface this window never displaced.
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
    // The window handle is tested first because callers may ask before the splitter is created or
    // after it has gone.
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

// The result is 0 only when the first station was to be selected and could not be; a plain refresh
// gives 1 even without a document.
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
            // Without an application object the text is the one for Runswap switched on.
            return Load(app == nullptr || app->IsRunswapEnabled() ? IDS_WITH_RUNSWAP : IDS_WITHOUT_RUNSWAP);
        case kUserRightsBox:
            // Under a frame the box names the mode instead of the user's access level.
            if (app != nullptr && !app->IsStandalone()) return "DTM";
            return app::AccessLevelName(app != nullptr ? app->GetAccessLevel() : app::kLevelMonitor);
        default:
            return CString();
    }
}

void CMainFrame::UpdateModeDisplay() {
    // May be called before the status bar has a window; the display is then left alone.
    if (m_wndStatusBar.m_hWnd == nullptr) return;
    for (int box = 0; box < kModeBoxCount; ++box) {
        CString text;
        if (kModeLabel[box] != 0) text = Load(kModeLabel[box]) + ": ";
        text += GetModeText(ModeBox(box));
        m_wndStatusBar.SetPaneText(box + 1, text);
    }
}

void CMainFrame::ObjectDeleting(CObject* object) {
    // Sent, not posted: the handler asks the object for its run-time class, so it must finish
    // before the caller goes on to delete the object.
    if (m_hWnd != nullptr) SendMessage(WM_MAIN_OBJECT_REMOVED, 1, reinterpret_cast<LPARAM>(object));
}

void CMainFrame::ModulChanged(CModul* modul) {
    // The pointer travels as CObject*, the type OnObjectRemoved casts back to. Going through
    // static_cast keeps the address right even where the CObject part does not lie at the start of
    // the object.
    if (m_hWnd != nullptr) SendMessage(WM_MAIN_OBJECT_REMOVED, 0, reinterpret_cast<LPARAM>(static_cast<CObject*>(modul)));
}

LRESULT CMainFrame::OnSetModulState(WPARAM wParam, LPARAM lParam) {
    CModulList* list = GetActiveModulList();
    if (list == nullptr) return 0;
    // Here lParam must have been made from a CModul*, not from a CObject* as for
    // WM_MAIN_OBJECT_REMOVED, since reinterpret_cast adjusts nothing.
    return list->SetStateAll(int(wParam), reinterpret_cast<CModul*>(lParam));
}

LRESULT CMainFrame::OnAssignPrototype(WPARAM, LPARAM lParam) {
    CQelRemoteDTMDoc* doc = GetDocument();
    const auto* modul = reinterpret_cast<const CModul*>(lParam);
    if (doc == nullptr || modul == nullptr) return 0;
    return doc->GetPrototypeList()->AssignToSameClass(modul);
}

// With wParam 1 the object is about to go and its items are removed; another value means it
// changed and the views are only refreshed. The result is -1 for a null object, 0 for a change or
// an object of another kind, and 1 for a removed module. For a station it is 1 unless the station
// is offline.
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
        // GetNext moves pos on before the item is deleted, and the module list itself is not
        // altered here.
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

// The cast to const selects the other overload; without it this function would call itself without
// end.
CModulList* CMainFrame::GetActiveModulList() { return static_cast<const CMainFrame*>(this)->GetActiveModulList(); }

void CMainFrame::CancelRun() {
    if (m_hWnd != nullptr) SendMessage(WM_MAIN_CANCEL_RUN, 1, 0);
}

LRESULT CMainFrame::OnReadDataFromModul(WPARAM wParam, LPARAM lParam) {
    return m_pComm != nullptr ? m_pComm->OnReadDataFromModul(wParam, lParam) : 0;
}

LRESULT CMainFrame::OnLoadSaveDpRamFlashDirect(WPARAM wParam, LPARAM lParam) {
    // Without the communication half this request answers -1, while the read and write handlers
    // answer 0.
    return m_pComm != nullptr ? m_pComm->OnLoadSaveDpRamFlashDirect(wParam, lParam) : -1;
}

LRESULT CMainFrame::OnWriteKommando(WPARAM wParam, LPARAM lParam) {
    return m_pComm != nullptr ? m_pComm->OnWriteKommando(wParam, lParam) : 0;
}

LRESULT CMainFrame::OnCommIdle(WPARAM, LPARAM) { return 0; }

void CMainFrame::OnOptionsComSetup() {
    CQelRemoteDTMApp* app = GetApp();
    if (app == nullptr) return;
    // The dialog works on the application's own parameter block, so what it changes there is what
    // the port receives afterwards, with no result to copy back.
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
    // UserCommandsAllowed is false for a null application, so it has to stand first: the access
    // level is then not asked for.
    pCmdUI->Enable(UserCommandsAllowed(app) && app->GetAccessLevel() != app::kLevelMonitor);
}

void CMainFrame::OnOptionsChangeUser() {
    if (CQelRemoteDTMApp* app = GetApp()) app->RunLoginDialog();
    CRect client;
    GetClientRect(&client);
    // Repaints only the upper left corner, a third of the width by an eighth of the height: a
    // client area of 900 by 640 gives 300 by 80. This and the status bar update follow however the
    // login dialog ended.
    const CRect upperLeft(client.left, client.top, client.left + client.Width() / 3, client.top + client.Height() / 8);
    InvalidateRect(&upperLeft);
    UpdateModeDisplay();
}

void CMainFrame::OnUpdateOptionsChangeUser(CCmdUI* pCmdUI) {
    pCmdUI->Enable(UserCommandsAllowed(GetApp()));
}
