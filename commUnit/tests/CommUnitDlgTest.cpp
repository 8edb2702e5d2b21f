// The comm unit dialog as a person works it, by control id: initial values, the pages per bus,
// field filters and kill-focus checks, spin steps, the IP clamp, the apply routine, OK and
// Cancel, stand-alone and in the test frame.

#include "commUnit/CommUnitDialogs.h"
#include "commUnit/tests/CommUnitTestSupport.h"

namespace {

using namespace commUnit;
using cutest::Boxes;
using cutest::BuildStation;

class CommUnitDlgTest : public cutest::StandaloneTest {};

TEST_F(CommUnitDlgTest, ShowsTheCommUnitsValues) {
    CModulList station;
    CModul0* unit = BuildStation(station, 8105, FALSE, {{3}});
    unit->SetTagNo("PUMP-7");
    unit->SetProjectName("Plant");
    unit->SetPcBusAddress(17);
    unit->GetBkParameter1()->SetBusAddress(9);
    unit->SetBusTimeOut(0);
    unit->SetBusTimeRed(300);
    unit->SetIdentValue1(-1);
    ui.OnDialog([&](plat::DialogDriver& d) {
        EXPECT_EQ(d.Caption(), "Comm Unit Qel-8105");
        EXPECT_EQ(d.Text(IDC_CU_TAG), "PUMP-7");
        EXPECT_EQ(d.Text(IDC_CU_PROJECT), "Plant");
        EXPECT_EQ(d.Text(IDC_CU_SERVICE_BUS), "17");
        EXPECT_EQ(d.Text(IDC_CU_BUS_ADDRESS), "9");
        EXPECT_EQ(d.Text(IDC_CU_SERIAL_NO), "");
        EXPECT_EQ(d.Text(IDC_CU_TIMEOUT_RED), "1000") << "a stored 300 is below the range";
        EXPECT_EQ(d.Checked(IDC_CU_OUTPUT_TIMEOUT), BST_UNCHECKED);
        EXPECT_EQ(d.Items(IDC_CU_TAB).size(), 6u);
        EXPECT_EQ(d.Items(IDC_CU_TAB)[4], "Profibus");
        EXPECT_TRUE(d.IsVisible(IDC_CU_BACKPLANE));
        EXPECT_FALSE(d.IsVisible(IDC_CU_SERVICE_BUS));
        EXPECT_TRUE(d.IsVisible(IDC_CU_EXTENDED));
        const auto pages = plat::ScreenshotPages(d, IDC_CU_TAB, (cutest::OutputDir() / "CommUnitDlg").string());
        EXPECT_EQ(pages.size(), 6u);
        d.Click(IDCANCEL);
    });
    CCommUnitDlg dlg(nullptr, &station, unit, IDOK, TRUE);
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}

}  // namespace
