// The request handler: exact bytes of the answers to reads, writes, function 6, the
// exceptions, unit 0, every fault, and the effects of the download and service commands.
#include <gtest/gtest.h>

#include "tools/stationSim/StationSim.h"
#include "tools/stationSim/tests/SimTestSupport.h"

namespace stationsim {
namespace {

using test::ExceptionAnswer;
using test::Framed;
using test::Hex;
using test::ModuleSection;
using test::ReadAnswer;
using test::ReadRequest;
using test::WriteRequest;

// Station 5 (Qel, firmware 6.10) with a switch amplifier in slot 1 and a valve driver in slot
// 2; station 7 a redundant pair; station 9 of firmware 5.20.
class SimulatorTest : public ::testing::Test {
protected:
    // Each module entry gives slot, type code, number of sections and width in slots: {3, 1108, 9,
    // 2} is a 1108 in slot 3 with nine sections that also takes slot 4. The tests lean on these
    // values, on station 7 being the only one with a second unit (0x87), and on its reconcileReads
    // of 2. An ASSERT that fails here keeps the test body from running.
    void SetUp() override {
        StationSpec five;
        five.address = 5;
        five.modules = {{1, 1101, 3, 1}, {2, 2101, 4, 1}};
        ASSERT_TRUE(sim.AddStation(five));
        StationSpec seven;
        seven.address = 7;
        seven.redundant = true;
        seven.reconcileReads = 2;
        seven.modules = {{3, 1108, 9, 2}};
        ASSERT_TRUE(sim.AddStation(seven));
        StationSpec nine;
        nine.address = 9;
        nine.firmware = 0x0520;
        ASSERT_TRUE(sim.AddStation(nine));
    }

    // Goes through Handle(), so each call is journalled and may use up a queued fault. The late
    // flag of the answer is dropped; tests that need it call Handle() themselves.
    Bytes Ask(const Bytes& request) { return sim.Handle(request).bytes; }
    // The data of a successful one-record read (empty when the answer is not one).
    Bytes ReadData(uint8_t unit, int slot, int index, uint16_t words) {
        // Five bytes stand before the data (unit, function, byte count, group length, reference
        // type) and two CRC bytes after it, so 2 words make an answer of 11 bytes. The size is
        // tested first because a silent unit gives an empty answer, where a[1] would not exist.
        const Bytes a = Ask(ReadRequest(unit, slot, index, words));
        if (a.size() != size_t(words) * 2 + 7 || a[1] != 0x14) return {};
        return Bytes(a.begin() + 5, a.end() - 2);
    }

    // GoogleTest builds a new fixture for every test, so journal, command log, queued faults and
    // records start fresh each time.
    Simulator sim;
};

TEST_F(SimulatorTest, AnswersReadsWritesAndFunction6WithExactBytes) {
    // Type code 1101 in packed BCD is 0x11, 0x01, which section 0 holds in bytes 34 and 35.
    const Bytes slot1Section0 = ModuleSection(1, 0, 0x11, 0x01);
    const Bytes writeData = {0x00, 0x05};
    struct Case {
        const char* what;
        Bytes request;
        Bytes answer;
    } cases[] = {
        {"module section, 32 words", ReadRequest(5, 1, 0, 32), ReadAnswer(5, slot1Section0)},
        {"module section prefix, 2 words", ReadRequest(5, 1, 0, 2), ReadAnswer(5, {0x01, 0x00, 0x00, 0x00})},
        {"last section of slot 2", ReadRequest(5, 2, 3, 1), ReadAnswer(5, {0x02, 0x03})},
        {"type identifiers of slots 1 to 3", ReadRequest(5, 101, 1, 3), ReadAnswer(5, {0x11, 0x11, 0x21, 0x21, 0x00, 0x00})},
        {"status words 1 and 2", ReadRequest(5, 102, 1, 2), ReadAnswer(5, {0, 0, 0, 0})},
        {"global status of the active unit", ReadRequest(5, 102, 0, 1), ReadAnswer(5, {0x80, 0x00})},
        {"values, two words per slot", ReadRequest(5, 107, 47, 4), ReadAnswer(5, {0, 0, 0, 0, 0, 0, 0, 0})},
        {"error record, firmware 6", ReadRequest(5, 0, 48, 2), ReadAnswer(5, {0, 0, 0, 0})},
        {"error record, firmware 5", ReadRequest(9, 200, 0, 2), ReadAnswer(9, {0, 0, 0, 0})},
        {"unit 0 answers with its own address", ReadRequest(0, 2, 3, 1), ReadAnswer(5, {0x02, 0x03})},
        {"secondary unit of a pair", ReadRequest(0x87, 0, 1, 2), ReadAnswer(0x87, {0x00, 0x01, 0x87, 0x84})},
        {"flash of slot 3, sector 2, block 1", Framed({5, 0x14, 7, 6, 0x00, 0x03, 0x00, 144, 0, 1}), ReadAnswer(5, {0x93, 0x94})},
        {"write echoes the request", WriteRequest(5, 131, 1, writeData), WriteRequest(5, 131, 1, writeData)},
        {"write at unit 0 echoes with the address", WriteRequest(0, 131, 1, writeData), WriteRequest(5, 131, 1, writeData)},
        {"function 6 echo", Framed({5, 0x06, 0x00, 0x10, 0x12, 0x34}), Framed({5, 0x06, 0x00, 0x10, 0x12, 0x34})},
    };
    // The cases run in table order on one simulator, so the reads of the status words see the
    // state before the writes at the end of the table. Comparing hex text makes a failure show
    // both frames readably.
    for (const Case& c : cases) EXPECT_EQ(Hex(Ask(c.request)), Hex(c.answer)) << c.what;
}

// Most cases miss a limit by little: 11 words from slot 40 of a per-slot record would reach slot
// 50, one past the end. In the case of the overlong answer both groups are valid alone, but 32 and
// 96 words need 66 + 194 bytes with their group headers, more than the 256 bytes a Modbus RTU
// frame may have.
TEST_F(SimulatorTest, AnswersWhatItCannotServeWithTheExceptionADeviceGives) {
    struct Case {
        const char* what;
        Bytes request;
        uint8_t function;
        uint8_t code;
    } cases[] = {
        {"unknown record", ReadRequest(5, 1, 9, 1), 0x14, kIllegalDataAddress},
        {"empty slot", ReadRequest(5, 10, 0, 32), 0x14, kIllegalDataAddress},
        {"station record not served", ReadRequest(5, 103, 0, 1), 0x14, kIllegalDataAddress},
        {"length beyond the section", ReadRequest(5, 1, 0, 33), 0x14, kIllegalDataAddress},
        {"per-slot record past slot 49", ReadRequest(5, 101, 40, 11), 0x14, kIllegalDataAddress},
        {"zero words", ReadRequest(5, 1, 0, 0), 0x14, kIllegalDataValue},
        {"status block longer than 8 words", ReadRequest(5, 141, 0, 9), 0x14, kIllegalDataAddress},
        {"firmware-6 error record on firmware 5", ReadRequest(9, 0, 48, 2), 0x14, kIllegalDataAddress},
        {"old error record on firmware 6", ReadRequest(5, 200, 0, 2), 0x14, kIllegalDataAddress},
        {"other file", Framed({5, 0x14, 7, 6, 0x30, 0x02, 1, 0, 0, 1}), 0x14, kIllegalDataAddress},
        {"reference type 7", Framed({5, 0x14, 7, 7, 0x30, 0x01, 1, 0, 0, 1}), 0x14, kIllegalDataAddress},
        {"byte count not a multiple of 7", Framed({5, 0x14, 8, 6, 0x30, 0x01, 1, 0, 0, 1, 0}), 0x14, kIllegalDataValue},
        {"byte count longer than the frame", Framed({5, 0x14, 14, 6, 0x30, 0x01, 1, 0, 0, 1}), 0x14, kIllegalDataValue},
        {"answer longer than a frame", Framed({5, 0x14, 14, 6, 0x30, 0x01, 1, 0, 0, 32, 6, 0x30, 0x01, 107, 0, 0, 96}), 0x14, kIllegalDataAddress},
        {"write to the type identifiers", WriteRequest(5, 101, 1, {0, 0}), 0x15, kIllegalDataAddress},
        {"write to the identification", WriteRequest(5, 49, 1, {0, 0}), 0x15, kIllegalDataAddress},
        {"write of more than a section", WriteRequest(5, 1, 0, Bytes(66, 0)), 0x15, kIllegalDataAddress},
        {"command of two words", WriteRequest(5, 0, 49, {0, 34, 0, 0}), 0x15, kIllegalDataValue},
        {"write whose length runs past the frame", Framed({5, 0x15, 9, 6, 0x30, 0x01, 1, 0, 0, 2, 0, 0}), 0x15, kIllegalDataValue},
        {"function 3", Framed({5, 0x03, 0, 0, 0, 1}), 0x03, kIllegalFunction},
        {"function 6 of the wrong length", Framed({5, 0x06, 0, 1, 0}), 0x06, kIllegalDataValue},
    };
    // The factor is 1 only for requests to station 9, so the expected unit is 5 + 4 = 9 there and
    // 5 in all other cases. ExceptionAnswer() sets the top bit of the function: 0x14 comes back as
    // 0x94.
    for (const Case& c : cases) EXPECT_EQ(Hex(Ask(c.request)), Hex(ExceptionAnswer(5 + 4 * (c.request[0] == 9), c.function, c.code))) << c.what;
    EXPECT_FALSE(sim.GetRecord(5, 1, 9).has_value()) << "a failed read makes up no record";
}

TEST_F(SimulatorTest, StaysSilentForDamagedFramesAndAbsentUnits) {
    Bytes badCrc = ReadRequest(5, 1, 0, 32);
    badCrc.back() ^= 0x01;
    // In order: a wrong CRC, a station that was not added, the second unit of a station that has
    // none, a frame too short to hold a request, and unit 0 with the redundancy bit. Unit 0
    // without that bit is answered, by station 5.
    const Bytes silent[] = {badCrc, ReadRequest(11, 1, 0, 32), ReadRequest(0x85, 1, 0, 32), Bytes{0x05, 0x14}, ReadRequest(0x80, 1, 0, 1)};
    for (const Bytes& request : silent) EXPECT_TRUE(Ask(request).empty()) << Hex(request);
    EXPECT_EQ(sim.RequestCount(), std::size(silent)) << "silent requests are journalled too";
}

TEST_F(SimulatorTest, ReadsSeveralRecordsInOneRequest) {
    // The byte count 14 is two groups of 7 bytes: two words of record 101 from index 1, then one
    // word of slot 2, section 0.
    const Bytes request = Framed({5, 0x14, 14, 6, 0x30, 0x01, 101, 1, 0, 2, 6, 0x30, 0x01, 2, 0, 0, 1});
    // Each group in the answer has its own length, which counts the reference type and the data: 1
    // + 4 = 5 and 1 + 2 = 3. With the two length bytes themselves the total is 6 + 4 = 10.
    EXPECT_EQ(Hex(Ask(request)), Hex(Framed({5, 0x14, 10, 5, 6, 0x11, 0x11, 0x21, 0x21, 3, 6, 0x02, 0x00})));
}

TEST_F(SimulatorTest, StatusBlocksShowTheActiveUnitDataExchangeAndFirmware) {
    const Bytes primary = ReadData(7, 141, 0, 8);
    const Bytes secondary = ReadData(0x87, 141, 0, 8);
    ASSERT_EQ(primary.size(), 16u);
    ASSERT_EQ(secondary.size(), 16u);
    EXPECT_EQ(primary[0], 0x80) << "primary active";
    EXPECT_EQ(secondary[0], 0x00) << "secondary passive";
    EXPECT_EQ(primary[2] & 0x40, 0x40) << "the primary is the active one";
    for (const Bytes& b : {primary, secondary}) {
        // Both halves are needed for data exchange: a bit of 0x88 in byte 7 and a value other than
        // zero in bytes 4 and 5. The restart test further down uses the same condition.
        EXPECT_TRUE((b[7] & 0x88) != 0 && (b[4] != 0 || b[5] != 0)) << "data exchange";
        // Station 7 sets no firmware, so these two bytes show the default of StationSpec, 6.10 as
        // 0x06, 0x10.
        EXPECT_EQ(b[14], 0x06);
        EXPECT_EQ(b[15], 0x10);
    }
    const Bytes partner = ReadData(7, 142, 0, 8);
    ASSERT_EQ(partner.size(), 16u);
    EXPECT_EQ(partner[0], 0x00) << "the primary's partner is passive";
    EXPECT_EQ(partner[3] & 0x07, 4) << "reconciled";
    // The counter is 16 bits, high byte first, and does not start at an even offset. It stays 0
    // until a download starts a reconciliation.
    EXPECT_EQ(partner[5] << 8 | partner[6], 0) << "counter";
    EXPECT_EQ(Bytes(partner.begin() + 12, partner.begin() + 14), Bytes(primary.begin() + 12, primary.begin() + 14)) << "CRC2 = CRC1";
}

TEST_F(SimulatorTest, DownloadCommandsMakeTheStationBusyAndTheRedundantPairReconcile) {
    // Taken before the download, since bytes 12 and 13 hold the parameter checksum that is
    // compared with the later one.
    const Bytes before = ReadData(7, 141, 0, 8);
    ASSERT_EQ(before.size(), 16u);
    const Bytes crcBefore(before.begin() + 12, before.begin() + 14);
    // A new module configured in slot 1, then the cold start.
    EXPECT_EQ(Hex(Ask(WriteRequest(7, 1, 0, ModuleSection(1, 0, 0x21, 0x01)))), Hex(WriteRequest(7, 1, 0, ModuleSection(1, 0, 0x21, 0x01))));
    // Each command is one word, high byte first, written to slot 0, index 49. The cold start, 34,
    // has to come last, because the reads below expect its busy state.
    for (uint16_t command : {36, 33, 34}) Ask(WriteRequest(7, 0, 49, {uint8_t(command >> 8), uint8_t(command)}));
    // The section written before does not count: only the three command words are in the log.
    ASSERT_EQ(sim.Commands().size(), 3u);
    EXPECT_EQ(sim.Commands()[2].word, 34);
    EXPECT_EQ(sim.Commands()[2].slot, 0);
    EXPECT_EQ(sim.Commands()[2].index, 49);

    // Reading this record moves the state on: the first read after the cold start shows busy and
    // the next one does not. An extra read put before these two lines would make the first of them
    // fail.
    EXPECT_EQ(Hex(ReadData(7, 0, 48, 2)), Hex({0, 0, 0x80, 0})) << "busy after the cold start";
    EXPECT_EQ(Hex(ReadData(7, 0, 48, 2)), Hex({0, 0, 0, 0})) << "done";
    // In a type identifier the high byte is the configured module and the low byte the one found,
    // each as the first two digits of the type code. The download configured a 2101 in slot 1,
    // while the station was set up with a module in slot 3 only.
    EXPECT_EQ(Hex(ReadData(7, 101, 1, 1)), Hex({0x21, 0x00})) << "configured valve driver, no module found";

    const Bytes status = ReadData(7, 141, 0, 8);
    const Bytes crc1(status.begin() + 12, status.begin() + 14);
    EXPECT_NE(crc1, crcBefore) << "the parameter checksum follows the configuration";
    // Station 7 was added with reconcileReads = 2, and each read of record 142 takes one step, so
    // three reads show 2, 1 and 0.
    const int counters[] = {2, 1, 0};
    for (int expected : counters) {
        const Bytes partner = ReadData(7, 142, 0, 8);
        ASSERT_EQ(partner.size(), 16u);
        EXPECT_EQ(partner[5] << 8 | partner[6], expected);
        // Until the counter is 0 the partner must still show a checksum other than the primary's.
        // Comparing two truth values checks both directions in one line, so a checksum that
        // matches too early fails as well.
        EXPECT_EQ(Bytes(partner.begin() + 12, partner.begin() + 14) == crc1, expected == 0) << expected;
        // Only the low four bits of the status word are compared: 0x01 while reconciling and 0x0C
        // when done. 0x0C & 0x07 is 4, the value the status block test expects for a reconciled
        // pair.
        EXPECT_EQ((partner[2] << 8 | partner[3]) & 0x0F, expected == 0 ? 0x0C : 0x01) << expected;
    }
    const Bytes config = ReadData(7, 123, 0, 32);
    ASSERT_EQ(config.size(), 64u);
    // Byte 2 counts identifier bytes, which equals the number of modules here only because both
    // types take one byte each. They follow in slot order: 0x30 for the new 2101 in slot 1, 0x11
    // for the 1108 in slot 3.
    EXPECT_EQ(config[2], 2) << "two configured modules";
    EXPECT_EQ(Hex({config[3], config[4]}), Hex({0x30, 0x11}));
}

TEST_F(SimulatorTest, ConfigurationRecordTakesEachModulesIdentifierByTypeCode) {
    StationSpec eleven;
    eleven.address = 11;
    // The 1108 in slot 4 is two wide and covers slot 5, so the next entry is slot 6. 9999 stands
    // for a code the simulator has no identifier for.
    eleven.modules = {{1, 1101, 3}, {2, 2201, 4}, {3, 4104, 9}, {4, 1108, 9, 2}, {6, 1203, 2}, {7, 6106, 9}, {8, 9999, 1}};
    ASSERT_TRUE(sim.AddStation(eleven));
    const Bytes config = ReadData(11, 123, 0, 32);
    ASSERT_EQ(config.size(), 64u);
    // One byte per module, three for the output isolator, 0x00 for a code without an identifier.
    EXPECT_EQ(config[2], 9) << "identifier bytes";
    // Seven modules give 1 + 1 + 3 + 1 + 1 + 1 + 1 = 9 bytes. The 4104 in slot 3 supplies 0xC0,
    // 0x43, 0x40, and the unknown code still takes its place with 0x00, so the bytes of later
    // modules would not shift.
    EXPECT_EQ(Hex(Bytes(config.begin() + 3, config.begin() + 12)),
              Hex({0x10, 0x30, 0xC0, 0x43, 0x40, 0x11, 0x50, 0x31, 0x00}));
}

TEST_F(SimulatorTest, ServiceCommandsSwitchOverRestartAndResetAlarms) {
    // The command goes to the primary, yet both units change: 0x87 becomes active and 7 passive,
    // in the status block and in the global status alike.
    Ask(WriteRequest(7, 131, 1, {0x00, 0xF5}));
    EXPECT_EQ(ReadData(0x87, 141, 0, 1), (Bytes{0x80, 0x00})) << "the secondary took over";
    EXPECT_EQ(ReadData(7, 141, 0, 1), (Bytes{0x00, 0x00}));
    EXPECT_EQ(ReadData(0x87, 102, 0, 1), (Bytes{0x80, 0x00}));

    // Puts alarm bits into the global status first, as a new station has none and the reset would
    // otherwise have nothing to clear. Afterwards only 0x80, the mark of the active unit, is left.
    ASSERT_TRUE(sim.PutRecord(5, 102, 0, {0x06, 0x03}));
    Ask(WriteRequest(5, 151, 1, {0x00, 0x05}));
    EXPECT_EQ(ReadData(5, 102, 0, 1), (Bytes{0x80, 0x00})) << "alarm reset";

    Ask(WriteRequest(9, 131, 1, {0x00, 0xF9}));
    // Station 9 has firmware 5.20, so its error record is slot 200, index 0, and not slot 0, index
    // 48 as on firmware 6.
    EXPECT_EQ(ReadData(9, 200, 0, 2), (Bytes{0, 0, 0x80, 0})) << "restarting";
    Ask(WriteRequest(5, 131, 1, {0x03, 0x07}));
    EXPECT_EQ(sim.Commands().back().word, 0x0307) << "counter commands are logged";
}

TEST_F(SimulatorTest, EmptySectionRemovesTheConfiguredModule) {
    Bytes empty(64, 0);
    // The type code in bytes 34 and 35 stays 0 while bytes 37 and 51 do not, so an empty section
    // is not the same as 64 zero bytes.
    empty[0] = 2;
    empty[37] = 1;
    empty[51] = 1;
    Ask(WriteRequest(5, 2, 0, empty));
    EXPECT_EQ(ReadData(5, 101, 2, 1), (Bytes{0x00, 0x21})) << "nothing configured, the module is still found";
    // The section itself stays readable exactly as written; only the configured half of the type
    // identifier goes.
    EXPECT_EQ(sim.GetRecord(5, 2, 0), empty);
}

TEST_F(SimulatorTest, RecordsPutAndGotByAddressSlotAndIndex) {
    EXPECT_TRUE(sim.PutRecord(5, 101, 4, {0x20, 0x23}));
    EXPECT_EQ(ReadData(5, 101, 4, 1), (Bytes{0x20, 0x23}));
    // Record 107 has two words per slot, so four bytes fill slot 3 and nothing else.
    EXPECT_TRUE(sim.PutRecord(5, 107, 3, {1, 2, 3, 4}));
    EXPECT_EQ(ReadData(5, 107, 3, 2), (Bytes{1, 2, 3, 4}));
    EXPECT_TRUE(sim.PutRecord(7, 141, 0, Bytes(16, 0x11)));
    EXPECT_EQ(ReadData(7, 141, 0, 8), Bytes(16, 0x11)) << "a put status block holds until a command changes the state";
    EXPECT_EQ(ReadData(0x87, 141, 0, 1), (Bytes{0x00, 0x00})) << "each unit has its own";
    EXPECT_TRUE(sim.PutRecord(5, 0, 48, {0x80, 0x04, 0x30, 0x01}));
    EXPECT_EQ(ReadData(5, 0, 48, 2), (Bytes{0x80, 0x04, 0x30, 0x01}));

    EXPECT_FALSE(sim.PutRecord(11, 1, 0, {0})) << "no such station";
    EXPECT_FALSE(sim.PutRecord(0x85, 0, 0, {0})) << "no redundant unit";
    // Two words from index 49 would reach slot 50. The whole write is refused, not cut to the part
    // that fits.
    EXPECT_FALSE(sim.PutRecord(5, 101, 49, {0, 0, 0, 0})) << "past the last slot";
    EXPECT_FALSE(sim.PutRecord(5, 102, 0, {0})) << "odd byte count of a word record";
    EXPECT_FALSE(sim.PutRecord(5, 60, 0, {0}));
    EXPECT_EQ(sim.GetRecord(5, 1, 0), ModuleSection(1, 0, 0x11, 0x01));
    // Without a length the record runs to its end: slots 47, 48 and 49 at one word each are 6
    // bytes.
    EXPECT_EQ(sim.GetRecord(5, 101, 47)->size(), 6u) << "from the index to slot 49";
    // Slot 1 was set up with three sections, so index 2 is the last.
    EXPECT_FALSE(sim.GetRecord(5, 1, 3).has_value());
}

TEST_F(SimulatorTest, RefusesStationsThatDoNotFit) {
    StationSpec bad;
    bad.address = 0;
    EXPECT_FALSE(sim.AddStation(bad));
    bad.address = 121;
    EXPECT_FALSE(sim.AddStation(bad));
    // From here on the address is a valid one, so each refusal below can only come from the
    // modules.
    bad.address = 12;
    bad.modules = {{48, 1108, 9, 2}};
    EXPECT_FALSE(sim.AddStation(bad)) << "two slots wide at slot 48";
    bad.modules = {{3, 1108, 9, 2}, {4, 1101, 3, 1}};
    EXPECT_FALSE(sim.AddStation(bad)) << "overlap";
    bad.modules = {{3, 1101, 0, 1}};
    EXPECT_FALSE(sim.AddStation(bad)) << "no section";
    // Several attempts used address 12, and none of them may leave a unit behind.
    EXPECT_FALSE(sim.HasUnit(12));
    EXPECT_TRUE(sim.HasUnit(0x87));
    EXPECT_FALSE(sim.HasUnit(0x85));
    // Unit 0 is not a unit of its own, although Handle() answers requests sent to it.
    EXPECT_FALSE(sim.HasUnit(0));
}

// Each fault applied to a read of slot 1's first two words (proper answer P).
TEST_F(SimulatorTest, CommitsEveryFaultWithExactBytes) {
    // The proper answer has 11 bytes, so the short frame below, three bytes less, has 8. The
    // wrong-unit answer carries a correct CRC over the changed address, so the address is the only
    // thing wrong with it.
    const Bytes proper = ReadAnswer(5, {0x01, 0x00, 0x00, 0x00});
    Bytes badCrc = proper;
    badCrc.back() ^= 0xFF;
    const Bytes wrongUnit = ReadAnswer(6, {0x01, 0x00, 0x00, 0x00});
    struct Case {
        Fault fault;
        Bytes answer;
        bool late;
    } cases[] = {
        {Fault::Silence, {}, false},
        {Fault::LateAnswer, proper, true},
        {Fault::StrayByte, {0xA5}, false},
        {Fault::BadCrc, badCrc, false},
        {Fault::ShortFrame, Bytes(proper.begin(), proper.end() - 3), false},
        {Fault::WrongUnit, wrongUnit, false},
        {Fault::Exception, ExceptionAnswer(5, 0x14, 4), false},
        {Fault::Busy, ExceptionAnswer(5, 0x14, 6), false},
    };
    for (const Case& c : cases) {
        // With only the fault given, it applies to any request and is used up by one, which the
        // second read at the end of the loop confirms.
        sim.InjectFault({c.fault});
        const Answer a = sim.Handle(ReadRequest(5, 1, 0, 2));
        EXPECT_EQ(Hex(a.bytes), Hex(c.answer)) << int(c.fault);
        EXPECT_EQ(a.late, c.late) << int(c.fault);
        // Must stand before the next request, which adds a journal entry of its own.
        EXPECT_EQ(sim.Journal().back().fault, c.fault);
        EXPECT_EQ(Hex(Ask(ReadRequest(5, 1, 0, 2))), Hex(proper)) << "one request only, " << int(c.fault);
    }
}

TEST_F(SimulatorTest, CommitsTheFaultOfTheDocumentedRecords) {
    const Bytes proper = ReadAnswer(5, {0, 0});
    Bytes badCrc = proper;
    badCrc.back() ^= 0xFF;
    // In the order of the slots from kFaultSlotBase on: silence, late answer, stray byte, bad CRC,
    // short frame, wrong unit, exception 4, busy 6. No fault is queued here; the slot that is read
    // selects it.
    const Bytes expected[] = {{}, proper, {0xA5}, badCrc, Bytes(proper.begin(), proper.end() - 3), ReadAnswer(6, {0, 0}), ExceptionAnswer(5, 0x14, 4), ExceptionAnswer(5, 0x14, 6)};
    for (int k = 0; k < 8; ++k) {
        const Answer a = sim.Handle(ReadRequest(5, kFaultSlotBase + k, 3, 1));
        EXPECT_EQ(Hex(a.bytes), Hex(expected[k])) << "slot " << kFaultSlotBase + k;
        EXPECT_EQ(a.late, k == 1);
    }
    // The echo of a one-word write has 14 bytes, of which 11 arrive.
    const Bytes write = WriteRequest(5, kFaultSlotBase + 4, 0, {1, 2});
    EXPECT_EQ(Hex(Ask(write)), Hex(Bytes(write.begin(), write.end() - 3))) << "a write's echo, short";
}

TEST_F(SimulatorTest, QueuedFaultsMatchTheirFiltersAndCount) {
    // After the fault come the count, the unit, slot and index to match, and the exception code;
    // -1 matches any unit. So this one silences two requests to unit 7, and the next answers one
    // read of slot 101, index 1 with code 0x0B.
    sim.InjectFault({Fault::Silence, 2, 7});
    sim.InjectFault({Fault::Exception, 1, -1, 101, 1, 0x0B});
    // Matches neither filter and uses up neither fault.
    EXPECT_FALSE(Ask(ReadRequest(5, 1, 0, 1)).empty()) << "other unit";
    EXPECT_TRUE(Ask(ReadRequest(7, 3, 0, 1)).empty());
    EXPECT_EQ(Hex(Ask(ReadRequest(5, 101, 1, 1))), Hex(ExceptionAnswer(5, 0x14, 0x0B))) << "record filter";
    EXPECT_TRUE(Ask(ReadRequest(7, 3, 0, 1)).empty()) << "second of two";
    EXPECT_FALSE(Ask(ReadRequest(7, 3, 0, 1)).empty());
    sim.InjectFault({Fault::Busy, 5});
    sim.ClearFaults();
    EXPECT_FALSE(Ask(ReadRequest(5, 1, 0, 1)).empty());
    EXPECT_TRUE(Ask(ReadRequest(11, 1, 0, 1)).empty()) << "absent unit";
    sim.InjectFault({Fault::BadCrc});
    // Station 11 does not exist, so nothing is sent that could be damaged. The fault waits for the
    // next request that gets an answer.
    Ask(ReadRequest(11, 1, 0, 1));
    EXPECT_EQ(Ask(ReadRequest(5, 1, 0, 1)).back(), ReadAnswer(5, {1, 0}).back() ^ 0xFF) << "a silent request leaves the fault queued";
}

// The seam for fronts without the Modbus frame: the same records, effects and exceptions.
TEST_F(SimulatorTest, ReadsAndWritesRecordsWithoutTheFrame) {
    // The sizes expected when no word count is given. A per-slot record then ends at slot 48: 101
    // from 30 is 19 words or 38 bytes, and 107 from 40 is nine slots of 4 bytes, 36. GetRecord()
    // runs on to slot 49.
    const struct {
        int slot, index;
        size_t bytes;
    } natural[] = {{1, 0, 64}, {102, 25, 48}, {101, 30, 38}, {107, 40, 36}, {105, 1, 48}, {141, 0, 16}, {142, 0, 16}, {0, 48, 4}, {123, 0, 64}, {49, 1, 64}};
    for (const auto& c : natural) {
        const RecordResult r = sim.ReadRecord(5, c.slot, c.index);
        EXPECT_EQ(r.exception, 0) << c.slot << "," << c.index;
        EXPECT_EQ(r.data.size(), c.bytes) << c.slot << "," << c.index;
    }
    EXPECT_EQ(sim.ReadRecord(5, 1, 0, 2).data, (Bytes{0x01, 0x00, 0x00, 0x00}));
    EXPECT_EQ(sim.ReadRecord(5, 1, 9).exception, kIllegalDataAddress);
    EXPECT_EQ(sim.ReadRecord(5, 101, 50).exception, kIllegalDataAddress);
    EXPECT_EQ(sim.ReadRecord(5, 300, 0).exception, kIllegalDataAddress);
    // Without a frame there is no silence to answer with, so an absent unit is reported as an
    // exception code.
    EXPECT_EQ(sim.ReadRecord(11, 1, 0).exception, kDeviceFailure) << "no such unit";

    EXPECT_EQ(sim.WriteRecord(5, 0, 49, {0x00, 0x22}).exception, 0);
    EXPECT_EQ(sim.Commands().back().word, 34);
    EXPECT_EQ(sim.ReadRecord(5, 0, 48).data, (Bytes{0, 0, 0x80, 0})) << "the cold start took effect";
    EXPECT_EQ(sim.WriteRecord(5, 101, 1, {0, 0}).exception, kIllegalDataAddress);
    // Holds only while this test sends nothing through Ask() or Handle().
    EXPECT_EQ(sim.RequestCount(), 0u) << "not journalled";
}

TEST_F(SimulatorTest, RestartedUnitLeavesDataExchangeForAFewReads) {
    Ask(WriteRequest(0x87, 131, 1, {0x00, 0xF9}));
    // Each call reads the status block once, and the reads are what bring a restarted unit back:
    // two still show it out of data exchange, the third shows it in. The number and order of the
    // calls below therefore matter.
    auto inDataExchange = [&](uint8_t unit) {
        const Bytes b = ReadData(unit, 141, 0, 8);
        return b.size() == 16 && (b[7] & 0x88) != 0 && (b[4] != 0 || b[5] != 0);
    };
    EXPECT_TRUE(inDataExchange(7)) << "the other unit runs on";
    EXPECT_FALSE(inDataExchange(0x87));
    EXPECT_FALSE(inDataExchange(0x87));
    EXPECT_TRUE(inDataExchange(0x87));
}

TEST_F(SimulatorTest, TellsTheObserverEveryExchange) {
    std::vector<Exchange> seen;
    size_t countInside = 0;
    sim.SetObserver([&](const Exchange& e) {
        seen.push_back(e);
        // At the second exchange this gives 2, so an exchange is already in the journal when the
        // observer is called.
        countInside = sim.RequestCount();  // calling back must not deadlock
    });
    sim.InjectFault({Fault::Silence});
    Ask(ReadRequest(5, 1, 0, 1));
    Ask(ReadRequest(5, 1, 0, 1));
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].fault, Fault::Silence);
    EXPECT_TRUE(seen[0].answer.empty());
    EXPECT_EQ(Hex(seen[1].answer), Hex(ReadAnswer(5, {0x01, 0x00})));
    EXPECT_EQ(countInside, 2u);
    // An empty function removes the observer. It refers to locals of this test, while the
    // simulator belongs to the fixture and outlives them.
    sim.SetObserver({});
    Ask(ReadRequest(5, 1, 0, 1));
    EXPECT_EQ(seen.size(), 2u);
}

TEST_F(SimulatorTest, DemoStationHoldsSixModules) {
    Simulator demo;
    ASSERT_TRUE(demo.AddStation(Simulator::DemoStation(1)));
    const auto ids = demo.GetRecord(1, 101, 1);
    ASSERT_TRUE(ids.has_value());
    // Fourteen bytes are the identifiers of slots 1 to 7: six modules, each both configured and
    // found, and an empty seventh slot.
    EXPECT_EQ(Hex(Bytes(ids->begin(), ids->begin() + 14)), Hex({0x11, 0x11, 0x21, 0x21, 0x31, 0x31, 0x41, 0x41, 0x51, 0x51, 0x61, 0x61, 0, 0}));
}

// The demonstration plant: its station answers at the address, the redundant pair at the next
// one with both units; the configuration record lists every module's identifier in slot order,
// the sections hold their contents (a TAG, the counts of channels and sections) and end where the
// module's do; the transmitter's HART device answers command 11 by its TAG.
TEST_F(SimulatorTest, DemoPlantHoldsEveryFamilyAndARedundantPair) {
    Simulator plant;
    const std::vector<StationSpec> stations = Simulator::DemoPlant(10);
    ASSERT_EQ(stations.size(), 2u);
    for (const StationSpec& st : stations) ASSERT_TRUE(plant.AddStation(st)) << int(st.address);
    EXPECT_TRUE(plant.HasUnit(10));
    EXPECT_FALSE(plant.HasUnit(10 | 0x80));
    EXPECT_TRUE(plant.HasUnit(11));
    EXPECT_TRUE(plant.HasUnit(11 | 0x80));

    // The 37 bytes follow the slot order of the plant, and 0xC0, 0x43, 0x40 together belong to one
    // module. A module added to the plant or moved in it changes this list.
    const Bytes identifiers = {0x10, 0x10, 0x50, 0x11, 0x30, 0x50, 0x60, 0x53, 0xC0, 0x43, 0x40, 0x50, 0x50, 0x50, 0x20, 0x53, 0x53,
                               0x30, 0x30, 0x30, 0x31, 0x31, 0x30, 0x30, 0x30, 0x30, 0x30, 0x30, 0x30, 0x30, 0x30, 0x30, 0x30, 0x30,
                               0x30, 0x30, 0x30};
    Bytes counted = {uint8_t(identifiers.size())};
    counted.insert(counted.end(), identifiers.begin(), identifiers.end());
    const auto cfg = plant.GetRecord(10, 123, 0);
    ASSERT_TRUE(cfg.has_value());
    // Compares from byte 2, the count, through the last identifier: 1 + 37 bytes.
    EXPECT_EQ(Hex(Bytes(cfg->begin() + 2, cfg->begin() + 3 + long(identifiers.size()))), Hex(counted));

    const auto first = plant.GetRecord(10, 4, 0);
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(std::string(first->begin() + 2, first->begin() + 8), "LS-104");
    // Type code 1108, then 8 channels and 9 sections; hence index 8 exists below and index 9 does
    // not.
    EXPECT_EQ(Hex(Bytes(first->begin() + 34, first->begin() + 38)), Hex({0x11, 0x08, 8, 9}));
    EXPECT_TRUE(plant.GetRecord(10, 4, 8).has_value());
    EXPECT_FALSE(plant.GetRecord(10, 4, 9).has_value());
    EXPECT_FALSE(plant.GetRecord(10, 5, 0).has_value()) << "the second slot of a module two slots wide";

    // Command 11 for "PT-107" (packed ASCII) on channel 1 of slot 7.
    Bytes identify = {0x00, 0x05, 0x82, 0, 0, 0, 0, 0, 0x0B, 0x06, 0x41, 0x4B, 0x71, 0xC3, 0x78, 0x20};
    uint8_t check = 0;
    // The HART check byte is the XOR from the delimiter 0x82 to the last data byte, so the two
    // bytes before the delimiter are left out. For this frame it is 0x6F. The six data bytes hold
    // eight characters of 6 bits, the TAG padded with two spaces.
    for (size_t i = 2; i < identify.size(); ++i) check ^= identify[i];
    identify.push_back(check);
    ASSERT_EQ(plant.WriteRecord(10, 7, 211, identify).exception, 0);
    // The reply is fetched from the same record the command was written to, so the write has to
    // come first.
    const RecordResult identity = plant.ReadRecord(10, 7, 211);
    ASSERT_EQ(identity.exception, 0);
    ASSERT_FALSE(identity.data.empty());
    EXPECT_EQ(identity.data[0], 4) << Hex(identity.data);
}

}  // namespace
}  // namespace stationsim
