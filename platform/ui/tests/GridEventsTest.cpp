// The grid's mouse events and its drag loop as a dialog sees them: the notifications in order,
// MouseRow at each, and a drag scripted by the test driver (press at a row, hover rows, drop).

#include <string>
#include <vector>

#include "platform/ui/Dialog.h"
#include "platform/ui/GridCtrl.h"
#include "platform/ui/tests/UiTestSupport.h"
#include "testing/platform/ScriptedUi.h"

namespace {

using uitest::UiTest;

// Two grids in one dialog report their mouse and drag notifications, and each handler appends a
// line of text that the tests compare with an expected sequence. A scripted press on the left grid
// enters the mouse-down handler, which runs the drag loop itself, so hover and drop entries arrive
// before that handler returns and the release and click entries after it. The right grid starts no
// drag, which leaves plain selection order to be checked there. The event list belongs to the
// dialog, so a test that acts more than once clears it in between.
enum : int { IDD_GRIDS = 9300,
             IDC_LEFT = 1922,
             IDC_RIGHT = 1927 };

const plat::DialogTemplate kTemplate = {
    IDD_GRIDS,
    "Grids",
    {0, 0, 300, 150},
    "MS Sans Serif",
    8,
    0,
    {
        {plat::Ctl::Grid, IDC_LEFT, "", {5, 5, 140, 120}, WS_VSCROLL},
        {plat::Ctl::Grid, IDC_RIGHT, "", {155, 5, 140, 120}, WS_VSCROLL},
    }};
const plat::DialogTemplateRegistration kRegister(kTemplate);

// Records every grid event as "<grid> <event> <row>"; a press on the left grid starts a drag,
// and a drag-over is refused on the rows in `refused` and on the right grid.
class GridsDlg : public CDialog {
public:
    GridsDlg() : CDialog(IDD_GRIDS) {}

    CMSFlexGrid m_left;
    CMSFlexGrid m_right;
    std::vector<std::string> events;
    std::vector<long> refused;
    bool dragOnPress = true;
    // Starts as neither DROPEFFECT_NONE (0) nor DROPEFFECT_MOVE (2), so an expectation of "none"
    // can't pass before a drag has run.
    DWORD dragResult = 0xFF;
    // A copy of the notification's data, so tests can read it after the handler has returned.
    plat::NMGRIDMOUSE lastMouse{};

protected:
    void DoDataExchange(CDataExchange* pDX) override {
        DDX_Control(pDX, IDC_LEFT, m_left);
        DDX_Control(pDX, IDC_RIGHT, m_right);
    }
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        for (CMSFlexGrid* g : {&m_left, &m_right}) {
            g->SetCols(3);
            // More rows than the control can show at once; the scrolling test relies on row 28
            // starting out of view.
            g->SetRows(30);
            for (int r = 1; r < 30; ++r) g->SetTextMatrix(r, 1, std::to_string(r).c_str());
        }
        return TRUE;
    }
    CMSFlexGrid& GridOf(NMHDR* n) { return n->idFrom == IDC_LEFT ? m_left : m_right; }
    std::string Name(NMHDR* n) { return n->idFrom == IDC_LEFT ? "left" : "right"; }
    // Reads the mouse row while the notification is being handled, so the text keeps the row of
    // that moment: hovering rows 4 and 5 gives "left over 4", then "left over 5".
    void Record(NMHDR* n, const char* what) {
        events.push_back(Name(n) + " " + what + " " + std::to_string(GridOf(n).GetMouseRow()));
    }
    afx_msg void OnMouseDown(UINT, NMHDR* n, LRESULT*) {
        lastMouse = *reinterpret_cast<plat::NMGRIDMOUSE*>(n);
        Record(n, "down");
        if (dragOnPress && n->idFrom == IDC_LEFT) {
            // Returns only when the drag is over. OnDragOver and OnDrop run inside this call,
            // which is why "drag ended 2" follows "left drop 7" and precedes "left up 7".
            dragResult = m_left.DoDragDrop(plat::DROPEFFECT_MOVE);
            events.push_back("drag ended " + std::to_string(dragResult));
        }
    }
    afx_msg void OnMouseUp(UINT, NMHDR* n, LRESULT*) { Record(n, "up"); }
    afx_msg void OnClick(UINT, NMHDR* n, LRESULT*) { Record(n, "click"); }
    // Records the selection's two row ends instead of the mouse row: a selection from row 4 to row
    // 6 reads "4-6".
    afx_msg void OnSelChange(UINT, NMHDR* n, LRESULT*) {
        events.push_back(Name(n) + " selchange " + std::to_string(GridOf(n).GetRow()) + "-" +
                         std::to_string(GridOf(n).GetRowSel()));
    }
    afx_msg void OnDragOver(UINT, NMHDR* n, LRESULT*) {
        Record(n, "over");
        auto* drag = reinterpret_cast<plat::NMGRIDDRAG*>(n);
        const long row = GridOf(n).GetMouseRow();
        // An accepted hover leaves the effect as it came; only a refusal writes to it. Each hover
        // is judged anew, so accepting row 4 doesn't help a drag that ends on refused row 9.
        if (n->idFrom == IDC_RIGHT || std::find(refused.begin(), refused.end(), row) != refused.end()) {
            drag->effect = plat::DROPEFFECT_NONE;
        }
    }
    afx_msg void OnDrop(UINT, NMHDR* n, LRESULT*) { Record(n, "drop"); }
    DECLARE_MESSAGE_MAP()
};

// Each range covers ids 1922 to 1927, of which the template uses just the two ends. The handlers
// treat an id other than IDC_LEFT as the right grid, so a control added in between would be
// recorded as "right".
BEGIN_MESSAGE_MAP(GridsDlg, CDialog)
ON_NOTIFY_RANGE(plat::GN_MOUSEDOWN, IDC_LEFT, IDC_RIGHT, OnMouseDown)
ON_NOTIFY_RANGE(plat::GN_MOUSEUP, IDC_LEFT, IDC_RIGHT, OnMouseUp)
ON_NOTIFY_RANGE(plat::GN_CLICK, IDC_LEFT, IDC_RIGHT, OnClick)
ON_NOTIFY_RANGE(plat::GN_SELCHANGE, IDC_LEFT, IDC_RIGHT, OnSelChange)
ON_NOTIFY_RANGE(plat::GN_OLEDRAGOVER, IDC_LEFT, IDC_RIGHT, OnDragOver)
ON_NOTIFY_RANGE(plat::GN_OLEDRAGDROP, IDC_LEFT, IDC_RIGHT, OnDrop)
END_MESSAGE_MAP()

class GridEventsTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        ASSERT_TRUE(dlg.Create(IDD_GRIDS));
    }
    void TearDown() override {
        dlg.DestroyWindow();
        UiTest::TearDown();
    }
    plat::ScriptedUi ui{Fail()};
    // Declared before the driver, which is built with its address.
    GridsDlg dlg;
    plat::DialogDriver d{&dlg};
};

TEST_F(GridEventsTest, ClickAndMouseSelectionNotifyInOrder) {
    d.SelectCells(IDC_RIGHT, 4, 1, 6, 2);
    EXPECT_EQ(dlg.events, (std::vector<std::string>{"right selchange 4-4", "right down 4", "right selchange 4-6",
                                                    "right up 6", "right click 6"}));
    EXPECT_EQ(dlg.lastMouse.button, 1);
    EXPECT_GT(dlg.lastMouse.x, 0);
    EXPECT_EQ(dlg.lastMouse.x % 15, 0) << "twips, 15 to the pixel";
    dlg.events.clear();
    d.SelectCells(IDC_RIGHT, 4, 1, 4, 1);
    EXPECT_EQ(dlg.events, (std::vector<std::string>{"right selchange 4-4", "right down 4", "right up 4", "right click 4"}))
        << "a press on the current cell after a range is a change";
}

TEST_F(GridEventsTest, ScriptedDragHoversAndDropsWhereAccepted) {
    d.DragRows(IDC_LEFT, 3, {{IDC_LEFT, 4}, {IDC_LEFT, 5}, {IDC_LEFT, 7}});
    EXPECT_EQ(dlg.events, (std::vector<std::string>{"left selchange 3-3", "left down 3", "left over 4", "left over 5",
                                                    "left over 7", "left drop 7", "drag ended 2", "left up 7",
                                                    "left click 7"}));
    EXPECT_EQ(dlg.m_left.GetMouseRow(), 7) << "where the drag ended";
}

TEST_F(GridEventsTest, RefusedOrCancelledDragsDropNothing) {
    struct Case {
        const char* name;
        std::vector<plat::DialogDriver::DragStep> steps;
        bool drop;
        std::vector<long> refused;
    };
    const Case cases[] = {
        {"refused at the last row", {{IDC_LEFT, 4}, {IDC_LEFT, 9}}, true, {9}},
        {"onto the other grid", {{IDC_LEFT, 4}, {IDC_RIGHT, 4}}, true, {}},
        {"let go without a drop", {{IDC_LEFT, 4}}, false, {}},
        {"no move at all", {}, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dlg.events.clear();
        dlg.refused = c.refused;
        d.DragRows(IDC_LEFT, 2, c.steps, c.drop);
        EXPECT_EQ(dlg.dragResult, plat::DROPEFFECT_NONE);
        // Only OnDrop's entries contain "drop"; the "drag ended 0" line doesn't match.
        for (const std::string& e : dlg.events) EXPECT_EQ(e.find("drop"), std::string::npos) << e;
    }
    // The last case never moves, so the release and click still report the pressed row, 2.
    EXPECT_EQ(dlg.events.back(), "left click 2");
}

TEST_F(GridEventsTest, WithoutAScriptTheDragEndsAtOnceUnderTheDriver) {
    // The press still calls DoDragDrop because dragOnPress is set, but with no drag steps it
    // returns 0 and no "over" entry appears.
    d.SelectCells(IDC_LEFT, 5, 1, 5, 1);
    EXPECT_EQ(dlg.dragResult, plat::DROPEFFECT_NONE);
    EXPECT_EQ(dlg.events, (std::vector<std::string>{"left selchange 5-5", "left down 5", "drag ended 0", "left up 5",
                                                    "left click 5"}));
}

TEST_F(GridEventsTest, HoveringAHiddenRowScrollsItIntoView) {
    dlg.dragOnPress = true;
    // Passing false lets go without a drop, so the mouse row read below comes from the hover
    // alone.
    d.DragRows(IDC_LEFT, 1, {{IDC_LEFT, 28}}, false);
    EXPECT_GT(dlg.m_left.GetTopRow(), 1);
    EXPECT_EQ(dlg.m_left.GetMouseRow(), 28);
}

}  // namespace
