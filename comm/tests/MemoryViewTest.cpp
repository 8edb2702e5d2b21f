// The DP-RAM/Flash viewer: its requests, ranges and the bytes it shows from the simulator.
#include "comm/MemoryView.h"
#include "comm/tests/OnlineFixture.h"

namespace onlinetest {
namespace {

using comm::CMemoryViewLogic;

// In flash the start address is (sector x 4 + block) x 16: sector 2, block 1 gives 9 x 16 = 144,
// and sector 63, block 3 gives 255 x 16 = 0x0FF0. The file number is the slot, with 0x0100 added
// for RAM, so RAM slot 64 becomes 0x0140.
TEST(MemoryView, RequestsAddressTheMemoryBySlotSectorAndBlock) {
    struct Case {
        BOOL ram;
        int slot, sector, block;
        Bytes request;
    };
    const std::vector<Case> cases = {
        {FALSE, 3, 2, 1, {5, 20, 7, 6, 0x00, 0x03, 0x00, 144, 0, 16}},
        {TRUE, 64, 0, 0, {5, 20, 7, 6, 0x01, 0x40, 0x00, 0x00, 0, 16}},
        {FALSE, 0, 63, 3, {5, 20, 7, 6, 0x00, 0x00, 0x0F, 0xF0, 0, 16}},
    };
    for (const Case& c : cases) {
        CMemoryViewLogic view(5, FALSE, 0x8001);
        view.SetRam(c.ram);
        const auto request = view.BuildRequest(c.slot, c.sector, c.block);
        EXPECT_EQ(Bytes(request.begin(), request.end()), c.request) << c.slot;
    }
    // Unit 255 is sent as 0.
    EXPECT_EQ(CMemoryViewLogic(255, FALSE, 0x8001).BuildRequest(1, 0, 0)[0], 0);
}

TEST(MemoryView, UnitChoiceRangesAndFilters) {
    CMemoryViewLogic primary(7, TRUE, 0x8001);
    EXPECT_TRUE(primary.IsPrimaryChosen());
    EXPECT_FALSE(primary.AreUnitButtonsEnabled());
    // The two low bits of the last argument tell which units can be chosen: 1 the primary, 2 the
    // secondary, 3 both. Only with both are the buttons enabled.
    CMemoryViewLogic secondary(7, TRUE, 0x8002);
    EXPECT_FALSE(secondary.IsPrimaryChosen());
    // The secondary unit's address has bit 7 set: 7 + 0x80 = 0x87.
    EXPECT_EQ(secondary.GetUnit(), 0x87);
    EXPECT_TRUE(CMemoryViewLogic(7, TRUE, 0x8003).AreUnitButtonsEnabled());

    // With no bit set the choice falls back to the primary unit.
    CMemoryViewLogic view(7, FALSE, 0);
    EXPECT_TRUE(view.IsPrimaryChosen());
    view.SetRam(FALSE);
    int low = 0;
    int high = 0;
    view.SlotRange(low, high);
    EXPECT_EQ(CMemoryViewLogic::RangeMessage(50, low, high), "Please enter a number between 0 and 48.");
    // The upper limit itself is accepted, and an empty message means the number is in range.
    EXPECT_EQ(CMemoryViewLogic::RangeMessage(48, low, high), "");
    EXPECT_EQ(view.SlotRangeText(), "0..48");
    EXPECT_EQ(view.SectorRangeText(0), "0..63");
    // The sector range depends on the slot: slot 0 has 64 sectors, slot 2 has 8.
    EXPECT_EQ(view.SectorRangeText(2), "0..7");
    view.SetRam(TRUE);
    EXPECT_EQ(view.SlotRangeText(), "1..64");
    EXPECT_EQ(view.SectorRangeText(0), "0..7");
    EXPECT_FALSE(view.AreSectorAndBlockEnabled());
    // Letters are dropped and the result ends after three digits, so the 4 is lost.
    EXPECT_EQ(CMemoryViewLogic::FilterDigits("1a2b34"), "123");
    // With the second argument set, the digits 5 and 7 are dropped as well.
    EXPECT_EQ(CMemoryViewLogic::FilterDigits("1572", true), "12");
}

class MemoryViewRead : public OnlineFixture {
protected:
    void SetUp() override {
        OnlineFixture::SetUp();
        stationsim::StationSpec layout;
        layout.address = 5;
        ASSERT_TRUE(sim.AddStation(layout));
    }
};

TEST_F(MemoryViewRead, ShowsTheBytesReadAndNothingWhenTheReadFailed) {
    CMemoryViewLogic view(5, FALSE, 0x8001);
    view.SetRam(FALSE);
    ASSERT_TRUE(view.Read(*frame, TRUE, 3, 2, 1));
    // The simulator's flash pattern: file + record + i.
    CString expected;
    // The pattern starts at 3 + 144 = 147 = 0x93, so the first row shows 93 to 9a, grouped in
    // words of two bytes.
    for (int i = 0; i < 8; i += 2) {
        CString part;
        part.Format("%02x %02x    ", unsigned((0x0003 + 144 + i) & 0xFF), unsigned((0x0003 + 144 + i + 1) & 0xFF));
        expected += part;
    }
    EXPECT_EQ(view.Lines()[0], expected);
    EXPECT_EQ(view.GetSlotText(), "3");
    EXPECT_EQ(view.GetSectorText(), "2");
    EXPECT_EQ(view.GetBlockText(), "1");

    // Flash of slot 60 does not exist: the device refuses, the viewer shows nothing.
    EXPECT_FALSE(view.Read(*frame, TRUE, 60, 0, 0));
    // The view still held rows from the successful read, so empty rows prove that a failed read
    // clears old data.
    for (const CString& line : view.Lines()) EXPECT_TRUE(line.IsEmpty());
    EXPECT_TRUE(view.GetSlotText().IsEmpty());
}

}  // namespace
}  // namespace onlinetest
