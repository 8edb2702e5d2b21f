// CModul: data, construction, copy, status bits, Runswap marks and the parameter object.
#include "model/Modul.h"

#include <charconv>

#include "model/AppState.h"

IMPLEMENT_DYNAMIC(CModul, CObject)

CModul::CModul() {
    m_nRunswapInsert = model::g_appState.Get().IsRunswapEnabled() ? 1 : 0;
    CreateParameterObject();
}

// Copies what a copy keeps; selection, channel states, open dialog, status words, the
// redundant-station value and the read mark start cleared, the width starts at one slot and
// the copy is marked modified. Layout, power figures, type identifiers and section count are
// the module class's business; the terminal arrays start empty.
CModul::CModul(const CModul& src)
    : CObject(src),
      m_wSlot(src.m_wSlot),
      m_strTagNo(src.m_strTagNo),
      m_strModelName(src.m_strModelName),
      m_strDeviceDescription(src.m_strDeviceDescription),
      m_strDevice(src.m_strDevice),
      m_nState(src.m_nState),
      m_bModified(TRUE),
      m_bSelected(FALSE),
      m_bActive(src.m_bActive),
      m_bHart(src.m_bHart),
      m_bEx(src.m_bEx),
      m_nChannelStateBits(0),
      m_bIsRedundant(src.m_bIsRedundant),
      m_strKindText(src.m_strKindText),
      m_nRunswapDelete(src.m_nRunswapDelete),
      m_nRunswapInsert(src.m_nRunswapInsert),
      m_strPicVersion(src.m_strPicVersion),
      m_strFirmwareVersion(src.m_strFirmwareVersion),
      m_strFileVersion(src.m_strFileVersion),
      m_strVersion2(src.m_strVersion2),
      m_bDialogOpen(FALSE),
      m_nDataLocked(src.m_nDataLocked),
      m_nStatusWord1(0),
      m_nStatusWord2(0),
      m_bZun(src.m_bZun),
      m_nWidth(1),
      m_rect(src.m_rect),
      m_wTyp(src.m_wTyp),
      m_nMapOffsetIn(src.m_nMapOffsetIn),
      m_nMapOffsetOut(src.m_nMapOffsetOut),
      m_nRedundantStation(0),
      m_nFwMajor(src.m_nFwMajor),
      m_dUnitFileVersion(src.m_dUnitFileVersion),
      m_bDataRead(FALSE) {
    CreateParameterObject();
}

CModul::~CModul() = default;

// Every module owns one FdtParameter of FdtModel. Without it no store access of the module
// could work, so any failure (E_NOINTERFACE included) ends the construction.
void CModul::CreateParameterObject() {
    const HRESULT hr = m_pParameter.CreateInstance(
        CLSID_FdtParameter, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER);
    if (FAILED(hr) || !m_pParameter) {
        _com_issue_error(FAILED(hr) ? hr : E_NOINTERFACE);
    }
}

void CModul::ResetParameterObject() {
    if (!m_pParameter) return;
    m_pParameter->Putm_dataType(0);
    m_pParameter->Putm_mandatory(VARIANT_FALSE);
    m_pParameter->Putm_private(VARIANT_FALSE);
    m_pParameter->Putm_objectType(0x10000);
    m_pParameter->Putm_size(0);
    m_pParameter->Putm_index(0);
    m_pParameter->Putm_value(_variant_t(SHORT(0)));
    m_pParameter->Putm_protected(VARIANT_FALSE);
    m_pParameter->Putm_locked(VARIANT_FALSE);
}

int CModul::GetChannelIndex(const CChannel* pChannel) {
    if (pChannel == nullptr) return -1;
    const int count = GetChannelCount();
    for (int i = 0; i < count; ++i) {
        if (GetChannel(i) == pChannel) return i;
    }
    return -1;
}

int CModul::GetStatusBits(int kind, int index) const {
    if (kind == 3 && index >= 0) {
        // Binary modules: two bits per channel, channels 0..3 in word 1; analog modules: four
        // bits per channel, channels 0..2 in word 1. The upper channels continue in word 2.
        const bool binary = m_nBinChannels > 0;
        const int bits = binary ? 2 : 4;
        const int inFirstWord = binary ? 4 : 3;
        const unsigned word = unsigned(index < inFirstWord ? m_nStatusWord1 : m_nStatusWord2);
        const int shift = index < inFirstWord ? bits * index : bits * index - 8;
        // A channel beyond the 32 bits of the word has no state bits.
        if (shift >= 32) return 0;
        return int((word >> shift) & ((1u << bits) - 1));
    }
    return index == 1 ? m_nStatusWord1 : m_nStatusWord2;
}

int CModul::GetRunswapStatus() const {
    if (!model::g_appState.Get().IsRunswapEnabled()) return 0;
    return ((m_nRunswapInsert & 0xFF) << 8) | (m_nRunswapDelete & 0xFF);
}

void CModul::SetRunswapStatus(int status) {
    m_nRunswapDelete = status & 0xFF;
    m_nRunswapInsert = (status >> 8) & 0xFF;
}

namespace {
void ReplaceBit(int& marks, int value, int bit) {
    if (bit < 0 || bit >= 32) return;
    const unsigned mask = 1u << bit;
    marks = int(value ? (unsigned(marks) | mask) : (unsigned(marks) & ~mask));
}
}  // namespace

void CModul::SetRunswapDeleteBit(int value, int bit) { ReplaceBit(m_nRunswapDelete, value, bit); }

void CModul::SetRunswapInsertBit(int value, int bit) { ReplaceBit(m_nRunswapInsert, value, bit); }

double CModul::GetFileVersionNumber() const {
    // Independent of the C locale: the files always write a decimal point.
    const std::string_view text = m_strFileVersion.View();
    if (text.size() < 2) return 0.0;
    double value = 0.0;
    const std::from_chars_result r = std::from_chars(text.data() + 1, text.data() + text.size(), value);
    return r.ec == std::errc() ? value : 0.0;
}

CString CModul::GetLinePrefix() const { return CString(m_bZun ? "Zun-" : "Qel-"); }

void CModul::SetSlot(int slot) {
    m_wSlot = WORD(slot);
    m_rect = CalcSlotRect(m_wSlot, 0);
    InitTerminalTexts();
}

CRect& CModul::SetRect(int left, int top, int right, int bottom) {
    m_rect.SetRect(left, top, right, bottom);
    return m_rect;
}
