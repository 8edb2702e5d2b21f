// The documentation dialog as a person works it: lists, the shared scroll bar, a row edit,
// "&Update Actual Row" and "&Done"; a screenshot for a person to look at.
#include <gtest/gtest.h>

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

TEST_F(DocumentationDlgTest, OnlyTheCommUnitEndsAtOnce) {
    PrintStation station(8105, 8);
    EXPECT_EQ(RunDocumentationDialog(nullptr, &station.list), IDCANCEL);
}

}  // namespace
