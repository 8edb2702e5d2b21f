// A main frame with a menu, a toolbar, a status bar and a splitter holding a tree and a list:
// command routing through the active view, update handlers, tree notifications, views of a
// document.

#include <QAction>
#include <QCoreApplication>
#include <QImage>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <QDropEvent>
#include <QMimeData>
#include <QTreeWidget>

#include "platform/ui/App.h"
#include "platform/ui/Frame.h"
#include "platform/ui/ImageList.h"
#include "platform/ui/Internal.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/View.h"
#include "platform/ui/tests/UiTestSupport.h"
#include "testing/platform/PointerInput.h"

namespace {

using uitest::UiTest;

// The menu template, the toolbar template, LoadFrame and LoadToolBar all use this number; that is
// what ties the two templates to the frame built in SetUp.
constexpr UINT IDR_MAINFRAME = 300;
constexpr UINT ID_STATION_SAVE = 32800;
// The tree view has the handler for this command and the frame has none, so the command works only
// when routing reaches the tree.
constexpr UINT ID_MODULE_DELETE = 32801;
constexpr UINT ID_MODULE_INFO = 32802;  // no handler anywhere
// Serves twice: as the id of the status bar's second pane and as the command id under which
// OnUpdatePower is asked for that pane's text.
constexpr UINT ID_INDICATOR_POWER = 59300;

// The tests reach popups and items by position: popup 0 has three entries with the separator at
// index 1, popup 1 has two. Moving an entry here means changing those indexes.
const plat::MenuTemplate kMenu = {IDR_MAINFRAME,
                                  {{"&Station", 0, 0, {{"&Save\tCtrl+S", ID_STATION_SAVE}, {nullptr, 0, MF_SEPARATOR}, {"E&xit", ID_APP_EXIT}}},
                                   {"&Module", 0, 0, {{"&Delete", ID_MODULE_DELETE}, {"&Info", ID_MODULE_INFO}}}}};
const plat::MenuTemplateRegistration kRegisterMenu(kMenu);

// The entry with id 0 is a separator and takes an action position of its own, so Save is
// ToolButton(0) and Delete is ToolButton(2).
const plat::ToolBarTemplate kToolBar = {IDR_MAINFRAME, {{ID_STATION_SAVE, "Save"}, {0}, {ID_MODULE_DELETE, "Delete"}}};
const plat::ToolBarTemplateRegistration kRegisterToolBar(kToolBar);

// Carries the selection from one view to the other: the tree writes the text into it, and the list
// reads it back when the document updates its views.
class StationDoc : public CDocument {
public:
    // A three-character slot, a blank, then the module's name. ModuleList::OnUpdate cuts the text
    // at these fixed places, so a new entry must keep the form.
    std::vector<std::string> modules{"B01 Comm Unit", "M01 1101", "M02 3101"};
    std::string selected;
    bool saved = false;
};

// Writes down in events, in the order they arrive, the notifications and commands that reach it.
// The tests compare that record, so a handler that adds an entry changes what they see.
class StationTree : public CTreeView {
    DECLARE_DYNCREATE(StationTree)
public:
    std::vector<std::string> events;
    // The cast is unchecked. It holds because SetUp puts a StationDoc into the creation context
    // from which the views get their document.
    StationDoc* Doc() const { return static_cast<StationDoc*>(GetDocument()); }

protected:
    void OnInitialUpdate() override {
        CTreeCtrl& tree = GetTreeCtrl();
        const HTREEITEM station = tree.InsertItem("Station 1");
        for (const std::string& m : Doc()->modules) tree.InsertItem(m.c_str(), station);
        // Comes after the modules are inserted, since an item without children has nothing to
        // expand.
        tree.Expand(station, TVE_EXPAND);
        tree.SetItemState(station, TVIS_BOLD, TVIS_BOLD);
    }
    // Takes the new item from the notification and passes its text on through the document. It
    // also runs when a test selects an item by code, which is why tests clear events after
    // SelectItem.
    afx_msg void OnSelChanged(NMHDR* header, LRESULT*) {
        auto* nm = reinterpret_cast<NMTREEVIEW*>(header);
        const std::string text = GetTreeCtrl().GetItemText(nm->itemNew.hItem).Str();
        events.push_back("selected " + text);
        Doc()->selected = text;
        // The text must be in the document before this call, because the list reads it from there
        // during the update. Passing this leaves the tree itself out of the update.
        Doc()->UpdateAllViews(this);
    }
    // Does not check the item itself: it relies on OnUpdateDelete, because a disabled command is
    // dropped before it gets here. So the item is a module, neither null nor the station.
    afx_msg void OnDelete() {
        const HTREEITEM item = GetTreeCtrl().GetSelectedItem();
        // The text is read while the item still exists. Recording it before the deletion also puts
        // "delete ..." ahead of the "selected ..." that follows when the selection moves to the
        // next item.
        events.push_back("delete " + GetTreeCtrl().GetItemText(item).Str());
        GetTreeCtrl().DeleteItem(item);
    }
    // An item without a parent is the station, which must not be deleted. The null test comes
    // first, so GetParentItem is not asked about a missing selection.
    afx_msg void OnUpdateDelete(CCmdUI* ui) {
        const HTREEITEM item = GetTreeCtrl().GetSelectedItem();
        ui->Enable(item != nullptr && GetTreeCtrl().GetParentItem(item) != nullptr);
    }
    // The result tells the control whether the click was dealt with: 0 lets the context menu
    // request follow, 1 stops it.
    afx_msg void OnRClick(NMHDR*, LRESULT* result) {
        events.push_back("right click");
        *result = rightClickAnswer;
    }
    afx_msg void OnContextMenu(CWnd*, CPoint point) {
        events.push_back("context menu");
        if (contextMenuPoint != nullptr) *contextMenuPoint = point;
    }
    DECLARE_MESSAGE_MAP()

public:
    LRESULT rightClickAnswer = 0;
    // Points at a variable of the running test, or is null when no test wants the position. The
    // test that sets it must reset it before that variable goes out of scope.
    CPoint* contextMenuPoint = nullptr;
};

// The splitter creates its panes from RUNTIME_CLASS, without a constructor call in this code, so
// the view classes need dynamic creation.
IMPLEMENT_DYNCREATE(StationTree, CTreeView)

BEGIN_MESSAGE_MAP(StationTree, CTreeView)
ON_NOTIFY_REFLECT(TVN_SELCHANGED, OnSelChanged)
ON_COMMAND(ID_MODULE_DELETE, OnDelete)
ON_UPDATE_COMMAND_UI(ID_MODULE_DELETE, OnUpdateDelete)
ON_NOTIFY_REFLECT(NM_RCLICK, OnRClick)
ON_WM_CONTEXTMENU()
END_MESSAGE_MAP()

class ModuleList : public CListView {
    DECLARE_DYNCREATE(ModuleList)

public:
    std::vector<std::string> events;
    CPoint* contextMenuPoint = nullptr;

protected:
    afx_msg void OnContextMenu(CWnd*, CPoint point) {
        events.push_back("context menu");
        if (contextMenuPoint != nullptr) *contextMenuPoint = point;
    }
    DECLARE_MESSAGE_MAP()

    void OnInitialUpdate() override {
        CListCtrl& list = GetListCtrl();
        list.InsertColumn(0, "Slot", LVCFMT_LEFT, 60);
        list.InsertColumn(1, "Module", LVCFMT_LEFT, 200);
        // Called after the columns exist: as in MFC, the base's initial update leads to OnUpdate,
        // which writes into column 1.
        CView::OnInitialUpdate();
    }
    // Builds the list anew from the document's selected text. "M01 1101" gives slot "M01" and
    // module "1101". The station's own text is cut the same way, so "Station 1" gives "Sta" and
    // "ion 1".
    void OnUpdate(CView*, LPARAM, CObject*) override {
        CListCtrl& list = GetListCtrl();
        list.DeleteAllItems();
        const std::string& s = static_cast<StationDoc*>(GetDocument())->selected;
        // Nothing has been selected yet. The old rows are already deleted at this point, so the
        // list stays empty.
        if (s.empty()) return;
        list.InsertItem(0, s.substr(0, 3).c_str());
        // The length test keeps substr(4) within the string; a text of four characters or fewer
        // gets an empty module column.
        list.SetItemText(0, 1, s.size() > 4 ? s.substr(4).c_str() : "");
    }
};

IMPLEMENT_DYNCREATE(ModuleList, CListView)

BEGIN_MESSAGE_MAP(ModuleList, CListView)
ON_WM_CONTEXTMENU()
END_MESSAGE_MAP()

class MainFrame : public CFrameWnd {
    DECLARE_DYNCREATE(MainFrame)
public:
    CSplitterWnd m_split;
    CToolBar m_toolBar;
    CStatusBar m_statusBar;
    // Decides through OnUpdateSave whether Save is enabled. While it is false the command is also
    // dropped when sent directly, so tests set it before they expect a save.
    bool canSave = false;
    double watts = 3.5;

protected:
    // Returning -1 makes the creation of the window fail, and LoadFrame with it. The base goes
    // first, since it sets up the frame and its client area before the bars are added.
    afx_msg int OnCreate(LPCREATESTRUCT cs) {
        if (CFrameWnd::OnCreate(cs) == -1) return -1;
        if (!m_toolBar.Create(this) || !m_toolBar.LoadToolBar(IDR_MAINFRAME)) return -1;
        // Pane 0, the separator, takes the message text; pane 1 shows the power. The count given
        // to SetIndicators must match this array.
        static const UINT indicators[] = {ID_SEPARATOR, ID_INDICATOR_POWER};
        if (!m_statusBar.Create(this) || !m_statusBar.SetIndicators(indicators, 2)) return -1;
        return 0;
    }
    // The context carries the document to both views. The tree asks for a width of 200 and the
    // list for none, as it takes what is left. The first step that fails ends the chain and the
    // creation of the frame.
    BOOL OnCreateClient(LPCREATESTRUCT, CCreateContext* context) override {
        return m_split.CreateStatic(this, 1, 2) &&
               m_split.CreateView(0, 0, RUNTIME_CLASS(StationTree), CSize(200, 0), context) &&
               m_split.CreateView(0, 1, RUNTIME_CLASS(ModuleList), CSize(0, 0), context);
    }
    afx_msg void OnSave() { static_cast<StationDoc*>(GetActiveDocument())->saved = true; }
    afx_msg void OnUpdateSave(CCmdUI* ui) { ui->Enable(canSave); }
    // The text is made anew at each update, so a change to watts shows only after the next idle
    // pass: 11.4 becomes "11.4W / 12.0W".
    afx_msg void OnUpdatePower(CCmdUI* ui) {
        CString text;
        text.Format("%.1fW / 12.0W", watts);
        ui->SetText(text);
    }
    DECLARE_MESSAGE_MAP()
};

IMPLEMENT_DYNCREATE(MainFrame, CFrameWnd)

BEGIN_MESSAGE_MAP(MainFrame, CFrameWnd)
ON_WM_CREATE()
ON_COMMAND(ID_STATION_SAVE, OnSave)
ON_UPDATE_COMMAND_UI(ID_STATION_SAVE, OnUpdateSave)
ON_UPDATE_COMMAND_UI(ID_INDICATOR_POWER, OnUpdatePower)
END_MESSAGE_MAP()

class FrameTest : public UiTest {
protected:
    // The order matters: LoadFrame creates the views, InitialUpdateFrame fills them, and only then
    // do the tests use them. The main window is entered after LoadFrame has succeeded, so a
    // failure there leaves TearDown no frame to destroy.
    void SetUp() override {
        UiTest::SetUp();
        CCreateContext context;
        context.m_pCurrentDoc = &doc_;
        frame_ = new MainFrame;
        ASSERT_TRUE(frame_->LoadFrame(IDR_MAINFRAME, WS_OVERLAPPEDWINDOW, nullptr, &context));
        app_.m_pMainWnd = frame_;
        frame_->InitialUpdateFrame(&doc_, TRUE);
        // These casts must match the panes that OnCreateClient creates: the tree in column 0, the
        // list in column 1.
        tree_ = static_cast<StationTree*>(frame_->m_split.GetPane(0, 0));
        list_ = static_cast<ModuleList*>(frame_->m_split.GetPane(0, 1));
    }
    void TearDown() override {
        // A test may have closed the frame already. The main window is null then and frame_ points
        // at a deleted object, so it must not be used.
        if (app_.m_pMainWnd != nullptr) frame_->DestroyWindow();  // deletes the frame and its views
        UiTest::TearDown();
    }

    QMainWindow* Window() const {
        return dynamic_cast<QMainWindow*>(plat::FindWindowRec(frame_->m_hWnd)->widget.data());
    }
    // The actions of the menu bar's popup, after it has opened.
    QList<QAction*> OpenPopup(int index) const {
        QMenu* popup = Window()->menuBar()->actions().at(index)->menu();
        // Sends the signal of an opening menu without showing one, which makes the frame refresh
        // the items. The list returned is as of this moment, so callers fetch it again after a
        // change.
        Q_EMIT popup->aboutToShow();
        return popup->actions();
    }
    QAction* ToolButton(int index) const {
        return Window()->findChild<QToolBar*>()->actions().at(index);
    }

    CWinApp app_{"Station Tool"};
    // A member of the fixture, so it outlives the frame and the views that TearDown destroys.
    StationDoc doc_;
    MainFrame* frame_ = nullptr;
    StationTree* tree_ = nullptr;
    ModuleList* list_ = nullptr;
};

// A view that gets the focus tells the frame above it, through the splitter between them.
TEST_F(FrameTest, TheViewThatGetsTheFocusBecomesTheActiveView) {
    // The tree is the active view from the start, so the list takes the focus first; otherwise the
    // first check would pass without any change.
    list_->SetFocus();
    EXPECT_EQ(frame_->GetActiveView(), list_);
    tree_->SetFocus();
    EXPECT_EQ(frame_->GetActiveView(), tree_);
}

TEST_F(FrameTest, FrameHoldsTheSplitterWithTreeAndList) {
    ASSERT_NE(tree_, nullptr);
    ASSERT_NE(list_, nullptr);
    EXPECT_TRUE(tree_->IsKindOf(RUNTIME_CLASS(StationTree)));
    EXPECT_TRUE(list_->IsKindOf(RUNTIME_CLASS(CListView)));
    EXPECT_EQ(tree_->GetParentFrame(), frame_);
    EXPECT_EQ(tree_->GetDocument(), &doc_);
    EXPECT_EQ(frame_->GetActiveView(), tree_) << "the first pane is active";
    EXPECT_TRUE(frame_->IsWindowVisible());
    EXPECT_EQ(frame_->GetTitle(), "Station Tool");

    CTreeCtrl& tree = tree_->GetTreeCtrl();
    // The station and its three modules.
    EXPECT_EQ(tree.GetCount(), 4u);
    const HTREEITEM root = tree.GetRootItem();
    EXPECT_EQ(tree.GetItemText(root), "Station 1");
    EXPECT_EQ(tree.GetItemState(root, TVIS_BOLD | TVIS_EXPANDED), TVIS_BOLD | TVIS_EXPANDED);
    EXPECT_EQ(tree.GetItemText(tree.GetNextSiblingItem(tree.GetChildItem(root))), "M01 1101");
    EXPECT_EQ(list_->GetListCtrl().GetColumnCount(), 2);

    frame_->ShowWindow(SW_SHOWNORMAL);
    frame_->MoveWindow(0, 0, 800, 500);
    // Lets the pending resize and layout take effect before the column width is read.
    QCoreApplication::processEvents();
    int width = 0;
    int minimum = 0;
    frame_->m_split.GetColumnInfo(0, width, minimum);
    EXPECT_EQ(width, 200) << "the tree keeps its width, the list takes the rest";
    EXPECT_TRUE(plat::SaveWindowImage(frame_->m_hWnd, (uitest::OutputDir() / "main-frame.png").string()));
}

// The window's image is the window as it is when it is taken, a change not yet painted
// included; the file is a PNG that an outside reader takes pixel for pixel.
TEST_F(FrameTest, TheWindowImageShowsTheWindowAsItIsNow) {
    frame_->ShowWindow(SW_SHOWNORMAL);
    frame_->MoveWindow(0, 0, 640, 400);
    QCoreApplication::processEvents();
    QWidget* window = plat::FindWindowRec(frame_->m_hWnd)->widget;
    const std::string before = (uitest::OutputDir() / "frame-before.png").string();
    ASSERT_TRUE(plat::SaveWindowImage(frame_->m_hWnd, before));

    CTreeCtrl& tree = tree_->GetTreeCtrl();
    // No events are processed between this change and the next image, so the new text is still
    // waiting to be painted when the image is taken.
    tree.SetItemText(tree.GetRootItem(), "A station renamed just now");
    const std::string after = (uitest::OutputDir() / "frame-after.png").string();
    ASSERT_TRUE(plat::SaveWindowImage(frame_->m_hWnd, after));

    // Both images are brought to one pixel format, so that the comparison is about colours and not
    // about how each was stored.
    const QImage painted = QImage(QString::fromStdString(after)).convertToFormat(QImage::Format_RGB32);
    const QImage drawn = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(painted.size(), window->size());
    EXPECT_TRUE(painted == drawn) << "the image is the window drawn anew";
    // Guards the check above: two equal images would prove little if the rename had not changed
    // the picture at all.
    EXPECT_FALSE(painted == QImage(QString::fromStdString(before)).convertToFormat(QImage::Format_RGB32))
        << "the renamed station shows";
    EXPECT_FALSE(plat::SaveWindowImage(frame_->m_hWnd, (uitest::OutputDir() / "no-folder" / "x.png").string()));
}

TEST_F(FrameTest, TreeSelectionReachesTheViewAndTheDocumentsOtherViews) {
    CTreeCtrl& tree = tree_->GetTreeCtrl();
    const HTREEITEM m01 = tree.GetNextSiblingItem(tree.GetChildItem(tree.GetRootItem()));
    ASSERT_TRUE(tree.SelectItem(m01));
    // One selection gives one notification. By the time SelectItem returns, the text has gone
    // through the document and the list has its row, without any messages being pumped.
    EXPECT_EQ(tree_->events, std::vector<std::string>{"selected M01 1101"});
    EXPECT_EQ(tree.GetSelectedItem(), m01);
    CListCtrl& list = list_->GetListCtrl();
    ASSERT_EQ(list.GetItemCount(), 1);
    EXPECT_EQ(list.GetItemText(0, 0), "M01");
    EXPECT_EQ(list.GetItemText(0, 1), "1101");
}

TEST_F(FrameTest, CommandsAreRoutedThroughTheActiveViewAndDroppedWhileDisabled) {
    CTreeCtrl& tree = tree_->GetTreeCtrl();
    // Nothing selected: delete is disabled and dropped even when sent.
    frame_->SendMessage(WM_COMMAND, ID_MODULE_DELETE, 0);
    EXPECT_TRUE(tree_->events.empty());

    tree.SelectItem(tree.GetChildItem(tree.GetRootItem()));
    tree_->events.clear();
    // Posted, not sent, so nothing happens until PumpMessages takes it from the queue. This covers
    // the queued path beside the direct one above.
    frame_->PostMessage(WM_COMMAND, ID_MODULE_DELETE, 0);
    EXPECT_TRUE(plat::PumpMessages(0));
    // Looks at the first entry only, because the deletion moves the selection and adds a "selected
    // ..." entry after it.
    EXPECT_EQ(tree_->events.front(), "delete B01 Comm Unit") << "the view handles the frame's command";
    EXPECT_EQ(tree.GetCount(), 3u);

    frame_->SendMessage(WM_COMMAND, ID_STATION_SAVE, 0);
    EXPECT_FALSE(doc_.saved);
    frame_->canSave = true;
    frame_->SendMessage(WM_COMMAND, ID_STATION_SAVE, 0);
    EXPECT_TRUE(doc_.saved);
}

// The frame's accelerators: a key pressed in a view sends the frame its command, which is routed
// like a menu command (through the active view; dropped while disabled); a key without its
// modifiers, or one not in the table, stays the view's.
TEST_F(FrameTest, AcceleratorsSendTheirCommandsFromAnyViewOfTheFrame) {
    frame_->LoadAccelTable({{FVIRTKEY, WORD(VK_DELETE), WORD(ID_MODULE_DELETE)},
                            {FVIRTKEY | FCONTROL, WORD('S'), WORD(ID_STATION_SAVE)}});
    // The modifiers must match exactly: Ctrl+S finds the command, while S alone and Ctrl+Shift+S
    // give 0, which means no accelerator.
    EXPECT_EQ(frame_->FindAccelerator('S', FCONTROL), ID_STATION_SAVE);
    EXPECT_EQ(frame_->FindAccelerator('S', 0), 0u);
    EXPECT_EQ(frame_->FindAccelerator('S', FCONTROL | FSHIFT), 0u);

    CTreeCtrl& tree = tree_->GetTreeCtrl();
    plat::PressKey(tree_->m_hWnd, VK_DELETE);
    EXPECT_TRUE(tree_->events.empty()) << "disabled with nothing selected: dropped";
    tree.SelectItem(tree.GetChildItem(tree.GetRootItem()));
    tree_->events.clear();
    plat::PressKey(tree_->m_hWnd, VK_DELETE);
    ASSERT_FALSE(tree_->events.empty());
    EXPECT_EQ(tree_->events.front(), "delete B01 Comm Unit");
    EXPECT_EQ(std::count(tree_->events.begin(), tree_->events.end(), "delete B01 Comm Unit"), 1);

    frame_->canSave = true;
    plat::PressKey(list_->m_hWnd, 'S');
    EXPECT_FALSE(doc_.saved) << "S alone is no accelerator";
    plat::PressKey(list_->m_hWnd, 'S', FCONTROL);
    EXPECT_TRUE(doc_.saved) << "the key in the other view reaches the frame too";
}

// The menu key and Shift+F10 ask the view for its context menu at (-1, -1): the window chooses
// the place. Shift+F10 in a control that keeps Qt's own menu (an edit) is left to it.
TEST_F(FrameTest, TheMenuKeyAndShiftF10AskForTheContextMenuWithoutAPosition) {
    // The two views share no base class that has these fields, so the table holds their addresses
    // and one loop can work both.
    struct View {
        const char* name;
        CWnd* window;
        std::vector<std::string>* events;
        CPoint** asks;
    };
    const View views[] = {{"tree", tree_, &tree_->events, &tree_->contextMenuPoint},
                          {"list", list_, &list_->events, &list_->contextMenuPoint}};
    const std::pair<const char*, std::function<void(HWND)>> keys[] = {
        {"menu key", [](HWND h) { plat::PressMenuKey(h); }},
        {"Shift+F10", [](HWND h) { plat::PressKey(h, VK_F10, FSHIFT); }},
    };
    for (const View& v : views) {
        for (const auto& [key, press] : keys) {
            SCOPED_TRACE(std::string(v.name) + ", " + key);
            // Starts at a value other than the expected (-1, -1), so the check fails if the
            // handler never wrote to it.
            CPoint asked(0, 0);
            *v.asks = &asked;
            v.events->clear();
            press(v.window->m_hWnd);
            EXPECT_EQ(*v.events, (std::vector<std::string>{"context menu"}));
            EXPECT_EQ(asked, CPoint(-1, -1));
            *v.asks = nullptr;
        }
    }
    tree_->events.clear();
    plat::PressKey(tree_->m_hWnd, VK_F10);
    EXPECT_TRUE(tree_->events.empty()) << "F10 alone asks for no menu";
}

TEST_F(FrameTest, MenuPopupAsksTheUpdateHandlersWhenItOpens) {
    QList<QAction*> station = OpenPopup(0);
    ASSERT_EQ(station.size(), 3);
    EXPECT_EQ(station[0]->text().toStdString(), "&Save\tCtrl+S");
    EXPECT_FALSE(station[0]->isEnabled());
    EXPECT_TRUE(station[1]->isSeparator());

    frame_->canSave = true;
    // Opened a second time because the enabled state is worked out when the popup opens, not when
    // canSave changes.
    station = OpenPopup(0);
    EXPECT_TRUE(station[0]->isEnabled());
    station[0]->trigger();
    EXPECT_TRUE(doc_.saved);

    const QList<QAction*> module = OpenPopup(1);
    EXPECT_FALSE(module[1]->isEnabled()) << "a command nobody handles is disabled";

    // Menus are data: removing an item shows when the popup opens next.
    CMenu* menu = frame_->GetMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->GetSubMenu(1)->RemoveMenu(ID_MODULE_INFO, MF_BYCOMMAND));
    EXPECT_EQ(OpenPopup(1).size(), 1);
    EXPECT_EQ(menu->GetMenuState(ID_MODULE_INFO, MF_BYCOMMAND), MENU_ERROR);
}

// For a person: the menu bar with every popup open, a cascaded popup beside its item, the items
// as the frame's update handlers leave them.
TEST_F(FrameTest, MenuBarImageShowsEveryPopupOpen) {
    CMenu more;
    ASSERT_TRUE(more.CreatePopupMenu());
    more.AppendMenu(MF_STRING, ID_MODULE_DELETE, "Delete &all");
    // Detach gives the menu handle to the parent menu. Without it, the local CMenu would destroy
    // the submenu at the end of the test while the frame's menu still refers to it.
    frame_->GetMenu()->GetSubMenu(1)->AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(more.Detach()), "&More");
    // Enabled by hand while canSave is false, so that finding the item grayed afterwards proves
    // the update handler ran before the drawing.
    frame_->GetMenu()->EnableMenuItem(ID_STATION_SAVE, MF_BYCOMMAND | MF_ENABLED);
    frame_->canSave = false;

    const std::string path = (uitest::OutputDir() / "menu-bar.png").string();
    ASSERT_TRUE(plat::SaveMenuBarImage(frame_->m_hWnd, path));
    EXPECT_NE(frame_->GetMenu()->GetMenuState(ID_STATION_SAVE, MF_BYCOMMAND) & MF_GRAYED, 0u)
        << "the popup was updated by the frame before it was drawn";
    const QImage image(QString::fromStdString(path));
    QMenuBar* bar = Window()->menuBar();
    int popupsWidth = 0;
    int tallest = 0;
    for (int i = 0; i < 2; ++i) {
        QMenu* popup = bar->actions().at(i)->menu();
        popupsWidth += popup->width();
        tallest = std::max(tallest, popup->height());
    }
    QMenu* module = bar->actions().at(1)->menu();
    QMenu* cascade = module->actions().back()->menu();
    ASSERT_NE(cascade, nullptr);
    EXPECT_GE(image.width(), popupsWidth + cascade->width()) << "the popups side by side, the cascade beside its popup";
    EXPECT_GE(image.height(), bar->height() + tallest);
    // The cascade lies beside its item: drawn there, blank above it.
    const auto inked = [&image](int left, int top, int width, int height) {
        int count = 0;
        for (int y = top; y < top + height; ++y) {
            for (int x = left; x < left + width; ++x) count += image.pixel(x, y) != qRgb(255, 255, 255) ? 1 : 0;
        }
        return count;
    };
    // The popups follow each other left to right, each no further left than its title.
    QMenu* station = bar->actions().at(0)->menu();
    const int stationRight = std::max(0, bar->actionGeometry(bar->actions().at(0)).left()) + station->width();
    // Module starts below its title, but at least 12 pixels right of the Station popup. With
    // Station ending at 100 and the title at 60 it starts at 112; a Module popup 120 wide then
    // puts the cascade at 112 + 120 + 4 = 236.
    const int moduleLeft = std::max(stationRight + 12, bar->actionGeometry(bar->actions().at(1)).left());
    const int left = moduleLeft + module->width() + 4;
    // The item's top is measured within its popup, and the popups start below the bar, hence the
    // bar's height is added.
    const int itemTop = bar->height() + module->actionGeometry(module->actions().back()).top();
    EXPECT_GT(inked(left, itemTop, cascade->width(), cascade->height()), 0);
    EXPECT_EQ(inked(left, bar->height(), cascade->width(), itemTop - bar->height()), 0);
}

TEST_F(FrameTest, IdleUpdateSetsTheToolbarAndTheStatusBar) {
    app_.OnIdle(0);
    EXPECT_FALSE(ToolButton(0)->isEnabled()) << "save";
    EXPECT_FALSE(ToolButton(2)->isEnabled()) << "delete without a selected module";
    EXPECT_EQ(frame_->m_statusBar.GetPaneText(1), "3.5W / 12.0W");

    frame_->canSave = true;
    frame_->watts = 11.4;
    CTreeCtrl& tree = tree_->GetTreeCtrl();
    tree.SelectItem(tree.GetChildItem(tree.GetRootItem()));
    // The toolbar and the status bar are refreshed in the idle pass, so the changes above show
    // only after a second one.
    app_.OnIdle(0);
    EXPECT_TRUE(ToolButton(0)->isEnabled());
    EXPECT_TRUE(ToolButton(2)->isEnabled());
    EXPECT_EQ(frame_->m_statusBar.GetPaneText(1), "11.4W / 12.0W");

    ToolButton(2)->trigger();
    const std::vector<std::string> expected{"delete B01 Comm Unit", "selected M01 1101"};
    // Stops the test here if there are fewer than two entries, since end() - 2 below would then
    // lie before the start.
    ASSERT_GE(tree_->events.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(tree_->events.end() - 2, tree_->events.end()), expected)
        << "deleting the selected item selects the next";
    frame_->SetMessageText("Ready");
    EXPECT_EQ(frame_->m_statusBar.GetPaneText(0), "Ready");
}

// A drop target that writes down what the tree hands it.
class RecordingDropTarget : public ITreeDropTarget {
public:
    DWORD OnDragOver(CPoint point, DWORD keyState) override {
        overs.push_back({point, keyState});
        // The effect follows the Ctrl key, so the test can tell that this answer, and not a
        // default, comes back as the drop action and reaches OnDrop.
        return keyState & MK_CONTROL ? DROPEFFECT_COPY : DROPEFFECT_MOVE;
    }
    BOOL OnDrop(DWORD effect, CPoint point) override {
        drops.push_back({point, effect});
        return TRUE;
    }
    // The second value of a pair differs between the two records: here it is the key state, in
    // drops it is the effect.
    std::vector<std::pair<CPoint, DWORD>> overs;
    std::vector<std::pair<CPoint, DWORD>> drops;
};

TEST_F(FrameTest, TreeTakesItsOwnDragsAndHandsThemToItsDropTarget) {
    CTreeCtrl& tree = tree_->GetTreeCtrl();
    RecordingDropTarget target;
    tree.SetDropTarget(&target);
    frame_->ShowWindow(SW_SHOWNORMAL);
    frame_->MoveWindow(0, 0, 800, 500);
    QCoreApplication::processEvents();
    auto* widget = dynamic_cast<QTreeWidget*>(plat::FindWindowRec(tree.m_hWnd)->widget.data());
    ASSERT_NE(widget, nullptr);
    QWidget* viewport = widget->viewport();
    CRect item;
    ASSERT_TRUE(tree.GetItemRect(tree.GetChildItem(tree.GetRootItem()), &item, FALSE));
    // The item's rectangle is in the tree's client coordinates, but Qt's drag events go to the
    // viewport and use its coordinates. The tree has to convert back, which the check on the first
    // recorded point shows.
    const QPoint at = viewport->mapFrom(widget, QPoint(item.CenterPoint().x, item.CenterPoint().y));

    QMimeData own;
    // The data is empty: the type alone marks the drag as the tree's own.
    own.setData("application/x-qz-tree-drag", QByteArray());
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &own, Qt::LeftButton, Qt::ControlModifier);
    QCoreApplication::sendEvent(viewport, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDragMoveEvent move(at, Qt::CopyAction | Qt::MoveAction, &own, Qt::LeftButton, Qt::ControlModifier);
    QCoreApplication::sendEvent(viewport, &move);
    ASSERT_EQ(target.overs.size(), 1u);
    EXPECT_EQ(target.overs[0].first, item.CenterPoint()) << "in the tree's client coordinates";
    // Qt's left button and Ctrl modifier arrive as the Windows key flags.
    EXPECT_EQ(target.overs[0].second, MK_CONTROL | MK_LBUTTON);
    EXPECT_EQ(move.dropAction(), Qt::CopyAction);
    QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::MoveAction, &own, Qt::LeftButton, Qt::ControlModifier);
    QCoreApplication::sendEvent(viewport, &drop);
    ASSERT_EQ(target.drops.size(), 1u);
    EXPECT_EQ(target.drops[0].second, DROPEFFECT_COPY);

    // Drags from elsewhere are not the tree's.
    QMimeData text;
    text.setText("x");
    QDragMoveEvent foreign(at, Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &foreign);
    // Still the one call from the tree's own drag; the plain text drag did not get as far as the
    // target.
    EXPECT_EQ(target.overs.size(), 1u);
    // The target is local to this test, while the tree lives until TearDown, so it is taken off
    // first.
    tree.SetDropTarget(nullptr);
}

TEST_F(FrameTest, TreeDrawsItemAndStatePicturesFromItsImageLists) {
    CTreeCtrl& tree = tree_->GetTreeCtrl();
    const std::vector<std::uint32_t> red(16 * 16, 0xFFFF0000u);
    CImageList images;
    ASSERT_TRUE(images.Create(16, 16, ILC_COLOR8 | ILC_MASK, 2, 1));
    // Fills index 0 with an empty picture, so the red one gets index 1. State index 0 means no
    // state picture and could not show it.
    images.Add(nullptr);
    images.Add(red.data());
    EXPECT_EQ(tree.SetImageList(&images, TVSIL_NORMAL), nullptr);
    tree.SetImageList(&images, TVSIL_STATE);
    EXPECT_EQ(tree.GetImageList(TVSIL_STATE), &images);
    const HTREEITEM item = tree.GetChildItem(tree.GetRootItem());
    tree.SetItemImage(item, 1, 1);
    tree.SetItemState(item, INDEXTOSTATEIMAGEMASK(1), TVIS_STATEIMAGEMASK);
    EXPECT_EQ(tree.GetItemState(item, TVIS_STATEIMAGEMASK), INDEXTOSTATEIMAGEMASK(1));
    auto* widget = dynamic_cast<QTreeWidget*>(plat::FindWindowRec(tree.m_hWnd)->widget.data());
    // One icon holds both pictures side by side: 16 + 16 wide, 16 high. So x = 4 below falls in
    // the state picture and x = 20 in the item picture, 4 pixels from its left edge.
    EXPECT_EQ(widget->iconSize(), QSize(32, 16)) << "state picture, then item picture";
    QTreeWidgetItem* shown = widget->topLevelItem(0)->child(0);
    const QImage icon = shown->icon(0).pixmap(QSize(32, 16)).toImage();
    EXPECT_EQ(icon.pixel(4, 4), 0xFFFF0000u) << "state picture 1";
    EXPECT_EQ(icon.pixel(20, 4), 0xFFFF0000u) << "item picture 1";
    tree.SetItemState(item, 0, TVIS_STATEIMAGEMASK);
    EXPECT_EQ(qAlpha(shown->icon(0).pixmap(QSize(32, 16)).toImage().pixel(4, 4)), 0) << "state 0 shows none";
    // The image list is local to this test and the tree refers to it in both roles, so both are
    // cleared before it goes.
    tree.SetImageList(nullptr, TVSIL_NORMAL);
    tree.SetImageList(nullptr, TVSIL_STATE);
}

// A right click on an item reports NM_RCLICK; the context menu (WM_CONTEXTMENU) follows unless
// the parent answered that it handled the click.
TEST_F(FrameTest, ARightClickOnTheTreeAsksForTheContextMenuUnlessItWasHandled) {
    frame_->ShowWindow(SW_SHOWNORMAL);
    frame_->MoveWindow(0, 0, 800, 500);
    QCoreApplication::processEvents();
    CTreeCtrl& tree = tree_->GetTreeCtrl();
    CRect rect;
    ASSERT_TRUE(tree.GetItemRect(tree.GetChildItem(tree.GetRootItem()), &rect, FALSE));
    const struct {
        LRESULT answer;
        std::vector<std::string> events;
    } cases[] = {
        {0, {"right click", "context menu"}},
        {1, {"right click"}},
        {0, {"right click", "context menu"}},  // the next click asks again
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        tree_->rightClickAnswer = c.answer;
        tree_->events.clear();
        ASSERT_TRUE(plat::ClickWithPointer(tree_->m_hWnd, rect.CenterPoint(), plat::PointerButton::Right));
        // The click may also select the item and so add a "selected ..." entry, which is not what
        // this test is about.
        std::erase_if(tree_->events, [](const std::string& e) { return e.starts_with("selected"); });
        EXPECT_EQ(tree_->events, c.events);
    }
}

TEST_F(FrameTest, ContextMenusAreWorkedByTheTestDriverAndTheirChoiceIsSent) {
    CMenu popup;
    ASSERT_TRUE(popup.CreatePopupMenu());
    popup.AppendMenu(MF_STRING, ID_STATION_SAVE, "&Save");
    CMenu sub;
    sub.CreatePopupMenu();
    sub.AppendMenu(MF_STRING, ID_MODULE_DELETE, "&Delete");
    popup.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(sub.Detach()), "&Module");
    plat::ScriptedUi ui(Fail());
    std::vector<CString> items;
    // Must be set before TrackPopupMenu, since the menu is answered while that call runs.
    ui.OnPopupMenu([&](plat::PopupMenuDriver& menu) {
        items = menu.Items();
        EXPECT_EQ(menu.Owner(), frame_->m_hWnd);
        EXPECT_FALSE(menu.IsEnabled(ID_STATION_SAVE)) << "the owner's update rule";
        menu.Choose(ID_STATION_SAVE);  // disabled: nothing
        EXPECT_EQ(menu.Chosen(), 0u);
        // Set after the refused choice, so the first run saves nothing and the second one finds
        // the command enabled.
        frame_->canSave = true;
    });
    popup.TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, 10, 10, frame_);
    // Items of a submenu are listed after their parent, with the parent's text and a slash in
    // front.
    EXPECT_EQ(items, (std::vector<CString>{"&Save", "&Module", "&Module/&Delete"}));
    EXPECT_FALSE(doc_.saved);
    ui.OnPopupMenu([](plat::PopupMenuDriver& menu) { menu.Choose(ID_STATION_SAVE); });
    popup.TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, 10, 10, frame_);
    EXPECT_TRUE(doc_.saved) << "the chosen command went to the owner";
}

TEST_F(FrameTest, ANotificationFromASiblingIsNotReflectedToIt) {
    NMTREEVIEW nm;
    nm.hdr.hwndFrom = tree_->m_hWnd;
    nm.hdr.idFrom = UINT_PTR(tree_->GetDlgCtrlID());
    nm.hdr.code = TVN_SELCHANGED;
    nm.itemNew.hItem = tree_->GetTreeCtrl().GetRootItem();
    // The message names the tree as its source but goes to the list, which is not the tree's
    // parent. A wrong reflection would call the tree's OnSelChanged and leave an entry in events.
    list_->SendMessage(WM_NOTIFY, nm.hdr.idFrom, reinterpret_cast<LPARAM>(&nm));
    EXPECT_TRUE(tree_->events.empty()) << "only a control's own parent reflects its notifications";
}

TEST_F(FrameTest, ClosingTheMainFrameEndsTheLoop) {
    frame_->SendMessage(WM_CLOSE);
    // The frame is gone now and frame_ must not be used any more; this null is also what makes
    // TearDown skip its DestroyWindow.
    EXPECT_EQ(app_.m_pMainWnd, nullptr);
    EXPECT_TRUE(plat::QuitPending());
}

}  // namespace
