/*
 * Turns a choice of slot, sector and block into one raw request, and the bytes that come back into
 * hex text. Read drives the path: it has the request transferred, then passes the answer to
 * ShowAnswer, or empties the view through Clear. The unit set by the constructor or ChooseUnit and
 * the RAM/flash flag persist between reads and shape the next stand-alone request. Read does not
 * check the ranges itself; SlotRange, SectorRange and RangeMessage serve a check beforehand.
 */
#include "comm/MemoryView.h"

#include "comm/CommDialogLogic.h"
#include "comm/MainFrameComm.h"

namespace comm {

CMemoryViewLogic::CMemoryViewLogic(int address, BOOL redundant, int presence)
    : m_nUnit(address & 0xFF), m_bRedundant(redundant), m_nPresence(presence) {
    // Only the two low bits count: 0, 1 and 3 start on the primary, 2 on the secondary, where
    // address 5 becomes 5 | 0x80 = 133.
    const bool primary = (presence & 0x1) != 0 || (presence & 0x3) == 0;
    ChooseUnit(primary);
}

void CMemoryViewLogic::ChooseUnit(BOOL primary) {
    // 255 stands for a station without an address; it is sent as the search's unit 0.
    if (m_nUnit == 255) return;
    m_nUnit = primary ? (m_nUnit & 0x7F) : (m_nUnit | 0x80);
}

CString CMemoryViewLogic::SectorRangeText(int slot) const {
    int low = 0;
    int high = 0;
    SectorRange(slot, low, high);
    CString text;
    text.Format("%d..%d", low, high);
    return text;
}

void CMemoryViewLogic::SlotRange(int& low, int& high) const {
    low = m_bRam ? 1 : 0;
    high = m_bRam ? 64 : 48;
}

void CMemoryViewLogic::SectorRange(int slot, int& low, int& high) const {
    low = 0;
    // Among the flash slots only slot 0 reaches sector 63, so the range depends on the slot and
    // must be asked again when that changes.
    high = (m_bRam || slot != 0) ? 7 : 63;
}

CString CMemoryViewLogic::RangeMessage(int value, int low, int high) {
    if (value >= low && value <= high) return CString();
    CString text;
    text.Format("Please enter a number between %d and %d.", low, high);
    return text;
}

CString CMemoryViewLogic::FilterDigits(const CString& text, int& caret, bool blockEdit) {
    bool beep = false;
    return FilterTypedDigits(text, caret, 3, blockEdit ? '3' : '9', beep);
}

CString CMemoryViewLogic::FilterDigits(const CString& text, bool blockEdit) {
    int caret = text.GetLength();
    return FilterDigits(text, caret, blockEdit);
}

std::array<BYTE, CMemoryViewLogic::kRequestLength> CMemoryViewLogic::BuildRequest(int slot, int sector, int block) const {
    // A block is 16 words and a sector four blocks: sector 7, block 3 starts at (7 x 4 + 3) x 16 =
    // 496, sent as 0x01, 0xF0.
    const int record = m_bRam ? 0 : (sector * 4 + block) * 16;
    return {BYTE(m_nUnit == 255 ? 0 : m_nUnit), 20, 7, 6, BYTE(m_bRam ? 1 : 0), BYTE(slot), BYTE(record >> 8),
            BYTE(record & 0xFF), 0, 16};
}

void CMemoryViewLogic::Clear() {
    for (CString& line : m_lines) line.Empty();
    m_strSlot.Empty();
    m_strSector.Empty();
    m_strBlock.Empty();
}

void CMemoryViewLogic::ShowAnswer(const BYTE* answer, int length, int slot, int sector, int block) {
    Clear();
    // At least 37 bytes are needed, as the last pair sits at offsets 35 and 36. Clearing first
    // keeps a short answer from leaving the previous bytes on view.
    if (answer == nullptr || length < 5 + kShownBytes) return;
    m_strSlot.Format("%d", slot);
    if (!m_bRam) {
        m_strSector.Format("%d", sector);
        m_strBlock.Format("%d", block);
    }
    for (int line = 0; line < 4; ++line) {
        CString text;
        for (int pair = 0; pair < 4; ++pair) {
            const int at = 5 + line * 8 + pair * 2;
            CString part;
            part.Format("%02x %02x    ", unsigned(answer[at]), unsigned(answer[at + 1]));
            text += part;
        }
        m_lines[size_t(line)] = text;
    }
}

BOOL CMemoryViewLogic::Read(CMainFrameComm& comm, BOOL standalone, int slot, int sector, int block) {
    std::array<BYTE, kBufferSize> buffer{};
    if (standalone) {
        const auto request = BuildRequest(slot, sector, block);
        std::copy(request.begin(), request.end(), buffer.begin());
    } else {
        buffer[0] = BYTE(slot);
        buffer[1] = BYTE(m_bRam ? 21 : 9);
    }
    DirectRequest direct{buffer.data(), int(buffer.size()), kShownBytes};
    // The answer replaces the request in the same buffer; stand-alone it takes 5 + 32 + 2 = 39 of
    // the 40 bytes.
    const LRESULT result = comm.OnLoadSaveDpRamFlashDirect(WPARAM(kRequestLength), reinterpret_cast<LPARAM>(&direct));
    // Stand-alone a failed transfer answers 0, not a negative value: only a read that came
    // shows bytes.
    if (result <= 0) {
        Clear();
        return FALSE;
    }
    ShowAnswer(buffer.data(), comm.GetTransferLength(), slot, sector, block);
    return TRUE;
}

}  // namespace comm
