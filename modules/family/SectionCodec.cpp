// The module section and the field helpers of the channel sections (see SectionCodec.h).
#include "modules/family/SectionCodec.h"

#include <cstring>
#include <string>

#include "model/ModulFactory.h"
#include "platform/base/CodePage.h"

namespace modules {

void PutTag(Section& section, const CString& tag) {
    // Converted before the cut, so that the limit of 32 counts characters of one byte each and
    // cannot split a UTF-8 sequence.
    const std::string bytes = plat::Cp1252FromUtf8(tag.View());
    std::fill_n(section.begin() + kTagOffset, kTagLength, BYTE(0));
    std::memcpy(section.data() + kTagOffset, bytes.data(), std::min<size_t>(bytes.size(), kTagLength));
}

CString TakeTag(const Section& section) {
    const BYTE* begin = section.data() + kTagOffset;
    // A TAG that fills the field has no zero byte. The search then stops at the field's end, and
    // the explicit length keeps the conversion inside it.
    const BYTE* end = std::find(begin, begin + kTagLength, BYTE(0));
    return CString(plat::Utf8FromCp1252(std::string_view(reinterpret_cast<const char*>(begin), size_t(end - begin))).c_str());
}

bool SectionFromArray(SAFEARRAY* data, Section& out) {
    VARTYPE vt = VT_EMPTY;
    LONG lower = 0;
    LONG upper = -1;
    // The order matters, as each test relies on the ones before it. The lower bound need not be 0:
    // bounds 1 to 64 also give 64 elements. On refusal out is left as it was.
    if (data == nullptr || SafeArrayGetDim(data) != 1 || FAILED(SafeArrayGetVartype(data, &vt)) || vt != VT_UI1 ||
        FAILED(SafeArrayGetLBound(data, 1, &lower)) || FAILED(SafeArrayGetUBound(data, 1, &upper)) ||
        upper - lower + 1 < kSectionSize)
        return false;
    void* raw = nullptr;
    if (FAILED(SafeArrayAccessData(data, &raw))) return false;
    std::memcpy(out.data(), raw, kSectionSize);
    SafeArrayUnaccessData(data);
    return true;
}

// The caller owns the array returned and has to destroy it or pass it on.
SAFEARRAY* NewSectionArray(const Section& section) {
    SAFEARRAY* array = SafeArrayCreateVector(VT_UI1, 0, kSectionSize);
    if (array == nullptr) return nullptr;
    void* raw = nullptr;
    if (FAILED(SafeArrayAccessData(array, &raw))) {
        SafeArrayDestroy(array);
        return nullptr;
    }
    std::memcpy(raw, section.data(), kSectionSize);
    SafeArrayUnaccessData(array);
    return array;
}

namespace {

// Counts the zero bits below the mask: 0x4000 gives 14. An empty mask stops at 16 instead of
// looping forever.
int ShiftOf(WORD mask) {
    int shift = 0;
    while (shift < 16 && ((mask >> shift) & 1) == 0) ++shift;
    return shift;
}

// The bits of the field's value above its shift: all 32 for a 4-byte field.
long long TopOf(BYTE width, WORD mask) { return width == 4 ? 0xFFFFFFFFLL : (mask >> ShiftOf(mask)); }

}  // namespace

void FieldRange(BYTE width, WORD mask, bool isSigned, long long& min, long long& max) {
    // The top value decides the range: mask 0x0FFF gives 0 to 4095 unsigned and -2048 to 2047
    // signed. For 4 bytes the mask plays no part.
    const long long top = TopOf(width, mask);
    min = isSigned ? -((top + 1) / 2) : 0;
    max = isSigned ? top / 2 : top;
}

long long ReadField(const Section& section, BYTE offset, BYTE width, WORD mask, bool isSigned) {
    long long raw = 0;
    for (int i = 0; i < width; ++i) raw = (raw << 8) | section[size_t(offset + i)];
    const long long top = TopOf(width, mask);
    if (width != 4) raw = (raw & mask) >> ShiftOf(mask);
    // Values in the upper half are negative: the bytes FF FE under mask 0xFFFF read as 65534, and
    // subtracting 65536 gives -2.
    if (isSigned && raw > top / 2) raw -= top + 1;
    return raw;
}

void WriteField(Section& section, BYTE offset, BYTE width, WORD mask, long long value, bool isSigned) {
    long long min = 0, max = 0;
    FieldRange(width, mask, isSigned, min, max);
    // Masking with top turns a negative value into two's complement, so -2 in a 16-bit field
    // becomes 0xFFFE.
    const long long top = TopOf(width, mask);
    const unsigned long long bits = width == 4 ? (std::clamp(value, min, max) & top)
                                               : ((std::clamp(value, min, max) & top) << ShiftOf(mask)) & mask;
    // Highest byte first. The OR keeps neighbouring fields in the same bytes, but it also means
    // the field must be zero beforehand, or old and new bits would mix.
    for (int i = 0; i < width; ++i) section[size_t(offset + i)] |= BYTE(bits >> (8 * (width - 1 - i)));
}

void EncodeModulSection(const CModul& modul, int slotsWide, Section& out) {
    // Every later WriteField only adds bits, so the section has to start out empty.
    out.fill(0);
    out[0] = BYTE(modul.GetSlot());
    out[1] = 0;
    PutTag(out, modul.GetTagNo());
    // The type code of the model number text: the first two digits as packed BCD, the last two
    // as a binary number (1102 gives 0x11 0x02).
    const int code = model::ModulCodeFromDevice(modul) % 10000;
    out[34] = BYTE(((code / 1000) << 4) | (code / 100 % 10));
    out[35] = BYTE(code % 100);
    out[36] = BYTE(modul.GetChannelCount());
    out[37] = BYTE(modul.GetSectionCount());
    // Stored inverted: 1 means inactive. Decoding tests the lowest bit of byte 39, the low byte of
    // this word.
    WriteField(out, 38, 2, 0xFFFF, modul.IsActive() ? 0 : 1);
    const int runswap = modul.GetRunswapStatus();  // 0 while the Runswap mode is off
    // Bit 0 of the status goes to the top bit of byte 48 and bit 8 to the one below, so a status
    // of 0x100 gives 0x40 there.
    WriteField(out, 48, 2, 0x8000, runswap & 1);
    WriteField(out, 48, 2, 0x4000, (runswap >> 8) & 1);
    WriteField(out, 50, 2, 0xFFFF, slotsWide);
    WriteField(out, 58, 2, 0xFFFF, modul.GetMapOffsetIn());
    WriteField(out, 60, 2, 0xFFFF, modul.GetModbusAdressOut());
}

HRESULT DecodeModulSection(CModul& modul, const Section& in) {
    // Byte 1 (the index the device writes there) is not looked at.
    if (modul.GetSlot() == 0 || in[0] != modul.GetSlot()) {
        TraceMessage(5, nullptr, 0, "DecodeDataSection: section %u,%u is not section 0 of slot %u, refused\r\n",
                     unsigned(in[0]), unsigned(in[1]), unsigned(modul.GetSlot()));
        return E_INVALIDARG;
    }
    modul.SetSlot(in[0]);
    modul.SetTagNo(TakeTag(in));
    modul.SetActive((in[39] & 1) == 0);
    // 0xFF is taken as no marks at all, not as both bits set. Otherwise bit 7 is the delete mark
    // and bit 6 the insert mark.
    if (in[48] == 0xFF) {
        modul.SetRunswapStatus(0);
    } else {
        modul.SetRunswapDeleteBit((in[48] >> 7) & 1, 0);
        modul.SetRunswapInsertBit((in[48] >> 6) & 1, 0);
    }
    modul.SetMapOffsetIn(int(ReadField(in, 58, 2, 0xFFFF)));
    modul.SetMapOffsetOut(int(ReadField(in, 60, 2, 0xFFFF)));
    return S_OK;
}

bool IsOwnChannelSection(const CModul& modul, int section, const Section& in) {
    // Byte 1 does matter here, unlike in section 0: it keeps one channel's data from being decoded
    // into another channel.
    if (in[0] == modul.GetSlot() && in[1] == section) return true;
    TraceMessage(5, nullptr, 0, "DecodeDataSection: section %u,%u is not section %d of slot %u, refused\r\n",
                 unsigned(in[0]), unsigned(in[1]), section, unsigned(modul.GetSlot()));
    return false;
}

}  // namespace modules
