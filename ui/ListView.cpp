/*
 * Shows the comm units, I/O modules or channels behind the current tree selection as rows of a
 * multi-column list, and opens the object of a row on a double click. The tree's selection
 * notification reaches OnNotify, which stores the list mode and the list object and rebuilds the
 * columns; the rows follow when OnUpdate fills them from that pair. Each row carries a pointer to
 * its object as item data, read back by GetSelectedObject, so a row has to go before its object is
 * deleted. The station is asked from the main frame when needed. Settings are read in the
 * constructor and written in OnDestroy.
 */
#include "ui/ListView.h"

#include <algorithm>
#include <iterator>

#include "app/App.h"
#include "app/Document.h"
#include "dtm/DtmWindow.h"
#include "app/Settings.h"
#include "model/AnalogChannel.h"
#include "model/BkParameter.h"
#include "model/Channel.h"
#include "model/Modul.h"
#include "model/Modul0.h"
#include "model/ModulList.h"
#include "model/ModulTypes.h"
#include "model/Station.h"
#include "platform/base/Trace.h"
#include "platform/ui/Print.h"
#include "platform/ui/WaitCursor.h"
#include "ui/LeftView.h"
#include "ui/MainFrame.h"
#include "ui/Pictures.h"
#include "ui/TreeStringIds.h"

namespace {

// Text of the second question in QueryClose, asked when the project is still modified after the
// save command has run.
constexpr UINT IDS_SAVE_FAILED = 62146;
// These values have bit 31 set, hence the casts to int: GetOnlineState is compared with them for
// equality in FillCommUnits. For this one the status cell stays empty, as it does for kOffline;
// the two connected values below show the connection text instead.
constexpr int kOnlineOfflineTcp = int(0x80160000);
constexpr int kOnlineConnected = int(0x80150001);
constexpr int kOnlineConnectedTcp = int(0x80160001);

// Column headings (string ids) and widths of the five column sets.
struct Column {
    UINT text;
    int width;
};
// String ids counted up from 710, so kLfd is 729. The order is that of the string table: a name
// put in between shifts the heading of every name after it.
enum : UINT {
    kTag = 710,
    kType,
    kSbAddr,
    kFbAddr,
    kBusType,
    kRedundancy,
    kWatchdog,
    kFirmware,
    kStatus,
    kSlot,
    kActive,
    kChIn,
    kChOut,
    kSignal,
    kTypeIdConf,
    kTypeIdDev,
    kConnection,
    kNumber,
    kOperatingMode,
    kLfd
};
// The position in the array is the column index the fill methods write to: kStatus stands at index
// 8 and FillCommUnits writes the status with SetItemText(row, 8, ...). Moving an entry means
// changing the index there as well.
constexpr Column kCommUnitColumns[] = {{kTag, 200}, {kType, 50}, {kSbAddr, 60}, {kFbAddr, 60}, {kBusType, 60}, {kRedundancy, 80}, {kWatchdog, 140}, {kFirmware, 60}, {kStatus, 100}};
// The offline and online module sets agree in columns 0 to 3 and differ from 4 on, which is why
// FillModuls branches there. The slot must stay at index 1 in both, because OnColumnClick sorts on
// that index.
constexpr Column kModulColumnsOffline[] = {{kTag, 200}, {kSlot, 70}, {kType, 70}, {kActive, 50}, {kChIn, 70}, {kChOut, 70}};
constexpr Column kModulColumnsOnline[] = {{kTag, 200}, {kSlot, 70}, {kType, 40}, {kActive, 40}, {kStatus, 50}, {kSignal, 130}, {kTypeIdConf, 80}, {kTypeIdDev, 80}, {kConnection, 100}};
// Columns 0 to 3 are common to both channel sets. From index 4 ChannelCells writes the operating
// mode and kLfd cells offline, and signal, status and connection online.
constexpr Column kChannelColumnsOffline[] = {{kTag, 200}, {kNumber, 30}, {kType, 70}, {kActive, 70}, {kOperatingMode, 100}, {kLfd, 130}};
constexpr Column kChannelColumnsOnline[] = {{kTag, 200}, {kNumber, 30}, {kType, 70}, {kActive, 50}, {kSignal, 80}, {kStatus, 100}, {kConnection, 100}};

// The settings the view owns.
constexpr const char* kEntryEnableDpFrame = "Enable DP Frame";
constexpr const char* kEntryZun = "Zun Remote I/O";
// Entry i belongs to m_nTagLabel[i], in ReadSettings as in WriteSettings.
constexpr const char* kTagLabelEntries[4] = {"TAG-No. Label Offset H", "TAG-No. Label Offset V",
                                             "TAG-No. Label Diff H", "TAG-No. Label Diff V"};

// The format must hold exactly one conversion for an unsigned value, such as %u, %x or %2.u;
// callers cast signed values first.
CString Format(const char* format, unsigned value) {
    CString text;
    text.Format(format, value);
    return text;
}

const char* YesNo(bool yes) { return yes ? "yes" : "no"; }

// Whether the module is of the class, by the master-table row of its own type code.
bool IsOfClass(const CModul* modul, model::ModulClass cls) {
    const model::ModulTypeInfo* row = modul != nullptr ? model::FindModulType(modul->GetTyp()) : nullptr;
    // No module, or a type code without a row in the master table, counts as not of the class.
    return row != nullptr && row->cls == cls;
}

// No station counts as offline, so the callers need no null test of their own and get the shorter
// offline column sets.
bool IsOffline(const CModulList* station) {
    return station == nullptr || station->GetOnlineState() == CModulList::kOffline;
}

// The column count comes from the array type, so a set can grow or shrink without a separate count
// to maintain.
template <size_t N>
void AddColumns(CListCtrl& list, const Column (&columns)[N]) {
    for (size_t i = 0; i < N; ++i) {
        CString heading;
        heading.LoadString(columns[i].text);
        // The listed width is a minimum. The number column is 30 wide, but when its loaded heading
        // needs 45 including the margins it becomes 45, so that a longer text is not cut off.
        list.InsertColumn(int(i), heading, LVCFMT_LEFT,
                          std::max(columns[i].width, list.GetStringWidth(heading) + ui::kHeadingMargins));
    }
}

}  // namespace

// The framework creates the view through its runtime class, which needs the constructor without
// arguments. The reflected entries of the map take the list's own mouse and heading notifications,
// handed back by the parent window. The tree's selection message has no entry there, because the
// OnNotify override picks it out first.
IMPLEMENT_DYNCREATE(CQelRemoteDTMView, CListView)

BEGIN_MESSAGE_MAP(CQelRemoteDTMView, CListView)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_NOTIFY_REFLECT(NM_DBLCLK, OnDblClk)
ON_NOTIFY_REFLECT(NM_RDBLCLK, OnRDblClk)
ON_NOTIFY_REFLECT(LVN_COLUMNCLICK, OnColumnClick)
ON_MESSAGE(ui::WM_VIEW_EXIT_DTM, OnExitDTM)
ON_MESSAGE(ui::WM_VIEW_HAS_MODULES, OnHasModules)
ON_UPDATE_COMMAND_UI(ID_INDICATOR_FILE_LABEL, OnUpdateFileLabel)
ON_UPDATE_COMMAND_UI(ID_INDICATOR_FILE_NAME, OnUpdateFileName)
ON_UPDATE_COMMAND_UI(ID_INDICATOR_59144, OnUpdatePane59144)
ON_COMMAND(ui::ID_RETURN_TO_MAIN_MENU, OnReturnToMainMenu)
ON_COMMAND(ID_FILE_PRINT, CView::OnFilePrint)
ON_COMMAND(ID_FILE_PRINT_DIRECT, CView::OnFilePrintDirect)
ON_COMMAND(ID_FILE_PRINT_PREVIEW, OnPrintPreviewAfterDocumentation)
ON_COMMAND(ID_FILE_PRINT_SETUP, CView::OnFilePrintSetup)
// ---- commands on the active station (ListViewCommands.cpp) ----------------------------------
ON_COMMAND(ui::ID_EDIT_MODUL_DATA, OnEditModulData)
ON_COMMAND_RANGE(ID_TEMP_CLASS_T4, ID_TEMP_CLASS_T6, OnTempClass)
ON_COMMAND_RANGE(ID_PROFIBUS_IDENT_8101, ID_PROFIBUS_IDENT_0710, OnProfibusIdent)
ON_COMMAND(32909, OnCompleteRunswap)
ON_COMMAND(32912, OnAdditionalSettings)
ON_COMMAND(32913, OnRemoveMultiChannel)
ON_COMMAND(32914, OnRecalculateChannelData)
ON_COMMAND(ui::ID_FILE_INSERT_MODUL, OnInsertModul)
ON_COMMAND(ui::ID_FILE_NEW_PROJECT, OnNewProject)
ON_COMMAND(32929, OnPollingIntervals)
ON_COMMAND(32841, OnDocumentationData)
ON_COMMAND(32859, OnDpConfigString)
ON_COMMAND_RANGE(32807, 32807, OnNothing)
ON_COMMAND_RANGE(32819, 32824, OnNothing)
ON_COMMAND_RANGE(32833, 32840, OnNothing)
// The update rules: one handler over the view's command table.
ON_UPDATE_COMMAND_UI(ui::ID_RETURN_TO_MAIN_MENU, OnUpdateViewCommand)
ON_UPDATE_COMMAND_UI(32805, OnUpdateViewCommand)
ON_UPDATE_COMMAND_UI(32807, OnUpdateViewCommand)
ON_UPDATE_COMMAND_UI(ui::ID_FILE_EDIT_COMM_UNIT, OnUpdateViewCommand)
ON_UPDATE_COMMAND_UI_RANGE(32819, 32824, OnUpdateViewCommand)
ON_UPDATE_COMMAND_UI_RANGE(32833, 32842, OnUpdateViewCommand)
ON_UPDATE_COMMAND_UI(ui::ID_EDIT_MODUL_DATA, OnUpdateViewCommand)
ON_UPDATE_COMMAND_UI(32859, OnUpdateViewCommand)
ON_UPDATE_COMMAND_UI(32912, OnUpdateViewCommand)
ON_UPDATE_COMMAND_UI(32914, OnUpdateViewCommand)
ON_UPDATE_COMMAND_UI_RANGE(ID_FILE_PRINT_SETUP, ID_FILE_PRINT_PREVIEW, OnUpdateViewCommand)
ON_UPDATE_COMMAND_UI_RANGE(ID_APP_EXIT, ID_HELP_INDEX, OnUpdateViewCommand)
ON_UPDATE_COMMAND_UI(ID_HELP_USING, OnUpdateViewCommand)
ON_UPDATE_COMMAND_UI(ID_HELP, OnUpdateViewCommand)
// Commands the frame's rules decide: asked here, the view answers with the frame's rule, so that
// a command that reaches this view (the tree hands many on) is decided as the menu shows it.
ON_UPDATE_COMMAND_UI(32843, OnUpdateByFrameRule)
ON_UPDATE_COMMAND_UI(32860, OnUpdateByFrameRule)
ON_UPDATE_COMMAND_UI(32873, OnUpdateByFrameRule)
// ---- end of the commands on the active station
// ---- file commands (ListViewFiles.cpp) ----
ON_COMMAND(ui::ID_FILE_NEW_STATION, OnFileNewStation)
ON_COMMAND(ui::ID_FILE_OPEN_STATION, OnFileOpenStation)
ON_UPDATE_COMMAND_UI(ui::ID_FILE_OPEN_STATION, OnUpdateFileOpenStation)
ON_COMMAND(ui::ID_FILE_SAVE_STATION, OnFileSaveStation)
ON_UPDATE_COMMAND_UI(ui::ID_FILE_SAVE_STATION, OnUpdateFileSaveStation)
ON_COMMAND(ui::ID_FILE_EDIT_STATION, OnFileEditStation)
ON_COMMAND(ui::ID_FILE_EDIT_COMM_UNIT, OnFileEditCommUnit)
ON_COMMAND(ui::ID_FILE_OPEN_MODUL, OnFileOpenModul)
ON_UPDATE_COMMAND_UI(ui::ID_FILE_OPEN_MODUL, OnUpdateFileModulFile)
ON_COMMAND(ui::ID_FILE_SAVE_MODUL, OnFileSaveModul)
ON_UPDATE_COMMAND_UI(ui::ID_FILE_SAVE_MODUL, OnUpdateFileModulFile)
ON_COMMAND(ui::ID_FILE_EDIT_MODUL, OnFileEditModul)
ON_UPDATE_COMMAND_UI(ui::ID_FILE_EDIT_MODUL, OnUpdateFileEditModul)
ON_COMMAND(ui::ID_FILE_DELETE, OnFileDelete)
ON_UPDATE_COMMAND_UI(ui::ID_FILE_DELETE, OnUpdateFileDelete)
ON_COMMAND(ui::ID_FILE_LOAD_ENGINEERING, OnFileLoadEngineeringParameters)
ON_UPDATE_COMMAND_UI(ui::ID_FILE_LOAD_ENGINEERING, OnUpdateFileLoadEngineeringParameters)
ON_COMMAND(ui::ID_FILE_CREATE_GSD, OnFileCreateGsd)
ON_COMMAND(ui::ID_FILE_IMPORT_XPT, OnFileImportXpt)
ON_COMMAND(ui::ID_FILE_SAVE_PROJECT, OnFileSaveProject)
ON_COMMAND(ui::ID_FILE_LOAD_PROJECT, OnFileLoadProject)
ON_COMMAND(ui::ID_FILE_EXPORT_STATION, OnFileExportStation)
ON_UPDATE_COMMAND_UI(ui::ID_FILE_EXPORT_STATION, OnUpdateByFrameRule)
ON_COMMAND(ui::ID_FILE_IMPORT_STATION, OnFileImportStation)
ON_UPDATE_COMMAND_UI(ui::ID_FILE_IMPORT_STATION, OnUpdateByFrameRule)
ON_COMMAND(ui::ID_FILE_CREATE_FRAME_DESCRIPTION, OnFileCreateFrameDescription)
ON_COMMAND_RANGE(ui::ID_FILE_MRU_FIRST, ui::ID_FILE_MRU_LAST, OnFileRecent)
ON_UPDATE_COMMAND_UI_RANGE(ui::ID_FILE_MRU_FIRST, ui::ID_FILE_MRU_LAST, OnUpdateFileRecent)
// ---- end of file commands ----
END_MESSAGE_MAP()

// ---- construction and settings ------------------------------------------------------------------

CQelRemoteDTMView::CQelRemoteDTMView() {
    ReadSettings();
    ReadFileSettings();
    // Has to be filled before OnInitialUpdate hands the image list to the list control.
    ui::FillImageList(m_ImageList, true);
}

CQelRemoteDTMView::~CQelRemoteDTMView() = default;

// Loads the view's share of the settings from the profile; WriteSettings is its counterpart and
// must use the same sections, entries and defaults. Without an application object the members keep
// their initial values.
void CQelRemoteDTMView::ReadSettings() {
    CQelRemoteDTMApp* app = GetApp();
    if (app == nullptr) return;
    m_bEnableDpFrame = app->GetProfileInt(kSectionApplicationMode, kEntryEnableDpFrame, 0);
    // "Test", "App.-Modes", "Runswap Group Value", "EnableDump", "DumpPrio", "Dp-Cfg Impuls32"
    // and "Spez1" to "Spez8" belong to the application.
    app->ApplyViewSettings();
    // The view works on its own copy of the test flags. It is taken after ApplyViewSettings, since
    // that call is what brings the application's value up to date.
    m_nTestFlags = app->GetSettings().m_nTest;
    for (int i = 0; i < 4; ++i) m_nTagLabel[i] = app->GetProfileInt(kSectionApplicationMode, kTagLabelEntries[i], 0);
    SetZun(app->GetProfileInt(kSectionApplicationMode, kEntryZun, 0));
    for (int i = 0; i < kWiringHeadingCount; ++i) {
        const HeadingSetting& s = HeadingSettings()[size_t(i)];
        SetWiringHeading(i, app->GetProfileString(kDocumentationSection, s.key, s.defaultText));
    }
}

// Writes an entry only when its value differs from what the profile returns now. With the default
// 0, a missing entry and a member of 0 compare equal and no entry is created; a member of 5 is
// written.
void CQelRemoteDTMView::WriteSettings() {
    CQelRemoteDTMApp* app = GetApp();
    if (app == nullptr) return;
    const auto writeInt = [app](const char* section, const char* entry, int def, int value) {
        if (app->GetProfileInt(section, entry, def) != value) app->WriteProfileInt(section, entry, value);
    };
    // The view's copy of the flags goes back first, because WriteBackViewSettings stores what the
    // application's settings hold at that moment.
    app->GetSettings().m_nTest = m_nTestFlags;
    app->WriteBackViewSettings();
    writeInt(kSectionApplicationMode, kEntryZun, 0, IsZun());
    writeInt(kSectionApplicationMode, kEntryEnableDpFrame, 0, m_bEnableDpFrame);
    for (int i = 0; i < 4; ++i) writeInt(kSectionApplicationMode, kTagLabelEntries[i], 0, m_nTagLabel[i]);
    for (int i = 0; i < kWiringHeadingCount; ++i) {
        const HeadingSetting& s = HeadingSettings()[size_t(i)];
        // A missing entry reads as the default text, so a heading the user never changed gets no
        // entry and keeps following the default.
        if (app->GetProfileString(kDocumentationSection, s.key, s.defaultText) != GetWiringHeading(i)) {
            app->WriteProfileString(kDocumentationSection, s.key, GetWiringHeading(i));
        }
    }
}

int CQelRemoteDTMView::OnCreate(LPCREATESTRUCT lpCreateStruct) {
    // The base call comes first: in MFC it attaches the view to its document, and GetDocument
    // depends on that. Returning -1 makes the creation of the window fail.
    if (CListView::OnCreate(lpCreateStruct) == -1) return -1;
    if (CQelRemoteDTMDoc* doc = GetDocument()) doc->GetPrototypeList()->LoadDefaultFile();
    return 0;
}

void CQelRemoteDTMView::OnDestroy() {
    WriteSettings();
    CListView::OnDestroy();
}

// Image lists, styles and columns are set before the base call, because in MFC
// CView::OnInitialUpdate calls OnUpdate, which already writes rows into these columns.
void CQelRemoteDTMView::OnInitialUpdate() {
    CListCtrl& list = GetListCtrl();
    list.SetImageList(&m_ImageList, LVSIL_NORMAL);
    // The same pictures also serve as state images; SetRowState selects one by its index plus one.
    list.SetImageList(&m_ImageList, LVSIL_STATE);
    list.SetImageList(&m_ImageList, LVSIL_SMALL);
    list.SetExtendedStyle(list.GetExtendedStyle() | LVS_EX_SUBITEMIMAGES | LVS_EX_INFOTIP);
    InitColumns(nullptr);
    CListView::OnInitialUpdate();
    UpdateFrameTitle(kFrameTitleId);
}

// ---- queries ------------------------------------------------------------------------------------

CQelRemoteDTMDoc* CQelRemoteDTMView::GetDocument() const {
    // Gives nullptr when no document is attached or it is of another class, so callers test the
    // result.
    return dynamic_cast<CQelRemoteDTMDoc*>(CListView::GetDocument());
}

// Asked from the frame on every call, so the view cannot hold on to a station that has gone. The
// result is nullptr without a main frame or without an active station, and every caller has to
// allow for that.
CModulList* CQelRemoteDTMView::GetActiveModulList() const {
    const auto* frame = dynamic_cast<const CMainFrame*>(GetParentFrame());
    return frame != nullptr ? frame->GetActiveModulList() : nullptr;
}

CLeftView* CQelRemoteDTMView::GetLeftView() const {
    const auto* frame = dynamic_cast<const CMainFrame*>(GetParentFrame());
    return frame != nullptr ? frame->GetLeftPane() : nullptr;
}

// Gives an object only when exactly one row is selected; none or several yield nullptr. The cast
// back is valid because the fill methods convert to CObject* before they store the pointer as item
// data.
CObject* CQelRemoteDTMView::GetSelectedObject() const {
    const CListCtrl& list = GetListCtrl();
    if (list.GetSelectedCount() != 1) return nullptr;
    const int row = list.GetNextItem(-1, LVNI_SELECTED);
    return row >= 0 ? reinterpret_cast<CObject*>(list.GetItemData(row)) : nullptr;
}

// Finds the row by comparing the stored pointer as a number, so the object itself is not touched.
// FALSE means that the list does not show the object at present, which is normal when another
// station or level is listed.
BOOL CQelRemoteDTMView::RemoveObjectRow(const CObject* object) {
    CListCtrl& list = GetListCtrl();
    LVFINDINFO find;
    find.flags = LVFI_PARAM;
    find.lParam = reinterpret_cast<LPARAM>(object);
    const int row = list.FindItem(&find);
    return row >= 0 ? list.DeleteItem(row) : FALSE;
}

LRESULT CQelRemoteDTMView::OnExitDTM(WPARAM, LPARAM) {
    TraceMessage(5, nullptr, 0, "CQelRemoteDTMView::OnExitDTM: Start\r\n");
    // The session is optional: when none is installed the message is answered with 0 and nothing
    // else happens.
    if (app::IDtmSession* session = app::g_dtmSession.Installed()) session->ExitDTM(GetActiveModulList());
    TraceMessage(5, nullptr, 0, "CQelRemoteDTMView::OnExitDTM: Ende\r\n");
    return 0;
}

// Answers 1 as soon as the station's list holds an entry. The comm unit is the head of that list,
// so a station without any I/O module answers 1 as well.
LRESULT CQelRemoteDTMView::OnHasModules(WPARAM, LPARAM) {
    const CModulList* station = GetActiveModulList();
    return station != nullptr && !station->IsEmpty() ? 1 : 0;
}

// ---- title and panes ----------------------------------------------------------------------------

void CQelRemoteDTMView::UpdateFrameTitle(UINT stringId) {
    CString prefix;
    prefix.LoadString(stringId);
    UpdateFrameTitle(prefix);
}

// Stand-alone the title is the prefix, two spaces, the comm unit's tag, " => " and its device
// description. Under a frame the tag replaces the prefix altogether. With no active station, or an
// empty one, the prefix stands alone in both cases. The empty test comes before GetHead, which
// needs an entry.
void CQelRemoteDTMView::UpdateFrameTitle(const CString& prefix) {
    auto* frame = dynamic_cast<CMainFrame*>(GetParentFrame());
    if (frame == nullptr) return;
    CString title = prefix;
    CModulList* station = GetActiveModulList();
    CModul* unit = station != nullptr && !station->IsEmpty() ? station->GetHead() : nullptr;
    const CQelRemoteDTMApp* app = GetApp();
    if (unit != nullptr) {
        if (app == nullptr || app->IsStandalone()) {
            title += "  " + unit->GetTagNo() + " => " + unit->GetDeviceDescription();
        } else {
            title = unit->GetTagNo();
        }
    }
    frame->SetTitle(title);
    // Under a frame a hidden window stays hidden until the frame starts an application.
    if (app == nullptr || app->IsStandalone() || frame->IsWindowVisible()) frame->ActivateFrame(-1);
}

void CQelRemoteDTMView::OnUpdateFileLabel(CCmdUI* pCmdUI) { pCmdUI->Enable(TRUE); }

void CQelRemoteDTMView::OnUpdateFileName(CCmdUI* pCmdUI) {
    pCmdUI->Enable(TRUE);
    const CModulList* station = GetActiveModulList();
    CString text;
    // An asterisk after the file name marks unsaved changes. Without a station the text is empty,
    // which clears the name of the station shown before.
    if (station != nullptr) text = station->GetFileName() + (station->IsModified() ? "*" : "");
    pCmdUI->SetText(text);
}

void CQelRemoteDTMView::OnUpdatePane59144(CCmdUI*) {}

// ---- close --------------------------------------------------------------------------------------

BOOL CQelRemoteDTMView::QueryClose() {
    // The result TRUE keeps the window open, as the Cancel answer shows; FALSE lets the close go
    // on.
    CQelRemoteDTMApp* app = GetApp();
    CQelRemoteDTMDoc* doc = GetDocument();
    CStationList* project = doc != nullptr ? doc->GetStationList() : nullptr;
    // While the module data window is open the close is refused at once, without a question.
    // Otherwise a missing application or document, or an empty project, has nothing to save and
    // gives FALSE.
    if (m_bModulDataWindow || app == nullptr || project == nullptr || project->IsEmpty()) return m_bModulDataWindow;
    if (app->IsStandalone()) {
        if (project->IsModified()) {
            const int answer = CMainFrame::ShowMessage(ui::ids::IDS_SAVE_STATION_QUESTION, MB_YESNOCANCEL, MB_ICONERROR, ui::ids::IDS_CAPTION_ATTENTION);
            if (answer == IDCANCEL) return TRUE;
            if (answer == IDYES) {
                // Sent, not posted: the save must be finished before the next line asks whether
                // the project is still modified.
                SendMessage(WM_COMMAND, ui::ID_FILE_SAVE_PROJECT, 0);
                // A project that is still modified was not saved, for instance because the user
                // left the file dialog. No keeps the window open; Yes goes on and gives up the
                // changes.
                if (project->IsModified() &&
                    CMainFrame::ShowMessage(IDS_SAVE_FAILED, MB_YESNO, MB_ICONERROR, ui::ids::IDS_CAPTION_ATTENTION) == IDNO) {
                    return TRUE;
                }
            }
        }
        if ((app->GetApplicationMode() & kAppModeObservation) != 0 && app->m_pMainWnd != nullptr) {
            app->m_pMainWnd->ShowWindow(SW_HIDE);
        }
    } else {
        // Under a frame no save question is asked here. The window is minimized and hidden, and
        // the installed session is told to end for the project's station.
        if (CFrameWnd* frame = GetParentFrame()) {
            frame->ShowWindow(SW_MINIMIZE);
            frame->ShowWindow(SW_HIDE);
        }
        if (app::IDtmSession* session = app::g_dtmSession.Installed()) {
            session->ExitDTM(project->GetNextStation(nullptr));
        }
    }
    // The flag was FALSE when the test at the top let the method pass, so this is FALSE unless
    // something called in between, such as the save command, has set it.
    return m_bModulDataWindow;
}

void CQelRemoteDTMView::OnReturnToMainMenu() {
    if (auto* frame = dynamic_cast<CMainFrame*>(GetParentFrame())) frame->OnReturnToMainMenu();
    UpdateFrameTitle(kFrameTitleId);
    // From here on QueryClose no longer refuses the close, and OnDblClk no longer opens rows.
    m_bModulDataWindow = FALSE;
    Invalidate();
    UpdateWindow();
}

// ---- columns and rows ---------------------------------------------------------------------------

void CQelRemoteDTMView::SetColumns(int mode, BOOL offline) {
    // Rebuilds the list from nothing: rows first, then the old columns, then the new set. The rows
    // have to be filled again afterwards, which OnUpdate does.
    CListCtrl& list = GetListCtrl();
    // Remembered so that OnUpdate can tell when the station has gone online or offline since the
    // columns were built.
    m_bColumnsOffline = offline;
    // The empty list also keeps FillModuls from reusing rows whose cells were written for another
    // column set.
    list.DeleteAllItems();
    while (list.GetColumnCount() > 0) list.DeleteColumn(0);
    switch (mode) {
        case kModeCommUnits: AddColumns(list, kCommUnitColumns); break;
        case kModeModuls:
            if (offline) {
                AddColumns(list, kModulColumnsOffline);
            } else {
                AddColumns(list, kModulColumnsOnline);
            }
            break;
        default:
            // Without a station the channel modes get no columns, in step with FillChannels and
            // FillChannel, which then leave the list empty.
            if (GetActiveModulList() == nullptr) break;
            if (offline) {
                AddColumns(list, kChannelColumnsOffline);
            } else {
                AddColumns(list, kChannelColumnsOnline);
            }
            break;
    }
}

// Chooses the columns by the kind of object. CModul0 is tested before CModul because it derives
// from it and IsKindOf accepts derived classes; the other way round a comm unit would get the
// channel columns. An object of some other class leaves the columns as they are. The list mode is
// not changed here.
void CQelRemoteDTMView::InitColumns(CObject* object) {
    const BOOL offline = IsOffline(GetActiveModulList());
    if (object == nullptr) {
        SetColumns(kModeCommUnits, offline);
    } else if (object->IsKindOf(RUNTIME_CLASS(CModul0))) {
        SetColumns(kModeModuls, offline);
    } else if (object->IsKindOf(RUNTIME_CLASS(CModul)) || object->IsKindOf(RUNTIME_CLASS(CChannel))) {
        SetColumns(kModeChannels, offline);
    }
}

BOOL CQelRemoteDTMView::OnCommand(WPARAM wParam, LPARAM lParam) {
    // An lParam of 0 marks a command from a menu or accelerator, not from a control. The signal
    // status command is passed to the frame and counts as handled; without a frame it takes the
    // usual route.
    if (lParam == 0 && LOWORD(wParam) == comm::ID_SIGNAL_STATUS) {
        if (CWnd* frame = GetParentFrame()) {
            frame->SendMessage(WM_COMMAND, wParam, 0);
            return TRUE;
        }
    }
    return CListView::OnCommand(wParam, lParam);
}

BOOL CQelRemoteDTMView::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    if (header == nullptr || header->code != TVN_SELCHANGED) return CListView::OnNotify(wParam, lParam, pResult);
    // The cast relies on two things: the notification header is the first member of
    // ui::TreeSelection, and whoever sends TVN_SELCHANGED to this view sends that structure, not
    // the plain tree notification.
    const auto* selection = reinterpret_cast<const ui::TreeSelection*>(header);
    if (selection->object == nullptr) {
        m_nListMode = kModeCommUnits;
        m_pListObject = nullptr;
        // The offline argument has no effect on the result: the comm unit set is the same for
        // both, and OnUpdate does not compare the flag in this mode.
        SetColumns(kModeCommUnits, TRUE);
    } else if (selection->flag == 1) {
        // The tree's selection kind is taken over as the list mode unchanged, so the two sets of
        // values have to stay equal.
        m_nListMode = selection->kind;
        m_pListObject = selection->object;
        // A single channel is a mode of its own for the rows but shares the column set of the
        // channel list.
        SetColumns(m_nListMode == kModeChannel ? kModeChannels : m_nListMode, IsOffline(GetActiveModulList()));
    }
    if (pResult != nullptr) *pResult = 1;
    return TRUE;
}

void CQelRemoteDTMView::SetRowState(int row, CModulList* station, CObject* object) {
    const CQelRemoteDTMApp* app = GetApp();
    CListCtrl& list = GetListCtrl();
    // Every filled row gets its pictures again, so a reused row never keeps a stale one.
    list.SetItemImage(row, ui::ObjectPicture(station, object));
    // Without a station the row gets its object picture but no state picture.
    if (station == nullptr) return;
    const int state = ui::StatePicture(*station, object, app != nullptr && app->IsRunswapEnabled(), true);
    // State images count from 1, as 0 means none, hence the +1: picture 3 becomes 4 and is stored
    // as 0x4000. The mask has four bits, so a picture index above 14 would not fit.
    if (state >= 0) list.SetItemState(row, INDEXTOSTATEIMAGEMASK(UINT(state + 1)), LVIS_STATEIMAGEMASK);
}

// Refills the rows for the current mode and then tries to put scroll position and selection back.
// m_pListObject is dereferenced here, so an object must not be deleted while it is the list
// object; the tree selection has to move away first.
void CQelRemoteDTMView::OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint) {
    CListCtrl& list = GetListCtrl();
    CQelRemoteDTMDoc* doc = GetDocument();
    int vertical = 0;
    int horizontal = 0;
    DWORD_PTR firstObject = 0;
    int selected = -1;
    if (doc != nullptr) {
        vertical = GetScrollPos(SB_VERT);
        horizontal = GetScrollPos(SB_HORZ);
        if (list.GetItemCount() > 0) firstObject = list.GetItemData(0);
        selected = list.GetNextItem(-1, LVNI_SELECTED);
    }
    CModulList* station = GetActiveModulList();
    // The module and channel columns follow the station going online or offline.
    if (m_nListMode != kModeCommUnits && (m_bColumnsOffline != FALSE) != IsOffline(station)) {
        SetColumns(m_nListMode == kModeChannel ? kModeChannels : m_nListMode, IsOffline(station));
    }
    switch (m_nListMode) {
        case kModeModuls: FillModuls(station); break;
        case kModeChannels:
            // The kind is tested before the cast, so a list object that does not match the mode is
            // left alone.
            if (m_pListObject != nullptr && m_pListObject->IsKindOf(RUNTIME_CLASS(CModul))) {
                FillChannels(station, static_cast<CModul*>(m_pListObject));
            }
            break;
        case kModeChannel:
            if (m_pListObject != nullptr && m_pListObject->IsKindOf(RUNTIME_CLASS(CChannel))) {
                FillChannel(station, static_cast<CChannel*>(m_pListObject));
            }
            break;
        default: FillCommUnits(); break;
    }
    // Position and selection are restored only when the first row still carries the same object.
    // Another first object means that another list is shown, where the old position has no
    // meaning. firstObject stays 0 when the list was empty before.
    if (list.GetItemCount() > 0 && firstObject != 0 && list.GetItemData(0) == firstObject) {
        if (vertical != 0 || horizontal != 0) {
            // The three messages imitate a drag of the scroll bar thumb: track, drop, end. Being
            // posted, they are handled after this update has finished.
            PostMessage(WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, vertical), 0);
            PostMessage(WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, vertical), 0);
            PostMessage(WM_VSCROLL, MAKEWPARAM(SB_ENDSCROLL, 0), 0);
        }
        // The selection is remembered as a row number, with -1 for none, and the refilled list may
        // be shorter than before.
        if (selected >= 0 && selected < list.GetItemCount()) {
            list.SetItemState(selected, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        }
    }
    CListView::OnUpdate(pSender, lHint, pHint);
}

void CQelRemoteDTMView::FillModuls(CModulList* station) {
    CListCtrl& list = GetListCtrl();
    if (station == nullptr) {
        list.DeleteAllItems();
        return;
    }
    const CQelRemoteDTMApp* app = GetApp();
    const bool offline = IsOffline(station);
    const bool analogValues = app != nullptr && app->GetShowAnalogValues();
    POSITION pos = station->GetHeadPosition();
    // The returned entry is dropped on purpose: the call moves pos past the comm unit at the head,
    // so that the loop starts with the I/O modules.
    station->GetNextSkipRedundant(pos);
    bool reuse = false;
    if (list.GetItemCount() > 0) {
        // With an unchanged number of modules the rows stay and are overwritten in place, which
        // keeps scroll position and selection. A kept row may now stand for a different module, so
        // item data and every cell in use are written again below, including the empty ones.
        reuse = list.GetItemCount() == station->GetIoModulCount();
        if (!reuse) list.DeleteAllItems();
    }
    for (int row = 0; pos != nullptr; ++row) {
        CModul* modul = station->GetNext(pos);
        const unsigned slot = modul->GetSlot();
        if (!reuse) {
            CString text;
            // The format %2.u pads to two places and prints no digit for zero: slot 7 gives " 7",
            // slot 0 two blanks. This text is just a start value, as column 0 is overwritten with
            // the tag alone a few lines down.
            text.Format("%2.u,%s", slot, modul->GetTagNo().GetString());
            list.InsertItem(row, text, ui::ObjectPicture(station, modul));
        }
        // The conversion to CObject* comes before the conversion to a number because readers cast
        // back to CObject*. Storing the CModul* directly would be right only while both have the
        // same address.
        list.SetItemData(row, reinterpret_cast<DWORD_PTR>(static_cast<CObject*>(modul)));
        list.SetItemText(row, 0, modul->GetTagNo());
        CString slots;
        // A module wider than one slot shows its slot and the next one: slot 4 gives " 4 + 5".
        if (modul->GetWidth() > 1) {
            slots.Format("%2.u +%2.u", slot, slot + 1);
        } else {
            slots.Format("%2.u", slot);
        }
        list.SetItemText(row, 1, slots);
        list.SetItemText(row, 2, modul->GetDevice());
        list.SetItemText(row, 3, YesNo(modul->IsActive()));
        if (offline) {
            int outputs = 0;
            for (int i = 0; i < modul->GetChannelCount(); ++i) {
                if (const CChannel* channel = modul->GetChannel(i); channel != nullptr && channel->IsOutput()) ++outputs;
            }
            // Inputs are what remains after the outputs: 8 channels with 3 outputs show 5 and 3.
            list.SetItemText(row, 4, Format("%u", unsigned(modul->GetChannelCount() - outputs)));
            list.SetItemText(row, 5, Format("%u", unsigned(outputs)));
        } else {
            list.SetItemText(row, 4, Format("%x", unsigned(modul->GetStatusBits(2, 1))));
            CString signal;
            // Joins the percent values of the analog channels with commas: 12.5 and 50 give "
            // 12.5, 50.0". Other channels fail the cast and are skipped without leaving a comma.
            // With the display switched off the text stays empty and is still written, which
            // clears old values from a reused row.
            if (analogValues) {
                int analog = 0;
                for (int i = 0; i < modul->GetChannelCount(); ++i) {
                    const auto* channel = dynamic_cast<const CAnalogChannel*>(modul->GetChannel(i));
                    if (channel == nullptr) continue;
                    CString value;
                    value.Format(" %4.1f", double(channel->GetSignalPercent()));
                    if (analog++ > 0) signal += ",";
                    signal += value;
                }
            }
            list.SetItemText(row, 5, signal);
            list.SetItemText(row, 6, Format("%X", modul->GetConfTypeId()));
            list.SetItemText(row, 7, Format("%X", modul->GetDeviceTypeId()));
            list.SetItemText(row, 8, station->GetConnectionText(modul->GetStatusBits(2, 1)));
        }
        SetRowState(row, station, modul);
    }
}

// Writes the cells of one channel row for both channel modes. An index of 0 or more is the
// channel's place in its module; -1 stands for the single channel display, which leaves the number
// empty and shows raw values online. The module may be nullptr there, when the station does not
// find it.
void CQelRemoteDTMView::ChannelCells(int row, CModulList* station, CModul* modul, CChannel* channel, int index) {
    CListCtrl& list = GetListCtrl();
    const CQelRemoteDTMApp* app = GetApp();
    list.SetItemText(row, 0, channel->GetTagNo());
    // The index counts from 0 and the display from 1, so index 0 shows " 1".
    list.SetItemText(row, 1, index >= 0 ? Format("%2.u", unsigned(index + 1)) : CString());
    CString kind = channel->IsKindOf(RUNTIME_CLASS(CBinChannel)) ? "digi" : "ana";
    kind += " / ";
    kind += channel->IsOutput() ? "Out" : "In";
    list.SetItemText(row, 2, kind);
    list.SetItemText(row, 3, YesNo(channel->IsActive() != 0));
    if (IsOffline(station)) {
        const int aMode = channel->GetAMode();
        list.SetItemText(row, 4, aMode == 0 ? "normal" : (aMode == 1 ? "Simul." : "n. k."));
        list.SetItemText(row, 5, YesNo(channel->GetLfdOn() != 0));
        // The offline set ends with column 5; the cells below belong to the online set.
        return;
    }
    CString signal;
    if (app != nullptr && app->GetShowAnalogValues()) {
        if (const auto* analog = dynamic_cast<const CAnalogChannel*>(channel)) {
            // Channels of a counter module show dashes in place of a percent value. Without a
            // module the test is false and the percent value is shown.
            if (IsOfClass(modul, model::ModulClass::Counter)) {
                signal = "----";
            } else {
                signal.Format("%4.1f", double(analog->GetSignalPercent()));
            }
        }
    }
    list.SetItemText(row, 4, signal);
    if (index >= 0) {
        list.SetItemText(row, 5, channel->GetStatusText());
        list.SetItemText(row, 6, station->GetConnectionText(modul != nullptr ? modul->GetStatusBits(2, 0) : 0));
    } else {
        // The single channel display gives the status bits as a plain hex number and the station's
        // online state with prefix: kOnlineConnected appears as 0x80150001.
        const int bits = modul != nullptr ? modul->GetStatusBits(3, modul->GetChannelIndex(channel)) : 0;
        list.SetItemText(row, 5, Format("%X", unsigned(bits)));
        list.SetItemText(row, 6, Format("%#x", unsigned(station->GetOnlineState())));
    }
}

void CQelRemoteDTMView::FillChannels(CModulList* station, CModul* modul) {
    CListCtrl& list = GetListCtrl();
    list.DeleteAllItems();
    if (station == nullptr) return;
    for (int i = 0; i < modul->GetChannelCount(); ++i) {
        CChannel* channel = modul->GetChannel(i);
        // Missing channels are left out, so row and channel number can drift apart: without
        // channel 2, channel 3 stands in the second row and still shows 3. That is why row and i
        // are handed on separately.
        if (channel == nullptr) continue;
        CString text;
        text.Format("%2.u,%s", unsigned(i + 1), channel->GetTagNo().GetString());
        const int row = list.InsertItem(list.GetItemCount(), text, ui::ObjectPicture(station, channel));
        list.SetItemData(row, reinterpret_cast<DWORD_PTR>(static_cast<CObject*>(channel)));
        ChannelCells(row, station, modul, channel, i);
        SetRowState(row, station, channel);
    }
}

void CQelRemoteDTMView::FillChannel(CModulList* station, CChannel* channel) {
    CListCtrl& list = GetListCtrl();
    list.DeleteAllItems();
    if (station == nullptr) return;
    const int row = list.InsertItem(0, channel->GetTagNo(), ui::ObjectPicture(station, channel));
    list.SetItemData(row, reinterpret_cast<DWORD_PTR>(static_cast<CObject*>(channel)));
    // The -1 selects the single channel form of the cells. The module is looked up because the
    // list object is the channel alone.
    ChannelCells(row, station, station->FindModulOfChannel(channel), channel, -1);
    SetRowState(row, station, channel);
}

void CQelRemoteDTMView::FillCommUnits() {
    CListCtrl& list = GetListCtrl();
    list.DeleteAllItems();
    CQelRemoteDTMDoc* doc = GetDocument();
    if (doc == nullptr) return;
    CStationList* project = doc->GetStationList();
    int row = 0;
    // Goes through all stations of the project, not just the active one. GetNextModulList moves
    // pos on before the test for an empty station, and row has its own counter, so skipped
    // stations leave no gap.
    for (POSITION pos = project->GetHeadPosition(); pos != nullptr;) {
        CModulList* station = project->GetNextModulList(pos);
        if (station == nullptr || station->IsEmpty()) continue;
        CModul* unit = station->GetHead();
        // A head of another class is traced but still listed; the cast to CModul0 further down
        // allows for it.
        if (!unit->IsKindOf(RUNTIME_CLASS(CModul0))) {
            TraceMessage(5, nullptr, 0, "CQelRemoteDTMView::OnUpdate pModul ist nicht vom Typ CModul0 \r\n");
        }
        // A comm unit may have no parameter record. Address and mode then count as 0, which shows
        // a blank address and MODBUS.
        CBkParameter* record = unit->GetBkParameter1();
        const unsigned busAddress = record != nullptr ? record->GetBusAddress() : 0;
        const int busMode = record != nullptr ? record->GetBusMode() : 0;
        // A type code whose last two decimal digits are 11 is treated as a TCP unit: it shows the
        // IP address instead of the bus address.
        const bool tcp = unit->GetTyp() % 100 == 11;
        CString text;
        text.Format("%2.u,%s", busAddress, unit->GetTagNo().GetString());
        list.InsertItem(row, text, ui::ObjectPicture(station, unit));
        list.SetItemData(row, reinterpret_cast<DWORD_PTR>(static_cast<CObject*>(unit)));
        list.SetItemText(row, 0, unit->GetTagNo());
        list.SetItemText(row, 1, unit->GetDevice());
        // Only the low byte is shown: a value of 0x105 appears as 5.
        list.SetItemText(row, 2, Format("%2.u", unsigned(station->GetServiceBusAddress()) & 0xFFu));
        if (tcp) {
            const DWORD ip = record != nullptr ? record->GetIpAddress() : 0;
            CString address;
            // The most significant byte of the number is the first part of the dotted text.
            address.Format("%d.%d.%d.%d", int((ip >> 24) & 0xFF), int((ip >> 16) & 0xFF), int((ip >> 8) & 0xFF),
                           int(ip & 0xFF));
            list.SetItemText(row, 3, address);
        } else {
            list.SetItemText(row, 3, Format("%2.u", busAddress));
        }
        // Bit 1 of the mode selects the bus, bit 0 the kind of redundancy. Mode 3 on a redundant
        // station gives "Profibus" and "Line"; mode 0 on a redundant TCP unit gives "MODBUS-TCP"
        // and "Applicat.".
        CString bus = (busMode & 0x2) != 0 ? "Profibus" : "MODBUS";
        if ((busMode & 0x2) == 0 && tcp) bus += "-TCP";
        list.SetItemText(row, 4, bus);
        if (station->IsRedundantStation()) list.SetItemText(row, 5, (busMode & 0x1) != 0 ? "Line" : "Applicat.");
        const auto* commUnit = dynamic_cast<const CModul0*>(unit);
        list.SetItemText(row, 6, Format("%2.u ms", unsigned(commUnit != nullptr ? commUnit->GetBusTimeOut() : 0)));
        list.SetItemText(row, 7, unit->GetFirmwareVersion());
        const int online = station->GetOnlineState();
        CString status;
        // Connected stations show the connection as text. Any other state that is not offline
        // shows the raw status with at least four hex digits, so 0x1A appears as 001A. Offline the
        // cell is empty.
        if (online == kOnlineConnected || online == kOnlineConnectedTcp) {
            status = station->GetConnectionText(unit->GetStatusBits(2, 0));
        } else if (online != CModulList::kOffline && online != kOnlineOfflineTcp) {
            status.Format("%04X", unsigned(unit->GetStatusBits(2, 1)));
        }
        list.SetItemText(row, 8, status);
        SetRowState(row, station, unit);
        ++row;
    }
}

// ---- mouse --------------------------------------------------------------------------------------

void CQelRemoteDTMView::OpenRow(bool signalStatus) {
    // Turns the selected row into a module and, for a channel row, its channel, then opens the
    // signal display or the data dialog. Comm units pass the CModul test too, so they open the
    // same way. A channel row needs the active station, because its module is looked up there;
    // without it nothing happens.
    CObject* object = GetSelectedObject();
    CModulList* station = GetActiveModulList();
    if (object == nullptr) return;
    CModul* modul = nullptr;
    CChannel* channel = nullptr;
    if (object->IsKindOf(RUNTIME_CLASS(CModul))) {
        modul = static_cast<CModul*>(object);
    } else if (object->IsKindOf(RUNTIME_CLASS(CChannel)) && station != nullptr) {
        channel = static_cast<CChannel*>(object);
        modul = station->FindModulOfChannel(channel);
    }
    if (modul == nullptr) return;
    if (signalStatus) {
        auto* frame = dynamic_cast<CMainFrame*>(GetParentFrame());
        // The buffer is nullptr when there is no main frame or no communication object, and is
        // passed on as such.
        BYTE* buffer = frame != nullptr && frame->GetComm() != nullptr ? frame->GetComm()->GetTransferBuffer(0) : nullptr;
        modul->ShowSignalStatus(this, buffer, channel);
        return;
    }
    // A module row can be selected with no active station; the station is then searched in the
    // project by the module.
    if (station == nullptr) {
        CQelRemoteDTMDoc* doc = GetDocument();
        station = doc != nullptr ? doc->GetStationList()->FindModulListOfModul(modul) : nullptr;
    }
    // Has to be taken before the dialog, which may change the module; the comparison below needs
    // the old state.
    const model::ModulCfgState before = model::CfgStateOfModul(*modul);
    modul->EditModulData(this, this, station, modul, channel, IDOK);
    const CQelRemoteDTMApp* app = GetApp();
    if (app == nullptr || app->IsStandalone() || station == nullptr) return;
    // Under a frame the configuration data is written again only when the edit changed something
    // it depends on, with the wait cursor shown meanwhile.
    if (model::CfgDataMustFollow(before, *modul)) {
        CWaitCursor wait;
        station->DTMWriteCfgData();
    }
}

void CQelRemoteDTMView::OnDblClk(NMHDR*, LRESULT* pResult) {
    const CQelRemoteDTMApp* app = GetApp();
    // Opens the data dialog only in the module data window and not in observation mode. The update
    // that follows includes this view, so the rows show the edited values.
    if (app != nullptr && (app->GetApplicationMode() & kAppModeObservation) == 0 && m_bModulDataWindow) {
        OpenRow(false);
        if (CQelRemoteDTMDoc* doc = GetDocument()) doc->UpdateAllViews(nullptr);
    }
    if (pResult != nullptr) *pResult = 0;
}

void CQelRemoteDTMView::OnRDblClk(NMHDR*, LRESULT* pResult) {
    const CQelRemoteDTMApp* app = GetApp();
    if (pResult != nullptr) *pResult = 0;
    if (app == nullptr) return;
    // Under a frame at least one of the bits 0x04, 0x08, 0x20 and 0x80 of the application value
    // must be set.
    if (!app->IsStandalone() && (app->GetFdtApplication() & 0xAC) == 0) return;
    const CModulList* station = GetActiveModulList();
    // Stand-alone the signal display needs a station that is not offline. Having no active station
    // counts as offline too.
    if (app->IsStandalone() && IsOffline(station)) return;
    OpenRow(true);
    if (CQelRemoteDTMDoc* doc = GetDocument()) doc->UpdateAllViews(nullptr);
}

void CQelRemoteDTMView::OnColumnClick(NMHDR* pNotifyStruct, LRESULT* pResult) {
    const auto* nm = reinterpret_cast<const NMLISTVIEW*>(pNotifyStruct);
    CModulList* station = GetActiveModulList();
    // Reacts to the slot heading of the module list alone. The sort reorders the station itself,
    // not just the rows, so all views are updated afterwards.
    if (nm != nullptr && nm->iSubItem == 1 && m_nListMode == kModeModuls && station != nullptr && !station->IsEmpty()) {
        station->SortBySlot();
        if (CQelRemoteDTMDoc* doc = GetDocument()) doc->UpdateAllViews(nullptr);
    }
    if (pResult != nullptr) *pResult = 0;
}
