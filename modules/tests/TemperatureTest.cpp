// The temperature and voltage converters (CModulTempA to CModulTempE): variants by code, channel
// defaults, copies and assignments, cyclic data, status words, Modbus entries and their data
// sections (golden bytes, the active rule of the four-channel classes, refused sections).

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <sstream>

#include "model/ModFile.h"
#include "model/Modul0.h"
#include "model/ModulList.h"
#include "model/ModulListModbus.h"
#include "modules/tests/TemperatureTestSupport.h"

namespace {

using qz::testing::HexBytes;
using switchamp::Decode;
using switchamp::Encoded;
using switchamp::SectionBytes;

class TemperatureTest : public temptest::TempFixture {};

// ---- variants ------------------------------------------------------------------------------------

struct VariantCase {
    const char* name;
    // Applied one after another on the same module, so a row shows what an earlier variant leaves
    // behind. Empty for the factory rows, which check the module just as it was built.
    std::vector<int> codes;  // SetTyp calls on a new module, in order
    int builtFrom;           // the code the factory builds from
    // The code GetTyp answers, which is not always the code that was set: the field variants 5201
    // and 5205 are stored as 5101 and 5105, and only the Zun flag tells them apart.
    WORD stored;
    BOOL ex;
    BOOL zun;
    const char* device;
    const char* description;
    const char* tag;
};

// A module is built from one code and then switched through the others in order. Type, Ex, Zun,
// device and description must come from the last code alone; the tag is the exception and depends
// on the path. In "5001 then 5201" the first step turns the default designation into Qel-5001,
// which is then no longer the class's default, so the second step leaves it.
TEST_F(TemperatureTest, VariantRowsSetEveryFlagWhateverCameBefore) {
    const VariantCase cases[] = {
        {"5201 on A", {5201}, 5101, 5101, TRUE, TRUE, "5201", "RTD - Converter, Ex, Field", "Zun-5201"},
        // Only the class's default designation follows the variant: an earlier variant's stays.
        {"5001 then 5201", {5001, 5201}, 5101, 5101, TRUE, TRUE, "5201", "RTD - Converter, Ex, Field", "Qel-5001"},
        {"5201 then 5001", {5201, 5001}, 5101, 5001, FALSE, FALSE, "5001", "RTD - Converter", "Zun-5201"},
        {"5001 then 5101", {5001, 5101}, 5101, 5101, TRUE, FALSE, "5101", "RTD - Converter, Ex", "Qel-5001"},
        {"4711 the default", {5001, 4711}, 5101, 5101, TRUE, FALSE, "5101", "RTD - Converter, Ex", "Qel-5001"},
        {"factory 5002", {}, 5002, 5002, FALSE, FALSE, "5002", "TC/mV - Converter", "Qel-5002"},
        {"factory 5205", {}, 5205, 5105, TRUE, TRUE, "5205", "TC/mV - Converter, Ex, Field, 4 Ch", "Zun-5205"},
        {"factory 5104", {}, 5104, 5104, TRUE, FALSE, "5104", "RTD - Converter, Ex, 4 Ch", "Qel-5104"},
        {"factory 5006", {}, 5006, 5006, FALSE, FALSE, "5006", "Voltage-Converter", "Qel-5006"},
        {"5106 after 5206", {5206, 5106}, 5106, 5106, TRUE, FALSE, "5106", "Voltage-Converter, Ex", "Zun-5206"},
    };
    for (const VariantCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto m = Make(c.builtFrom);
        // The checks below dereference the module, so a code the factory doesn't build must end
        // the test here.
        ASSERT_NE(m, nullptr);
        for (int code : c.codes) m->SetTyp(WORD(code));
        EXPECT_EQ(m->GetTyp(), c.stored);
        EXPECT_EQ(m->IsEx(), c.ex);
        EXPECT_EQ(m->IsZun(), c.zun);
        EXPECT_EQ(m->GetDevice().Str(), c.device);
        EXPECT_EQ(m->GetDeviceDescription().Str(), c.description);
        EXPECT_EQ(m->GetTagNo().Str(), c.tag);
    }
    // A TAG of the user's stays through every variant.
    auto m = Make(5101);
    // TT-101 is not the default designation of the class, so SetTyp must not replace it with
    // Zun-5201, although the Zun flag does change.
    m->SetTagNo("TT-101");
    m->SetTyp(5201);
    EXPECT_EQ(m->GetTagNo().Str(), "TT-101");
    EXPECT_TRUE(m->IsZun());
}

struct TemperatureClassCase {
    int code;
    const char* className;
    const char* channelClass;
    int channels;
    int width;
    // Section 0 for the module plus two for each channel: 1 + 2 * 1 = 3, or 1 + 2 * 4 = 9. Channel
    // i, counted from 0, has its channel record in section 1 + 2 * i and its measurement record in
    // section 2 + 2 * i.
    int sections;
    float power;
    const char* typeText;
    const char* kindText;
    const char* model;
    int cycle;
    int methode;
    int sensor;
    float upper;
    int lfd;
    int lfdDelay;
};

// One row per class, checked on a module fresh from the factory. These defaults matter to the
// tests further down: a value that a refused code leaves alone, or that a section doesn't carry,
// is compared with them.
TEST_F(TemperatureTest, ClassesHaveTheirChannelsTerminalsAndDefaults) {
    const TemperatureClassCase cases[] = {
        {5101, "CModulTempA", "CThermoChannel", 1, 1, 3, 0.45f, "5X01 Pt100-Transmitter", "Pt100", "Qel-5101", 125, 2,
         1, 100.0f, 1, 10},
        {5102, "CModulTempB", "CThermoSpgChannel", 1, 1, 3, 0.45f, "5X02 Thermocouple Transmitter", "Thermocouplet",
         "Qel-5102", 237, 1, 5, 100.0f, 1, 10},
        {5104, "CModulTempC", "CThermoChannel", 4, 2, 9, 0.5f, "5X04 RTD/Pt/Ni-Transmitter 4Ch", "CModulTempC",
         "Qel-5104", 380, 2, 1, 100.0f, 1, 10},
        {5105, "CModulTempD", "CThermoSpgChannel", 4, 2, 9, 0.96f, "5X05 Thermo. Transmitter 4Ch", "CModulTempD",
         "Qel-5105", 350, 0, 5, 1000.0f, 1, 10},
        {5106, "CModulTempE", "CThermoChannel", 1, 1, 3, 0.45f, "5X06 Voltage Transmitter", "Voltage", "", 125, 0, 0,
         10.0f, 0, 1},
    };
    for (const TemperatureClassCase& c : cases) {
        SCOPED_TRACE(c.className);
        auto m = Make(c.code);
        ASSERT_NE(m, nullptr);
        EXPECT_STREQ(m->GetRuntimeClass()->m_lpszClassName, c.className);
        EXPECT_TRUE(m->IsKindOf(RUNTIME_CLASS(CModulTempBase)));
        EXPECT_TRUE(m->IsKindOf(RUNTIME_CLASS(CModul)));
        EXPECT_EQ(m->GetNumOfAnaChannel(), c.channels);
        EXPECT_EQ(m->GetBinChannelCount(), 0);
        EXPECT_EQ(m->GetWidth(), c.width);
        EXPECT_EQ(m->GetSectionCount(), c.sections);
        // Four terminals per channel in both layouts.
        EXPECT_EQ(m->GetTerminalCount(), c.channels == 1 ? 4 : 16);
        EXPECT_EQ(m->GetPower12V(), c.power);
        EXPECT_EQ(m->GetPower5V4(), 0.0f);
        EXPECT_EQ(m->GetModuleTypeText().Str(), c.typeText);
        EXPECT_EQ(m->GetKindText().Str(), c.kindText);
        EXPECT_EQ(m->GetModelName().Str(), c.model);
        // Two for each channel on the input side, so 8 for a four-channel module, and nothing on
        // the other side. The parentheses around the braced value are needed because the macro
        // would otherwise split its argument at the comma.
        EXPECT_EQ(m->GetIoLength(), (IoLength{2 * c.channels, 0}));
        for (int i = 0; i < c.channels; ++i) {
            const CThermoChannel& ch = Ch(*m, i);
            // The exact class name is compared, because a cast to CThermoChannel would also accept
            // a CThermoSpgChannel.
            EXPECT_STREQ(ch.GetRuntimeClass()->m_lpszClassName, c.channelClass);
            EXPECT_EQ(ch.GetCycleTime(), c.cycle);
            EXPECT_EQ(ch.GetMeasurementMethode(), c.methode);
            EXPECT_EQ(ch.GetSensor(), c.sensor);
            EXPECT_EQ(ch.GetUpperRange(), c.upper);
            EXPECT_EQ(ch.GetLfdOn(), c.lfd);
            EXPECT_EQ(ch.GetLfdDelay(), c.lfdDelay);
        }
        // The accessors answer nothing outside the module's channels and terminals.
        auto& base = dynamic_cast<CModulTempBase&>(*m);
        // The channel count itself is the first index past the end, so this checks the upper edge
        // and the next line the lower one.
        EXPECT_EQ(m->GetChannel(c.channels), nullptr);
        EXPECT_EQ(m->GetChannel(-1), nullptr);
        EXPECT_EQ(base.GetThermoChannel(c.channels), nullptr);
        EXPECT_EQ(base.GetTerminalNumber(m->GetTerminalCount()), -1);
        EXPECT_EQ(base.GetTerminalNumber(-1), -1);
    }
    auto single = Make(5101, 4);
    // In the one-channel layout the terminal number is not index + 1: index 2 is terminal 5 and
    // index 3 is terminal 6. In the four-channel layout below, index 15 is terminal 16.
    EXPECT_EQ(single->GetTerminalTexts()[2].Str(), "5");
    EXPECT_EQ(single->GetTerminalTexts()[3].Str(), "6");
    // An unset cable text is one blank, not an empty string.
    EXPECT_EQ(single->GetCableFrom()[0].Str(), " ");
    auto four = Make(5105, 4);
    EXPECT_EQ(dynamic_cast<CModulTempBase&>(*four).GetTerminalNumber(15), 16);
    EXPECT_EQ(four->GetTerminalTexts()[15].Str(), "16");
}

// The deletion mark counts only while runswap is enabled in the application. The mark stays set to
// the end, so the return from 0 to 2 * 4 = 8 comes from the switch alone.
TEST_F(TemperatureTest, IoLengthIsNoneWhileMarkedForRunswapDeletion) {
    auto m = Make(5105);
    m->SetRunswapDeleteBit(1, 0);
    app.SetRunswapEnabled(TRUE);
    EXPECT_EQ(m->GetIoLength(), (IoLength{0, 0}));
    // Turned off again for the second half of the check, with the module still marked.
    app.SetRunswapEnabled(FALSE);
    EXPECT_EQ(m->GetIoLength(), (IoLength{8, 0}));
}

TEST_F(TemperatureTest, HiddenTerminalsFollowTheMeasurementMethode) {
    struct Case {
        int code;
        int methode;
        // One bit per terminal index: 3 hides indexes 0 and 1, 2 hides index 1 only, and 0 hides
        // none.
        int mask;
    };
    const Case cases[] = {{5101, 0, 3}, {5101, 1, 2}, {5101, 2, 0}, {5102, 0, 3}, {5102, 1, 0},
                          {5106, 0, 3}, {5106, 2, 3}, {5104, 0, 0}, {5105, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.code) + " methode " + std::to_string(c.methode));
        auto m = Make(c.code);
        // Channel 0 is enough here: the one-channel classes have no other, and the four-channel
        // rows expect no hidden terminal.
        Ch(*m, 0).SetMeasurementMethode(c.methode);
        EXPECT_EQ(m->GetHiddenTerminalMask(), c.mask);
    }
}

TEST_F(TemperatureTest, CopiesAndAssignmentsKeepChannelClassScanRateAndWidth) {
    auto d = Make<CModulTempD>(5205, 7);
    for (int i = 0; i < 4; ++i) {
        auto& c = dynamic_cast<CThermoSpgChannel&>(Ch(*d, i));
        // A different value in each channel, so that channels copied in the wrong order or all
        // from the first one would show.
        c.SetScanRate(20 + i);
        c.SetTagNo(CString(("TC-" + std::to_string(i)).c_str()));
    }
    d->SetRemark("remark");
    // The copy is a new object that the caller owns, hence the unique_ptr. It is made for code
    // 5205, so it must come out as the field variant again.
    std::unique_ptr<CModul> copy(model::CopyModul(*d, 5205));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetWidth(), 2);
    EXPECT_EQ(copy->GetSectionCount(), 9);
    EXPECT_EQ(copy->GetRemark().Str(), "remark");
    EXPECT_TRUE(copy->IsZun());
    for (int i = 0; i < 4; ++i) {
        auto* c = dynamic_cast<CThermoSpgChannel*>(&Ch(*copy, i));
        // Null here would mean that the copy got plain CThermoChannel objects, which have no scan
        // rate to carry over.
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->GetScanRate(), 20 + i);
        EXPECT_EQ(c->GetTagNo().Str(), "TC-" + std::to_string(i));
    }
    auto a = Make(5101);
    std::unique_ptr<CModul> rtd(model::CopyModul(*a, 5101));
    // The counterpart to the check above: an RTD module's copy must hold the plain channel class.
    EXPECT_STREQ(Ch(*rtd, 0).GetRuntimeClass()->m_lpszClassName, "CThermoChannel");
    EXPECT_EQ(rtd->GetWidth(), 1);

    // Assignment copies the channels one by one, scan rates included; texts and type stay.
    CModulTempD target;
    EXPECT_TRUE(model::AssignModul(target, *d));
    for (int i = 0; i < 4; ++i) EXPECT_EQ(dynamic_cast<CThermoSpgChannel&>(Ch(target, i)).GetScanRate(), 20 + i);
    // The source was built as 5205 and has the Zun flag set; the target keeps the type and flag it
    // was constructed with.
    EXPECT_EQ(target.GetTyp(), 5105);
    EXPECT_FALSE(target.IsZun());
    // Source and target are of different classes here, CModulTempA into CModulTempD, and the
    // assignment reports FALSE.
    EXPECT_FALSE(model::AssignModul(target, *a));
}

// ---- status, simulation, Modbus ---------------------------------------------------------------------

TEST_F(TemperatureTest, StatusWordsGiveEachChannelItsNibble) {
    auto m = Make(5104);
    // Preset to 9, a value that appears in neither status word, so that a first word which wrongly
    // reached channels 2 and 3 would be noticed.
    Ch(*m, 2).SetStatus(9);
    Ch(*m, 3).SetStatus(9);
    // The lowest nibble of 0x8025 is 5 and goes to channel 0, the next is 2 and goes to channel 1.
    // The state is taken from this first word as well.
    m->SetModulStatus(0x8025, 0);
    EXPECT_EQ(Ch(*m, 0).GetStatus(), 5);
    EXPECT_EQ(Ch(*m, 1).GetStatus(), 2);
    EXPECT_EQ(Ch(*m, 2).GetStatus(), 9);
    EXPECT_EQ(Ch(*m, 3).GetStatus(), 9);
    EXPECT_EQ(m->GetState(), 1);
    // The second word: channels 3 and 4, its high bits channel 4's, the state unchanged.
    m->SetModulStatus(0x00C7, 1);
    EXPECT_EQ(Ch(*m, 2).GetStatus(), 7);
    EXPECT_EQ(Ch(*m, 3).GetStatus(), 12);
    EXPECT_EQ(m->GetState(), 1);
    // A one-channel module takes bits 0 to 3 of the first word.
    auto a = Make(5101);
    a->SetModulStatus(0xC00A, 0);
    EXPECT_EQ(Ch(*a, 0).GetStatus(), 10);
    EXPECT_EQ(a->GetState(), 6);
    // A one-channel module has no use for a second word: the status stays at 10 instead of
    // becoming 3.
    a->SetModulStatus(0x0003, 1);
    EXPECT_EQ(Ch(*a, 0).GetStatus(), 10);
}

TEST_F(TemperatureTest, SimulatedOnlyInSimulationMode) {
    auto m = Make(5105);
    // A-Mode 2 does not count as simulation. A-Mode 1 does, and one channel in that mode is
    // enough, here the last one, so the search must go through all four.
    Ch(*m, 1).SetAMode(2);
    EXPECT_FALSE(m->IsAnyChannelSimulated());
    Ch(*m, 3).SetAMode(1);
    EXPECT_TRUE(m->IsAnyChannelSimulated());
}

TEST_F(TemperatureTest, ModbusEntriesOneRegisterPerChannelForAnalogInputsOnly) {
    auto m = Make(5104, 7);
    m->SetMapOffsetIn(100);
    CModbusMapEntry table[16];
    for (int kind = 2; kind <= 4; ++kind) {
        // The index is passed by reference and names the next free entry. Starting at 3 shows that
        // the entries are appended there and not written from the beginning of the table; for
        // kinds 2 to 4 it must not move.
        int index = 3;
        m->AddModbusMapping(kind, table, index, 9);
        EXPECT_EQ(index, 3) << "kind " << kind;
    }
    int index = 3;
    m->AddModbusMapping(1, table, index, 9);
    // Four channels take entries 3 to 6. The check comes before the loop because the entries it
    // reads are filled only if the index moved this far.
    ASSERT_EQ(index, 7);
    for (int i = 0; i < 4; ++i) {
        const CModbusMapEntry& e = table[3 + i];
        // The bit address is the same for all four entries; m_nChannel is what tells them apart.
        EXPECT_EQ(e.m_nBitAddress, 35);
        EXPECT_EQ(e.m_nSubAddress, 0);
        EXPECT_EQ(e.m_nSlot, 7);
        EXPECT_EQ(e.m_nChannel, i);
        EXPECT_EQ(e.m_nValue, 9);
    }
}

// ---- frame description -------------------------------------------------------------------------------

// A temperature module between two switch amplifiers: its rows, and every position after it,
// agree with the process items the station writes into the frame's store.
TEST_F(TemperatureTest, FrameDescriptionRowsAgreeWithTheProcessItems) {
    CModulList list;
    POSITION pos = nullptr;
    ASSERT_NE(list.CreateModul(1, pos, FALSE), nullptr);
    // The 5104 in slot 2 is two wide, so the next module sits in slot 4. It is there to show that
    // the positions behind the temperature module are right too.
    for (const auto& [code, slot] : {std::pair{1101, 1}, std::pair{5104, 2}, std::pair{1101, 4}}) {
        pos = nullptr;
        CModul* m = list.CreateModul(code, pos, FALSE);
        ASSERT_NE(m, nullptr) << code;
        m->SetSlot(slot);
    }
    list.SortBySlot();
    // The process id in the name keeps test runs at the same time from writing over one another's
    // file.
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("qz-temp-rows-" + std::to_string(getpid()));
    const std::string text = temptest::FrameDescription(list, path, {0, 2});
    std::filesystem::remove(path);
    auto rows = temptest::FrameRows(text);
    // The map's operator[] would insert an empty row for a missing name, and reading its first
    // element would then be out of bounds.
    ASSERT_TRUE(rows.count("AI_2_0")) << text;
    ASSERT_TRUE(rows.count("DI_4_0")) << text;
    const int first = rows["AI_2_0"][0];
    for (int c = 0; c < 4; ++c) {
        const std::vector<int> r = rows["AI_2_" + std::to_string(c)];
        // The first two values are byte and bit of the channel's value, the last two are byte and
        // bit of its INV item. For channel 1 that is byte first + 2, bit 0, and byte first + 3,
        // bit 1.
        EXPECT_EQ(r, (std::vector<int>{first + 2 * c, 0, 12, first + 2 * c + 1, 1})) << c;
    }
    EXPECT_NE(text.find("\"\"\"AI_2_0\"\"\";READADV;"), std::string::npos) << text;
    EXPECT_NE(text.find("5X04 RTD/Pt/Ni-Transmitter 4Ch;0x53;\r\n"), std::string::npos) << text;

    // Drops what was journalled so far, so that only the items written by DTMWriteCfgData are
    // compared.
    Store().ClearJournal();
    ASSERT_TRUE(SUCCEEDED(list.DTMWriteCfgData()));
    std::map<std::string, LONG> items;
    // If a name is written more than once, the last index is the one kept.
    for (const auto& call : Store().Calls().Of("WriteParameterInfo")) items[call.record->m_name] = call.record->m_index;
    for (const auto& [name, item] : std::map<std::string, std::string>{
             {"AI_2_0", "M02_AI_0"}, {"AI_2_3", "M02_AI_3"}, {"DI_4_0", "M04_DI_0"}, {"DI_1_0", "M01_DI_0"}}) {
        ASSERT_TRUE(items.count(item)) << item;
        // The store counts in bits and the rows in bytes and bits, so byte 3, bit 1 would be item
        // 3 * 8 + 1 = 25.
        EXPECT_EQ(items[item], rows[name][0] * 8 + rows[name][1]) << name;
    }
    EXPECT_EQ(items["M02Ch_1_INV"], rows["AI_2_1"][3] * 8 + rows["AI_2_1"][4]);
}

// ---- data sections ---------------------------------------------------------------------------------

std::string TemperatureBytes(const std::vector<uint8_t>& bytes, size_t from, size_t count) {
    // from + count must not go past the end of bytes, as nothing here checks it. The sections
    // passed in are 64 bytes long.
    return HexBytes(std::vector<uint8_t>(bytes.begin() + long(from), bytes.begin() + long(from + count)));
}

TEST_F(TemperatureTest, ModuleSectionCarriesTypeCountsAndTag) {
    auto a = Make(5101, 3);
    auto c = Make(5104, 5);
    // Bytes 34 and 35 hold the type with one decimal digit per nibble, 51 01 for 5101. Byte 36 is
    // the channel count and byte 37 the section count.
    EXPECT_EQ(TemperatureBytes(Encoded(*a, 0), 34, 4), "51 01 01 03");
    EXPECT_EQ(TemperatureBytes(Encoded(*c, 0), 34, 4), "51 04 04 09");
    EXPECT_EQ(Encoded(*c, 0)[51], 2);
    auto zun = Make(5201);
    // GetTyp answers 5101 for this module, but the section carries the field variant's own code,
    // 52 01.
    EXPECT_EQ(TemperatureBytes(Encoded(*zun, 0), 34, 2), "52 01");

    // Exactly 32 characters, which fill bytes 2 to 33 with no room for a terminator. The type must
    // follow directly in byte 34, and decoding must stop at 32 characters by itself.
    const std::string tag32 = "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345";
    a->SetTagNo(CString(tag32.c_str()));
    std::vector<uint8_t> s0 = Encoded(*a, 0);
    EXPECT_EQ(std::string(s0.begin() + 2, s0.begin() + 34), tag32);
    EXPECT_EQ(s0[34], 0x51);
    a->SetTagNo(CString((tag32 + "XYZ").c_str()));
    EXPECT_EQ(Encoded(*a, 0), s0);  // cut at 32
    auto back = Make(5101, 3);
    ASSERT_EQ(Decode(*back, 0, s0), S_OK);
    EXPECT_EQ(back->GetTagNo().Str(), tag32);
}

TEST_F(TemperatureTest, ChannelRecordValuesInHundredths) {
    auto m = Make(5104, 4);
    CThermoChannel& c = Ch(*m, 2);  // sections 5 and 6
    c.SetTagNo("TI-3");
    c.SetAMode(1);
    c.SetFMode(2);
    c.SetSimulationValue(-10.0);
    c.SetSimulationStatus(0x42);
    c.SetSimulationWithStatus(1);
    c.SetFailSafeValue(0.07);
    const std::vector<uint8_t> s = Encoded(*m, 5);
    EXPECT_EQ(TemperatureBytes(s, 0, 2), "04 05");
    EXPECT_EQ(std::string(s.begin() + 2, s.begin() + 6), "TI-3");
    // Values are stored times 100 in two bytes, high byte first: -10.0 becomes -1000 = FC 18, and
    // 0.07 becomes 7 = 00 07. Before them stand A-Mode 01 and F-Mode 02, between them the
    // simulation status 42 and its flag 01.
    EXPECT_EQ(TemperatureBytes(s, 34, 10), "01 02 FC 18 42 01 00 07 02 01");
    auto back = Make(5104, 4);
    ASSERT_EQ(Decode(*back, 5, s), S_OK);
    EXPECT_EQ(Ch(*back, 2).GetSimulationValue(), -10.0);
    EXPECT_EQ(Ch(*back, 2).GetFailSafeValue(), 0.07);
    EXPECT_EQ(Ch(*back, 2).GetTagNo().Str(), "TI-3");
    // Section 5 belongs to channel 2 alone; its neighbour must stay untouched.
    EXPECT_EQ(Ch(*back, 1).GetTagNo().Str(), "");
}

// The same settings go through all five classes, so the rows differ only where the record layouts
// do. Encoding is checked byte by byte, then the section is decoded into a fresh module to see
// which values survive.
TEST_F(TemperatureTest, MeasurementRecordsOfEveryDigit) {
    struct Case {
        int code;
        const char* bytes2to5;  // methode/sensor, inactive byte, option bits
        // The reference 12.5 is stored as 1250 = 04 E2 and the LFD delay as 00 07. The
        // thermocouple classes end with the scan rate, 09 in byte 35. The 5104 has its range code
        // 01 00 in bytes 32 and 33 instead, chosen by the upper range 300.5.
        const char* bytes26to35;
    };
    // Every channel: lower range -200, upper 300.5, reference 12.5, LFD delay 7, filter 3,
    // line filter 60 Hz, Fahrenheit, LFD on, channel inactive, methode 1, sensor 1, scan rate 9.
    const Case cases[] = {
        {5101, "00 01 00 0F", "04 E2 01 03 00 07 00 00 00 00"},
        {5102, "00 01 80 0F", "04 E2 01 03 00 07 04 E2 00 09"},
        {5104, "00 01 80 1D", "04 E2 00 00 00 07 01 00 00 00"},
        {5105, "00 01 80 0F", "04 E2 01 03 00 07 04 E2 00 09"},
        {5106, "00 00 00 0D", "01 03 00 0A 00 00 00 00 00 00"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.code);
        auto m = Make(k.code, 6);
        CThermoChannel& c = Ch(*m, 0);
        c.SetLowerRange(-200.0f);
        c.SetUpperRange(300.5f);
        c.SetReferenceValue(12.5f);
        c.SetLfdDelay(7);
        c.SetFilter(3);
        c.SetLineFilter(1);
        c.SetFahrenheit(1);
        c.SetLfdOn(1);
        c.SetActive(0);
        c.SetMeasurementMethode(1);
        c.SetSensor(1);
        c.SetLowerScaleLimit(10000);
        c.SetUpperScaleLimit(50000);
        // Only the thermocouple channel class has a scan rate; for the others the cast gives null
        // and the step is skipped.
        if (auto* tc = dynamic_cast<CThermoSpgChannel*>(&c)) tc->SetScanRate(9);
        const std::vector<uint8_t> s = Encoded(*m, 2);
        EXPECT_EQ(TemperatureBytes(s, 0, 2), "06 02");
        EXPECT_EQ(TemperatureBytes(s, 2, 4), k.bytes2to5);
        // The scale limits come first: 10000 = 27 10 and 50000 = C3 50. The second is above 32767,
        // so the field has to be read as unsigned. The filter 3 is the last pair.
        EXPECT_EQ(TemperatureBytes(s, 6, 12), "27 10 C3 50 00 01 00 00 EA 60 00 03");
        // The ranges are stored times 1000 in four bytes, signed: -200 becomes -200000 = FF FC F2
        // C0, and 300.5 becomes 300500 = 00 04 95 D4.
        EXPECT_EQ(TemperatureBytes(s, 18, 8), "FF FC F2 C0 00 04 95 D4");
        EXPECT_EQ(TemperatureBytes(s, 26, 10), k.bytes26to35);
        EXPECT_EQ(TemperatureBytes(s, 36, 28), TemperatureBytes(std::vector<uint8_t>(28, 0), 0, 28));

        auto back = Make(k.code, 6);
        ASSERT_EQ(Decode(*back, 2, s), S_OK);
        const CThermoChannel& b = Ch(*back, 0);
        EXPECT_EQ(b.GetLowerRange(), -200.0f);
        EXPECT_EQ(b.GetUpperRange(), 300.5f);
        EXPECT_EQ(b.GetLineFilter(), 1);
        EXPECT_EQ(b.GetFilter(), 3);
        EXPECT_EQ(b.GetLowerScaleLimit(), 10000);
        // One-channel classes are always active after decoding.
        if (m->GetNumOfAnaChannel() == 1) {
            // The 5102 record has 80 in its inactive byte and is active all the same. The
            // four-channel classes are left out here because their answer depends on the comm unit
            // of the station.
            EXPECT_EQ(b.IsActive(), 1);
        }
        if (k.code == 5106) {
            // The voltage converter clears LFD and scale, keeps reference and delay.
            EXPECT_EQ(b.GetLfdOn(), 0);
            EXPECT_EQ(b.IsFahrenheit(), 0);
            EXPECT_EQ(b.GetReferenceValue(), 0.0f);
            EXPECT_EQ(b.GetLfdDelay(), 1);
        } else {
            EXPECT_EQ(b.GetLfdOn(), 1);
            EXPECT_EQ(b.IsFahrenheit(), 1);
            EXPECT_EQ(b.GetReferenceValue(), 12.5f);
            EXPECT_EQ(b.GetLfdDelay(), 7);
            EXPECT_EQ(b.GetMeasurementMethode(), 1);
            EXPECT_EQ(b.GetSensor(), 1);
        }
        if (auto* tc = dynamic_cast<const CThermoSpgChannel*>(&b)) {
            EXPECT_EQ(tc->GetScanRate(), 9);
        }
    }
}

TEST_F(TemperatureTest, NegativeReferenceValueComesBackNegative) {
    auto m = Make(5102, 2);
    Ch(*m, 0).SetReferenceValue(-1.0f);
    const std::vector<uint8_t> s = Encoded(*m, 2);
    // -1.0 times 100 is -100 = FF 9C. Read back as unsigned it would be 65436, a reference of
    // 654.36.
    EXPECT_EQ(TemperatureBytes(s, 26, 2), "FF 9C");
    auto back = Make(5102, 2);
    ASSERT_EQ(Decode(*back, 2, s), S_OK);
    EXPECT_EQ(Ch(*back, 0).GetReferenceValue(), -1.0f);
}

// The limits belong to the lower step: 256 still gives 00 FF and 4096 still gives 08 00, while
// half a degree more moves on to the next code. Bytes 32 and 33 of section 4 are read, the
// measurement record of channel 1.
TEST_F(TemperatureTest, RangeCodeOfTheFourChannelRtdByUpperRange) {
    const std::pair<float, const char*> cases[] = {{256.0f, "00 FF"},  {256.5f, "01 00"}, {1024.0f, "01 00"},
                                                   {2048.0f, "04 00"}, {4096.0f, "08 00"}, {4096.5f, "10 00"}};
    auto m = Make(5104, 2);
    for (const auto& [upper, code] : cases) {
        Ch(*m, 1).SetUpperRange(upper);
        EXPECT_EQ(TemperatureBytes(Encoded(*m, 4), 32, 2), code) << upper;
    }
}

TEST_F(TemperatureTest, FourChannelActiveFlagFollowsItsOwnStationsCommUnit) {
    // Two stations: the module's own with a comm unit of file version 6.4 or 6.5, another with
    // the opposite version.
    struct Case {
        const char* own;
        // Set so that asking the wrong station's comm unit would turn the answer around in the
        // four-channel rows.
        const char* other;
        int code;
        // The inactive byte of the measurement record. With 0x80 a four-channel module becomes
        // inactive at 6.5 and 6.8 but stays active at 6.4; the one-channel classes stay active
        // even at 6.5.
        uint8_t byte4;
        int active;
    };
    const Case cases[] = {
        {"S6.4", "S6.5", 5104, 0x80, 1}, {"S6.5", "S6.4", 5104, 0x80, 0}, {"S6.5", "S6.4", 5104, 0x00, 1},
        {"S6.8", "S6.4", 5105, 0x80, 0}, {"S6.5", "S6.4", 5102, 0x80, 1}, {"S6.5", "S6.4", 5101, 0x80, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.own) + " " + std::to_string(c.code) + " " + std::to_string(c.byte4));
        CModulList own, other;
        POSITION pos = nullptr;
        CModul* ownUnit = own.CreateModul(1, pos, FALSE);
        pos = nullptr;
        CModul* otherUnit = other.CreateModul(1, pos, FALSE);
        ASSERT_NE(ownUnit, nullptr);
        ASSERT_NE(otherUnit, nullptr);
        ownUnit->SetFileVersion(c.own);
        otherUnit->SetFileVersion(c.other);
        pos = nullptr;
        CModul* m = own.CreateModul(c.code, pos, FALSE);
        ASSERT_NE(m, nullptr);
        m->SetSlot(4);
        // The channel starts active, so an expected 0 can only come from decoding.
        Ch(*m, 0).SetActive(1);
        // Bytes 0 and 1 are slot 4 and section 2, matching the module's slot and the index given
        // to Decode; byte 4 is the value under test.
        std::vector<uint8_t> s = SectionBytes({{0, {4, 2}}, {4, {c.byte4}}});
        if (c.code % 10 == 2 || c.code % 10 == 5) s[35] = 1;  // a valid scan rate
        ASSERT_EQ(Decode(*m, 2, s), S_OK);
        EXPECT_EQ(Ch(*m, 0).IsActive(), c.active);
    }
}

TEST_F(TemperatureTest, CodesOutsideTheClassesSetAreNotTaken) {
    // Out-of-range codes keep the member and are traced naming slot and field. The one-channel
    // RTD carries its sensor in one bit, so only its measurement methode (0 to 2) can be out of
    // its set.
    auto rtd = Make(5101, 8);
    // Not the class default, which is 2, so a decoder that reset the member instead of keeping it
    // would be caught.
    Ch(*rtd, 0).SetMeasurementMethode(1);
    std::vector<uint8_t> r = Encoded(*rtd, 2);
    r[3] = 3;  // methode 3: none
    // A code outside the set is no error of the section: the call still answers S_OK, and the
    // trace is the only sign of it.
    ASSERT_EQ(Decode(*rtd, 2, r), S_OK);
    EXPECT_EQ(Ch(*rtd, 0).GetMeasurementMethode(), 1);
    bool rtdTraced = false;
    for (const std::string& line : TraceAt(5))
        rtdTraced = rtdTraced ||
                    (line.find("Slot = 8") != std::string::npos && line.find("measurement methode") != std::string::npos);
    EXPECT_TRUE(rtdTraced);

    // The one-channel thermocouple: sensor codes 0 to 11, scan rates 1 to 255.
    auto m = Make(5102, 9);
    Ch(*m, 0).SetSensor(5);
    auto& tc = dynamic_cast<CThermoSpgChannel&>(Ch(*m, 0));
    std::vector<uint8_t> s = Encoded(*m, 2);
    s[3] = 12;   // sensor 12: none
    s[35] = 0;   // scan rate 0
    ASSERT_EQ(Decode(*m, 2, s), S_OK);
    EXPECT_EQ(Ch(*m, 0).GetSensor(), 5);
    // The scan rate was never set in this test, so 10 is the value the channel was built with.
    EXPECT_EQ(tc.GetScanRate(), 10);
    bool traced = false;
    for (const std::string& line : TraceAt(5))
        traced = traced || (line.find("Slot = 9") != std::string::npos && line.find("scan rate") != std::string::npos);
    EXPECT_TRUE(traced);

    std::vector<uint8_t> channel = Encoded(*m, 1);
    channel[34] = 3;  // A-Mode 3
    ASSERT_EQ(Decode(*m, 1, channel), S_OK);
    EXPECT_EQ(Ch(*m, 0).GetAMode(), 0);
}

TEST_F(TemperatureTest, IndexOutsideTheSectionsIsEmptyAndChangesNothing) {
    auto a = Make(5101, 2);
    auto c = Make(5104, 2);
    for (CModul* m : {a.get(), c.get()}) {
        // Both indexes lie outside either class, whose last sections are 2 and 8. The answer is a
        // full section of 64 zero bytes, not a shorter one.
        for (int index : {9, 12}) EXPECT_EQ(Encoded(*m, index), std::vector<uint8_t>(64, 0)) << index;
    }
    // Index 3 is a valid section for the four-channel module but the first one past the end here.
    EXPECT_EQ(Encoded(*a, 3), std::vector<uint8_t>(64, 0));
    EXPECT_NE(Encoded(*c, 8), std::vector<uint8_t>(64, 0));
    std::vector<uint8_t> junk(64, 0x77);
    // Slot and index in the header match the call, so nothing but the range of the index can keep
    // this section out. Unlike a malformed section it is answered with S_OK.
    junk[0] = 2;
    junk[1] = 9;
    const std::vector<uint8_t> before = Encoded(*c, 2);
    EXPECT_EQ(Decode(*c, 9, junk), S_OK);
    EXPECT_EQ(Encoded(*c, 2), before);
}

TEST_F(TemperatureTest, BadSectionsFromTheDeviceAreRefusedAndChangeNothing) {
    auto m = Make(5104, 3);
    m->ClearModified();
    m->SetTagNo("KEEP");
    const std::vector<uint8_t> good0 = Encoded(*m, 0);
    std::vector<uint8_t> otherSlot = good0;
    otherSlot[0] = 4;
    // Another type than the module's own 5104, so that taking the type before checking the slot
    // would show in GetTyp.
    otherSlot[34] = 0x51;
    otherSlot[35] = 0x01;
    // Long enough to contain the slot, the tag and the type, yet refused for its length.
    std::vector<uint8_t> shortOne(good0.begin(), good0.begin() + 40);
    std::vector<uint8_t> wrongIndex = Encoded(*m, 2);
    // Section 4 exists in this module, but it isn't the one asked for; taking it would put channel
    // 1's record into channel 0.
    wrongIndex[1] = 4;
    struct Case {
        const char* name;
        int section;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {{"section 0 of another slot", 0, otherSlot},
                          {"short section 0", 0, shortOne},
                          {"short channel section", 2, std::vector<uint8_t>(good0.begin(), good0.begin() + 63)},
                          {"channel section of another index", 2, wrongIndex}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(m->TakeUploadedSection(c.section, c.bytes.data(), int(c.bytes.size())), E_INVALIDARG);
        EXPECT_EQ(m->GetTyp(), 5104);
        EXPECT_EQ(m->GetTagNo().Str(), "KEEP");
        EXPECT_FALSE(m->IsModified());
    }
    // A section that is no byte array is refused by the decoder.
    SAFEARRAY* words = SafeArrayCreateVector(VT_I2, 0, 64);
    EXPECT_EQ(m->DecodeDataSection(0, words), E_INVALIDARG);
    SafeArrayDestroy(words);
    // A good section 0 is taken and brings the type of the device.
    std::vector<uint8_t> withoutEx = good0;
    // Only the first type byte changes: 50 04 instead of 51 04 makes the module a 5004, which has
    // no Ex.
    withoutEx[34] = 0x50;
    // Set beforehand to show that a section taken from the device clears the modified flag.
    m->SetModified();
    EXPECT_EQ(m->TakeUploadedSection(0, withoutEx.data(), 64), S_OK);
    EXPECT_EQ(m->GetTyp(), 5004);
    EXPECT_FALSE(m->IsEx());
    EXPECT_FALSE(m->IsModified());
}

TEST_F(TemperatureTest, DownloadBufferGetsTheSection) {
    auto m = Make(5101, 3);
    // Filled with 0xEE so that a write beyond the section can be seen.
    std::vector<BYTE> buffer(200, 0xEE);
    int length = 10;
    // Section 2 is written at offset 10, and length, passed by reference, grows by the 64 bytes of
    // a section: 10 + 64 = 74.
    m->FillDownloadSection(buffer.data(), 10, length, 2);
    EXPECT_EQ(length, 74);
    EXPECT_EQ(std::vector<uint8_t>(buffer.begin() + 10, buffer.begin() + 74), Encoded(*m, 2));
    // The first byte behind the section is untouched.
    EXPECT_EQ(buffer[74], 0xEE);
}

}  // namespace
