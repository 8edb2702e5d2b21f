// The binary output modules: their kinds and classes (see CModulBinOut.h).
#include "modules/binary/CModulBinOut.h"

#include <array>
#include <cctype>
#include <vector>

#include "model/AppState.h"
#include "model/ModulStringIds.h"
#include "modules/family/FamilyStringIds.h"
#include "modules/family/PrintBlocks.h"
#include "modules/family/Scaling.h"

CRuntimeClass CModulBinOutBase::classCModulBinOutBase = {"CModulBinOutBase", int(sizeof(CModulBinOutBase)),
                                                         RUNTIME_CLASS(CModul), nullptr};
static const plat::RuntimeClassRegistration qzRuntimeClassRegistration_CModulBinOutBase(
    RUNTIME_CLASS(CModulBinOutBase));

IMPLEMENT_DYNAMIC(CModulBinOutA, CModulBinOutBase)
IMPLEMENT_DYNAMIC(CModulBinOutD, CModulBinOutBase)
IMPLEMENT_DYNAMIC(CModulBinOutE, CModulBinOutBase)
IMPLEMENT_DYNAMIC(CModulBinOutF, CModulBinOutBase)
IMPLEMENT_DYNAMIC(CModulBinOutB, CModulBinOutBase)
IMPLEMENT_DYNAMIC(CModulBinOutC, CModulBinOutBase)
IMPLEMENT_DYNAMIC(CModulBinOutGroupBase, CModulBinOutBase)
IMPLEMENT_DYNAMIC(CModulBinOutGroupA, CModulBinOutGroupBase)
IMPLEMENT_DYNAMIC(CModulBinOutGroupB, CModulBinOutGroupBase)
IMPLEMENT_DYNAMIC(CModulBinOutGroupC, CModulBinOutGroupBase)
IMPLEMENT_DYNAMIC(CModulBinOutGroupD, CModulBinOutGroupBase)
IMPLEMENT_DYNAMIC(CModulBinOutGroupE, CModulBinOutGroupBase)
IMPLEMENT_DYNAMIC(CModulBinOutGroupF, CModulBinOutGroupBase)

int CModulBinOutBase::GetCfgIdentifierValue(int* out) const {
    const CString text = GetCfgIdentifier();
    int value = 0;
    for (int i = 2; i < text.GetLength() && std::isxdigit(static_cast<unsigned char>(text[i])) != 0; ++i) {
        const char c = char(std::tolower(static_cast<unsigned char>(text[i])));
        value = value * 16 + (c <= '9' ? c - '0' : c - 'a' + 10);
        if (value > 0xFFFF) break;  // an identifier is one byte; longer texts name none
    }
    if (out != nullptr) *out = value;
    return value;
}

namespace modules::binary {

template <class Ch>
CBinOutModul<Ch>::CBinOutModul(const Kind& kind, int lfdOn, int qelBackplaneMask)
    : CBinaryModulOf<Ch>(kind), m_nQelBackplaneMask(qelBackplaneMask) {
    for (Ch& c : this->m_aChannels) {
        if (lfdOn == 0) c.SetLfdOn(0);
        c.SetOutput();
    }
}

template <class Ch>
CBinOutModul<Ch>::~CBinOutModul() = default;

template <class Ch>
CAdvBinChannel* CBinOutModul<Ch>::GetAdvBinChannel(int i) {
    if constexpr (std::is_same_v<Ch, CAdvBinChannel>) {
        return ChannelAt(i);
    } else {
        return nullptr;
    }
}

template <class Ch>
int CBinOutModul<Ch>::GetStatusWord2() const {
    int word = 0;
    for (size_t i = 4; i < this->m_aChannels.size() && i < 8; ++i) {
        const Ch& c = this->m_aChannels[i];
        word |= ((c.GetStatus() & 3) ^ (c.GetInputLogic() & 1)) << (2 * (i - 4));
    }
    return word;
}

template class CBinOutModul<CBinChannel>;
template class CBinOutModul<CAdvBinChannel>;

}  // namespace modules::binary

namespace {

using namespace modules;
using namespace modules::binary;


constexpr UINT kKindRelay = 61500;     // "Relay card"
constexpr UINT kKindRelay230 = 61501;  // "Relay card 4-ch, 230VAC"
constexpr UINT kKindRelay24 = 61502;   // "Relay card 4-ch, 24 VDC"
constexpr UINT kCfg20 = 61510;         // "0x20"
constexpr UINT kCfg30 = 65399;         // "0x30"
constexpr UINT kCfg31 = 61511;         // "0x31"
constexpr UINT kBinOutTitle = 61955;         // "Digital Output"

constexpr int kTerminals6[] = {1, 2, 3, 4, 5, 6};
constexpr int kTerminals8[] = {1, 2, 3, 4, 5, 6, 7, 8};
constexpr int kTerminals16[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

int LabelNumber(int t) { return t + 1; }

// ---- process data ------------------------------------------------------------------------------------

// The two-channel relay: its outputs at bits 0 and 1 of its one output byte, their invalid bits at
// 4 and 5 of the same byte, no input data.
constexpr ChannelBits kRelay2Bits[] = {
    {0, -1, true, model::ids::kGroupDo, model::ids::kGroupDiLfOut, ids::kRowDo, ids::kRowDiLf, "OUT", 4},
    {1, -1, true, model::ids::kGroupDo, model::ids::kGroupDiLfOut, ids::kRowDo, ids::kRowDiLf, "OUT", 5},
};

// Channel i of n: its output at bit 8·((n − 1 − i) div 4) + 2·(i mod 4) of the output bytes (with
// eight channels the first four lie in the second byte), its line fault one bit higher in the
// input bytes, where it is the channel's invalid bit too.
constexpr ChannelBits OutputBits(int i, int n) {
    const int bit = 8 * ((n - 1 - i) / 4) + 2 * (i % 4);
    return ChannelBits{bit, bit + 1, true, model::ids::kGroupDo, model::ids::kGroupDiLfOut, ids::kRowDo, ids::kRowDiLf, "OUT"};
}
template <int N>
constexpr std::array<ChannelBits, N> OutputBitsOf() {
    std::array<ChannelBits, N> bits{};
    for (int i = 0; i < N; ++i) bits[size_t(i)] = OutputBits(i, N);
    return bits;
}
constexpr auto kBits4 = OutputBitsOf<4>();
constexpr auto kBits8 = OutputBitsOf<8>();

// ---- printout ------------------------------------------------------------------------------------------

// The model line of the title by the type code's last two digits and the product line.
CString ModelLine(const CModul& modul) {
    const bool zun = modul.IsZun() != FALSE;
    switch (modul.GetTyp() % 100) {
        case 3:
        case 4: return CString();
        case 5: return zun ? "Zun-6305" : "Qel-6005";
        case 6: return zun ? "Zun-6306" : "Qel-6006";
        case 8: return zun ? "Zun-6208 / Zun-6308" : "Qel-6008 / Qel-6108";
        case 10:
        case 11:
        case 12:
        case 13:
        case 14:
        case 15: return zun ? "Zun-6210 - Zun-6215" : "Qel-6110 - Qel-6115";
        default: return zun ? "Zun-6301" : "Qel-6101";
    }
}
CString UnusedModelLine(bool) { return CString(); }

template <class Ch>
const PrintSpec<Ch>* Print() {
    static const PrintSpec<Ch> print{kBinOutTitle,   &UnusedModelLine, 1, 0, 0, nullptr, BinOutPrintColumns<Ch>(false),
                                     BinOutPrintColumns<Ch>(true), &ModelLine, false, true};
    return &print;
}

// ---- section fields ------------------------------------------------------------------------------------

// The application's special value k for a 16-bit word: beyond 0..65535 it saturates, traced.
double SpezWord(int k) {
    const int value = model::g_appState.Get().GetSpezValue(k);
    if (value >= 0 && value <= 0xFFFF) return value;
    const int taken = value < 0 ? 0 : 0xFFFF;
    TraceMessage(5, nullptr, 0, "CModulBinOutF::EncodeDataSection: Spez%d = %d outside 0..65535, %d sent\r\n", k + 1,
                 value, taken);
    return taken;
}

// The eight-channel active output: after the binary fields, 0 and 2 at bytes 44-45 and the special
// values 1 to 4 at 46-53. They are not read back.
std::span<const FieldSpec<CBinChannel>> ActiveOutputFields() {
    using Field = FieldSpec<CBinChannel>;
    static const std::vector<Field> fields = [] {
        std::vector<Field> all(ChannelFields<CBinChannel>(false).begin(), ChannelFields<CBinChannel>(false).end());
        all.push_back(Field{44, 2, 0xFFFF, false, 1, 0, 0xFFFF, OutOfRange::Clamp,
                            [](const CBinChannel&) { return 2; }, nullptr, "special block"});
        using Get = double (*)(const CModul&, int);
        const Get spez[] = {[](const CModul&, int) { return SpezWord(0); }, [](const CModul&, int) { return SpezWord(1); },
                            [](const CModul&, int) { return SpezWord(2); }, [](const CModul&, int) { return SpezWord(3); }};
        for (int k = 0; k < 4; ++k)
            all.push_back(Field{BYTE(46 + 2 * k), 2, 0xFFFF, false, 1, 0, 0xFFFF, OutOfRange::Clamp, nullptr, nullptr,
                                "special value", 0.0, ModulAccess<double>{spez[k], nullptr}});
        return all;
    }();
    return fields;
}

// The line-fault limits in mA, kept in hundredths: each with its switching margin (break ± 5,
// short ± 25 hundredths) within a word of the section.
constexpr MemberDomain kLineBreakDomain{0.05, 655.30, 100};
constexpr MemberDomain kShortCircuitDomain{0.25, 655.10, 100};

// Channel i of a module with line-fault limits.
CAdvBinChannel& LimitChannel(CModul& modul, int i) {
    return static_cast<CFamilyModul<CAdvBinChannel>&>(modul).Channels()[size_t(i)];
}
double LineBreakOf(const CModul& modul, int i) { return LimitChannel(const_cast<CModul&>(modul), i).GetLineBreakLimit(); }
double ShortCircuitOf(const CModul& modul, int i) {
    return LimitChannel(const_cast<CModul&>(modul), i).GetShortCircuitLimit();
}

// With line-fault limits: after the binary fields the limits in hundredths of a mA with their
// switching margins, break − 5, short + 25, break + 5, short − 25; the first and the last are read
// back (the channel rule checks the pair).
std::span<const FieldSpec<CAdvBinChannel>> LimitFields() {
    using Field = FieldSpec<CAdvBinChannel>;
    static const std::vector<Field> fields = [] {
        std::vector<Field> all(ChannelFields<CAdvBinChannel>(false).begin(),
                               ChannelFields<CAdvBinChannel>(false).end());
        auto setBreak = [](CModul& m, int i, double v) { LimitChannel(m, i).SetLineBreakLimit(v); };
        auto setShort = [](CModul& m, int i, double v) { LimitChannel(m, i).SetShortCircuitLimit(v); };
        all.push_back(Field{46, 2, 0xFFFF, false, 100, kLineBreakDomain.min, kLineBreakDomain.max, OutOfRange::Keep, nullptr, nullptr,
                            "line-break limit", -5, ModulAccess<double>{&LineBreakOf, setBreak}, {}, nullptr, nullptr,
                            &kLineBreakDomain});
        all.push_back(Field{48, 2, 0xFFFF, false, 100, kShortCircuitDomain.min, kShortCircuitDomain.max, OutOfRange::Keep, nullptr, nullptr,
                            "short-circuit limit", 25, ModulAccess<double>{&ShortCircuitOf, nullptr}, {}, nullptr, nullptr,
                            &kShortCircuitDomain});
        all.push_back(Field{50, 2, 0xFFFF, false, 100, kLineBreakDomain.min, kLineBreakDomain.max, OutOfRange::Keep, nullptr, nullptr,
                            "line-break limit", 5, ModulAccess<double>{&LineBreakOf, nullptr}, {}, nullptr, nullptr,
                            &kLineBreakDomain});
        all.push_back(Field{52, 2, 0xFFFF, false, 100, kShortCircuitDomain.min, kShortCircuitDomain.max, OutOfRange::Keep, nullptr, nullptr,
                            "short-circuit limit", -25, ModulAccess<double>{&ShortCircuitOf, setShort}, {}, nullptr, nullptr,
                            &kShortCircuitDomain});
        return all;
    }();
    return fields;
}

// ---- store parameters ------------------------------------------------------------------------------------

// The twelve channel parameters and the two limits in mA (VT_R4).
std::span<const ParamSpec<CAdvBinChannel>> LimitParams() {
    using Param = ParamSpec<CAdvBinChannel>;
    static const std::vector<Param> params = [] {
        std::vector<Param> all(ChannelParams<CAdvBinChannel>(true).begin(), ChannelParams<CAdvBinChannel>(true).end());
        all.push_back(Param{modules::ids::kParamLineBreak, VT_R4, NameNumber::Channel, WhenMissing::Fail, true,
                            kLineBreakDomain.min, kLineBreakDomain.max, OutOfRange::Keep,
                            [](const CAdvBinChannel& c) { return c.GetLineBreakLimit(); },
                            [](CAdvBinChannel& c, double v) { c.SetLineBreakLimit(v); }, nullptr, nullptr,
                            ParamScope::Channel, {}, {}, false, false, &kLineBreakDomain});
        all.push_back(Param{modules::ids::kParamShortCircuit, VT_R4, NameNumber::Channel, WhenMissing::Fail, true,
                            kShortCircuitDomain.min, kShortCircuitDomain.max, OutOfRange::Keep,
                            [](const CAdvBinChannel& c) { return c.GetShortCircuitLimit(); },
                            [](CAdvBinChannel& c, double v) { c.SetShortCircuitLimit(v); }, nullptr, nullptr,
                            ParamScope::Channel, {}, {}, false, false, &kShortCircuitDomain});
        return all;
    }();
    return params;
}
// The two limits go after everything else the module stores, each channel's break and short
// limit as a pair (see StoreSteps::apartParams).
constexpr int kApartLimits[] = {12, 13};

// The limits a channel keeps: 0 < break < short, each with its switching margins (break ± 5,
// short ± 25 hundredths) within the words of a data section. Compared as every form keeps them,
// in hundredths, so a pair that rounds to one value (10.001 and 10.004) breaks the rule. The
// hundredths saturate at the ends of int for huge values, so the margins are taken off the
// bounds, not added to them.
bool LimitsHold(const CAdvBinChannel& c) {
    const double lineBreak = c.GetLineBreakLimit();
    const double shortCircuit = c.GetShortCircuitLimit();
    if (std::isnan(lineBreak) || std::isnan(shortCircuit)) return false;
    const int l = RoundHundredths(lineBreak);
    const int s = RoundHundredths(shortCircuit);
    return l > 0 && l < s && l >= 5 && l <= 0xFFFF - 5 && s >= 25 && s <= 0xFFFF - 25;
}
void RestoreLimits(CAdvBinChannel& c, const CAdvBinChannel& before) {
    c.SetLineBreakLimit(before.GetLineBreakLimit());
    c.SetShortCircuitLimit(before.GetShortCircuitLimit());
}

// ---- the kinds ---------------------------------------------------------------------------------------------

// What tells the binary output kinds apart.
template <class Ch>
struct BinOutTable {
    const char* className;
    model::ModulClass modulClass;
    UINT kindTextId;
    std::span<const VariantRow> variants;  // the default row last
    int channels;
    std::span<const int> terminals;
    BYTE cfg;
    UINT cfgTextId;
    IoLength io;
    UINT typeTextId;
    std::span<const ChannelBits> bits;
    std::span<const FieldSpec<Ch>> fields;
    std::span<const FileKeySpec> fileKeys;
    std::span<const TextRun> text0;
    std::span<const TextRun> text2;
    bool lineFaultLed;
    bool defaultDataByClass;
};

// Both status bits of every channel as sent, channels 5 to 8 in the following slot's word; the
// test mode writes back the delays of channels 1 and 2.
constexpr int kTestModeChannels = 2;

template <class Ch>
KindDescriptor<Ch> MakeBinOutKind(const BinOutTable<Ch>& t) {
    std::span<const ParamSpec<Ch>> params;
    const std::span<const int> singleReads = SingleReadOrder();
    if constexpr (std::is_same_v<Ch, CAdvBinChannel>) {
        params = LimitParams();
    } else {
        params = ChannelParams<Ch>(true);
    }
    KindDescriptor<Ch> kind{
        t.className,
        t.modulClass,
        t.kindTextId,
        t.variants,
        t.channels,
        t.terminals,
        t.channels > 2 ? 2 : 1,
        0,
        t.fields,
        StatusRule{2, 4, true, true, true},
        t.cfg,
        t.cfgTextId,
        t.io,
        t.typeTextId,
        t.typeTextId,
        t.bits,
        params,
        singleReads,
        TerminalLabels(),
        &LabelNumber,
        1,
        nullptr,
        TestModeWriteBack(),
        kTestModeChannels,
        false,
        {},
        t.fileKeys,
        kLabelsAfterTags,
        t.text0,
        t.text2,
        BinOutFace<Ch>(t.lineFaultLed),
        Print<Ch>(),
    };
    if constexpr (std::is_same_v<Ch, CAdvBinChannel>)
        kind.channelRule = ChannelRule<CAdvBinChannel>{&LimitsHold, &RestoreLimits, "0 < line break < short circuit"};
    kind.defaultDataByClass = t.defaultDataByClass;
    // A copied output module starts with empty terminal and cable texts.
    kind.copyCarriesTexts = false;
    return kind;
}

// code, number text id, description id, designation id, stored code, Ex, Zun, 12 V, 5.4 V, and the
// texts: number (device), description, TAG. No variant clears the Ex flag a new module has.
#define QZ_ROW(CODE, STORED, ZUN, POWER, NUMBER, DESCRIPTION, TAG) \
    VariantRow { CODE, 0, 0, 0, STORED, true, ZUN, POWER, 0.0f, NUMBER, DESCRIPTION, TAG }

constexpr VariantRow kBinOutRowsA[] = {
    QZ_ROW(6301, 6101, true, 0.65f, "6301", "Relay, Ex(e), Field, 2 Ch", "Zun-6301"),
    QZ_ROW(kAnyOtherCode, 6101, false, 0.65f, "6101", "Relay, 2 Ch", "Qel-6101"),
};
// Built for 6105 the module keeps 6105 as its device text, so its sections and files name it.
constexpr VariantRow kBinOutRowsD[] = {
    QZ_ROW(6305, 6305, true, 1.2f, "6305", "Relay, Ex(e), Field, 4 Ch. 230 VAC", "Zun-6305"),
    QZ_ROW(6105, 6105, false, 1.2f, "6105", "Relay, 4 Ch. 230 VAC", "Qel-6005"),
    QZ_ROW(kAnyOtherCode, 6005, false, 1.2f, "6005", "Relay, 4 Ch. 230 VAC", "Qel-6005"),
};
constexpr VariantRow kBinOutRowsE[] = {
    QZ_ROW(6306, 6306, true, 1.62f, "6306", "Relay, Ex(e), Field, 8 Ch. 24 VDC", "Zun-6306"),
    QZ_ROW(6106, 6106, false, 1.62f, "6106", "Relay, 8 Ch. 24 VDC", "Qel-6006"),
    QZ_ROW(kAnyOtherCode, 6006, false, 1.62f, "6006", "Relay, 8 Ch. 24 VDC", "Qel-6006"),
};
constexpr VariantRow kBinOutRowsF[] = {
    QZ_ROW(6308, 6308, true, 2.16f, "6308", "Active Output, Ex(e), Field, 8 Ch", "Zun-6308"),
    QZ_ROW(6208, 6208, true, 2.16f, "6208", "Active Output, Ex(i), Field, 8 Ch", "Zun-6208"),
    QZ_ROW(6008, 6008, false, 2.16f, "6008", "Active Output, 8 Ch", "Qel-6008"),
    QZ_ROW(kAnyOtherCode, 6108, false, 2.16f, "6108", "Active Output, 8 Ch", "Qel-6108"),
};
// B and C have no description and no TAG of their own; their type code is their device text.
constexpr VariantRow kBinOutRowsB[] = {
    QZ_ROW(6203, 6203, true, 0.72f, "6203", "", ""),
    QZ_ROW(kAnyOtherCode, 6103, false, 0.72f, "6103", "", ""),
};
constexpr VariantRow kBinOutRowsC[] = {
    QZ_ROW(6204, 6204, true, 2.0f, "6204", "", ""),
    QZ_ROW(kAnyOtherCode, 6104, false, 2.0f, "6104", "", ""),
};
#define QZ_GROUP_ROWS(NN, TEXT)                                                                               \
    QZ_ROW(62##NN, 62##NN, true, 0.6f, "62" #NN, "Active Output " TEXT ", Ex(i), Field, 4 Ch", "Zun-62" #NN), \
        QZ_ROW(kAnyOtherCode, 61##NN, false, 0.6f, "61" #NN, "Active Output " TEXT ", Ex, 4 Ch", "Qel-61" #NN)
constexpr VariantRow kRowsGroupA[] = {QZ_GROUP_ROWS(10, "24.5 VDC/370 Ohm")};
constexpr VariantRow kRowsGroupB[] = {QZ_GROUP_ROWS(11, "24.5 VDC/320 Ohm")};
constexpr VariantRow kRowsGroupC[] = {QZ_GROUP_ROWS(12, "17 VDC/185 Ohm")};
constexpr VariantRow kRowsGroupD[] = {QZ_GROUP_ROWS(13, "23 VDC/290 Ohm")};
constexpr VariantRow kRowsGroupE[] = {QZ_GROUP_ROWS(14, "23 VDC/355 Ohm")};
constexpr VariantRow kRowsGroupF[] = {QZ_GROUP_ROWS(15, "16.2 VDC/78 Ohm")};
#undef QZ_GROUP_ROWS
#undef QZ_ROW

// Backplane types 2 to 7 for the group variants, type 2 only for B and C, in a Qel station.
constexpr int kGroupBackplanes = 0xFC;
constexpr int kActiveBackplanes = 0x04;

KindDescriptor<CAdvBinChannel> MakeActiveKind(const char* className, model::ModulClass cls, UINT kindTextId,
                                              std::span<const VariantRow> rows, UINT typeTextId, bool lfdOn) {
    KindDescriptor<CAdvBinChannel> kind = MakeBinOutKind<CAdvBinChannel>({className, cls, kindTextId, rows, 4, kTerminals8, 0x30, kCfg30, IoLength{1, 1},
                                           typeTextId, kBits4, LimitFields(),
                                           BinOutFileKeys(lfdOn ? BinOutKeys::LimitsOn : BinOutKeys::LimitsOff),
                                           SwitchAmp8TextRuns(false), SwitchAmp8TextRuns(true), false,
                                           kindTextId == 0});
    // Input logic, line break and short circuit: the three keys of channel 1, then of channel 2 ...
    kind.fileKeysByChannelAtEnd = kBinOutLimitKeys;
    kind.steps.apartParams = kApartLimits;
    return kind;
}

}  // namespace

// ---- the classes ----------------------------------------------------------------------------------------------

const KindDescriptor<CBinChannel>& CModulBinOutA::Kind() {
    static const KindDescriptor<CBinChannel> kind = MakeBinOutKind<CBinChannel>(
        {"CModulBinOutA", model::ModulClass::BinOutA, kKindRelay, kBinOutRowsA, 2, kTerminals6, 0x20, kCfg20, IoLength{0, 1},
         61503, kRelay2Bits, ChannelFields<CBinChannel>(false), BinOutFileKeys(BinOutKeys::Relay2),
         Relay2TextRuns(false), Relay2TextRuns(true), false, true});
    return kind;
}
const KindDescriptor<CBinChannel>& CModulBinOutD::Kind() {
    static const KindDescriptor<CBinChannel> kind = MakeBinOutKind<CBinChannel>(
        {"CModulBinOutD", model::ModulClass::BinOutD, kKindRelay230, kBinOutRowsD, 4, kTerminals16, 0x30, kCfg30,
         IoLength{1, 1}, 61504, kBits4, ChannelFields<CBinChannel>(false), BinOutFileKeys(BinOutKeys::Relay),
         SwitchAmp8TextRuns(false), SwitchAmp8TextRuns(true), false, false});
    return kind;
}
const KindDescriptor<CBinChannel>& CModulBinOutE::Kind() {
    static const KindDescriptor<CBinChannel> kind = MakeBinOutKind<CBinChannel>(
        {"CModulBinOutE", model::ModulClass::BinOutE, kKindRelay, kBinOutRowsE, 8, kTerminals16, 0x31, kCfg31,
         IoLength{2, 2}, 61505, kBits8, ChannelFields<CBinChannel>(false), BinOutFileKeys(BinOutKeys::Relay),
         SwitchAmp8TextRuns(false), SwitchAmp8TextRuns(true), false, true});
    return kind;
}
const KindDescriptor<CBinChannel>& CModulBinOutF::Kind() {
    static const KindDescriptor<CBinChannel> kind = MakeBinOutKind<CBinChannel>(
        {"CModulBinOutF", model::ModulClass::BinOutF, kKindRelay, kBinOutRowsF, 8, kTerminals16, 0x31, kCfg31,
         IoLength{2, 2}, 61506, kBits8, ActiveOutputFields(), BinOutFileKeys(BinOutKeys::ActiveOutput),
         SwitchAmp8TextRuns(false), SwitchAmp8TextRuns(true), true, true});
    return kind;
}
const KindDescriptor<CAdvBinChannel>& CModulBinOutB::Kind() {
    static const KindDescriptor<CAdvBinChannel> kind =
        MakeActiveKind("CModulBinOutB", model::ModulClass::BinOutB, 0, kBinOutRowsB, 61507, false);
    return kind;
}
const KindDescriptor<CAdvBinChannel>& CModulBinOutC::Kind() {
    static const KindDescriptor<CAdvBinChannel> kind =
        MakeActiveKind("CModulBinOutC", model::ModulClass::BinOutC, kKindRelay24, kBinOutRowsC, 61508, false);
    return kind;
}

// A and the relays D and E switch line-fault detection off; F keeps the channel default (on).
CModulBinOutA::CModulBinOutA() : CBinOutModul(Kind(), 0) {}
CModulBinOutD::CModulBinOutD() : CBinOutModul(Kind(), 0) { SetTyp(6105); }
CModulBinOutE::CModulBinOutE() : CBinOutModul(Kind(), 0) { SetTyp(6106); }
CModulBinOutF::CModulBinOutF() : CBinOutModul(Kind(), 1) {}
CModulBinOutB::CModulBinOutB() : CBinOutModul(Kind(), 0, kActiveBackplanes) {}
CModulBinOutC::CModulBinOutC() : CBinOutModul(Kind(), 0, kActiveBackplanes) {}

#define QZ_BINOUT_ASSIGN(NAME)               \
    NAME& NAME::operator=(const NAME& src) { \
        AssignSettings(src);                 \
        return *this;                        \
    }
QZ_BINOUT_ASSIGN(CModulBinOutA)
QZ_BINOUT_ASSIGN(CModulBinOutD)
QZ_BINOUT_ASSIGN(CModulBinOutE)
QZ_BINOUT_ASSIGN(CModulBinOutF)
QZ_BINOUT_ASSIGN(CModulBinOutB)
QZ_BINOUT_ASSIGN(CModulBinOutC)
QZ_BINOUT_ASSIGN(CModulBinOutGroupBase)
#undef QZ_BINOUT_ASSIGN

CModulBinOutGroupBase::CModulBinOutGroupBase(const KindDescriptor<CAdvBinChannel>& kind, double lineBreak,
                                             double shortCircuit)
    : CBinOutModul(kind, 1, kGroupBackplanes) {
    for (CAdvBinChannel& c : m_aChannels) {
        c.SetLineBreakLimit(lineBreak);
        c.SetShortCircuitLimit(shortCircuit);
    }
}

// class, rows, line-break and short-circuit limit of the variant.
#define QZ_BINOUT_GROUP(X, LINE_BREAK, SHORT_CIRCUIT)                                                  \
    const KindDescriptor<CAdvBinChannel>& CModulBinOutGroup##X::Kind() {                               \
        static const KindDescriptor<CAdvBinChannel> kind = MakeActiveKind(                             \
            "CModulBinOutGroup" #X, model::ModulClass::BinOutGroup##X, 0, kRowsGroup##X, 61509, true); \
        return kind;                                                                                   \
    }                                                                                                  \
    CModulBinOutGroup##X::CModulBinOutGroup##X() : CModulBinOutGroupBase(Kind(), LINE_BREAK, SHORT_CIRCUIT) {}
QZ_BINOUT_GROUP(A, 1.8, 55.0)
QZ_BINOUT_GROUP(B, 1.8, 60.0)
QZ_BINOUT_GROUP(C, 1.8, 70.0)
QZ_BINOUT_GROUP(D, 1.8, 60.0)
QZ_BINOUT_GROUP(E, 1.8, 55.0)
QZ_BINOUT_GROUP(F, 1.75, 80.25)
#undef QZ_BINOUT_GROUP
