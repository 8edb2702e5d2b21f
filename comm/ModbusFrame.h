#pragma once
// Modbus RTU frames of the service bus: the data records of a comm unit travel as file records
// (Read File Record 20, Write File Record 21, file 0x3001, record number slot x 256 + index,
// reference type 6); function 6 (Write Single Register) is answered as an echo.
//
// One codec per function: how long its response is (from what has arrived so far) and whether
// a complete response answers the request. The transport checks the CRC and the unit address;
// the function, the exception, the length and the echo are checked here.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/base/Types.h"

namespace comm {

constexpr BYTE kFcWriteSingleRegister = 6;
constexpr BYTE kFcReadFileRecord = 20;
constexpr BYTE kFcWriteFileRecord = 21;
constexpr BYTE kExceptionBit = 0x80;
constexpr BYTE kReferenceType = 6;
constexpr WORD kFileNumber = 0x3001;

// The longest frame the length rule can describe: byte 2 (at most 255) + 5.
constexpr size_t kMaxFrame = 260;
// An exception response: unit, function | 0x80, exception code, CRC.
constexpr size_t kExceptionFrame = 5;
constexpr size_t kWriteRegisterFrame = 8;
// A read request, and a write request before its data.
constexpr size_t kRecordRequestHeader = 10;
// Words one record can carry in a write (byte 2 = 7 + 2w must fit in a byte).
constexpr int kMaxWriteWords = 124;

// CRC-16/MODBUS with the byte sent first in the high byte: callers store result >> 8, then
// result & 0xFF.
WORD CalcCrc16(const BYTE* data, size_t count);

// The record length in words that a read of (slot, index) asks for; `length` is the caller's
// wish (0 = default), its unit depends on the slot (words, bytes or slots).
int RecordLengthWords(int slot, int index, int length);

// Builds a read (Read File Record) of `words` words into `out`; answers its length (12).
size_t BuildReadRecord(BYTE* out, size_t capacity, BYTE unit, BYTE slot, BYTE index, int words);
// Builds a write (Write File Record) of the data, padded with one 0xFF to an even count;
// answers its length (12 + 2w), 0 when it does not fit the capacity or one record.
size_t BuildWriteRecord(BYTE* out, size_t capacity, BYTE unit, BYTE slot, BYTE index, const BYTE* data, size_t count);
// Builds a Write Single Register request (8 bytes).
size_t BuildWriteRegister(BYTE* out, size_t capacity, BYTE unit, WORD reg, WORD value);

// What a response says about its request.
enum class Verdict {
    kAnswer,         // the answer to the request
    kException,      // a valid exception response to the request's function
    kTooShort,       // fewer bytes than any response (noise, a truncated frame)
    kTooLong,        // more bytes than its length rule allows
    kBadCrc,         // the CRC does not match
    kWrongUnit,      // another unit answered
    kWrongFunction,  // the answer of another function
    kWrongLength,    // not the length the request asks for
    kWrongContent,   // a wrong reference type or echo
};
const char* VerdictName(Verdict verdict);

// The total length of a response of which `count` bytes have arrived: from its function byte
// (exception 5, function 6 8, functions 20 and 21 byte 2 + 5); 0 while not known yet.
size_t ExpectedResponseLength(const BYTE* partial, size_t count);

// Judges a complete response to a request (both with their CRC). A request to unit 0 (the
// station search) may be answered by any unit.
Verdict CheckResponse(const BYTE* request, size_t requestLength, const BYTE* response, size_t count);

// The words a read request asks for (bytes 8 and 9).
int RequestedWords(const BYTE* request);

}  // namespace comm
