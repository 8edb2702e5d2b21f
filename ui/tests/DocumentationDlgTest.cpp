// The documentation dialog as a person works it: lists, the shared scroll bar, a row edit,
// "&Update Actual Row" and "&Done"; a screenshot for a person to look at.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "testing/platform/DlgTestSupport.h"
#include "ui/DocumentationDlg.h"
#include "ui/tests/PrintTestSupport.h"

namespace {

using qz::testing::CStandInModul;
using qz::testing::PrintStation;

class DocumentationDlgTest : public testing::Test {
protected:
    dlgtest::WindowScope scope;
    dlgtest::WindowMessageBoxes windowBoxes;
    plat::ScriptedUi ui{dlgtest::Fail()};
};

TEST_F(DocumentationDlgTest, ListsScrollTogetherAndDoneStoresTheColumn) {
    using namespace ui;
    PrintStation station(8105, 16);
    CStandInModul& counter = station.Add(3, 1108);  // 16 terminals
    counter.SetTagNo("LS-300");
    station.Add(9, 1101).SetTagNo("LS-900");
    const std::string path = (qz::testing::TestOutputDir("ui") / "documentation-dialog.png").string();
    ui.OnDialog([&](plat::DialogDriver& d) {
        EXPECT_EQ(d.Caption(), "Documentation");
        const auto rows = d.Items(IDC_DOC_MODULES);
        ASSERT_EQ(rows.size(), 16u);
        EXPECT_EQ(rows[2], " 3:\tLS-300\t1108");
        EXPECT_EQ(d.Selection(IDC_DOC_MODULES), 2);
        EXPECT_EQ(d.Items(IDC_DOC_CONNECTOR).size(), 16u);
        EXPECT_TRUE(d.IsVisible(IDC_DOC_SCROLL));
        EXPECT_FALSE(d.IsVisible(IDC_DOC_LOGO_OPTION));
        EXPECT_EQ(d.Text(IDC_DOC_PROJECT), "Tank farm");

        d.Scroll(IDC_DOC_SCROLL, SB_PAGEDOWN);
        EXPECT_EQ(d.Position(IDC_DOC_SCROLL), 7);
        d.Select(IDC_DOC_WIRE_NO, 7);
        for (int id : {IDC_DOC_CONNECTOR, IDC_DOC_CABLE_FROM, IDC_DOC_CABLE_NAME, IDC_DOC_DESCRIPTION}) {
            EXPECT_EQ(d.Selection(id), 7) << id;
        }
        EXPECT_EQ(d.Text(IDC_DOC_EDIT_WIRE_NO), "");
        d.SetText(IDC_DOC_EDIT_WIRE_NO, "100");
        d.Click(IDC_DOC_UPDATE_ROW);
        EXPECT_EQ(d.Items(IDC_DOC_WIRE_NO)[0], "93");
        EXPECT_EQ(d.Items(IDC_DOC_WIRE_NO)[15], "108");
        EXPECT_TRUE(d.Screenshot(path));

        d.Select(IDC_DOC_MODULES, 4);  // an empty slot
        EXPECT_FALSE(d.IsEnabled(IDC_DOC_UPDATE_ROW));
        EXPECT_FALSE(d.IsVisible(IDC_DOC_SCROLL));
        d.Click(IDOK);
    });
    EXPECT_EQ(RunDocumentationDialog(nullptr, &station.list), IDOK);
    EXPECT_EQ(std::string(counter.GetWireNo()[0]), "93");
    EXPECT_EQ(std::string(counter.GetWireNo()[15]), "108");
    EXPECT_EQ(ui.PendingHandlers(), 0u);
}

// The five terminal lists show the same rows side by side however the user moves: keys in any
// list (past the last row shown, a page, the end, back up past the first), the wheel over a
// list, the dialog's scroll bar and a click on a row below the ones shown. After each move every
// list has the same top row and the same row chosen, the chosen row is shown whole after a key or
// a click, and the scroll bar stands at the top row (within its range).
TEST_F(DocumentationDlgTest, TheListsStayInStepHoweverTheUserMoves) {
    using namespace ui;
    PrintStation station(8105, 8);
    CStandInModul& modul = station.Add(1, 1108);  // 16 terminals
    modul.SetTagNo("LS-104");
    const int lists[] = {IDC_DOC_CONNECTOR, IDC_DOC_CABLE_FROM, IDC_DOC_CABLE_NAME, IDC_DOC_WIRE_NO,
                         IDC_DOC_DESCRIPTION};
    using Move = std::function<void(plat::DialogDriver&)>;
    auto keys = [](int id, UINT vk, int times) {
        return [=](plat::DialogDriver& d) {
            for (int i = 0; i < times; ++i) d.Key(id, vk);
        };
    };
    const struct {
        const char* what;
        Move move;
        int chosen;  // the row chosen after the move
        int top;     // -1: any, the same in every list
        bool shown;  // the chosen row is in view
    } steps[] = {
        {"Down past the last row shown", keys(IDC_DOC_CONNECTOR, VK_DOWN, 7), 7, 2, true},
        {"Down once more", keys(IDC_DOC_CONNECTOR, VK_DOWN, 1), 8, 3, true},
        {"PageDown in the cable names", keys(IDC_DOC_CABLE_NAME, VK_NEXT, 1), -1, -1, true},
        {"End in the descriptions", keys(IDC_DOC_DESCRIPTION, VK_END, 1), 15, 10, true},
        {"Up past the first row shown", keys(IDC_DOC_WIRE_NO, VK_UP, 7), 8, 8, true},
        {"the wheel over the cable-from list, down", [](plat::DialogDriver& d) { d.Wheel(IDC_DOC_CABLE_FROM, -1); },
         8, 10, false},
        {"the wheel over the connectors, up", [](plat::DialogDriver& d) { d.Wheel(IDC_DOC_CONNECTOR, 2); }, 8, 4,
         true},
        {"the scroll bar, a line down", [](plat::DialogDriver& d) { d.Scroll(IDC_DOC_SCROLL, SB_LINEDOWN); }, 8, 5,
         true},
        {"a click on the row below the ones shown", [](plat::DialogDriver& d) { d.Select(IDC_DOC_CONNECTOR, 11); },
         11, 6, true},
        {"the scroll bar, to the top", [](plat::DialogDriver& d) { d.Scroll(IDC_DOC_SCROLL, SB_TOP); }, 11, 0,
         false},
        {"Down from a row out of view", keys(IDC_DOC_CABLE_FROM, VK_DOWN, 1), 12, 7, true},
    };
    ui.OnDialog([&](plat::DialogDriver& d) {
        d.Select(IDC_DOC_CONNECTOR, 0);
        for (const auto& s : steps) {
            SCOPED_TRACE(s.what);
            s.move(d);
            plat::DispatchPending();
            const int chosen = d.Selection(IDC_DOC_CONNECTOR);
            const int top = static_cast<CListBox*>(d.Window()->GetDlgItem(IDC_DOC_CONNECTOR))->GetTopIndex();
            if (s.chosen >= 0) {
                EXPECT_EQ(chosen, s.chosen);
            }
            if (s.top >= 0) {
                EXPECT_EQ(top, s.top);
            }
            for (int id : lists) {
                EXPECT_EQ(d.Selection(id), chosen) << id;
                EXPECT_EQ(static_cast<CListBox*>(d.Window()->GetDlgItem(id))->GetTopIndex(), top) << id;
                if (s.shown) {
                    EXPECT_TRUE(d.ItemShownWhole(id, chosen)) << id;
                }
            }
            EXPECT_EQ(d.Position(IDC_DOC_SCROLL), std::min(top + 1, 10));  // its range is 1 .. rows - 6
        }
        d.Click(IDCANCEL);
    });
    EXPECT_EQ(RunDocumentationDialog(nullptr, &station.list), IDCANCEL);
}

// Every text of the dialog goes into the station file (Windows-1252): one holding a character
// the code page lacks is refused, naming it, wherever the text would be taken (Done, another
// terminal row, another module, "&Update Actual Row"), and everything stays as it was; the code
// page's own characters beyond ASCII are taken.
TEST_F(DocumentationDlgTest, TextsTheStationFileCannotHoldAreRefusedWhereverTheyWouldBeTaken) {
    using namespace ui;
    const std::string refusal =
        "The text holds the character \"\u0394\" (U+0394), which the file cannot store.\n"
        "Use letters, digits and the signs of Western European languages only.";
    const char* kept = "\u00E4\u00B5\u00B0\u20AC";
    const struct {
        const char* name;
        int id;
        std::function<CString(CStandInModul&, CModul&)> value;
        bool rowEdit;  // taken also with another row, another module and "&Update Actual Row"
    } fields[] = {
        {"project", IDC_DOC_PROJECT, [](CStandInModul&, CModul& unit) { return unit.GetProjectName(); }, false},
        {"cable type", IDC_DOC_CABLE_TYPE, [](CStandInModul&, CModul& unit) { return unit.GetCable(); }, false},
        {"cable from", IDC_DOC_EDIT_CABLE_FROM, [](CStandInModul& m, CModul&) { return m.GetCableFrom()[0]; }, true},
        {"cable name", IDC_DOC_EDIT_CABLE_NAME, [](CStandInModul& m, CModul&) { return m.GetCableName()[0]; }, true},
        {"description", IDC_DOC_EDIT_DESCRIPTION, [](CStandInModul& m, CModul&) { return m.GetCableDescription()[0]; },
         true},
        {"wire number", IDC_DOC_EDIT_WIRE_NO, [](CStandInModul& m, CModul&) { return m.GetWireNo()[0]; }, true},
    };
    for (const auto& field : fields) {
        SCOPED_TRACE(field.name);
        PrintStation station(8105, 16);
        CStandInModul& modul = station.Add(3, 1108);
        station.Add(9, 1101);
        modul.ClearModified();
        const CString before = field.value(modul, *station.unit);
        std::vector<std::string> refusals;
        ui.OnDialog([&](plat::DialogDriver& d) {
            const auto refused = [&](const std::function<void()>& leave) {
                ui.OnMessageBox([&](plat::MessageBoxDriver& box) {
                    refusals.push_back(box.Text().Str());
                    box.Press(IDOK);
                });
                leave();
                EXPECT_TRUE(d.IsOpen());
                const CWnd* focus = CWnd::GetFocus();
                EXPECT_EQ(focus != nullptr ? focus->GetDlgCtrlID() : 0, field.id);
                EXPECT_EQ(d.Selection(IDC_DOC_MODULES), 2);
            };
            d.Focus(field.id);
            d.SetText(field.id, "\u0394P-1");  // within the wire number's five characters
            refused([&] { d.Click(IDOK); });
            if (field.rowEdit) {
                refused([&] { d.Select(IDC_DOC_CABLE_NAME, 4); });
                EXPECT_EQ(d.Selection(IDC_DOC_CABLE_NAME), 0);
                EXPECT_EQ(d.Selection(IDC_DOC_CONNECTOR), 0);
                refused([&] { d.Select(IDC_DOC_MODULES, 8); });
                refused([&] { d.Click(IDC_DOC_UPDATE_ROW); });
                EXPECT_EQ(d.Items(field.id == IDC_DOC_EDIT_WIRE_NO ? IDC_DOC_WIRE_NO : IDC_DOC_CONNECTOR).size(), 16u);
            }
            d.Click(IDCANCEL);
        });
        EXPECT_EQ(RunDocumentationDialog(nullptr, &station.list), IDCANCEL);
        EXPECT_EQ(refusals, std::vector<std::string>(field.rowEdit ? 4 : 1, refusal));
        EXPECT_EQ(field.value(modul, *station.unit), before);
        EXPECT_FALSE(modul.IsModified());

        ui.OnDialog([&](plat::DialogDriver& d) {
            d.Focus(field.id);
            d.SetText(field.id, kept);
            d.Click(IDOK);
        });
        EXPECT_EQ(RunDocumentationDialog(nullptr, &station.list), IDOK);
        EXPECT_EQ(field.value(modul, *station.unit), kept);
    }
    EXPECT_EQ(ui.PendingHandlers(), 0u);
}

TEST_F(DocumentationDlgTest, OnlyTheCommUnitEndsAtOnce) {
    using namespace ui;
    PrintStation station(8105, 8);
    EXPECT_EQ(RunDocumentationDialog(nullptr, &station.list), IDCANCEL);
}

}  // namespace
