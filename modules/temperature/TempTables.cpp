// The tables of the temperature and voltage converters and their classes (see CModulTemp.h):
// variant rows, channel defaults, the channel and measurement records of the data sections per
// record digit, the station-file keys of the one- and the four-channel layout, the process items,
// the face and the printed parameter columns.
#include "modules/temperature/CModulTemp.h"

#include <climits>
#include <vector>

#include "model/ModulList.h"
#include "model/Modul0.h"
#include "model/ModulStringIds.h"
#include "modules/family/FamilyStringIds.h"

CRuntimeClass CModulTempBase::classCModulTempBase = {"CModulTempBase", int(sizeof(CModulTempBase)),
                                                      RUNTIME_CLASS(CModul), nullptr};
static const plat::RuntimeClassRegistration qzRuntimeClassRegistration_CModulTempBase(
    RUNTIME_CLASS(CModulTempBase));

#define QZ_TEMP_RUNTIME(X, CH) IMPLEMENT_DYNAMIC(CModulTemp##X, CModulTempBase)
QZ_TEMP_CLASSES(QZ_TEMP_RUNTIME)
#undef QZ_TEMP_RUNTIME

namespace modules::temperature {

double StationFileVersion(const CModul& modul) {
    const CModulList* station = CModulList::FindListOf(&modul);
    const CModul0* commUnit = station != nullptr ? station->GetCommUnit() : nullptr;
    return commUnit != nullptr ? commUnit->GetFileVersionNumber() : 6.8;
}

namespace {

// ---- texts -------------------------------------------------------------------------------------

constexpr UINT kTypeTextA = 64640;  // "5X01 Pt100-Transmitter" ... "5X06 Voltage Transmitter"
constexpr UINT kCfg50 = 64645;      // "0x50"
constexpr UINT kCfg53 = 64646;      // "0x53"
constexpr UINT kKindTextA = 61590;  // "Pt100", "Thermocouplet", "CModulTempC", "CModulTempD", "Voltage"
constexpr UINT kRowAi = 65328;      // quoted "AI_%1_%2"
constexpr UINT kReadAnalog = 65339;  // "READADV"

// ---- channel values the tables share ------------------------------------------------------------

// The members' domains: the simulation, fail-safe and reference values in hundredths (a signed
// 16-bit field; the reference value kept in single precision), the ranges in thousandths (a
// signed 32-bit field) kept in single precision, the LFD delay a 16-bit word. F-Mode and the
// status bytes are a byte of the section, the scale and value limits and the filter a word, the
// "with status" flags, the scale status and the other switches one bit; A-Mode 0 to 2, the scan
// rate 1 to 255; the cycle time (the device's) a word. The sensor and the measurement methode
// take the codes of the class (KindStore).
constexpr MemberDomain kReferenceDomain{kSignedWordHundredths.min, kSignedWordHundredths.max, 100, Rounding::Nearest, true};
constexpr MemberDomain kRangeDomain{-2147483.648, 2147483.647, 1000, Rounding::Nearest, true};
constexpr MemberDomain kLfdDelayDomain{0, 0xFFFF, 1, Rounding::Exact};
constexpr MemberDomain kAModeDomain{0, 2, 1, Rounding::Exact};
constexpr MemberDomain kScanRateDomain{1, 255, 1, Rounding::Exact};
// The file's active flag: any whole number, the channel active when it is above 0.
constexpr MemberDomain kActiveKey{INT_MIN, INT_MAX, 1, Rounding::Exact};

// ---- data sections ---------------------------------------------------------------------------------

template <class Ch>
using Field = FieldSpec<Ch>;

// A plain channel member of `width` bytes at `offset` (bits `mask`), unsigned, in its domain.
#define QZ_INT_FIELD(OFFSET, WIDTH, MASK, DOMAIN, GET, SET, NAME)                                             \
    Field<Ch> {                                                                                               \
        .offset = OFFSET, .width = WIDTH, .mask = MASK, .isSigned = false, .scale = 1, .min = (DOMAIN).min,   \
        .max = (DOMAIN).max, .outOfRange = OutOfRange::Keep, .get = [](const Ch& c) { return int(c.GET()); }, \
        .set = [](Ch& c, int v) { c.SET(v); }, .name = NAME, .domain = &(DOMAIN)                              \
    }
// A real channel member, signed, scaled.
#define QZ_REAL_FIELD(OFFSET, WIDTH, DOMAIN, GET, SET, NAME)                                           \
    Field<Ch> {                                                                                          \
        .offset = OFFSET, .width = WIDTH, .mask = 0xFFFF, .isSigned = true, .scale = (DOMAIN).scale,    \
        .min = (DOMAIN).min, .max = (DOMAIN).max, .outOfRange = OutOfRange::Keep, .get = nullptr,       \
        .set = nullptr, .name = NAME, .getReal = [](const Ch& c) { return double(c.GET()); },           \
        .setReal = [](Ch& c, double v) { c.SET(decltype(c.GET())(v)); }, .domain = &(DOMAIN)            \
    }

// The channel record: TAG, modes, simulation and fail-safe values with their status bytes.
template <class Ch>
const std::vector<Field<Ch>>& ChannelRecord() {
    static const std::vector<Field<Ch>> fields = {
        QZ_INT_FIELD(34, 1, 0xFF, kAModeDomain, GetAMode, SetAMode, "A-Mode"),
        QZ_INT_FIELD(35, 1, 0xFF, kByteValue, GetFMode, SetFMode, "F-Mode"),
        QZ_REAL_FIELD(36, 2, kSignedWordHundredths, GetSimulationValue, SetSimulationValue,
                      "simulation value"),
        QZ_INT_FIELD(38, 1, 0xFF, kByteValue, GetSimulationStatus, SetSimulationStatus, "simulation status"),
        QZ_INT_FIELD(39, 1, 0xFF, kFlagValue, GetSimulationWithStatus, SetSimulationWithStatus, "simulation with status"),
        QZ_REAL_FIELD(40, 2, kSignedWordHundredths, GetFailSafeValue, SetFailSafeValue,
                      "fail-safe value"),
        QZ_INT_FIELD(42, 1, 0xFF, kByteValue, GetFailSafeStatus, SetFailSafeStatus, "fail-safe status"),
        QZ_INT_FIELD(43, 1, 0xFF, kFlagValue, GetFailSafeWithStatus, SetFailSafeWithStatus, "fail-safe with status"),
    };
    return fields;
}

// Byte 4, bit 7: the channel is not in use. Sent by the four-channel classes and the one-channel
// thermocouple converter; taken only by the four-channel classes, and only from a comm unit of
// file version 6.5 or later; every other decoded measurement record leaves the channel active.
template <class Ch>
Field<Ch> InactiveField() {
    return Field<Ch>{
        .offset = 4, .width = 1, .mask = 0x80, .isSigned = false, .scale = 1, .min = 0, .max = 1,
        .outOfRange = OutOfRange::Keep, .get = nullptr, .set = nullptr, .name = "inactive",
        .value = {[](const CModul& m, int i) {
                      const int digit = DigitOf(m);
                      const CChannel* c = const_cast<CModul&>(m).GetChannel(i);
                      return (digit == 2 || digit == 4 || digit == 5) && c != nullptr && !c->IsActive() ? 1.0 : 0.0;
                  },
                  [](CModul& m, int i, double v) {
                      CChannel* c = m.GetChannel(i);
                      if (c == nullptr) return;
                      const bool fourChannels = m.GetNumOfAnaChannel() == 4;
                      c->SetActive(fourChannels && StationFileVersion(m) >= 6.5 ? v == 0.0 : 1);
                  }}};
}

// The range code of the four-channel RTD converter in bytes 32-33, by the upper range.
template <class Ch>
int RangeCode(const Ch& c) {
    const float upper = c.GetUpperRange();
    if (upper <= 256.0f) return 0x00FF;
    if (upper <= 1024.0f) return 0x0100;
    if (upper <= 2048.0f) return 0x0400;
    if (upper <= 4096.0f) return 0x0800;
    return 0x1000;
}

// The measurement record of a digit: the fields every digit has, then the digit's own, the sensor
// and the measurement methode in the class's domains.
template <class Ch>
std::vector<Field<Ch>> MeasurementRecord(int digit, const MemberDomain& sensorDomain, const MemberDomain& methodeDomain) {
    const bool voltage = digit == 6;
    std::vector<Field<Ch>> fields = {
        InactiveField<Ch>(),
        QZ_INT_FIELD(5, 1, 0x08, kFlagValue, GetLineFilter, SetLineFilter, "line filter"),
        QZ_INT_FIELD(6, 2, 0xFFFF, kWordValue, GetLowerScaleLimit, SetLowerScaleLimit, "lower scale limit"),
        QZ_INT_FIELD(8, 2, 0xFFFF, kWordValue, GetUpperScaleLimit, SetUpperScaleLimit, "upper scale limit"),
        QZ_INT_FIELD(11, 1, 0x01, kFlagValue, GetScaleStatus, SetScaleStatus, "scale status"),
        QZ_INT_FIELD(12, 2, 0xFFFF, kWordValue, GetLowerValueLimit, SetLowerValueLimit, "lower value limit"),
        QZ_INT_FIELD(14, 2, 0xFFFF, kWordValue, GetUpperValueLimit, SetUpperValueLimit, "upper value limit"),
        QZ_INT_FIELD(16, 2, 0xFFFF, kWordValue, GetFilter, SetFilter, "filter"),
        QZ_REAL_FIELD(18, 4, kRangeDomain, GetLowerRange, SetLowerRange, "lower range"),
        QZ_REAL_FIELD(22, 4, kRangeDomain, GetUpperRange, SetUpperRange, "upper range"),
    };
    if (voltage) {
        // Sent as the channel holds them; the voltage converter has neither, so they come back 0.
        fields.push_back(Field<Ch>{5, 1, 0x01, false, 1, 0, 1, OutOfRange::Keep,
                                   [](const Ch& c) { return c.GetLfdOn(); }, [](Ch& c, int) { c.SetLfdOn(0); },
                                   "line-fault detection"});
        fields.push_back(Field<Ch>{5, 1, 0x04, false, 1, 0, 1, OutOfRange::Keep,
                                   [](const Ch& c) { return c.IsFahrenheit(); }, [](Ch& c, int) { c.SetFahrenheit(0); },
                                   "temperature scale"});
        // Methode and sensor: the converter sends 0 for both and has no other.
        fields.push_back(Field<Ch>{2, 2, 0xFFFF, false, 1, 0, 0, OutOfRange::Keep, [](const Ch&) { return 0; },
                                   [](Ch& c, int v) { c.SetMeasurementMethode(v); }, "measurement methode"});
        fields.push_back(Field<Ch>{5, 1, 0x02, false, 1, 0, 0, OutOfRange::Keep, [](const Ch&) { return 0; },
                                   [](Ch& c, int v) { c.SetSensor(v); }, "sensor"});
        fields.push_back(ConstantField<Ch, 0x01>(26, 1, "constant 26"));
        fields.push_back(ConstantField<Ch, 0x03>(27, 1, "constant 27"));
        fields.push_back(ConstantField<Ch, 0x0A>(29, 1, "constant 29"));
        return fields;
    }
    fields.push_back(QZ_INT_FIELD(5, 1, 0x01, kFlagValue, GetLfdOn, SetLfdOn, "line-fault detection"));
    fields.push_back(QZ_INT_FIELD(5, 1, 0x04, kFlagValue, IsFahrenheit, SetFahrenheit, "temperature scale"));
    fields.push_back(QZ_REAL_FIELD(26, 2, kReferenceDomain, GetReferenceValue, SetReferenceValue,
                                   "reference value"));
    fields.push_back(QZ_INT_FIELD(30, 2, 0xFFFF, kLfdDelayDomain, GetLfdDelay, SetLfdDelay, "LFD delay"));
    switch (digit) {
        case 1:  // one-channel RTD: its sensor in one bit
            fields.push_back(QZ_INT_FIELD(2, 2, 0xFFFF, methodeDomain, GetMeasurementMethode, SetMeasurementMethode,
                                          "measurement methode"));
            fields.push_back(QZ_INT_FIELD(5, 1, 0x02, sensorDomain, GetSensor, SetSensor, "sensor"));
            break;
        case 4:
            fields.push_back(QZ_INT_FIELD(2, 2, 0xFFFF, methodeDomain, GetMeasurementMethode, SetMeasurementMethode,
                                          "measurement methode"));
            fields.push_back(QZ_INT_FIELD(5, 1, 0x70, sensorDomain, GetSensor, SetSensor, "sensor"));
            fields.push_back(Field<Ch>{32, 2, 0xFFFF, false, 1, 0, 0xFFFF, OutOfRange::Keep, &RangeCode<Ch>, nullptr,
                                       "range code"});
            break;
        default:  // 2 and 5: thermocouple and millivolts
            fields.push_back(QZ_INT_FIELD(2, 2, 0xFFFF, sensorDomain, GetSensor, SetSensor, "sensor"));
            fields.push_back(QZ_INT_FIELD(5, 1, 0x02, methodeDomain, GetMeasurementMethode, SetMeasurementMethode,
                                          "measurement methode"));
            fields.push_back(Field<Ch>{.offset = 32, .width = 2, .mask = 0xFFFF, .isSigned = true, .scale = 100,
                                       .min = kSignedWordHundredths.min, .max = kSignedWordHundredths.max,
                                       .outOfRange = OutOfRange::Keep, .get = nullptr, .set = nullptr, .name = "reference value (copy)",
                                       .getReal = [](const Ch& c) { return double(c.GetReferenceValue()); }});
            if constexpr (requires(Ch c) { c.GetScanRate(); })
                fields.push_back(QZ_INT_FIELD(34, 2, 0xFFFF, kScanRateDomain, GetScanRate, SetScanRate, "scan rate"));
            break;
    }
    if (digit != 4) {
        fields.push_back(ConstantField<Ch, 1>(28, 1, "constant 28"));
        fields.push_back(ConstantField<Ch, 3>(29, 1, "constant 29"));
    }
    return fields;
}

#undef QZ_INT_FIELD
#undef QZ_REAL_FIELD

// ---- station file ----------------------------------------------------------------------------------

// The accessors of the keys, by the multi-channel key's id; the two flags of the status words
// by ids of their own. They live apart from the store's parameters (FileParam), whose ids are the
// same texts with other values (a status word in the store, its status byte in the file).
constexpr UINT kFailSafeWith = 1;
constexpr UINT kSimulationWith = 2;
constexpr UINT FileParam(UINT id) { return 0x100000 + id; }

template <class Ch>
using Param = ParamSpec<Ch>;

#define QZ_FILE_DOMAIN(ID, DOMAIN, GET, SET)                                                                 \
    Param<Ch> {                                                                                              \
        .nameId = FileParam(ID), .vt = VT_I4, .number = NameNumber::Channel, .missing = WhenMissing::Fail,   \
        .privateInFullWrite = false, .min = (DOMAIN).min, .max = (DOMAIN).max, .outOfRange = OutOfRange::Keep, \
        .get = [](const Ch& c) { return double(c.GET()); },                                                  \
        .set = [](Ch& c, double v) { c.SET(decltype(c.GET())(v)); }, .getText = nullptr, .setText = nullptr,   \
        .domain = &(DOMAIN)                                                                                  \
    }

// `sensorDomain` and `methodeDomain`: the codes the class has (one bit of sensor on the one-channel
// RTD).
template <class Ch>
std::vector<Param<Ch>> FileParams(const MemberDomain& sensorDomain, const MemberDomain& methodeDomain) {
    std::vector<Param<Ch>> params = {
        Param<Ch>{FileParam(63595), VT_BSTR, NameNumber::Channel, WhenMissing::Fail, false, 0, 0, OutOfRange::Keep,
                  nullptr, nullptr, [](const Ch& c) { return c.GetTagNo(); },
                  [](Ch& c, const CString& t) { c.SetTagNo(t); }},
        QZ_FILE_DOMAIN(63594, kFlagValue, GetLfdOn, SetLfdOn),
        // The active flag: active for any value above 0, inactive for 0 and below.
        Param<Ch>{.nameId = FileParam(63640), .vt = VT_I4, .number = NameNumber::Channel, .missing = WhenMissing::Fail,
                  .privateInFullWrite = false, .min = kActiveKey.min, .max = kActiveKey.max,
                  .outOfRange = OutOfRange::Keep, .get = [](const Ch& c) { return double(c.IsActive()); },
                  .set = [](Ch& c, double v) { c.SetActive(v > 0 ? 1 : 0); }, .getText = nullptr, .setText = nullptr,
                  .domain = &kActiveKey},
        QZ_FILE_DOMAIN(63591, kAModeDomain, GetAMode, SetAMode),
        QZ_FILE_DOMAIN(63592, kByteValue, GetFMode, SetFMode),
        QZ_FILE_DOMAIN(63587, kSignedWordHundredths, GetFailSafeValue, SetFailSafeValue),
        QZ_FILE_DOMAIN(63589, kSignedWordHundredths, GetSimulationValue, SetSimulationValue),
        QZ_FILE_DOMAIN(63588, kByteValue, GetFailSafeStatus, SetFailSafeStatus),
        QZ_FILE_DOMAIN(kFailSafeWith, kFlagValue, GetFailSafeWithStatus, SetFailSafeWithStatus),
        QZ_FILE_DOMAIN(63590, kByteValue, GetSimulationStatus, SetSimulationStatus),
        QZ_FILE_DOMAIN(kSimulationWith, kFlagValue, GetSimulationWithStatus, SetSimulationWithStatus),
        QZ_FILE_DOMAIN(63630, kWordValue, GetFilter, SetFilter),
        QZ_FILE_DOMAIN(63631, kWordValue, GetLowerScaleLimit, SetLowerScaleLimit),
        QZ_FILE_DOMAIN(63632, kWordValue, GetUpperScaleLimit, SetUpperScaleLimit),
        QZ_FILE_DOMAIN(63633, kWordValue, GetLowerValueLimit, SetLowerValueLimit),
        QZ_FILE_DOMAIN(63634, kWordValue, GetUpperValueLimit, SetUpperValueLimit),
        QZ_FILE_DOMAIN(63635, kFlagValue, GetScaleStatus, SetScaleStatus),
        QZ_FILE_DOMAIN(63642, kLfdDelayDomain, GetLfdDelay, SetLfdDelay),
        QZ_FILE_DOMAIN(63644, kFlagValue, GetLineFilter, SetLineFilter),
        QZ_FILE_DOMAIN(63645, kFlagValue, IsFahrenheit, SetFahrenheit),
        QZ_FILE_DOMAIN(63646, methodeDomain, GetMeasurementMethode, SetMeasurementMethode),
        QZ_FILE_DOMAIN(63647, sensorDomain, GetSensor, SetSensor),
        QZ_FILE_DOMAIN(63648, kRangeDomain, GetLowerRange, SetLowerRange),
        QZ_FILE_DOMAIN(63649, kRangeDomain, GetUpperRange, SetUpperRange),
        QZ_FILE_DOMAIN(63650, kReferenceDomain, GetReferenceValue, SetReferenceValue),
        QZ_FILE_DOMAIN(63643, kWordValue, GetCycleTime, SetCycleTime),
    };
    if constexpr (requires(Ch c) { c.GetScanRate(); })
        params.push_back(QZ_FILE_DOMAIN(63652, kScanRateDomain, GetScanRate, SetScanRate));
    return params;
}
#undef QZ_FILE_DOMAIN

// One row of the setting table: the value, its multi-channel key, its one-channel key and the
// default of a missing key (kDefaultIsCurrent: the member keeps its value).
struct SettingRow {
    FileValue value;
    UINT multiKey;
    UINT singleKey;  // 0: none
    int def;
    UINT flag;  // the status word's flag; FloatText: kFloatRoundTrip
};

// Rows 1 to 23 in the save order of the multi-channel layout.
constexpr SettingRow kSettingRows[] = {
    {FileValue::Text, 63595, 63595, 0, 0},        // 1 TAG
    {FileValue::Int, 63594, 63212, 1, 0},         // 2 LFD on
    {FileValue::Int, 63640, 0, 1, 0},             // 3 active
    {FileValue::Int, 63591, 63570, 0, 0},         // 4 A-Mode
    {FileValue::Int, 63592, 63573, 0, 0},         // 5 F-Mode
    {FileValue::Hundredths, 63587, 63559, 0, 0},  // 6 fail-safe value
    {FileValue::Hundredths, 63589, 63566, 0, 0},  // 7 simulation value
    {FileValue::StatusWord, 63588, 63560, 258, kFailSafeWith},
    {FileValue::StatusWord, 63590, 63567, 258, kSimulationWith},
    {FileValue::Int, 63630, 63584, 0, 0},      // 10 filter
    {FileValue::Int, 63631, 63580, 10000, 0},  // 11 lower scale limit
    {FileValue::Int, 63632, 63581, 50000, 0},  // 12 upper scale limit
    {FileValue::Int, 63633, 63582, 0, 0},      // 13 lower value limit
    {FileValue::Int, 63634, 63583, 60000, 0},  // 14 upper value limit
    {FileValue::Int, 63635, 63579, 1, 0},      // 15 scale status
    {FileValue::Int, 63642, 63246, 10, 0},     // 16 LFD delay
    {FileValue::Int, 63644, 63242, 0, 0},      // 17 line filter
    {FileValue::Int, 63645, 63245, 0, 0},      // 18 temperature scale
    {FileValue::Int, 63646, 63226, kDefaultIsCurrent, 0},       // 19 measurement methode
    {FileValue::Int, 63647, 63234, kDefaultIsCurrent, 0},       // 20 sensor
    {FileValue::FloatText, 63648, 63224, 0, kFloatRoundTrip},    // 21 lower range
    {FileValue::FloatText, 63649, 63225, 100, kFloatRoundTrip},  // 22 upper range
    {FileValue::FloatText, 63650, 63227, 0, kFloatRoundTrip},    // 23 reference value
};
constexpr int kUpperRangeRow = 21;
constexpr UINT kScanRateKey = 63278;  // "Scan Rate"

// The flag of a status word is a parameter; a FloatText's flag counts digits.
UINT FlagOf(const SettingRow& row) { return row.value == FileValue::StatusWord ? FileParam(row.flag) : row.flag; }

FileKeySpec MultiKey(const SettingRow& row, int def) {
    return FileKeySpec{row.multiKey, row.value, FileParam(row.multiKey), 1, 0, -1, def, 0, 0, 0, FlagOf(row)};
}
// The one-channel keys stand as they are, but for the channel TAG ("TagNo. K1").
FileKeySpec SingleKey(UINT key, const SettingRow& row, int def) {
    const int numberBase = key == kSettingRows[0].singleKey ? 1 : kOneKey;
    return FileKeySpec{key, row.value, FileParam(row.multiKey), numberBase, 0, 0, def, 0, 0, 0, FlagOf(row)};
}

// The multi-channel layout: rows 1 to 23 of every channel; the thermocouple class adds cycle
// time (missing: kept) and scan rate (missing: 1) of every channel.
std::vector<FileKeySpec> MultiChannelKeys(bool withCycleAndScan) {
    std::vector<FileKeySpec> keys;
    for (const SettingRow& row : kSettingRows) keys.push_back(MultiKey(row, row.def));
    if (withCycleAndScan) {
        keys.push_back(FileKeySpec{63643, FileValue::Int, FileParam(63643), 1, 0, -1, kDefaultIsCurrent, 0, 0, 0, 0});
        keys.push_back(FileKeySpec{63652, FileValue::Int, FileParam(63652), 1, 0, -1, 1, 0, 0, 0, 0});
    }
    return keys;
}

// The one-channel layout after the cable keys: rows 1, 2, 4 to 12, 14 before 13, 15 to 23; the
// thermocouple converter's "Scan Rate" (missing: 1) after row 16.
std::vector<FileKeySpec> SingleChannelKeys(bool withScanRate, int upperRangeDefault) {
    std::vector<FileKeySpec> keys;
    auto add = [&](int index) {
        const SettingRow& row = kSettingRows[index];
        keys.push_back(SingleKey(row.singleKey, row, index == kUpperRangeRow ? upperRangeDefault : row.def));
    };
    for (int index : {0, 1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 12, 14, 15}) add(index);
    if (withScanRate) keys.push_back(FileKeySpec{kScanRateKey, FileValue::Int, FileParam(63652), kOneKey, 0, 0, 1, 0, 0, 0, 0});
    for (int index = 16; index < int(std::size(kSettingRows)); ++index) add(index);
    return keys;
}

constexpr int kMultiBlock = int(std::size(kSettingRows));
constexpr int kBlocksC[] = {kMultiBlock};
constexpr int kBlocksD[] = {kMultiBlock, 2};

// ---- store -------------------------------------------------------------------------------------

// The channel parameters in the order of the read list, with the one-channel classes' name and
// the four-channel classes' ("%1" the channel number from 1): type, range (a value outside is kept
// and traced) and accessors. The cycle time is only read; the scan rate is the thermocouple
// classes' (the four-channel one's under "Scan Rate Ch%1", so a station rebuilt from the store
// keeps it).
enum StoreIndex : int {
    sAMode, sFMode, sSimStatus, sFsStatus, sSim, sFs, sLScale, sUScale, sScaleStatus, sLValue, sUValue, sLfd,
    sFilter, sActive, sTag, sLfdDelay, sOptions, sMethode, sSensor, sCycle, sLRange, sURange, sRef, sScan
};


// The store's status word: the with-status flag (bit 8) times 256 plus the status byte; higher
// bits are not read.
constexpr int StoreStatusWord(int status, int withStatus) { return (status & 0xFF) | (withStatus & 1) << 8; }
// "Module Options": the line filter in bit 3, the temperature scale in bit 2; other bits not read.
constexpr int ModuleOptions(int lineFilter, int fahrenheit) { return (lineFilter & 1) << 3 | (fahrenheit & 1) << 2; }

// The store parameters; the voltage converter's are the same, with the same encodings.
template <class Ch>
std::vector<Param<Ch>> StoreParams(bool four, const MemberDomain& sensorDomain, const MemberDomain& methodeDomain) {
    struct Row {
        UINT one;
        UINT four;
        VARTYPE vt;
        double min;
        double max;
        double (*get)(const Ch&);
        void (*set)(Ch&, double);
        const MemberDomain* domain = nullptr;
        bool widens = false;
    };
#define QZ_STORE_INT(ONE, FOUR, VT, DOMAIN, GET, SET)                                                \
    Row {                                                                                        \
        ONE, FOUR, VT, (DOMAIN).min, (DOMAIN).max, [](const Ch& c) { return double(c.GET()); },  \
            [](Ch& c, double v) { c.SET(decltype(c.GET())(v)); }, &(DOMAIN)                      \
    }
    // The same where a VT_I2 value beyond 16 bits is stored as VT_I4.
#define QZ_STORE_DOMAIN(ONE, FOUR, VT, DOMAIN, GET, SET)                                            \
    Row {                                                                                        \
        ONE, FOUR, VT, (DOMAIN).min, (DOMAIN).max, [](const Ch& c) { return double(c.GET()); },  \
            [](Ch& c, double v) { c.SET(decltype(c.GET())(v)); }, &(DOMAIN), (VT) == VT_I2       \
    }
    const Row rows[] = {
        QZ_STORE_INT(63591, 63591, VT_I2, kAModeDomain, GetAMode, SetAMode),
        QZ_STORE_INT(63592, 63592, VT_I2, kByteValue, GetFMode, SetFMode),
        Row{63590, 63590, VT_I2, kStoreWord.min, kStoreWord.max,
            [](const Ch& c) { return double(StoreStatusWord(c.GetSimulationStatus(), c.GetSimulationWithStatus())); },
            [](Ch& c, double v) {
                c.SetSimulationStatus(int(v) & 0xFF);
                c.SetSimulationWithStatus(int(v) >> 8 & 1);
            },
            &kStoreWord},
        Row{63588, 63588, VT_I2, kStoreWord.min, kStoreWord.max,
            [](const Ch& c) { return double(StoreStatusWord(c.GetFailSafeStatus(), c.GetFailSafeWithStatus())); },
            [](Ch& c, double v) {
                c.SetFailSafeStatus(int(v) & 0xFF);
                c.SetFailSafeWithStatus(int(v) >> 8 & 1);
            },
            &kStoreWord},
        QZ_STORE_DOMAIN(63589, 63589, VT_R4, kSignedWordHundredths, GetSimulationValue, SetSimulationValue),
        QZ_STORE_DOMAIN(63587, 63587, VT_R4, kSignedWordHundredths, GetFailSafeValue, SetFailSafeValue),
        QZ_STORE_INT(63580, 63631, VT_I4, kWordValue, GetLowerScaleLimit, SetLowerScaleLimit),
        QZ_STORE_INT(63581, 63632, VT_I4, kWordValue, GetUpperScaleLimit, SetUpperScaleLimit),
        QZ_STORE_INT(63579, 63635, VT_I2, kFlagValue, GetScaleStatus, SetScaleStatus),
        QZ_STORE_INT(63582, 63633, VT_I4, kWordValue, GetLowerValueLimit, SetLowerValueLimit),
        QZ_STORE_INT(63583, 63634, VT_I4, kWordValue, GetUpperValueLimit, SetUpperValueLimit),
        QZ_STORE_INT(63594, 63594, VT_I2, kFlagValue, GetLfdOn, SetLfdOn),
        QZ_STORE_INT(63228, 63630, VT_I4, kWordValue, GetFilter, SetFilter),
        // Any value above 0 makes the channel active, 0 and below inactive.
        Row{63640, 63640, VT_I2, kStoreWord.min, kStoreWord.max, [](const Ch& c) { return double(c.IsActive()); },
            [](Ch& c, double v) { c.SetActive(v > 0 ? 1 : 0); }, &kStoreWord},
        Row{},  // the TAG, below
        QZ_STORE_DOMAIN(63246, 63642, VT_I2, kLfdDelayDomain, GetLfdDelay, SetLfdDelay),
        Row{63597, 63651, VT_I2, kStoreWord.min, kStoreWord.max,
            [](const Ch& c) { return double(ModuleOptions(c.GetLineFilter(), c.IsFahrenheit())); },
            [](Ch& c, double v) {
                c.SetLineFilter(int(v) >> 3 & 1);
                c.SetFahrenheit(int(v) >> 2 & 1);
            },
            &kStoreWord},
        Row{63226, 63646, VT_I2, methodeDomain.min, methodeDomain.max,
            [](const Ch& c) { return double(c.GetMeasurementMethode()); },
            [](Ch& c, double v) { c.SetMeasurementMethode(int(v)); }, &methodeDomain},
        Row{63234, 63647, VT_I2, sensorDomain.min, sensorDomain.max, [](const Ch& c) { return double(c.GetSensor()); },
            [](Ch& c, double v) { c.SetSensor(int(v)); }, &sensorDomain},
        QZ_STORE_INT(63282, 63643, VT_I2, kWordValue, GetCycleTime, SetCycleTime),
        QZ_STORE_DOMAIN(63224, 63648, VT_R4, kRangeDomain, GetLowerRange, SetLowerRange),
        QZ_STORE_DOMAIN(63225, 63649, VT_R4, kRangeDomain, GetUpperRange, SetUpperRange),
        QZ_STORE_DOMAIN(63227, 63650, VT_R4, kReferenceDomain, GetReferenceValue, SetReferenceValue),
    };
    std::vector<Param<Ch>> params;
    for (const Row& row : rows) {
        params.push_back(Param<Ch>{.nameId = four ? row.four : row.one, .vt = row.vt, .number = NameNumber::Channel,
                                   .missing = WhenMissing::Fail, .privateInFullWrite = true, .min = row.min,
                                   .max = row.max, .outOfRange = OutOfRange::Keep, .get = row.get, .set = row.set,
                                   .getText = nullptr, .setText = nullptr, .widens = row.widens,
                                   .domain = row.domain});
    }
    // A TAG the store does not hold is passed over: the channel keeps its own.
    params[sTag] = Param<Ch>{.nameId = 63595, .vt = VT_BSTR, .number = NameNumber::Channel,
                             .missing = WhenMissing::PassOverMissing, .privateInFullWrite = true, .min = 0, .max = 0,
                             .outOfRange = OutOfRange::Keep, .get = nullptr, .set = nullptr,
                             .getText = [](const Ch& c) { return c.GetTagNo(); },
                             .setText = [](Ch& c, const CString& t) { c.SetTagNo(t); }};
    params[sCycle].readOnly = true;
    // Names this program added to what other writers store pass over when missing, so a store
    // without them still reads: the one-channel classes' active flag, the four-channel scan rate.
    if (!four) params[sActive].missing = WhenMissing::PassOverMissing;
    if constexpr (requires(Ch c) { c.GetScanRate(); })
        params.push_back(Param<Ch>{.nameId = four ? 63652u : 63278u, .vt = VT_I2, .number = NameNumber::Channel,
                                   .missing = four ? WhenMissing::PassOverMissing : WhenMissing::Fail, .privateInFullWrite = true,
                                   .min = kScanRateDomain.min, .max = kScanRateDomain.max, .outOfRange = OutOfRange::Keep,
                                   .get = [](const Ch& c) { return double(c.GetScanRate()); },
                                   .set = [](Ch& c, double v) { c.SetScanRate(int(v)); }, .getText = nullptr,
                                   .setText = nullptr, .domain = &kScanRateDomain});
#undef QZ_STORE_INT
#undef QZ_STORE_DOMAIN
    return params;
}

// The orders of the writes and reads, the scan rate last where a class has it (a class without
// takes the order without its last entry).
constexpr int kListWrite[] = {sTag,    sActive, sAMode,   sFMode,  sSimStatus, sFsStatus, sSim,    sFs,
                              sLScale, sUScale, sScaleStatus, sLValue, sUValue, sLfd, sFilter, sLfdDelay,
                              sOptions, sMethode, sSensor, sLRange, sURange, sRef,  sScan};
// The single writes with their descriptions: the active flag too (after the filter), so that a
// station rebuilt after a full write keeps an inactive channel.
constexpr int kSingleWrite[] = {sTag,    sAMode,  sFMode,  sSimStatus, sFsStatus, sSim,     sFs,     sLfd,
                                sScaleStatus, sLScale, sUScale, sLValue, sUValue, sFilter, sActive, sLfdDelay,
                                sOptions, sMethode, sSensor, sLRange, sURange, sRef,   sScan};
// The single reads: the TAG first, F-Mode before A-Mode; the one-channel classes read the active
// flag last, the four-channel classes after the filter.
constexpr int kSingleReadOne[] = {sTag,    sFMode,  sAMode,  sSimStatus, sFsStatus, sSim,    sFs,     sScaleStatus,
                                  sLScale, sUScale, sLValue, sUValue,    sLfd,      sFilter, sLfdDelay, sOptions,
                                  sMethode, sSensor, sCycle, sLRange, sURange, sRef, sActive};
constexpr int kSingleReadOneScan[] = {sTag,    sFMode,  sAMode,  sSimStatus, sFsStatus, sSim,     sFs,     sScaleStatus,
                                      sLScale, sUScale, sLValue, sUValue,    sLfd,      sFilter,  sLfdDelay, sOptions,
                                      sMethode, sSensor, sCycle, sLRange, sURange, sRef, sScan, sActive};
constexpr int kSingleReadFour[] = {sTag,    sFMode,  sAMode,  sSimStatus, sFsStatus, sSim,     sFs,     sScaleStatus,
                                   sLScale, sUScale, sLValue, sUValue,    sLfd,      sFilter,  sActive, sLfdDelay,
                                   sOptions, sMethode, sSensor, sCycle, sLRange, sURange, sRef, sScan};

// The list read of the four-channel classes: no cycle time, which only the single reads ask for.
constexpr int kListReadFour[] = {sAMode,  sFMode,  sSimStatus, sFsStatus, sSim,    sFs,     sLScale, sUScale,
                                 sScaleStatus, sLValue, sUValue, sLfd, sFilter, sActive, sTag, sLfdDelay,
                                 sOptions, sMethode, sSensor, sLRange, sURange, sRef, sScan};

// An order for a class with or without the scan rate (the last entry).
std::span<const int> OrderFor(std::span<const int> order, bool scan) { return scan ? order : order.first(order.size() - 1); }

// The four texts of a terminal ("C:%1 Cable from", ...).
const LabelSpec kLabels[] = {
    {63345, &CModul::GetCableFrom},
    {63346, &CModul::GetCableDescription},
    {63347, &CModul::GetWireNo},
    {63348, &CModul::GetCableName},
};

// The one-channel classes label their four terminals 1, 2, 5 and 6.
constexpr int kSingleTerminals[] = {1, 2, 5, 6};
constexpr int kFourTerminals[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
int SingleLabelNumber(int t) { return t >= 0 && t < 4 ? kSingleTerminals[t] : t + 1; }
int FourLabelNumber(int t) { return t + 1; }

// ---- process data ---------------------------------------------------------------------------------

// Per channel a word in the module's input data: the measured value in its first 12 bits, the
// invalid bit at bit 9 (the word's second byte, bit 1), and the channel number.
const ItemSpec kItems[] = {
    {model::ids::kGroupAi, ItemScope::Channel, false, 0, 16, 0, 4, 12, FDT_INPUT_SIGNAL, true, VT_UI2, 0, kRowAi, kReadAnalog, 12, 0, 9},
    {model::ids::kFdtChNInv, ItemScope::Channel, false, 9, 16, 0, 11, 1, FDT_INVALID_BIT, false, VT_I2, 0, 0, 0, 0},
    {model::ids::kFdtChNNum, ItemScope::Channel, false, -1, 0, 0, 23, 16, FDT_CHANNELNUMBER, true, VT_I2, 0, 0, 0, 0},
};
constexpr UINT kAiGroup[] = {model::ids::kGroupAi, model::ids::kFdtChNInv, model::ids::kFdtChNNum};
const GroupSpec kGroups[] = {{model::ids::kGroupAi, kAiGroup, 0}};

// The store's steps. The deletion: per channel its group and items, then its values; the
// terminal texts after all channels.
constexpr int kDeleteOrder[] = {sAMode, sFMode, sSimStatus, sFsStatus, sSim, sFs, sLfd, sScaleStatus, sLScale, sUScale,
                                sLValue, sUValue, sFilter, sActive, sTag, sLfdDelay, sOptions, sMethode, sSensor,
                                sLRange, sURange, sRef, sCycle, sScan};
void ChannelStructure(int c, std::vector<TableName>& out) {
    out.push_back({model::ids::kGroupAi, 2, c});
    for (UINT id : {model::ids::kFdtChNInv, model::ids::kFdtChNNum, model::ids::kFdtChNCatId, model::ids::kGroupAi}) {
        out.push_back({id, 1, c});
    }
}
// The one-channel classes: the terminal list, then the channel list (a refusal of either writes
// everything one by one, the terminal texts first); accepted, the values go once more one by
// one. The four-channel classes: a list per channel, then the terminal list.
StoreSteps StepsOf(bool four, bool scan) {
    StoreSteps steps;
    steps.lists = four ? ListShape::ChannelsThenTexts : ListShape::TextsThenValues;
    steps.singlesByChannel = true;
    steps.itemsByChannel = true;
    steps.valuesAgainAfterLists = !four;
    steps.listTexts = four ? ListText::NonTextIsEmpty : ListText::EmptyIsEmpty;
    steps.deleteOrder = OrderFor(kDeleteOrder, scan);
    steps.structureNames = &ChannelStructure;
    return steps;
}

// ---- station text ------------------------------------------------------------------------------------

// The converters' record is the common part alone; it ends its line, so the next record starts
// on a line of its own.
const TextRun kTextRecord[] = {{0, 0, {TextField::LineEnd}, 1}};

// ---- face ----------------------------------------------------------------------------------------------

// Under the green LED: red while a channel reports a line fault (bit 1 of its polled status, or
// of the module's channel states), grey otherwise.
bool ChannelFaultLit(const CModul& m) {
    if ((m.GetChannelStateBits() & 2) != 0) return true;
    auto& modul = const_cast<CModul&>(m);
    for (int i = 0; i < m.GetChannelCount(); ++i)
        if (const CChannel* c = modul.GetChannel(i); c != nullptr && (c->GetStatus() & 2) != 0) return true;
    return false;
}
const ModulLedSpec kModulLeds[] = {
    {1, 0, kLedRed, &ChannelFaultLit},
};

// ---- the kinds ---------------------------------------------------------------------------------------

// The rows of a class: 50xx without Ex, 52xx the Zun line keeping the 51xx code, and the 51xx row
// for every other code. Ids: description, number text, designation of 50xx, 51xx and 52xx.
struct VariantIds {
    UINT description;
    UINT number;
    UINT designation;
};

std::vector<VariantRow> Rows(int nn, VariantIds none, VariantIds ex, VariantIds zun, float power) {
    return {
        VariantRow{5000 + nn, none.number, none.description, none.designation, WORD(5000 + nn), false, false, power,
                   0.0f, nullptr, nullptr, nullptr},
        VariantRow{5200 + nn, zun.number, zun.description, zun.designation, WORD(5100 + nn), true, true, power, 0.0f,
                   nullptr, nullptr, nullptr},
        VariantRow{kAnyOtherCode, ex.number, ex.description, ex.designation, WORD(5100 + nn), true, false, power, 0.0f,
                   nullptr, nullptr, nullptr},
    };
}

// What differs between the five classes.
struct ClassSpec {
    const char* className;
    model::ModulClass modulClass;
    int digit;
    int channels;
    std::vector<VariantRow> rows;
    int sensorMax;
    int methodeMax;
    int parameterFillWidth;
};

template <class Ch>
struct KindStore {
    MemberDomain sensor{0, 0};
    MemberDomain methode{0, 0};
    std::vector<VariantRow> rows;
    std::vector<Field<Ch>> channelRecord;
    std::vector<Field<Ch>> measurementRecord;
    std::vector<SectionSpec<Ch>> sections;
    std::vector<Param<Ch>> fileParams;
    std::vector<Param<Ch>> storeParams;
    std::vector<FileKeySpec> fileKeys;
    TempKind<Ch> temp;
};

template <class Ch>
const TempKind<Ch>& MakeKind(KindStore<Ch>& s, ClassSpec spec, void (*defaults)(Ch&), int (*hiddenMask)(int)) {
    const bool four = spec.channels == 4;
    const int classIndex = spec.digit == 6 ? 4 : spec.digit == 1 ? 0 : spec.digit == 2 ? 1 : spec.digit - 2;
    s.rows = std::move(spec.rows);
    s.channelRecord = ChannelRecord<Ch>();
    s.sensor = MemberDomain{0, double(spec.sensorMax), 1, Rounding::Exact};
    s.methode = MemberDomain{0, double(spec.methodeMax), 1, Rounding::Exact};
    s.measurementRecord = MeasurementRecord<Ch>(spec.digit, s.sensor, s.methode);
    s.sections = {SectionSpec<Ch>{1, 2, true, s.channelRecord}, SectionSpec<Ch>{2, 2, false, s.measurementRecord}};
    s.fileParams = FileParams<Ch>(s.sensor, s.methode);
    s.storeParams = StoreParams<Ch>(four, s.sensor, s.methode);
    const bool scan = s.storeParams.size() > size_t(sScan);
    s.fileKeys = four ? MultiChannelKeys(spec.digit == 5)
                      : SingleChannelKeys(spec.digit == 2, spec.digit == 6 ? 10 : 100);
    KindDescriptor<Ch> kind{
        .className = spec.className,
        .modulClass = spec.modulClass,
        .kindTextId = kKindTextA + UINT(classIndex),
        .variants = s.rows,
        .channels = spec.channels,
        .terminalNumbers = four ? std::span<const int>(kFourTerminals) : std::span<const int>(kSingleTerminals),
        .width = four ? 2 : 1,
        .delayChannels = 0,
        .channelFields = {},
        .status = StatusRule{4, 2, false, true},
        .cfg = CfgData(four ? 0x53 : 0x50),
        .cfgTextId = four ? kCfg53 : kCfg50,
        .io = IoLength{2 * spec.channels, 0},
        .typeTextId = kTypeTextA + UINT(classIndex),
        .typeTextFw6Id = kTypeTextA + UINT(classIndex),
        .bits = {},
        .params = s.storeParams,
        .singleReadOrder = four ? OrderFor(kSingleReadFour, scan)
                                : scan ? std::span<const int>(kSingleReadOneScan) : std::span<const int>(kSingleReadOne),
        .labels = kLabels,
        .labelNumber = four ? &FourLabelNumber : &SingleLabelNumber,
        .tagNumberBase = 1,
        .traceName = nullptr,
        .testModeWriteBack = {},
        .testModeChannels = 0,
        .testModeTraced = false,
        .dataOrder = {},
        .fileKeys = s.fileKeys,
        .labelsAfter = four ? int(s.fileKeys.size()) : 0,
        .textLayout0 = kTextRecord,
        .textLayout2 = kTextRecord,
        .face = FaceSpec<Ch>{0, {}, kModulLeds},
        .print = nullptr,
        .sections = s.sections,
        .moduleFields = {},
        .afterDecode = nullptr,
        .listWriteOrder = OrderFor(kListWrite, scan),
        .singleWriteOrder = OrderFor(kSingleWrite, scan),
        .listReadOrder = four ? OrderFor(kListReadFour, scan) : std::span<const int>(),
        .fileKeyBlocks = four ? (spec.digit == 5 ? std::span<const int>(kBlocksD) : std::span<const int>(kBlocksC))
                              : std::span<const int>(),
        .shapeOf = nullptr,
        .items = kItems,
        .groups = kGroups,
        .fileOnlyParams = s.fileParams,
    };
    kind.steps = StepsOf(four, scan);
    // Printout designations: "Qel-50nn / 51nn" and "Zun-52nn".
    const VariantRow& none = s.rows[0];
    const VariantRow& zun = s.rows[1];
    const VariantRow& ex = s.rows[2];
    s.temp = TempKind<Ch>{kind,         spec.digit,        defaults, hiddenMask, spec.digit == 6, spec.parameterFillWidth,
                          TempColumnsOf(spec.digit), none.designationId, ex.numberTextId, zun.designationId};
    return s.temp;
}

// Hidden terminals by channel 1's measurement methode.
int HiddenRtd(int m) { return m < 2 ? 3 - m : 0; }
int HiddenThermocouple(int m) { return 3 - 3 * m; }
int HiddenVoltage(int) { return 3; }
int HiddenNone(int) { return 0; }

}  // namespace
}  // namespace modules::temperature

using namespace modules;
using namespace modules::temperature;

// code ids: description, number text, designation of the 50xx, 51xx and 52xx rows.
#define QZ_IDS(N) VariantIds{N, N + 2, N + 1}

const TempKind<CThermoChannel>& CModulTempA::Kind() {
    static KindStore<CThermoChannel> store;
    static const TempKind<CThermoChannel>& kind = MakeKind<CThermoChannel>(
        store,
        {"CModulTempA", model::ModulClass::TempA, 1, 1, Rows(1, QZ_IDS(61548), QZ_IDS(61530), QZ_IDS(61566), 0.45f), 1,
         2, 1120},
        [](CThermoChannel& c) { c.SetCycleTime(125); }, &HiddenRtd);
    return kind;
}

const TempKind<CThermoSpgChannel>& CModulTempB::Kind() {
    static KindStore<CThermoSpgChannel> store;
    static const TempKind<CThermoSpgChannel>& kind = MakeKind<CThermoSpgChannel>(
        store,
        {"CModulTempB", model::ModulClass::TempB, 2, 1, Rows(2, QZ_IDS(61551), QZ_IDS(61533), QZ_IDS(61569), 0.45f), 11,
         1, 1220},
        [](CThermoSpgChannel& c) {
            c.SetCycleTime(237);
            c.SetMeasurementMethode(1);
            c.SetSensor(5);
        },
        &HiddenThermocouple);
    return kind;
}

const TempKind<CThermoChannel>& CModulTempC::Kind() {
    static KindStore<CThermoChannel> store;
    static const TempKind<CThermoChannel>& kind = MakeKind<CThermoChannel>(
        store,
        {"CModulTempC", model::ModulClass::TempC, 4, 4, Rows(4, QZ_IDS(61557), QZ_IDS(61539), QZ_IDS(61575), 0.5f), 7,
         2, 1120},
        [](CThermoChannel& c) { c.SetCycleTime(380); }, &HiddenNone);
    return kind;
}

const TempKind<CThermoSpgChannel>& CModulTempD::Kind() {
    static KindStore<CThermoSpgChannel> store;
    static const TempKind<CThermoSpgChannel>& kind = MakeKind<CThermoSpgChannel>(
        store,
        {"CModulTempD", model::ModulClass::TempD, 5, 4, Rows(5, QZ_IDS(61560), QZ_IDS(61542), QZ_IDS(61578), 0.96f), 11,
         1, 1220},
        [](CThermoSpgChannel& c) {
            c.SetCycleTime(350);
            c.SetMeasurementMethode(0);
            c.SetSensor(5);
            c.SetUpperRange(1000.0f);
        },
        &HiddenNone);
    return kind;
}

const TempKind<CThermoChannel>& CModulTempE::Kind() {
    static KindStore<CThermoChannel> store;
    static const TempKind<CThermoChannel>& kind = MakeKind<CThermoChannel>(
        store,
        {"CModulTempE", model::ModulClass::TempE, 6, 1, Rows(6, QZ_IDS(61563), QZ_IDS(61545), QZ_IDS(61581), 0.45f), 0, 0,
         660},
        [](CThermoChannel& c) {
            c.SetCycleTime(125);
            c.SetMeasurementMethode(0);
            c.SetSensor(0);
            c.SetUpperRange(10.0f);
            c.SetLfdOn(0);
            c.SetLfdDelay(1);
        },
        &HiddenVoltage);
    return kind;
}
#undef QZ_IDS

#define QZ_TEMP_CTOR(X, CH) \
    CModulTemp##X::CModulTemp##X() : CTempModul<CH>(Kind()) {}
QZ_TEMP_CLASSES(QZ_TEMP_CTOR)
#undef QZ_TEMP_CTOR
