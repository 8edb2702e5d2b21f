// CModul0's data sections: slot 0 with the indexes 0 to 3 (station configuration, bus
// parameters, TAG and coupler address) and slot 49 with the indexes 0 (control bytes) and 1
// (identification); each 64 bytes, multi-byte fields big-endian.
#include <algorithm>
#include <cstring>
#include <string>

#include "model/DeviceFunctions.h"
#include "model/Modul0.h"
#include "platform/base/CodePage.h"
#include "platform/base/Trace.h"

namespace {

// Turns the comm unit's members into 64-byte data sections and takes received sections back into
// them. EncodeDataSection gets a running number, 0 to 3 for slot 0 and 4 or 5 for slot 49, starts
// from a zeroed array, writes the address into bytes 0 and 1 and lets a helper fill in the values.
// DecodeDataSection goes by those two address bytes and ignores its number argument. Section 0,0
// has to be taken first: it sets the type, slot count and firmware functions that the later
// sections read or override.
constexpr BYTE kUnitSlot = 0x31;  // 49
constexpr int kOwnSlotSections = 4;
constexpr int kUnitSections = 2;
constexpr int kTextBytes = 32;
constexpr int kTextAt = 2;
constexpr int kRowSlots = 8;
constexpr int kUnitSlots = 24;
constexpr int kModbusRtu = 7;
constexpr int kModbusTcp = 11;
constexpr int kFirstOwnVariant = 5;  // below: encoded as the general variant 3
constexpr int kGeneralVariant = 3;
constexpr int kFwSpecValidMark = 0x80;  // top bits of byte 56 (and 28): 1 and 0

// Section 0,0 byte 38.
constexpr BYTE kZunLine = 0x80;
constexpr BYTE kQelBackplaneBits = 0x18;
constexpr BYTE kZunBase10 = 0x04;
constexpr BYTE kZunBase48 = 0x02;

// The cast comes before the shift so that a high word of 0x8000 or more is shifted as an unsigned
// value. The bytes 12 34 56 78 give 0x12345678.
DWORD Dword(const BYTE* p, int at) { return (DWORD(BigEndianWord(p + at)) << 16) | BigEndianWord(p + at + 2); }
// Keeps the low 16 bits and drops the rest without notice: 0x12345 is stored as 23 45.
void PutWord(BYTE* p, int at, int value) {
    p[at] = BYTE(value >> 8);
    p[at + 1] = BYTE(value);
}
void PutDword(BYTE* p, int at, DWORD value) {
    PutWord(p, at, int(value >> 16));
    PutWord(p, at + 2, int(value & 0xFFFF));
}

// A text in its 32 bytes (one byte per character), cut at 32; the bytes after it stay 0.
void PutText(BYTE* p, const CString& text) {
    // Converted before the cut, so the limit counts characters: a letter of two bytes in UTF-8
    // takes one here and can't be split.
    const std::string bytes = plat::Cp1252FromUtf8(text.View());
    std::memcpy(p + kTextAt, bytes.data(), std::min(bytes.size(), size_t(kTextBytes)));
}

// Ends at the first 0 or after 32 bytes, because PutText writes no terminator when a text fills
// the whole field.
CString TakeText(const BYTE* p) {
    const BYTE* begin = p + kTextAt;
    const BYTE* end = std::find(begin, begin + kTextBytes, BYTE(0));
    return CString(plat::Utf8FromCp1252(std::string_view(reinterpret_cast<const char*>(begin), size_t(end - begin))).c_str());
}

// "b.02": the first byte in lower-case hexadecimal, the second as two upper-case digits.
CString VersionText(BYTE major, BYTE minor) {
    CString text;
    text.Format("%x.%02X", unsigned(major), unsigned(minor));
    return text;
}

bool IsModbus(int variant) { return variant == kModbusRtu || variant == kModbusTcp; }

// The variants a comm unit reports in section 0,0 byte 35.
bool IsKnownVariant(int variant) {
    // 6, 8 and 10 are left out, so DecodeStation refuses them.
    return variant == 1 || variant == 2 || variant == 3 || variant == 4 || variant == 5 || variant == 7 ||
           variant == 9 || variant == 11;
}

}  // namespace

// ---- encoding ----------------------------------------------------------------------------------

SAFEARRAY* CModul0::EncodeDataSection(int section) {
    // The caller owns the returned array and has to destroy it.
    SAFEARRAY* data = SafeArrayCreateVector(VT_UI1, 0, kSectionSize);
    if (data == nullptr) return nullptr;
    FillSafeArray(0, data);
    // Set by every encoding, whichever section is asked for, and equal to what DecodeBus reads
    // from bytes 12 and 13 of an encoded bus section.
    m_strFileVersion = "S6.8";
    BYTE* p = nullptr;
    if (FAILED(SafeArrayAccessData(data, reinterpret_cast<void**>(&p)))) return data;
    if (section >= 0 && section < kOwnSlotSections) {
        p[1] = BYTE(section);
        if (section == 0) EncodeStation(p);
        if (section == 1) EncodeBus(p);
        if (section >= 2) EncodeTag(p);
    } else if (section >= kOwnSlotSections && section < kOwnSlotSections + kUnitSections) {
        // Running number 4 becomes 49,0 and 5 becomes 49,1. The identification carries only its
        // address here, since its contents come from the device.
        p[0] = kUnitSlot;
        p[1] = BYTE(section - kOwnSlotSections);
        if (p[1] == 0) {
            p[34] = 0x10;
            p[37] = 0x02;
            p[38] = 0x01;
        }
    }
    SafeArrayUnaccessData(data);
    return data;
}

void CModul0::EncodeStation(BYTE* p) {
    // The last two digits of the type: 8205 is variant 5. DecodeStation adds it to 8100 or 8200
    // again.
    const int variant = m_wTyp % 100;
    PutText(p, m_strProjectName);
    p[34] = m_bZun ? 0x82 : 0x81;
    p[35] = BYTE(variant >= kFirstOwnVariant ? variant : kGeneralVariant);
    p[36] = m_nRedundancy != 0 || m_bIsRedundant ? 2 : 1;
    p[37] = 4;
    BYTE b38 = BYTE(m_nTClass & 1);
    BYTE b39 = 0;
    if (m_bZun) {
        // The result lands on the bits kZunBase48 and kZunBase10. 48 slots give 47 / 24 = 1,
        // stored as 0x02; 24 slots give 0, thanks to the minus 1; 10 slots with backplane type 0
        // give 0 + 2, stored as 0x04.
        const int units = std::clamp((m_nSlotCount - 1) / kUnitSlots + (m_nBackplaneType == 0 ? 2 : 0), 0, 3);
        b38 |= BYTE(kZunLine | (units << 1));
        b39 = BYTE(m_nPowerSupplyType & 3);
    } else {
        // Both backplane bits set tell DecodeStation to take the type from byte 52, as two bits
        // can't hold the types 4 and 5.
        b38 |= BYTE(kQelBackplaneBits | ((m_nPowerSupplyType & 3) << 5));
        // Stored as rows less one, in steps of 24 slots for type 2 and of 8 otherwise: 16 slots of
        // type 1 give 1 and byte 39 becomes 0x10. The clamp keeps the number within its three bits
        // and turns a negative one into 0.
        const int rows = m_nBackplaneType == 2 ? m_nSlotCount / kUnitSlots - 1 : m_nSlotCount / kRowSlots - 1;
        b39 = BYTE(std::clamp(rows, 0, 7) << 4);
    }
    p[38] = b38;
    p[39] = b39;
    const int marks = GetRunswapStatus();
    const int deleteMarks = marks & 0xFF;
    const int insertMarks = (marks >> 8) & 0xFF;
    // Delete and insert marks alternate from bit 7 down: delete 0, insert 0, delete 1, insert 1.
    // Delete marks 1 with insert marks 2 give 0x80 | 0x10 = 0x90.
    const BYTE runswap = BYTE(((deleteMarks & 1) << 7) | ((insertMarks & 1) << 6) | ((deleteMarks & 2) << 4) |
                              ((insertMarks & 2) << 3));
    p[48] = runswap;
    p[49] = runswap;
    p[51] = m_bZun || m_nPowerSupplyType != 0 ? BYTE(m_nPowerCode & 0x3F) : 0;
    p[52] = m_bZun ? 0 : BYTE(m_nBackplaneType);
    PutWord(p, 56, m_nFwSpecFunctions);
    PutWord(p, 58, m_nMapOffsetIn);
    PutWord(p, 60, m_nMapOffsetOut);
}

void CModul0::EncodeBus(BYTE* p) {
    const int variant = m_wTyp % 100;
    const int bus = m_bkParameter1.GetBusMode();
    p[2] = BYTE(m_nPcBusAddress);
    p[3] = 0x84;
    PutWord(p, 4, m_nBusTimeOut);
    PutWord(p, 6, m_nBusTimeRed);
    if (IsModbus(variant)) {
        p[8] = BYTE(1 + ((bus & 1) ? 2 : 0));
        p[9] = 4;
    } else {
        // Bits 0 and 1 of the bus mode change places, so mode 1 is sent as 2; DecodeBus swaps them
        // back.
        p[8] = BYTE(((bus >> 1) & 1) | ((bus & 1) << 1) | ((m_bkParameter1.GetAddBusCheck() & 1) << 2));
        // Mask and shift have to match DecodeBus: DP mode 0x03 is sent as 0x06, and mode bits
        // outside 0x2B are lost.
        p[9] = BYTE((m_bkParameter1.GetDpMode() & 0x2B) << 1);
    }
    PutWord(p, 10, m_bkParameter1.GetDpDiag());
    p[12] = 6;  // the "S6.8" of the file version
    p[13] = 8;
    PutWord(p, 14, m_bkParameter1.GetDpIdent());
    PutWord(p, 16, m_nRunswapTimeoutOutput);
    PutWord(p, 18, m_nRunswapTimeoutParam);
    // 0x80 or 0x81. The mark makes DecodeBus accept both this byte and the offset in byte 29.
    p[28] = BYTE(kFwSpecValidMark + (m_bkParameter1.GetAddModulDiag() & 1));
    p[29] = BYTE(m_bkParameter1.GetDiagModulOffset());
}

void CModul0::EncodeTag(BYTE* p) {
    const int variant = m_wTyp % 100;
    PutText(p, m_strTagNo);
    p[34] = m_bkParameter1.GetBusAddress();
    if (IsModbus(variant)) {
        // Bit 7 marks the settings as present. Parity 2 and baud index 6 give 0x80 + 0x20 + 0x06 =
        // 0xA6.
        p[35] = BYTE(0x80 + ((m_bkParameter1.GetParity() & 3) << 4) + (m_bkParameter1.GetBaud() & 7));
    }
    if (variant == kModbusTcp) PutDword(p, 36, m_bkParameter1.GetIpAddress());
}

// ---- decoding ----------------------------------------------------------------------------------

HRESULT CModul0::DecodeDataSection(int, SAFEARRAY* data) {
    LONG lower = 0;
    LONG upper = -1;
    VARTYPE vt = VT_EMPTY;
    // A longer array passes, but only its first 64 bytes are used.
    if (data == nullptr || SafeArrayGetDim(data) != 1 || FAILED(SafeArrayGetVartype(data, &vt)) || vt != VT_UI1 ||
        FAILED(SafeArrayGetLBound(data, 1, &lower)) || FAILED(SafeArrayGetUBound(data, 1, &upper)) ||
        upper - lower + 1 < kSectionSize) {
        TraceMessage(5, nullptr, 0, "CModul0::DecodeDataSection: not a section of %d bytes\r\n", kSectionSize);
        return E_INVALIDARG;
    }
    BYTE bytes[kSectionSize];
    void* raw = nullptr;
    if (FAILED(SafeArrayAccessData(data, &raw))) return E_INVALIDARG;
    // The decoders work on this copy, so the array is unlocked again before any of them can return
    // early.
    std::memcpy(bytes, raw, kSectionSize);
    SafeArrayUnaccessData(data);

    // Stays a refusal unless one of the addresses below matches.
    HRESULT hr = E_INVALIDARG;
    if (bytes[0] == 0 && bytes[1] == 0) hr = DecodeStation(bytes);
    if (bytes[0] == 0 && bytes[1] == 1) hr = DecodeBus(bytes);
    if (bytes[0] == 0 && (bytes[1] == 2 || bytes[1] == 3)) hr = DecodeTag(bytes, bytes[1]);
    if (bytes[0] == kUnitSlot && bytes[1] == 0) hr = S_OK;  // control bytes: nothing to take
    if (bytes[0] == kUnitSlot && bytes[1] == 1) hr = DecodeIdent(bytes);
    if (FAILED(hr)) {
        TraceMessage(5, nullptr, 0, "CModul0::DecodeDataSection: section %u,%u refused\r\n", unsigned(bytes[0]),
                     unsigned(bytes[1]));
    }
    return hr;
}

// Works out and checks all values first and sets members only after the last check, so a refused
// section leaves the unit as it was.
HRESULT CModul0::DecodeStation(const BYTE* p) {
    const bool zun = (p[38] & kZunLine) != 0;
    const int variant = p[35];
    if (!IsKnownVariant(variant)) return E_INVALIDARG;
    const int redundancy = p[36] == 2 ? 1 : 0;
    int backplane = 0;
    int slots = m_nSlotCount;
    int supply = 0;
    if (zun) {
        backplane = (p[38] & kZunBase10) ? 0 : 1;
        slots = (p[38] & kZunBase10) ? 10 : (p[38] & kZunBase48) ? 48
                                                                 : kUnitSlots;
        supply = p[39] & 3;
    } else {
        // With other bit patterns the two bits are the type themselves, except that type 0 of a
        // redundant station counts as type 2.
        if ((p[38] & kQelBackplaneBits) == kQelBackplaneBits) {
            backplane = p[52];
        } else {
            backplane = (p[38] >> 3) & 3;
            if (backplane == 0 && redundancy == 1) backplane = 2;
        }
        supply = (p[38] >> 5) & 3;
        const int n = (p[39] >> 4) & 7;
        // Undoes the encoding: a stored 1 means 48 slots for type 2 and 16 for the types 0, 1, 3
        // and 4. Type 5 has 14 slots whatever is stored.
        if (backplane == 2) slots = (n + 1) * kUnitSlots;
        else if (backplane == 5) slots = 14;
        else if (backplane >= 0 && backplane <= 4) slots = (n + 1) * kRowSlots;
    }
    // Needed because byte 52 can hold up to 255 and because a stored row number can exceed the
    // slot limit.
    if (backplane < 0 || backplane > 5 || slots > kMaxSlotCount) return E_INVALIDARG;

    m_strProjectName = TakeText(p);
    SetTyp(WORD((zun ? 8200 : 8100) + variant));
    SetRedundant(redundancy);
    SetRevisionCounter(int(Dword(p, 44)));
    if (p[48] == 0xFF) {
        SetRunswapStatus(0);
    } else {
        SetRunswapDeleteBit((p[48] >> 7) & 1, 0);
        SetRunswapDeleteBit((p[48] >> 5) & 1, 1);
        SetRunswapInsertBit((p[48] >> 6) & 1, 0);
        SetRunswapInsertBit((p[48] >> 4) & 1, 1);
    }
    if (zun) m_nTClass = p[38] & 1;
    m_nBackplaneType = backplane;
    m_nPowerSupplyType = supply;
    // Has to come before the default power code, which compares m_nSlotCount.
    SetSlotCount(slots);
    int code = p[51] & 0x3F;
    // Code 0 means that none was given, and the default then follows from the layout.
    if (!zun && backplane == 2 && supply == 1 && code == 0) code = m_nSlotCount == kMaxSlotCount ? 9 : 1;
    if (zun && code == 0) code = 15;
    SetPowerCode(code);
    // The mask takes in bit 6 as well, so a byte of 0xFF is not mistaken for the mark and the
    // present value stays. The mark bits remain part of the number taken.
    if ((p[56] & 0xC0) == kFwSpecValidMark) m_nFwSpecFunctions = BigEndianWord(p + 56);
    m_nMapOffsetIn = BigEndianWord(p + 58);
    m_nMapOffsetOut = BigEndianWord(p + 60);
    return S_OK;
}

HRESULT CModul0::DecodeBus(const BYTE* p) {
    m_nPcBusAddress = p[2];
    m_nBusTimeOut = BigEndianWord(p + 4);
    m_nBusTimeRed = BigEndianWord(p + 6);
    // A Modbus byte of 3 gives 3 and one of 1 gives 2, so bit 0 of the bus mode survives here too.
    m_bkParameter1.SetBus(((p[8] >> 1) & 1) | ((p[8] & 1) << 1));
    m_bkParameter1.SetAddBusCheck((p[8] >> 2) & 1);
    m_bkParameter1.SetDpMode(BYTE((p[9] >> 1) & 0x2B));
    m_bkParameter1.SetDpDiag(BigEndianWord(p + 10));
    CString version;
    version.Format("S%x.%x", unsigned(p[12]), unsigned(p[13]));
    m_strFileVersion = version;
    // For a file version below 5 the layout is fixed, replacing what section 0,0 has set; this
    // works only when the bus section is taken after it.
    if (p[12] <= 4 && !m_bZun) {
        m_nPowerSupplyType = 0;
        m_nBackplaneType = 1;
        SetSlotCount(kMaxSlotCount);
    }
    m_bkParameter1.SetDpIdent(BigEndianWord(p + 14));
    m_nRunswapTimeoutOutput = BigEndianWord(p + 16);
    m_nRunswapTimeoutParam = BigEndianWord(p + 18);
    if ((p[28] & 0xC0) == kFwSpecValidMark) {
        m_bkParameter1.SetAddModulDiag(p[28] & 1);
        m_bkParameter1.SetDiagModulOffset(p[29]);
    }
    return S_OK;
}

HRESULT CModul0::DecodeTag(const BYTE* p, int index) {
    // Sections 0,2 and 0,3 both set the tag and bus address, so the one taken last stands.
    SetTagNo(TakeText(p));
    m_bkParameter1.SetBusAddress(p[34]);
    // The serial settings of a Modbus coupler carry bit 7; other couplers send 0 and keep theirs.
    if (index == 2 && (p[35] & 0x80)) {
        m_bkParameter1.SetParity((p[35] >> 4) & 3);
        m_bkParameter1.SetBaud(p[35] & 7);
    }
    if (m_wTyp % 100 == kModbusTcp) m_bkParameter1.SetIpAddress(Dword(p, 36));
    return S_OK;
}

HRESULT CModul0::DecodeIdent(const BYTE* p) {
    m_strPicVersion = VersionText(p[2], p[3]);
    m_strVersion2 = VersionText(p[4], p[5]);
    m_nIdentValue1 = int(Dword(p, 6));
    m_nIdentValue2 = int(Dword(p, 10));
    m_strFirmwareVersion = VersionText(p[14], p[15]);
    if (!m_bIsRedundant) {
        const int variant = m_wTyp % 100;
        // Bit 0 of byte 17 selects the line: set, with variant 5, it gives 8000 + 200 + 5 = 8205.
        // A redundant unit keeps its type.
        SetTyp(WORD(8000 + 100 * ((p[17] & 1) + 1) + (variant >= kFirstOwnVariant ? variant : kGeneralVariant)));
    }
    // Derived from the functions of section 0,0, which must be in place by now.
    m_nMinFwRevision = model::MinorFromFunctions(unsigned(m_nFwSpecFunctions));
    return S_OK;
}

// ---- reading from the device -------------------------------------------------------------------

HRESULT CModul0::DTMReadSectionSync(int, int) {
    HRESULT hr = S_OK;
    // Counted before the reads, which may change the redundancy setting.
    const int lastIndex = std::clamp(m_nRedundancy, 0, 2) + 1;
    // Redundancy 0 reads the indexes 0 and 1, redundancy 1 adds index 2, and redundancy 2 adds
    // index 3.
    for (int index = 0; index <= lastIndex; ++index) {
        hr = CModul::DTMReadSectionSync(0, index);
        if (FAILED(hr)) return hr;
    }
    for (int index = 0; index < kUnitSections; ++index) {
        hr = CModul::DTMReadSectionSync(kUnitSlot, index);
        if (FAILED(hr)) return hr;
    }
    // Reached only when every section was read; after a failure the flag keeps its former value.
    m_bDataRead = TRUE;
    return hr;
}
