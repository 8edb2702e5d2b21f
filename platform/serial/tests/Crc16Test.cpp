/*
 * Checks the CRC against known frames, then shows that a flipped bit in a frame or in its CRC is
 * noticed.
 */
#include "platform/serial/Crc16.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct CrcCase {
    std::vector<uint8_t> frame;  // request without its CRC
    uint8_t lo, hi;              // the two CRC bytes in line order
};

// Known frames: the check value of the standard ("123456789" -> 0x4B37) and common requests.
const CrcCase kCases[] = {
    {{'1', '2', '3', '4', '5', '6', '7', '8', '9'}, 0x37, 0x4B},
    {{0x01, 0x03, 0x00, 0x00, 0x00, 0x0A}, 0xC5, 0xCD},
    {{0x11, 0x03, 0x00, 0x6B, 0x00, 0x03}, 0x76, 0x87},
    {{}, 0xFF, 0xFF},
};

TEST(Crc16Test, KnownFramesGiveTheirCrcLowByteFirst) {
    for (const CrcCase& c : kCases) {
        std::vector<uint8_t> buf = c.frame;
        // AppendCrc16 writes behind the frame, so the two bytes must exist first.
        buf.resize(buf.size() + 2);
        plat::serial::AppendCrc16(buf.data(), c.frame.size());
        EXPECT_EQ(buf[c.frame.size()], c.lo);
        EXPECT_EQ(buf[c.frame.size() + 1], c.hi);
        // The empty frame is exempt: with its CRC it has 2 bytes, below the 3 that HasValidCrc16
        // requires.
        EXPECT_TRUE(plat::serial::HasValidCrc16(buf.data(), buf.size()) || c.frame.empty());
    }
}

TEST(Crc16Test, AChangeInAnyByteOrTheCrcIsDetected) {
    std::vector<uint8_t> buf = {0x05, 0x14, 0x07, 0x06, 0x30, 0x01, 0x03, 0x7A, 0x00, 0x20, 0, 0};
    // The two trailing zeros only make room; the CRC covers the first ten bytes.
    plat::serial::AppendCrc16(buf.data(), 10);
    ASSERT_TRUE(plat::serial::HasValidCrc16(buf.data(), buf.size()));
    for (size_t i = 0; i < buf.size(); ++i) {
        std::vector<uint8_t> bad = buf;
        // Indexes 10 and 11 hit the CRC itself.
        bad[i] ^= 0x01;
        EXPECT_FALSE(plat::serial::HasValidCrc16(bad.data(), bad.size())) << "byte " << i;
    }
    EXPECT_FALSE(plat::serial::HasValidCrc16(buf.data(), 2));
}

}  // namespace
