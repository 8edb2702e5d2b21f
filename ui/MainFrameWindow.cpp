// The window half of the main frame: creation with toolbar, info bar, status bar and splitter,
// the two menus and their switch, the info bar's texts, the power panes, close, destroy and
// activation, the wait cursor and the shared message box.

#include <algorithm>
#include <cstdio>
#include <optional>

#include "app/App.h"
#include "app/Document.h"
#include "dtm/DtmWindow.h"
#include "app/Settings.h"
#include "model/Modul.h"
#include "model/ModulList.h"
#include "model/Station.h"
#include "platform/base/Trace.h"
#include "platform/gdi/Dc.h"
#include "platform/ui/LockKeys.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/WaitCursor.h"
#include "ui/LeftView.h"
#include "ui/ListView.h"
#include "ui/MainFrame.h"
#include "ui/MainFrameCommands.h"
#include "ui/Pictures.h"
#include "ui/TreeStringIds.h"

namespace {

constexpr UINT IDS_MAIN_WINDOW = 61032;
constexpr UINT IDS_MODUL_DATA_WINDOW = 63501;
constexpr UINT IDS_WITH_RUNSWAP = 61018;
constexpr UINT IDS_WITHOUT_RUNSWAP = 61019;
constexpr UINT IDS_APPLICATION_MODE = 32931;
constexpr UINT IDS_USER_RIGHTS = 32933;

constexpr const char* kEntryStartDialog = "Start Dialog";
constexpr const char* kEntryComRetry = "COM Retry";
constexpr const char* kEntrySign = "Sign";

// Toolbar resource 128: 23 entries; 16, 18, 19, 21 and 22 become the info bar's rooms.
const plat::ToolBarTemplate kToolBar = {
    IDR_MAINFRAME,
    {{32921, "Load project", nullptr, ui::ToolbarPicture(0)},
     {32919, "Save project", nullptr, ui::ToolbarPicture(1)},
     {32800, "New station", nullptr, ui::ToolbarPicture(2)},
     {32801, "Open station file", nullptr, ui::ToolbarPicture(3)},
     {32802, "Save station in file", nullptr, ui::ToolbarPicture(4)},
     {},
     {32812, "Edit module", nullptr, ui::ToolbarPicture(5)},
     {},
     {32771, "Link Instrument", nullptr, ui::ToolbarPicture(6)},
     {32797, "Store all in Comm Unit", nullptr, ui::ToolbarPicture(7)},
     {32796, "Load all from Comm Unit", nullptr, ui::ToolbarPicture(8)},
     {32773, "Signal / Status", nullptr, ui::ToolbarPicture(9)},
     {32818, "DP-RAM- / Flash-Viewer", nullptr, ui::ToolbarPicture(10)},
     {},
     {ID_APP_ABOUT, "Program Info", nullptr, ui::ToolbarPicture(11)},
     {},
     {32935, "Window"},
     {},
     {32931, "Application mode"},
     {32932, "Runswap"},
     {},
     {32933, "User rights"},
     {32934, "Level"}}};
const plat::ToolBarTemplateRegistration kRegisterToolBar(kToolBar);

// The info bar: toolbar entry, room width, control id, and what sits there (a box with its fill
// colour, or a label with its string). The Runswap box (entry 19) has 120 pixels, not 100: its
// widest text, "without Runswap", needs 103 at the default font and would be cut.
struct InfoPlace {
    int entry;
    int width;
    UINT id;
    int box;  // -1: a label
    COLORREF fill;
    UINT label;
};
constexpr InfoPlace kInfoPlaces[] = {
    {16, 150, 1882, 0, RGB(0, 255, 0), 0},
    {18, 150, 1332, -1, 0, IDS_APPLICATION_MODE},
    {19, 120, 1882, 1, RGB(255, 255, 0), 0},
    {21, 120, 1332, -1, 0, IDS_USER_RIGHTS},
    {22, 150, 1882, 2, RGB(255, 255, 0), 0},
};

// The 17 panes of the status bar; ownerDraw and noBorder give the style.
struct PaneDef {
    UINT id;
    UINT style;
};
constexpr PaneDef kPanes[] = {
    {ID_SEPARATOR, SBPS_NOBORDERS | SBPS_STRETCH},
    {59145, SBPS_NOBORDERS},
    {59148, SBPS_NOBORDERS},
    {59152, SBPS_NOBORDERS},
    {ID_INDICATOR_POWER_5V_BASE, SBPS_OWNERDRAW},
    {59153, SBPS_NOBORDERS},
    {ID_INDICATOR_POWER_12V_BASE, SBPS_OWNERDRAW},
    {59149, SBPS_NOBORDERS},
    {59152, SBPS_NOBORDERS},
    {ID_INDICATOR_POWER_5V_EXT, SBPS_OWNERDRAW},
    {59153, SBPS_NOBORDERS},
    {ID_INDICATOR_POWER_12V_EXT, SBPS_OWNERDRAW},
    {ID_INDICATOR_FILE_LABEL, SBPS_NORMAL},
    {ID_INDICATOR_FILE_NAME, SBPS_NORMAL},
    {59137, SBPS_NORMAL},
    {59138, SBPS_NORMAL},
    {59139, SBPS_NORMAL},
};

CString Load(UINT id) {
    CString text;
    text.LoadString(id);
    return text;
}

}  // namespace

namespace ui {

PowerText FormatPower(float limit, float load) {
    PowerText p;
    p.text.Format("%.1fW / %.1fW", double(limit), double(load));
    // The load may take 90 % of the limit; both are widened to double for the comparison.
    p.color = double(limit) * 0.9 >= double(load) ? RGB(0, 0, 255) : RGB(255, 0, 0);
    return p;
}

}  // namespace ui

// ---- info bar and status bar drawing ----------------------------------------------------------

void CInfoListBox::DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) {
    CDC* dc = CDC::FromHandle(lpDrawItemStruct->hDC);
    CRect r(lpDrawItemStruct->rcItem);
    dc->FillSolidRect(&r, RGB(255, 255, 255));
    r.right -= 1;
    dc->FillSolidRect(&r, RGB(128, 128, 128));
    r.top += 1;
    r.left += 1;
    dc->FillSolidRect(&r, m_crFill);
    CFont* oldFont = dc->SelectObject(GetFont());
    const COLORREF oldText = dc->GetTextColor();
    const COLORREF oldBack = dc->SetBkColor(m_crFill);
    // Centred; a text wider than the box starts at its left edge, so its beginning stays legible.
    const UINT align = dc->GetTextExtent(m_strText).cx > r.Width() ? DT_LEFT : DT_CENTER;
    dc->DrawText(m_strText, &r, align | DT_VCENTER | DT_SINGLELINE);
    dc->SetTextColor(oldText);
    dc->SetBkColor(oldBack);
    dc->SelectObject(oldFont);
}

void CInfoListBox::MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct) {
    // The one item fills the box.
    CRect client;
    GetClientRect(&client);
    if (client.Height() > 0) lpMeasureItemStruct->itemHeight = UINT(client.Height());
}

void CPowerStatusBar::DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) {
    const int* found = std::find(std::begin(kPowerPanes), std::end(kPowerPanes), int(lpDrawItemStruct->itemID));
    if (found == std::end(kPowerPanes)) {
        CStatusBar::DrawItem(lpDrawItemStruct);
        return;
    }
    const size_t part = size_t(found - std::begin(kPowerPanes));
    CDC* dc = CDC::FromHandle(lpDrawItemStruct->hDC);
    CRect r(lpDrawItemStruct->rcItem);
    dc->FillSolidRect(&r, m_crBack);
    dc->SelectObject(GetFont());
    dc->SetTextColor(m_crText[part]);
    dc->SetBkColor(m_crBack);
    dc->DrawText(m_strPane[part], &r, 0);
}

// ---- construction and creation ----------------------------------------------------------------

CMainFrame::CMainFrame() {
    m_pMainMenu = std::make_unique<CMenu>();
    m_pMainMenu->LoadMenu(ui::IDR_MAIN_MENU);
    m_pModulDataMenu = std::make_unique<CMenu>();
    m_pModulDataMenu->LoadMenu(ui::IDR_MODUL_DATA_MENU);
    if (CQelRemoteDTMApp* app = GetApp()) {
        m_nComRetry = app->GetProfileInt(kSectionComConfiguration, kEntryComRetry, comm::CMainFrameComm::kDefaultComRetry);
        m_nSeparator = app->GetProfileInt(kSectionApplicationMode, kEntrySign, 9);
    }
    m_strPdfReader = ui::FindPdfReader();
}

CMainFrame::~CMainFrame() {
    // The module-data menu goes first, then the main menu.
    m_pModulDataMenu.reset();
    m_pMainMenu.reset();
}

BOOL CMainFrame::PreCreateWindow(CREATESTRUCT& cs) {
    // Created hidden; the application or the frame's own activation shows it.
    if (!CFrameWnd::PreCreateWindow(cs)) return FALSE;
    cs.style &= ~WS_VISIBLE;
    return TRUE;
}

BOOL CMainFrame::CreateInfoBar() {
    for (const InfoPlace& place : kInfoPlaces) m_wndToolBar.SetButtonInfo(place.entry, place.id, TBBS_SEPARATOR, place.width);
    for (const InfoPlace& place : kInfoPlaces) {
        CRect r;
        m_wndToolBar.GetItemRect(place.entry, &r);
        // As high as the toolbar's buttons allow, so that the labels show their texts whole.
        r.top = 1;
        r.bottom -= 1;
        if (place.box >= 0) {
            CInfoListBox& box = m_wndToolBar.m_wndBox[place.box];
            box.m_crFill = place.fill;
            if (!box.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | LBS_OWNERDRAWVARIABLE | LBS_DISABLENOSCROLL, r,
                            &m_wndToolBar, place.id)) {
                return FALSE;
            }
        } else {
            CStatic& label = m_wndToolBar.m_wndLabel[place.label == IDS_APPLICATION_MODE ? 0 : 1];
            if (!label.Create(Load(place.label) + ": ", WS_CHILD | WS_VISIBLE | SS_RIGHT | SS_SUNKEN, r, &m_wndToolBar,
                              place.id)) {
                return FALSE;
            }
        }
    }
    return TRUE;
}

int CMainFrame::OnCreate(LPCREATESTRUCT lpCreateStruct) {
    if (CFrameWnd::OnCreate(lpCreateStruct) == -1) return -1;
    if (!m_wndToolBar.CreateEx(this, TBSTYLE_FLAT,
                               WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_GRIPPER | CBRS_TOOLTIPS | CBRS_FLYBY |
                                   CBRS_SIZE_DYNAMIC) ||
        !m_wndToolBar.LoadToolBar(IDR_MAINFRAME) || !CreateInfoBar()) {
        return -1;
    }
    UINT indicators[std::size(kPanes)];
    for (size_t i = 0; i < std::size(kPanes); ++i) indicators[i] = kPanes[i].id;
    if (!m_wndStatusBar.Create(this) || !m_wndStatusBar.SetIndicators(indicators, int(std::size(indicators)))) {
        return -1;
    }
    for (size_t i = 0; i < std::size(kPanes); ++i) {
        if (kPanes[i].style != SBPS_NORMAL) m_wndStatusBar.SetPaneStyle(int(i), kPanes[i].style);
    }
    // The file name pane's indicator text only sizes it: the name comes with the idle update.
    m_wndStatusBar.SetPaneText(m_wndStatusBar.CommandToIndex(ID_INDICATOR_FILE_NAME), "");
    // The keys of the menus' commands: Delete, Copy and Paste (in both common forms), Save
    // station in file and the help (F1).
    LoadAccelTable({{FVIRTKEY, WORD(VK_DELETE), WORD(ui::ID_FILE_DELETE)},
                    {FVIRTKEY | FCONTROL, WORD('C'), WORD(ui::ID_EDIT_COPY)},
                    {FVIRTKEY | FCONTROL, WORD(VK_INSERT), WORD(ui::ID_EDIT_COPY)},
                    {FVIRTKEY | FCONTROL, WORD('V'), WORD(ui::ID_EDIT_PASTE)},
                    {FVIRTKEY | FSHIFT, WORD(VK_INSERT), WORD(ui::ID_EDIT_PASTE)},
                    {FVIRTKEY | FCONTROL, WORD('S'), WORD(ui::ID_FILE_SAVE_STATION)},
                    {FVIRTKEY, WORD(VK_F1), WORD(ID_HELP)}});

    if (CQelRemoteDTMApp* app = GetApp()) {
        const int startDialog = app->GetProfileInt(kSectionApplicationMode, kEntryStartDialog, 1);
        m_bShowStartDialog = startDialog & 0x0001;
        m_bStartDialogBit15 = (startDialog & 0x8000) != 0 ? 1 : 0;
        m_pComm = std::make_unique<comm::CMainFrameComm>(*this, app->GetComm());
        m_pComm->SetComRetry(m_nComRetry);
        m_pOnline = std::make_unique<comm::COnlineComm>(*m_pComm, *this, *this);
        m_pPreviousFwProvider = model::g_fwVersionProvider.Install(this);
        if (app->IsStandalone()) {
            // The stations' status reads and command words go through this window.
            m_pPreviousDpv1Host = model::g_dpv1Host.Install(this);
            m_bDpv1HostInstalled = TRUE;
            // The application shows the frame maximised afterwards.
            ShowWindow(SW_HIDE);
        }
    }
    m_pPreviousNotify = model::g_mainWindowNotify.Install(this);
    m_bNotifyInstalled = TRUE;
    return 0;
}

BOOL CMainFrame::OnCreateClient(LPCREATESTRUCT, CCreateContext* pContext) {
    if (!m_wndSplitter.CreateStatic(this, 1, 2)) return FALSE;
    // The list view of the registered classes (a class derived from CQelRemoteDTMView).
    CRuntimeClass* listClass = app::GetMainWindowClasses().view;
    if (listClass == nullptr) listClass = RUNTIME_CLASS(CQelRemoteDTMView);
    if (!m_wndSplitter.CreateView(0, 0, RUNTIME_CLASS(CLeftView), CSize(200, 100), pContext) ||
        !m_wndSplitter.CreateView(0, 1, listClass, CSize(100, 100), pContext)) {
        m_wndSplitter.DestroyWindow();
        return FALSE;
    }
    return TRUE;
}

void ui::RegisterMainWindow() {
    app::SetMainWindowClasses({RUNTIME_CLASS(CMainFrame), RUNTIME_CLASS(CQelRemoteDTMView), IDR_MAINFRAME});
}

// ---- activation, menus and the info bar -------------------------------------------------------

void CMainFrame::ActivateFrame(int nCmdShow) {
    CQelRemoteDTMApp* app = GetApp();
    if (app != nullptr && !app->IsStandalone() && app->IsStartPending()) {
        // Under a frame the window stays minimised until the frame starts an application.
        nCmdShow = SW_MINIMIZE;
    } else if (m_bFirstActivation) {
        m_bFirstActivation = 0;
        TailorMenus();
        // The menu of the window the application mode names: an application the frame started
        // in the module-data window shows the module-data menu.
        const bool modulData = app != nullptr && (app->GetApplicationMode() & kAppModeModulData) != 0;
        SetMenu(modulData ? m_pModulDataMenu.get() : m_pMainMenu.get());
        UpdateModeDisplay();
    }
    CFrameWnd::ActivateFrame(nCmdShow);
}

void CMainFrame::TailorMenus() {
    if (m_bMenusTailored) return;
    m_bMenusTailored = TRUE;
    const CQelRemoteDTMApp* app = GetApp();
    ui::MenuMode mode;
    if (app != nullptr) {
        mode.standalone = app->IsStandalone();
        mode.fdtApplication = app->GetFdtApplication();
        mode.applicationMode = app->GetApplicationMode();
    }
    mode.himaConverter = mode.standalone && IsHimaConverterInstalled();
    ui::TailorMenu(*m_pMainMenu, ui::IDR_MAIN_MENU, mode);
    ui::TailorMenu(*m_pModulDataMenu, ui::IDR_MODUL_DATA_MENU, mode);
}

void CMainFrame::OnShowModulDataMenu() {
    CQelRemoteDTMApp* app = GetApp();
    const CQelRemoteDTMView* view = GetListView();
    if (app != nullptr && app->IsStandalone() && (view == nullptr || (view->m_nTestFlags & 1) == 0)) {
        m_pModulDataMenu->DeleteMenu(ui::ID_MODUL1, MF_BYCOMMAND);
    }
    SetMenu(m_pModulDataMenu.get());
    if (app != nullptr) app->SetApplicationMode(app->GetApplicationMode() | kAppModeModulData);
    UpdateModeDisplay();
}

void CMainFrame::OnReturnToMainMenu() {
    SetMenu(m_pMainMenu.get());
    if (CQelRemoteDTMApp* app = GetApp()) app->SetApplicationMode(app->GetApplicationMode() & ~kAppModeModulData);
    UpdateModeDisplay();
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
    for (int box = 0; box < kModeBoxCount; ++box) {
        CInfoListBox& info = m_wndToolBar.m_wndBox[box];
        if (info.m_hWnd == nullptr) continue;
        info.ResetContent();
        info.m_strText = GetModeText(ModeBox(box));
        info.AddString(info.m_strText);
    }
}

// ---- power panes ------------------------------------------------------------------------------

void CMainFrame::UpdatePowerPane(CCmdUI* pCmdUI, int pane, bool extension, bool rail12V) {
    CModulList* station = GetActiveModulList();
    CString text;
    if (station == nullptr || station->IsEmpty()) {
        pCmdUI->Enable(FALSE);
        return;
    }
    const size_t part = size_t(std::find(std::begin(CPowerStatusBar::kPowerPanes), std::end(CPowerStatusBar::kPowerPanes),
                                         pane) -
                               std::begin(CPowerStatusBar::kPowerPanes));
    const bool hasExtension =
        station->GetSlotCount() > CModulList::GetBaseSlotCount(station->IsZun(), station->GetBackplaneType());
    if (extension && !hasExtension) {
        // Without an extension box the 12 V pane is disabled and the 5 V pane keeps its state.
        if (rail12V) pCmdUI->Enable(FALSE);
    } else if (station->IsZun() || station->GetPowerSupplyType() == 1) {
        const int index = extension ? 2 : 1;
        const int segment = extension ? 1 : 0;
        const ui::PowerText power =
            rail12V ? ui::FormatPower(station->GetLimit12V(index), station->GetLoad12V(segment))
                    : ui::FormatPower(station->GetLimit5V4(index), station->GetLoad5V4(segment));
        text = power.text;
        m_wndStatusBar.m_crText[part] = power.color;
        pCmdUI->Enable(TRUE);
    } else {
        pCmdUI->Enable(FALSE);
    }
    if (text != m_wndStatusBar.m_strPane[part]) {
        m_wndStatusBar.m_strPane[part] = text;
        CRect r;
        m_wndStatusBar.GetItemRect(pane, &r);
        m_wndStatusBar.InvalidateRect(&r, TRUE);
    }
}

void CMainFrame::OnUpdatePower5VBase(CCmdUI* pCmdUI) { UpdatePowerPane(pCmdUI, 4, false, false); }
void CMainFrame::OnUpdatePower12VBase(CCmdUI* pCmdUI) { UpdatePowerPane(pCmdUI, 6, false, true); }
void CMainFrame::OnUpdatePower5VExt(CCmdUI* pCmdUI) { UpdatePowerPane(pCmdUI, 9, true, false); }
void CMainFrame::OnUpdatePower12VExt(CCmdUI* pCmdUI) { UpdatePowerPane(pCmdUI, 11, true, true); }

BOOL CMainFrame::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    if (CFrameWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
    // The list view keeps the file name panes up to date also while the tree is the active view.
    CQelRemoteDTMView* list = GetListView();
    const bool filePane = nID >= ID_INDICATOR_FILE_LABEL && nID <= ID_INDICATOR_59144;
    return filePane && list != nullptr && list != GetActiveView() && list->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

void CMainFrame::OnUpdateLockIndicator(CCmdUI* pCmdUI) {
    // A pane shows its text ("UF", "NUM", "RF") while its lock key is on; where the display
    // does not tell the keys' state the panes stay empty.
    const std::optional<plat::LockKeyState> keys = plat::g_lockKeys.Get().Read();
    bool on = false;
    if (keys) {
        switch (pCmdUI->m_nID) {
            case 59137: on = keys->caps; break;
            case 59138: on = keys->num; break;
            case 59139: on = keys->scroll; break;
            default: break;
        }
    }
    pCmdUI->Enable(on ? TRUE : FALSE);
}

// ---- close, destroy, activation ---------------------------------------------------------------

void CMainFrame::WriteBackSettings() {
    CQelRemoteDTMApp* app = GetApp();
    if (app == nullptr) return;
    if (m_pComm != nullptr) m_nComRetry = m_pComm->GetComRetry();
    const auto write = [app](const char* section, const char* entry, int def, int value) {
        if (app->GetProfileInt(section, entry, def) != value) app->WriteProfileInt(section, entry, value);
    };
    write(kSectionComConfiguration, kEntryComRetry, comm::CMainFrameComm::kDefaultComRetry, m_nComRetry);
    write(kSectionApplicationMode, kEntrySign, 9, m_nSeparator);
}

void CMainFrame::OnClose() {
    TraceMessage(7, nullptr, 0, "--> Start CMainFrame::OnClose\r\n");
    WriteBackSettings();
    CQelRemoteDTMView* view = GetListView();
    if (view != nullptr && view->QueryClose()) {
        view->SendMessage(WM_COMMAND, ui::ID_RETURN_TO_MAIN_MENU, 0);
        return;
    }
    const CQelRemoteDTMApp* app = GetApp();
    if (m_pOnline != nullptr &&
        (m_pOnline->IsTimerBusy(comm::kTimerStatus) || m_pOnline->IsTimerBusy(comm::kTimerTypeIds))) {
        // Under a frame the view has asked for the DTM's end (QueryClose): it waits for the
        // timer's read, tells the frame and ends the loop itself. A quit now would end the loop
        // inside the read, and the frame would never hear of the end.
        if (app == nullptr || app->IsStandalone() || app::g_dtmSession.Installed() == nullptr) PostQuitMessage(0);
        return;
    }
    if (app == nullptr || app->IsStandalone() || app::g_dtmSession.Get().CanExitApp()) {
        CFrameWnd::OnClose();
        return;
    }
    TraceMessage(7, nullptr, 0, "<-- CMainFrame::OnClose nach ExitDtm:\r\n");
}

void CMainFrame::OnDestroy() {
    CQelRemoteDTMApp* app = GetApp();
    if (app != nullptr) {
        const int startDialog = m_bStartDialogBit15 * 0x8000 + m_bShowStartDialog;
        if (app->GetProfileInt(kSectionApplicationMode, kEntryStartDialog, 1) != startDialog) {
            app->WriteProfileInt(kSectionApplicationMode, kEntryStartDialog, startDialog);
        }
    }
    WriteBackSettings();
    CloseWaitMessage();
    if (m_pOnline != nullptr) {
        model::g_fwVersionProvider.Install(m_pPreviousFwProvider);
        for (UINT id : {comm::kTimerSearch, comm::kTimerStatus, comm::kTimerTypeIds, comm::kTimerRedundancy,
                        comm::kTimerLoadAll, comm::kTimerEmptySlots}) {
            CWnd::KillTimer(id);
        }
    }
    if (m_bDpv1HostInstalled) {
        model::g_dpv1Host.Install(m_pPreviousDpv1Host);
        m_bDpv1HostInstalled = FALSE;
    }
    if (m_bNotifyInstalled) {
        model::g_mainWindowNotify.Install(m_pPreviousNotify);
        m_bNotifyInstalled = FALSE;
    }
    TraceMessage(6, nullptr, 0, "--> CMainFrame::OnDestroy\r\n");
    if (app != nullptr) app->SetExiting();
    CFrameWnd::OnDestroy();
}

void CMainFrame::OnActivateApp(BOOL bActive, DWORD) {
    TraceMessage(9, nullptr, 0, "CMainFrame::OnActivateApp:%X \r\n", unsigned(bActive));
    if (m_bConverting == 1) {
        ::SetCapture(m_hWnd);
        BeginWaitCursor();
    }
}

LRESULT CMainFrame::OnWaitCursor(WPARAM wParam, LPARAM) {
    switch (wParam) {
        case 1: BeginWaitCursor(); break;
        case 2: RestoreWaitCursor(); break;
        default: EndWaitCursor(); break;
    }
    return 1;
}

// ---- messages and helpers ---------------------------------------------------------------------

int CMainFrame::ShowMessage(UINT textId, UINT type, UINT icon, UINT captionId, UINT arg1, UINT arg2) {
    CString text = Load(textId);
    // Every placeholder the text holds is filled, also with 0.
    const UINT args[2] = {arg1, arg2};
    for (int i = 0; i < 2; ++i) {
        CString number;
        number.Format("%u", args[i]);
        CString placeholder;
        placeholder.Format("%%%d", i + 1);
        text.Replace(placeholder, number);
    }
    const CString caption = Load(captionId != 0 ? captionId : ui::ids::IDS_CAPTION_ATTENTION);
    return ::MessageBox(nullptr, text, caption, type | icon | MB_TASKMODAL | MB_SETFOREGROUND);
}

int CMainFrame::GetObservationSection(BOOL next) {
    const int section = m_nObservationSection;
    if (!next && section >= 105 && section <= 108) return section;
    m_nObservationSection = comm::NextObservationSection(section, GetActiveModulList());
    return m_nObservationSection;
}
