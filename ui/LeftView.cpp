/*
 * Shows the project as a tree of port, comm units, modules and channels, and carries out the
 * commands on the chosen item. Each item below the root carries the address of its model object,
 * so items must go before their objects are deleted. FillTree adds and refreshes items but removes
 * none; removal runs through RemoveItem or OnNewProject. A selection change caches the item, its
 * kind and its station, and the enabling rules and commands work from these. Copy and drag each
 * fill a list of copies, and both end in PasteModul or PasteStation. Many other commands are
 * handed on to the list view or the main window.
 */
#include "ui/LeftView.h"

#include <algorithm>

#include "app/App.h"
#include "app/Document.h"
#include "comm/Online.h"
#include "dialogKit/DlgGuard.h"
#include "model/AppState.h"
#include "model/BkParameter.h"
#include "model/Channel.h"
#include "model/MirexFileKinds.h"
#include "model/Modul.h"
#include "model/Modul0.h"
#include "model/ModulList.h"
#include "model/ModulListNotify.h"
#include "model/ModulTypes.h"
#include "model/ProfileFile.h"
#include "model/Station.h"
#include "online/MemoryViewDlg.h"
#include "platform/com/ComPtr.h"
#include "platform/ui/Print.h"
#include "platform/ui/StdDialogs.h"
#include "platform/ui/WaitCursor.h"
#include "ui/ChoiceDialog.h"
#include "ui/ListView.h"
#include "ui/MainFrame.h"
#include "ui/MainMenus.h"
#include "ui/ModulSelectDlg.h"
#include "ui/Pictures.h"
#include "ui/TreeStringIds.h"

namespace {

constexpr int kFdtConfiguration = 0x02;  // the FDT application includes the configuration
// The highest address PasteStation offers for a new station; the lowest is 1.
constexpr int kMaxServiceBusAddress = 119;

// The reverse of DataOf, valid just for data stored through it. The root item's data is set in
// another way, so callers rule out the root before they use this.
CObject* ObjectOf(DWORD_PTR data) { return reinterpret_cast<CObject*>(data); }
DWORD_PTR DataOf(CObject* object) { return reinterpret_cast<DWORD_PTR>(object); }

model::IAppState& AppState() { return model::g_appState.Get(); }
BOOL Standalone() { return AppState().IsStandalone(); }
BOOL RunswapEnabled() { return AppState().IsRunswapEnabled(); }
BOOL InFrameConfiguration() { return !Standalone() && (AppState().GetFdtApplication() & kFdtConfiguration) != 0; }

bool IsModul(const CObject* object) { return object != nullptr && object->IsKindOf(RUNTIME_CLASS(CModul)); }
// A comm unit is a CModul as well and passes IsModul too, so code that tells them apart has to ask
// this first.
bool IsCommUnitObject(const CObject* object) { return object != nullptr && object->IsKindOf(RUNTIME_CLASS(CModul0)); }
bool IsChannel(const CObject* object) { return object != nullptr && object->IsKindOf(RUNTIME_CLASS(CChannel)); }

// The comm unit item's text: the station's address (stand-alone the service-bus address, under a
// frame the PROFIBUS address of the first coupler record), then the TAG.
CString CommUnitText(CModulList& station, CModul& unit) {
    unsigned address = unsigned(station.GetServiceBusAddress()) & 0xFF;
    if (!Standalone()) {
        // Without a coupler record the address shown is 0.
        const CBkParameter* record = unit.GetBkParameter1();
        address = record != nullptr ? record->GetBusAddress() : 0;
    }
    CString text;
    text.Format("%.2u, ", address);
    return text + unit.GetTagNo();
}

CString ModulText(const CModul& modul) {
    CString text;
    // Two digits make the text order of the sorted tree follow the slot numbers: "02, " comes
    // before "10, ", where "2, " would come after it.
    text.Format("%.2u, ", unsigned(modul.GetSlot()));
    return text + modul.GetTagNo();
}

CString ChannelText(int index, const CChannel& channel) {
    CString text;
    // The index counts from 0 and the display from 1, so index 0 reads "Ch01, ".
    text.Format("Ch%.2u, ", unsigned(index + 1));
    return text + channel.GetTagNo();
}

// The store of the running frame application: its InstanceID as a BSTR and its context.
struct FrameStore {
    // The _bstr_t frees its string when it goes out of scope, so the store has to outlive the
    // calls that receive it.
    _bstr_t instanceId{AppState().GetInstanceID().GetString()};
    IFdtContext* context = AppState().GetFdtContext();
};

// WM_USER+9 of the main window through the model's notification: wParam 1 (the object is about
// to be deleted: its items go, an online station stops being polled) or 0 (the module changed).
void NotifyDeleting(CObject* object) {
    // Does nothing while no main window is installed.
    if (model::IMainWindowNotify* notify = model::g_mainWindowNotify.Installed()) notify->ObjectDeleting(object);
}
void NotifyChanged(CModul* modul) {
    if (model::IMainWindowNotify* notify = model::g_mainWindowNotify.Installed()) notify->ModulChanged(modul);
}

CString LoadText(UINT id) {
    CString text;
    text.LoadString(id);
    return text;
}

int Message(CWnd* owner, UINT textId, UINT buttons, UINT icon, UINT captionId = ui::ids::IDS_CAPTION_ATTENTION) {
    return CDlgGuard::MessageBoxIds(owner, captionId, textId, buttons, icon);
}

// Commands the tree passes on as they arrive at its window (its context menu): to the main window.
constexpr UINT kToMainWindow[] = {comm::ID_SIGNAL_STATUS, comm::ID_LOAD_MODUL, comm::ID_STORE_MODUL,
                                  comm::ID_LOAD_ALL, comm::ID_STORE_ALL, ID_SPECIALS_MEMORY_VIEWER,
                                  comm::ID_RESET_ALARM, comm::ID_SWITCH_OVER, comm::ID_UNFREEZE_SELECTED,
                                  comm::ID_SWITCH_OVER_ALL, comm::ID_RESET_ALARM_ALL, comm::ID_RESTART_COMM_UNIT,
                                  comm::ID_RESTART_SECONDARY, comm::ID_RESTART_PRIMARY, comm::ID_STATION_ONLINE};
// ... and to the list view.
constexpr UINT kToListViewDirect[] = {ID_FILE_PRINT_SETUP, ID_FILE_PRINT, ID_FILE_PRINT_PREVIEW};
// Commands the tree carries out only by handing them to the list view (two are posted).
// The recent-file entries follow the list view's rule and handler too.
constexpr UINT kToListView[] = {ID_FILE_PRINT,
                                ID_FILE_PRINT_PREVIEW,
                                ui::ID_RETURN_TO_MAIN_MENU,
                                ui::ID_FILE_NEW_STATION,
                                ui::ID_FILE_OPEN_STATION,
                                ui::ID_FILE_SAVE_STATION,
                                32805,
                                ui::ID_FILE_EDIT_STATION,
                                ui::ID_FILE_IMPORT_STATION,
                                ui::ID_FILE_EXPORT_STATION,
                                32856,
                                32857,
                                32859,
                                32860,
                                ui::ID_FILE_LOAD_ENGINEERING,
                                CQelRemoteDTMView::ID_TEMP_CLASS_T4,
                                CQelRemoteDTMView::ID_TEMP_CLASS_T6,
                                CQelRemoteDTMView::ID_PROFIBUS_IDENT_8101,
                                CQelRemoteDTMView::ID_PROFIBUS_IDENT_0710,
                                app::ID_MEMORY_VIEWER,
                                comm::ID_SIGNAL_STATUS_STATION,
                                32909,
                                32912,
                                32913,
                                32914,
                                ui::ID_FILE_SAVE_PROJECT,
                                ui::ID_FILE_LOAD_PROJECT,
                                ID_OPTIONS_COM_SETUP,
                                32929,
                                ui::ID_FILE_MRU_FIRST,
                                ui::ID_FILE_MRU_FIRST + 1,
                                ui::ID_FILE_MRU_FIRST + 2,
                                ui::ID_FILE_MRU_LAST};
// Posted, these run after the tree's own command handling has returned; the ones in the list above
// are sent and finish within it.
constexpr UINT kPostedToListView[] = {ui::ID_FILE_EDIT_COMM_UNIT, ui::ID_EDIT_MODUL_DATA};

template <size_t N>
bool Contains(const UINT (&ids)[N], UINT id) {
    return std::find(std::begin(ids), std::end(ids), id) != std::end(ids);
}

}  // namespace

// The commands in this map that have an update handler but no ON_COMMAND entry are carried out by
// the list view, reached through OnCmdMsg. The tree's rule decides how their menu items look.
IMPLEMENT_DYNCREATE(CLeftView, CTreeView)

BEGIN_MESSAGE_MAP(CLeftView, CTreeView)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_CONTEXTMENU()
ON_NOTIFY_REFLECT(TVN_SELCHANGING, OnSelChanging)
ON_NOTIFY_REFLECT(TVN_SELCHANGED, OnSelChanged)
ON_NOTIFY_REFLECT(NM_RCLICK, OnRClick)
ON_NOTIFY_REFLECT(TVN_BEGINDRAG, OnBeginDrag)
ON_COMMAND(ui::ID_EDIT_COPY, OnEditCopy)
ON_UPDATE_COMMAND_UI(ui::ID_EDIT_COPY, OnUpdateEditCopy)
ON_COMMAND(ui::ID_EDIT_PASTE, OnEditPaste)
ON_UPDATE_COMMAND_UI(ui::ID_EDIT_PASTE, OnUpdateEditPaste)
ON_COMMAND(ui::ID_FILE_INSERT_MODUL, OnModulInsert)
ON_COMMAND(ui::ID_FILE_DELETE, OnModulDelete)
ON_UPDATE_COMMAND_UI(ui::ID_FILE_DELETE, OnUpdateModulDelete)
ON_COMMAND(ui::ID_FILE_EDIT_MODUL, OnModulEdit)
ON_UPDATE_COMMAND_UI(ui::ID_FILE_EDIT_MODUL, OnUpdateModulEdit)
ON_COMMAND(ui::ID_FILE_OPEN_MODUL, OnModulOpenFile)
ON_UPDATE_COMMAND_UI(ui::ID_FILE_OPEN_MODUL, OnUpdateModulFile)
ON_COMMAND(ui::ID_FILE_SAVE_MODUL, OnModulSaveFile)
ON_UPDATE_COMMAND_UI(ui::ID_FILE_SAVE_MODUL, OnUpdateModulFile)
ON_COMMAND(ui::ID_FILE_NEW_PROJECT, OnNewProject)
ON_UPDATE_COMMAND_UI(ui::ID_FILE_OPEN_STATION, OnUpdateOpenStation)
ON_UPDATE_COMMAND_UI(ui::ID_FILE_SAVE_STATION, OnUpdateSaveStation)
ON_UPDATE_COMMAND_UI(ui::ID_FILE_EDIT_COMM_UNIT, OnUpdateEditCommUnit)
ON_UPDATE_COMMAND_UI(32859, OnUpdateDpConfigString)
ON_UPDATE_COMMAND_UI(ui::ID_FILE_LOAD_ENGINEERING, OnUpdateEngineeringParameters)
ON_UPDATE_COMMAND_UI(32914, OnUpdateRecalculate)
END_MESSAGE_MAP()

CLeftView::CLeftView() : m_pClipboard(std::make_unique<CModulList>()), m_pDragList(std::make_unique<CModulList>()) {
    // The pictures in their fixed order; 12 to 15 are empty so that 16 starts the item pictures.
    ui::FillImageList(m_ImageList, false);
    // Starts as an empty popup; OnContextMenu fills it anew each time it is opened.
    m_pContextMenu = std::make_unique<CMenu>();
    m_pContextMenu->CreatePopupMenu();
}

// RemoveMenu takes a popup out without destroying it. Destroying a menu also destroys the popups
// still attached to it, and these are in use by the main window's menu.
CLeftView::~CLeftView() {
    // The popups belong to the module-data menu: detach them before the context menu goes.
    if (m_pContextMenu != nullptr) {
        while (m_pContextMenu->GetMenuItemCount() > 0) m_pContextMenu->RemoveMenu(0, MF_BYPOSITION);
    }
}

CQelRemoteDTMDoc* CLeftView::GetDocument() const { return dynamic_cast<CQelRemoteDTMDoc*>(CTreeView::GetDocument()); }

// Gives nullptr when the parent frame is not the main frame, so callers test the result.
CQelRemoteDTMView* CLeftView::GetListView() const {
    const auto* frame = dynamic_cast<const CMainFrame*>(GetParentFrame());
    return frame != nullptr ? frame->GetListView() : nullptr;
}

BOOL CLeftView::PreCreateWindow(CREATESTRUCT& cs) {
    cs.style |= TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT;
    return CTreeView::PreCreateWindow(cs);
}

int CLeftView::OnCreate(LPCREATESTRUCT lpCreateStruct) {
    if (CTreeView::OnCreate(lpCreateStruct) == -1) return -1;
    GetTreeCtrl().SetDropTarget(this);
    return 0;
}

void CLeftView::OnDestroy() {
    // The drop target is taken off while the tree window still exists, as the counterpart to
    // OnCreate.
    GetTreeCtrl().SetDropTarget(nullptr);
    CTreeView::OnDestroy();
}

// ---- the project's items ------------------------------------------------------------------

HTREEITEM CLeftView::RootItem() {
    // Creates the root on first use, so callers can rely on getting an item. Stand-alone its data
    // is the address of the communication object; otherwise none is set.
    CTreeCtrl& tree = GetTreeCtrl();
    HTREEITEM root = tree.GetRootItem();
    if (root == nullptr) {
        root = tree.InsertItem("", ui::kPicPort, ui::kPicPort);
        if (Standalone()) {
            if (CQelRemoteDTMApp* app = GetApp()) tree.SetItemData(root, reinterpret_cast<DWORD_PTR>(&app->GetComm()));
        }
    }
    return root;
}

void CLeftView::SetRootText() {
    CTreeCtrl& tree = GetTreeCtrl();
    const HTREEITEM root = RootItem();
    CString text = "PB-Master";
    if (Standalone()) {
        const CQelRemoteDTMApp* app = GetApp();
        // The port is stored from 0, so port 0 reads "COM1". Without an application object it also
        // reads "COM1".
        text.Format("COM%u", unsigned((app != nullptr ? app->GetComParam()->m_nPort : 0) + 1));
    }
    tree.SetItemText(root, text);
    const int state = RunswapEnabled() ? ui::kPicRunswapOn : ui::kPicRunswapOff;
    // The state picture's index is kept in four bits of the item state, so it must lie below 16.
    // Index 0 would mean no state picture.
    tree.SetItemState(root, INDEXTOSTATEIMAGEMASK(UINT(state)), TVIS_STATEIMAGEMASK);
}

void CLeftView::OnInitialUpdate() {
    CTreeView::OnInitialUpdate();
    CTreeCtrl& tree = GetTreeCtrl();
    // One image list serves both purposes, so normal and state pictures share a single numbering.
    tree.SetImageList(&m_ImageList, TVSIL_NORMAL);
    tree.SetImageList(&m_ImageList, TVSIL_STATE);
    tree.SetBkColor(RGB(255, 255, 255));
    FillTree();
}

// A notice sent by the tree itself does not fill the tree again.
void CLeftView::OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint) {
    if (pSender != this) FillTree();
    CTreeView::OnUpdate(pSender, lHint, pHint);
}

// Brings the tree up to date in place, so expanded branches and the selection survive. It relies
// on the items of deleted objects being gone already, since it compares and reads the objects
// behind the remaining ones.
void CLeftView::FillTree() {
    CQelRemoteDTMDoc* doc = GetDocument();
    if (doc == nullptr || m_hWnd == nullptr) return;
    SetRootText();
    const HTREEITEM root = RootItem();
    CStationList* stations = doc->GetStationList();
    for (POSITION pos = stations->GetHeadPosition(); pos != nullptr;) {
        CModulList* station = stations->GetNextModulList(pos);
        // A station without a comm unit has nothing to hang its modules on and is passed over.
        if (station->GetHead() == nullptr) continue;
        const HTREEITEM unitItem = UpdateCommUnitItem(root, *station);
        POSITION mp = station->GetHeadPosition();
        // The head has its own item already, so the position moves on before the loop adds module
        // items.
        station->GetNextSkipRedundant(mp);
        while (mp != nullptr) {
            CModul* modul = station->GetNext(mp);
            const HTREEITEM modulItem = UpdateModulItem(unitItem, *station, *modul);
            UpdateChannelItems(modulItem, *station, *modul);
        }
    }
    // Comes last because the station's item may have been created just now.
    SelectStationAgain();
}

// Finishes what RemoveItem began: when the selected item went but its station stays, the station's
// comm unit is selected. The remembered pointer is compared with the project's stations and not
// followed, so it may belong to a station that has been deleted meanwhile.
void CLeftView::SelectStationAgain() {
    const CModulList* wanted = m_pReselectStation;
    if (wanted == nullptr) return;
    CTreeCtrl& tree = GetTreeCtrl();
    if (tree.GetSelectedItem() != nullptr && tree.GetSelectedItem() != tree.GetRootItem()) {
        m_pReselectStation = nullptr;  // something else was selected meanwhile
        return;
    }
    CStationList* stations = GetDocument()->GetStationList();
    for (POSITION pos = stations->GetHeadPosition(); pos != nullptr;) {
        CModulList* station = stations->GetNextModulList(pos);
        if (station != wanted) continue;
        const HTREEITEM item = FindItemOfObject(station->GetHead());
        if (item == nullptr) return;  // not shown yet: the next filling tries again
        // Cleared before SelectItem, which runs OnSelChanged at once.
        m_pReselectStation = nullptr;
        tree.SelectItem(item);
        return;
    }
    // The station is no longer in the project, so the wish is dropped.
    m_pReselectStation = nullptr;
}

HTREEITEM CLeftView::UpdateCommUnitItem(HTREEITEM root, CModulList& station) {
    CTreeCtrl& tree = GetTreeCtrl();
    CModul* unit = station.GetHead();
    const int picture = ui::ObjectPicture(&station, unit);
    HTREEITEM item = tree.GetChildItem(root);
    while (item != nullptr && ObjectOf(tree.GetItemData(item)) != unit) item = tree.GetNextSiblingItem(item);
    if (item != nullptr) {
        tree.SetItemText(item, CommUnitText(station, *unit));
        // Unlike the items of modules and channels, whose picture is set at insertion, a comm
        // unit's picture is renewed at each filling.
        tree.SetItemImage(item, picture, picture);
    } else {
        item = tree.InsertItem(CommUnitText(station, *unit), picture, picture, root, TVI_SORT);
        tree.SetItemData(item, DataOf(unit));
    }
    SetItemStateImage(item, station, unit);
    return item;
}

HTREEITEM CLeftView::UpdateModulItem(HTREEITEM unitItem, CModulList& station, CModul& modul) {
    CTreeCtrl& tree = GetTreeCtrl();
    HTREEITEM item = tree.GetChildItem(unitItem);
    for (; item != nullptr; item = tree.GetNextSiblingItem(item)) {
        const CObject* object = ObjectOf(tree.GetItemData(item));
        if (object == &modul) break;
        if (IsModul(object) && static_cast<const CModul*>(object)->GetSlot() > modul.GetSlot()) {
            item = nullptr;
            break;
        }
    }
    if (item != nullptr) {
        tree.SetItemText(item, ModulText(modul));
    } else {
        const int picture = ui::ObjectPicture(&station, &modul);
        item = tree.InsertItem(ModulText(modul), picture, picture, unitItem, TVI_SORT);
        tree.SetItemData(item, DataOf(&modul));
    }
    SetItemStateImage(item, station, &modul);
    return item;
}

// Pairs items and channels by order: the first existing child takes the first channel that is not
// null, and so on. When the children run out, new items are inserted and given their channel as
// data. Null channels take no item, but they still count in the number shown.
void CLeftView::UpdateChannelItems(HTREEITEM modulItem, CModulList& station, CModul& modul) {
    CTreeCtrl& tree = GetTreeCtrl();
    HTREEITEM child = tree.GetChildItem(modulItem);
    for (int i = 0; i < modul.GetChannelCount(); ++i) {
        CChannel* channel = modul.GetChannel(i);
        if (channel == nullptr) continue;
        HTREEITEM item = child;
        if (item != nullptr) {
            tree.SetItemText(item, ChannelText(i, *channel));
            child = tree.GetNextSiblingItem(child);
        } else {
            const int picture = ui::ObjectPicture(&station, channel);
            item = tree.InsertItem(ChannelText(i, *channel), picture, picture, modulItem, TVI_SORT);
            tree.SetItemData(item, DataOf(channel));
        }
        SetItemStateImage(item, station, channel);
    }
}

void CLeftView::SetItemStateImage(HTREEITEM item, const CModulList& station, const CObject* object) {
    const int state = ui::StatePicture(station, object, RunswapEnabled(), false);
    // A negative value means there is no picture to set, and the item keeps its present one.
    if (state < 0) return;
    GetTreeCtrl().SetItemState(item, INDEXTOSTATEIMAGEMASK(UINT(state)), TVIS_STATEIMAGEMASK);
}

// Searches an item, what lies below it, and then its next sibling. The object's address is
// compared and not followed.
HTREEITEM CLeftView::FindBelow(HTREEITEM item, const CObject* object) const {
    const CTreeCtrl& tree = GetTreeCtrl();
    for (; item != nullptr; item = tree.GetNextSiblingItem(item)) {
        if (ObjectOf(tree.GetItemData(item)) == object) return item;
        if (const HTREEITEM found = FindBelow(tree.GetChildItem(item), object)) return found;
    }
    return nullptr;
}

HTREEITEM CLeftView::FindItemOfObject(const CObject* object) const {
    if (object == nullptr) return nullptr;
    const CTreeCtrl& tree = GetTreeCtrl();
    const HTREEITEM root = tree.GetRootItem();
    // The search starts below the root, because the root's data is not one of the project's
    // objects.
    return root != nullptr ? FindBelow(tree.GetChildItem(root), object) : nullptr;
}

BOOL CLeftView::DeleteItemOfObject(const CObject* object) {
    // A station is shown by its comm unit's item.
    if (object != nullptr && object->IsKindOf(RUNTIME_CLASS(CStation))) {
        const CModulList* station = static_cast<const CStation*>(object)->GetModulList();
        // Both notes are dropped before the item goes. With m_pSelStation empty, RemoveItem has no
        // station to remember, so a station about to disappear is not selected again.
        if (station == m_pReselectStation) m_pReselectStation = nullptr;
        if (station == m_pSelStation) m_pSelStation = nullptr;
        object = station->GetHead();
    }
    const HTREEITEM item = FindItemOfObject(object);
    if (item == nullptr) return FALSE;
    RemoveItem(item);
    return TRUE;
}

BOOL CLeftView::SelectFirstStation() {
    CTreeCtrl& tree = GetTreeCtrl();
    const HTREEITEM root = tree.GetRootItem();
    if (root == nullptr) return FALSE;
    // Returns FALSE when there is no root or no station item, and the selection then stays as it
    // is.
    tree.Expand(root, TVE_EXPAND);
    // The project's first station (the items are sorted by address, the project is not).
    HTREEITEM first = nullptr;
    if (CQelRemoteDTMDoc* doc = GetDocument()) {
        const CModulList* station = doc->GetStationList()->GetNextStation(nullptr);
        if (station != nullptr) first = FindItemOfObject(station->GetHead());
    }
    if (first == nullptr) first = tree.GetChildItem(root);
    if (first == nullptr) return FALSE;
    tree.SelectItem(first);
    tree.Expand(first, TVE_EXPAND);
    return TRUE;
}

// ---- selection ----------------------------------------------------------------------------

CObject* CLeftView::GetSelectedObject() const {
    // The root counts as kSelNone, so its data is not handed out as an object here.
    if (m_hSelItem == nullptr || m_nSelKind == ui::kSelNone) return nullptr;
    return ObjectOf(GetTreeCtrl().GetItemData(m_hSelItem));
}

CModulList* CLeftView::StationOfItem(HTREEITEM item) const {
    const CTreeCtrl& tree = GetTreeCtrl();
    CQelRemoteDTMDoc* doc = GetDocument();
    if (doc == nullptr || item == nullptr) return nullptr;
    const CObject* object = ObjectOf(tree.GetItemData(item));
    // A channel does not know its station here, so the search goes on with the module, the item's
    // parent. The item passed in must not be the root, whose data is of another kind.
    if (IsChannel(object)) object = ObjectOf(tree.GetItemData(tree.GetParentItem(item)));
    if (!IsModul(object)) return nullptr;
    return doc->GetStationList()->FindModulListOfModul(static_cast<const CModul*>(object));
}

CModulList* CLeftView::GetActiveModulList() const {
    CQelRemoteDTMDoc* doc = GetDocument();
    if (doc == nullptr) return nullptr;
    // Under a frame application the first station is taken whatever is selected, even with the
    // root chosen. Stand-alone the selection decides, and the root gives nullptr.
    if (!Standalone()) return doc->GetStationList()->GetNextStation(nullptr);
    if (m_hSelItem == nullptr || m_hSelItem == GetTreeCtrl().GetRootItem()) return nullptr;
    return StationOfItem(m_hSelItem);
}

// A chosen channel stands for its module, so module commands work from either item. The comm unit
// counts as a module here.
CModul* CLeftView::SelectedModul() const {
    CObject* object = GetSelectedObject();
    if (IsModul(object)) return static_cast<CModul*>(object);
    if (IsChannel(object)) {
        CModulList* station = GetActiveModulList();
        return station != nullptr ? station->FindModulOfChannel(static_cast<CChannel*>(object)) : nullptr;
    }
    return nullptr;
}

void CLeftView::OnSelChanging(NMHDR* pNotifyStruct, LRESULT* pResult) {
    if (pResult != nullptr) *pResult = 0;
    const auto* nm = reinterpret_cast<const NMTREEVIEW*>(pNotifyStruct);
    CTreeCtrl& tree = GetTreeCtrl();
    // Takes away the bold type that OnSelChanged gave this item; the root is not made bold. The
    // result 0 lets the change go ahead.
    if (nm->itemOld.hItem != nullptr && nm->itemOld.hItem != tree.GetRootItem()) {
        tree.SetItemState(nm->itemOld.hItem, 0, TVIS_BOLD);
    }
}

// Renews the cached item, kind and station, which the commands read later. It also runs inside
// SelectItem calls made by this class, so code that changes the selection must save beforehand
// what it still needs from these members. Any pending wish to select a station again ends here.
void CLeftView::OnSelChanged(NMHDR*, LRESULT* pResult) {
    if (pResult != nullptr) *pResult = 0;
    CTreeCtrl& tree = GetTreeCtrl();
    if (CWnd* frame = GetParentFrame()) frame->SendMessageToDescendants(WM_IDLEUPDATECMDUI, TRUE, 0, TRUE, TRUE);
    m_hSelItem = tree.GetSelectedItem();
    m_nSelKind = ui::kSelNone;
    m_pReselectStation = nullptr;
    m_pSelStation = m_hSelItem != nullptr && m_hSelItem != tree.GetRootItem() ? StationOfItem(m_hSelItem) : nullptr;
    CObject* object = nullptr;
    if (m_hSelItem != nullptr && m_hSelItem != tree.GetRootItem()) {
        tree.SetItemState(m_hSelItem, TVIS_BOLD, TVIS_BOLD);
        object = ObjectOf(tree.GetItemData(m_hSelItem));
        // The comm unit is tested first, since it would pass the module test as well.
        if (IsCommUnitObject(object)) m_nSelKind = ui::kSelCommUnit;
        else if (IsModul(object)) m_nSelKind = ui::kSelModul;
        else if (IsChannel(object)) m_nSelKind = ui::kSelChannel;
    }
    MarkSelectedModul();
    if (CQelRemoteDTMView* list = GetListView(); list != nullptr && list->m_hWnd != nullptr) {
        // The record lives on the stack, so it has to be sent and not posted.
        ui::TreeSelection record;
        record.hdr.hwndFrom = m_hWnd;
        record.hdr.idFrom = UINT_PTR(GetDlgCtrlID());
        record.hdr.code = TVN_SELCHANGED;
        record.kind = m_nSelKind;
        record.flag = 1;
        record.object = m_nSelKind != ui::kSelNone ? object : nullptr;
        list->SendMessage(WM_NOTIFY, WPARAM(record.hdr.idFrom), reinterpret_cast<LPARAM>(&record));
        // The title names the station now selected.
        list->UpdateFrameTitle(CQelRemoteDTMView::kFrameTitleId);
    }
    UpdateOtherViews();
}

// The module chosen in the tree (or the module of the chosen channel) becomes the station's
// selected module, the one the module commands (Signal / Status, load and store of one module)
// act on.
void CLeftView::MarkSelectedModul() {
    CModulList* station = GetActiveModulList();
    CModul* modul = SelectedModul();
    if (station == nullptr || modul == nullptr) return;
    // Takes the mark from the station's first selected module before setting the new one. Nothing
    // changes when the module is marked already or when the root is chosen.
    CModul* before = station->GetFirstSelected();
    if (before == modul) return;
    if (before != nullptr) before->SetSelected(FALSE);
    modul->SetSelected(TRUE);
}

// UpdateAllViews leaves out the view it is given, so a handler that changed what the tree shows
// also calls FillTree itself.
void CLeftView::UpdateOtherViews() {
    if (CQelRemoteDTMDoc* doc = GetDocument()) doc->UpdateAllViews(this);
}

// ---- context menu and command forwarding ---------------------------------------------------

CMenu* CLeftView::GetModulDataMenu() const {
    const auto* frame = dynamic_cast<const CMainFrame*>(GetParentFrame());
    return frame != nullptr ? frame->GetModulDataMenu() : nullptr;
}

void CLeftView::OnRClick(NMHDR*, LRESULT* pResult) {
    CPoint cursor;
    ::GetCursorPos(&cursor);
    // The casts keep negative screen coordinates, as they occur on a monitor left of or above the
    // main one. The menu runs within this call, and the result 1 then tells the control to skip
    // its default handling.
    SendMessage(WM_CONTEXTMENU, WPARAM(m_hWnd), MAKELPARAM(WORD(short(cursor.x)), WORD(short(cursor.y))));
    if (pResult != nullptr) *pResult = 1;
}

namespace {

// The popup of the menu bar that holds the command, nullptr when none does.
CMenu* PopupWith(CMenu& menu, UINT id, int* position) {
    // Looks one level deep. The position is written only on a find, so the caller's value stands
    // otherwise.
    for (int i = 0; i < int(menu.GetMenuItemCount()); ++i) {
        CMenu* popup = menu.GetSubMenu(i);
        if (popup == nullptr) continue;
        for (int j = 0; j < int(popup->GetMenuItemCount()); ++j) {
            if (popup->GetMenuItemID(j) == id) {
                *position = i;
                return popup;
            }
        }
    }
    return nullptr;
}

}  // namespace

void CLeftView::OnContextMenu(CWnd*, CPoint point) {
    CTreeCtrl& tree = GetTreeCtrl();
    HTREEITEM item = nullptr;
    if (point.x == -1 && point.y == -1) {
        // The menu key: the menu opens at the selected item, which stays selected.
        item = tree.GetSelectedItem();
        CRect rect;
        if (item == nullptr || !tree.GetItemRect(item, &rect, TRUE)) return;
        point = CPoint(rect.left, rect.bottom);
        // TrackPopupMenu expects screen coordinates, while the item's rectangle is in those of the
        // window.
        ClientToScreen(&point);
    } else {
        CPoint client = point;
        ScreenToClient(&client);
        item = tree.HitTest(client);
        if (item == nullptr) return;
        // The clicked item is selected before the menu opens, because the enabling rules and the
        // commands act on the cached selection. A click beside the items opens no menu.
        tree.SelectItem(item);
    }
    // The tree becomes the active view: the menu's commands are routed to it first.
    if (CFrameWnd* frame = GetParentFrame()) frame->SetActiveView(this);
    CMenu* menu = GetModulDataMenu();
    if (menu == nullptr) return;
    // The module-data menu's first popup (the file, station and module commands) and,
    // stand-alone, the device commands. The popups are the main window's own (shared, not
    // copied): taken afresh each time, since the main window may tailor its menus.
    std::vector<std::pair<CMenu*, int>> popups;
    if (CMenu* first = menu->GetSubMenu(0)) popups.emplace_back(first, 0);
    int position = 0;
    if (Standalone()) {
        // The device commands' popup: "Station online" is its first entry.
        if (CMenu* device = PopupWith(*menu, comm::ID_STATION_ONLINE, &position)) popups.emplace_back(device, position);
    }
    while (m_pContextMenu->GetMenuItemCount() > 0) m_pContextMenu->RemoveMenu(0, MF_BYPOSITION);
    for (const auto& [popup, at] : popups) {
        CString text;
        menu->GetMenuString(UINT(at), text, MF_BYPOSITION);
        m_pContextMenu->AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(popup->m_hMenu), text);
    }
    if (CWnd* frame = GetParentFrame()) {
        // The tree owns the tracked menu, so the menu's own messages go to the tree. The frame is
        // sent this one beforehand so that it can bring the shared popups up to date before they
        // show.
        for (const auto& [popup, at] : popups) frame->SendMessage(WM_INITMENUPOPUP, WPARAM(popup->m_hMenu), at);
    }
    m_pContextMenu->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, point.x, point.y, this);
}

BOOL CLeftView::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT id = LOWORD(wParam);
    // A zero lParam marks a command from a menu or an accelerator; notices from controls carry a
    // window handle and go straight to the base class.
    if (lParam == 0) {
        if (Contains(kToMainWindow, id)) {
            // The base class still gets the command afterwards, unlike the printing commands
            // below, which end once the list view has them.
            if (CWnd* frame = GetParentFrame()) frame->SendMessage(WM_COMMAND, wParam, 0);
        } else if (Contains(kToListViewDirect, id)) {
            // Carried out (or dropped while disabled) by the list view: routing it through the
            // tree's map as well would hand print and preview to the list view a second time.
            if (CWnd* list = GetListView()) {
                list->SendMessage(WM_COMMAND, wParam, 0);
                return TRUE;
            }
        }
    }
    return CTreeView::OnCommand(wParam, lParam);
}

// Decides for each routed command whether the tree or the list view answers. For a listed command
// the list view is first asked whether it has a handler; if it has none, or does not exist, the
// tree's normal routing takes over.
BOOL CLeftView::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    const bool send = Contains(kToListView, nID);
    const bool post = Contains(kPostedToListView, nID);
    if (send || post) {
        // Handed to the list view when it has a handler. The tree's own enabling rule, where it
        // has one, decides the menu item; the list view's rule still decides whether the
        // command it gets is carried out.
        CQelRemoteDTMView* list = GetListView();
        AFX_CMDHANDLERINFO info;
        // With a handler-info record passed, OnCmdMsg only looks the handler up and does not run
        // it.
        if (list != nullptr && list->OnCmdMsg(nID, CN_COMMAND, nullptr, &info)) {
            if (nCode != CN_COMMAND) {
                // Enabling requests come through here. The tree's own rule wins, and the list view
                // is asked when the tree has none.
                if (CTreeView::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
                return list->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
            }
            // The caller wants to know whether a handler exists, so the command must not be
            // carried out.
            if (pHandlerInfo != nullptr) return TRUE;
            if (post) list->PostMessage(WM_COMMAND, nID, 0);
            else list->SendMessage(WM_COMMAND, nID, 0);
            return TRUE;
        }
    }
    return CTreeView::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

// ---- enabling rules -----------------------------------------------------------------------

namespace {

// False for a null station, so a condition that begins with this test may use the station after
// it.
bool Offline(const CModulList* station) { return station != nullptr && station->GetOnlineState() == CModulList::kOffline; }

}  // namespace

void CLeftView::OnUpdateOpenStation(CCmdUI* pCmdUI) {
    const CModulList* station = GetActiveModulList();
    // With the cursor on a station, that station must be offline. The root has the kind kSelNone
    // and so leaves the command disabled.
    pCmdUI->Enable(Standalone() && m_nSelKind != ui::kSelNone && (station == nullptr || Offline(station)));
}

void CLeftView::OnUpdateSaveStation(CCmdUI* pCmdUI) { pCmdUI->Enable(Standalone() && m_nSelKind != ui::kSelNone); }

void CLeftView::OnUpdateEditCommUnit(CCmdUI* pCmdUI) { pCmdUI->Enable(m_nSelKind != ui::kSelNone); }

void CLeftView::OnUpdateModulFile(CCmdUI* pCmdUI) {
    pCmdUI->Enable(Standalone() && (m_nSelKind == ui::kSelModul || m_nSelKind == ui::kSelChannel));
}

void CLeftView::OnUpdateModulEdit(CCmdUI* pCmdUI) {
    pCmdUI->Enable(m_nSelKind == ui::kSelModul || m_nSelKind == ui::kSelChannel);
}

// A comm unit, and with it the station, can be deleted stand-alone. A module can also be deleted
// under a frame that includes the configuration, provided neither the module nor the station is
// locked. In both cases the station must be offline.
void CLeftView::OnUpdateModulDelete(CCmdUI* pCmdUI) {
    const CModulList* station = GetActiveModulList();
    BOOL enable = FALSE;
    if (Offline(station)) {
        if (m_nSelKind == ui::kSelCommUnit) {
            enable = Standalone();
        } else if (m_nSelKind == ui::kSelModul) {
            const auto* modul = static_cast<const CModul*>(GetSelectedObject());
            enable = Standalone() || (InFrameConfiguration() && modul->GetDataLocked() == 0 && station->GetDataLocked() == 0);
        }
    }
    pCmdUI->Enable(enable);
}

void CLeftView::OnUpdateDpConfigString(CCmdUI* pCmdUI) { pCmdUI->Enable(ui::DpConfigStringAvailable(GetActiveModulList())); }

void CLeftView::OnUpdateEngineeringParameters(CCmdUI* pCmdUI) {
    const CQelRemoteDTMApp* app = GetApp();
    // Bit 0 of the application mode switches this command off.
    const bool observation = app != nullptr && (app->GetApplicationMode() & 0x1) != 0;
    pCmdUI->Enable(Standalone() && !observation && m_nSelKind == ui::kSelCommUnit);
}

void CLeftView::OnUpdateRecalculate(CCmdUI* pCmdUI) {
    const CModulList* station = GetActiveModulList();
    pCmdUI->Enable(!Standalone() && station != nullptr && station->GetHead() != nullptr && station->GetDataLocked() == 0);
}

void CLeftView::OnUpdateEditCopy(CCmdUI* pCmdUI) {
    const CModulList* station = GetActiveModulList();
    const CObject* object = GetSelectedObject();
    // Under a frame application a module can be copied but the comm unit, which stands for a whole
    // station, cannot.
    pCmdUI->Enable(Offline(station) && IsModul(object) && station->GetDataLocked() == 0 &&
                   (Standalone() || !IsCommUnitObject(object)));
}

void CLeftView::OnUpdateEditPaste(CCmdUI* pCmdUI) {
    BOOL enable = FALSE;
    const CModul* first = m_pClipboard->GetHead();
    // What the clipboard starts with decides where it fits: a module goes onto a comm unit, and a
    // comm unit goes onto the root as a new station. Here kSelNone with an item present means the
    // root.
    if (first != nullptr && m_hSelItem != nullptr) {
        if (m_nSelKind == ui::kSelCommUnit) {
            const CModulList* station = GetActiveModulList();
            enable = station != nullptr && !CModulList::IsCommUnit(first) && CanTakeModul(*station, *m_pClipboard);
        } else if (m_nSelKind == ui::kSelNone) {
            enable = Standalone() && CModulList::IsCommUnit(first);
        }
    }
    pCmdUI->Enable(enable);
}

// ---- copy and paste -----------------------------------------------------------------------

void CLeftView::FillCopyList(CModulList& list, CModul& object, const CModulList& source) {
    // The list holds copies, so its content stays valid when the source is changed or deleted
    // later. What it held before is deleted.
    list.DeleteAll();
    POSITION pos = nullptr;
    list.AddModulCopy(&object, pos, source.IsZun());
    if (CModulList::IsCommUnit(&object) && source.IsRedundantStation()) {
        // In a redundant station the second entry is the other comm unit; it is copied too, so
        // that PasteStation can rebuild the pair. The station's modules are not copied.
        POSITION sp = source.GetHeadPosition();
        source.GetNext(sp);
        if (sp != nullptr) list.AddModulCopy(source.GetNext(sp), pos, source.IsZun());
    }
    // The list takes over the station's modes, since CanTakeModul and PasteStation read them from
    // the list and not from the source.
    list.SetAppModeBit9(source.IsFw6Mode());
    list.SetFw5Mode(source.IsFw5Mode());
    list.SetZun(source.IsZun());
}

void CLeftView::OnEditCopy() {
    CObject* object = GetSelectedObject();
    CModulList* station = GetActiveModulList();
    if (!IsModul(object) || station == nullptr) return;
    // The clipboard belongs to this view and is separate from the drag list, so a drag does not
    // replace what was copied.
    FillCopyList(*m_pClipboard, *static_cast<CModul*>(object), *station);
}

// The station's mode limits the channels a module may have. Fw6 takes any module, Fw5 those with
// fewer than two analogue channels, and other stations also ask for fewer than four binary ones. A
// module with one analogue and four binary channels therefore fits Fw5 but not a station with
// neither mode.
BOOL CLeftView::ModulRuleHolds(const CModulList& station, const CModul& modul) {
    if (station.IsFw6Mode()) return TRUE;
    if (station.IsFw5Mode() && modul.GetNumOfAnaChannel() < 2) return TRUE;
    return modul.GetNumOfAnaChannel() < 2 && modul.GetBinChannelCount() < 4;
}

BOOL CLeftView::CanTakeModul(const CModulList& station, const CModulList& copies) {
    // One test for the menu rule, the paste command, dragging over and dropping, so that they
    // agree on which station accepts the copy.
    const CModul* first = copies.GetHead();
    return first != nullptr && !CModulList::IsCommUnit(first) && Offline(&station) && station.GetDataLocked() == 0 &&
           ModulRuleHolds(station, *first) && station.IsZun() == copies.IsZun();
}

namespace {

// Paste and drop offer fewer slots than Insert: on a Qel station of any backplane type but 0
// the first two slots stay free, and a module two slots wide keeps off the fixed row ends (Zun
// backplane 1: 12, Zun backplane 0: 10, Qel backplane 2: 24, other Qel backplanes: 8). They
// never offer a slot the station's own rule refuses (a row end of its backplane included).
bool PasteMayUseSlot(const CModulList& station, int slot, int width) {
    const int backplane = station.GetBackplaneType();
    const bool zun = station.IsZun() != FALSE;
    if (backplane != 0 && !zun && slot < 3) return false;
    if (width < 2) return true;
    int rowEnd = 0;
    if (zun) rowEnd = backplane == 1 ? 12 : backplane == 0 ? 10 : 0;
    else rowEnd = backplane == 2 ? 24 : 8;
    // The slot is the module's first one. At 12 on a row of 12 a module two slots wide would reach
    // into the next row, so 12 and 24 are refused while 11 still fits. A row end of 0 means that
    // no such rule applies.
    return rowEnd == 0 || slot % rowEnd != 0;
}

}  // namespace

// Lets the user pick from the slots that are free for the module's width. Returns FALSE when the
// choice is cancelled or does not give a number above 0; the caller must then leave the slot
// unused.
BOOL CLeftView::ChooseSlot(const CModulList& station, const CModul& source, BOOL paste, int& slot) {
    using namespace ui::ids;
    std::vector<CString> choices;
    for (int free : station.GetFreeSlots(source.GetWidth())) {
        if (paste && !PasteMayUseSlot(station, free, source.GetWidth())) continue;
        CString text;
        text.Format("%d", free);
        choices.push_back(text);
    }
    CString chosen;
    if (!ui::ChooseFromList(this, choices, CString(), LoadText(IDS_TREE_SLOT_LABEL), chosen)) return FALSE;
    slot = plat::ToInt(chosen);
    return slot > 0;
}

// Adds a copy of the source to the station, puts it in the slot and lets the station check it. The
// source stays with the caller. With keepRefused set, a copy that fails the check may remain in
// the station; Insert passes FALSE and paste passes TRUE. The result tells whether the copy is in
// the station.
BOOL CLeftView::PlaceModulCopy(CModulList& station, const CModul& source, int slot, BOOL keepRefused) {
    POSITION pos = nullptr;
    CModul* copy = station.AddModulCopy(&source, pos, station.IsZun());
    if (copy == nullptr) return FALSE;
    copy->SetSlot(slot);
    // The copy starts without the run-swap marks of its source.
    copy->SetRunswapStatus(0);
    station.EditModbusAddresses(this, copy);
    BOOL removed = FALSE;
    if (!station.CheckStation(m_hWnd, copy, &removed)) {
        // The check may have removed the copy already. The pointer must not be used after that, so
        // this test comes before the others.
        if (removed) return FALSE;
        if (keepRefused) {
            // Paste and drop keep what the user put there and show the station's state anew.
            station.CheckStation(m_hWnd, nullptr);
            station.SetUnsaved();
            return TRUE;
        }
        if (const POSITION at = station.Find(copy)) station.DeleteAt(at);
        return FALSE;
    }
    station.SetUnsaved();
    // Marked as inserted for run-swap, a mark that stations in Fw6 mode do not get here.
    if (RunswapEnabled() && !station.IsFw6Mode()) copy->SetRunswapInsertBit(1, 0);
    if (!Standalone()) {
        CWaitCursor wait;
        const FrameStore store;
        // Under a frame the new module goes to the frame's store first, and then the station's
        // configuration data that now includes it.
        copy->DTMWriteModulInDatabase(this, store.instanceId, store.context, 0, 0);
        station.DTMWriteCfgData();
    }
    return TRUE;
}

// The other views and the tree are refreshed even when the copy was not placed. The result reaches
// OnDrop, where it decides whether a move may delete its source.
BOOL CLeftView::PasteModul(CModulList& station, const CModulList& copies) {
    const CModul* source = copies.GetHead();
    int slot = 0;
    if (source == nullptr || !ChooseSlot(station, *source, TRUE, slot)) return FALSE;
    const BOOL placed = PlaceModulCopy(station, *source, slot, TRUE);
    UpdateOtherViews();
    FillTree();
    return placed;
}

BOOL CLeftView::PasteStation(const CModulList& copies, BOOL switchWindow) {
    using namespace ui::ids;
    CQelRemoteDTMDoc* doc = GetDocument();
    const CModul* first = copies.GetHead();
    if (doc == nullptr || first == nullptr) return FALSE;
    CStationList* stations = doc->GetStationList();
    std::vector<CString> choices;
    for (int address = 1; address <= kMaxServiceBusAddress; ++address) {
        bool used = false;
        for (POSITION pos = stations->GetHeadPosition(); pos != nullptr && !used;) {
            // Addresses already used by a station of the project are left out of the choice.
            used = stations->GetNextModulList(pos)->GetServiceBusAddress() == address;
        }
        if (used) continue;
        CString text;
        text.Format("%d", address);
        choices.push_back(text);
    }
    CString chosen;
    if (!ui::ChooseFromList(this, choices, LoadText(IDS_TREE_ADDRESS_CAPTION), LoadText(IDS_TREE_ADDRESS_LABEL),
                            chosen)) {
        return FALSE;
    }
    // The station is created after the address is chosen, so cancelling leaves the project
    // untouched.
    CModulList* station = stations->AddNewStation();
    POSITION pos = nullptr;
    CModul* unit = station->AddModulCopy(first, pos, copies.IsZun());
    POSITION cp = copies.GetHeadPosition();
    copies.GetNext(cp);
    if (cp != nullptr) {
        const CModul* twin = copies.GetNext(cp);
        // The second copy is taken along if it is a comm unit, which is how the pair of a
        // redundant station arrives.
        if (CModulList::IsCommUnit(twin)) station->AddModulCopy(twin, pos, copies.IsZun());
    }
    station->SetAppModeBit9(copies.IsFw6Mode());
    station->SetFw5Mode(copies.IsFw5Mode());
    station->ClearUnsaved();
    // The paste command passes TRUE and a drop FALSE; a drop ends in the tree and leaves the
    // window's menu as it is.
    if (switchWindow) {
        if (CWnd* frame = GetParentFrame()) frame->SendMessage(WM_COMMAND, ui::ID_SHOW_MODUL_DATA_MENU, 0);
    }
    station->CheckStation(m_hWnd, nullptr);
    station->SetServiceBusAddress(plat::ToInt(chosen));
    if (unit != nullptr) station->EditModbusAddresses(this, unit);
    station->ClearModified();
    // The station itself is new and unsaved as such; the project now holds one more.
    stations->SetModified();
    UpdateOtherViews();
    FillTree();
    CTreeCtrl& tree = GetTreeCtrl();
    const HTREEITEM root = tree.GetRootItem();
    tree.Expand(root, TVE_EXPAND);
    if (const HTREEITEM first = tree.GetChildItem(root)) tree.SelectItem(first);
    return TRUE;
}

// Tests the conditions of OnUpdateEditPaste again, so the command does nothing when it arrives
// while it does not apply.
void CLeftView::OnEditPaste() {
    const CModul* first = m_pClipboard->GetHead();
    if (first == nullptr) return;
    if (m_nSelKind == ui::kSelNone) {
        if (Standalone() && CModulList::IsCommUnit(first)) PasteStation(*m_pClipboard, TRUE);
        return;
    }
    CModulList* station = GetActiveModulList();
    if (m_nSelKind == ui::kSelCommUnit && station != nullptr && CanTakeModul(*station, *m_pClipboard)) {
        PasteModul(*station, *m_pClipboard);
    }
}

// ---- insert, delete, edit -----------------------------------------------------------------

void CLeftView::OnModulInsert() {
    CModulList* station = GetActiveModulList();
    CQelRemoteDTMDoc* doc = GetDocument();
    if (station == nullptr || doc == nullptr) return;
    CModulSelectDlg dlg(this, *doc, *station);
    if (dlg.DoModal() != IDOK) return;
    // The dialog's module serves as a pattern. PlaceModulCopy adds a copy of it, and this one is
    // freed when the method ends, also when no slot is chosen.
    std::unique_ptr<CModul> created(dlg.CreateSelectedModul());
    if (created == nullptr) return;
    station->SetConfigChanged();
    int slot = 0;
    if (ChooseSlot(*station, *created, FALSE, slot)) PlaceModulCopy(*station, *created, slot, FALSE);
    UpdateOtherViews();
    FillTree();
}

// The item itself counts as within. A null item gives FALSE, so an empty selection needs no test
// by the caller.
BOOL CLeftView::IsWithin(HTREEITEM item, HTREEITEM outer) const {
    for (; item != nullptr; item = GetTreeCtrl().GetParentItem(item)) {
        if (item == outer) return TRUE;
    }
    return FALSE;
}

void CLeftView::RemoveItem(HTREEITEM item) {
    CTreeCtrl& tree = GetTreeCtrl();
    // The selection leaves the item (and anything inside it) before the item goes; when its
    // station stays, the station is selected again once the tree shows it anew.
    const CModulList* station = nullptr;
    if (IsWithin(tree.GetSelectedItem(), item)) {
        // Read before SelectItem, because the selection change replaces m_pSelStation.
        station = m_pSelStation;
        tree.SelectItem(tree.GetParentItem(item));
    }
    tree.DeleteItem(item);
    // Set last, because the selection change above clears this member. The next FillTree picks it
    // up.
    if (station != nullptr) m_pReselectStation = station;
}

void CLeftView::DeleteItemKeepView(HTREEITEM item) {
    if (item == nullptr) return;
    CTreeCtrl& tree = GetTreeCtrl();
    const HTREEITEM visible = tree.GetFirstVisibleItem();
    // Worked out while the item still exists, since its handle and those below it are invalid
    // afterwards.
    const BOOL visibleGoes = IsWithin(visible, item);
    RemoveItem(item);
    // Selecting the item that was topmost before brings the tree back to where it stood.
    if (visible != nullptr && !visibleGoes) tree.SelectItem(visible);
}

void CLeftView::OnModulDelete() {
    using namespace ui::ids;
    if (Message(this, IDS_TREE_DELETE_QUESTION, MB_YESNO, MB_ICONQUESTION) != IDYES) return;
    CQelRemoteDTMDoc* doc = GetDocument();
    if (doc == nullptr) return;
    CStationList* stations = doc->GetStationList();
    // Item and object are noted here because removing the item moves the selection and with it the
    // cached members.
    const HTREEITEM item = m_hSelItem;
    CObject* object = GetSelectedObject();
    if (m_nSelKind == ui::kSelCommUnit) {
        CStation* holder = stations->FindStationOfModul(static_cast<CModul*>(object));
        if (holder == nullptr) return;
        // The item goes first. Its removal triggers a selection change that reads the objects
        // behind the items, so the station must still exist then.
        DeleteItemKeepView(item);
        stations->DeleteStationObject(holder);
        stations->SetModified();
        UpdateOtherViews();
        return;
    }
    if (m_nSelKind != ui::kSelModul) return;
    CModulList* station = GetActiveModulList();
    auto* modul = static_cast<CModul*>(object);
    const POSITION at = station != nullptr ? station->Find(modul) : nullptr;
    if (at != nullptr) {
        const bool insertMarks = (modul->GetRunswapStatus() & 0xFF00) != 0;
        // Chooses between removing the module now and marking it as deleted. It goes at once when
        // run-swap is off, when the station is in Fw6 mode, or when the high byte of its run-swap
        // status is set; 0x0100 would count and 0x0001 would not.
        if (!RunswapEnabled() || insertMarks || station->IsFw6Mode()) {
            if (!Standalone()) {
                CWaitCursor wait;
                const FrameStore store;
                // The frame's store is asked before anything changes here, so that a failure
                // leaves tree and station as they were.
                if (FAILED(modul->DTMDeleteModulOrWriteBack(store.instanceId, store.context))) {
                    // The frame keeps the module's data: the module stays.
                    Message(this, IDS_TREE_STORE_DELETE_FAILED, MB_OK, MB_ICONERROR);
                    return;
                }
            }
            DeleteItemKeepView(item);
            station->DeleteAt(at);
        } else {
            // The module stays in the station and keeps its item, carrying the delete mark. The
            // frame's store and the main window are then told of it.
            modul->SetRunswapDeleteBit(1, 0);
            if (!Standalone()) {
                CWaitCursor wait;
                const FrameStore store;
                modul->DTMDeleteModulFromDatabase(store.instanceId, store.context, 1);
                modul->DTMWriteRunswapParamInDatabase(store.instanceId, store.context, 0);
            }
            NotifyChanged(modul);
        }
    }
    if (at != nullptr) station->SetUnsaved();
    if (station != nullptr) {
        // The station is checked after the change, before its configuration data is written for
        // the frame.
        station->CheckStation(m_hWnd, nullptr);
        if (!Standalone()) {
            CWaitCursor wait;
            station->DTMWriteCfgData();
        }
    }
    UpdateOtherViews();
    FillTree();
}

void CLeftView::OnModulEdit() {
    CModulList* station = GetActiveModulList();
    CModul* modul = SelectedModul();
    if (station == nullptr || modul == nullptr) return;
    CObject* object = GetSelectedObject();
    CChannel* channel = IsChannel(object) ? static_cast<CChannel*>(object) : nullptr;
    // The state before editing is kept for comparison, so the configuration data is written again
    // only when the edit touched what it depends on.
    const model::ModulCfgState before = model::CfgStateOfModul(*modul);
    modul->EditModulData(this, this, station, modul, channel, IDOK);
    if (!Standalone() && model::CfgDataMustFollow(before, *modul)) {
        CWaitCursor wait;
        station->DTMWriteCfgData();
    }
    UpdateOtherViews();
    FillTree();
}

// ---- module files -------------------------------------------------------------------------

void CLeftView::OnModulOpenFile() {
    CObject* object = GetSelectedObject();
    CModulList* station = GetActiveModulList();
    // A chosen channel is not enough here: the module's own item must be selected.
    if (!IsModul(object) || station == nullptr) return;
    auto* modul = static_cast<CModul*>(object);
    const CModulFileInfo info = model::GetModulFileInfo(modul->GetTyp());
    CFileDialog dlg(TRUE, info.m_strDefExt, info.m_strFileName, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, "", this);
    if (dlg.DoModal() != IDOK) return;
    {
        // The inner block ends the wait cursor before the views are refreshed.
        CWaitCursor wait;
        CProfileFile& file = model::g_profileFile.Get();
        file.SetFile(dlg.GetPathName());
        // A module file of another module kind is refused: its keys would not fit.
        CString section;
        // The check comes before loading, so a refused file leaves the module unchanged. It also
        // delivers the section that the load reads.
        if (!model::CheckModulFile(file, modul->GetTyp(), m_hWnd, &section)) return;
        model::LoadModulFileKeepingPlace(*modul, section);
        // Module and file now agree, so nothing is left to save.
        modul->ClearModified();
        station->SortBySlot();
    }
    UpdateOtherViews();
    FillTree();
}

// Saves the module also when one of its channels is selected. A failed write returns before the
// modified mark is cleared.
void CLeftView::OnModulSaveFile() {
    CModul* modul = SelectedModul();
    if (modul == nullptr) return;
    const CModulFileInfo info = model::GetModulFileInfo(modul->GetTyp());
    CFileDialog dlg(FALSE, info.m_strDefExt, info.m_strFileName, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, "", this);
    if (dlg.DoModal() == IDOK) {
        CWaitCursor wait;
        CProfileFile& file = model::g_profileFile.Get();
        file.SetFile(dlg.GetPathName());
        file.ResetFile();
        modul->SaveCommonToStationFile(info.m_strSection);
        // The file is written whole (temporary file, then renamed); a failure was shown.
        if (!file.SaveFile()) return;
    }
    modul->ClearModified();
}

// ---- new project --------------------------------------------------------------------------

void CLeftView::OnNewProject() {
    using namespace ui::ids;
    CQelRemoteDTMDoc* doc = GetDocument();
    if (doc == nullptr) return;
    CStationList* stations = doc->GetStationList();
    if (stations->IsModified()) {
        const int answer = Message(this, IDS_TREE_SAVE_PROJECT_QUESTION, MB_YESNOCANCEL, MB_ICONERROR);
        if (answer == IDCANCEL) return;
        if (answer == IDYES) {
            // Sent and not posted, so that saving is over when the next line asks for the result.
            if (CQelRemoteDTMView* list = GetListView()) list->SendMessage(WM_COMMAND, ui::ID_FILE_SAVE_PROJECT, 0);
            // Still modified means that the save was cancelled or failed, and the old project is
            // then kept.
            if (stations->IsModified()) return;
        }
    }
    CTreeCtrl& tree = GetTreeCtrl();
    const HTREEITEM root = RootItem();
    // Selecting the root clears the cached item and station before they go. The items are deleted
    // next and the objects last, so no item is left pointing to a deleted object.
    tree.SelectItem(root);
    while (const HTREEITEM child = tree.GetChildItem(root)) tree.DeleteItem(child);
    // The main window lets go of every station (online polling) before it is deleted.
    for (POSITION pos = stations->GetHeadPosition(); pos != nullptr;) NotifyDeleting(stations->GetNextStationObject(pos));
    stations->DeleteAll();
    UpdateOtherViews();
}

// ---- drag and drop ------------------------------------------------------------------------

void CLeftView::OnBeginDrag(NMHDR*, LRESULT* pResult) {
    if (pResult != nullptr) *pResult = 0;
    if (!StartDrag()) return;
    // DoDragDrop returns when the drag is over. Until then OnDragOver and OnDrop are called on
    // this view as the target, and they read the list that StartDrag filled.
    EndDrag(GetTreeCtrl().DoDragDrop(DROPEFFECT_COPY | DROPEFFECT_MOVE));
}

BOOL CLeftView::StartDrag() {
    if (!Standalone() && !InFrameConfiguration()) return FALSE;
    CObject* object = GetSelectedObject();
    CModulList* station = GetActiveModulList();
    if (!IsModul(object) || station == nullptr) return FALSE;
    FillCopyList(*m_pDragList, *static_cast<CModul*>(object), *station);
    return TRUE;
}

void CLeftView::EndDrag(DWORD effect) {
    // Only a completed move deletes the source; a copy or a cancelled drag skips to the clean-up.
    if (effect == DROPEFFECT_MOVE && IsModul(GetSelectedObject())) {
        auto* modul = static_cast<CModul*>(GetSelectedObject());
        CModulList* station = GetActiveModulList();
        // Module and station are fetched before this call, since removing the item changes the
        // selection they come from.
        DeleteItemKeepView(FindItemOfObject(modul));
        if (station != nullptr) {
            if (const POSITION at = station->Find(modul)) {
                station->DeleteAt(at);
                station->SetUnsaved();
            }
        }
        UpdateOtherViews();
        FillTree();
    }
    // Emptied after every drag that started, whatever its effect. An empty list makes OnDragOver
    // and OnDrop refuse.
    m_pDragList->DeleteAll();
}

HTREEITEM CLeftView::CommUnitItemAt(CPoint point, CModulList** station) const {
    const CTreeCtrl& tree = GetTreeCtrl();
    CQelRemoteDTMDoc* doc = GetDocument();
    const HTREEITEM root = tree.GetRootItem();
    if (doc == nullptr || root == nullptr) return nullptr;
    // Looks at the comm units' rows alone, so a point over a module or channel finds nothing. The
    // whole width of the row counts, not just its text. The station is written only when a row is
    // hit.
    for (HTREEITEM item = tree.GetChildItem(root); item != nullptr; item = tree.GetNextSiblingItem(item)) {
        CRect rect;
        if (!tree.GetItemRect(item, &rect, FALSE) || !rect.PtInRect(point)) continue;
        const CObject* object = ObjectOf(tree.GetItemData(item));
        *station = IsModul(object) ? doc->GetStationList()->FindModulListOfModul(static_cast<const CModul*>(object)) : nullptr;
        return *station != nullptr ? item : nullptr;
    }
    return nullptr;
}

DWORD CLeftView::OnDragOver(CPoint point, DWORD keyState) {
    const CModul* first = m_pDragList->GetHead();
    if (first == nullptr) return DROPEFFECT_NONE;
    const bool copyKey = (keyState & MK_CONTROL) != 0;
    if (CModulList::IsCommUnit(first)) {
        CRect rect;
        const CTreeCtrl& tree = GetTreeCtrl();
        const bool onRoot = tree.GetItemRect(tree.GetRootItem(), &rect, FALSE) && rect.PtInRect(point);
        // A whole station can be copied but not moved: the Ctrl key is required, and the root is
        // the one place to drop it.
        return Standalone() && onRoot && copyKey ? DROPEFFECT_COPY : DROPEFFECT_NONE;
    }
    CModulList* station = nullptr;
    if (CommUnitItemAt(point, &station) == nullptr || !CanTakeModul(*station, *m_pDragList)) return DROPEFFECT_NONE;
    if (copyKey) return DROPEFFECT_COPY;
    // Without the Ctrl key the drag is a move, which makes sense only towards another station than
    // the active one. With the key a copy into the same station is possible too.
    return station != GetActiveModulList() ? DROPEFFECT_MOVE : DROPEFFECT_NONE;
}

BOOL CLeftView::OnDrop(DWORD effect, CPoint point) {
    const CModul* first = m_pDragList->GetHead();
    if (first == nullptr) return FALSE;
    if (CModulList::IsCommUnit(first)) {
        CRect rect;
        const CTreeCtrl& tree = GetTreeCtrl();
        const bool onRoot = tree.GetItemRect(tree.GetRootItem(), &rect, FALSE) && rect.PtInRect(point);
        // The conditions of OnDragOver are tested again at the point of the drop, before anything
        // is created.
        if (effect != DROPEFFECT_COPY || !Standalone() || !onRoot) return FALSE;
        return PasteStation(*m_pDragList, FALSE);
    }
    CModulList* station = nullptr;
    if (CommUnitItemAt(point, &station) == nullptr || !CanTakeModul(*station, *m_pDragList)) return FALSE;
    // TRUE only when the copy is in the station: only then may a move delete its source.
    return PasteModul(*station, *m_pDragList);
}
