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

// The fail-safe and simulation values: one bit of the section, so off (0) or on (1); any other
// value is refused on every path.
constexpr MemberDomain kBitValue{0, 1, 1, Rounding::Exact};

// Section fields: offset, width, mask, signed, scale, range, out-of-range rule, accessors, name.
#define QZ_BIN_FIELDS                                                                                        \
    Field{34, 1, 0xFF, false, 1, 0, 2, OutOfRange::Keep, [](const Ch& c) { return c.GetAMode(); },           \
          [](Ch& c, int v) { c.SetAMode(v); }, "A-Mode"},                                                    \
        Field{35, 1, 0xFF, false, 1, 0, 2, OutOfRange::Keep, [](const Ch& c) { return c.GetFMode(); },       \
              [](Ch& c, int v) { c.SetFMode(v); }, "F-Mode"},                                                \
        Field{36, 1, 0x01, false, 1, 0, 1, OutOfRange::Keep,                                                 \
              [](const Ch& c) { return TruncatedBit0(c.GetSimulationValue()); },                             \
              [](Ch& c, int v) { c.SetSimulationValue(v); }, "simulation value", 0, {}, {}, nullptr, nullptr, \
              &kBitValue},                                                                                   \
        Field{36, 1, 0x02, false, 1, 0, 1, OutOfRange::Keep,                                                 \
              [](const Ch& c) { return (c.GetSimulationStatus() >> 1) & 1; },                                \
              [](Ch& c, int v) { c.SetSimulationStatus(v << 1); }, "simulation status"},                     \
        Field{37, 1, 0x01, false, 1, 0, 1, OutOfRange::Keep,                                                 \
              [](const Ch& c) { return TruncatedBit0(c.GetFailSafeValue()); },                               \
              [](Ch& c, int v) { c.SetFailSafeValue(v); }, "fail-safe value", 0, {}, {}, nullptr, nullptr,   \
              &kBitValue},                                                                                   \
        Field{37, 1, 0x02, false, 1, 0, 1, OutOfRange::Keep,                                                 \
              [](const Ch& c) { return (c.GetFailSafeStatus() >> 1) & 1; },                                  \
              [](Ch& c, int v) { c.SetFailSafeStatus(v << 1); }, "fail-safe status"},                        \
        Field{38, 2, 0x0001, false, 1, 0, 1, OutOfRange::Keep,                                               \
              [](const Ch& c) { return c.GetInputLogic() & 1; },                                             \
              [](Ch& c, int v) { c.SetInputLogic(v); }, "input logic"},                                      \
        Field{38, 2, 0x0002, false, 1, 0, 1, OutOfRange::Keep, [](const Ch& c) { return c.GetLfdOn() & 1; }, \
              [](Ch& c, int v) { c.SetLfdOn(v); }, "line-fault detection"},                                  \
        Field{40, 2, 0xFFFF, false, 1, 0, kMaxDelay, OutOfRange::Clamp,                                      \
              [](const Ch& c) { return c.GetDelayOn(); }, [](Ch& c, int v) { c.SetDelayOn(v); },             \
              "ON delay"},                                                                                   \
        Field {                                                                                              \
        42, 2, 0xFFFF, false, 1, 0, kMaxDelay, OutOfRange::Clamp,                                            \
            [](const Ch& c) { return c.GetDelayOff(); }, [](Ch& c, int v) { c.SetDelayOff(v); },             \
            "OFF delay"                                                                                      \
    }

constexpr double kI2Min = -32768;
constexpr double kI2Max = 32767;

// Parameters: name id, type, number, when missing, private in a full write, range, accessors.
#define QZ_BIN_PARAMS(TAG_MISSING, CONTACT_MISSING)                                                         \
    Param{63595, VT_BSTR, NameNumber::Tag, TAG_MISSING, false, 0, 0, OutOfRange::Keep, nullptr, nullptr,    \
          [](const Ch& c) { return c.GetTagNo(); }, [](Ch& c, const CString& t) { c.SetTagNo(t); }},        \
        Param{63591, VT_I2, NameNumber::Channel, WhenMissing::Fail, true, 0, 2, OutOfRange::Keep,           \
              [](const Ch& c) { return double(c.GetAMode()); },                                             \
              [](Ch& c, double v) { c.SetAMode(int(v)); }, nullptr, nullptr},                               \
        Param{63592, VT_I2, NameNumber::Channel, WhenMissing::Fail, true, 0, 2, OutOfRange::Keep,           \
              [](const Ch& c) { return double(c.GetFMode()); },                                             \
              [](Ch& c, double v) { c.SetFMode(int(v)); }, nullptr, nullptr},                               \
        Param{63590, VT_I2, NameNumber::Channel, WhenMissing::Fail, true, kI2Min, kI2Max, OutOfRange::Keep, \
              [](const Ch& c) { return double(c.GetSimulationStatus()); },                                  \
              [](Ch& c, double v) { c.SetSimulationStatus(int(v)); }, nullptr, nullptr},                    \
        Param{63588, VT_I2, NameNumber::Channel, WhenMissing::Fail, true, kI2Min, kI2Max, OutOfRange::Keep, \
              [](const Ch& c) { return double(c.GetFailSafeStatus()); },                                    \
              [](Ch& c, double v) { c.SetFailSafeStatus(int(v)); }, nullptr, nullptr},                      \
        Param{63589, VT_R4, NameNumber::Channel, WhenMissing::Fail, true, 0, 1, OutOfRange::Keep,           \
              [](const Ch& c) { return c.GetSimulationValue(); },                                           \
              [](Ch& c, double v) { c.SetSimulationValue(v); }, nullptr, nullptr, ParamScope::Channel, {}, {},  \
              false, false, &kBitValue},                                                                    \
        Param{63587, VT_R4, NameNumber::Channel, WhenMissing::Fail, true, 0, 1, OutOfRange::Keep,           \
              [](const Ch& c) { return c.GetFailSafeValue(); },                                             \
              [](Ch& c, double v) { c.SetFailSafeValue(v); }, nullptr, nullptr, ParamScope::Channel, {}, {},    \
              false, false, &kBitValue},                                                                    \
        Param{63596, VT_I2, NameNumber::Channel, WhenMissing::Fail, true, 0, 1, OutOfRange::Keep,           \
              [](const Ch& c) { return double(c.GetInputLogic()); },                                        \
              [](Ch& c, double v) { c.SetInputLogic(int(v)); }, nullptr, nullptr},                          \
        Param{63594, VT_I2, NameNumber::Channel, WhenMissing::Fail, true, 0, 1, OutOfRange::Keep,           \
              [](const Ch& c) { return double(c.GetLfdOn()); },                                             \
              [](Ch& c, double v) { c.SetLfdOn(int(v)); }, nullptr, nullptr},                               \
        Param{63585, VT_I4, NameNumber::Channel, WhenMissing::Fail, true, 0, kMaxDelay, OutOfRange::Clamp,  \
              [](const Ch& c) { return double(c.GetDelayOn()); },                                           \
              [](Ch& c, double v) { c.SetDelayOn(int(v)); }, nullptr, nullptr},                             \
        Param{63586, VT_I4, NameNumber::Channel, WhenMissing::Fail, true, 0, kMaxDelay, OutOfRange::Clamp,  \
              [](const Ch& c) { return double(c.GetDelayOff()); },                                          \
              [](Ch& c, double v) { c.SetDelayOff(int(v)); }, nullptr, nullptr},                            \
        Param {                                                                                             \
        63593, VT_I4, NameNumber::Channel, CONTACT_MISSING, true, 0, 2, OutOfRange::Keep,                   \
            [](const Ch& c) { return double(c.GetContactMode()); },                                         \
            [](Ch& c, double v) { c.SetContactMode(int(v)); }, nullptr, nullptr                             \
    }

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
              [](Ch& c, int v) { c.SetContactMode(v); }, "contact mode"},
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

int DelayFromImport(int ms) {
    const unsigned v = unsigned(ms);
    if (v > unsigned(kMaxDelay)) return kMaxDelay;
    if ((model::g_appState.Get().GetApplicationMode() & 0x02) != 0 && v == 200) return 1000;
    return int(v);
}

}  // namespace modules::binary
