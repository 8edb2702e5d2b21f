// CModul: the parts of a module's stored forms that every module shares: the common keys of its
// station-file section, the common fields of its station text record, the type code from the
// first uploaded data section, and the checked slot taken from outside.
#include "model/BkParameter.h"
#include "model/Channel.h"
#include "model/ModFile.h"
#include "model/Modul.h"
#include "model/ModulList.h"
#include "model/ModulStringIds.h"
#include "model/ProfileFile.h"
#include "platform/base/CodePage.h"
#include "platform/base/Trace.h"

namespace {

namespace ids = model::ids;

CString Key(UINT id) {
    CString key;
    key.LoadString(id);
    return key;
}

// The channel fields of a text record: four per channel, all 0.
constexpr int kFieldsPerChannel = 4;

// The values the common members take, as the module's section 0 keeps them: the active flag
// one bit, each Runswap mark one bit of an I/O module and two of a comm unit, the Modbus mapping
// offsets a 16-bit word.
struct CommonDomain {
    long min;
    long max;
};
constexpr CommonDomain kActiveDomain{0, 1};
constexpr CommonDomain kMapOffsetDomain{0, 0xFFFF};
CommonDomain RunswapDomain(const CModul& modul) { return {0, CModulList::IsCommUnit(&modul) ? 3 : 1}; }

// The key's number when it is a whole number the domain holds; else the default, traced.
long TakeCommonKey(CProfileFile& file, const CString& section, UINT keyId, CommonDomain domain, long def,
                   const CModul& modul) {
    const CString key = Key(keyId);
    const CString text = file.GetFileString(section, key, "\n");
    if (text == "\n") return def;
    int value = 0;
    if (model::ParseFieldInt(text, value) && value >= domain.min && value <= domain.max) return value;
    TraceMessage(5, nullptr, 0, "CModul::LoadCommonFromStationFile: Slot = %u, %s=%s out of range, %ld taken\r\n",
                 unsigned(modul.GetSlot()), key.GetString(), text.GetString(), def);
    return def;
}

}  // namespace

BOOL CModul::SetRunswapStatusFrom(long status, const char* source) {
    const long marks = RunswapDomain(*this).max;
    if (status < 0 || (status & ~(marks << 8 | marks)) != 0) {
        TraceMessage(5, nullptr, 0, "CModul: Slot = %u, Runswap status %ld from %s refused, %d kept\r\n",
                     unsigned(m_wSlot), status, source, GetHeldRunswapMarks());
        return FALSE;
    }
    SetRunswapStatus(int(status));
    return TRUE;
}

BOOL CModul::SetSlotFrom(long slot, const char* source) {
    if (!IsValidSlot(slot)) {
        TraceMessage(5, nullptr, 0, "CModul: slot %ld from %s refused, slot %u kept\r\n", slot, source,
                     unsigned(m_wSlot));
        return FALSE;
    }
    SetSlot(int(slot));
    return TRUE;
}

int CModul::SetTagFromFirstChannel() {
    CChannel* first = GetChannel(0);
    if (first != nullptr && first->IsKindOf(RUNTIME_CLASS(CBinChannel)) && m_strTagNo.IsEmpty()) {
        SetTagNo(first->GetTagNo());
    }
    return 0;
}

// ---- station file --------------------------------------------------------------------------

void CModul::SaveCommonToStationFile(CString section) {
    CProfileFile& file = model::g_profileFile.Get();
    const unsigned runswap = unsigned(GetRunswapStatus());
    file.WriteFileString(section, Key(ids::kKeyDevice), m_strDevice);
    file.WriteFileInt(section, Key(ids::kKeySlot), int(m_wSlot));
    file.WriteFileInt(section, Key(ids::kKeyActive), m_bActive);
    file.WriteFileString(section, Key(ids::kKeyTagNo), m_strTagNo);
    file.WriteFileString(section, Key(ids::kKeyRemark), GetRemark());
    file.WriteFileUInt(section, Key(ids::kKeyRunswapDelete), runswap & 0xFF);
    file.WriteFileUInt(section, Key(ids::kKeyRunswapInsert), (runswap >> 8) & 0xFF);
    file.WriteFileUInt(section, Key(ids::kKeyMapOffsetOut), UINT(m_nMapOffsetOut));
    file.WriteFileUInt(section, Key(ids::kKeyMapOffsetIn), UINT(m_nMapOffsetIn));
    SaveToStationFile(section);
}

void CModul::LoadCommonFromStationFile(CString section, int flag) {
    CProfileFile& file = model::g_profileFile.Get();
    const CString remark = GetRemark();
    SetRemark(file.GetFileString(section, Key(ids::kKeyRemark), remark));
    if (flag == 0) {
        SetSlotFrom(file.GetFileInt(section, Key(ids::kKeySlot), 0), "station file");
        const CString tag = m_strTagNo;
        SetTagNo(file.GetFileString(section, Key(ids::kKeyTagNo), tag));
        SetActive(BOOL(TakeCommonKey(file, section, ids::kKeyActive, kActiveDomain, 1, *this)));
        const long deleteMarks = TakeCommonKey(file, section, ids::kKeyRunswapDelete, RunswapDomain(*this), 0, *this);
        const long insertMarks = TakeCommonKey(file, section, ids::kKeyRunswapInsert, RunswapDomain(*this), 0, *this);
        SetRunswapStatus(int((insertMarks << 8) | deleteMarks));
        SetMapOffsetOut(int(TakeCommonKey(file, section, ids::kKeyMapOffsetOut, kMapOffsetDomain, 0, *this)));
        SetMapOffsetIn(int(TakeCommonKey(file, section, ids::kKeyMapOffsetIn, kMapOffsetDomain, 0, *this)));
    }
    LoadFromStationFile(section, flag);
}

// ---- station text export and import --------------------------------------------------------

bool CModul::FitsTagField(const CString& text) {
    // One byte per character in the files and the data sections.
    return plat::Cp1252FromUtf8(text.View()).size() <= size_t(kMaxTagLength);
}

CString CModul::ImportFieldProblem(const CString& field) const {
    CString slot;
    slot.Format("%u", unsigned(m_wSlot));
    CString problem;
    AfxFormatString2(problem,
                     CModulList::IsCommUnit(this) ? ids::kImportFieldRefusedCommUnit : ids::kImportFieldRefused, slot,
                     field);
    return problem;
}

void CModul::ExportToTextFile(CModFile* file, int) {
    if (file == nullptr) return;
    int code = plat::ToInt(m_strDevice);
    if (m_wTyp < 10) {
        // A comm unit with one of the old codes: the code of its line, bus and redundancy.
        const CBkParameter* coupler = GetBkParameter1();
        const bool profibus = coupler != nullptr && (coupler->GetBusMode() & 0x02) != 0;
        code = (m_bZun ? 8201 : 8101) + (profibus ? 0 : 1);
        if (GetRedundancy() != 0 || m_bIsRedundant) code += 2;
    }
    file->WriteInt(code);
    file->WriteInt(0);
    file->WriteInt(int(m_wSlot));
    file->WriteInt(m_bActive);
    file->WriteString(m_strTagNo, TRUE);
    file->WriteInt(GetChannelCount());
    for (int i = 0; i < GetChannelCount() * kFieldsPerChannel; ++i) file->WriteInt(0);
}

void CModul::ImportFromTextFile(CModFile* file, CString& line, int, const int*) {
    if (file == nullptr) return;
    m_strImportProblem.Empty();
    int value = 0;
    file->ReadInt(line, value);  // the field after the type code
    file->ReadInt(line, value);
    SetSlotFrom(value, "text import");
    CString active;
    file->ReadString(line, active);
    if (active.IsEmpty()) {
        value = 0;  // a short record's missing field
    } else if (!model::ParseFieldInt(active, value) || value < kActiveDomain.min || value > kActiveDomain.max) {
        TraceMessage(5, nullptr, 0, "CModul::ImportFromTextFile: Slot = %u, active flag '%s' refused, 1 taken\r\n",
                     unsigned(m_wSlot), active.GetString());
        value = 1;
    }
    SetActive(value);
    CString tag;
    file->ReadString(line, tag);
    if (FitsTagField(tag)) {
        SetTagNo(tag);
    } else {
        // A TAG longer than its field is refused, not cut: the record names where it stands.
        m_strImportProblem = ImportFieldProblem(Key(ids::kKeyTagNo));
        TraceMessage(5, nullptr, 0, "CModul::ImportFromTextFile: Slot = %u, a TAG of %d bytes refused\r\n",
                     unsigned(m_wSlot), tag.GetLength());
    }
    file->ReadInt(line, value);  // the channel count of the record
    for (int i = 0; i < GetChannelCount() * kFieldsPerChannel; ++i) file->ReadInt(line, value);
    m_rect = CalcSlotRect(m_wSlot, 0);
}

// ---- type code from section 0 --------------------------------------------------------------

HRESULT CModul::TakeUploadedSection(int section, const BYTE* bytes, int length) {
    if (section != 0) return S_OK;
    const HRESULT hr = TakeTypeCodeFromSection0(bytes, length);
    if (FAILED(hr)) {
        TraceMessage(5, nullptr, 0, "CModul::TakeUploadedSection: Slot = %u, section 0 of %d bytes gives no type code\r\n",
                     unsigned(m_wSlot), length);
    }
    return hr;
}

HRESULT CModul::TakeTypeCodeFromSection0(const BYTE* bytes, int length) {
    // Byte 34: thousands and hundreds in BCD; byte 35: tens and units as a binary number.
    if (bytes == nullptr || length < 36) return E_INVALIDARG;
    const int thousands = bytes[34] >> 4;
    int hundreds = bytes[34] & 0x0F;
    const int rest = bytes[35];
    if (thousands > 9 || hundreds > 9 || rest > 99) return E_INVALIDARG;
    // Hundreds 0 and 1 name Qel types, 2 and more Zun types. A code of the other line is taken
    // into the module's own: on a Zun module 0 becomes 3 and 1 becomes 2; on a Qel module 2
    // becomes 1 and 3 or more becomes 0.
    if (m_bZun && hundreds <= 1) hundreds = 3 - hundreds;
    else if (!m_bZun && hundreds >= 2) hundreds = hundreds == 2 ? 1 : 0;
    SetTyp(WORD(thousands * 1000 + hundreds * 100 + rest));
    return S_OK;
}
