// The address boxes of the control and the selection that fills them: the box rules as a person
// types, and a row of the device list chosen.
#include <algorithm>
#include <functional>

#include "ipAssign/QelZunIPAdmin.h"
#include "ipAssign/tests/ScanFixture.h"
#include "platform/ui/EditCtrl.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/WaitCursor.h"
#include "testing/platform/ScriptedMessageBoxes.h"

namespace {

using namespace ipassign;
using ipassign::testing::BoxTest;
using ipassign::testing::Ip;
using ipassign::testing::ScriptedScanner;

TEST_F(BoxTest, NewValueBoxesKeepTheirRangeWithABeep) {
    ASSERT_TRUE(InitWithHost());
    const struct {
        int id;
        const char* typed;
        const char* shown;
        int beeps;
    } cases[] = {
        {IDC_TXTNEWIP, "300", "224", 1},      {IDC_TXTNEWIP, "224", "224", 0},    {IDC_TXTNEWIP + 1, "300", "255", 1},
        {IDC_TXTNEWIP + 3, "255", "255", 0},  {IDC_TXTNEWSNM, "256", "255", 1},   {IDC_TXTNEWGW + 2, "999", "255", 1},
        {IDC_TXTNEWIP2_0, "225", "224", 1},   {IDC_TXTNEWIP2_0 + 3, "300", "255", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.id) + " " + c.typed);
        const int before = plat::MessageBeepCount();
        Type(c.id, c.typed);
        EXPECT_EQ(Box(c.id), c.shown);
        EXPECT_EQ(plat::MessageBeepCount() - before, c.beeps);
    }
}

TEST_F(BoxTest, LeavingAMaskBoxMakesItAMaskOctet) {
    ASSERT_TRUE(InitWithHost());
    const struct {
        const char* typed;
        const char* shown;
        int beeps;
    } cases[] = {{"200", "248", 1}, {"255", "255", 0}, {"128", "128", 0}, {"0", "0", 0}, {"1", "255", 1}, {"96", "224", 1}};
    plat::DialogDriver driver(&Ctl());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        Type(IDC_TXTNEWSNM + 2, c.typed);
        const int before = plat::MessageBeepCount();
        driver.Focus(IDC_TXTNEWSNM + 2);
        driver.Focus(IDC_TXTNEWGW);
        EXPECT_EQ(Box(IDC_TXTNEWSNM + 2), c.shown);
        EXPECT_EQ(plat::MessageBeepCount() - before, c.beeps);
    }
}

TEST_F(BoxTest, MacBoxesTakeHexDigitsAndSwitchAssignByMac) {
    ASSERT_TRUE(InitWithHost());
    EXPECT_FALSE(Enabled(IDC_CMDASSIGNBYMAC));
    Type(IDC_TXTMAC0 + 4, "1g");
    EXPECT_EQ(Box(IDC_TXTMAC0 + 4), "1");
    EXPECT_TRUE(Enabled(IDC_CMDASSIGNBYMAC));
    Type(IDC_TXTMAC0 + 5, "ab");
    EXPECT_EQ(Box(IDC_TXTMAC0 + 5), "AB");
    Type(IDC_TXTMAC0 + 5, "g");
    EXPECT_EQ(Box(IDC_TXTMAC0 + 5), "");
    EXPECT_FALSE(Enabled(IDC_CMDASSIGNBYMAC));
    Type(IDC_TXTNEWIP2_0 + 1, "");
    EXPECT_FALSE(Enabled(IDC_CMDASSIGNBYMAC));
    Type(IDC_TXTNEWIP2_0 + 2, "7");
    EXPECT_TRUE(Enabled(IDC_CMDASSIGNBYMAC));
}

TEST_F(BoxTest, ASelectionFillsCurrentAndNewBoxesFromTheSetupRecord) {
    const struct {
        uint8_t hostBits;
        const char* mask;
    } cases[] = {{8, "255.255.255.0"}, {9, "255.255.254.0"}, {25, "254.0.0.0"}, {32, "0.0.0.0"}, {0, "255.255.255.255"}};
    ASSERT_TRUE(InitWithHost());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hostBits);
        scanner_->passes.clear();
        AddDevice("192.168.1.10", Ip(192, 168, 1, 10), "4D", 1, 1, c.hostBits, Ip(192, 168, 1, 1));
        Scan();
        EXPECT_EQ(Boxes(IDC_TXTSNM), c.mask);
        EXPECT_EQ(Boxes(IDC_TXTNEWSNM), c.mask);
        EXPECT_EQ(Boxes(IDC_TXTGW), "192.168.1.1");
        EXPECT_EQ(Boxes(IDC_TXTNEWGW), "192.168.1.1");
        EXPECT_EQ(Boxes(IDC_TXTNEWIP), "192.168.1.10");
    }
    // Clearing one new-address box turns Assign off; typing into another turns it on again.
    EXPECT_TRUE(Enabled(IDC_CMDASSIGN));
    Type(IDC_TXTNEWIP + 3, "");
    EXPECT_FALSE(Enabled(IDC_CMDASSIGN));
    Type(IDC_TXTNEWIP + 1, "168");
    EXPECT_TRUE(Enabled(IDC_CMDASSIGN));
}

TEST_F(BoxTest, AClickOnARowSelectsItsDeviceAndOneWithoutSetupRecordClearsTheBoxes) {
    AddDevice("10.0.0.5", Ip(10, 0, 0, 5), "4D", 5, 1, 8, Ip(10, 0, 0, 1));
    AddDevice("10.0.0.6", Ip(10, 0, 0, 6), "4D", 6);
    scanner_->passes[0xF8].senders.pop_back();  // 10.0.0.6 sends no setup record
    scanner_->passes[0xF8].records.pop_back();
    ASSERT_TRUE(InitWithHost());
    Scan();
    ASSERT_EQ(Column(2), (std::vector<std::string>{"10.0.0.5", "10.0.0.6"}));
    plat::DialogDriver driver(&Ctl());
    driver.SelectCells(IDC_CTRLGRID, 2, 2, 2, 2);
    EXPECT_EQ(Boxes(IDC_TXTIP1), "...");
    EXPECT_EQ(Boxes(IDC_TXTNEWIP), "...");
    EXPECT_FALSE(Enabled(IDC_CMDASSIGN));
    driver.SelectCells(IDC_CTRLGRID, 1, 3, 1, 3);
    EXPECT_EQ(Boxes(IDC_TXTIP1), "10.0.0.5");
    EXPECT_EQ(Boxes(IDC_TXTNEWGW), "10.0.0.1");
    EXPECT_TRUE(Enabled(IDC_CMDASSIGN));
    EXPECT_EQ(Ctl().Grid().GetColSel(), 4) << "the whole row";
}

}  // namespace
