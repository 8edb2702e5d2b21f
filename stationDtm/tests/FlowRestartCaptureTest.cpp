// "Restart &primary Comm Unit" of a redundant pair stand-alone, as a user meets it: from the
// restart command until the unit is back in data exchange the wait cursor shows and the pointer
// is captured. A click made meanwhile acts nowhere, whether the program reads it during the wait
// or only after it, as it does a click made while it runs no event loop: "File" opens no menu,
// another station in the tree does not become the active one, a tool button starts no command.
// The same click made after the wait acts. The same holds in the wait for a pair to reconcile its
// parameters after "Store all".

#include <QApplication>
#include <QMenuBar>
#include <QToolBar>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "comm/Online.h"
#include "comm/OnlineTexts.h"
#include "model/BkParameter.h"
#include "model/Modul0.h"
#include "platform/ui/Internal.h"
#include "platform/ui/WaitCursor.h"
#include "stationDtm/tests/FlowTestSupport.h"
#include "testing/platform/PointerInput.h"
#include "ui/MainMenus.h"

// The file's own names, kept apart from those of the tests it is compiled with.
namespace flowtest::restartcapture {
namespace {

constexpr uint16_t kRestart = 0x00F9;
constexpr const char* kSearchDialog = "Searching for Comm Units";
constexpr const char* kNotSaved = "The actual Comm Unit configuration has not been saved!";

// Where the user clicks.
enum class Target { FileMenu,
                    OtherStation,
                    LinkInstrumentButton };

struct CaptureRow {
    const char* name;
    Target target;
};

void PrintTo(const CaptureRow& row, std::ostream* os) { *os << row.name; }

class RestartCapture : public ProgramFlow, public ::testing::WithParamInterface<CaptureRow> {
protected:
    std::string MachineSettings() const override { return ProgramFlow::MachineSettings() + kFullAccess; }

    void TearDown() override {
        scope.clock.SetCallback({});
        CloseMenus();
        ProgramFlow::TearDown();
    }

    // Both stations linked, the pair's loaded and active, the module-data window on it.
    void TwoStations() {
        ASSERT_TRUE(StartProgram());
        LinkInstrument(1, 2);
        one = StationAt(1);
        pair = StationAt(2);
        ASSERT_NE(one, nullptr);
        ASSERT_NE(pair, nullptr);
        Select(pair->GetHead());
        LoadAll();
        List()->SendMessage(WM_COMMAND, ui::ID_EDIT_MODUL_DATA, 0);
        Pump();
        ASSERT_EQ(Frame()->GetActiveModulList(), pair);
        // Link Instrument, once started, asks to save the loaded station (No), then searches.
        ui.AnswerBox(kNotSaved, IDNO, true);
        ui.CancelDialog(kSearchDialog, &searches, true);
        ui.boxes.clear();
        ui.unexpected.clear();
    }

    // The user clicks the target: at once, or read when the program's loop next runs.
    void Click(Target target, bool later) {
        const auto click = [later](auto window, CPoint point) {
            return later ? plat::ClickWithPointerLater(window, point, plat::PointerButton::Left)
                         : plat::ClickWithPointer(window, point, plat::PointerButton::Left);
        };
        CRect rect;
        QWidget* bar = nullptr;
        switch (target) {
            case Target::FileMenu: {
                auto* menus = plat::FindWindowRec(Frame()->m_hWnd)->widget->findChild<QMenuBar*>();
                rect = ActionRect(menus, "&File");
                bar = menus;
                break;
            }
            case Target::OtherStation: {
                CTreeCtrl& tree = Tree()->GetTreeCtrl();
                ASSERT_TRUE(tree.GetItemRect(Tree()->FindItemOfObject(one->GetHead()), &rect, TRUE));
                ASSERT_TRUE(click(Tree()->m_hWnd, rect.CenterPoint()));
                return;
            }
            case Target::LinkInstrumentButton: {
                auto* tools = qobject_cast<QToolBar*>(plat::FindWindowRec(Frame()->m_wndToolBar.m_hWnd)->widget.data());
                rect = ActionRect(tools, "Link Instrument");
                bar = tools;
                break;
            }
        }
        ASSERT_FALSE(rect.IsRectEmpty()) << "the bar shows no such item";
        ASSERT_TRUE(click(bar, rect.CenterPoint()));
    }
    // Where the bar (a menu bar, a toolbar) shows the action of that text; empty when it shows none.
    template <class Bar>
    static CRect ActionRect(Bar* bar, const char* text) {
        CRect rect;
        if (bar == nullptr) return rect;
        for (QAction* action : bar->actions()) {
            if (action->text() != text) continue;
            const QRect r = bar->actionGeometry(action);
            rect = CRect(r.left(), r.top(), r.right() + 1, r.bottom() + 1);
        }
        return rect;
    }

    // What the click did, as the user sees it.
    bool Acted(Target target) const {
        switch (target) {
            case Target::FileMenu:
                return QApplication::activePopupWidget() != nullptr;
            case Target::OtherStation:
                return Frame()->GetActiveModulList() == one;
            case Target::LinkInstrumentButton:
                return searches > 0;
        }
        return false;
    }

    static void CloseMenus() {
        for (int i = 0; i < 5 && QApplication::activePopupWidget() != nullptr; ++i) {
            QApplication::activePopupWidget()->close();
            QCoreApplication::processEvents();
        }
    }

    // The restart of the pair's primary unit; `inTheWait` runs once while the program waits for
    // the unit to come back (the restart command has reached it).
    void Restart(const std::function<void()>& inTheWait) {
        sim.ClearJournal();
        bool done = false;
        scope.clock.SetCallback([&](uint64_t) {
            if (done || sim.Commands().empty() || sim.Commands().back().word != kRestart) return;
            done = true;
            inTheWait();
        });
        Select(pair->GetHead());
        ASSERT_TRUE(Enabled(comm::ID_RESTART_PRIMARY));
        Command(comm::ID_RESTART_PRIMARY);
        scope.clock.SetCallback({});
        ASSERT_TRUE(done) << "the restart reached the unit";
        EXPECT_TRUE(ui.boxes.empty()) << "back in data exchange: " << ::testing::PrintToString(ui.boxes);
        EXPECT_EQ(plat::WaitCursorCount(), 0);
    }

    CModulList* one = nullptr;
    CModulList* pair = nullptr;
    int searches = 0;
};

TEST_P(RestartCapture, AClickDuringTheWaitActsNowhere) {
    const Target target = GetParam().target;
    TwoStations();
    if (HasFatalFailure()) return;
    for (const bool later : {false, true}) {
        SCOPED_TRACE(later ? "made in the wait, read after it" : "made and read in the wait");
        CloseMenus();
        searches = 0;
        int cursor = -1;
        Restart([&] {
            cursor = plat::WaitCursorCount();
            Click(target, later);
        });
        EXPECT_EQ(cursor, 1) << "the wait cursor shows when the user clicks";
        Pump();
        EXPECT_FALSE(Acted(target));
        EXPECT_EQ(Frame()->GetActiveModulList(), pair);
        EXPECT_TRUE(ui.unexpected.empty()) << ::testing::PrintToString(ui.unexpected);
    }
    // After the wait the same click acts.
    CloseMenus();
    Restart([] {});
    Pump(100);
    Click(target, true);
    Pump();
    EXPECT_TRUE(Acted(target)) << ::testing::PrintToString(ui.events);
    CloseMenus();
}

// "Store all" on the pair, which runs on both lines: after the restart the program waits, with its
// wait message, until both units hold the same parameters. The same clicks meanwhile act nowhere.
class ReconciliationCapture : public RestartCapture {
protected:
    // Store all; `inTheWait` runs once while the program waits for the pair to reconcile.
    void StoreAll(const std::function<void()>& inTheWait) {
        bool done = false;
        scope.clock.SetCallback([&](uint64_t) {
            if (done || Frame()->GetWaitMessage() == nullptr) return;
            done = true;
            inTheWait();
        });
        Select(pair->GetHead());
        ui.boxes.clear();
        ui.AnswerBox(comm::texts::kRestartAfterDownload, IDOK);
        Command(comm::ID_STORE_ALL);
        scope.clock.SetCallback({});
        ASSERT_TRUE(done) << "the program waited for the pair to reconcile";
        // Only the question before the restart: the pair reconciled in time.
        EXPECT_EQ(ui.boxes, std::vector<std::string>{comm::texts::kRestartAfterDownload});
        EXPECT_EQ(Frame()->GetWaitMessage(), nullptr);
        EXPECT_EQ(plat::WaitCursorCount(), 0);
        EXPECT_EQ(::GetCapture(), nullptr);
    }
};

TEST_P(ReconciliationCapture, AClickDuringTheWaitAfterStoreAllActsNowhere) {
    const Target target = GetParam().target;
    TwoStations();
    if (HasFatalFailure()) return;
    // The pair runs on both lines (bus mode bits 0 and 1), as set in the comm unit's dialog.
    ASSERT_NE(pair->GetCommUnit(), nullptr);
    pair->GetCommUnit()->GetBkParameter1()->SetBus(3);
    for (const bool later : {false, true}) {
        SCOPED_TRACE(later ? "made in the wait, read after it" : "made and read in the wait");
        CloseMenus();
        searches = 0;
        bool captured = false;
        StoreAll([&] {
            captured = ::GetCapture() == Frame()->m_hWnd && plat::WaitCursorCount() > 0;
            Click(target, later);
        });
        EXPECT_TRUE(captured) << "the wait cursor shows and the main window has the capture";
        Pump();
        EXPECT_FALSE(Acted(target));
        EXPECT_EQ(Frame()->GetActiveModulList(), pair);
        EXPECT_TRUE(ui.unexpected.empty()) << ::testing::PrintToString(ui.unexpected);
    }
    // After the wait the same click acts.
    CloseMenus();
    StoreAll([] {});
    Pump(100);
    Click(target, true);
    Pump();
    EXPECT_TRUE(Acted(target)) << ::testing::PrintToString(ui.events);
    CloseMenus();
}

const auto kCaptureRows = ::testing::Values(CaptureRow{"FileMenu", Target::FileMenu},
                                            CaptureRow{"OtherStationInTheTree", Target::OtherStation},
                                            CaptureRow{"LinkInstrumentButton", Target::LinkInstrumentButton});
std::string RowName(const ::testing::TestParamInfo<CaptureRow>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Targets, RestartCapture, kCaptureRows, RowName);
INSTANTIATE_TEST_SUITE_P(Targets, ReconciliationCapture, kCaptureRows, RowName);

}  // namespace
}  // namespace flowtest::restartcapture
