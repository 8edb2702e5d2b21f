#pragma once
// The description of one module kind as data: its type variants, channels, terminals, data
// sections, process data and store parameters. The family framework (section codec, status
// distributor, store engine, bit layout) works from it, so a new kind is mostly a new table.
//
// Ch is the channel class the kind keeps (CBinChannel for the binary modules).

#include <array>
#include <climits>
#include <span>

#include "model/Modul.h"
#include "model/ModulTypes.h"
#include "platform/base/CString.h"

namespace modules {

// ---- type variants ---------------------------------------------------------------------------

// The code of the row that serves every code the other rows do not name.
constexpr int kAnyOtherCode = -1;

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

// ---- data sections ---------------------------------------------------------------------------

// What a section decoder does with a field value outside its documented range.
enum class OutOfRange : BYTE {
    Keep,   // the member keeps its value; the refusal is traced
    Clamp,  // the nearest bound is taken
};

// One field of a channel section: `width` bytes (big-endian) at `offset`; the field's bits are
// `mask` of that value. The value is member × scale; `min` and `max` are the documented range of
// the member. Encoding saturates into the field (and into the range when outOfRange is Clamp);
// decoding checks the range. A null setter marks a field that is written but not decoded.
template <class Ch>
struct FieldSpec {
    BYTE offset;
    BYTE width;  // 1 or 2
    WORD mask;
    bool isSigned;
    int scale;
    int min;
    int max;
    OutOfRange outOfRange;
    int (*get)(const Ch&);
    void (*set)(Ch&, int);
    const char* name;  // for the trace
};

// ---- process data ----------------------------------------------------------------------------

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
};

// ---- status words ----------------------------------------------------------------------------

struct StatusRule {
    int bitsPerChannel;   // 2 (binary) or 4 (analog nibbles)
    int channelsPerWord;  // 4 or 2
    bool bothBitsAlways;  // 2-bit: take both bits even with line-fault detection off
    bool partsByWidth;    // part 0/1 select the channels and only part 0 sets the state;
                          // otherwise the part is not looked at
};

// ---- store parameters ------------------------------------------------------------------------

// What a read does when the store does not hold a parameter.
enum class WhenMissing : BYTE {
    Fail,      // as any other failure (strict: ends the read)
    Recreate,  // lenient: written anew from the module; strict: passed over
};

// How %1 of a per-channel parameter name is numbered.
enum class NameNumber : BYTE {
    Channel,  // channel index + 1
    Tag,      // channel index + the kind's tagNumberBase
};

// One per-channel parameter of the store: name, VARIANT type, accessor and rules. Text values
// use getText/setText, numbers get/set (doubles for VT_R4).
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
};

// The four texts of a terminal in the store, in their order ("C:%1 Cable from", ...), with the
// module's text array each one is kept in.
struct LabelSpec {
    UINT nameId;
    CStringArray& (CModul::*array)();
};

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

// ---- station-file keys ---------------------------------------------------------------------------

// How a key's value is written.
enum class FileValue : BYTE {
    Text,        // the text as it is; a missing key reads as " "
    Int,         // signed decimal
    Hundredths,  // a percentage times 100, rounded to the nearest whole number
    StatusWord,  // status | with-status << 8 (the parameter and its flag parameter)
    FloatText,   // the shortest general form with `digits` significant digits, a whole number keeps
                 // its decimal point ("0.", "12.5")
    PackedBits,  // one key for every channel: bit 2k holds object channel k's value
};

// The number a key of channel d (data order) carries: d + numberBase. kOneKey: the key is used
// as it stands, for data channel `first` alone.
constexpr int kOneKey = INT_MIN;
// The fallback key that is the key's own text without its last character ("LFD Valv").
constexpr UINT kFallbackCut = UINT(-1);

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
};

// ---- station text records ------------------------------------------------------------------------

enum class TextField : BYTE {
    Lfd,
    InputLogic,
    DelayOn,
    DelayOff,
    Tag,
    Labels,    // the four texts of every terminal
    Firmware,  // the module's firmware major
    Zero,      // 0, read and ignored
    Version,   // the module's export version, read and ignored
    LineEnd,
};

// A run of fields repeated for the data channels `first` to `last` (-1: the last channel): for
// each channel every field of the run in turn. Module fields take first = last = 0.
struct TextRun {
    int first;
    int last;
    std::array<TextField, 6> fields;
    int count;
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

template <class Ch>
struct FaceSpec {
    int rowsPerColumnPair;  // channels down one pair of columns
    std::span<const LedSpec<Ch>> leds;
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

    // Process data.
    BYTE cfgByte;
    UINT cfgTextId;
    IoLength io;
    UINT typeTextId;                    // module type text
    UINT typeTextFw6Id;                 // the same text when the module's station runs firmware 6
    std::span<const ChannelBits> bits;  // one per channel

    // Store.
    std::span<const ParamSpec<Ch>> params;   // per channel, in list order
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

    int TerminalCount() const { return int(terminalNumbers.size()); }
    const VariantRow& DefaultRow() const { return variants.back(); }
    const VariantRow& RowOf(int code) const {
        for (const VariantRow& row : variants)
            if (row.code == code) return row;
        return DefaultRow();
    }
};

// Loads a string-table text; with a number its %1 is replaced by the number in decimal.
CString LoadText(UINT id);
CString FormatText(UINT id, int number);
CString FormatText(UINT id, int first, int second);
CString FormatText(UINT id, const CString& first, const CString& second);

}  // namespace modules
