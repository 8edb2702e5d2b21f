// CModul: the parts of a module's stored forms that every module shares: the common keys of its
// station-file section, the common fields of its station text record, the type code from the
// first uploaded data section, and the checked slot taken from outside.
#include "model/BkParameter.h"
#include "model/Channel.h"
#include "model/ModFile.h"
#include "model/Modul.h"
#include "model/ModulStringIds.h"
#include "model/ProfileFile.h"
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

}  // namespace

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
        SetActive(file.GetFileInt(section, Key(ids::kKeyActive), 1));
        const int deleteMarks = file.GetFileInt(section, Key(ids::kKeyRunswapDelete), 0);
        const int insertMarks = file.GetFileInt(section, Key(ids::kKeyRunswapInsert), 0);
        SetRunswapStatus(((insertMarks & 0xFF) << 8) | (deleteMarks & 0xFF));
        SetMapOffsetOut(file.GetFileInt(section, Key(ids::kKeyMapOffsetOut), 0));
        SetMapOffsetIn(file.GetFileInt(section, Key(ids::kKeyMapOffsetIn), 0));
    }
    LoadFromStationFile(section, flag);
}

// ---- station text export and import --------------------------------------------------------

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
    file->ReadInt(line, value);
    SetActive(value);
    CString tag;
    file->ReadString(line, tag);
    SetTagNo(tag);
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
    // Hundreds 0 and 1 name Qel types, 2 and 3 Zun types; a code of the other line is mirrored
    // into the module's own (0 <-> 3, 1 <-> 2).
    const bool qelCode = hundreds <= 1;
    const bool zunCode = hundreds == 2 || hundreds == 3;
    if ((m_bZun && qelCode) || (!m_bZun && zunCode)) hundreds = 3 - hundreds;
    SetTyp(WORD(thousands * 1000 + hundreds * 100 + rest));
    return S_OK;
}
