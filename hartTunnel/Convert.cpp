/*
 * Turns HART request data into the record of either HART mode and strips an answer record back to
 * its data field. A request is built in two steps: ConvertFrame sizes the record and places the
 * data, then WriteHartHeader fills in the HART header, for which the record must already have its
 * final length. IdentificationRecord does both steps itself. On the way back CutHeader lets
 * CheckAnswer judge a copy of the bytes before it changes the array. No state is kept between
 * calls, and a hartMode other than 1 is handled as mode 0.
 */
#include "hartTunnel/Convert.h"

#include <algorithm>
#include <cstring>

#include "hartTunnel/DumpTrace.h"
#include "platform/base/CodePage.h"

namespace {

constexpr const char* kConvertLocation = "Convert";

// A record of the mode around the data: bytes 0 and 1 (mode 1: 0 and the preamble count) or
// 0 to 3 (mode 0: the header word and the record length), the data after the header, and in
// mode 1 the XOR of the data in the last byte; the other header bytes 0.
std::vector<BYTE> StartRecord(WORD headerWord, const CHartLink& link, const std::vector<BYTE>& data) {
    // No size limit is checked here, so the data must already fit MaxData. Six data bytes give 10
    // + 6 + 1 = 17 bytes in mode 1 and 16 + 6 = 22 in mode 0.
    const size_t header = CConvert::HeaderLength(link.hartMode);
    const size_t length = header + data.size() + CConvert::ChecksumLength(link.hartMode);
    std::vector<BYTE> record(length, 0);
    if (link.hartMode == 1) {
        record[1] = link.preambles;
        // Covers the data alone, as the header bytes are still 0; WriteHartHeader later replaces
        // it.
        record[length - 1] = CConvert::XorChecksum(data.data(), data.size(), 0);
    } else {
        record[0] = BYTE(headerWord >> 8);
        record[1] = BYTE(headerWord & 0xFF);
        // Counts the whole record, header included: 22 bytes are stored as 0x00 0x16.
        record[2] = BYTE(length >> 8);
        record[3] = BYTE(length & 0xFF);
    }
    std::copy(data.begin(), data.end(), record.begin() + std::ptrdiff_t(header));
    return record;
}

}  // namespace

// The result for one block can be passed as `initial` for the next. A count of 0 reads nothing and
// gives `initial` back.
BYTE CConvert::XorChecksum(const BYTE* bytes, size_t count, BYTE initial) {
    for (size_t i = 0; i < count; ++i) initial ^= bytes[i];
    return initial;
}

void CConvert::WriteHartHeader(std::vector<BYTE>& record, const CHartLink& link, const std::array<BYTE, 5>& address,
                               BYTE command) {
    const size_t length = record.size();
    const size_t header = HeaderLength(link.hartMode);
    // A record of an impossible length is left unchanged, and the caller is not told. The test
    // also keeps the subtractions below from wrapping and the data count within one byte.
    if (length < header + ChecksumLength(link.hartMode) || length > kMaxRecord) return;
    const size_t delimiter = header - 8;  // the HART part starts 8 bytes before the data
    if (link.hartMode == 1) {
        record[0] = 0;
        record[1] = link.preambles;
    } else {
        record[4] = 0;
        record[5] = 0;
        // This length leaves out the first eight bytes: a 22-byte record stores 14.
        record[6] = BYTE((length - 8) >> 8);
        record[7] = BYTE((length - 8) & 0xFF);
    }
    // The delimiter falls on byte 2 in mode 1 and byte 8 in mode 0. The data count at delimiter +
    // 7 is then byte 9 or 15, the same place where CheckAnswer reads it in an answer.
    record[delimiter] = kRequestDelimiter;
    std::copy(address.begin(), address.end(), record.begin() + std::ptrdiff_t(delimiter + 1));
    record[delimiter + 6] = command;
    record[delimiter + 7] = BYTE(length - header - ChecksumLength(link.hartMode));
    // Has to be the last write, because it covers the header bytes set above. In a 17-byte record
    // it takes the 14 bytes 2 to 15 and stores the result in byte 16. It starts again from 0, so
    // the old checksum does not enter and a header can be rewritten with another address or
    // command.
    if (link.hartMode == 1) record[length - 1] = XorChecksum(record.data() + 2, length - 3, 0);
}

std::vector<BYTE> CConvert::IdentificationRecord(const CHartLink& link, std::string_view tag) {
    std::vector<BYTE> packed(6);
    // Eight characters of six bits fill the six bytes exactly; a longer tag is cut and a shorter
    // one padded.
    PackAscii(tag, packed.size(), packed.data());
    std::vector<BYTE> record = StartRecord(kHeaderWord, link, packed);
    WriteHartHeader(record, link, {}, kIdentifyCommand);
    return record;
}

HRESULT CConvert::ConvertFrame(WORD headerWord, const CHartLink& link, SAFEARRAY** requestData, SAFEARRAY** record) {
    DumpTrace(1, nullptr, 0, "--> Start of function 'CConvert::ConvertFrame'\n");
    if (!record) return E_POINTER;
    *record = nullptr;
    std::vector<BYTE> data;
    if (FAILED(hart::ReadBytes(requestData ? *requestData : nullptr, data))) {
        DumpTrace(5, nullptr, 0, "'CConvert::ConvertFrame' refused a request data array that holds no bytes\r\n");
        return E_INVALIDARG;
    }
    // StartRecord relies on this limit: in mode 1, 53 data bytes just reach 10 + 53 + 1 = 64.
    if (data.size() > MaxData(link.hartMode)) {
        hart::TraceRefused("CConvert::ConvertFrame", data);
        return E_INVALIDARG;
    }
    const std::vector<BYTE> bytes = StartRecord(headerWord, link, data);
    *record = hart::NewByteArray(bytes);
    if (!*record) {
        DumpTrace(4, kConvertLocation, __LINE__, "*** Error in function 'CConvert::ConvertFrame: SafeArrayCreateVector'\n");
        return E_FAIL;
    }
    // The request data is given up only once the record exists, so after any failure above the
    // caller still owns its array.
    if (requestData && *requestData) {
        SafeArrayDestroy(*requestData);
        *requestData = nullptr;
    }
    DumpTrace(1, nullptr, 0, "<-- End of function 'CConvert::ConvertFrame'\n");
    return S_OK;
}

// The first test that fails gives the reason. Length tests come first because the later ones index
// into the answer and subtract from its length. E_FAIL is kept for missing data, which CutHeader
// uses to tell that case apart. The reasons are string literals, so they stay valid after the
// return.
HRESULT CConvert::CheckAnswer(int hartMode, const std::vector<BYTE>& answer, const char** reason) {
    const char* why = nullptr;
    HRESULT hr = FDT_E_COMM_FAIL;
    const size_t length = answer.size();
    if (length <= 1) {
        why = "no data";
        hr = E_FAIL;
    } else if (length > kMaxRecord) {
        why = "longer than a record";
    } else if (hartMode == 1) {
        // A 14-byte answer must hold 3 in byte 9 and the XOR of bytes 2 to 12 in byte 13; bytes 0
        // and 1 are outside the checksum.
        if (length < 11) why = "shorter than header and checksum";
        else if (answer[9] != length - 11) why = "byte count";
        else if (XorChecksum(answer.data() + 2, length - 3, 0) != answer[length - 1]) why = "checksum";
    } else {
        // Exactly 16 bytes still count as an error report, so an accepted answer of this mode has
        // at least one data byte.
        if (length <= 16) why = "error report of the comm unit";
        else if (answer[0] & 0x80) why = "failed transfer";
        else if (answer[15] != length - 16) why = "byte count";
    }
    if (reason) *reason = why ? why : "";
    return why ? hr : S_OK;
}

HRESULT CConvert::CutHeader(const CHartLink& link, SAFEARRAY* answer) {
    DumpTrace(1, nullptr, 0, "--> Start of function 'CConvert::CutHeader'\n");
    std::vector<BYTE> bytes;
    HRESULT hr = hart::ReadBytes(answer, bytes);
    if (FAILED(hr)) {
        hart::TraceComError("CConvert::CutHeader", hr, kConvertLocation, __LINE__);
        return hr;
    }
    DumpTrace(5, nullptr, 0, "CConvert::CutHeader: 1.Byte = %X , Telegrammlänge = %u \r\n",
              bytes.empty() ? 0u : unsigned(bytes[0]), bytes.empty() ? 0u : unsigned(bytes.size() - 1));
    DumpTrace(5, nullptr, 0, "%s\r\n", hart::HexBytes(bytes.data(), bytes.size()).c_str());
    const char* reason = "";
    hr = CheckAnswer(link.hartMode, bytes, &reason);
    if (hr == E_FAIL) {
        DumpTrace(4, kConvertLocation, __LINE__, "*** Error: Function 'CConvert::CutHeader': No data in array!\n");
        return hr;
    }
    if (FAILED(hr)) {
        hart::TraceRefused("CConvert::CutHeader", bytes, reason);
        return hr;
    }
    const size_t header = HeaderLength(link.hartMode);
    // Cannot wrap after CheckAnswer. A mode 1 answer of 14 bytes keeps 3; one of 11 bytes keeps 0,
    // so the copy is skipped and the array ends up with no elements.
    const size_t kept = bytes.size() - header - ChecksumLength(link.hartMode);
    SAFEARRAYBOUND bound{ULONG(kept), 0};
    // The resize sets the lower bound together with the count, so the array's own bound is read to
    // preserve it.
    hr = SafeArrayGetLBound(answer, 1, &bound.lLbound);
    if (SUCCEEDED(hr) && kept > 0) {
        void* data = nullptr;
        hr = SafeArrayAccessData(answer, &data);
        if (SUCCEEDED(hr)) {
            // The data must reach the front before the resize, which drops elements from the end.
            std::memcpy(data, bytes.data() + header, kept);
            // The resize below fails while the array is still locked by this access.
            SafeArrayUnaccessData(answer);
        }
    }
    if (SUCCEEDED(hr)) hr = SafeArrayRedim(answer, &bound);
    if (FAILED(hr)) {
        hart::TraceComError("CConvert::CutHeader", hr, kConvertLocation, __LINE__);
        return hr;
    }
    DumpTrace(1, nullptr, 0, "<-- End of function 'CConvert::CutHeader'\n");
    return S_OK;
}

void CConvert::Concatenate(SAFEARRAY** a, SAFEARRAY* b) {
    DumpTrace(1, nullptr, 0, "--> Start of function 'CConvert::Concatenate'\n");
    if (!a) _com_issue_error(E_POINTER);
    std::vector<BYTE> head;
    std::vector<BYTE> tail;
    // Both inputs are copied and the joined array is built before the old A is destroyed, so a
    // throw leaves A as it was.
    plat::com::Check(hart::ReadBytes(*a, head));
    plat::com::Check(hart::ReadBytes(b, tail));
    head.insert(head.end(), tail.begin(), tail.end());
    SAFEARRAY* joined = hart::NewByteArray(head);
    if (!joined) _com_issue_error(E_OUTOFMEMORY);
    if (*a) SafeArrayDestroy(*a);
    *a = joined;
    DumpTrace(1, nullptr, 0, "<-- End of function 'CConvert::Concatenate'\n");
}

// Only whole groups of three bytes are written: a byteCount of 7 fills six bytes and leaves the
// seventh untouched.
bool PackAscii(std::string_view text, size_t byteCount, BYTE* out) {
    if (byteCount > 12 || (byteCount > 0 && !out)) return false;
    size_t pos = 0;
    bool ended = false;
    // The next character to pack: blanks after the text's end or its first NUL.
    auto next = [&]() -> uint32_t {
        if (ended || pos >= text.size()) return ' ';
        char32_t c = plat::DecodeUtf8(text, pos);
        if (c == 0) {
            ended = true;
            return ' ';
        }
        // Only a to z are raised; any other character above 0x5F, such as an umlaut, becomes '?'.
        if (c >= 'a' && c <= 'z') c -= 'a' - 'A';
        return c >= 0x20 && c <= 0x5F ? uint32_t(c) : uint32_t('?');
    };
    for (size_t group = 0; group < byteCount / 3; ++group) {
        uint32_t value = 0;
        // Keeps the low six bits of each character, first character highest. "TIC1" gives 0x14,
        // 0x09, 0x03, 0x31, together 0x5090F1, stored as 0x50 0x90 0xF1.
        for (int i = 0; i < 4; ++i) value = (value << 6) | (next() & 0x3F);
        out[group * 3] = BYTE(value >> 16);
        out[group * 3 + 1] = BYTE(value >> 8);
        out[group * 3 + 2] = BYTE(value);
    }
    return true;
}

std::string UnpackAscii(const BYTE* bytes, size_t charCount, bool trim) {
    std::string text;
    for (size_t group = 0; group < charCount / 4; ++group) {
        // The caller must supply three bytes per four characters; a charCount that is no multiple
        // of 4 loses its remainder.
        const uint32_t value = (uint32_t(bytes[group * 3]) << 16) | (uint32_t(bytes[group * 3 + 1]) << 8) | bytes[group * 3 + 2];
        for (int shift = 18; shift >= 0; shift -= 6) {
            const uint32_t c = (value >> shift) & 0x3F;
            // Packing dropped bit 6, which is the inverse of bit 5 in the range 0x20 to 0x5F: 0x14
            // becomes 0x54 'T', while 0x31 stays '1'.
            text += char(c & 0x20 ? c : c | 0x40);
        }
    }
    // For a text of blanks only the search gives npos, and npos + 1 is 0, so the whole text is
    // erased.
    if (trim) text.erase(text.find_last_not_of(' ') + 1);
    return text;
}
