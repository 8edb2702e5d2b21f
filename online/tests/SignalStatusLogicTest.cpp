// The tables and value arithmetic of the online dialogs: ranges and units by type code, the
// value texts, bars and LEDs of the measured-value dialog, and the LED and channel-status table
// of the module status dialog.

#include <gtest/gtest.h>

#include "online/SignalStatusLogic.h"
#include "online/tests/OnlineTestSupport.h"
#include "testing/FdtModelFixture.h"

namespace {

using onlinetest::AddScaled;
using onlinetest::CProbeModul;

// Empty fixture for the one test that builds real modules and channels. The other tests call plain
// functions and use TEST under a suite name without the "Test" suffix, because GoogleTest does not
// allow TEST and TEST_F to share a suite name.
class SignalStatusLogicTest : public qz::testing::FdtModelFixture {};

TEST(SignalStatusLogic, TypeIdsAndKindsFollowTheTypeCode) {
    using namespace app::online;
    // The id joins the first and last digits of the code as two nibbles: 5106 gives 0x56 and the
    // hundreds digit drops out. The kind does depend on that digit: 5106 and 5306 share id 0x56,
    // yet only the first is Voltage, just as 3101 is a Transmitter and 3001 is not. So a kind
    // cannot be derived from the id.
    const struct {
        WORD code;
        BYTE id;
        Kind kind;
    } cases[] = {
        {1101, 0x11, Kind::Other},
        {2104, 0x24, Kind::Other},
        {6108, 0x68, Kind::Other},
        {3101, 0x31, Kind::Transmitter},
        {5106, 0x56, Kind::Voltage},
        {1303, 0x13, Kind::Counter},
        {3001, 0x31, Kind::Other},
        {3304, 0x34, Kind::Transmitter},
        {3303, 0x33, Kind::Other},
        {4305, 0x45, Kind::OutputIsolator},
        {4302, 0x42, Kind::Other},
        {5204, 0x54, Kind::Resistance},
        {5105, 0x55, Kind::Thermocouple},
        {5306, 0x56, Kind::Other},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ExpectedTypeId(c.code), c.id) << c.code;
        EXPECT_EQ(KindOf(c.code), c.kind) << c.code;
    }
}

TEST(SignalStatusLogic, NormalisationScalesToTenToFiftyThousandAndGuardsAnEmptyRange) {
    using namespace app::online;
    // Expected is 10000 + (raw - bottom) x 40000 / (top - bottom), with the low four bits cleared.
    // For 25000 in 4000..20000 that is 10000 + 21000 x 2.5 = 62500, cleared to 62496, so values
    // above the range are not capped at 50000. Equal limits must return 0 instead of dividing by
    // zero.
    const struct {
        unsigned raw;
        int bottom, top;
        unsigned expected;
    } cases[] = {
        {30000, 10000, 50000, 30000},  // already a multiple of 16
        {5000, 4000, 20000, 12496},    // 12500 with the low four bits cleared
        {20000, 4000, 20000, 50000},
        {25000, 4000, 20000, 62496},
        {0, 4000, 20000, 0},    // far below the range: no level
        {1234, 7000, 7000, 0},  // no range at all
        {0, 0, 0xFFFF, 10000},
    };
    for (const auto& c : cases) EXPECT_EQ(Normalise(c.raw, c.bottom, c.top), c.expected) << c.raw << " in " << c.bottom << ".." << c.top;
}

// Builds a scale without a module for the table rows. It sets just these five fields; the unit,
// raw limits and red level keep the defaults of ValueScale, so a row that needs another red level
// has to set it afterwards.
app::online::ValueScale Scale(app::online::Kind kind, WORD code, float bottom, float top, int mode = 0) {
    using namespace app::online;
    ValueScale s;
    s.kind = kind;
    s.typeCode = code;
    s.bottom = bottom;
    s.top = top;
    s.counterMode = mode;
    return s;
}

TEST(SignalStatusLogic, ValueTextsByKindRangeAndRawValue) {
    using namespace app::online;
    // Raw values here are already normalised: 10000 is the bottom of the range and 50000 the top.
    // 52500 on 4..20 mA gives 4 + 42500 / 40000 x 16 = 21.00. For frequencies the top of the range
    // picks the decimals, from three at 100 down to none at 100000. Counter mode 2 prints the
    // separate counter and ignores raw 777, while bit 0x4 prints raw / 16, so 1600 reads 100. The
    // leading blanks belong to the expected text.
    const struct {
        const char* what;
        ValueScale scale;
        unsigned raw;
        unsigned counter;
        const char* text;
    } cases[] = {
        {"temperature", Scale(Kind::Resistance, 5101, 0, 100), 30000, 0, "  50.0"},
        {"temperature below the range stays negative", Scale(Kind::Thermocouple, 5102, 0, 100), 6000, 0, " -10.0"},
        {"voltage rounds to two decimals", Scale(Kind::Voltage, 5106, 0, 10), 30016, 0, "  5.00"},
        {"current at 0 %", Scale(Kind::Transmitter, 3101, 4, 20), 10000, 0, "  4.00"},
        {"current at 50 %", Scale(Kind::OutputIsolator, 4101, 4, 20), 30000, 0, " 12.00"},
        {"current above the range", Scale(Kind::Other, 7001, 4, 20), 52500, 0, " 21.00"},
        {"frequency up to 655.35", Scale(Kind::Counter, 1103, 0, 100), 30000, 0, "  50.000"},
        {"frequency below 0 shows 0", Scale(Kind::Counter, 1103, 0, 100), 9000, 0, "   0.000"},
        {"frequency up to 6553.5", Scale(Kind::Counter, 1103, 0, 1000), 30000, 0, " 500.00"},
        {"frequency up to 65535", Scale(Kind::Counter, 1103, 0, 10000), 50000, 0, "10000.0"},
        {"frequency wider", Scale(Kind::Counter, 1103, 0, 100000), 30000, 0, "50000"},
        {"counter in mode 2", Scale(Kind::Counter, 1103, 0, 4294967296.0f, 2), 777, 123456, "    123456"},
        {"counts in mode 4 with bit 0x4", Scale(Kind::Counter, 1103, 0, 4095, 4 | 0x4), 1600, 0, "  100"},
    };
    for (const auto& c : cases) EXPECT_EQ(ValueText(c.scale, c.raw, c.counter), c.text) << c.what;
}

TEST(SignalStatusLogic, BarsAndTheirColoursByLevelAndRedLevel) {
    using namespace app::online;
    ValueScale transmitter = Scale(Kind::Transmitter, 3101, 4, 20);
    // 60000 / 16 x 40000 = 150000000, far above any level in the table, so this transmitter stays
    // yellow at 62496, where a scale with the default red level is already red at 52500.
    transmitter.redLevel = (long long)(60000.0 / 16.0 * 40000.0);
    // Bit 0x4 makes the raw value a count times 16, so full scale is 4095 x 16 = 65520. The row
    // with raw 32760 is exactly half of that, hence level 30000 and 100 of 200 pixels.
    const ValueScale counts = Scale(Kind::Counter, 1103, 0, 4095, 2 | 0x4);
    // Empty and a filled width of 0 are different things: level 9000 is empty and red, while 10000
    // also fills nothing but is not empty and stays yellow. The width is capped at the strip:
    // 52496 would come to 212 pixels but gives 200.
    const struct {
        const char* what;
        ValueScale scale;
        unsigned raw;
        long long level;
        BOOL empty;
        COLORREF colour;
        int filled;  // of a strip 200 pixels wide
    } cases[] = {
        {"below 0 %: empty and red", Scale(Kind::Other, 7001, 4, 20), 9000, 9000, TRUE, kRed, 0},
        {"at 0 %", Scale(Kind::Resistance, 5101, 0, 100), 10000, 10000, FALSE, kYellow, 0},
        {"half", Scale(Kind::Resistance, 5101, 0, 100), 30000, 30000, FALSE, kYellow, 100},
        {"over 100 % below the red level", Scale(Kind::Counter, 1103, 0, 100), 52496, 52496, FALSE, kYellow, 200},
        {"red from 105 %", Scale(Kind::Resistance, 5101, 0, 100), 52500, 52500, FALSE, kRed, 200},
        {"a transmitter's red level from its upper value limit", transmitter, 62496, 62496, FALSE, kYellow, 200},
        {"counts scaled onto the range", counts, 32760, 30000, FALSE, kYellow, 100},
    };
    for (const auto& c : cases) {
        const BarLook bar = Bar(c.scale, c.raw);
        EXPECT_EQ(bar.level, c.level) << c.what;
        EXPECT_EQ(bar.empty, c.empty) << c.what;
        EXPECT_EQ(bar.colour, c.colour) << c.what;
        EXPECT_EQ(bar.FilledWidth(200), c.filled) << c.what;
    }
}

TEST(SignalStatusLogic, StatusLedsAndChannelStatusOfTheMeasuredValueDialog) {
    using namespace app::online;
    constexpr COLORREF o = kLedOff, r = kRed, y = kYellow;
    // A counter lights one LED per bit of its low nibble and has no channel status, shown as -1.
    // The other kinds with LEDs take one nibble per channel: channel 3 of a transmitter and
    // channel 1 of a thermocouple read the high one, so 0x20 counts as 2, a line fault. Channel 1
    // of an output isolator still reads the low nibble. With line-fault detection off the LED
    // stays red, but the status becomes 4 instead of 2.
    const struct {
        const char* what;
        Kind kind;
        unsigned status;
        int channel;
        BOOL lfd;
        std::array<COLORREF, 4> leds;
        int channelStatus;
    } cases[] = {
        {"counter: all four", Kind::Counter, 0x0F, 0, TRUE, {r, y, r, y}, -1},
        {"counter: none", Kind::Counter, 0x00, 0, TRUE, {o, o, o, o}, -1},
        {"transmitter channel 3 uses the high nibble", Kind::Transmitter, 0x20, 3, TRUE, {r, o, o, o}, 2},
        {"transmitter channel 3 ignores the low nibble", Kind::Transmitter, 0x03, 3, TRUE, {o, o, o, o}, 0},
        {"transmitter channel 3 on", Kind::Transmitter, 0x10, 3, TRUE, {o, y, o, o}, 0},
        {"transmitter without line-fault detection", Kind::Transmitter, 0x02, 0, FALSE, {r, o, o, o}, 4},
        {"output isolator", Kind::OutputIsolator, 0x02, 1, TRUE, {r, o, o, o}, 2},
        {"temperature channel 1", Kind::Thermocouple, 0x20, 1, TRUE, {r, o, o, o}, 2},
        {"voltage converter: no LEDs", Kind::Voltage, 0xFF, 0, TRUE, {o, o, o, o}, -1},
    };
    for (const auto& c : cases) {
        const ValueLeds leds = LedsFor(c.kind, c.status, c.channel, c.lfd);
        EXPECT_EQ(leds.colour, c.leds) << c.what;
        EXPECT_EQ(leds.channelStatus, c.channelStatus) << c.what;
    }
}

TEST(SignalStatusLogic, StatusWordRecordsAndStatesOfAChannel) {
    using namespace app::online;
    // Record 102 from offset 5: the module's word, then the words of the next slots.
    const BYTE buffer[] = {1, 20, 8, 0, 0, 0x81, 0x02, 0x00, 0x20, 0, 0};
    // The high byte comes from byte 5 for each channel tried, and the low byte moves on by two for
    // each pair of channels: channels 0 and 1 use byte 6, channel 3 uses byte 8. Byte 7 is zero,
    // so a step of one byte would give 0x8100 and fail.
    EXPECT_EQ(ChannelStatusWord(buffer, 0), 0x8102u);
    EXPECT_EQ(ChannelStatusWord(buffer, 1), 0x8102u);
    EXPECT_EQ(ChannelStatusWord(buffer, 3), 0x8120u) << "the low byte of the second pair is byte 8";

    // Single-channel modules use records 105 and 106, four-channel ones 107 and 108, the higher
    // number of each pair being for the 4xxx codes. A four-channel record holds two channels per
    // index: channel 3 gives index offset 3 / 2 = 1 and word offset (3 % 2) x 2 = 2.
    const struct {
        WORD code;
        int analog, channel;
        int record, offset, word;
    } records[] = {
        {3101, 1, 0, 105, 0, 0},
        {4101, 1, 0, 106, 0, 0},
        {3104, 4, 3, 107, 1, 2},
        {3104, 4, 2, 107, 1, 0},
        {4104, 4, 1, 108, 0, 2},
    };
    for (const auto& r : records) {
        const ValueRecord v = ValueRecordFor(r.code, r.analog, r.channel);
        EXPECT_EQ(v.record, r.record) << r.code << " channel " << r.channel;
        EXPECT_EQ(v.indexOffset, r.offset) << r.code << " channel " << r.channel;
        EXPECT_EQ(v.wordOffset, r.word) << r.code << " channel " << r.channel;
    }

    // Bit 15 clear means off, even with bit 14 set, and both set mean frozen. Both wrong-device
    // rows carry bit 13, and 0x2900 shows that this outranks a cleared bit 15. 0x8300 shows that
    // bits 8 and 9 alone change nothing.
    const struct {
        unsigned status;
        int state;
    } states[] = {{0x8000, kStateOk}, {0xC000, kStateFrozen}, {0x0000, kStateOff}, {0x4000, kStateOff}, {0xA100, kStateWrongDevice}, {0x2900, kStateWrongDevice}, {0x8300, kStateOk}};
    for (const auto& s : states) EXPECT_EQ(StateFromValueStatus(s.status), s.state) << std::hex << s.status;
}

TEST_F(SignalStatusLogicTest, RangeUnitAndRawRangeByTypeCodeAndChannel) {
    using namespace app::online;
    CProbeModul transmitter(3101, 3);
    // The module owns the channel, so this pointer and the ones below are valid only while their
    // module lives. The raw limits set by AddScaled are replaced next, to prove that ScaleFor
    // reads them from the channel and does not assume 10000 to 50000.
    auto* tc = AddScaled<CTransmitterChannel>(transmitter);
    tc->SetLowerScaleLimit(4000);
    tc->SetUpperScaleLimit(20000);
    tc->SetUpperValueLimit(60000);
    ValueScale s = ScaleFor(transmitter, tc);
    EXPECT_EQ(s.unit, "mA");
    EXPECT_FLOAT_EQ(s.bottom, 4.0f);
    EXPECT_FLOAT_EQ(s.top, 20.0f);
    EXPECT_EQ(s.rawBottom, 4000);
    EXPECT_EQ(s.rawTop, 20000);
    EXPECT_EQ(s.redLevel, 150000000) << "60000 / 16 x 40000";

    CProbeModul rtd(5101, 5);
    auto* thermo = AddScaled<CThermoChannel>(rtd, -50, 150);
    // The sensor value has no meaning without the type code: on 5101 a value of 2 selects a
    // temperature and 0 a resistance, while on 5102 below a value of 0 selects millivolts.
    thermo->SetSensor(2);
    s = ScaleFor(rtd, thermo);
    EXPECT_EQ(s.unit, "°C");
    EXPECT_FLOAT_EQ(s.bottom, -50.0f);
    EXPECT_FLOAT_EQ(s.top, 150.0f);
    EXPECT_EQ(s.redLevel, kDefaultRedLevel);
    thermo->SetFahrenheit(1);
    EXPECT_EQ(ScaleFor(rtd, thermo).unit, "°F");
    // The Fahrenheit flag is still set here, so this also checks that the resistance unit takes
    // precedence. "W" is the ohm sign when drawn in the Symbol font, which is why symbolFont has
    // to go with it.
    thermo->SetSensor(0);
    EXPECT_EQ(ScaleFor(rtd, thermo).unit, "W");
    EXPECT_TRUE(ScaleFor(rtd, thermo).symbolFont);

    CProbeModul thermocouple(5102, 6);
    auto* tcc = AddScaled<CThermoChannel>(thermocouple);
    tcc->SetSensor(0);
    EXPECT_EQ(ScaleFor(thermocouple, tcc).unit, "mV");
    CProbeModul voltage(5106, 7);
    // The same channel class as for the temperature modules; the type code alone turns the unit
    // into volts.
    EXPECT_EQ(ScaleFor(voltage, AddScaled<CThermoChannel>(voltage)).unit, "V");

    CProbeModul counter(1103, 8);
    auto* cc = AddScaled<CAdvAnalogChannel>(counter, 0, 1000);
    cc->SetLowerScaleLimit(0);
    cc->SetUpperScaleLimit(32000);
    s = ScaleFor(counter, cc);
    EXPECT_EQ(s.unit, "Hz");
    EXPECT_FLOAT_EQ(s.top, 1000.0f);
    EXPECT_EQ(s.rawTop, 32000);
    // Counting mode overrides what the channel stores: the range top of 1000 and the raw top of
    // 32000 give way to 2^32 and 0xFFFF, and the unit disappears. Adding bit 0x4 lowers the top to
    // 4095, which is 0xFFFF / 16 rounded down.
    cc->SetMeasurementMethode(2);
    s = ScaleFor(counter, cc);
    EXPECT_EQ(s.unit, "");
    EXPECT_FLOAT_EQ(s.top, 4294967296.0f);
    EXPECT_EQ(s.rawTop, 0xFFFF);
    EXPECT_TRUE(s.CountsDirectly());
    cc->SetMeasurementMethode(2 | 0x4);
    EXPECT_FLOAT_EQ(ScaleFor(counter, cc).top, 4095.0f);
    cc->SetMeasurementMethode(2 | 0x80);
    EXPECT_EQ(ScaleFor(counter, cc).unit, "Hz") << "bit 0x80 keeps the frequency";

    // A code outside the table still gets a raw range, so the value is never divided by zero.
    CProbeModul other(7001, 9);
    // ScaleFor has to accept a null channel. The default 10000..50000 then leaves 30000 unchanged
    // in Normalise, and ValueText turns it into 4 + 0.5 x 16 = 12.00 mA, which covers the whole
    // path from raw value to text.
    s = ScaleFor(other, nullptr);
    EXPECT_EQ(s.unit, "mA");
    EXPECT_EQ(s.rawBottom, 10000);
    EXPECT_EQ(s.rawTop, 50000);
    EXPECT_EQ(ValueText(s, Normalise(30000, s.rawBottom, s.rawTop), 0), " 12.00");
}

TEST(SignalStatusLogic, LedAndStatusTableOfBinaryModulesByTypeCode) {
    using namespace app::online;
    using S = ChannelStatusSet;
    // A code without LEDs yields zero channels, both flags FALSE and no status set. The hundreds
    // digit can decide this: 2001 has three channels and 2301 none, 6008 has eight and 6408 none.
    // A row may have state LEDs without line-fault LEDs, as 6301, 6105 and 6306 do.
    const struct {
        WORD code;
        int channels;
        BOOL lineFault, state;
        S set;
    } cases[] = {
        {1001, 2, TRUE, TRUE, S::None},
        {1301, 2, TRUE, TRUE, S::None},
        {1102, 3, TRUE, TRUE, S::None},
        {2001, 3, TRUE, TRUE, S::None},
        {2113, 3, TRUE, TRUE, S::None},
        {2213, 3, TRUE, TRUE, S::None},
        {2301, 0, FALSE, FALSE, S::None},
        {2014, 0, FALSE, FALSE, S::None},
        {1208, 8, TRUE, TRUE, S::EveryOrContact},
        {6301, 2, FALSE, TRUE, S::None},
        {6003, 4, TRUE, TRUE, S::Every},
        {6104, 4, TRUE, TRUE, S::Every},
        {6215, 4, TRUE, TRUE, S::Every},
        {6009, 0, FALSE, FALSE, S::None},
        {6105, 4, FALSE, TRUE, S::FirstOnly},
        {6306, 8, FALSE, TRUE, S::FirstOnly},
        {6008, 8, TRUE, TRUE, S::Every},
        {6408, 0, FALSE, FALSE, S::None},
        {3101, 0, FALSE, FALSE, S::None},
    };
    for (const auto& c : cases) {
        const BinaryLedRow row = BinaryLedsFor(c.code);
        EXPECT_EQ(row.channels, c.channels) << c.code;
        EXPECT_EQ(row.lineFaultLeds, c.lineFault) << c.code;
        EXPECT_EQ(row.stateLeds, c.state) << c.code;
        EXPECT_EQ(row.statusSet, c.set) << c.code;
    }
}

TEST(SignalStatusLogic, BinaryChannelLedsAndStatusFromTheStatusWords) {
    using namespace app::online;
    constexpr COLORREF o = kLedOff, r = kRed, y = kYellow;
    // Each channel owns two bits: bit 2n is its state and bit 2n + 1 its line fault. Channel index
    // 2 therefore faults on bit 5, 0x0020. From index 4 on the second word counts afresh, so index
    // 5 reads bits 2 and 3 of it, 0x000C. In the 1108 rows status 4 results from contact mode 1 as
    // well as from line-fault detection being off. Status -1 means that the channel's status is
    // not touched.
    const struct {
        const char* what;
        WORD code;
        int channel;
        unsigned word1, word2;
        BOOL lfd;
        int contact;
        COLORREF lineFault, state;
        int status;
    } cases[] = {
        {"2 channels, bits 15, 14, 2, 0: channel 1 on", 1101, 0, 0xC005, 0, TRUE, 0, o, y, -1},
        {"... and channel 2 on", 1101, 1, 0xC005, 0, TRUE, 0, o, y, -1},
        {"line fault of channel 3", 1102, 2, 0x0020, 0, TRUE, 0, r, o, -1},
        {"8 channels: channel 6 from the second word, contact mode 1", 1108, 5, 0, 0x000C, TRUE, 1, r, y, 4},
        {"8 channels: channel 5 with a line fault", 1108, 4, 0, 0x0002, TRUE, 0, r, o, 2},
        {"8 channels: line-fault detection off", 1108, 4, 0, 0x0002, FALSE, 0, r, o, 4},
        {"6105: no line-fault LED, channel 1's status follows its bit", 6105, 0, 0x000A, 0, TRUE, 0, o, o, 2},
        {"6105: channel 2's status is left alone", 6105, 1, 0x000A, 0, TRUE, 0, o, o, -1},
        {"4 outputs: every channel's status", 6010, 3, 0x00C0, 0, TRUE, 0, r, y, 2},
        {"a channel beyond the module", 1101, 2, 0xFFFF, 0, TRUE, 0, o, o, -1},
        {"an unknown code shows nothing", 3101, 0, 0xFFFF, 0, TRUE, 0, o, o, -1},
    };
    for (const auto& c : cases) {
        const BinaryChannelLook look = BinaryChannel(BinaryLedsFor(c.code), c.channel, c.word1, c.word2, c.lfd, c.contact);
        EXPECT_EQ(look.lineFault, c.lineFault) << c.what;
        EXPECT_EQ(look.state, c.state) << c.what;
        EXPECT_EQ(look.status, c.status) << c.what;
    }
    // Only bits 15 and 14 decide the module state; the 5 in the low bits is channel data and must
    // not influence it.
    EXPECT_EQ(StateFromModulStatus(0xC005), kStateFrozen);
    EXPECT_EQ(StateFromModulStatus(0x8005), kStateOk);
    EXPECT_EQ(StateFromModulStatus(0x0005), kStateOff);
}

TEST(SignalStatusLogic, LongDescriptionsAreCutBackToTheirLastComma) {
    using namespace app::online;
    EXPECT_EQ(ShortDescription("Switch amplifier, 2 channels"), "Switch amplifier, 2 channels");
    // The text is first limited to 40 characters, which ends inside "channels", and then cut at
    // the last comma left, the one after HART. The comma after "channels" is already beyond the
    // limit. A text with no comma in its first 40 characters keeps all 40 before the dots, as the
    // next line shows.
    EXPECT_EQ(ShortDescription("Transmitter power supply, HART, 4 channels, Ex ia"), "Transmitter power supply, HART...");
    EXPECT_EQ(ShortDescription("A description of more than forty characters"), "A description of more than forty charact...");
}

}  // namespace
