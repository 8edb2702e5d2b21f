/*
 * Builds the request frames of three function codes and judges what comes back. The builders check
 * the capacity, fill the frame and append the CRC; a return of 0 means nothing was written. On the
 * receiving side ExpectedResponseLength tells from the first bytes where a response ends, and
 * CheckResponse compares the complete frame with its request. Both look up the function code in
 * the kCodecs table, so the length rule and the content check of a function stay together. No
 * state is kept between calls.
 */
#include "comm/ModbusFrame.h"

#include <algorithm>
#include <cstring>

#include "platform/serial/Crc16.h"

namespace comm {
namespace {

// Slot and index take the place of the 16-bit record number, slot in the high byte. The byte count
// is passed in because a write also counts its data.
void PutHeader(BYTE* out, BYTE unit, BYTE function, BYTE byteCount, BYTE slot, BYTE index, int words) {
    out[0] = unit;
    out[1] = function;
    out[2] = byteCount;
    out[3] = kReferenceType;
    out[4] = BYTE(kFileNumber >> 8);
    out[5] = BYTE(kFileNumber & 0xFF);
    out[6] = slot;
    out[7] = index;
    out[8] = BYTE((words >> 8) & 0xFF);
    out[9] = BYTE(words & 0xFF);
}

// One codec per function code of a request.
struct Codec {
    BYTE function;
    // The length of its (non-exception) response from the bytes that have arrived; 0: unknown.
    size_t (*responseLength)(const BYTE* partial, size_t count);
    // Judges a complete response of the right unit, function, length rule and CRC.
    Verdict (*check)(const BYTE* request, size_t requestLength, const BYTE* response, size_t count);
};

// Three bytes precede the counted ones and two CRC bytes follow, hence + 5. Until the count byte
// itself has arrived the length is unknown.
size_t ByteCountRule(const BYTE* partial, size_t count) { return count >= 3 ? size_t(partial[2]) + 5 : 0; }
size_t FixedEight(const BYTE*, size_t) { return kWriteRegisterFrame; }

Verdict CheckRead(const BYTE* request, size_t, const BYTE* response, size_t count) {
    const size_t words = size_t(RequestedWords(request));
    // For 16 words the answer has 39 bytes: byte 2 holds 34, byte 3 holds 33 (the reference type
    // and 32 data bytes), and the data start at offset 5.
    if (count != 2 * words + 7 || response[2] != 2 * words + 2) return Verdict::kWrongLength;
    if (response[3] != 2 * words + 1 || response[4] != kReferenceType) return Verdict::kWrongContent;
    return Verdict::kAnswer;
}

// Write File Record and Write Single Register are answered by an echo of the request.
Verdict CheckEcho(const BYTE* request, size_t requestLength, const BYTE* response, size_t count) {
    // Both lengths include the CRC. The comparison below leaves out the unit and the two CRC
    // bytes, since another unit number also changes the CRC.
    if (count != requestLength) return Verdict::kWrongLength;
    // The unit was checked already (unit 0 of the search may be answered by any unit).
    return std::memcmp(request + 1, response + 1, requestLength - 3) == 0 ? Verdict::kAnswer : Verdict::kWrongContent;
}

// A further function code needs its row here; without one CheckResponse gives kWrongFunction even
// to a matching non-exception response.
const Codec kCodecs[] = {
    {kFcReadFileRecord, &ByteCountRule, &CheckRead},
    {kFcWriteFileRecord, &ByteCountRule, &CheckEcho},
    {kFcWriteSingleRegister, &FixedEight, &CheckEcho},
};

const Codec* FindCodec(BYTE function) {
    for (const Codec& c : kCodecs) {
        if (c.function == function) return &c;
    }
    return nullptr;
}

}  // namespace

WORD CalcCrc16(const BYTE* data, size_t count) {
    // The swap puts the byte that Modbus sends first into the high half: 0x1234 becomes 0x3412,
    // ready to be stored high byte first.
    const uint16_t crc = plat::serial::Crc16Modbus(data, count);
    return WORD(((crc & 0xFF) << 8) | (crc >> 8));
}

// Gives the number of words to read for slot s and index i, where L is the wished length in the
// record's own unit (words, bytes or word pairs) and 0 asks for the default. For slots 0 to 49 the
// index alone decides and L is ignored. An unknown combination gives 0.
int RecordLengthWords(int s, int i, int L) {
    if (s >= 0 && s <= 49) {
        if (i >= 0 && i <= 13) return 32;
        if (i >= 21 && i <= 25) return 16;
        if (i == 42 || i == 44 || i == 47 || i == 48 || i == 107 || i == 108) return 2;
        if (i >= 101 && i <= 106) return 1;
        return 0;
    }
    switch (s) {
        case 101:
        case 102:
        case 105:
        case 106:  // one word per slot
            // Index 49 is the comm unit's own word: one word, not none.
            if (L == 0) return i <= 24 ? 24 : std::max(1, 49 - i);
            // A wish that runs past the end is cut, not refused: index 45 with L = 10 gives 4
            // words, index 0 with L = 40 gives 32.
            return L <= 32 && i <= 49 - L ? L : std::min(49 - i, 32);
        case 103:
        case 104:  // one byte per slot
            // Bytes are rounded up to whole words for a wish that fits: L = 5 at index 0 gives 3
            // words. Without a wish index 0 gives 25.
            return L != 0 && L < 49 - i ? (L + 1) / 2 : (50 - i) / 2;
        case 107:
        case 108:  // two words per slot
            if (L == 0) return i <= 32 ? 32 : 2 * (49 - i);
            // L counts pairs here, so 16 of them already fill the 32-word limit; index 40 with L =
            // 20 is cut to 2 x 9 = 18 words.
            return L <= 16 && i <= 49 - L ? 2 * L : std::min(2 * (49 - i), 32);
        case 131:
        case 132:  // bytes
            if (L == 0) return 1;
            // L = 5 at index 0 gives 3 words and L = 100 is held at 32. Near the end the index
            // limits it: index 240 with L = 10 gives 5 / 2 = 2.
            return L < 244 - i ? std::min((L + 1) / 2, 32) : std::min((245 - i) / 2, 32);
        case 141:
        case 142:
            return 8;
        case 200:
            return i == 0 ? 2 : 0;
        default:
            break;
    }
    if ((s >= 121 && s <= 130) || s == 133) return 32;
    return 0;
}

size_t BuildReadRecord(BYTE* out, size_t capacity, BYTE unit, BYTE slot, BYTE index, int words) {
    if (capacity < kRecordRequestHeader + 2) return 0;
    // The 7 counts the bytes after the count byte: reference type, file number, record number and
    // word count.
    PutHeader(out, unit, kFcReadFileRecord, 7, slot, index, words);
    plat::serial::AppendCrc16(out, kRecordRequestHeader);
    return kRecordRequestHeader + 2;
}

size_t BuildWriteRecord(BYTE* out, size_t capacity, BYTE unit, BYTE slot, BYTE index, const BYTE* data,
                        size_t count) {
    // Records hold whole words, so an odd count gets one 0xFF filler: 3 data bytes go out as 4,
    // with a word count of 2 and a byte count of 11.
    const size_t padded = count + (count & 1);
    const int words = int(padded / 2);
    if (words > kMaxWriteWords || capacity < kRecordRequestHeader + padded + 2) return 0;
    PutHeader(out, unit, kFcWriteFileRecord, BYTE(7 + padded), slot, index, words);
    // With a count of 0 the data pointer is not touched, so it may be null then.
    if (count > 0) std::memcpy(out + kRecordRequestHeader, data, count);
    if (padded != count) out[kRecordRequestHeader + count] = 0xFF;
    plat::serial::AppendCrc16(out, kRecordRequestHeader + padded);
    return kRecordRequestHeader + padded + 2;
}

size_t BuildWriteRegister(BYTE* out, size_t capacity, BYTE unit, WORD reg, WORD value) {
    if (capacity < kWriteRegisterFrame) return 0;
    const BYTE frame[6] = {unit, kFcWriteSingleRegister, BYTE(reg >> 8), BYTE(reg & 0xFF), BYTE(value >> 8),
                           BYTE(value & 0xFF)};
    std::memcpy(out, frame, sizeof frame);
    plat::serial::AppendCrc16(out, sizeof frame);
    return kWriteRegisterFrame;
}

const char* VerdictName(Verdict verdict) {
    switch (verdict) {
        case Verdict::kAnswer:
            return "answer";
        case Verdict::kException:
            return "exception response";
        case Verdict::kTooShort:
            return "frame too short";
        case Verdict::kTooLong:
            return "frame too long";
        case Verdict::kBadCrc:
            return "CRC error";
        case Verdict::kWrongUnit:
            return "answer from another unit";
        case Verdict::kWrongFunction:
            return "answer of another function";
        case Verdict::kWrongLength:
            return "wrong length";
        case Verdict::kWrongContent:
            return "wrong reference type or echo";
    }
    return "?";
}

size_t ExpectedResponseLength(const BYTE* partial, size_t count) {
    if (count < 2) return 0;
    // The exception bit is tested before the table, because an exception frame has its own fixed
    // length whatever the function.
    if ((partial[1] & kExceptionBit) != 0) return kExceptionFrame;
    const Codec* codec = FindCodec(partial[1]);
    // A function we never ask for: the common byte-count rule tells where it ends.
    return codec != nullptr ? codec->responseLength(partial, count) : ByteCountRule(partial, count);
}

Verdict CheckResponse(const BYTE* request, size_t requestLength, const BYTE* response, size_t count) {
    if (count < kExceptionFrame) return Verdict::kTooShort;
    // The length is settled before the CRC, which is taken from the end of the frame. The CRC in
    // turn comes before unit and function, so that a damaged byte is reported as a CRC error and
    // not as an answer from another unit.
    const size_t expected = ExpectedResponseLength(response, count);
    if (count > kMaxFrame || (expected != 0 && count > expected)) return Verdict::kTooLong;
    if (count < expected) return Verdict::kTooShort;
    if (!plat::serial::HasValidCrc16(response, count)) return Verdict::kBadCrc;
    // Unit 0 (the station search) may be answered by any unit.
    if (request[0] != 0 && response[0] != request[0]) return Verdict::kWrongUnit;
    // An exception counts only for the function asked: a request with function 20 is refused with
    // 148. Any other code with the bit set ends as kWrongFunction.
    if (response[1] == (request[1] | kExceptionBit)) return Verdict::kException;
    const Codec* codec = FindCodec(request[1]);
    if (codec == nullptr || response[1] != request[1]) return Verdict::kWrongFunction;
    return codec->check(request, requestLength, response, count);
}

// Valid for file record requests only, with at least 10 bytes present; a register write is 8 bytes
// long and has no word count.
int RequestedWords(const BYTE* request) { return BigEndianWord(request + 8); }

}  // namespace comm
