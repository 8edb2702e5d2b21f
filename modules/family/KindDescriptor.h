#pragma once
// The description of one module kind as data: its type variants, channels, terminals, data
// sections, process data and store parameters. The family framework (section codec, status
// distributor, store engine, bit layout) works from it, so a new kind is mostly a new table.
//
// Ch is the channel class the kind keeps (CBinChannel for the binary modules).

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <optional>
#include <span>
#include <vector>

#include "model/Modul.h"
#include "model/ModulTypes.h"
#include "platform/base/CString.h"
#include "platform/base/Trace.h"

namespace modules {

// ---- type variants ---------------------------------------------------------------------------

// The code of the row that serves every code the other rows do not name.
constexpr int kAnyOtherCode = -1;

// The longest delay a channel keeps, in ms.
constexpr int kMaxDelayMs = 60000;

// One type variant: the texts loaded by string id and every flag SetTyp sets, so that the
// outcome depends on the code alone.
struct VariantRow {
    int code;            // the type code, or kAnyOtherCode (the class's default row, last)
    UINT numberTextId;   // model number text ("1201")
    UINT descriptionId;  // device description
    UINT designationId;  // model designation, the module TAG while the user keeps it
    WORD storedCode;     // the type code the module keeps
    bool ex;             // Ex flag
    bool zun;            // product line Zun
    float power12V;      // W on the 12 V rail
    float power5V4;      // W on the 5.4 V rail
    // Texts the string table lacks: when set, they stand in for the number text, the description
    // and the TAG the variant gives (the TAG is otherwise the model designation).
    const char* numberText;
    const char* descriptionText;
    const char* tagText;
};

CString LoadText(UINT id);
inline CString NumberTextOf(const VariantRow& row) {
    return row.numberText != nullptr ? CString(row.numberText) : LoadText(row.numberTextId);
}
inline CString DescriptionOf(const VariantRow& row) {
    return row.descriptionText != nullptr ? CString(row.descriptionText) : LoadText(row.descriptionId);
}
inline CString TagOf(const VariantRow& row) {
    return row.tagText != nullptr ? CString(row.tagText) : LoadText(row.designationId);
}

// ---- member domains --------------------------------------------------------------------------

// How a value between two steps of a member's grid is taken.
enum class Rounding : BYTE {
    Nearest,  // to the nearest step (halves away from zero)
    Exact,    // not at all: a value off the grid is refused
};

// The values one member of a module takes: its range, the grid they lie on (scale 100: whole
// hundredths, 1: whole numbers, 0: any real) with its rounding, and whether the member keeps
// single precision. A kind declares it once for the member; the section field, the store
// parameter, the station-file key, the text field and the dialog check all take values through
// it, so a value is compared with the bounds as the member keeps it (after the grid and single
// precision), never before.
struct MemberDomain {
    double min;
    double max;
    double scale = 0;
    Rounding rounding = Rounding::Nearest;
    bool single = false;

    // The value as the member keeps it: on the grid, then in single precision where the member
    // is; NaN stays NaN.
    double Kept(double value) const {
        if (scale > 0 && std::isfinite(value)) {
            const double steps = value * scale;
            if (std::fabs(steps) < 9.0e15) value = std::round(steps) / scale;
        }
        return single ? double(float(value)) : value;
    }
    // The kept value when the domain holds `value`; false (value unchanged) when it lies outside
    // the range, off an exact grid, or is no number.
    bool Take(double& value) const {
        const double kept = Kept(value);
        if (!(kept >= Kept(min) && kept <= Kept(max))) return false;
        if (rounding == Rounding::Exact && scale > 0 && kept != (single ? double(float(value)) : value)) return false;
        value = kept;
        return true;
    }
};

// A value kept in hundredths in a signed 16-bit field (percentages, -327.68 to 327.67).
inline constexpr MemberDomain kSignedWordHundredths{-327.68, 327.67, 100};
// Whole numbers in a section's unsigned word, byte or single bit.
inline constexpr MemberDomain kWordValue{0, 0xFFFF, 1, Rounding::Exact};
inline constexpr MemberDomain kByteValue{0, 0xFF, 1, Rounding::Exact};
inline constexpr MemberDomain kFlagValue{0, 1, 1, Rounding::Exact};
// A 16-bit store word taken whole and converted by its parameter, which keeps only what the
// members hold (a status word's low byte and bit 8, an active flag on for any positive value).
inline constexpr MemberDomain kStoreWord{-32768, 32767, 1, Rounding::Exact};
// A status word of the station file: the status byte with the "with status" bit above it.
inline constexpr MemberDomain kStatusWordValue{0, 0x1FF, 1, Rounding::Exact};

// ---- data sections ---------------------------------------------------------------------------

// What a section decoder does with a field value outside its documented range.
enum class OutOfRange : BYTE {
    Keep,   // the member keeps its value; the refusal is traced
    Clamp,  // the nearest bound is taken
};

// Accessors of a value on the module: `index` is the channel the section or parameter belongs
// to, so a value may come from that channel, from another channel or from a module member (the
// kind's class is known to its tables, which cast).
template <class T>
struct ModulAccess {
    T (*get)
    (const CModul&, int index) = nullptr;
    void (*set)(CModul&, int index, T value) = nullptr;
};

// One field of a section: `width` bytes (1, 2 or 4, big-endian) at `offset`; a field of 1 or 2
// bytes holds the bits `mask` of that value, one of 4 bytes all 32. A signed field is two's
// complement. The field holds member × scale + offset, rounded to nearest (1 for plain numbers,
// 100 or 1000 for hundredths and thousandths, any factor and offset for an affine scale);
// `min` and `max` are the documented range of the member. Encoding saturates into the field
// (and into the range when outOfRange is Clamp); decoding checks the range.
//
// The value comes from the channel (get/set, or getReal/setReal for a real member such as a
// float range), or, when given, from the module: `value` (double) or `count` (64-bit). A field
// without any setter is written but not decoded; ConstantField makes one that always writes the
// same value.
template <class Ch>
struct FieldSpec {
    BYTE offset;
    BYTE width;  // 1, 2 or 4
    WORD mask;
    bool isSigned;
    double scale;
    double min;
    double max;
    OutOfRange outOfRange;
    int (*get)(const Ch&);
    void (*set)(Ch&, int);
    const char* name;  // for the trace
    double offsetOfScale = 0.0;
    ModulAccess<double> value{};
    ModulAccess<long long> count{};
    double (*getReal)(const Ch&) = nullptr;
    void (*setReal)(Ch&, double) = nullptr;
    // The member's domain, when the kind declares one: it gives the range in place of min and max.
    const MemberDomain* domain = nullptr;

    MemberDomain Domain() const { return domain != nullptr ? *domain : MemberDomain{min, max}; }
    bool Decoded() const {
        return set != nullptr || value.set != nullptr || count.set != nullptr || setReal != nullptr;
    }
};

// A field that always carries `value` (a byte the device defines) and is not decoded.
template <class Ch, int kValue>
constexpr FieldSpec<Ch> ConstantField(BYTE offset, BYTE width, const char* name) {
    return FieldSpec<Ch>{offset, width, WORD(width == 1 ? 0xFF : 0xFFFF), false, 1, kValue, kValue, OutOfRange::Keep,
                         [](const Ch&) { return kValue; }, nullptr, name};
}

// Bytes 6 to 15 of an analog channel's parameter section: the scale limits, the scale status
// (bit 0) and the value limits. The analog HART families and the counter lay them out alike.
template <class Ch>
std::array<FieldSpec<Ch>, 5> ScaleAndValueLimitFields() {
    constexpr double kWordMax = 0xFFFF;
    return {{
        {6, 2, 0xFFFF, false, 1, 0, kWordMax, OutOfRange::Keep, [](const Ch& c) { return c.GetLowerScaleLimit(); },
         [](Ch& c, int v) { c.SetLowerScaleLimit(v); }, "lower scale limit", 0, {}, {}, nullptr, nullptr, &kWordValue},
        {8, 2, 0xFFFF, false, 1, 0, kWordMax, OutOfRange::Keep, [](const Ch& c) { return c.GetUpperScaleLimit(); },
         [](Ch& c, int v) { c.SetUpperScaleLimit(v); }, "upper scale limit", 0, {}, {}, nullptr, nullptr, &kWordValue},
        {10, 2, 0x0001, false, 1, 0, 1, OutOfRange::Keep, [](const Ch& c) { return c.GetScaleStatus() & 1; },
         [](Ch& c, int v) { c.SetScaleStatus(v); }, "scale status", 0, {}, {}, nullptr, nullptr, &kFlagValue},
        {12, 2, 0xFFFF, false, 1, 0, kWordMax, OutOfRange::Keep, [](const Ch& c) { return c.GetLowerValueLimit(); },
         [](Ch& c, int v) { c.SetLowerValueLimit(v); }, "lower value limit", 0, {}, {}, nullptr, nullptr, &kWordValue},
        {14, 2, 0xFFFF, false, 1, 0, kWordMax, OutOfRange::Keep, [](const Ch& c) { return c.GetUpperValueLimit(); },
         [](Ch& c, int v) { c.SetUpperValueLimit(v); }, "upper value limit", 0, {}, {}, nullptr, nullptr, &kWordValue},
    }};
}

// A run of channel sections that share one field table: channel k's section is first + k × step.
// A kind with 2n + 1 sections has two runs (first 1 and 2, step 2).
template <class Ch>
struct SectionSpec {
    int first;
    int step;
    bool tag;  // the channel TAG in bytes 2-33
    std::span<const FieldSpec<Ch>> fields;
};

// ---- process data ----------------------------------------------------------------------------

// The PROFIBUS configuration identifier of a module: one byte in the general format, or the
// three bytes of the special format (0xC0, output length, input length).
struct CfgData {
    BYTE count = 1;
    BYTE bytes[3] = {};

    constexpr CfgData() = default;
    constexpr CfgData(BYTE b) : count(1), bytes{b, 0, 0} {}
    constexpr CfgData(BYTE b0, BYTE b1, BYTE b2) : count(3), bytes{b0, b1, b2} {}
    bool operator==(const CfgData&) const = default;
};

// What a module's current settings make of its cyclic data: identifier, lengths and the mode
// that selects the rows of the kind's item table.
struct ProcessShape {
    CfgData cfg;
    IoLength io;
    int mode = 0;
};

// The bits of one channel in the module's cyclic area (bit b: byte b / 8, bit b % 8); -1 for a
// bit the channel does not have. A value bit lies in the input area, or in the output area when
// `output` is set; the line-fault bit always lies in the input area.
struct ChannelBits {
    int valueBit;
    int faultBit;
    bool output;
    UINT valueItemId;            // "_DI_%1" / "_DO_%1": process item and group name
    UINT faultItemId;            // "_DI_LF%1" / "_DI_LFOUT_%1"
    UINT valueRowId;             // frame description row names ("DI_%1_%2", "DO_%1_%2")
    UINT faultRowId;             // "DI_%1_LF%2"
    const char* faultRowPrefix;  // put before the channel number in the line-fault row ("OUT")
    // A channel without a fault bit may have an invalid bit of its own in the output area (the
    // two-channel relay): its "Ch_%1_INV" item, which the frame rows leave out; -1: none.
    int outputInvBit = -1;
};

// The HART variables a channel puts into the cyclic data at most.
constexpr int kMaxHartVariables = 4;

// What a row of the item table repeats over.
enum class ItemScope : BYTE {
    Channel,       // one item per channel
    HartVariable,  // one item per HART variable of channel 0 (its measurement method)
};

// One row of a kind's process-data items: an item per channel or per HART variable, at bit
// bit + channel × channelStride + variable × hartStride of the module's input or output area
// (bit -1: an item without a place, index 0). The rows of a mode are those whose `modes` hold
// bit 1 << mode (0: every mode). The same row gives the frame-description row (when frameRowId
// is set) and the Modbus entries (bits: kinds 3 and 4; words and floats: registers, kinds 1 and 2).
struct ItemSpec {
    UINT nameId;  // "_AI_%1"; %1 the channel, or the running number of the HART variable
    ItemScope scope;
    bool output;
    int bit;
    int channelStride;
    int hartStride;
    BYTE dataType;    // FDT data type: VT_BOOL a bit, VT_UI2 a word, VT_R4 a float ...
    LONG size;        // bits
    LONG objectType;  // FDT_INPUT_SIGNAL, FDT_INVALID_BIT, FDT_CHANNELNUMBER, FDT_CATEGORY_ID ...
    bool mandatory;
    VARTYPE placeholder;  // the type of the item's value: the channel number for a channel-number
                          // item, else 0
    unsigned modes;
    UINT frameRowId;   // the row's name ("AI_%1_%2": slot, channel); 0: no frame row
    UINT frameTypeId;  // "READ-W"
    int frameLength;   // the length column
    // %1 of a channel item is the channel + numberBase (a module of one channel with a second
    // value names it 1), and so is a channel-number item's value.
    int numberBase = 0;
    // The frame row's invalid bit in the same area as the value, channel 0's; a later channel's
    // lies channelStride bits further per channel (-1: none, the column says 255).
    int frameInvalidBit = -1;
    // The name holds two numbers: %1 the channel, %2 the item's number (a HART variable's item of
    // channel 0 is "_AI_0_HART_NV1").
    bool channelAndNumber = false;
    // The trace line of a refused write of the item (%X), for a kind whose item write traces by
    // item (StoreSteps::itemDeletes); null: none.
    const char* writeFailed = nullptr;

    bool InMode(int mode) const { return modes == 0 || (modes >> mode & 1) != 0; }
};

// A group of a channel's items ("%1" the channel), in the modes of `modes`; every channel group
// joins the module group.
struct GroupSpec {
    UINT nameId;
    std::span<const UINT> memberIds;  // item rows (by name id) of the same channel, when present
    unsigned modes;
    // The group's %1 is the channel + numberBase; when memberNumbers is given, member k is the
    // item whose %1 is the channel + memberNumbers[k] (else any item of the channel).
    int numberBase = 0;
    std::span<const int> memberNumbers{};
    // HartVariable: one group per HART variable of channel 0, named with %1 the channel (0) and %2
    // the variable's number + numberBase, holding the HartVariable items of that number.
    ItemScope scope = ItemScope::Channel;
    // A member the mode does not write is listed by its name all the same (with memberNumbers).
    bool listsUnwritten = false;
};

// ---- status words ----------------------------------------------------------------------------

struct StatusRule {
    int bitsPerChannel;    // 2 (binary) or 4 (analog nibbles)
    int channelsPerWord;   // 4 or 2
    bool bothBitsAlways;   // 2-bit: take both bits even with line-fault detection off
    bool partsByWidth;     // part 0/1 select the channels and only part 0 sets the state;
                           // otherwise the part is not looked at
    bool rawBits = false;  // the bits as sent: the input logic is not applied (outputs, whose
                           // LEDs and second status word apply it)
};

// ---- store parameters ------------------------------------------------------------------------

// How strict a single read of a parameter is, when the store refuses it. A missing name is a
// refusal with E_INVALIDARG or FDT_E_INVALID_NAME (IsMissingName); FDT_E_DATA_NO_PARAMETER and
// every other code are failures.
enum class WhenMissing : BYTE {
    Fail,             // strict: any refusal ends the read; lenient: passed over
    Recreate,         // a missing name: lenient writes it anew from the module, strict passes it
                      // over; any other refusal as Fail
    PassOver,         // never strict: every refusal passed over in both modes
    PassOverMissing,  // a missing name passed over in both modes; any other refusal as Fail
};

// What the single read does with a refusal: the strictness table of the read modes.
enum class ReadFailure : BYTE {
    EndRead,   // the read ends with the refusal (strict mode only)
    PassOver,  // the member keeps its value, the read goes on
    Recreate,  // the parameter is written anew from the module, the read goes on
};
constexpr ReadFailure ReadFailureOf(WhenMissing rule, bool missingName, bool strict) {
    switch (rule) {
        case WhenMissing::PassOver: return ReadFailure::PassOver;
        case WhenMissing::Recreate:
            if (missingName) return strict ? ReadFailure::PassOver : ReadFailure::Recreate;
            break;
        case WhenMissing::PassOverMissing:
            if (missingName) return ReadFailure::PassOver;
            break;
        case WhenMissing::Fail: break;
    }
    return strict ? ReadFailure::EndRead : ReadFailure::PassOver;
}

// How %1 of a per-channel parameter name is numbered.
enum class NameNumber : BYTE {
    Channel,  // channel index + 1
    Tag,      // channel index + the kind's tagNumberBase
};

// Whether a store parameter is the channels' or the module's.
enum class ParamScope : BYTE {
    Channel,  // one per channel, %1 numbered
    Module,   // one for the module (its name without a number): a module member, or a value the
              // kind keeps in one of its channels (the counter's second channel)
};

// The store's status word of a channel: the status in the low byte, the "with status" flag in the
// high byte.
constexpr int StatusWord(int status, int withStatus) { return (status & 0xFF) | (withStatus & 0xFF) << 8; }
constexpr int StatusOfWord(int word) { return word & 0xFF; }
constexpr int WithStatusOfWord(int word) { return (word >> 8) & 0xFF; }

// One parameter of the store: name, VARIANT type, accessor and rules. Text values use
// getText/setText, numbers get/set (doubles for VT_R4); a module parameter, or one whose value is
// not the channel's own, uses the module accessors (value, text) with the channel's index (0 for
// a module parameter).
template <class Ch>
struct ParamSpec {
    UINT nameId;
    VARTYPE vt;
    NameNumber number;
    WhenMissing missing;
    bool privateInFullWrite;  // m_private of its record in a full write
    double min;
    double max;
    OutOfRange outOfRange;
    double (*get)(const Ch&);
    void (*set)(Ch&, double);
    CString (*getText)(const Ch&);
    void (*setText)(Ch&, const CString&);
    ParamScope scope = ParamScope::Channel;
    ModulAccess<double> value{};
    ModulAccess<CString> text{};
    // A VT_R4 value that single precision does not hold exactly is stored as VT_R8 (a count), a
    // VT_I2 value beyond 16 bits as VT_I4; a read takes either type.
    bool widens = false;
    // Read only (a value another party keeps, such as the cycle time): in the read list and the
    // single reads, never written or recreated (the delete removes it with the other values); a
    // missing name is passed over in both read modes.
    bool readOnly = false;
    // The member's domain, when the kind declares one: it gives the range in place of min and max.
    const MemberDomain* domain = nullptr;

    MemberDomain Domain() const { return domain != nullptr ? *domain : MemberDomain{min, max}; }
};

// The four texts of a terminal in the store, in their order ("C:%1 Cable from", ...), with the
// module's text array each one is kept in.
struct LabelSpec {
    UINT nameId;
    CStringArray& (CModul::*array)();
};

// The four texts of a terminal ("C:%1 Cable from", "C:%1 Description", "C:%1 Wire-No.",
// "C:%1 Cable Name") with the module arrays that keep them.
std::span<const LabelSpec> CableLabels();

// ---- channel orders ----------------------------------------------------------------------------

// A module's channels in data order: the store, the station file, the text record and the delay
// operations walk them so. `order[d]` is the object index (the order of GetChannel, the data
// sections, the process data, the face and the printout) of data channel d; an empty order is
// the object order itself.
template <class Ch>
class DataOrder {
public:
    DataOrder(std::span<Ch> objects, std::span<const int> order) : m_objects(objects), m_order(order) {}
    size_t size() const { return m_objects.size(); }
    Ch& operator[](size_t d) const { return m_objects[m_order.empty() ? d : size_t(m_order[d])]; }
    // The object index of data channel d.
    int ObjectIndex(int d) const { return m_order.empty() ? d : m_order[size_t(d)]; }

private:
    std::span<Ch> m_objects;
    std::span<const int> m_order;
};

// The number or text of a parameter for data channel (or module index) `index`: through the
// module's accessor when the row has one, else the channel's; and the same into the module.
template <class Ch>
double ParamNumber(const ParamSpec<Ch>& spec, const CModul& modul, const DataOrder<Ch>& channels, int index) {
    return spec.value.get != nullptr ? spec.value.get(modul, index) : spec.get(channels[size_t(index)]);
}
template <class Ch>
CString ParamText(const ParamSpec<Ch>& spec, const CModul& modul, const DataOrder<Ch>& channels, int index) {
    return spec.text.get != nullptr ? spec.text.get(modul, index) : spec.getText(channels[size_t(index)]);
}
template <class Ch>
void SetParamNumber(const ParamSpec<Ch>& spec, CModul& modul, const DataOrder<Ch>& channels, int index, double v) {
    if (spec.value.set != nullptr) {
        spec.value.set(modul, index, v);
    } else {
        spec.set(channels[size_t(index)], v);
    }
}
template <class Ch>
void SetParamText(const ParamSpec<Ch>& spec, CModul& modul, const DataOrder<Ch>& channels, int index,
                  const CString& text) {
    if (spec.text.set != nullptr) {
        spec.text.set(modul, index, text);
    } else {
        spec.setText(channels[size_t(index)], text);
    }
}

// ---- station-file keys ---------------------------------------------------------------------------

// How a key's value is written.
enum class FileValue : BYTE {
    Text,        // the text as it is; a missing key reads as " "
    Int,         // signed decimal
    Hundredths,  // a percentage times 100, rounded to the nearest whole number (32 bits)
    Hundredths64,  // a value times 100 (a count), rounded to the nearest, in 64 bits: never cut
    StatusWord,  // status | with-status << 8 (the parameter and its flag parameter)
    FloatText,   // the shortest general form with `digits` significant digits, a whole number keeps
                 // its decimal point ("0.", "12.5"); digits 0: as many as a single-precision
                 // value needs to come back unchanged
    PackedBits,  // one key for every channel: bit 2k holds object channel k's value
};

// The number a key of channel d (data order) carries: d + numberBase. kOneKey: the key is used
// as it stands, for data channel `first` alone.
constexpr int kOneKey = INT_MIN;
// The fallback key that is the key's own text without its last character ("LFD Valv").
constexpr UINT kFallbackCut = UINT(-1);
// The default of a key that a missing key leaves the channel's current value.
constexpr int kDefaultIsCurrent = INT_MIN + 1;

// One key family of the station file. Its value goes through the store parameter `paramId` of
// the kind (its accessors and range); a value out of range loads as the key's default (clamped
// where the parameter clamps). Keys are written in table order, for the data channels `first`
// to `last` (-1: the last channel).
struct FileKeySpec {
    UINT keyId;  // "%1" gets the number, a final "1" is replaced by it
    FileValue value;
    UINT paramId;
    int numberBase;  // kOneKey: a single key
    int first;
    int last;
    int def;          // the value a missing key gives (Text: " ")
    UINT fallbackId;  // 0, or a key read whole when the value read equals `fallbackWhen`
    int fallbackWhen;
    int elseValue;     // the value taken when the fallback key gives `fallbackWhen` too
    UINT flagParamId;  // StatusWord: the with-status flag; FloatText: significant digits
    // Non-zero: a missing key gives the current value of this parameter (read by an earlier key)
    // in place of `def`.
    UINT defaultFromParamId = 0;
};

// FloatText with as many significant digits as a float needs to come back unchanged (at most 9;
// 100 is written "100.", 1000.25 "1000.25").
constexpr UINT kFloatRoundTrip = 0;

// ---- station text records ------------------------------------------------------------------------

enum class TextField : BYTE {
    Lfd,
    InputLogic,
    DelayOn,
    DelayOff,
    Tag,
    Labels,    // the four texts of every terminal (of the first n, n in the run's params)
    Firmware,  // the module's firmware major
    FailSafe,  // the channel's fail-safe value cut to a whole number (0 or 1)
    Zero,      // 0, read and ignored
    Version,   // the module's export version, read and ignored
    LineEnd,
    Param,     // the store parameter named at the field's place in the run's `params`
};

// A run of fields repeated for the data channels `first` to `last` (-1: the last channel): for
// each channel every field of the run in turn. Module fields take first = last = 0.
struct TextRun {
    int first;
    int last;
    std::array<TextField, 6> fields;
    int count;
    std::array<UINT, 6> params{};  // the parameter of a TextField::Param field
};

// ---- module face -------------------------------------------------------------------------------------

// One LED of every channel: its column within the channel's pair of columns, its colour when lit
// and when it is lit.
template <class Ch>
struct LedSpec {
    int column;
    COLORREF lit;
    bool (*isLit)(const Ch&);
};

// An LED of the module as a whole (its row and column on the face), lit from the module's state.
struct ModulLedSpec {
    int row;
    int column;
    COLORREF lit;
    bool (*isLit)(const CModul&);
};

template <class Ch>
struct FaceSpec {
    int rowsPerColumnPair;  // channels down one pair of columns (0: no channel LEDs)
    std::span<const LedSpec<Ch>> leds;
    std::span<const ModulLedSpec> modulLeds{};  // after the green LED, before the channels'
};

// ---- printed blocks ------------------------------------------------------------------------------------

// A channel column of the printout: width, heading lines (line 1 with a suffix) and the text of a
// row.
template <class Ch>
struct PrintColumn {
    int width;
    UINT head1;
    const char* head1Suffix;
    UINT head2;
    CString (*text)(const Ch& channel, int row);
    // In place of `text`, when set: a text that needs the module's own members.
    CString (*modulText)(const CModul& modul, const Ch& channel, int row) = nullptr;
};

template <class Ch>
struct PrintSpec {
    UINT titleId;                    // kind text of the title cell
    CString (*modelLine)(bool zun);  // second line of the title
    int exFrom;                      // device numbers from exFrom to exTo print " (X)"
    int exTo;
    int fixedRows;               // 0: one row per binary channel (object order)
    const char* firstRowSuffix;  // after the channel number of row 0 ("(V)"), or nullptr
    std::span<const PrintColumn<Ch>> columns;
    // The compact columns of print flag 0x20 (none: `columns` whatever the flags), and a model
    // line that depends on the module's type code (null: modelLine by the product line).
    std::span<const PrintColumn<Ch>> compactColumns{};
    CString (*modelLineOf)(const CModul& modul) = nullptr;
    bool modulTag = false;  // the TAG cell holds the module's TAG (else each row's channel TAG)
    // The grey of the headings covers only the header strip's height (else the block's).
    bool headingFillLow = false;
};

// The print flag that selects the compact columns.
constexpr int kPrintCompact = 0x20;

// ---- channel rules -------------------------------------------------------------------------------

// A rule over several settings of one channel (the line-fault limits: 0 < break < short). When a
// data section, the store or the station file gives a channel settings that break it, the
// settings of the rule are not taken: the channel keeps (section, store) or gets back (file: the
// keys' defaults) those of `before`, traced.
template <class Ch>
struct ChannelRule {
    bool (*holds)(const Ch& channel) = nullptr;
    void (*restore)(Ch& channel, const Ch& before) = nullptr;
    const char* name = nullptr;
};

// Applies the kind's rule to channel `index` after `source` took its settings.
template <class Ch>
void KeepChannelRule(const ChannelRule<Ch>& rule, const CModul& modul, const char* source, int index, Ch& channel,
                     const Ch& before) {
    if (rule.holds == nullptr || rule.holds(channel)) return;
    TraceMessage(5, nullptr, 0, "%s: Slot = %u, channel %d breaks the rule %s, not taken\r\n", source,
                 unsigned(modul.GetSlot()), index + 1, rule.name);
    rule.restore(channel, before);
}

// ---- the store's steps -----------------------------------------------------------------------------

// A name of the item table: string id, DTMDelete's kind (1 item, 2 group), %1 and %2 (none:
// CModul::kNoNumber).
struct TableName {
    UINT id;
    int flags;
    int number;
    int second = CModul::kNoNumber;
    bool operator==(const TableName&) const = default;
};

// How a value-only write and a read send the values and the terminal texts as lists.
enum class ListShape : BYTE {
    OneList,            // the values, then the terminal texts, as one list
    TextsThenValues,    // the terminal texts as one list, then the values as a second (sent even
                        // when the first was refused); a refusal of either sends both one by one,
                        // the texts first
    ChannelsThenTexts,  // a list per channel (a read: one list of every channel), then the terminal
                        // texts as a list of their own; a refused channel list sends every value
                        // one by one, a refused text list the texts
};

// What a list read makes of a text element (a TAG or a terminal text) that is not a text.
enum class ListText : BYTE {
    Keep,            // the text keeps its value
    EmptyIsEmpty,    // an empty element (VT_EMPTY) gives an empty text; any other keeps it
    NonTextIsEmpty,  // any element that is not a text gives an empty text
};

// The trace lines of a kind's store operations (null: not written). Levels: 5 for the errors
// and the HART group lines, 7 for the others.
struct StoreTraces {
    const char* writeStart = nullptr;       // the value-only flag (%u)
    const char* listOk = nullptr;           // after each accepted channel list
    const char* listError = nullptr;        // a refused channel list (%X)
    const char* writeEach = nullptr;        // before the values go one by one
    const char* callingShared = nullptr;    // before the shared items and groups are written
    const char* sharedStart = nullptr;      // first line of the shared write ("": none)
    const char* groupBase = nullptr;        // before a channel group
    const char* groupBaseOk = nullptr;      // after it
    const char* groupHart = nullptr;        // before a HART variable's group (channel, variable - 1)
    const char* groupHartOk = nullptr;      // after it (the same numbers)
    const char* groupFailed = nullptr;      // a refused channel or HART group (element, name, %X)
    const char* moduleGroupFailed = nullptr;  // a refused module group (name, %X)
    const char* readTestMode = nullptr;       // the test mode's write-back after a read
};

// The order and the shape of a kind's store calls, as its module sends them.
struct StoreSteps {
    ListShape lists = ListShape::OneList;
    // The single writes and reads go channel by channel, each channel's values in the single
    // order (else value by value, each for every channel).
    bool singlesByChannel = false;
    // The process items go channel by channel (else row by row), each HART variable's after.
    bool itemsByChannel = false;
    // After accepted value lists the values go once more one by one, as values (in the single
    // write order).
    bool valuesAgainAfterLists = false;
    ListText listTexts = ListText::Keep;
    // The deletion: the values of a channel in this order (indexes into params; empty: the
    // table's), and the channel's groups and items in the order of structureNames (null: the
    // table's names, groups first). With structureNames the module group goes first, then every
    // channel's structure and values, and the terminal texts go second (textsDeletedFirst) or
    // last.
    std::span<const int> deleteOrder{};
    void (*structureNames)(int channel, std::vector<TableName>& out) = nullptr;
    bool textsDeletedFirst = false;
    // The names a value-only write deletes before it rebuilds the structure (empty: the module
    // group and the names of the mode written).
    std::span<const TableName> rebuildDeletes{};
    // The bit layout's deletion takes the first channel's value and fault items before their
    // groups (else the groups first).
    bool firstChannelItemsFirst = false;
    // The deletion by the present mode: after the module group, these groups and items (then the
    // values and the terminal texts), in place of the table's.
    void (*deleteNamesOf)(int mode, std::vector<TableName>& out) = nullptr;
    // A value-only write whose mode has another structure deletes these names of the mode written
    // before it rebuilds the structure (and before the values go one by one).
    void (*rebuildNamesOf)(int writtenMode, std::vector<TableName>& out) = nullptr;
    // The process-item write deletes these names first and writes each item once: a refusal ends
    // it with the item's own trace line (ItemSpec::writeFailed). The shared write leaves them to it.
    std::span<const TableName> itemDeletes{};
    // The list read takes the terminal texts after this many values (-1: after all of them).
    int readTextsAt = -1;
    // Parameters kept apart (indexes into params), each for every channel, handled after all the
    // others: a value-only write and a read send them as a list of their own, channel by channel
    // (refused: a write goes parameter after parameter for every channel, a read channel by
    // channel); a write after a whole-station upload leaves them; the deletion takes them last,
    // channel by channel (not under a Runswap mark).
    std::span<const int> apartParams{};
    // The kind's line for a refused group (traceName) is written for the module group only when
    // its definition raised on the way, not when the store answered a refusal.
    bool moduleGroupTracedWhenRaised = false;
    StoreTraces traces{};
};

// ---- the kind ----------------------------------------------------------------------------------

template <class Ch>
struct KindDescriptor {
    const char* className;
    model::ModulClass modulClass;
    UINT kindTextId;
    std::span<const VariantRow> variants;  // the default row (kAnyOtherCode) last
    int channels;
    std::span<const int> terminalNumbers;  // one per terminal, in terminal-strip order
    int width;                             // slots occupied
    int delayChannels;                     // channels with SetDelayOnChN and the like (0 to 3)

    // Data sections: the field table of a channel section.
    std::span<const FieldSpec<Ch>> channelFields;
    StatusRule status;

    // Process data: the identifier and lengths of a kind without modes (see shapeOf).
    CfgData cfg;
    UINT cfgTextId;
    IoLength io;
    UINT typeTextId;                    // module type text
    UINT typeTextFw6Id;                 // the same text when the module's station runs firmware 6
    std::span<const ChannelBits> bits;  // one per channel

    // Store.
    std::span<const ParamSpec<Ch>> params;   // in list order (module parameters before the channels)
    std::span<const int> singleReadOrder;    // indexes into params
    std::span<const LabelSpec> labels;       // per terminal
    int (*labelNumber)(int terminal);        // %1 of a terminal's texts
    int tagNumberBase;                       // %1 of NameNumber::Tag is index + this
    const char* traceName;                   // non-null: group definitions are traced
    std::span<const int> testModeWriteBack;  // params the test mode writes back after a read,
    int testModeChannels;                    // for this many channels from the first
    bool testModeTraced;                     // the write-back writes its trace line

    // Channel order and documents.
    std::span<const int> dataOrder;         // data index -> object index; empty: the same
    std::span<const FileKeySpec> fileKeys;  // the station-file keys after the labels' place
    int labelsAfter;                        // the labels are written before this key
    std::span<const TextRun> textLayout0;   // the text record's module part, one line
    std::span<const TextRun> textLayout2;   // and in two lines
    FaceSpec<Ch> face;
    const PrintSpec<Ch>* print;

    // Data sections beyond the binary form: the runs of channel sections (none: one section per
    // channel from 1 with channelFields), the module's own fields in section 0 and a step after
    // a section was taken (derived settings, consistency).
    std::span<const SectionSpec<Ch>> sections{};
    std::span<const FieldSpec<Ch>> moduleFields{};
    void (*afterDecode)(CModul& modul, int section) = nullptr;

    // Orders of the store's parameters other than the table's (indexes into params): the value
    // list of a value-only write, the single writes of a full write, the value list of a read.
    std::span<const int> listWriteOrder{};
    std::span<const int> singleWriteOrder{};
    std::span<const int> listReadOrder{};

    // Station file: the sizes of the blocks, from the first key on, whose keys are written
    // channel by channel (all keys of the block for channel 1, then for channel 2 ...); the keys
    // after the blocks go key by key (each for every channel).
    std::span<const int> fileKeyBlocks{};
    // The number of keys at the end written channel by channel as one block (0: none).
    int fileKeysByChannelAtEnd = 0;
    // SetTyp: a TAG that is any variant's designation follows the variant (else only the
    // class's default designation does).
    bool anyVariantTagFollows = false;

    // Process data by the module's settings (modes); null: cfg and io.
    ProcessShape (*shapeOf)(const CModul& modul) = nullptr;
    // The item table and the channel groups (none: the bit layout `bits` with its groups).
    std::span<const ItemSpec> items{};
    std::span<const GroupSpec> groups{};

    // A rule over several settings of a channel that every source must keep (none: no rule).
    ChannelRule<Ch> channelRule{};
    // The section of the default-data file: the run-time class name where the kind text is
    // empty or shared with another class; else the kind text.
    bool defaultDataByClass = false;
    // A structure that follows a mode: the mode the store's shared items, process items and
    // groups were last written for (null: the structure follows no mode), and whether two modes
    // have the same structure (null: only equal modes). A value-only write rebuilds the
    // structure when the module's mode has another one.
    int (*writtenModeOf)(const CModul& modul) = nullptr;
    bool (*sameStructure)(int a, int b) = nullptr;
    // The configuration text of the frame description's configuration list, where the kind's
    // text does not follow the identifier (null: the identifier's bytes).
    CString (*cfgTextOf)(const CModul& modul) = nullptr;

    // Parameters of the station file and the text record that the store does not keep, and the
    // parameters the Runswap write adds to the common one (indexes into params; a failed single
    // read of one ends a strict read only in Runswap mode).
    std::span<const ParamSpec<Ch>> fileOnlyParams{};
    std::span<const int> runswapParams{};

    // The HART variables the module's cyclic data carry (null: channel 0's measurement method).
    int (*hartVariablesOf)(CModul& modul) = nullptr;
    // A deletion under a Runswap mark deletes the terminal texts too (the values stay).
    bool markDeletesLabels = false;
    // A refused value list falls back to single writes of the values alone (else the shared
    // items and the groups are defined again first), and the single writes send the terminal
    // texts before the values (else after).
    bool refusedListWritesValuesOnly = false;
    bool labelsFirstInSingleWrites = false;
    // The kind's own order and shape of its store calls and their trace lines.
    StoreSteps steps{};
    // A copy of a module carries the terminal and cable texts (else its per-terminal texts start
    // empty, sized like the source's).
    bool copyCarriesTexts = true;

    int TerminalCount() const { return int(terminalNumbers.size()); }
    const VariantRow& DefaultRow() const { return variants.back(); }
    // The number of data sections: section 0 and every channel section of the runs.
    int SectionCount() const {
        if (sections.empty()) return channels + 1;
        int count = 1;
        for (const SectionSpec<Ch>& run : sections) count = std::max(count, run.first + run.step * (channels - 1) + 1);
        return count;
    }
    // The run of a section index from 1 and its channel; none outside the kind's sections.
    std::optional<SectionSpec<Ch>> RunOfSection(int section, int& channel) const {
        if (sections.empty()) {
            if (section < 1 || section > channels) return std::nullopt;
            channel = section - 1;
            return SectionSpec<Ch>{1, 1, true, channelFields};
        }
        for (const SectionSpec<Ch>& run : sections) {
            if (section < run.first || (section - run.first) % run.step != 0) continue;
            channel = (section - run.first) / run.step;
            if (channel < channels) return run;
        }
        return std::nullopt;
    }
    ProcessShape ShapeOf(const CModul& modul) const {
        return shapeOf != nullptr ? shapeOf(modul) : ProcessShape{cfg, io, 0};
    }
    const VariantRow& RowOf(int code) const {
        for (const VariantRow& row : variants)
            if (row.code == code) return row;
        return DefaultRow();
    }
};

// The store parameter of the id, or the kind's parameter the store does not keep.
template <class Ch>
const ParamSpec<Ch>* FindParam(const KindDescriptor<Ch>& kind, UINT id) {
    for (std::span<const ParamSpec<Ch>> table : {kind.params, kind.fileOnlyParams}) {
        const auto found = std::find_if(table.begin(), table.end(), [id](const ParamSpec<Ch>& p) { return p.nameId == id; });
        if (found != table.end()) return &*found;
    }
    return nullptr;
}

// Loads a string-table text; with a number its %1 is replaced by the number in decimal.
CString LoadText(UINT id);
CString FormatText(UINT id, int number);
CString FormatText(UINT id, int first, int second);
CString FormatText(UINT id, const CString& first, const CString& second);

}  // namespace modules
