// The address boxes of the control and the selection that fills them: the box rules as a person
// types, and a row of the device list chosen.
#include <algorithm>
#include <functional>

#include "ipAssign/QelZunIPAdmin.h"
#include "ipAssign/tests/ScanFixture.h"
#include "platform/ui/EditCtrl.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/WaitCursor.h"
#include "testing/platform/PointerInput.h"
#include "testing/platform/ScriptedMessageBoxes.h"

namespace {

using ipassign::testing::BoxTest;
using ipassign::testing::Ip;
using ipassign::testing::ScriptedScanner;

// The first octet of both new-address rows is capped at 224, the other boxes tried here at 255. A
// higher number is replaced by the cap with one beep, so 300 becomes 224 in the first box and 255
// in the second. A value equal to the cap stays without a beep. The cap is not the final check:
// 224 stands in the box but is still refused as a device address when the assignment starts.
TEST_F(BoxTest, NewValueBoxesKeepTheirRangeWithABeep) {
    using namespace ipassign;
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
        // The beep counter is a running total, so each case compares the difference from its own
        // start.
        const int before = plat::MessageBeepCount();
        Type(c.id, c.typed);
        EXPECT_EQ(Box(c.id), c.shown);
        EXPECT_EQ(plat::MessageBeepCount() - before, c.beeps);
    }
}

// The expected octet keeps the lowest set bit of the typed one and sets every bit above it: 200 is
// 11001000, its lowest set bit is 8, which gives 11111000 or 248. Likewise 96 gives 224 and 1
// gives 255. 0 has no set bit and stays 0, and values that are already mask octets pass without a
// beep.
TEST_F(BoxTest, LeavingAMaskBoxMakesItAMaskOctet) {
    using namespace ipassign;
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
        // Counted after the typing, so that only a beep caused by leaving the box is measured.
        const int before = plat::MessageBeepCount();
        // The box must hold the focus first, otherwise moving to the gateway box would not count
        // as leaving it.
        driver.Focus(IDC_TXTNEWSNM + 2);
        driver.Focus(IDC_TXTNEWGW);
        EXPECT_EQ(Box(IDC_TXTNEWSNM + 2), c.shown);
        EXPECT_EQ(plat::MessageBeepCount() - before, c.beeps);
    }
}

// Characters that are not hex digits are dropped and letters become capitals. The button follows
// the box edited last, not the state of all boxes together.
TEST_F(BoxTest, MacBoxesTakeHexDigitsAndSwitchAssignByMac) {
    using namespace ipassign;
    ASSERT_TRUE(InitWithHost());
    EXPECT_FALSE(Enabled(IDC_CMDASSIGNBYMAC));
    Type(IDC_TXTMAC0 + 4, "1g");
    EXPECT_EQ(Box(IDC_TXTMAC0 + 4), "1");
    EXPECT_TRUE(Enabled(IDC_CMDASSIGNBYMAC));
    Type(IDC_TXTMAC0 + 5, "ab");
    EXPECT_EQ(Box(IDC_TXTMAC0 + 5), "AB");
    // The refused character leaves this box empty, which turns the button off although the box
    // before it still holds 1.
    Type(IDC_TXTMAC0 + 5, "g");
    EXPECT_EQ(Box(IDC_TXTMAC0 + 5), "");
    EXPECT_FALSE(Enabled(IDC_CMDASSIGNBYMAC));
    Type(IDC_TXTNEWIP2_0 + 1, "");
    EXPECT_FALSE(Enabled(IDC_CMDASSIGNBYMAC));
    // One filled box is enough to turn the button on again: the octet cleared just before and the
    // last MAC box are still empty.
    Type(IDC_TXTNEWIP2_0 + 2, "7");
    EXPECT_TRUE(Enabled(IDC_CMDASSIGNBYMAC));
}

// The mask has as many low zero bits as the record's host bits: 9 clears the last octet and one
// bit of the third, giving 255.255.254.0. 32 and 0 are the two ends, where a plain 32-bit shift by
// the full width would be undefined.
TEST_F(BoxTest, ASelectionFillsCurrentAndNewBoxesFromTheSetupRecord) {
    using namespace ipassign;
    const struct {
        uint8_t hostBits;
        const char* mask;
    } cases[] = {{8, "255.255.255.0"}, {9, "255.255.254.0"}, {25, "254.0.0.0"}, {32, "0.0.0.0"}, {0, "255.255.255.255"}};
    ASSERT_TRUE(InitWithHost());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hostBits);
        // Drops the device of the previous case, so the scan finds just one. No row is clicked
        // here: the boxes are filled by the scan's own selection.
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
    using namespace ipassign;
    AddDevice("10.0.0.5", Ip(10, 0, 0, 5), "4D", 5, 1, 8, Ip(10, 0, 0, 1));
    AddDevice("10.0.0.6", Ip(10, 0, 0, 6), "4D", 6);
    // Senders and records belong together by position, so both lose their last entry, the one of
    // the device added last.
    scanner_->passes[0xF8].senders.pop_back();  // 10.0.0.6 sends no setup record
    scanner_->passes[0xF8].records.pop_back();
    ASSERT_TRUE(InitWithHost());
    Scan();
    ASSERT_EQ(Column(2), (std::vector<std::string>{"10.0.0.5", "10.0.0.6"}));
    plat::DialogDriver driver(&Ctl());
    driver.SelectCells(IDC_CTRLGRID, 2, 2, 2, 2);
    // Four empty octets joined by dots.
    EXPECT_EQ(Boxes(IDC_TXTIP1), "...");
    EXPECT_EQ(Boxes(IDC_TXTNEWIP), "...");
    EXPECT_FALSE(Enabled(IDC_CMDASSIGN));
    driver.SelectCells(IDC_CTRLGRID, 1, 3, 1, 3);
    EXPECT_EQ(Boxes(IDC_TXTIP1), "10.0.0.5");
    EXPECT_EQ(Boxes(IDC_TXTNEWGW), "10.0.0.1");
    EXPECT_TRUE(Enabled(IDC_CMDASSIGN));
    // The click was on column 3, so an end column of 4 shows that the selection was widened beyond
    // the clicked cell.
    EXPECT_EQ(Ctl().Grid().GetColSel(), 4) << "the whole row";
}

// A box selects its whole text when it gets the focus, by a mouse click too: what is typed then
// replaces the text ("192" into "10" gives "192", not "101"). The boxes of the current values and
// the first four MAC boxes are locked and drawn grey; the boxes one types into are white.
TEST_F(BoxTest, AClickIntoABoxSelectsItsTextAndLockedBoxesAreGrey) {
    using namespace ipassign;
    ASSERT_TRUE(InitWithHost());
    plat::DialogDriver driver(&Ctl());
    const struct {
        int id;
        int tab;
        const char* before;
        const char* typed;
    } cases[] = {
        {IDC_TXTNEWIP, 0, "10", "192"},        {IDC_TXTNEWSNM + 1, 0, "10", "255"},   {IDC_TXTNEWGW + 3, 0, "10", "192"},
        {IDC_TXTNEWIP2_0 + 1, 1, "10", "192"}, {IDC_TXTMAC0 + 4, 1, "12", "AB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        driver.Select(IDC_SSTAB, c.tab);
        // Takes the focus away from the box, so that the click below is what brings it there.
        driver.Focus(IDC_CMDSCAN);
        Ctl().SetDlgItemText(c.id, c.before);
        CWnd* box = Ctl().GetDlgItem(c.id);
        CRect rect;
        box->GetClientRect(&rect);
        // Near the right edge the click lands beyond the short text, where an ordinary edit
        // control would only set the caret at the end and the typed text would be added to the
        // old.
        ASSERT_TRUE(plat::ClickWithPointer(box->m_hWnd, CPoint(rect.right - 4, rect.CenterPoint().y), plat::PointerButton::Left));
        driver.Type(c.id, c.typed);
        EXPECT_EQ(Box(c.id), c.typed);
    }

    // The colour inside each box, beside its (now empty) text.
    const auto inside = [&](int id) {
        // Emptied so that the pixel in the middle is background and not part of a digit. The text
        // is not put back, so this runs after the typing cases.
        Ctl().SetDlgItemText(id, "");
        CWnd* box = Ctl().GetDlgItem(id);
        CRect rect;
        box->GetClientRect(&rect);
        return plat::WindowPixel(box->m_hWnd, CPoint(rect.CenterPoint().x, rect.CenterPoint().y));
    };
    constexpr COLORREF kWhite = RGB(255, 255, 255);
    driver.Select(IDC_SSTAB, 0);
    // The grey is taken from one locked box and the others are compared with it, so no fixed
    // colour value is assumed.
    const COLORREF locked = inside(IDC_TXTIP1);
    EXPECT_NE(locked, kWhite);
    // A failed pixel read would also differ from white, so it is ruled out separately.
    EXPECT_NE(locked, plat::kNoPixel);
    for (int i = 0; i < 4; ++i) {
        for (int id : {IDC_TXTIP1, IDC_TXTSNM, IDC_TXTGW}) EXPECT_EQ(inside(id + i), locked) << id + i;
        for (int id : {IDC_TXTNEWIP, IDC_TXTNEWSNM, IDC_TXTNEWGW}) EXPECT_EQ(inside(id + i), kWhite) << id + i;
    }
    // The MAC boxes and the second address row are on the other tab, which has to be in front
    // before their pixels are read.
    driver.Select(IDC_SSTAB, 1);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(inside(IDC_TXTMAC0 + i), i < 4 ? locked : kWhite) << i;
    for (int i = 0; i < 4; ++i) EXPECT_EQ(inside(IDC_TXTNEWIP2_0 + i), kWhite) << i;
}

}  // namespace
