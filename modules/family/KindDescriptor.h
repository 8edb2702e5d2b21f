#pragma once
// The description of one module kind as data: its type variants, channels, terminals, data
// sections, process data and store parameters. The family framework (section codec, status
// distributor, store engine, bit layout) works from it, so a new kind is mostly a new table.
//
// Ch is the channel class the kind keeps (CBinChannel for the binary modules).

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
};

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
