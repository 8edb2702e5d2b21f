// The comm unit's HART front: exact bytes of the identification in both record layouts (packed
// tag and checksums worked out by hand), busy and failed reads, data exchanges by long address,
// and the failure answers to what no device takes.
#include <gtest/gtest.h>

#include "tools/stationSim/StationSim.h"

namespace stationsim {
namespace {

// "PT-101" padded to eight characters, HART packed ASCII.
const Bytes kPackedTag = {0x41, 0x4B, 0x71, 0xC3, 0x18, 0x20};

// "PT-101" on slot 3, channel 1, long address 26 10 01 02 03.
HartSpec PressureDevice() {
    HartSpec device;
    device.slot = 3;
    device.channel = 1;
    device.tag = "PT-101";
    device.manufacturer = 0x26;
    device.deviceType = 0x10;
    device.deviceId = 0x010203;
    return device;
}

// Each exchange takes two steps on the same record: WriteRecord hands over the HART request, and
// ReadRecord of the same slot and index fetches the answer. The record is (3, 212) on station 1,
// since 211 + channel 1 = 212, and (250, 0) on station 2.
class HartFrontTest : public ::testing::Test {
protected:
    // Station 1 speaks HART mode 1 (ident 0x1710), station 2 mode 0 (0x0710); each has the
    // device "PT-101" (long address 26 10 01 02 03) on slot 3, channel 1.
    void SetUp() override {
        HartSpec device = PressureDevice();
        // Only the fixture's device has this answer; a test that installs a plain PressureDevice
        // with SetHartDevice loses it.
        device.answers[48] = {0x11, 0x22};
        for (uint8_t address : {1, 2}) {
            StationSpec st;
            st.address = address;
            st.ident = address == 1 ? 0x1710 : 0x0710;
            // In the field order of ModuleSpec: slot 3, type code 3101, four sections, width 1.
            st.modules = {{3, 3101, 4, 1}};
            st.hart = {device};
            ASSERT_TRUE(sim.AddStation(st));
        }
    }

    Simulator sim;
};

TEST_F(HartFrontTest, IdentifiesByTagInBothLayouts) {
    Bytes mode1 = {0x00, 0x05, 0x82, 0, 0, 0, 0, 0, 0x0B, 0x06};
    mode1.insert(mode1.end(), kPackedTag.begin(), kPackedTag.end());
    // The XOR of the bytes from 0x82 on, the two leading record bytes left out: 82, 0B, 06 and the
    // packed tag give 0F.
    mode1.push_back(0x0F);
    ASSERT_EQ(sim.WriteRecord(1, 3, 212, mode1).exception, 0);
    // The count 0x0E covers 14 bytes, from the two zeros after it to the device id 01 02 03. The
    // manufacturer appears as E6, which is 0x26 with the two top bits set. The last byte is again
    // the XOR from 0x86 on, 0x88.
    EXPECT_EQ(sim.ReadRecord(1, 3, 212).data,
              (Bytes{0x04, 0x05, 0x86, 0, 0, 0, 0, 0, 0x0B, 0x0E, 0x00, 0x00, 0xFE, 0xE6, 0x10, 0x05, 0x07, 0x01, 0x01,
                     0x01, 0x00, 0x01, 0x02, 0x03, 0x88}));

    // This layout has an 8-byte head with two lengths and no checksum at the end: 0x0016 = 22 for
    // the whole record and 0x000E = 14 for the frame from 0x82 on. The answer below follows the
    // same rule with 0x1E = 30 and 0x16 = 22.
    Bytes mode0 = {0x03, 0x01, 0x00, 0x16, 0x00, 0x00, 0x00, 0x0E, 0x82, 0, 0, 0, 0, 0, 0x0B, 0x06};
    mode0.insert(mode0.end(), kPackedTag.begin(), kPackedTag.end());
    ASSERT_EQ(sim.WriteRecord(2, 250, 0, mode0).exception, 0);
    EXPECT_EQ(sim.ReadRecord(2, 250, 0).data,
              (Bytes{0x03, 0x01, 0x00, 0x1E, 0x00, 0x00, 0x00, 0x16, 0x86, 0, 0, 0, 0, 0, 0x0B, 0x0E, 0x00, 0x00, 0xFE,
                     0xE6, 0x10, 0x05, 0x07, 0x01, 0x01, 0x01, 0x00, 0x01, 0x02, 0x03}));

    // The HART addresses of the other layout are no HART addresses there.
    EXPECT_EQ(sim.WriteRecord(1, 250, 0, mode0).exception, kIllegalDataAddress);
    EXPECT_EQ(sim.ReadRecord(2, 3, 212).exception, kIllegalDataAddress);
}

TEST_F(HartFrontTest, CommandsByLongAddressWithBusyAndFailedReads) {
    // Command 48 to 26 10 01 02 03 with two data bytes, mode 1: its configured answer.
    Bytes request = {0x00, 0x05, 0x82, 0x26, 0x10, 0x01, 0x02, 0x03, 48, 0x02, 0xAA, 0xBB};
    uint8_t x = 0;
    // Starts at 2 because the first two bytes belong to the record and not to the HART frame; the
    // result here is 0x97.
    for (size_t i = 2; i < request.size(); ++i) x ^= request[i];
    request.push_back(x);
    HartSpec device = PressureDevice();
    device.busyReads = 2;
    device.failedReads = 1;
    // Replaces the fixture's device on slot 3, channel 1, and with it the configured answer to
    // command 48, so the request's data are echoed below.
    ASSERT_TRUE(sim.SetHartDevice(1, device));
    ASSERT_EQ(sim.WriteRecord(1, 3, 212, request).exception, 0);
    // In this layout busy is a status in the record's first byte and the read itself succeeds. The
    // busy reads are used up before the failed one, so four reads give 2, 2, 0 and then the
    // answer.
    EXPECT_EQ(sim.ReadRecord(1, 3, 212).data[0], 0x02) << "busy";
    EXPECT_EQ(sim.ReadRecord(1, 3, 212).data[0], 0x02) << "busy";
    EXPECT_EQ(sim.ReadRecord(1, 3, 212).data[0], 0x00) << "failed";
    const Bytes answer = sim.ReadRecord(1, 3, 212).data;
    // Fourteen bytes are compared below and the fifteenth is the checksum. The count 0x04 is two
    // zero bytes plus the two echoed data bytes.
    ASSERT_EQ(answer.size(), 15u);
    EXPECT_EQ(Bytes(answer.begin(), answer.begin() + 14),
              (Bytes{0x04, 0x05, 0x86, 0x26, 0x10, 0x01, 0x02, 0x03, 48, 0x04, 0x00, 0x00, 0xAA, 0xBB}))
        << "no configured answer: the request's data come back";

    // Mode 0: busy is the DPV1 read's own answer.
    device.busyReads = 1;
    device.failedReads = 0;
    ASSERT_TRUE(sim.SetHartDevice(2, device));
    const Bytes mode0 = {0x03, 0x01, 0x00, 0x10, 0, 0, 0x00, 0x08, 0x82, 0x26, 0x10, 0x01, 0x02, 0x03, 48, 0x00};
    ASSERT_EQ(sim.WriteRecord(2, 250, 0, mode0).exception, 0);
    EXPECT_EQ(sim.ReadRecord(2, 250, 0).exception, kDeviceBusy);
    // The request has no data, so the answer's count is 2 for the two zero bytes alone; the frame
    // is 10 bytes (0x0A) and the record 18 (0x12).
    EXPECT_EQ(sim.ReadRecord(2, 250, 0).data,
              (Bytes{0x03, 0x01, 0x00, 0x12, 0, 0, 0x00, 0x0A, 0x86, 0x26, 0x10, 0x01, 0x02, 0x03, 48, 0x02, 0x00, 0x00}));
}

TEST_F(HartFrontTest, WhatNoDeviceTakesGetsAFailureAnswer) {
    // The last tag byte is 0x21 where the device's packed tag has 0x20. The checksum is worked out
    // over the changed bytes, so it fits and the tag alone is wrong.
    Bytes wrongTag = {0x00, 0x05, 0x82, 0, 0, 0, 0, 0, 0x0B, 0x06, 0x41, 0x4B, 0x71, 0xC3, 0x18, 0x21};
    uint8_t x = 0;
    for (size_t i = 2; i < wrongTag.size(); ++i) x ^= wrongTag[i];
    wrongTag.push_back(x);
    Bytes badChecksum = wrongTag;
    badChecksum.back() ^= 1;
    const Bytes tooShort = {0x00, 0x05, 0x82};
    for (const Bytes& request : {wrongTag, badChecksum, tooShort}) {
        // The write is accepted even for a request that no device can take; the failure shows only
        // in the read that follows.
        ASSERT_EQ(sim.WriteRecord(1, 3, 212, request).exception, 0);
        const Bytes answer = sim.ReadRecord(1, 3, 212).data;
        ASSERT_GE(answer.size(), 2u);
        EXPECT_EQ(answer[0] & 0x07, 0) << "failed transfer";
    }
    ASSERT_EQ(sim.WriteRecord(1, 3, 211, wrongTag).exception, 0) << "no device on channel 0";
    EXPECT_EQ(sim.ReadRecord(1, 3, 211).data[0] & 0x07, 0);
    // The head claims 0x20 = 32 bytes, but the record has 16.
    const Bytes mode0BadLength = {0x03, 0x01, 0x00, 0x20, 0, 0, 0x00, 0x08, 0x82, 0x26, 0x10, 0x01, 0x02, 0x03, 48, 0x00};
    ASSERT_EQ(sim.WriteRecord(2, 250, 0, mode0BadLength).exception, 0);
    const Bytes report = sim.ReadRecord(2, 250, 0).data;
    // A proper answer to this command would be 18 bytes long and start with 0x03, so it would meet
    // neither condition.
    EXPECT_TRUE(report.size() <= 16 || (report[0] & 0x80)) << "an error report of the comm unit";
}

// A hart line joins the station line above it, and its address gives manufacturer, device type and
// device id in hexadecimal, separated by dots.
TEST(HartDescription, HartLinesBelongToTheirStation) {
    std::string error;
    const auto stations = ParseDescription(
        "station 4 ident 0710\n"
        "module 3 3101\n"
        "hart 3 1 PT-101 address 26.10.010203 busy 2 fail 1\n"
        "hart 3 2 FT-7\n",
        error);
    ASSERT_TRUE(stations.has_value()) << error;
    const StationSpec& st = (*stations)[0];
    EXPECT_EQ(st.ident, 0x0710);
    ASSERT_EQ(st.hart.size(), 2u);
    EXPECT_EQ(st.hart[0].slot, 3);
    EXPECT_EQ(st.hart[0].channel, 1);
    EXPECT_EQ(st.hart[0].tag, "PT-101");
    EXPECT_EQ(st.hart[0].manufacturer, 0x26);
    EXPECT_EQ(st.hart[0].deviceType, 0x10);
    EXPECT_EQ(st.hart[0].deviceId, 0x010203u);
    EXPECT_EQ(st.hart[0].busyReads, 2);
    EXPECT_EQ(st.hart[0].failedReads, 1);
    EXPECT_EQ(st.hart[1].tag, "FT-7");
    // In order: slot 0, channel 4, a tag of ten characters, a hart line before any station,
    // manufacturer 0x40, which needs more than 6 bits, and an ident of five digits.
    for (const char* bad : {"station 1\nhart 0 1 T\n", "station 1\nhart 3 4 T\n", "station 1\nhart 3 1 TOOLONGTAG\n",
                            "hart 3 1 T\n", "station 1\nhart 3 1 T address 40.10.1\n", "station 1 ident 10000\n"}) {
        EXPECT_FALSE(ParseDescription(bad, error).has_value()) << bad;
    }
}

}  // namespace
}  // namespace stationsim
