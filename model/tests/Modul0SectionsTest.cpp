// The comm unit's data sections: the bytes of each section as encoded, what decoding takes from
// them, the sections a device can send that the comm unit refuses, the device-function table,
// and the synchronous read of all sections over the test frame's DPV1 channel.
#include <memory>
#include <string>
#include <vector>

#include "model/BkParameter.h"
#include "model/DeviceFunctions.h"
#include "model/Modul0.h"
#include "model/tests/ModulStoreTestSupport.h"

namespace storetest {
namespace {

using Section = std::vector<uint8_t>;

// The section argument is one running number: 0 to 3 give slot 0 with index 0 to 3, and 4 and 5
// give slot 49 (0x31) with index 0 and 1. The holder takes the returned array, and the bytes are
// copied out before it goes out of scope.
Section Encode(CModul0& unit, int section) {
    qz::testing::SafeArrayPtr data(unit.EncodeDataSection(section));
    return qz::testing::Bytes(data.get());
}

// The same -1 is passed for each kind of section, so the unit has to tell them apart by the slot
// and index in bytes 0 and 1. That is why a test can feed it bytes with a foreign header and
// expect a refusal.
HRESULT Decode(CModul0& unit, const Section& bytes) {
    qz::testing::SafeArrayPtr data(qz::testing::NewByteArray(bytes));
    return unit.DecodeDataSection(-1, data.get());
}

// A section of 64 zero bytes with its slot and index and the bytes given by position.
Section Make(uint8_t slot, uint8_t index, std::initializer_list<std::pair<int, uint8_t>> bytes) {
    Section s(64, 0);
    s[0] = slot;
    s[1] = index;
    // The pairs are applied after the header, so a pair at position 0 or 1 would replace slot or
    // index. Positions must stay within 0 to 63, since the index is not checked.
    for (const auto& [at, value] : bytes) s[size_t(at)] = value;
    return s;
}

class Modul0SectionsTest : public StoreFixture {
protected:
    void SetUp() override {
        StoreFixture::SetUp();
        // Has to follow the base set-up, which provides the app. The tests that read over the
        // channel switch this back to FALSE in their own SetUp.
        app.SetStandalone(TRUE);
    }
    std::unique_ptr<CModul0> Unit(WORD typ) {
        // Integer division picks the line: 8205 / 100 is 82 and passes true to the constructor,
        // 8105 / 100 is 81 and passes false. The full type is set afterwards.
        auto unit = std::make_unique<CModul0>(typ / 100 == 82);
        unit->SetTyp(typ);
        return unit;
    }
};

// ---- section 0,0 ---------------------------------------------------------------------------

struct StationCase {
    const char* what;
    WORD typ;
    int backplane, slots, tClass, supply;
    // Expected bytes at positions 34, 38, 39 and 52 of the encoded section.
    uint8_t b34, b38, b39, b52;
};

TEST_F(Modul0SectionsTest, StationConfigurationBytesAndBack) {
    // The two lines pack the same settings differently. For 81xx, byte 38 is supply << 5, plus
    // 0x18, plus the T class: supply 3 with class 1 gives 0x60 + 0x18 + 1 = 0x79. Byte 52 holds
    // the backplane, and the high half of byte 39 the rows less one. For 82xx, byte 38 is 0x80
    // plus the T class, plus 2 for 48 slots or 4 for ten, so 48 slots with class 1 give 0x83; byte
    // 39 is then the supply type and byte 52 stays 0.
    const StationCase cases[] = {
        {"Zun, extension", 8205, 1, 48, 1, 2, 0x82, 0x83, 0x02, 0},
        {"Zun, ten slots", 8205, 0, 10, 0, 1, 0x82, 0x84, 0x01, 0},
        {"Zun, one unit", 8203, 1, 24, 1, 3, 0x82, 0x81, 0x03, 0},
        {"Qel 7333, 48 slots", 8105, 2, 48, 0, 1, 0x81, 0x38, 0x10, 2},
        {"Qel, two rows", 8107, 4, 16, 1, 3, 0x81, 0x79, 0x10, 4},
        {"Qel, 14 slots", 8103, 5, 14, 0, 2, 0x81, 0x58, 0x00, 5},
    };
    for (const StationCase& c : cases) {
        SCOPED_TRACE(c.what);
        auto unit = Unit(c.typ);
        unit->SetBackplaneType(c.backplane);
        unit->SetSlotCount(c.slots);
        unit->SetTClass(c.tClass);
        unit->SetPowerSupplyType(c.supply);
        unit->SetPowerCode(0x0B);
        unit->SetProjectName("Plant");
        unit->SetFwSpecFunctions(0x8004);
        unit->SetMapOffsetIn(0x0141);
        unit->SetMapOffsetOut(65);
        unit->SetFileVersion("S5.1");
        const Section s = Encode(*unit, 0);
        // Encoding also changes the unit: the "S5.1" set above is replaced by the version that
        // gets written.
        EXPECT_EQ(unit->GetFileVersion(), "S6.8");
        EXPECT_EQ(std::string(s.begin() + 2, s.begin() + 7), "Plant");
        EXPECT_EQ(s[7], 0);
        EXPECT_EQ(s[34], c.b34);
        // The variant is the last two digits of the type, with 3 for variants below 5: 8107 gives
        // 7, 8103 gives 3.
        EXPECT_EQ(s[35], c.typ % 100 >= 5 ? c.typ % 100 : 3);
        EXPECT_EQ(s[36], 1);
        EXPECT_EQ(s[37], 4);
        EXPECT_EQ(s[38], c.b38);
        EXPECT_EQ(s[39], c.b39);
        EXPECT_EQ(s[51], 0x0B);
        EXPECT_EQ(s[52], c.b52);
        // Words go high byte first: 0x0141 becomes 01 41, and 65 becomes 00 41.
        EXPECT_EQ((Section{s[56], s[57], s[58], s[59], s[60], s[61]}), (Section{0x80, 0x04, 0x01, 0x41, 0x00, 65}));

        auto back = Unit(c.typ);
        // A different name beforehand shows that "Plant" really comes from the decoded bytes.
        back->SetProjectName("Other");
        EXPECT_EQ(Decode(*back, s), S_OK);
        EXPECT_EQ(back->GetBackplaneType(), c.backplane);
        EXPECT_EQ(back->GetSlotCount(), c.slots);
        EXPECT_EQ(back->GetPowerSupplyType(), c.supply);
        EXPECT_EQ(back->GetPowerCode(), 0x0B);
        EXPECT_EQ(back->GetProjectName(), "Plant");
        EXPECT_EQ(back->GetFwSpecFunctions(), 0x8004);
        EXPECT_EQ(back->GetMapOffsetIn(), 0x0141);
        if (c.typ / 100 == 82) {
            EXPECT_EQ(back->GetTClass(), c.tClass);
        }
    }
}

TEST_F(Modul0SectionsTest, DecodingTheStationSetsTypeRedundancyAndRevisionCounter) {
    auto unit = Unit(8105);
    // Byte 34 is left at 0, so the 81 of the type stays from the unit and only the variant 7 comes
    // from byte 35. Byte 38 has both backplane bits set (0x18), which sends the decoder to byte 52
    // for backplane 2; row code 0 then means one row of 24 slots.
    EXPECT_EQ(Decode(*unit, Make(0, 0, {{35, 7}, {36, 2}, {38, 0x18}, {44, 0x01}, {45, 0x02}, {46, 0x03}, {47, 0x04}, {52, 2}, {39, 0x00}})),
              S_OK);
    EXPECT_EQ(unit->GetTyp(), 8107);
    EXPECT_EQ(unit->GetRedundancy(), 1);
    EXPECT_EQ(unit->GetRevisionCounter(), 0x01020304);
    EXPECT_EQ(unit->GetSlotCount(), 24);

    // Without both backplane bits the type is bits 3-4, and 0 means 2 with redundancy.
    EXPECT_EQ(Decode(*unit, Make(0, 0, {{35, 5}, {36, 2}, {38, 0x00}, {39, 0x10}})), S_OK);
    EXPECT_EQ(unit->GetBackplaneType(), 2);
    // Row code 1 in the high half of byte 39 means two rows: (1 + 1) * 24 = 48.
    EXPECT_EQ(unit->GetSlotCount(), 48);
    EXPECT_EQ(unit->GetPowerCode(), 0) << "supply type 0 keeps code 0";
}

TEST_F(Modul0SectionsTest, PowerCodeDefaultsAfterDecoding) {
    auto qel = Unit(8105);
    // Byte 51, the power code, is 0 in these sections, so the code has to be derived. Byte 38
    // gives supply type 1 (0x38 >> 5).
    EXPECT_EQ(Decode(*qel, Make(0, 0, {{35, 5}, {38, 0x38}, {39, 0x10}, {52, 2}})), S_OK);
    EXPECT_EQ(qel->GetPowerCode(), 9);
    EXPECT_EQ(Decode(*qel, Make(0, 0, {{35, 5}, {38, 0x38}, {39, 0x00}, {52, 2}})), S_OK);
    // The same unit goes from 9 to 1 when only the row code drops from 1 to 0, so the default is
    // worked out again on each of these decodes and the earlier 9 does not stick.
    EXPECT_EQ(qel->GetPowerCode(), 1);
    auto zun = Unit(8205);
    EXPECT_EQ(Decode(*zun, Make(0, 0, {{35, 5}, {38, 0x80}})), S_OK);
    // The 82xx line gets 15 here although its supply byte 39 is 0, unlike the 81xx unit that keeps
    // 0 for supply type 0.
    EXPECT_EQ(zun->GetPowerCode(), 15);
    EXPECT_EQ(zun->GetTyp(), 8205);
}

TEST_F(Modul0SectionsTest, RunswapMarksBothWays) {
    auto unit = Unit(8105);
    // The status holds two marks, the low byte going to byte 48 and the high byte to byte 49. The
    // values 2 and 3 both encode as 0x70, so encoding does not keep them apart.
    unit->SetRunswapStatus(0x0302);
    EXPECT_EQ(Encode(*unit, 0)[48], 0x70);
    EXPECT_EQ(Encode(*unit, 0)[49], 0x70);
    app.SetRunswapEnabled(FALSE);
    EXPECT_EQ(Encode(*unit, 0)[48], 0x00) << "no marks while Runswap is off";
    // The switch belongs to the app and not to the unit, so it is put back before the decoding
    // half.
    app.SetRunswapEnabled(TRUE);

    EXPECT_EQ(Decode(*unit, Make(0, 0, {{35, 5}, {38, 0x18}, {48, 0xA0}})), S_OK);
    // Byte 48 fills the low byte of the status; byte 49 is 0 and clears the high byte, which held
    // 3.
    EXPECT_EQ(unit->GetRunswapStatus(), 0x0003);
    unit->SetRunswapStatus(0x0101);
    EXPECT_EQ(Decode(*unit, Make(0, 0, {{35, 5}, {38, 0x18}, {48, 0xFF}})), S_OK);
    // 0xFF decodes to no mark, and both halves of the earlier 0x0101 are cleared.
    EXPECT_EQ(unit->GetRunswapStatus(), 0);
}

TEST_F(Modul0SectionsTest, FirmwareFunctionBitsNeedTheirValidMark) {
    auto unit = Unit(8105);
    unit->SetFwSpecFunctions(0x8010);
    EXPECT_EQ(Decode(*unit, Make(0, 0, {{35, 5}, {38, 0x18}, {56, 0x40}, {57, 0x01}})), S_OK);
    // 0x4001 lacks the top bit 0x8000, so the word is ignored and the stored value stays.
    EXPECT_EQ(unit->GetFwSpecFunctions(), 0x8010);
    EXPECT_EQ(Decode(*unit, Make(0, 0, {{35, 5}, {38, 0x18}, {56, 0x80}, {57, 0x05}})), S_OK);
    // With the top bit set the word replaces the old one. Merging would have given 0x8015.
    EXPECT_EQ(unit->GetFwSpecFunctions(), 0x8005);
}

TEST_F(Modul0SectionsTest, EncodingCutsTextsAndKeepsTheRowCodeInItsBits) {
    auto unit = Unit(8105);
    unit->SetProjectName("0123456789012345678901234567890123456789");
    // The hyphen after \x84 ends the hex escape; a digit there would be read as part of it. The
    // two escapes are one character in UTF-8, which has to come out as the single byte 0xC4.
    unit->SetTagNo("TAG-\xC3\x84-0123456789012345678901234567890");
    unit->SetBackplaneType(0);
    unit->SetSlotCount(4);
    const Section station = Encode(*unit, 0);
    // Of the 40 characters 32 fit, in bytes 2 to 33. One more would overwrite the line code in
    // byte 34, checked next.
    EXPECT_EQ(std::string(station.begin() + 2, station.begin() + 34), "01234567890123456789012345678901");
    EXPECT_EQ(station[34], 0x81);
    // Rows less one would be -1 for 4 slots and would spill into other bits, so the expected code
    // is 0.
    EXPECT_EQ(station[39], 0x00) << "fewer slots than a row";
    const Section tag = Encode(*unit, 2);
    EXPECT_EQ(tag[6], 0xC4) << "one byte per character";
    EXPECT_EQ(std::string(tag.begin() + 7, tag.begin() + 34), "-01234567890123456789012345");
    EXPECT_EQ(tag[34], 126);
}

// ---- sections 0,1 to 0,3 -------------------------------------------------------------------

TEST_F(Modul0SectionsTest, BusParametersBothWays) {
    auto unit = Unit(8105);
    unit->SetPcBusAddress(0x85);
    unit->SetBusTimeOut(0x1234);
    unit->SetBusTimeRed(1000);
    CBkParameter& c1 = *unit->GetBkParameter1();
    c1.SetBus(1);
    c1.SetAddBusCheck(1);
    c1.SetDpMode(0xE3);
    c1.SetDpDiag(0x0102);
    c1.SetDpIdent(0x8101);
    c1.SetAddModulDiag(1);
    c1.SetDiagModulOffset(3);
    unit->SetRunswapTimeoutOutput(40);
    unit->SetRunswapTimeoutParam(1200);
    const Section s = Encode(*unit, 1);
    // Words are high byte first: 1000 is 03 E8, 40 is 00 28 and 1200 is 04 B0. Bytes 12 and 13 are
    // the file version, 06 08 for "S6.8", and byte 29 is the module offset 3.
    EXPECT_EQ(qz::testing::HexBytes(Section(s.begin(), s.begin() + 30)),
              "00 01 85 84 12 34 03 E8 06 46 01 02 06 08 81 01 00 28 04 B0 00 00 00 00 00 00 00 00 81 03");

    auto back = Unit(8105);
    EXPECT_EQ(Decode(*back, s), S_OK);
    EXPECT_EQ(back->GetPcBusAddress(), 0x85);
    EXPECT_EQ(back->GetBusTimeOut(), 0x1234);
    EXPECT_EQ(back->GetBkParameter1()->GetBusMode(), 1);
    EXPECT_EQ(back->GetBkParameter1()->GetAddBusCheck(), 1);
    // 0xE3 was set, but the two top bits are not carried by the section, which leaves 0x23.
    EXPECT_EQ(back->GetBkParameter1()->GetDpMode(), 0x23);
    EXPECT_EQ(back->GetBkParameter1()->GetDpIdent(), 0x8101);
    EXPECT_EQ(back->GetBkParameter1()->GetDiagModulOffset(), 3);
    EXPECT_EQ(back->GetRunswapTimeoutParam(), 1200);
    EXPECT_EQ(back->GetFileVersion(), "S6.8");

    auto modbus = Unit(8107);
    modbus->GetBkParameter1()->SetBus(1);
    const Section m = Encode(*modbus, 1);
    // The same SetBus(1) gives other values in bytes 8 and 9 than for type 8105, so their coding
    // depends on the type.
    EXPECT_EQ(m[8], 3);
    EXPECT_EQ(m[9], 4);
}

TEST_F(Modul0SectionsTest, AnOldFileVersionMakesAQelUnitTheBackplaneWith48Slots) {
    auto unit = Unit(8105);
    unit->SetBackplaneType(4);
    unit->SetSlotCount(16);
    // 4 and 0x1A read as "S4.1a", the low half of the second byte becoming a letter. This bus
    // section overrides backplane and slots that belong to section 0,0, so it matters that 0,0 is
    // decoded before it.
    EXPECT_EQ(Decode(*unit, Make(0, 1, {{12, 4}, {13, 0x1A}})), S_OK);
    EXPECT_EQ(unit->GetFileVersion(), "S4.1a");
    EXPECT_EQ(unit->GetBackplaneType(), 1);
    EXPECT_EQ(unit->GetSlotCount(), 48);
    EXPECT_EQ(unit->GetPowerSupplyType(), 0);
}

TEST_F(Modul0SectionsTest, TagSectionsOfModbusUnits) {
    auto tcp = Unit(8111);
    tcp->SetTagNo("MB-1");
    tcp->GetBkParameter1()->SetBusAddress(17);
    tcp->GetBkParameter1()->SetParity(2);
    tcp->GetBkParameter1()->SetBaud(5);
    tcp->GetBkParameter1()->SetIpAddress(0xC0A80A05);
    for (int index : {2, 3}) {
        const Section s = Encode(*tcp, index);
        EXPECT_EQ(s[1], index);
        // Byte 34 is the bus address (17 is 0x11). Byte 35 packs the serial settings: 0x80, parity
        // 2 << 4 and baud 5 make 0xA5. Both indexes send the same bytes, and only decoding treats
        // them differently.
        EXPECT_EQ(qz::testing::HexBytes(Section(s.begin() + 34, s.begin() + 40)), "11 A5 C0 A8 0A 05");
    }
    auto back = Unit(8111);
    // Index 3 has to be decoded first, while the baud still has its initial value 6. After index 2
    // it would be 5 either way and the check would prove nothing.
    EXPECT_EQ(Decode(*back, Encode(*tcp, 3)), S_OK);
    EXPECT_EQ(back->GetTagNo(), "MB-1");
    EXPECT_EQ(back->GetBkParameter1()->GetBaud(), 6) << "index 3 carries no serial settings";
    EXPECT_EQ(back->GetBkParameter1()->GetIpAddress(), 0xC0A80A05u);
    EXPECT_EQ(Decode(*back, Encode(*tcp, 2)), S_OK);
    EXPECT_EQ(back->GetBkParameter1()->GetBaud(), 5);
    EXPECT_EQ(back->GetBkParameter1()->GetParity(), 2);

    // A PROFIBUS unit sends 0 there and keeps its serial settings.
    auto dp = Unit(8105);
    dp->GetBkParameter1()->SetBaud(9);
    EXPECT_EQ(Decode(*dp, Make(0, 2, {{2, 'X'}, {34, 3}})), S_OK);
    EXPECT_EQ(dp->GetBkParameter1()->GetBaud(), 9);
    EXPECT_EQ(dp->GetBkParameter1()->GetBusAddress(), 3);
    EXPECT_EQ(dp->GetTagNo(), "X");
}

// ---- slot 49 -----------------------------------------------------------------------------------

TEST_F(Modul0SectionsTest, ControlAndIdentificationSections) {
    auto unit = Unit(8105);
    EXPECT_EQ(Encode(*unit, 4), Make(0x31, 0, {{34, 0x10}, {37, 0x02}, {38, 0x01}}));
    EXPECT_EQ(Encode(*unit, 5), Make(0x31, 1, {}));

    // Set before decoding because the minimum revision checked below follows from these bits:
    // 0x0044 gives 23 in the function table.
    unit->SetFwSpecFunctions(0x8044);
    // Version bytes are shown as hex digits: 0x0B 0x02 is "b.02", 0x01 0x10 is "1.10" and 0x06
    // 0x1A is "6.1A". Bytes 6 to 9 and 10 to 13 are two 32-bit values, high byte first.
    const Section ident = Make(0x31, 1, {{2, 0x0B}, {3, 0x02}, {4, 0x01}, {5, 0x10}, {6, 0x12}, {9, 0x78}, {13, 0x01}, {14, 0x06}, {15, 0x1A}, {17, 0x01}});
    EXPECT_EQ(Decode(*unit, ident), S_OK);
    EXPECT_EQ(unit->GetPicVersion(), "b.02");
    EXPECT_EQ(unit->GetVersionText2(), "1.10");
    EXPECT_EQ(unit->GetFirmwareVersion(), "6.1A");
    EXPECT_EQ(unit->GetIdentValue1(), 0x12000078);
    EXPECT_EQ(unit->GetIdentValue2(), 1);
    EXPECT_EQ(unit->GetTyp(), 8205) << "byte 17 bit 0: the Zun line, variant from the stored code";
    EXPECT_EQ(unit->GetMinFwRevision(), 23);

    auto general = Unit(8101);
    EXPECT_EQ(Decode(*general, ident), S_OK);
    EXPECT_EQ(general->GetTyp(), 8203) << "the general unit reports variant 3";
    auto second = Unit(8105);
    second->SetIsRedundant(TRUE);
    EXPECT_EQ(Decode(*second, ident), S_OK);
    EXPECT_EQ(second->GetTyp(), 8105) << "only the primary unit takes the type";
    EXPECT_EQ(Decode(*unit, Make(0x31, 0, {{38, 7}})), S_OK);
}

TEST_F(Modul0SectionsTest, TheDeviceFunctionTable) {
    const std::vector<model::DeviceFunction> rows = model::LoadDeviceFunctions();
    ASSERT_EQ(rows.size(), 7u);
    EXPECT_EQ(rows[0].description, "Disable HART by module");
    EXPECT_EQ(rows[0].firmware, "6.14");
    EXPECT_EQ(rows[6].minor, 23);
    // The top bit 0x8000 is only the valid mark and asks for no revision. Seven rows cover bits 0
    // to 6, so 0x0080 has no row and also gives 0.
    const std::pair<unsigned, int> cases[] = {{0x8000, 0}, {0x0044, 23}, {0x0001, 14}, {0x000C, 19}, {0x0030, 22}, {0x0080, 0}};
    for (const auto& [bits, minor] : cases) EXPECT_EQ(model::MinorFromFunctions(bits), minor) << std::hex << bits;
}

// ---- refused sections --------------------------------------------------------------------------

struct RefusedCase {
    const char* what;
    Section bytes;
};

TEST_F(Modul0SectionsTest, SectionsTheUnitCannotHaveChangeNothing) {
    // The first entry has a valid header and fails on its length alone. The slot counts come from
    // the row code: (2 + 1) * 24 = 72, and (7 + 1) * 8 = 64 on backplane 4.
    const RefusedCase cases[] = {
        {"63 bytes", Section(63, 0)},
        {"slot 0 index 4", Make(0, 4, {})},
        {"slot 49 index 2", Make(0x31, 2, {})},
        {"slot 5", Make(5, 0, {})},
        {"unknown type", Make(0, 0, {{35, 6}, {38, 0x18}})},
        {"backplane 9", Make(0, 0, {{35, 5}, {38, 0x18}, {52, 9}})},
        {"72 slots", Make(0, 0, {{35, 5}, {38, 0x18}, {39, 0x20}, {52, 2}})},
        {"64 slots on backplane 4", Make(0, 0, {{35, 5}, {38, 0x18}, {39, 0x70}, {52, 4}})},
    };
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.what);
        auto unit = Unit(8105);
        unit->SetProjectName("Keep");
        // Comparing the whole encoded section, not just single getters, shows that a refusal
        // leaves no part of the section behind, such as a type taken over before the backplane was
        // found bad.
        const Section before = Encode(*unit, 0);
        EXPECT_EQ(Decode(*unit, c.bytes), E_INVALIDARG);
        EXPECT_EQ(Encode(*unit, 0), before);
        EXPECT_EQ(unit->GetTyp(), 8105);
    }
    auto unit = Unit(8105);
    EXPECT_EQ(unit->DecodeDataSection(0, nullptr), E_INVALIDARG);
}

// ---- reading every section over DPV1 ---------------------------------------------------------

class Modul0ReadSectionsTest : public Modul0SectionsTest {
protected:
    void SetUp() override {
        Modul0SectionsTest::SetUp();
        // Must come after the base set-up, which sets TRUE. The reads are then answered from the
        // channel's records.
        app.SetStandalone(FALSE);
        Channel().SetRecord(0, 0, Make(0, 0, {{2, 'P'}, {35, 5}, {36, 2}, {38, 0x18}, {52, 2}, {39, 0x10}}));
        // Version 6, 8 keeps this section off the old-version path, which would change the
        // backplane.
        Channel().SetRecord(0, 1, Make(0, 1, {{2, 9}, {12, 6}, {13, 8}}));
        Channel().SetRecord(0, 2, Make(0, 2, {{2, 'T'}, {34, 7}}));
        Channel().SetRecord(49, 0, Make(0x31, 0, {}));
        Channel().SetRecord(49, 1, Make(0x31, 1, {{14, 6}, {15, 0x20}}));
    }
    // The slot and index of each ReadSync, "slot/index".
    std::vector<std::string> Reads() const {
        std::vector<std::string> out;
        for (const auto& call : Channel().Calls().Of("ReadSync")) {
            out.push_back(std::to_string(call.Address(FDT_SLOT)) + "/" + std::to_string(call.Address(FDT_INDEX)));
        }
        return out;
    }
};

TEST_F(Modul0ReadSectionsTest, ARedundantStationReadsThreeSectionsOfSlotZero) {
    auto unit = Unit(8105);
    // This setting, made before the read, is what brings in record 0/2. The single-station test
    // uses the same records without it and 0/2 is not read.
    unit->SetRedundant(1);
    EXPECT_FALSE(unit->IsIdentRead());
    EXPECT_EQ(unit->DTMReadSectionSync(0, -1), S_OK);
    EXPECT_EQ(Reads(), (std::vector<std::string>{"0/0", "0/1", "0/2", "49/0", "49/1"}));
    EXPECT_TRUE(unit->IsIdentRead());
    EXPECT_EQ(unit->GetProjectName(), "P");
    EXPECT_EQ(unit->GetPcBusAddress(), 9);
    EXPECT_EQ(unit->GetTagNo(), "T");
    EXPECT_EQ(unit->GetFirmwareVersion(), "6.20");
    EXPECT_EQ(unit->GetSlotCount(), 48);
}

TEST_F(Modul0ReadSectionsTest, ASingleStationReadsTwoAndStopsAtTheFirstFailure) {
    auto unit = Unit(8105);
    // Record 0/0 still has 2 in byte 36, the redundant value, yet 0/2 is left out: what was
    // decoded during the read does not change the list of sections.
    unit->SetRedundant(0);
    // The failure is placed on the last record, so four reads are made and the unit still must not
    // count as identified.
    Channel().Answer("ReadSync", 0, FDT_E_COMM_BUSY, 49, 1);
    EXPECT_EQ(unit->DTMReadSectionSync(0, -1), FDT_E_COMM_BUSY);
    EXPECT_EQ(Reads(), (std::vector<std::string>{"0/0", "0/1", "49/0", "49/1"}));
    EXPECT_FALSE(unit->IsIdentRead());
}

// A record the comm unit refuses (short, or another record's bytes) ends the read with the
// decoder's answer, as a failed read does.
TEST_F(Modul0ReadSectionsTest, ARefusedSectionEndsTheReadWithTheRefusal) {
    Section shortBus = Make(0, 1, {{2, 9}});
    shortBus.resize(40);
    // The short record has the right header but only 40 bytes; the foreign one has the full length
    // but a wrong slot and index. Each therefore fails on one rule alone.
    const std::pair<const char*, Section> cases[] = {{"short", shortBus}, {"foreign", Make(5, 5, {})}};
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        // The channel is shared by both cases, so without this the second would also list the
        // reads of the first.
        Channel().ClearJournal();
        Channel().SetRecord(0, 1, bytes);
        auto unit = Unit(8105);
        unit->SetRedundant(0);
        EXPECT_EQ(unit->DTMReadSectionSync(0, -1), E_INVALIDARG);
        EXPECT_EQ(Reads(), (std::vector<std::string>{"0/0", "0/1"}));
        EXPECT_FALSE(unit->IsIdentRead());
        // The hr in the trace line, 80070057, is E_INVALIDARG, the same code the read returns.
        EXPECT_EQ(TraceAt(5).back(), "CModul::DTMReadSectionSync: Slot 0; Index 1 refused, hr = 80070057\r\n");
    }
}

}  // namespace
}  // namespace storetest
