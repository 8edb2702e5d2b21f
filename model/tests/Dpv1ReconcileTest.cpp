// The reconciliation of a redundant pair at the end of a whole-station download in Runswap mode,
// and the Runswap check before it, against a device whose status blocks (records 141 and 142)
// follow a script once the download's cold start has been written.

#include <algorithm>

#include "model/tests/Dpv1TestSupport.h"

namespace {

using dpv1test::Bytes;
using dpv1test::Dpv1Fixture;

Bytes Status(uint16_t word, uint16_t crc1, uint16_t version) {
    Bytes b(16, 0);
    b[0] = uint8_t(word >> 8);
    b[1] = uint8_t(word & 0xFF);
    b[2] = 0x40;
    b[12] = uint8_t(crc1 >> 8);
    b[13] = uint8_t(crc1 & 0xFF);
    b[14] = uint8_t(version >> 8);
    b[15] = uint8_t(version & 0xFF);
    return b;
}

Bytes Partner(uint16_t gateway, uint16_t counter, uint16_t crc2) {
    Bytes b(16, 0);
    b[2] = uint8_t(gateway >> 8);
    b[3] = uint8_t(gateway & 0xFF);
    b[5] = uint8_t(counter >> 8);
    b[6] = uint8_t(counter & 0xFF);
    b[12] = uint8_t(crc2 >> 8);
    b[13] = uint8_t(crc2 & 0xFF);
    return b;
}

// Accepts every write; records 141 and 142 give `before` until the cold start (18 or 34 to
// (0, 49), or 0x00F1 to 131/151), then the scripted blocks one per read, the last repeating.
class StatusDevice : public qz::testing::Dpv1Device {
public:
    HRESULT ReadRecord(int slot, int index, std::vector<uint8_t>& data) override {
        if (slot == 141 || slot == 142) {
            auto& script = slot == 141 ? after141 : after142;
            size_t& n = slot == 141 ? reads141 : reads142;
            if (!coldStarted || script.empty()) {
                data = slot == 141 ? before141 : before142;
            } else {
                data = script[std::min(n, script.size() - 1)];
                ++n;
            }
            return S_OK;
        }
        data.assign(64, 0);
        data[0] = uint8_t(slot);
        return index == 0 ? S_OK : FDT_E_COMM_SERVICE_NOT_EXECUTABLE;
    }
    HRESULT WriteRecord(int slot, int index, const std::vector<uint8_t>& data) override {
        const int word = data.size() == 2 ? (data[0] << 8) | data[1] : -1;
        if ((slot == 0 && index == 49 && (word == 18 || word == 34)) || ((slot == 131 || slot == 151) && word == 0xF1))
            coldStarted = true;
        return S_OK;
    }

    Bytes before141, before142 = Partner(0x0300, 0, 0);
    std::vector<Bytes> after141, after142;
    bool coldStarted = false;
    size_t reads141 = 0, reads142 = 0;
};

struct ReconcileCase {
    const char* name;
    int fwMajor;  // 5, or 6 (firmware-6 mode)
    std::vector<Bytes> after141, after142;
    HRESULT result;
    size_t reads141, reads142;  // after the cold start
    size_t crcChangedLines;
    bool timeoutLine;
};

class Dpv1ReconcileTest : public Dpv1Fixture, public ::testing::WithParamInterface<ReconcileCase> {
protected:
    // A redundant station (both comm units, coupler 1 in PROFIBUS line redundancy) in Runswap mode.
    void BuildRedundantStation(int fwMajor) {
        CModul0& unit = AddCommUnit(8105, 7);
        unit.SetRedundant(1);
        POSITION pos = nullptr;
        list.AddModulCopy(&unit, pos, FALSE)->SetIsRedundant(TRUE);
        list.SetFw5Mode(TRUE);
        if (fwMajor >= 6) list.SetAppModeBit9(TRUE);
        else list.SetFwMajor(5);
        device.before141 = Status(0x8000, 0x1111, fwMajor >= 6 ? 0x0610 : 0x0520);
        Channel().SetDevice(&device);
    }
    void TearDown() override {
        Channel().SetDevice(nullptr);
        Dpv1Fixture::TearDown();
    }
    StatusDevice device;
};

TEST_P(Dpv1ReconcileTest, AfterTheDownload) {
    const ReconcileCase& c = GetParam();
    BuildRedundantStation(c.fwMajor);
    ASSERT_EQ(list.GetHead()->GetBkParameter1()->GetBusMode() & 3, 3);
    device.after141 = c.after141;
    device.after142 = c.after142;
    EXPECT_EQ(list.DTMDownloadStation(nullptr, nullptr), c.result);
    EXPECT_TRUE(device.coldStarted);
    EXPECT_EQ(device.reads141, c.reads141);
    EXPECT_EQ(device.reads142, c.reads142);
    EXPECT_EQ(Traced(5, "CRC1 hat sich geändert"), c.crcChangedLines);
    EXPECT_EQ(Traced(5, "Parameterabgleich konnte binnen 40 Sekunden"), c.timeoutLine ? 1u : 0u);
    EXPECT_FALSE(Channel().IsConnected()) << "the disconnect runs whatever the result";
}

std::vector<Bytes> ChangingCrc1(uint16_t word = 0x8000) {
    std::vector<Bytes> blocks;
    for (uint16_t i = 0; i < 12; ++i) blocks.push_back(Status(word, uint16_t(0x2000 + i), 0x0520));
    return blocks;
}

// A reconciled pair whose CRC1 never settles and whose tenth settling read gives a block too
// short to be a status block.
std::vector<Bytes> ReconciledLastReadRefused() {
    std::vector<Bytes> blocks = ChangingCrc1(0xAC00);
    blocks[10] = Bytes(4, 0);
    return blocks;
}

INSTANTIATE_TEST_SUITE_P(
    Table, Dpv1ReconcileTest,
    ::testing::Values(
        // 0xAC00: no wait after CRC1 has settled (two equal readings).
        ReconcileCase{"Reconciled", 5, {Status(0xAC00, 0x2222, 0x0520)}, {}, S_OK, 3, 0, 0, false},
        // A reconciled pair ends with the last settling read's result, also when that read failed.
        ReconcileCase{"ReconciledLastReadFails", 5, ReconciledLastReadRefused(), {}, FDT_E_COMM_INVALID_LENGTH, 11, 0, 9, false},
        // ... and in firmware-6 mode at once.
        ReconcileCase{"ReconciledFw6", 6, {Status(0xAC00, 0x2222, 0x0610)}, {}, S_OK, 1, 0, 0, false},
        // A counter of 0 ends the wait while the checksums differ.
        ReconcileCase{"CounterZero", 5, {Status(0x8000, 0x2222, 0x0520)}, {Partner(0x0301, 0, 0x1111)}, E_FAIL, 3, 1, 0, true},
        // CRC2 reaches CRC1 on the third read of record 142.
        ReconcileCase{"Crc2Follows",
                      5,
                      {Status(0x8000, 0x2222, 0x0520)},
                      {Partner(0x0301, 2, 0x1111), Partner(0x0301, 1, 0x1111), Partner(0x030C, 0, 0x2222)},
                      S_OK,
                      3,
                      3,
                      0,
                      false},
        // CRC2 never follows: a read every 1.3 s (its 300 ms poll and the 1 s pause) until twice
        // the time-out (40 s) has passed since the wait began.
        ReconcileCase{"Crc2NeverFollows", 5, {Status(0x8000, 0x2222, 0x0520)}, {Partner(0x0301, 5, 0x1111)}, E_FAIL, 3, 32, 0, true},
        // A CRC1 that changes on every settling read: exactly ten settling reads.
        ReconcileCase{"Crc1NeverSettles", 5, ChangingCrc1(), {Partner(0x030C, 0, 0x200A)}, S_OK, 11, 1, 10, false},
        // Firmware 6: a broken redundancy link fails without reading record 142.
        ReconcileCase{"LinkBrokenFw6", 6, {Status(0xAD00, 0x2222, 0x0610)}, {}, E_FAIL, 1, 0, 0, false},
        // Firmware 6: the gateway reports the reconciliation done on the second read, then the
        // Runswap check passes.
        ReconcileCase{"GatewayFw6",
                      6,
                      {Status(0x8000, 0x2222, 0x0610)},
                      {Partner(0x0301, 3, 0), Partner(0x030C, 2, 0)},
                      S_OK,
                      3,
                      2,
                      0,
                      false},
        // The gateway never reports it: the same bound, of which the first 3 s are a pause.
        ReconcileCase{"GatewayNeverFw6", 6, {Status(0x8000, 0x2222, 0x0610)}, {Partner(0x0301, 3, 0)}, E_FAIL, 3, 30, 0, true}),
    [](const ::testing::TestParamInfo<ReconcileCase>& info) { return std::string(info.param.name); });

// The Runswap check by firmware version, status word and gateway status.
struct RunswapCase {
    const char* name;
    uint16_t version, status, gateway;
    HRESULT result;
    bool box;
    size_t reads142;
};

class Dpv1RunswapCheckTest : public Dpv1Fixture, public ::testing::WithParamInterface<RunswapCase> {};

TEST_P(Dpv1RunswapCheckTest, Check) {
    const RunswapCase& c = GetParam();
    AddCommUnit(8105, 7);
    ASSERT_EQ(list.DTMSyncConnect(7), S_OK);
    Channel().SetRecord(141, 0, Status(c.status, 0, c.version));
    Channel().SetRecord(142, 0, Partner(c.gateway, 0, 0));
    if (c.box) boxes.Answer(IDOK);
    EXPECT_EQ(list.CheckRunswapRequirements(), c.result);
    EXPECT_EQ(boxes.Count(), c.box ? 1u : 0u);
    if (c.box) {
        EXPECT_EQ(boxes.Last().type & 0xF, unsigned(MB_OK));
    }
    EXPECT_EQ(Count("ReadRequest 142/0"), c.reads142);
}

INSTANTIATE_TEST_SUITE_P(Table, Dpv1RunswapCheckTest,
                         ::testing::Values(RunswapCase{"StandbyBusError", 0x0606, 0x8000, 0x0000, E_FAIL, true, 1},
                                           RunswapCase{"StandbyBit8", 0x0606, 0x8000, 0x0100, S_OK, false, 1},
                                           RunswapCase{"StandbyBit9", 0x0606, 0x8000, 0x0200, S_OK, false, 1},
                                           RunswapCase{"Reconciled606", 0x0606, 0xAC00, 0x0000, S_OK, false, 0},
                                           RunswapCase{"LinkBroken607", 0x0607, 0xAD00, 0x0000, E_FAIL, false, 0},
                                           RunswapCase{"Running607", 0x0607, 0x8000, 0x0000, S_OK, false, 0}),
                         [](const ::testing::TestParamInfo<RunswapCase>& info) { return std::string(info.param.name); });

}  // namespace
