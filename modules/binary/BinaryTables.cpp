// The tables of the binary module kinds (see BinaryTables.h).
#include "modules/binary/BinaryTables.h"

#include <cmath>

#include "model/AppState.h"

namespace modules::binary {
namespace {

// Bit 0 of the value truncated toward zero; 0 for a value that is no number.
int TruncatedBit0(double value) {
    return std::isfinite(value) && std::fmod(std::trunc(std::fabs(value)), 2.0) != 0.0 ? 1 : 0;
}

// The members' domains. The fail-safe and simulation values: one bit of the section, so off (0)
// or on (1); any other value is refused on every path. Their status: the section carries bit 1
// alone ("not OK"), so 0 or 2, as the dialog sets it. The modes and the contact mode 0 to 2, the
// flags one bit, the delays 0 to kMaxDelayMs ms (the section's word, clamped into it).
constexpr MemberDomain kBitValue{0, 1, 1, Rounding::Exact};
constexpr MemberDomain kStatusBit{0, 2, 0.5, Rounding::Exact};
constexpr MemberDomain kMode{0, 2, 1, Rounding::Exact};
constexpr MemberDomain kFlag{0, 1, 1, Rounding::Exact};
constexpr MemberDomain kDelay{0, kMaxDelayMs, 1, Rounding::Exact};

// A section field of a channel member: offset, width, mask, scale, out-of-range rule, domain,
// accessors, name.
#define QZ_BIN_FIELD(OFFSET, WIDTH, MASK, SCALE, RULE, DOMAIN, GET, SET, NAME)                              \
    Field {                                                                                                 \
        .offset = OFFSET, .width = WIDTH, .mask = MASK, .isSigned = false, .scale = SCALE,                  \
        .min = (DOMAIN).min, .max = (DOMAIN).max, .outOfRange = RULE, .get = [](const Ch& c) { return GET; }, \
        .set = [](Ch& c, int v) { SET; }, .name = NAME, .domain = &(DOMAIN)                                 \
    }
// The status bit travels in place (mask 0x02): the field holds status / 2.
#define QZ_BIN_FIELDS                                                                                        \
    QZ_BIN_FIELD(34, 1, 0xFF, 1, OutOfRange::Keep, kMode, c.GetAMode(), c.SetAMode(v), "A-Mode"),            \
        QZ_BIN_FIELD(35, 1, 0xFF, 1, OutOfRange::Keep, kMode, c.GetFMode(), c.SetFMode(v), "F-Mode"),        \
        QZ_BIN_FIELD(36, 1, 0x01, 1, OutOfRange::Keep, kBitValue, TruncatedBit0(c.GetSimulationValue()),     \
                     c.SetSimulationValue(v), "simulation value"),                                           \
        QZ_BIN_FIELD(36, 1, 0x02, 0.5, OutOfRange::Keep, kStatusBit, c.GetSimulationStatus() & 2,            \
                     c.SetSimulationStatus(v), "simulation status"),                                         \
        QZ_BIN_FIELD(37, 1, 0x01, 1, OutOfRange::Keep, kBitValue, TruncatedBit0(c.GetFailSafeValue()),       \
                     c.SetFailSafeValue(v), "fail-safe value"),                                              \
        QZ_BIN_FIELD(37, 1, 0x02, 0.5, OutOfRange::Keep, kStatusBit, c.GetFailSafeStatus() & 2,              \
                     c.SetFailSafeStatus(v), "fail-safe status"),                                            \
        QZ_BIN_FIELD(38, 2, 0x0001, 1, OutOfRange::Keep, kFlag, c.GetInputLogic() & 1, c.SetInputLogic(v),   \
                     "input logic"),                                                                         \
        QZ_BIN_FIELD(38, 2, 0x0002, 1, OutOfRange::Keep, kFlag, c.GetLfdOn() & 1, c.SetLfdOn(v),             \
                     "line-fault detection"),                                                                \
        QZ_BIN_FIELD(40, 2, 0xFFFF, 1, OutOfRange::Clamp, kDelay, c.GetDelayOn(), c.SetDelayOn(v), "ON delay"), \
        QZ_BIN_FIELD(42, 2, 0xFFFF, 1, OutOfRange::Clamp, kDelay, c.GetDelayOff(), c.SetDelayOff(v), "OFF delay")

// A number parameter of a channel: name id, type, when missing, out-of-range rule, domain,
// accessors.
#define QZ_BIN_PARAM(ID, VT, MISSING, RULE, DOMAIN, GET, SET)                                               \
    Param {                                                                                                 \
        .nameId = ID, .vt = VT, .number = NameNumber::Channel, .missing = MISSING, .privateInFullWrite = true, \
        .min = (DOMAIN).min, .max = (DOMAIN).max, .outOfRange = RULE,                                       \
        .get = [](const Ch& c) { return double(c.GET()); }, .set = [](Ch& c, double v) { SET; },            \
        .getText = nullptr, .setText = nullptr, .domain = &(DOMAIN)                                         \
    }
// Parameters: name id, type, number, when missing, private in a full write, range, accessors.
#define QZ_BIN_PARAMS(TAG_MISSING, CONTACT_MISSING)                                                         \
    Param{63595, VT_BSTR, NameNumber::Tag, TAG_MISSING, false, 0, 0, OutOfRange::Keep, nullptr, nullptr,    \
          [](const Ch& c) { return c.GetTagNo(); }, [](Ch& c, const CString& t) { c.SetTagNo(t); }},        \
        QZ_BIN_PARAM(63591, VT_I2, WhenMissing::Fail, OutOfRange::Keep, kMode, GetAMode, c.SetAMode(int(v))), \
        QZ_BIN_PARAM(63592, VT_I2, WhenMissing::Fail, OutOfRange::Keep, kMode, GetFMode, c.SetFMode(int(v))), \
        QZ_BIN_PARAM(63590, VT_I2, WhenMissing::Fail, OutOfRange::Keep, kStatusBit, GetSimulationStatus,    \
                     c.SetSimulationStatus(int(v))),                                                        \
        QZ_BIN_PARAM(63588, VT_I2, WhenMissing::Fail, OutOfRange::Keep, kStatusBit, GetFailSafeStatus,      \
                     c.SetFailSafeStatus(int(v))),                                                          \
        QZ_BIN_PARAM(63589, VT_R4, WhenMissing::Fail, OutOfRange::Keep, kBitValue, GetSimulationValue,      \
                     c.SetSimulationValue(v)),                                                              \
        QZ_BIN_PARAM(63587, VT_R4, WhenMissing::Fail, OutOfRange::Keep, kBitValue, GetFailSafeValue,        \
                     c.SetFailSafeValue(v)),                                                                \
        QZ_BIN_PARAM(63596, VT_I2, WhenMissing::Fail, OutOfRange::Keep, kFlag, GetInputLogic,               \
                     c.SetInputLogic(int(v))),                                                              \
        QZ_BIN_PARAM(63594, VT_I2, WhenMissing::Fail, OutOfRange::Keep, kFlag, GetLfdOn, c.SetLfdOn(int(v))), \
        QZ_BIN_PARAM(63585, VT_I4, WhenMissing::Fail, OutOfRange::Clamp, kDelay, GetDelayOn,                \
                     c.SetDelayOn(int(v))),                                                                 \
        QZ_BIN_PARAM(63586, VT_I4, WhenMissing::Fail, OutOfRange::Clamp, kDelay, GetDelayOff,               \
                     c.SetDelayOff(int(v))),                                                                \
        QZ_BIN_PARAM(63593, VT_I4, CONTACT_MISSING, OutOfRange::Keep, kMode, GetContactMode,                \
                     c.SetContactMode(int(v)))

// The single reads take F-Mode before A-Mode.
constexpr int kSingleReadOrder[] = {0, 2, 1, 3, 4, 5, 6, 7, 8, 9, 10, 11};
// "Delay On Ch%1" and "Delay Off Ch%1".
constexpr int kTestModeWriteBack[] = {9, 10};


}  // namespace

template <class Ch>
std::span<const FieldSpec<Ch>> ChannelFields(bool withContactMode) {
    using Field = FieldSpec<Ch>;
    static const Field kFields[] = {QZ_BIN_FIELDS};
    // The contact mode is decoded masked with 3; only 0 to 2 are modes.
    static const Field kFieldsWithContactMode[] = {
        QZ_BIN_FIELDS,
        Field{44, 2, 0xFFFF, false, 1, 0, 0xFFFF, OutOfRange::Clamp, [](const Ch& c) { return c.GetContactMode(); },
              nullptr, "contact mode"},
        Field{44, 2, 0x0003, false, 1, 0, 2, OutOfRange::Keep, [](const Ch&) { return 0; },
              [](Ch& c, int v) { c.SetContactMode(v); }, "contact mode", 0, {}, {}, nullptr, nullptr, &kMode},
    };
    if (withContactMode) return kFieldsWithContactMode;
    return kFields;
}
template std::span<const FieldSpec<CBinChannel>> ChannelFields<CBinChannel>(bool);
template std::span<const FieldSpec<CAdvBinChannel>> ChannelFields<CAdvBinChannel>(bool);

std::span<const FieldSpec<CBinChannel>> ValveChannelFields() {
    using Ch = CBinChannel;
    using Field = FieldSpec<Ch>;
    // The valve driver writes 2 into bytes 44-45 of every channel section; the field is not decoded.
    static const Field kValveFields[] = {
        QZ_BIN_FIELDS,
        Field{44, 2, 0xFFFF, false, 1, 0, 0xFFFF, OutOfRange::Clamp, [](const Ch&) { return 2; }, nullptr,
              "valve mark"},
    };
    return kValveFields;
}

template <class Ch>
std::span<const ParamSpec<Ch>> ChannelParams(bool recreateMissing) {
    using Param = ParamSpec<Ch>;
    static const Param kParamsRecreating[] = {QZ_BIN_PARAMS(WhenMissing::Recreate, WhenMissing::Recreate)};
    static const Param kParamsFailing[] = {QZ_BIN_PARAMS(WhenMissing::Fail, WhenMissing::Fail)};
    if (recreateMissing) return kParamsRecreating;
    return kParamsFailing;
}
template std::span<const ParamSpec<CBinChannel>> ChannelParams<CBinChannel>(bool);
template std::span<const ParamSpec<CAdvBinChannel>> ChannelParams<CAdvBinChannel>(bool);

std::span<const int> SingleReadOrder() { return kSingleReadOrder; }
std::span<const int> TestModeWriteBack() { return kTestModeWriteBack; }
std::span<const LabelSpec> TerminalLabels() { return CableLabels(); }

#undef QZ_BIN_FIELDS
#undef QZ_BIN_PARAMS
#undef QZ_BIN_PARAM
#undef QZ_BIN_FIELD

int DelayFromImport(int ms) {
    const unsigned v = unsigned(ms);
    if (v > unsigned(kMaxDelayMs)) return kMaxDelayMs;
    if ((model::g_appState.Get().GetApplicationMode() & 0x02) != 0 && v == 200) return 1000;
    return int(v);
}

}  // namespace modules::binary
