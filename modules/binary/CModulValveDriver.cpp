// CModulValveDriver and its thirteen variants: the kind descriptors and the classes (see
// CModulValveDriver.h).
#include "modules/binary/CModulValveDriver.h"

#include <array>

#include "model/ModulStringIds.h"
#include "modules/family/FamilyStringIds.h"
#include "modules/family/PrintBlocks.h"

IMPLEMENT_DYNAMIC(CModulValveDriver, CModul)

namespace {

using namespace modules;
using namespace modules::binary;

constexpr int kValveDriverTerminals[] = {1, 4, 2, 5, 3, 6};
// Data channel d is object channel kDataOrder[d]: the inputs first, the valve output last.
constexpr int kDataOrder[] = {1, 2, 0};

int ValveDriverLabelNumber(int t) { return t + 1; }

// Object order: the valve output (value at output bit 0, its line fault at input bit 1), then
// each input with its value at input bit 2k and its line fault one higher.
constexpr ChannelBits kBits[] = {
    {0, 1, true, model::ids::kGroupDo, model::ids::kGroupDiLfOut, ids::kRowDo, ids::kRowDiLf, "OUT"},
    {2, 3, false, model::ids::kGroupDi, model::ids::kGroupDiLf, ids::kRowDi, ids::kRowDiLf, ""},
    {4, 5, false, model::ids::kGroupDi, model::ids::kGroupDiLf, ids::kRowDi, ids::kRowDiLf, ""},
};

constexpr UINT kQelDesignation = 61214;  // "Qel-2101"
constexpr UINT kLastNumber = 61261;      // "2113"

// The type number of a text ("Qel-2101" gives "2101") with its second digit replaced.
CString WithSecondDigit(CString text, char digit) {
    const int dash = text.Find('-');
    CString number = dash >= 0 ? text.Mid(dash + 1) : text;
    if (number.GetLength() >= 2) number.SetAt(1, digit);
    return number;
}

// "Qel-2XXX"; "Zun-2201 - 2213".
CString ValveDriverModelLine(bool zun) {
    if (zun) return "Zun-" + WithSecondDigit(LoadText(kQelDesignation), '2') + " - " + WithSecondDigit(LoadText(kLastNumber), '2');
    CString line = LoadText(kQelDesignation);
    for (int i = line.GetLength() - 3; i < line.GetLength(); ++i)
        if (i >= 0) line.SetAt(i, 'X');
    return line;
}

const PrintSpec<CBinChannel>& ValvePrint() {
    static const PrintSpec<CBinChannel> print{61951, &ValveDriverModelLine, 2101, 2113, 3, "(V)", PrintColumns(false)};
    return print;
}

Kind MakeValveKind(model::ModulClass modulClass, std::span<const VariantRow> variants) {
    Kind kind{
        "CModulValveDriver",
        modulClass,
        61262,  // "Valve-Driver"
        variants,
        3,
        kValveDriverTerminals,
        1,
        3,
        ValveChannelFields(),
        StatusRule{2, 4, false, false},
        0x30,
        65399,  // "0x30"
        IoLength{1, 1},
        65381,  // "2XXX Digital OUT + 2 Digital IN"
        65381,
        kBits,
        ChannelParams(true),
        SingleReadOrder(),
        TerminalLabels(),
        &ValveDriverLabelNumber,
        2,  // "TagNo. K2" to "TagNo. K4"
        nullptr,
        TestModeWriteBack(),
        3,
        false,  // the test mode's write-back is not traced
        kDataOrder,
        ValveFileKeys(),
        kLabelsAfterTags,
        ValveTextRuns(false),
        ValveTextRuns(true),
        BinaryFace(),
        &ValvePrint(),
    };
    // A refused value list is followed by the values one by one, with no shared item or group.
    kind.refusedListWritesValuesOnly = true;
    // The variant follows the code alone, the TAG of an earlier variant included.
    kind.anyVariantTagFollows = true;
    // Channel 0 goes items first, then their groups.
    kind.steps.firstChannelItemsFirst = true;
    return kind;
}

// code, number text, description, model designation, stored code, Ex, Zun, 12 V, 5.4 V, and the
// texts the string table lacks: number text, description, TAG. Every variant has its Zun row
// (22nn: the 21nn texts, number text and TAG of the Zun line) and its default row (21nn).
#define QZ_VALVE_ROWS(NN, NUMBER, DESCRIPTION, DESIGNATION, POWER)                                                   \
    VariantRow{22##NN, NUMBER, DESCRIPTION, DESIGNATION, 21##NN, true, true, POWER, 0.0f, "22" #NN, nullptr,         \
               "Zun-22" #NN},                                                                                        \
        VariantRow {                                                                                                 \
        kAnyOtherCode, NUMBER, DESCRIPTION, DESIGNATION, 21##NN, true, false, POWER, 0.0f, nullptr, nullptr, nullptr \
    }

constexpr VariantRow kRowsA[] = {QZ_VALVE_ROWS(01, 61215, 61213, 61214, 1.05f)};
// 2002, the variant without Ex: its description without the Ex field.
constexpr VariantRow kRowsB[] = {
    {2002, 61250, 61216, 61217, 2002, false, false, 1.78f, 0.0f, "2002", "Sol. Valve Driver, F, Uo=24V, Ra = 210 Ohm",
     "Qel-2002"},
    QZ_VALVE_ROWS(02, 61250, 61216, 61217, 1.78f)};
constexpr VariantRow kRowsC[] = {QZ_VALVE_ROWS(03, 61251, 61218, 61219, 1.09f)};
constexpr VariantRow kRowsD[] = {QZ_VALVE_ROWS(04, 61252, 61220, 61221, 1.45f)};
constexpr VariantRow kRowsE[] = {QZ_VALVE_ROWS(05, 61253, 61222, 61223, 1.22f)};
constexpr VariantRow kRowsF[] = {QZ_VALVE_ROWS(06, 61254, 61224, 61225, 1.55f)};
constexpr VariantRow kRowsG[] = {QZ_VALVE_ROWS(07, 61255, 61226, 61227, 1.09f)};
constexpr VariantRow kRowsH[] = {QZ_VALVE_ROWS(08, 61256, 61228, 61229, 1.09f)};
constexpr VariantRow kRowsI[] = {QZ_VALVE_ROWS(09, 61257, 61230, 61231, 0.81f)};
constexpr VariantRow kRowsJ[] = {QZ_VALVE_ROWS(10, 61258, 61232, 61233, 0.49f)};
constexpr VariantRow kRowsK[] = {QZ_VALVE_ROWS(11, 61259, 61234, 61235, 0.43f)};
constexpr VariantRow kRowsL[] = {QZ_VALVE_ROWS(12, 61260, 61236, 61237, 1.30f)};
constexpr VariantRow kRowsM[] = {QZ_VALVE_ROWS(13, 61261, 61238, 61239, 0.97f)};
#undef QZ_VALVE_ROWS

}  // namespace

CModulValveDriver::CModulValveDriver(const Kind& kind) : modules::binary::CBinaryModul(kind) { m_aChannels[0].SetOutput(); }

CModulValveDriver& CModulValveDriver::operator=(const CModulValveDriver& src) {
    AssignSettings(src);
    return *this;
}

#define QZ_VALVE_VARIANT(X)                                                                                   \
    const modules::binary::Kind& CModulValveDriver##X::Kind() {                                               \
        static const modules::binary::Kind kind = MakeValveKind(model::ModulClass::ValveDriver##X, kRows##X); \
        return kind;                                                                                          \
    }                                                                                                         \
    CModulValveDriver##X::CModulValveDriver##X() : CModulValveDriver(Kind()) {}

QZ_VALVE_VARIANTS(QZ_VALVE_VARIANT)
#undef QZ_VALVE_VARIANT
