#pragma once
// The HART-over-DPV1 records: how a HART request becomes the record a comm unit takes, and how
// its answer record gives back the HART data field. Two layouts exist, chosen per station by
// its HART mode:
//
//   HART mode 1, request (L = 11 + n bytes, at DPV1 slot = module slot, index 211 + channel):
//     0 | preambles | 0x82 | long address (5) | command | n | data (n) | XOR of bytes 2..L-2
//   HART mode 0, request (L = 16 + n bytes, at DPV1 slot 250, index 0):
//     0x03 0x01 | L (2) | 0 0 | L-8 (2) | 0x82 | long address (5) | command | n | data (n)
//
// Multi-byte numbers are big-endian; a record is at most 64 bytes, so a request holds at most
// 53 data bytes in HART mode 1 and 48 in HART mode 0 (more is refused with E_INVALIDARG).
//
// An answer mirrors its request's layout, with the answer's delimiter 0x86 and the HART answer's
// data field (response code, field device status, answer data) in place of the request data:
//   HART mode 1: byte 0 holds the status in its low three bits (4 or 5 complete, 2 or 3 busy,
//     else failed); byte 9 = L - 11; the last byte is the XOR of bytes 2..L-2.
//   HART mode 0: bit 7 of byte 0 set marks a failed transfer; byte 15 = L - 16; an answer of 2
//     to 16 bytes is an error report of the comm unit.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "hartTunnel/SafeArray.h"

// What the layout takes from a station connection.
struct CHartLink {
    int hartMode = 0;  // 1 or 0
    BYTE preambles = 0;
    std::array<BYTE, 5> longAddress{};
};

class CConvert {
public:
    static constexpr WORD kHeaderWord = 0x0301;
    static constexpr BYTE kRequestDelimiter = 0x82;
    static constexpr BYTE kAnswerDelimiter = 0x86;
    static constexpr size_t kMaxRecord = 64;
    static constexpr BYTE kIdentifyCommand = 11;
    static constexpr size_t kTagLength = 8;

    // Header length of the mode's records (10 or 16) and its trailing checksum (1 or 0).
    static size_t HeaderLength(int hartMode) { return hartMode == 1 ? 10 : 16; }
    static size_t ChecksumLength(int hartMode) { return hartMode == 1 ? 1 : 0; }
    // The data bytes one record holds (53 or 48).
    static size_t MaxData(int hartMode) { return kMaxRecord - HeaderLength(hartMode) - ChecksumLength(hartMode); }

    // Builds the request record of the request data for the link's HART mode: bytes 0 and 1
    // (mode 1: 0 and the preamble count; mode 0: the header word, then the record length), the
    // data from the header's end, and in mode 1 the XOR of the data in the last byte; the other
    // header bytes stay 0 until the header fill. On success the request data array is destroyed
    // and set to null; a null array counts as empty. More data than one record holds, or an
    // array of another element type, gives E_INVALIDARG (traced at level 5 with the bytes) and
    // leaves the request data as it was.
    static HRESULT ConvertFrame(WORD headerWord, const CHartLink& link, SAFEARRAY** requestData, SAFEARRAY** record);
    // Cuts the header (and in mode 1 the checksum) off a complete answer in place, leaving the
    // HART data field. A null or empty answer, or one of one byte, gives E_FAIL; an answer that
    // is too short, too long or inconsistent with its layout gives FDT_E_COMM_FAIL; the answer
    // stays as it was then.
    static HRESULT CutHeader(const CHartLink& link, SAFEARRAY* answer);
    // Appends B's bytes to A (a null A becomes a new array); a failure throws _com_error.
    static void Concatenate(SAFEARRAY** a, SAFEARRAY* b);
    // The XOR of the bytes onto the initial value.
    static BYTE XorChecksum(const BYTE* bytes, size_t count, BYTE initial);

    // Writes the HART header of a request record in place: mode 1 bytes 0-9 (and the checksum
    // folded into the last byte), mode 0 bytes 4-15.
    static void WriteHartHeader(std::vector<BYTE>& record, const CHartLink& link, const std::array<BYTE, 5>& address,
                                BYTE command);
    // The identification request (command 11 to address 0, the tag packed into six bytes):
    // 17 bytes in mode 1, 22 in mode 0.
    static std::vector<BYTE> IdentificationRecord(const CHartLink& link, std::string_view tag);

    // Judges an answer record of the mode: S_OK when complete and consistent, E_FAIL for no
    // data, FDT_E_COMM_FAIL otherwise. `reason` names what failed.
    static HRESULT CheckAnswer(int hartMode, const std::vector<BYTE>& answer, const char** reason);
};

// HART packed ASCII: byteCount / 3 groups of four characters into three bytes each (byteCount at
// most 12). The text (UTF-8) is read up to its first NUL and padded with blanks; letters are
// upper-cased first, and characters outside 0x20..0x5F are packed as '?'. False when byteCount is
// over 12.
bool PackAscii(std::string_view text, size_t byteCount, BYTE* out);
// The inverse: charCount / 4 groups of three bytes give four characters each (0x00-0x1F become
// 0x40-0x5F); with trim, trailing blanks are removed.
std::string UnpackAscii(const BYTE* bytes, size_t charCount, bool trim);
