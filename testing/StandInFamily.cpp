#include "testing/StandInFamily.h"

#include <algorithm>
#include <array>
#include <utility>

#include "model/AnalogChannel.h"
#include "model/Channel.h"
#include "model/ModFile.h"
#include "model/ModulFactory.h"
#include "model/ModulListModbus.h"
#include "model/ProfileFile.h"
#include "platform/gdi/Dc.h"
#include "testing/ComValues.h"

namespace qz::testing {
namespace {

using model::ModulClass;

// The `true` makes _bstr_t copy the string; without it the temporary would take over the caller's
// BSTR and free it.
std::string Utf8(BSTR text) { return _bstr_t(text, true).Utf8(); }

// Own records for stand-ins built while a scope says so.
bool g_ownRecords = false;
// Kept sections and the codes two slots wide, for stand-ins built while a scope says so.
int g_keptSections = 0;
std::vector<WORD> g_wideCodes;

// Leaves the width alone unless sections are kept. With sections kept and 3105 as the only wide
// code, 3105 becomes 2 wide and 3101 becomes 1.
void ApplyWidth(WORD code, int& width) {
    if (g_keptSections > 0) width = std::find(g_wideCodes.begin(), g_wideCodes.end(), code) != g_wideCodes.end() ? 2 : 1;
}

// The default variants of the classes whose factory rows all call SetTyp.
constexpr std::pair<ModulClass, WORD> kAlwaysSetTypDefaults[] = {
    {ModulClass::TransmitterA, 3101},
    {ModulClass::TransmitterB, 3105},
    {ModulClass::OutputIsolatorA, 4101},
    {ModulClass::OutputIsolatorB, 4105},
};

// Takes no arguments, so the class is fixed at compile time, with one function for each class
// number.
template <int I>
CModul* Create() {
    return new CStandInModul(ModulClass(I));
}

template <int I>
CModul* Copy(const CModul& source) {
    const auto* standIn = dynamic_cast<const CStandInModul*>(&source);
    return standIn != nullptr && standIn->GetModulClass() == ModulClass(I) ? new CStandInModul(*standIn) : nullptr;
}

bool Assign(CModul& target, const CModul& source) {
    auto* to = dynamic_cast<CStandInModul*>(&target);
    const auto* from = dynamic_cast<const CStandInModul*>(&source);
    if (to == nullptr || from == nullptr) return false;
    *to = *from;
    return true;
}

// Expands to one row per class number in ascending order, so the table can be indexed by
// ModulClass: row 3 holds Create<3>, Copy<3> and the shared Assign.
template <int... I>
constexpr std::array<model::ModulClassOps, sizeof...(I)> MakeOps(std::integer_sequence<int, I...>) {
    return {model::ModulClassOps{&Create<I>, &Copy<I>, &Assign}...};
}

const std::array<model::ModulClassOps, model::kModulClassCount> kOps =
    MakeOps(std::make_integer_sequence<int, model::kModulClassCount>());

}  // namespace

// ---- CStandInModul ----

CStandInModul::CStandInModul(ModulClass cls) : ownRecords(g_ownRecords), m_class(cls) {
    m_wTyp = DefaultCode(cls);
    m_strDevice.Format("%u", unsigned(m_wTyp));
    // With own records the channels implied by the type code are all made binary; a test that
    // needs analog ones calls SetChannels itself.
    if (ownRecords) SetChannels(model::GetChannelCountOfCode(m_wTyp), 0);
    m_nSectionCount = g_keptSections;
    sections.assign(size_t(g_keptSections), {});
    ApplyWidth(m_wTyp, m_nWidth);
}

// The copy shares the source's journal but starts its own call log, as `calls` is not among the
// copied members. copiedFrom only records which object was the source; it does not keep that
// object alive.
CStandInModul::CStandInModul(const CStandInModul& src)
    : CModul(src),
      value(src.value),
      io(src.io),
      cfgResult(src.cfgResult),
      journal(src.journal),
      copiedFrom(&src),
      qelMask(src.qelMask),
      zunMask(src.zunMask),
      ownRecords(src.ownRecords),
      sections(src.sections),
      m_class(src.m_class),
      m_remark(src.m_remark) {
    m_nSectionCount = src.m_nSectionCount;
    m_fPower5V4 = src.m_fPower5V4;
    m_fPower12V = src.m_fPower12V;
    m_nWidth = src.m_nWidth;
    // Builds new channels from the two counts, so settings made on the source's channels, such as
    // a measurement method, do not carry over.
    SetChannels(src.m_nBinChannels, src.m_nAnaChannels);
}

// Copies less than the copy constructor: sections, masks, ownRecords and the journal stay the
// target's own. The assignment is counted in the target's journal, not the source's.
CStandInModul& CStandInModul::operator=(const CStandInModul& src) {
    AssignBase(src);
    io = src.io;
    value = src.value;
    m_remark = src.m_remark;
    if (journal != nullptr) ++journal->assignments;
    return *this;
}

CStandInModul::~CStandInModul() = default;

// Classes in the table above take their code from there. For the others the first row without
// setTyp wins, else the first row of the class: with code 11 calling SetTyp and 12 not, the result
// is 12; if both call it, 11. A class without rows gives 0.
WORD CStandInModul::DefaultCode(ModulClass cls) {
    for (const auto& [always, code] : kAlwaysSetTypDefaults) {
        if (always == cls) return code;
    }
    WORD first = 0;
    for (const model::ModulTypeInfo& row : model::AllModulTypes()) {
        if (row.cls != cls) continue;
        if (!row.setTyp) return WORD(row.code);
        if (first == 0) first = WORD(row.code);
    }
    return first;
}

// The array is built once and lives until the program ends, so a class gets the same pointer each
// time and pointers can be compared. The class number is not checked against the array's size.
CRuntimeClass* CStandInModul::RuntimeClassOf(ModulClass cls) {
    static std::array<CRuntimeClass, model::kModulClassCount> classes = [] {
        std::array<CRuntimeClass, model::kModulClassCount> made{};
        for (int i = 0; i < model::kModulClassCount; ++i) {
            made[size_t(i)] = CRuntimeClass{model::ModulClassName(ModulClass(i)), int(sizeof(CStandInModul)),
                                            RUNTIME_CLASS(CModul), nullptr};
        }
        return made;
    }();
    return &classes[size_t(cls)];
}

std::vector<WORD> CStandInModul::SetTypCalls() const {
    std::vector<WORD> codes;
    for (const std::string& call : calls) {
        // Matches the prefix only at the start of the entry; the number begins at index 7, after
        // "SetTyp " with its blank. SetTyp must keep logging in this form.
        if (call.rfind("SetTyp ", 0) == 0) codes.push_back(WORD(std::stoi(call.substr(7))));
    }
    return codes;
}

// Binary channels come first: SetChannels(2, 1) puts binary ones at 0 and 1 and the analog one at
// 2. Existing channels are destroyed, so pointers from GetChannel go stale.
CStandInModul& CStandInModul::SetChannels(int binary, int analog) {
    m_nBinChannels = binary;
    m_nAnaChannels = analog;
    m_channels.clear();
    for (int i = 0; i < binary; ++i) m_channels.push_back(std::make_unique<CBinChannel>());
    for (int i = 0; i < analog; ++i) m_channels.push_back(std::make_unique<CAnalogChannel>());
    InitTerminalTexts();
    return *this;
}

// ---- the station printout ----

int CStandInModul::GetTerminalCount() const {
    return terminalNumbers.empty() ? CModul::GetTerminalCount() : int(terminalNumbers.size());
}

// All five arrays get the same size, but only the terminal numbers are filled in here.
// SetTerminals({5, 7}) gives "5" and "7"; without a list the numbers run from 1.
void CStandInModul::InitTerminalTexts() {
    const int count = GetTerminalCount();
    for (CStringArray* texts : {&m_saTerminals, &m_saCableFrom, &m_saCableName, &m_saCableDescription, &m_saWireNo}) {
        texts->SetSize(count);
    }
    const int* numbers = GetTerminalNumbers();
    for (int j = 0; j < count; ++j) m_saTerminals[j].Format("%d", numbers != nullptr ? numbers[j] : j + 1);
}

// Null stands for running numbers. The pointer leads into terminalNumbers and goes stale when
// SetTerminals replaces the list.
const int* CStandInModul::GetTerminalNumbers() const {
    return terminalNumbers.empty() ? nullptr : terminalNumbers.data();
}

CStandInModul& CStandInModul::SetTerminals(std::vector<int> numbers) {
    terminalNumbers = std::move(numbers);
    InitTerminalTexts();
    return *this;
}

// The block head: a frame with the module's designation and TAG (and the table's number).
int CStandInModul::PrintParameters(CDC* pDC, int y, int flags) {
    calls.push_back("PrintParameters " + std::to_string(y) + " " + std::to_string(flags));
    constexpr int kHead = 300;
    // Without a device context nothing is drawn, but the call is still logged and the height
    // returned, so a caller can measure first.
    if (pDC != nullptr) {
        CGdiObject* old = pDC->SelectStockObject(NULL_BRUSH);
        // y falls towards the foot of the page: a head at 2000 reaches down to 1700.
        pDC->Rectangle(140, y, 1840, y - kHead);
        pDC->SelectObject(old);
        CString title = GetLinePrefix() + GetDevice() + " " + GetTagNo();
        if ((flags & 0x20) != 0) title += " (2)";
        pDC->TextOut(160, y - 20, title);
    }
    return kHead;
}

// One row of 50 units per channel of the type code, with the channel number.
int CStandInModul::PrintValues(CDC* pDC, int y, int flags) {
    calls.push_back("PrintValues " + std::to_string(y) + " " + std::to_string(flags));
    // At least one row, so a code without channels still takes 50 units; four channels take 200.
    const int rows = std::max(1, model::GetChannelCountOfCode(GetTyp()));
    if (pDC != nullptr) {
        CGdiObject* old = pDC->SelectStockObject(NULL_BRUSH);
        for (int row = 0; row < rows; ++row) {
            pDC->Rectangle(140, y - 50 * row, 1840, y - 50 * (row + 1));
            CString text;
            text.Format("A%d  Ch %d", int(GetSlot()), row);
            pDC->TextOut(160, y - 50 * row - 10, text);
        }
        pDC->SelectObject(old);
    }
    return rows * 50;
}

int CStandInModul::PrintModbusAddresses(CDC* pDC, int channel, int y) {
    calls.push_back("PrintModbusAddresses " + std::to_string(channel));
    return CModul::PrintModbusAddresses(pDC, channel, y);
}

// Appends the entries whose table equals `kind` and moves entryIndex on, so that modules can fill
// one table in turn: starting at 4, two matches fill 4 and 5 and leave 6. The table needs room for
// them, as no limit is checked.
void CStandInModul::AddModbusMapping(int kind, CModbusMapEntry* table, int& entryIndex, int position) {
    for (const ModbusEntry& e : modbus) {
        if (e.table != kind) continue;
        CModbusMapEntry& entry = table[entryIndex++];
        entry.m_nBitAddress = e.address;
        entry.m_nSubAddress = e.subAddress;
        entry.m_nSlot = GetSlot();
        entry.m_nChannel = e.channel;
        entry.m_nValue = position;
    }
}

// A module without channels first gets one analog channel. If channel 0 is binary, nothing
// changes.
CStandInModul& CStandInModul::SetMeasurement(int m) {
    if (m_channels.empty()) SetChannels(0, 1);
    if (auto* analog = dynamic_cast<CAnalogChannel*>(m_channels[0].get())) analog->SetMeasurementMethode(m);
    return *this;
}

// While sections are kept, a later SetTyp replaces this width.
CStandInModul& CStandInModul::SetWidth(int width) {
    m_nWidth = width;
    return *this;
}

CStandInModul& CStandInModul::SetIo(int input, int output) {
    io = IoLength{input, output};
    return *this;
}

CStandInModul& CStandInModul::SetPower(float p5V4, float p12V) {
    m_fPower5V4 = p5V4;
    m_fPower12V = p12V;
    return *this;
}

HRESULT CStandInModul::TakeUploadedSection(int section, const BYTE* bytes, int length) {
    if (length < 0 || (length > 0 && bytes == nullptr)) return E_INVALIDARG;
    // A section that is not kept is ignored with S_OK, whereas DecodeDataSection rejects it. Zero
    // length empties a kept section, and EncodeDataSection then makes up default contents.
    if (section < 0 || size_t(section) >= sections.size()) return S_OK;
    sections[size_t(section)].assign(bytes, bytes + length);
    return S_OK;
}

// Only a one-dimensional byte array is taken; type and dimension are checked before Bytes reads
// it.
HRESULT CStandInModul::DecodeDataSection(int section, SAFEARRAY* data) {
    VARTYPE vt = VT_EMPTY;
    if (section < 0 || size_t(section) >= sections.size() || data == nullptr || SafeArrayGetDim(data) != 1 ||
        FAILED(SafeArrayGetVartype(data, &vt)) || vt != VT_UI1)
        return E_INVALIDARG;
    sections[size_t(section)] = Bytes(data);
    return S_OK;
}

// Answers null for a section that is not kept. Stored bytes go out unchanged; an empty section
// gives 64 bytes marked with slot and section number. The caller owns the array.
SAFEARRAY* CStandInModul::EncodeDataSection(int section) {
    if (section < 0 || size_t(section) >= sections.size()) return nullptr;
    std::vector<BYTE> data = sections[size_t(section)];
    if (data.empty()) {
        data.assign(64, 0);
        data[0] = BYTE(GetSlot());
        data[1] = BYTE(section);
        if (section == 0) {
            // The first two digits of the type code go into one byte as nibbles, the last two into
            // the next as a plain number: 3105 gives 0x31 and 5, 4115 gives 0x41 and 15.
            data[34] = BYTE(((m_wTyp / 1000) << 4) | (m_wTyp / 100 % 10));
            data[35] = BYTE(m_wTyp % 100);
        }
    }
    SAFEARRAY* array = SafeArrayCreateVector(VT_UI1, 0, ULONG(data.size()));
    void* p = nullptr;
    if (array != nullptr && SUCCEEDED(SafeArrayAccessData(array, &p))) {
        std::copy(data.begin(), data.end(), static_cast<BYTE*>(p));
        SafeArrayUnaccessData(array);
    }
    return array;
}

// Channels are not rebuilt for the new code; their count stays as it was.
void CStandInModul::SetTyp(WORD typ) {
    calls.push_back("SetTyp " + std::to_string(typ));
    ApplyWidth(typ, m_nWidth);
    m_wTyp = typ;
    m_strDevice.Format("%u", unsigned(typ));
}

CChannel* CStandInModul::GetChannel(int index) {
    return index >= 0 && index < int(m_channels.size()) ? m_channels[size_t(index)].get() : nullptr;
}

int CStandInModul::GetBackplaneMask(int zun) const {
    calls.push_back("GetBackplaneMask " + std::to_string(zun));
    return zun ? zunMask : qelMask;
}

void CStandInModul::SetModulStatus(int status, int kind) {
    CString call;
    call.Format("SetModulStatus 0x%04X %d", unsigned(status), kind);
    calls.push_back(call.Str());
    CModul::SetModulStatus(status, kind);
}

HRESULT CStandInModul::DTMWriteCfgDataInDatabase(BSTR instanceId, IFbInstanceData* store, IoLength& offsets) {
    calls.push_back("DTMWriteCfgDataInDatabase");
    // Journalled before the module adds its own lengths, so the entry shows where its data starts:
    // with offsets 4 and 2 and lengths 2 and 1, the journal gets 4 and 2 and the next module 6 and
    // 3. The offsets advance even when cfgResult is a failure.
    if (journal != nullptr) journal->cfgWrites.push_back({int(m_wSlot), offsets, store, Utf8(instanceId)});
    offsets.input += io.input;
    offsets.output += io.output;
    return cfgResult;
}

// Dropped without own records, where GetRemark answers from the base class.
void CStandInModul::SetRemark(CString remark) {
    if (ownRecords) m_remark = remark;
}

CString CStandInModul::GetRemark() const { return ownRecords ? m_remark : CModul::GetRemark(); }

void CStandInModul::SaveToStationFile(CString section) {
    calls.push_back("SaveToStationFile " + section.Str());
    // LoadFromStationFile reads the same key, so the two must change together.
    if (ownRecords) model::g_profileFile.Get().WriteFileInt(section, "Family Value", value);
}

void CStandInModul::LoadFromStationFile(CString section, int) {
    calls.push_back("LoadFromStationFile " + section.Str());
    if (ownRecords) value = model::g_profileFile.Get().GetFileInt(section, "Family Value", value);
}

void CStandInModul::ExportToTextFile(CModFile* file, int layout) {
    calls.push_back("ExportToTextFile " + std::to_string(layout));
    CModul::ExportToTextFile(file, layout);
    if (!ownRecords) return;
    // The own fields follow the base part: the value, the remark in layout 2 only, then the line
    // end. ImportFromTextFile has to read them in this order.
    file->WriteInt(value);
    if (layout == 2) file->WriteString(m_remark, TRUE);
    file->WriteRaw("\r\n", 2);
}

void CStandInModul::ImportFromTextFile(CModFile* file, CString& line, int layout, const int* counts) {
    calls.push_back("ImportFromTextFile " + std::to_string(layout));
    CModul::ImportFromTextFile(file, line, layout, counts);
    if (!ownRecords) return;
    file->ReadInt(line, value);
    if (layout == 2) file->ReadString(line, m_remark);
    // Moves past the line end that the export wrote after the own fields.
    file->NextLine(line);
}

// With own records, layout 2 writes device and position and returns 0. Layout 0 describes the
// inputs and any other the outputs, returning the bytes covered: slot 3 with 2 input bytes at
// position 10 writes DI_3, READ-B, 10, 0 and 16 bits, and returns 2.
int CStandInModul::WriteFrameDescription(CModFile* file, int position, int layout) {
    calls.push_back("WriteFrameDescription " + std::to_string(layout) + " " + std::to_string(position));
    if (!ownRecords) return CModul::WriteFrameDescription(file, position, layout);
    CString text;
    if (layout == 2) {
        file->WriteString(GetDevice(), TRUE);
        text.Format("0x%02x", unsigned(position));
        file->WriteString(text, TRUE);
        file->WriteRaw("\r\n", 2);
        return 0;
    }
    const int bytes = layout == 0 ? io.input : io.output;
    // A module without bytes in this direction writes no line.
    if (bytes == 0) return 0;
    text.Format("%s%u", layout == 0 ? "DI_" : "DO_", unsigned(GetSlot()));
    file->WriteString(text, TRUE);
    file->WriteString(layout == 0 ? "READ-B" : "WRITE-B", TRUE);
    file->WriteInt(position);
    file->WriteInt(0);
    file->WriteInt(bytes * 8);
    file->WriteRaw("\r\n", 2);
    return bytes;
}

// ---- CStandInCommUnit ----

int CStandInCommUnit::GetPrintHeight(int* height) const {
    // A negative printHeight leaves printing to CModul0; zero or more switches all three print
    // methods to fixed answers, and nothing is drawn.
    return printHeight >= 0 ? printHeight : CModul0::GetPrintHeight(height);
}

int CStandInCommUnit::PrintParameters(CDC* pDC, int y, int flags) {
    if (printHeight < 0) return CModul0::PrintParameters(pDC, y, flags);
    calls.push_back("PrintParameters " + std::to_string(y) + " " + std::to_string(flags));
    return 285;
}

int CStandInCommUnit::PrintValues(CDC* pDC, int y, int flags) {
    if (printHeight < 0) return CModul0::PrintValues(pDC, y, flags);
    calls.push_back("PrintValues " + std::to_string(y) + " " + std::to_string(flags));
    return printHeight;
}

HRESULT CStandInCommUnit::DTMWriteCfgDataInDatabase(BSTR instanceId, IFbInstanceData* store, IoLength& offsets) {
    if (journal != nullptr) journal->cfgWrites.push_back({int(m_wSlot), offsets, store, Utf8(instanceId)});
    return cfgResult;
}

// ---- ScopedStandInFamilies ----

ScopedStandInFamilies::ScopedStandInFamilies(std::vector<ModulClass> classes) : m_classes(std::move(classes)) {
    for (ModulClass cls : m_classes) model::RegisterModulClass(cls, kOps[size_t(cls)]);
}

// The switches are shared by the whole file, so the end of one scope also clears them for any
// other scope still open.
ScopedStandInFamilies::~ScopedStandInFamilies() {
    for (ModulClass cls : m_classes) model::UnregisterModulClass(cls);
    g_ownRecords = false;
    g_keptSections = 0;
    g_wideCodes.clear();
}

std::vector<ModulClass> ScopedStandInFamilies::AllModulClasses() {
    std::vector<ModulClass> all;
    // Starts at 1, so class number 0 is left out.
    for (int i = 1; i < model::kModulClassCount; ++i) all.push_back(ModulClass(i));
    return all;
}

void ScopedStandInFamilies::WriteOwnRecords(bool on) { g_ownRecords = on; }

// A count of zero or less also turns off the width rule, whatever codes are passed, because
// ApplyWidth acts only while sections are kept.
void ScopedStandInFamilies::KeepSections(int count, std::vector<WORD> wideCodes) {
    g_keptSections = count > 0 ? count : 0;
    g_wideCodes = std::move(wideCodes);
}

}  // namespace qz::testing
