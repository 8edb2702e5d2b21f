/*
 * Turns a module's type code and the raw words read from it into the values, bar, LEDs and states
 * that are shown. Measured values share one level scale, 10000 for the bottom of the range and
 * 50000 for its top: Normalise produces levels, ValueText and Bar consume them, except for
 * counters that show counts. ScaleFor comes before both, since its result carries the kind, range,
 * unit and red level they decide by. Status words take separate paths, through ChannelStatusWord
 * and LedsFor for analog channels and through BinaryLedsFor and BinaryChannel for binary ones. The
 * functions keep no state between calls; the tables are constant.
 */
#include "online/SignalStatusLogic.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "model/AnalogChannel.h"
#include "model/Channel.h"
#include "model/Modul.h"

namespace app::online {

namespace {

constexpr UINT IDS_UNIT_MA = 62115;
constexpr UINT IDS_UNIT_CELSIUS = 62116;
constexpr UINT IDS_UNIT_MV = 62120;
constexpr UINT IDS_UNIT_FAHRENHEIT = 62121;
constexpr UINT IDS_UNIT_HZ = 62122;

// Type codes by kind: ranges of codes, with the product-line hundreds they occur in.
struct CodeRange {
    // Both ends belong to the range; a single code is written with from equal to to.
    int from;
    int to;
};
struct KindRow {
    Kind kind;
    std::initializer_list<CodeRange> codes;
};
// The codes are spelled out per hundred because the hundreds differ: 3101 is a Transmitter, 3001
// is in no row. A code found in no row becomes Kind::Other.
const KindRow kKinds[] = {
    {Kind::Counter, {{1003, 1003}, {1103, 1103}, {1203, 1203}, {1303, 1303}}},
    {Kind::Transmitter, {{3002, 3002}, {3004, 3005}, {3101, 3105}, {3201, 3205}, {3302, 3302}, {3304, 3305}}},
    {Kind::OutputIsolator, {{4002, 4002}, {4004, 4005}, {4101, 4105}, {4201, 4205}, {4304, 4305}}},
    {Kind::Resistance, {{5001, 5001}, {5004, 5004}, {5101, 5101}, {5104, 5104}, {5201, 5201}, {5204, 5204}}},
    {Kind::Thermocouple, {{5002, 5002}, {5005, 5005}, {5102, 5102}, {5105, 5105}, {5202, 5202}, {5205, 5205}}},
    {Kind::Voltage, {{5006, 5006}, {5106, 5106}, {5206, 5206}}},
};

// The rows of the status dialog: base codes of the first product line, and how many product
// lines (hundreds 0, 1, ...) carry them.
struct BinaryRow {
    std::initializer_list<CodeRange> codes;
    // With 4 lines, base code 1001 also covers 1101, 1201 and 1301; a new hundred needs only a
    // higher number here.
    int lines;
    BinaryLedRow leds;
};
const BinaryRow kBinaryRows[] = {
    {{{1001, 1001}}, 4, {2, TRUE, TRUE, ChannelStatusSet::None}},
    {{{1002, 1002}}, 4, {3, TRUE, TRUE, ChannelStatusSet::None}},
    {{{2001, 2013}}, 3, {3, TRUE, TRUE, ChannelStatusSet::None}},
    {{{1008, 1008}}, 4, {8, TRUE, TRUE, ChannelStatusSet::EveryOrContact}},
    {{{6001, 6001}}, 4, {2, FALSE, TRUE, ChannelStatusSet::None}},
    {{{6003, 6004}, {6010, 6015}}, 4, {4, TRUE, TRUE, ChannelStatusSet::Every}},
    {{{6005, 6005}}, 4, {4, FALSE, TRUE, ChannelStatusSet::FirstOnly}},
    {{{6006, 6006}}, 4, {8, FALSE, TRUE, ChannelStatusSet::FirstOnly}},
    {{{6008, 6008}}, 4, {8, TRUE, TRUE, ChannelStatusSet::Every}},
};

bool InRanges(int code, std::initializer_list<CodeRange> ranges) {
    return std::any_of(ranges.begin(), ranges.end(), [code](const CodeRange& r) { return code >= r.from && code <= r.to; });
}

CString Formatted(const char* format, double value) {
    CString text;
    text.Format(format, value);
    return text;
}

// The engineering value of a level on the range (counters in frequency mode, temperatures).
double EngineeringValue(const ValueScale& scale, unsigned raw) {
    // Extrapolates the range so that level 0 lies a quarter of the width below bottom. For a range
    // of 0 to 100, level 10000 gives 25 + 0 - 25 = 0 and level 50000 gives 125 - 25 = 100.
    return double(raw) * (double(scale.top) - double(scale.bottom)) / 40000.0 + 1.25 * double(scale.bottom) -
           0.25 * double(scale.top);
}

}  // namespace

CString Text(UINT id) {
    CString text;
    text.LoadString(id);
    return text;
}

// Packs the thousands digit into the high nibble and the last two digits into the low one,
// dropping the hundreds: 5204 gives 5 * 16 + 4 = 0x54, the same as 5004. The last two digits must
// stay below 16, or they spill into the high nibble.
BYTE ExpectedTypeId(WORD typeCode) { return BYTE((typeCode / 1000) * 16 + typeCode % 100); }

Kind KindOf(WORD typeCode) {
    for (const KindRow& row : kKinds) {
        if (InRanges(typeCode, row.codes)) return row.kind;
    }
    return Kind::Other;
}

// The channel may be null or of another class: the casts then give null, and the fields that
// depend on them keep their defaults.
ValueScale ScaleFor(CModul& modul, CChannel* channel) {
    ValueScale scale;
    scale.typeCode = modul.GetTyp();
    scale.kind = KindOf(scale.typeCode);
    auto* analog = dynamic_cast<CAnalogChannel*>(channel);
    auto* adv = dynamic_cast<CAdvAnalogChannel*>(channel);
    auto* first = dynamic_cast<CAnalogChannel*>(modul.GetChannel(0));
    const auto scaleLimits = [&](const CAnalogChannel* c) {
        if (c == nullptr) return;
        scale.rawBottom = c->GetLowerScaleLimit();
        scale.rawTop = c->GetUpperScaleLimit();
    };
    const auto channelRange = [&] {
        if (adv == nullptr) return;
        scale.bottom = adv->GetLowerRange();
        scale.top = adv->GetUpperRange();
    };
    switch (scale.kind) {
        case Kind::Counter: {
            scale.counterMode = first != nullptr ? first->GetMeasurementMethode() : 0;
            const int mode = analog != nullptr ? analog->GetMeasurementMethode() : 0;
            // Low mode bits 0 and 1 are the frequency modes, which have a configurable range in
            // Hz; bit 0x80 selects that range too, whatever the low bits say. The other modes show
            // plain counts and get no unit.
            if ((mode & 7) < 2 || (mode & 0x80) != 0) {
                channelRange();
                scaleLimits(first);
                scale.unit = Text(IDS_UNIT_HZ);
            } else {
                scale.bottom = 0.0f;
                // With bit 0x4 the count is the 16-bit raw value divided by 16, hence at most
                // 4095. Otherwise the top is 2 to the power of 32, which a float holds exactly.
                scale.top = (mode & 0x4) != 0 ? 4095.0f : 4294967296.0f;
                scale.rawBottom = 0;
                scale.rawTop = 0xFFFF;
            }
            break;
        }
        case Kind::Transmitter:
        case Kind::OutputIsolator:
            scaleLimits(analog);
            scale.unit = Text(IDS_UNIT_MA);
            break;
        case Kind::Resistance:
        case Kind::Thermocouple:
        case Kind::Voltage: {
            channelRange();
            scaleLimits(analog);
            auto* thermo = dynamic_cast<CThermoChannel*>(channel);
            if (scale.kind == Kind::Voltage) {
                scale.unit = "V";
            } else if (thermo != nullptr && thermo->GetSensor() != 0) {
                scale.unit = Text(thermo->IsFahrenheit() ? IDS_UNIT_FAHRENHEIT : IDS_UNIT_CELSIUS);
            } else if (scale.kind == Kind::Resistance) {
                scale.unit = "W";
                // The letter W is drawn as the ohm sign in the Symbol font, so text and flag
                // belong together.
                scale.symbolFont = TRUE;
            } else {
                scale.unit = Text(IDS_UNIT_MV);
            }
            break;
        }
        case Kind::Other:
            // No raw range of its own: the full scale, so that the value is still drawn.
            scale.unit = Text(IDS_UNIT_MA);
            break;
    }
    if (scale.typeCode >= 3001 && scale.typeCode <= 3999 && analog != nullptr) {
        // No 10000 is added here because these levels start at 0 mA: a limit of 20 gives 20 / 16 *
        // 40000 = 50000, the same level that ValueText prints as 20.00.
        scale.redLevel = (long long)(double(analog->GetUpperValueLimit()) / 16.0 * 40000.0);
    }
    return scale;
}

unsigned Normalise(unsigned raw, int rawBottom, int rawTop) {
    // An empty raw range would divide by zero below; level 0 makes the bar empty instead.
    if (rawTop == rawBottom) return 0;
    const double level = (double(raw) - rawBottom) / (double(rawTop) - rawBottom) * 40000.0 + 10000.0;
    // Clamped while still a double, since converting a negative or too large double to unsigned is
    // undefined.
    if (level <= 0.0) return 0;
    if (level >= 4294967295.0) return 0xFFFFFFF0u;
    // Clearing the low four bits rounds down to a multiple of 16. Both ends of the range survive,
    // as 10000 and 50000 are such multiples, but 9999 becomes 9984.
    return unsigned(level) & 0xFFFFFFF0u;
}

CString ValueText(const ValueScale& scale, unsigned raw, unsigned counterValue) {
    if (scale.kind == Kind::Counter) {
        const int mode = scale.counterMode & 7;
        if (mode < 2) {
            const double v = std::max(0.0, EngineeringValue(scale, raw));
            const double width = double(scale.top) - double(scale.bottom);
            // Decimals are dropped as the range widens: a width of 500 shows three, 5000 two,
            // 50000 one and 100000 none.
            const char* format = width <= 655.35 ? "%8.3f" : width <= 6553.5 ? "%7.2f"
                                                         : width <= 65535    ? "%6.1f"
                                                                             : "%5.0f";
            return Formatted(format, v);
        }
        // Modes 2 and 3 show the separately read counter, not the raw value.
        if (mode <= 3) return Formatted("%10.0f", double(counterValue));
        const double v = (scale.counterMode & 0x4) != 0 ? double(raw) / 16.0 : double(raw);
        return Formatted("%5.0f", std::max(0.0, v));
    }
    if (IsTemperature(scale.kind)) {
        const double v = EngineeringValue(scale, raw);
        if (scale.typeCode / 1000 == 5 && scale.typeCode % 10 == 6) return Formatted("%6.2f", std::round(v * 100.0) / 100.0);
        return Formatted("%6.1f", v);
    }
    // Levels are proportional to the current: 10000 shows 4.00 and 50000 shows 20.00. Kinds
    // without a branch above also end here.
    return Formatted("%6.2f", double(raw) / 10000.0 * 4.0);
}

int BarLook::FilledWidth(int stripWidth) const {
    if (empty) return 0;
    if (level >= kScaleTop) return stripWidth;
    // Rounds down: a level 10000 above kScaleBottom on a strip of 200 fills 50.
    return int((level - kScaleBottom) * stripWidth / 40000);
}

BarLook Bar(const ValueScale& scale, unsigned raw) {
    BarLook bar;
    bar.level = raw;
    if (scale.CountsDirectly()) {
        const double counts = (scale.counterMode & 0x4) != 0 ? double(raw) / 16.0 : double(raw);
        const double width = double(scale.top) - double(scale.bottom);
        // Puts counts on the common level scale: raw 32768 with bit 0x4 is 2048 counts, and on 0
        // to 4095 that gives level 30004. A width of zero gives level 0, and so an empty bar.
        bar.level = width > 0.0 ? (long long)(counts * 40000.0 / width + 10000.0) : 0;
    }
    bar.empty = bar.level <= 9999 ? TRUE : FALSE;
    bar.colour = (bar.empty || bar.level >= scale.redLevel) ? kRed : kYellow;
    return bar;
}

ValueLeds LedsFor(Kind kind, unsigned status, int channelIndex, BOOL lineFaultDetection) {
    ValueLeds leds;
    const auto lit = [&](int led, unsigned bit, COLORREF on) {
        leds.colour[size_t(led)] = (status & bit) != 0 ? on : kLedOff;
    };
    // Two neighbouring channels share a status byte, the odd one in the upper nibble; for channel
    // 3 the line-fault bit 0x2 is therefore tested as 0x20.
    const int s = 4 * (channelIndex % 2);
    switch (kind) {
        case Kind::Counter:
            lit(0, 0x2, kRed);
            lit(1, 0x1, kYellow);
            lit(2, 0x8, kRed);
            lit(3, 0x4, kYellow);
            break;
        case Kind::Transmitter:
            lit(0, 0x2u << s, kRed);
            lit(1, 0x1u << s, kYellow);
            // The channel status is 2 for a line fault, 0 for none and 4 when detection is
            // switched off, as in BinaryChannel.
            leds.channelStatus = lineFaultDetection ? int((status >> s) & 0x2) : 4;
            break;
        case Kind::OutputIsolator:
            lit(0, 0x2, kRed);
            leds.channelStatus = lineFaultDetection ? int(status & 0x2) : 4;
            break;
        case Kind::Resistance:
        case Kind::Thermocouple:
            lit(0, 0x2u << s, kRed);
            leds.channelStatus = lineFaultDetection ? int((status >> s) & 0x2) : 4;
            break;
        case Kind::Voltage:
        case Kind::Other: break;
    }
    return leds;
}

int StateFromValueStatus(unsigned status) {
    // Tested before the on bit 0x8000, so a wrong device is reported even when that bit is clear.
    const unsigned device = status & 0x3F00;
    if (device == 0x2100 || device == 0x2900) return kStateWrongDevice;
    if ((status & 0x8000) == 0) return kStateOff;
    return (status & 0x4000) != 0 ? kStateFrozen : kStateOk;
}

unsigned ChannelStatusWord(const BYTE* buffer, int channelIndex) {
    // The first data byte is the high byte for every channel, while the low byte belongs to a
    // channel pair: channel 3 takes buffer[8]. The record read must reach that far.
    return unsigned(buffer[5]) * 256 + buffer[6 + 2 * (channelIndex / 2)];
}

ValueRecord ValueRecordFor(WORD typeCode, int analogChannels, int channelIndex) {
    const bool output = typeCode >= 4000 && typeCode <= 4999;
    ValueRecord r;
    if (analogChannels <= 1) {
        r.record = output ? kRecordOutputValue : kRecordValue;
        return r;
    }
    r.record = output ? kRecordOutputValues : kRecordValues;
    // The multi-channel records hold two channels each: channel 3 is read with indexOffset 1 and
    // found at wordOffset 2.
    r.indexOffset = channelIndex / 2;
    r.wordOffset = 2 * (channelIndex % 2);
    return r;
}

BinaryLedRow BinaryLedsFor(WORD typeCode) {
    for (const BinaryRow& row : kBinaryRows) {
        for (int line = 0; line < row.lines; ++line) {
            if (InRanges(int(typeCode) - 100 * line, row.codes)) return row.leds;
        }
    }
    return {};
}

BinaryChannelLook BinaryChannel(const BinaryLedRow& row, int i, unsigned word1, unsigned word2, BOOL lfdOn,
                                int contactMode) {
    BinaryChannelLook look;
    if (i < 0 || i >= row.channels) return look;
    // Each channel has two bits, state in 0x1 and line fault in 0x2; channels 0 to 3 are in word1,
    // 4 to 7 in word2. For channel 5, word2 = 0x8 gives 2: line fault, state off.
    const unsigned bits = (i < 4 ? word1 >> (2 * i) : word2 >> (2 * (i - 4))) & 0x3;
    const bool on = (bits & 0x1) != 0, lineFault = (bits & 0x2) != 0;
    if (row.lineFaultLeds) look.lineFault = lineFault ? kRed : kLedOff;
    if (row.stateLeds) look.state = on ? kYellow : kLedOff;
    const bool setStatus = row.statusSet == ChannelStatusSet::Every || row.statusSet == ChannelStatusSet::EveryOrContact ||
                           (row.statusSet == ChannelStatusSet::FirstOnly && i == 0);
    if (setStatus) {
        // The status uses the line-fault bit even in rows that have no line-fault LEDs.
        const bool off = !lfdOn || (row.statusSet == ChannelStatusSet::EveryOrContact && contactMode != 0);
        look.status = off ? 4 : lineFault ? 2
                                          : 0;
    }
    return look;
}

int StateFromModulStatus(unsigned word1) {
    // The frozen bit 0x4000 counts only while 0x8000 is set: 0xC000 is frozen, 0x4000 alone is
    // off.
    if ((word1 & 0x8000) == 0) return kStateOff;
    return (word1 & 0x4000) != 0 ? kStateFrozen : kStateOk;
}

CString ShortDescription(const CString& text) {
    if (text.GetLength() <= 40) return text;
    CString cut = text.Left(40);
    const int comma = cut.ReverseFind(',');
    // Cuts at the last comma within the first 40 characters, so that no list item is left half
    // shown; without a comma all 40 stay. The dots come on top, so the result can reach 43
    // characters.
    if (comma >= 0) cut = cut.Left(comma);
    return cut + "...";
}

}  // namespace app::online
