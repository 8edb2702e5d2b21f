// The frames of the service bus: the record-length table, requests and the CRC checked against
// pymodbus, and every kind of response judged against its request, truncated and over-long
// frames included.

#include "comm/ModbusFrame.h"

#include <gtest/gtest.h>

#include <sstream>

#include "comm/tests/CommTestSupport.h"

namespace {

using commtest::Bytes;
using commtest::Hex;
using commtest::ToHex;
using commtest::WithCrc;

// words is the expected result. A length of 0 asks for the record's full size, and what length
// counts depends on the slot.
struct LengthCase {
    int slot, index, length, words;
};

TEST(ModbusFrameTest, RecordLengthFollowsTheTableBySlot) {
    // Sections with data per slot run from the index to slot 48 and stop at 32 words. Section 102
    // from index 25 gives 49 - 25 = 24 words. Section 106 from index 40 has 9 left, although 10
    // were asked. Section 103 packs two slots into a word, so 5 slots take 3 words. Section 107
    // uses two words per slot, so index 40 gives 18.
    const LengthCase cases[] = {
        // module and comm-unit sections
        {0, 0, 0, 32},
        {5, 13, 0, 32},
        {5, 14, 0, 0},
        {5, 21, 0, 16},
        {5, 25, 0, 16},
        {0, 42, 0, 2},
        {0, 48, 0, 2},
        {0, 49, 0, 0},
        {3, 101, 0, 1},
        {3, 106, 0, 1},
        {3, 107, 0, 2},
        {60, 0, 0, 0},
        // one word per slot
        {102, 25, 0, 24},
        {102, 49, 0, 1},  // the comm unit's status word
        {101, 48, 0, 1},
        {102, 24, 0, 24},
        {101, 30, 0, 19},
        {105, 1, 4, 4},
        {106, 40, 10, 9},
        {101, 1, 33, 32},
        // one byte per slot
        {103, 1, 5, 3},
        {104, 1, 0, 24},
        {103, 45, 10, 2},
        // two words per slot
        {107, 40, 0, 18},
        {107, 1, 0, 32},
        {108, 1, 16, 32},
        {108, 40, 5, 10},
        {107, 45, 16, 8},
        // command and status blocks, error code, configuration
        {131, 1, 0, 1},
        {131, 1, 3, 2},
        {151, 1, 0, 0},
        {132, 240, 10, 2},
        {141, 0, 0, 8},
        {142, 3, 0, 8},
        {123, 0, 0, 32},
        {133, 7, 0, 32},
        {200, 0, 0, 2},
        {200, 1, 0, 0},
        {201, 0, 0, 0},
        {115, 0, 0, 0},
    };
    for (const LengthCase& c : cases) {
        EXPECT_EQ(comm::RecordLengthWords(c.slot, c.index, c.length), c.words)
            << "slot " << c.slot << " index " << c.index << " length " << c.length;
    }
}

TEST(ModbusFrameTest, CrcIsReturnedWithTheFirstSentByteHigh) {
    const Bytes frame = Hex("01 03 00 00 00 0A");
    // On the line the CRC bytes follow as C5 and then CD, so the returned value reads in sending
    // order.
    EXPECT_EQ(comm::CalcCrc16(frame.data(), frame.size()), 0xC5CD);
}

// The requests we build, byte for byte the same as pymodbus builds them.
TEST(ModbusFrameTest, RequestsMatchWhatPymodbusBuilds) {
    // words counts only for reads. For writes the length comes from data.
    struct Request {
        int unit, slot, index, words;
        Bytes data;  // write when not empty
    };
    const Request requests[] = {
        {5, 102, 25, 24, {}},
        {1, 0, 0, 32, {}},
        {0x85, 141, 0, 8, {}},
        {0, 101, 1, 1, {}},
        {120, 131, 1, 0, Hex("00 f5")},
        {3, 0, 49, 0, Hex("00 24")},
        {7, 4, 2, 0, Hex("01 02 03 04 05")},
    };
    // One script line is written for each frame added to ours, in the same order, so results can
    // be compared by position.
    std::ostringstream in;
    std::vector<Bytes> ours;
    for (const Request& r : requests) {
        uint8_t buf[300];
        size_t n = 0;
        if (r.data.empty()) {
            // The script takes one reference number where our builder takes slot and index: 102 x
            // 256 + 25 = 26137.
            n = comm::BuildReadRecord(buf, sizeof buf, uint8_t(r.unit), uint8_t(r.slot), uint8_t(r.index), r.words);
            in << "read " << r.unit << " " << comm::kFileNumber << " " << r.slot * 256 + r.index << " " << r.words << "\n";
        } else {
            n = comm::BuildWriteRecord(buf, sizeof buf, uint8_t(r.unit), uint8_t(r.slot), uint8_t(r.index), r.data.data(),
                                       r.data.size());
            Bytes padded = r.data;
            // Our builder fills up an odd write with 0xFF by itself. The script must be given the
            // same filled data, or the five-byte case would differ.
            if (padded.size() % 2 != 0) padded.push_back(0xFF);
            in << "write " << r.unit << " " << comm::kFileNumber << " " << r.slot * 256 + r.index << " " << ToHex(padded)
               << "\n";
        }
        ASSERT_GT(n, 0u);
        ours.emplace_back(buf, buf + n);
    }
    uint8_t reg[8];
    // The script line below has the same values in decimal: 0x0102 is 258 and 0xF1F2 is 61938.
    ASSERT_EQ(comm::BuildWriteRegister(reg, sizeof reg, 9, 0x0102, 0xF1F2), 8u);
    ours.emplace_back(reg, reg + 8);
    in << "reg 9 258 61938\n";

    const std::vector<std::string> theirs = commtest::RunPython("pymodbus_frames.py", in.str());
    // The counts are compared first, since a script that failed would return fewer lines than the
    // loop reads.
    ASSERT_EQ(theirs.size(), ours.size());
    for (size_t i = 0; i < ours.size(); ++i) EXPECT_EQ(ToHex(ours[i]), theirs[i]) << "request " << i;
}

TEST(ModbusFrameTest, AnOddWriteIsPaddedAndATooLongOneRefused) {
    uint8_t buf[300];
    const Bytes five = Hex("01 02 03 04 05");
    // Five bytes become six: 3 leading bytes + 7 header bytes + 6 data bytes + 2 CRC bytes = 18.
    ASSERT_EQ(comm::BuildWriteRecord(buf, sizeof buf, 2, 4, 1, five.data(), five.size()), 18u);
    EXPECT_EQ(buf[2], 13);  // 7 + 2 x 3
    EXPECT_EQ(buf[8], 0);
    // The header counts words, so the filled-up length 6 appears as 3.
    EXPECT_EQ(buf[9], 3);
    // Data starts at byte 10, so the five bytes end at 14 and the filler follows them.
    EXPECT_EQ(buf[15], 0xFF);
    // The size is one byte over the limit, the smallest write that has to be refused.
    const Bytes big(2 * comm::kMaxWriteWords + 1, 0x11);
    EXPECT_EQ(comm::BuildWriteRecord(buf, sizeof buf, 2, 4, 1, big.data(), big.size()), 0u);
    // The same write needs 18 bytes, so a buffer of 12 gives 0 instead of a cut frame.
    EXPECT_EQ(comm::BuildWriteRecord(buf, 12, 2, 4, 1, five.data(), five.size()), 0u);
}

// A request and a response are judged as a pair, because the same response can be right for one
// request and wrong for another.
struct VerdictCase {
    const char* what;
    Bytes request;
    Bytes response;
    comm::Verdict verdict;
};

Bytes Read(uint8_t unit, uint8_t slot, uint8_t index, int words) {
    uint8_t buf[12];
    comm::BuildReadRecord(buf, sizeof buf, unit, slot, index, words);
    // A read request has a fixed size: 3 leading bytes, 7 header bytes and 2 CRC bytes.
    return Bytes(buf, buf + 12);
}

Bytes Write(uint8_t unit, uint8_t slot, uint8_t index, const Bytes& data) {
    uint8_t buf[300];
    const size_t n = comm::BuildWriteRecord(buf, sizeof buf, unit, slot, index, data.data(), data.size());
    return Bytes(buf, buf + n);
}

Bytes Cut(Bytes b, size_t n) {
    // The CRC is cut off or left as it was, so a case that needs a valid frame must pass the
    // result through WithCrc.
    b.resize(n);
    return b;
}

Bytes Flip(Bytes b, size_t at) {
    // One changed bit makes the old CRC wrong, which is just what the bad-CRC cases need.
    b[at] ^= 0x01;
    return b;
}

Bytes Append(Bytes b, const Bytes& more) {
    b.insert(b.end(), more.begin(), more.end());
    return b;
}

TEST(ModbusFrameTest, ResponsesAreJudgedAgainstTheirRequest) {
    const Bytes read2 = Read(5, 200, 0, 2);
    // The frame has 5 + 4 + 2 = 11 bytes, so cutting it to 9 leaves it two short of its announced
    // length.
    const Bytes answer2 = commtest::ReadAnswer(5, Hex("00 00 80 01"));
    const Bytes write1 = Write(5, 131, 1, Hex("00 05"));
    uint8_t reg[8];
    comm::BuildWriteRegister(reg, sizeof reg, 5, 7, 9);
    const Bytes reg6(reg, reg + 8);
    // Cases about unit, function, length or content carry a valid CRC, since otherwise they would
    // end as kBadCrc. The wrong echo changes data byte 11, drops the old CRC and gets a new one.
    // An exception has the function code plus 0x80: 0x94 belongs to read function 0x14, while 0x86
    // belongs to function 6 and does not fit a read. A request to unit 0 accepts an answer from
    // another address.
    const VerdictCase cases[] = {
        {"read answered", read2, answer2, comm::Verdict::kAnswer},
        {"unit 0 answered by unit 9", Read(0, 200, 0, 2), commtest::ReadAnswer(9, Hex("00 00 00 00")),
         comm::Verdict::kAnswer},
        {"unit 0 answered as unit 0", Read(0, 200, 0, 2), commtest::ReadAnswer(0, Hex("00 00 00 00")),
         comm::Verdict::kAnswer},
        {"write echoed", write1, write1, comm::Verdict::kAnswer},
        {"register echoed", reg6, reg6, comm::Verdict::kAnswer},
        {"exception", read2, WithCrc(Hex("05 94 02")), comm::Verdict::kException},
        {"single byte of noise", read2, Hex("00"), comm::Verdict::kTooShort},
        {"truncated read answer", read2, Cut(answer2, 9), comm::Verdict::kTooShort},
        {"over-long read answer", read2, Append(answer2, Hex("00")), comm::Verdict::kTooLong},
        {"bad CRC, last byte", read2, Flip(answer2, answer2.size() - 1), comm::Verdict::kBadCrc},
        {"bad CRC, data byte", read2, Flip(answer2, 6), comm::Verdict::kBadCrc},
        {"another unit", read2, commtest::ReadAnswer(6, Hex("00 00 80 01")), comm::Verdict::kWrongUnit},
        {"another function", read2, WithCrc(Hex("05 15 04 03 06 00 00")), comm::Verdict::kWrongFunction},
        {"exception of another function", read2, WithCrc(Hex("05 86 02")), comm::Verdict::kWrongFunction},
        {"fewer words than asked", read2, commtest::ReadAnswer(5, Hex("00 00")), comm::Verdict::kWrongLength},
        {"more words than asked", read2, commtest::ReadAnswer(5, Hex("00 00 00 00 00 00")),
         comm::Verdict::kWrongLength},
        {"wrong reference type", read2, WithCrc(Hex("05 14 06 05 07 00 00 80 01")), comm::Verdict::kWrongContent},
        {"wrong echo", write1, WithCrc(Cut(Flip(write1, 11), write1.size() - 2)), comm::Verdict::kWrongContent},
        {"echo of the register", reg6, WithCrc(Hex("05 06 00 07 00 08")), comm::Verdict::kWrongContent},
        {"longer than any frame", read2, Bytes(300, 0), comm::Verdict::kTooLong},
    };
    for (const VerdictCase& c : cases) {
        EXPECT_EQ(comm::CheckResponse(c.request.data(), c.request.size(), c.response.data(), c.response.size()),
                  c.verdict)
            << c.what;
    }
}

// Reads and record writes give their length in byte 2, so the total is 3 + count + 2: 0x0a gives
// 15 and 0xff gives 260. A register echo has 8 bytes and an exception 5, so two bytes are enough
// to know these. A result of 0 means more bytes are needed first.
TEST(ModbusFrameTest, ResponseLengthIsKnownByFunctionFromAPartialFrame) {
    const struct {
        Bytes partial;
        size_t length;
    } cases[] = {
        {Hex("05"), 0},
        {Hex("05 14"), 0},
        {Hex("05 14 0a"), 15},
        {Hex("05 15 09"), 14},
        {Hex("05 06"), 8},
        {Hex("05 94"), 5},
        {Hex("05 86"), 5},
        {Hex("05 14 ff"), 260},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(comm::ExpectedResponseLength(c.partial.data(), c.partial.size()), c.length) << ToHex(c.partial);
    }
}

// The answers pymodbus builds pass as answers; our read answer is the frame it builds too.
TEST(ModbusFrameTest, AnswersBuiltByPymodbusAreAccepted) {
    const std::vector<std::string> theirs =
        commtest::RunPython("pymodbus_frames.py", "readanswer 5 00008001\nexception 5 20 2\nreadanswer 0 aabb\n");
    // The entries are used by position below, so all three must be there.
    ASSERT_EQ(theirs.size(), 3u);
    // This ties the tests' own ReadAnswer helper to pymodbus, so cases built with it do not rest
    // on our own code alone.
    EXPECT_EQ(theirs[0], ToHex(commtest::ReadAnswer(5, Hex("00 00 80 01"))));
    const Bytes read2 = Read(5, 200, 0, 2);
    const Bytes answer = Hex(theirs[0]);
    EXPECT_EQ(comm::CheckResponse(read2.data(), read2.size(), answer.data(), answer.size()), comm::Verdict::kAnswer);
    const Bytes exception = Hex(theirs[1]);
    EXPECT_EQ(comm::CheckResponse(read2.data(), read2.size(), exception.data(), exception.size()),
              comm::Verdict::kException);
    // The request is for one word because the third answer carries two bytes, aa bb. Another count
    // would end as a wrong length.
    const Bytes read1 = Read(0, 102, 1, 1);
    const Bytes unit0 = Hex(theirs[2]);
    EXPECT_EQ(comm::CheckResponse(read1.data(), read1.size(), unit0.data(), unit0.size()), comm::Verdict::kAnswer);
}

}  // namespace
