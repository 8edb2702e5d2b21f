// The printed blocks of the temperature and voltage converters (see TempModul.h): the heading
// block and the channel table, with the family's parameter table under print flag 0x20 and the
// common analog table of every analog module without it.
#include <vector>

#include "modules/family/PrintBlocks.h"
#include "modules/temperature/TempModul.h"

namespace modules::temperature {
namespace {

// Draws the print output from column tables: each TempColumn holds a width, three heading text ids
// and a function that turns one channel into cell text. TempColumnsOf picks the table by the
// converter's digit, and the caller hands that same span to PrintTempParameters for the headings
// and to PrintTempValues for the rows. Both read the flag in `flags` that chooses between these
// columns and the shared analog table, so a heading and its rows line up only if both calls get
// the same flags and columns. The cell functions keep no state and read everything from the module
// and channel passed in.
constexpr UINT kTemperatureConverter = 64650;  // "Temperature-Converter"
constexpr UINT kVoltageConverter = 64651;      // "Voltage-Converter"
constexpr UINT kEx = 64652;                    // "(X)"
constexpr UINT kChannel = 64653, kMeasuringMode = 64654, kWires = 64655, kExtInt = 64656, kSensor = 64657,
               kRtdPt100 = 64658, kMillivoltsUB = 64659, kLowerRange = 64660, kUpperRange = 64661, kCjc = 64662,
               kPt100TwoWire = 64663, kExtUnits = 64664, kIntR = 64665, kLfd = 64666, kLfdDelay = 64667,
               kInS = 64668, kLineFilter = 64669, kHz = 64670, kInputFilter = 64671, kMs = 64672,
               kScanRate = 64673, kForInternalCjc = 64674;
// First of three consecutive ids; ModeText adds the methode code 0 to 2, so the texts must stay
// adjacent and in code order. The same holds for kInternal with two texts and for both sensor
// lists.
constexpr UINT kTwoWire = 64675;   // "2-wire", "3-wire", "4-wire"
constexpr UINT kInternal = 64678;  // "int.", "ext."
constexpr UINT kOn = 64680, kOff = 64681, kCelsius = 64682, kFahrenheit = 64683, kOhm = 64684, kVolt = 64685,
               kMillivolt = 64686;
constexpr UINT kRtdSensors = 64710;  // "Resistor" ... "Ni 1000": 8 texts
constexpr UINT kTcSensors = 64720;   // "Millivolts" ... "Pallaplat": 12 texts
constexpr int kRtdSensorCount = 8;
constexpr int kTcSensorCount = 12;
// Keeps a sensor name within its 100-wide column: "Pallaplat" prints as "Pallap".
constexpr int kSensorTextLength = 6;

// Digits 1 and 4 are the one- and four-channel RTD converters; 2 and 5 are thermocouple converters
// and 6 is the voltage converter.
bool IsRtd(int digit) { return digit == 1 || digit == 4; }

CString Formatted(const char* format, double value) {
    CString s;
    s.Format(format, value);
    return s;
}

// The text `code` places after `first` of a list of `count`; "?" for a code without a text.
CString CodeText(UINT first, int count, int code) {
    // The range is checked before the cast, so a negative code cannot wrap into an unrelated text
    // id. With the RTD sensors, code 7 loads 64717 and code 8 gives "?".
    return code >= 0 && code < count ? LoadText(first + UINT(code)) : CString("?");
}

// "°C", "°F", or for sensor 0 "Ohm", "Volt" or "mV" by the converter.
CString UnitOf(const CModul& modul, const CThermoChannel& c) {
    // Sensor 0 means a plain resistance or voltage input, so the temperature scale matters only
    // for the other codes.
    if (c.GetSensor() != 0) return LoadText(c.IsFahrenheit() == 1 ? kFahrenheit : kCelsius);
    const int digit = DigitOf(modul);
    return LoadText(IsRtd(digit) ? kOhm : digit == 6 ? kVolt : kMillivolt);
}

// The cell functions share one signature so that TempColumn can hold a plain function pointer.
// This one alone uses the row index, which PrintTempValues passes on.
CString ChannelText(const CModul&, const CThermoChannel&, int index) {
    CString s;
    s.Format("%d", index);
    return s;
}
CString ModeText(const CModul& modul, const CThermoChannel& c, int) {
    return IsRtd(DigitOf(modul)) ? CodeText(kTwoWire, 3, c.GetMeasurementMethode())
                                 : CodeText(kInternal, 2, c.GetMeasurementMethode());
}
CString SensorText(const CModul& modul, const CThermoChannel& c, int) {
    const CString text = IsRtd(DigitOf(modul)) ? CodeText(kRtdSensors, kRtdSensorCount, c.GetSensor())
                                               : CodeText(kTcSensors, kTcSensorCount, c.GetSensor());
    return text.Left(kSensorTextLength);
}
CString LowerRangeText(const CModul& modul, const CThermoChannel& c, int) {
    return Formatted("%7.2f", c.GetLowerRange()) + UnitOf(modul, c);
}
CString UpperRangeText(const CModul& modul, const CThermoChannel& c, int) {
    return Formatted("%7.2f", c.GetUpperRange()) + UnitOf(modul, c);
}
// The line resistance of a 2-wire RTD or of the internal compensation in ohm; the reference
// temperature of an external compensation in the sensor's unit.
CString CompensationText(const CModul& modul, const CThermoChannel& c, int) {
    const CString value = Formatted("%7.2f", c.GetReferenceValue());
    // Methode 0 is tested first because it means 2-wire on an RTD and internal compensation on a
    // thermocouple, and both print ohm. A 3-wire or 4-wire RTD then leaves the cell empty.
    if (c.GetMeasurementMethode() == 0) return value + LoadText(kOhm);
    return IsRtd(DigitOf(modul)) ? CString() : value + UnitOf(modul, c);
}
CString LfdText(const CModul&, const CThermoChannel& c, int) { return LoadText(c.GetLfdOn() ? kOn : kOff); }
// The delay in seconds: cycles times the cycle time in ms.
CString LfdDelayText(const CModul&, const CThermoChannel& c, int) {
    // The cast to double makes the whole product floating point, so fractions of a second survive:
    // 10 cycles of 125 ms print as 1.25.
    return c.GetLfdOn() ? Formatted("%5.2f", double(c.GetLfdDelay()) * c.GetCycleTime() / 1000.0) : CString();
}
CString LineFilterText(const CModul& modul, const CThermoChannel& c, int) {
    // Digit 5 shares the thermocouple columns with digit 2, so its line filter column stays in
    // place and only the cell is blank.
    if (DigitOf(modul) == 5) return CString();
    return c.GetLineFilter() == 1 ? CString("60") : CString("50");
}
CString InputFilterText(const CModul&, const CThermoChannel& c, int) {
    CString s;
    s.Format("%u", unsigned(c.GetFilter()));
    return s;
}
CString ScanRateText(const CModul&, const CThermoChannel& c, int) {
    // The column signature offers only the base channel type, while the scan rate belongs to
    // CThermoSpgChannel; a channel of another type gets an empty cell.
    const auto* thermocouple = dynamic_cast<const CThermoSpgChannel*>(&c);
    if (thermocouple == nullptr) return CString();
    CString s;
    s.Format("%d", thermocouple->GetScanRate());
    return s;
}

// Widths add up to 1120, the fill width TempTables.cpp gives the RTD classes; change both
// together. A heading id of 0 leaves that heading line empty.
const TempColumn kRtdColumns[] = {
    {70, kChannel, 0, 0, &ChannelText},
    {100, kMeasuringMode, kWires, 0, &ModeText},
    {100, kSensor, kRtdPt100, 0, &SensorText},
    {160, kLowerRange, 0, 0, &LowerRangeText},
    {160, kUpperRange, 0, 0, &UpperRangeText},
    {160, kCjc, kPt100TwoWire, 0, &CompensationText},
    {70, kLfd, 0, 0, &LfdText},
    {100, kLfdDelay, kInS, 0, &LfdDelayText},
    {100, kLineFilter, kHz, 0, &LineFilterText},
    {100, kInputFilter, kMs, 0, &InputFilterText},
};
// Widths add up to 1220, the fill width of the thermocouple classes. The scan rate comes last,
// after the same ten kinds of column as in the RTD table.
const TempColumn kThermocoupleColumns[] = {
    {70, kChannel, 0, 0, &ChannelText},
    {100, kMeasuringMode, kExtInt, 0, &ModeText},
    {100, kSensor, kMillivoltsUB, 0, &SensorText},
    {160, kLowerRange, 0, 0, &LowerRangeText},
    {160, kUpperRange, 0, 0, &UpperRangeText},
    {160, kCjc, kExtUnits, kIntR, &CompensationText},
    {70, kLfd, 0, 0, &LfdText},
    {100, kLfdDelay, kInS, 0, &LfdDelayText},
    {100, kLineFilter, kHz, 0, &LineFilterText},
    {100, kInputFilter, kMs, 0, &InputFilterText},
    {100, kScanRate, kForInternalCjc, 0, &ScanRateText},
};
const TempColumn kVoltageColumns[] = {
    {70, kChannel, 0, 0, &ChannelText},
    {160, kLowerRange, 0, 0, &LowerRangeText},
    {160, kUpperRange, 0, 0, &UpperRangeText},
    {100, kLineFilter, kHz, 0, &LineFilterText},
    {100, kInputFilter, kMs, 0, &InputFilterText},
};

CString TextOrEmpty(UINT id) { return id != 0 ? LoadText(id) : CString(); }

}  // namespace

// The spans view static arrays, so a TempKind can keep one for the whole run. Every digit other
// than 1, 4 and 6 gets the thermocouple columns.
std::span<const TempColumn> TempColumnsOf(int digit) {
    if (IsRtd(digit)) return kRtdColumns;
    if (digit == 6) return kVoltageColumns;
    return kThermocoupleColumns;
}

CString TempDesignation(UINT qelDesignationId, UINT qelNumberId, UINT zunDesignationId, bool zun) {
    return (zun ? LoadText(zunDesignationId) : JoinedModelLine(qelDesignationId, qelNumberId)) + LoadText(kEx);
}

int PrintTempParameters(CModul& modul, int digit, int fillWidth, std::span<const TempColumn> columns,
                        const CString& designation, CDC* pDC, int y, int flags) {
    if (pDC == nullptr) return 0;
    const bool own = (flags & kPrintParameterTable) != 0;
    // The right edge comes from the caller's fill width for the own table, but from the module
    // itself for the common analog table.
    const PrintFrameLayout layout{kPrintTagRight, kPrintTagRight + (own ? fillWidth : modul.GetPrintTableWidth(0)),
                                  true};
    return detail::PrintParameterFrame(
        modul, pDC, y, LoadText(digit == 6 ? kVoltageConverter : kTemperatureConverter), designation, layout,
        [&](int left, int top, int bottom) {
            if (!own) {
                // Starts with no width at the left edge; after the header call its right edge is
                // returned as the x position reached.
                CRect cursor(left, top, left, bottom);
                modul.PrintAnalogTableHeader(pDC, cursor);
                return int(cursor.right);
            }
            std::vector<detail::HeadingCell> headings;
            for (const TempColumn& c : columns)
                headings.push_back({c.width, TextOrEmpty(c.head1), TextOrEmpty(c.head2), TextOrEmpty(c.head3)});
            return detail::PrintHeadingCells(modul, pDC, left, top, bottom, headings);
        });
}

// Prints one row per channel. The pointers in `channels` are dereferenced unchecked, so none may
// be null; an empty span gives a row count of 0.
int PrintTempValues(CModul& modul, std::span<CThermoChannel* const> channels, std::span<const TempColumn> columns,
                    CDC* pDC, int y, int flags) {
    if (pDC == nullptr) return 0;
    const bool own = (flags & kPrintParameterTable) != 0;
    return detail::PrintValueFrame(
        modul, pDC, y, int(channels.size()), CString(),
        [&](int r) {
            // A one-channel module without a channel TAG shows the module's.
            const CString tag = channels[size_t(r)]->GetTagNo();
            // With several channels an empty TAG stays empty, since the module's TAG would not
            // tell the rows apart.
            return channels.size() == 1 && tag.IsEmpty() ? modul.GetTagNo() : tag;
        },
        [&](int r, int top, int bottom) {
            CThermoChannel& c = *channels[size_t(r)];
            if (!own) {
                CRect cursor(kPrintTagRight, top, kPrintTagRight, bottom);
                modul.PrintAnalogTableRows(pDC, cursor, &c);
                return;
            }
            // Cells are laid edge to edge from the TAG column: with the RTD table the first spans
            // offsets 0 to 70 and the second 70 to 170.
            int x = kPrintTagRight;
            for (const TempColumn& column : columns) {
                detail::PrintRowCell(modul, pDC, x, x + column.width, top, bottom, column.text(modul, c, r));
                x += column.width;
            }
        },
        PrintFrameLayout{kPrintTagRight, 0, true});
}

}  // namespace modules::temperature
