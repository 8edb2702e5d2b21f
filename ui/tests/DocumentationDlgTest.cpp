// The documentation dialog as a person works it: lists, the shared scroll bar, a row edit,
// "&Update Actual Row" and "&Done"; a screenshot for a person to look at.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "testing/platform/DlgTestSupport.h"
#include "ui/DocumentationDlg.h"
#include "ui/tests/PrintTestSupport.h"

namespace {

using namespace ui;
using qz::testing::CStandInModul;
using qz::testing::PrintStation;

class DocumentationDlgTest : public testing::Test {
protected:
    dlgtest::WindowScope scope;
    dlgtest::WindowMessageBoxes windowBoxes;
    plat::ScriptedUi ui{dlgtest::Fail()};
};

TEST_F(DocumentationDlgTest, ListsScrollTogetherAndDoneStoresTheColumn) {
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

// Every text of the dialog goes into the station file (Windows-1252): one holding a character
// the code page lacks is refused, naming it, wherever the text would be taken (Done, another
// terminal row, another module, "&Update Actual Row"), and everything stays as it was; the code
// page's own characters beyond ASCII are taken.
TEST_F(DocumentationDlgTest, TextsTheStationFileCannotHoldAreRefusedWhereverTheyWouldBeTaken) {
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
    PrintStation station(8105, 8);
    EXPECT_EQ(RunDocumentationDialog(nullptr, &station.list), IDCANCEL);
}

}  // namespace
