// Owner-drawn status bar panes and list box items, child windows in the rooms of a toolbar,
// pictures of list rows from image lists, and scrolling a list view by message.

#include <QCoreApplication>
#include <QIcon>
#include <QImage>
#include <QTreeWidget>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "platform/gdi/Dc.h"
#include "platform/ui/App.h"
#include "platform/ui/ButtonCtrl.h"
#include "platform/ui/Frame.h"
#include "platform/ui/ImageList.h"
#include "platform/ui/Internal.h"
#include "platform/ui/ItemListCtrls.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/View.h"
#include "platform/ui/tests/UiTestSupport.h"

namespace {

using uitest::UiTest;

// Checks by pixel and by query how a frame's toolbar, status bar and list view draw and scroll.
// Two fixtures build a real frame window: BarsFrame makes its bars and a list box while WM_CREATE
// is handled, and ListPictureTest has its frame make a list view from a create context. The
// drawing classes paint plain colours and record the item numbers they were asked for, so a test
// can compare both the record and a saved picture of the window. Painting happens only once events
// are processed, so a test takes its picture before it reads the record.
constexpr UINT IDR_BARS = 310;
constexpr UINT ID_PANE_DRAWN = 59300;
constexpr UINT ID_PANE_OFF = 59301;

const plat::ToolBarTemplate kToolBar = {IDR_BARS, {{32800, "Open"}, {}, {32801, "Save"}, {32802, "Info"}}};
// Must stay below kToolBar: globals of one source file are constructed in order, and this
// constructor is given that template. LoadToolBar(IDR_BARS) in BarsFrame relies on the
// registration.
const plat::ToolBarTemplateRegistration kRegisterToolBar(kToolBar);

// Lets pending paints run, saves the window to the test output directory and reads the file back.
// A failed save is reported but does not stop the test, which then goes on with whatever the file
// yields, a null image if there is none.
QImage BarsGrab(HWND hwnd, const char* name) {
    QCoreApplication::processEvents();
    const std::string path = (uitest::OutputDir() / name).string();
    EXPECT_TRUE(plat::SaveWindowImage(hwnd, path));
    return QImage(QString::fromStdString(path));
}

// Draws its owner-drawn panes red and records which it drew.
class DrawnStatusBar : public CStatusBar {
public:
    std::vector<UINT> drawn;
    CRect lastRect;
    void DrawItem(LPDRAWITEMSTRUCT dis) override {
        // itemID is the pane's index in the bar, not its command id: the pane with ID_PANE_DRAWN
        // is recorded as 1.
        drawn.push_back(dis->itemID);
        lastRect = CRect(dis->rcItem);
        CDC::FromHandle(dis->hDC)->FillSolidRect(&dis->rcItem, RGB(255, 0, 0));
    }
};

// A box that fills its items blue and makes them 20 pixels tall.
class BlueListBox : public CListBox {
public:
    std::vector<UINT> drawn;
    void DrawItem(LPDRAWITEMSTRUCT dis) override {
        drawn.push_back(dis->itemID);
        CDC::FromHandle(dis->hDC)->FillSolidRect(&dis->rcItem, RGB(0, 0, 255));
    }
    void MeasureItem(LPMEASUREITEMSTRUCT mis) override { mis->itemHeight = 20; }
};

class BarsFrame : public CFrameWnd {
public:
    CToolBar m_toolBar;
    DrawnStatusBar m_statusBar;
    CStatic m_label;
    BlueListBox m_box;
    // Read by OnUpdateOff, so a change reaches pane 2 only with the next OnUpdateCmdUI pass.
    BOOL offEnabled = FALSE;

protected:
    afx_msg int OnCreate(LPCREATESTRUCT cs) {
        // The base class goes first, and -1 from any step makes the creation of the frame fail,
        // which SetUp then reports.
        if (CFrameWnd::OnCreate(cs) == -1) return -1;
        if (!m_toolBar.Create(this) || !m_toolBar.LoadToolBar(IDR_BARS)) return -1;
        // Turns the template's gap at index 1 into a room 120 pixels wide with its own id, and so
        // moves the buttons after it to the right. It has to come before GetItemRect, which
        // measures the room for the list box.
        m_toolBar.SetButtonInfo(1, 1300, TBBS_SEPARATOR, 120);
        CRect room;
        m_toolBar.GetItemRect(1, &room);
        // Leaves 3 pixels free above and below: a room from 0 to 22 becomes 3 to 19, a box 16
        // pixels high.
        room.top = 3;
        room.bottom -= 3;
        // The toolbar is the parent, so the rectangle from GetItemRect serves unchanged as the
        // child's position.
        if (!m_box.Create(WS_CHILD | WS_VISIBLE | LBS_OWNERDRAWVARIABLE, room, &m_toolBar, 1301)) return -1;
        m_box.AddString("one");
        static const UINT indicators[] = {ID_SEPARATOR, ID_PANE_DRAWN, ID_PANE_OFF};
        if (!m_statusBar.Create(this) || !m_statusBar.SetIndicators(indicators, 3)) return -1;
        m_statusBar.SetPaneInfo(1, ID_PANE_DRAWN, SBPS_OWNERDRAW, 80);
        m_statusBar.SetPaneInfo(2, ID_PANE_OFF, SBPS_OWNERDRAW, 80);
        return 0;
    }
    afx_msg void OnUpdateOn(CCmdUI* ui) { ui->Enable(TRUE); }
    afx_msg void OnUpdateOff(CCmdUI* ui) { ui->Enable(offEnabled); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(BarsFrame, CFrameWnd)
ON_WM_CREATE()
ON_UPDATE_COMMAND_UI(ID_PANE_DRAWN, OnUpdateOn)
ON_UPDATE_COMMAND_UI(ID_PANE_OFF, OnUpdateOff)
END_MESSAGE_MAP()

class BarsTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // Made with new because a frame deletes itself when its window is destroyed; TearDown
        // therefore destroys the window and never deletes the object.
        frame_ = new BarsFrame;
        ASSERT_TRUE(frame_->Create(nullptr, "Bars", WS_OVERLAPPEDWINDOW, CRect(0, 0, 600, 300)));
        app_.m_pMainWnd = frame_;
        frame_->ShowWindow(SW_SHOWNORMAL);
        // Runs the update handlers by hand, so that pane 1 is enabled and pane 2 disabled before a
        // test takes its picture.
        frame_->m_statusBar.OnUpdateCmdUI(frame_, FALSE);
    }
    void TearDown() override {
        // The main window is set only after Create succeeded, so a failed SetUp leaves nothing to
        // destroy here.
        if (app_.m_pMainWnd != nullptr) frame_->DestroyWindow();
        UiTest::TearDown();
    }
    CWinApp app_{"Station Tool"};
    BarsFrame* frame_ = nullptr;
};

TEST_F(BarsTest, OwnerDrawnPanesAreDrawnByTheStatusBarWhileEnabled) {
    const QImage image = BarsGrab(frame_->m_hWnd, "owner-drawn-pane.png");
    ASSERT_FALSE(frame_->m_statusBar.drawn.empty());
    for (UINT pane : frame_->m_statusBar.drawn) EXPECT_EQ(pane, 1u) << "the disabled pane is not drawn";
    EXPECT_TRUE(frame_->m_statusBar.IsPaneEnabled(1));
    EXPECT_FALSE(frame_->m_statusBar.IsPaneEnabled(2));
    CRect pane;
    frame_->m_statusBar.GetItemRect(1, &pane);
    CRect bar;
    frame_->m_statusBar.GetWindowRect(&bar);
    CRect window;
    frame_->GetWindowRect(&window);
    // The pane is measured from the status bar's corner, the two windows in screen coordinates.
    // The difference of the window corners plus the pane's centre gives the point in the picture,
    // whose origin is the frame's corner.
    const QPoint inside(bar.left - window.left + pane.CenterPoint().x, bar.top - window.top + pane.CenterPoint().y);
    EXPECT_EQ(image.pixelColor(inside), QColor(255, 0, 0));

    frame_->offEnabled = TRUE;
    frame_->m_statusBar.OnUpdateCmdUI(frame_, FALSE);
    // Cleared after the update pass, so that a 2 found below comes from painting done since the
    // pane was enabled.
    frame_->m_statusBar.drawn.clear();
    BarsGrab(frame_->m_hWnd, "owner-drawn-panes.png");
    EXPECT_NE(std::find(frame_->m_statusBar.drawn.begin(), frame_->m_statusBar.drawn.end(), 2u),
              frame_->m_statusBar.drawn.end());
}

TEST_F(BarsTest, ToolBarRoomsLieSideBySideAndHoldTheirChildren) {
    // Buttons are 23 pixels wide and the room 120, laid end to end: 0 to 23, 23 + 120 = 143, then
    // 166 and 189.
    const std::array<CRect, 4> expected = {CRect(0, 0, 23, 22), CRect(23, 0, 143, 22), CRect(143, 0, 166, 22),
                                           CRect(166, 0, 189, 22)};
    for (int i = 0; i < 4; ++i) {
        CRect r;
        frame_->m_toolBar.GetItemRect(i, &r);
        EXPECT_EQ(r, expected[size_t(i)]) << i;
    }
    EXPECT_EQ(frame_->m_toolBar.GetItemID(1), 1300u);
    EXPECT_EQ(frame_->m_toolBar.GetButtonStyle(1) & TBBS_SEPARATOR, TBBS_SEPARATOR);
    // The box sits in its room: 120 pixels wide, 16 high, drawn blue by its own DrawItem.
    CRect box;
    frame_->m_box.GetWindowRect(&box);
    EXPECT_EQ(box.Width(), 120);
    EXPECT_EQ(box.Height(), 16);
    QWidget* boxWidget = plat::FindWindowRec(frame_->m_box.m_hWnd)->widget;
    QWidget* barWidget = plat::FindWindowRec(frame_->m_toolBar.m_hWnd)->widget;
    ASSERT_TRUE(barWidget->isAncestorOf(boxWidget));
    const QImage image = BarsGrab(frame_->m_hWnd, "toolbar-room.png");
    CRect window;
    frame_->GetWindowRect(&window);
    // The only item is 20 pixels tall and the box 16, so the item covers the box's centre.
    EXPECT_EQ(image.pixelColor(box.CenterPoint().x - window.left, box.CenterPoint().y - window.top), QColor(0, 0, 255));
    ASSERT_FALSE(frame_->m_box.drawn.empty());
    EXPECT_EQ(frame_->m_box.drawn.front(), 0u);
}

// ---- list rows with pictures, and scrolling ----

class PictureList : public CListView {
    DECLARE_DYNCREATE(PictureList)
};
IMPLEMENT_DYNCREATE(PictureList, CListView)

std::array<std::uint32_t, 256> Filled(std::uint32_t argb) {
    // One value per pixel of a 16 by 16 picture, 16 * 16 = 256, as 0xAARRGGBB.
    std::array<std::uint32_t, 256> p{};
    p.fill(argb);
    return p;
}

class ListPictureTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        CCreateContext context;
        // The frame creates the view from this runtime class during Create; SetUp then finds it as
        // the child with the id AFX_IDW_PANE_FIRST.
        context.m_pNewViewClass = RUNTIME_CLASS(PictureList);
        frame_ = new CFrameWnd;
        ASSERT_TRUE(frame_->Create(nullptr, "List", WS_OVERLAPPEDWINDOW, CRect(0, 0, 300, 160), nullptr, nullptr, 0,
                                   &context));
        app_.m_pMainWnd = frame_;
        frame_->ShowWindow(SW_SHOWNORMAL);
        view_ = dynamic_cast<PictureList*>(frame_->GetDlgItem(int(AFX_IDW_PANE_FIRST)));
        ASSERT_NE(view_, nullptr);
        list_ = &view_->GetListCtrl();
        list_->InsertColumn(0, "Module", LVCFMT_LEFT, 200);
    }
    void TearDown() override {
        if (app_.m_pMainWnd != nullptr) frame_->DestroyWindow();
        UiTest::TearDown();
    }
    QIcon IconOf(int row) const {
        auto* tree = plat::WidgetAs<QTreeWidget>(list_->m_hWnd);
        // The row must exist, since topLevelItem answers nullptr for an index out of range.
        return tree->topLevelItem(row)->icon(0);
    }
    CWinApp app_{"Station Tool"};
    CFrameWnd* frame_ = nullptr;
    PictureList* view_ = nullptr;
    CListCtrl* list_ = nullptr;
};

TEST_F(ListPictureTest, RowsShowTheStatePictureThenTheirOwn) {
    const auto red = Filled(0xFFFF0000);
    const auto green = Filled(0xFF00FF00);
    CImageList images;
    ASSERT_TRUE(images.Create(16, 16, ILC_COLOR8 | ILC_MASK, 2, 1));
    EXPECT_EQ(images.Add(red.data()), 0);
    // The empty picture still takes an index, which is why green becomes 2.
    EXPECT_EQ(images.Add(nullptr), 1) << "an empty picture";
    EXPECT_EQ(images.Add(green.data()), 2);
    EXPECT_EQ(list_->SetImageList(&images, LVSIL_SMALL), nullptr);
    list_->SetImageList(&images, LVSIL_STATE);
    EXPECT_EQ(list_->GetImageList(LVSIL_STATE), &images);

    list_->InsertItem(0, "M01", 2);
    // State images count from 1, with 0 meaning none, so state image 1 selects picture 0, the red
    // one.
    list_->SetItemState(0, INDEXTOSTATEIMAGEMASK(1), LVIS_STATEIMAGEMASK);
    EXPECT_EQ(list_->GetItemImage(0), 2);
    EXPECT_EQ(list_->GetItemState(0, LVIS_STATEIMAGEMASK), INDEXTOSTATEIMAGEMASK(1));
    // The two 16 pixel pictures lie side by side in one icon: x = 4 falls in the state picture,
    // and x = 20, which is 16 + 4, in the row's own.
    QImage icon = IconOf(0).pixmap(32, 16).toImage();
    ASSERT_EQ(icon.width(), 32);
    EXPECT_EQ(icon.pixelColor(4, 8), QColor(255, 0, 0)) << "state image 1 is picture 0";
    EXPECT_EQ(icon.pixelColor(20, 8), QColor(0, 255, 0)) << "then the row's picture 2";

    // A new image index draws the row again; state 0 shows no state picture.
    list_->SetItemImage(0, 0);
    list_->SetItemState(0, INDEXTOSTATEIMAGEMASK(0), LVIS_STATEIMAGEMASK);
    icon = IconOf(0).pixmap(32, 16).toImage();
    // The left half stays reserved but transparent, so the row's own picture is still found at x =
    // 20.
    EXPECT_EQ(icon.pixelColor(4, 8).alpha(), 0);
    EXPECT_EQ(icon.pixelColor(20, 8), QColor(255, 0, 0));
    LVITEM item;
    item.iItem = 0;
    item.mask = LVIF_IMAGE | LVIF_STATE;
    // Limits the answer in state to the state image bits, so selection or focus cannot disturb the
    // comparison with 0.
    item.stateMask = LVIS_STATEIMAGEMASK;
    ASSERT_TRUE(list_->GetItem(&item));
    EXPECT_EQ(item.iImage, 0);
    EXPECT_EQ(item.state, 0u);
}

TEST_F(ListPictureTest, ScrollMessagesMoveTheListByRows) {
    // Sixty rows are far more than the window shows, so row 25 can become the top row without
    // reaching the end of the list.
    for (int i = 0; i < 60; ++i) list_->InsertItem(i, std::to_string(i).c_str());
    QCoreApplication::processEvents();
    EXPECT_EQ(view_->GetScrollPos(SB_VERT), 0);
    // The low word carries the scroll code and the high word the position, here a row number. The
    // message goes to the view, and the list control's top row must follow.
    view_->SendMessage(WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 25), 0);
    EXPECT_EQ(view_->GetScrollPos(SB_VERT), 25);
    EXPECT_EQ(list_->GetTopIndex(), 25);
    view_->SendMessage(WM_VSCROLL, MAKEWPARAM(SB_LINEDOWN, 0), 0);
    EXPECT_EQ(view_->GetScrollPos(SB_VERT), 26);
    view_->SendMessage(WM_VSCROLL, MAKEWPARAM(SB_PAGEUP, 0), 0);
    // A page is the number of rows that fit, asked from the list rather than fixed: with 7 rows to
    // a page, 26 would become 19.
    EXPECT_EQ(view_->GetScrollPos(SB_VERT), 26 - list_->GetCountPerPage());
    view_->SendMessage(WM_VSCROLL, MAKEWPARAM(SB_ENDSCROLL, 0), 0);
    EXPECT_EQ(view_->GetScrollPos(SB_VERT), 26 - list_->GetCountPerPage()) << "the end of a scroll moves nothing";
}

}  // namespace
