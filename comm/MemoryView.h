#pragma once
// The logic half of the DP-RAM/Flash viewer ("DP-RAM- / Flash-Viewer"): it reads 32 bytes of a
// comm unit's dual-port RAM or flash, addressed by slot, sector and block, through the main
// window's raw request (WM_MAIN_DIRECT_REQUEST), and shows them as four lines of eight bytes.
// A read that fails shows nothing.

#include <array>
#include <vector>

#include "platform/base/CString.h"
#include "platform/base/Types.h"

namespace comm {

class CMainFrameComm;

class CMemoryViewLogic {
public:
    static constexpr int kRequestLength = 10;  // without the CRC
    static constexpr int kBufferSize = 40;
    static constexpr int kShownBytes = 32;  // four lines of eight bytes

    // The station's service-bus address (bit 7: the secondary unit), its redundant-station flag
    // and its unit presence bits.
    CMemoryViewLogic(int address, BOOL redundant, int presence);

    // "primary" is chosen when presence bit 0 is set or no bit is; the two buttons are enabled
    // only with both units present.
    BOOL IsPrimaryChosen() const { return (m_nUnit & 0x80) == 0; }
    BOOL AreUnitButtonsEnabled() const { return (m_nPresence & 0x3) == 0x3; }
    void ChooseUnit(BOOL primary);
    int GetUnit() const { return m_nUnit; }
    BOOL IsRedundantStation() const { return m_bRedundant; }

    void SetRam(BOOL ram) { m_bRam = ram; }
    BOOL IsRam() const { return m_bRam; }
    // Sector and block take part only for flash.
    BOOL AreSectorAndBlockEnabled() const { return !m_bRam; }

    // The ranges as the dialog paints them ("1..64" or "0..48"; "0..7" or "0..63"; "(0 .. 3)")
    // and as the values are checked.
    CString SlotRangeText() const { return m_bRam ? "1..64" : "0..48"; }
    CString SectorRangeText(int slot) const;
    static CString BlockRangeText() { return "(0 .. 3)"; }
    void SlotRange(int& low, int& high) const;
    void SectorRange(int slot, int& low, int& high) const;
    // "Please enter a number between %1 and %2." for a value outside the range; "" inside.
    static CString RangeMessage(int value, int low, int high);
    // Digits only, at most three (the block edit: the digits 0 to 3); a digit too many is taken
    // back before the caret, which comes back as the caret in the text returned.
    static CString FilterDigits(const CString& text, int& caret, bool blockEdit = false);
    static CString FilterDigits(const CString& text, bool blockEdit = false);

    // The stand-alone request: unit (255 sent as 0), 20, 7, 6, the file (1 RAM / 0 flash, slot),
    // the record (0 for RAM, (sector x 4 + block) x 16 for flash), 16 words.
    std::array<BYTE, kRequestLength> BuildRequest(int slot, int sector, int block) const;
    // Reads through the main window (under a frame the DPV1 record (slot, 21 for RAM or 9 for
    // flash)); TRUE and the four lines filled when the read came.
    BOOL Read(CMainFrameComm& comm, BOOL standalone, int slot, int sector, int block);

    // The read-back texts and the four byte lines (empty while nothing was read).
    const std::array<CString, 4>& Lines() const { return m_lines; }
    CString GetSlotText() const { return m_strSlot; }
    CString GetSectorText() const { return m_strSector; }
    CString GetBlockText() const { return m_strBlock; }
    // Fills the lines from the answer's data bytes 5 to 36.
    void ShowAnswer(const BYTE* answer, int length, int slot, int sector, int block);
    void Clear();

private:
    int m_nUnit;
    BOOL m_bRedundant;
    int m_nPresence;
    BOOL m_bRam = TRUE;
    std::array<CString, 4> m_lines;
    CString m_strSlot;
    CString m_strSector;
    CString m_strBlock;
};

}  // namespace comm
