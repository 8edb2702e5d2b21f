// The main window's transfer messages: the same buffer layout over the service bus and over the
// DPV1 channel, the unit addresses they choose, the command words and the small request
// routines around them.

#include <gtest/gtest.h>

#include <functional>

#include "comm/MemoryView.h"
#include "comm/tests/CommFixture.h"
#include "testing/StandInFamily.h"

namespace {

using commtest::Bytes;
using commtest::Hex;
using commtest::ReadAnswer;

// The frame operation's DPV1 channel over the same records as the device on the line.
class RecordDpv1 : public comm::IDpv1Transfer {
public:
    // The unit is fixed here because the transfer calls bring only a slot and an index, and the
    // station pointer they pass is not used.
    explicit RecordDpv1(commtest::RecordDevice& device, int unit) : m_device(device), m_unit(unit) {}
    HRESULT UpLoadDataSection(CModulList*, int slot, int index, std::vector<BYTE>& data) override {
        // The key is unit, slot and index, in the same map that the tests fill for the serial
        // device.
        const auto it = m_device.records.find({m_unit, slot, index});
        // A missing record fails and leaves the caller's data untouched, while an empty record is
        // still a success.
        if (it == m_device.records.end()) return E_FAIL;
        data = it->second;
        return S_OK;
    }
    HRESULT DownLoadData(CModulList*, int slot, int index, const BYTE* data, int count) override {
        // A write is only logged and does not change the device's records, so a later read returns
        // the old content.
        writes.emplace_back(slot, index, Bytes(data, data + count));
        return S_OK;
    }
    std::vector<std::tuple<int, int, Bytes>> writes;

private:
    commtest::RecordDevice& m_device;
    int m_unit;
};

// The station at address 5 has a comm unit and a module covering slots 4 and 5. Tests put records
// into device and send messages to frame, then look at the frames sent on line or at the transfer
// buffer.
class MessagesTest : public commtest::CommFixture {
protected:
    MessagesTest() {
        station = AddStation(5);
        unit0 = new CModul0();
        unit0->SetPcBusAddress(5);
        station->AddTail(unit0);
        wide = new qz::testing::CStandInModul(model::ModulClass::TransmitterA);  // 3101
        wide->SetWidth(2);
        wide->SetSlot(4);
        station->AddTail(wide);
        host->active = station;
    }

    // wParam is passed on unchanged, so a test can add bit 31 or the needed byte count to the
    // record number itself.
    LRESULT Read(WPARAM wParam, CModul* modul) {
        return frame->OnMessage(comm::WM_MAIN_READ_DATA, wParam, reinterpret_cast<LPARAM>(static_cast<CObject*>(modul)));
    }

    CModulList* station = nullptr;
    CModul0* unit0 = nullptr;
    qz::testing::CStandInModul* wide = nullptr;
};

TEST_F(MessagesTest, ReadDataGivesTheSameLayoutOverBothTransports) {
    // The status words of slots 4 and 5: 24 words from slot 4.
    Bytes words(48, 0);
    // Each slot has one status word with the high byte first, so slot 4 gets 0x8102 and slot 5
    // gets 0x0304.
    words[0] = 0x81;
    words[1] = 0x02;
    words[2] = 0x03;
    words[3] = 0x04;
    // For this section the index is the module's slot, so the record starts with the module's own
    // word.
    device.records[{5, 102, 4}] = words;

    // The two message constants cancel out, which leaves plain record 102.
    ASSERT_EQ(Read(comm::WM_MAIN_READ_DATA - comm::WM_MAIN_READ_DATA + 102, wide), TRUE);
    EXPECT_EQ(line->LastSent()[0], 5);
    EXPECT_EQ(line->LastSent()[6], 102);
    EXPECT_EQ(line->LastSent()[7], 4);
    const int serialLength = frame->GetTransferLength();
    const Bytes serial = Buffer(serialLength);
    // 48 data bytes follow five leading bytes, and two CRC bytes close the frame.
    EXPECT_EQ(serialLength, 48 + 7);
    // A module two slots wide takes both of its status words.
    EXPECT_EQ(wide->calls, (std::vector<std::string>{"SetModulStatus 0x8102 0", "SetModulStatus 0x0304 1"}));

    RecordDpv1 dpv1(device, 5);
    // The frame keeps using this object through the pointer, so it must outlive the reads below.
    frame->SetDpv1Transfer(&dpv1);
    host->standalone = FALSE;
    // The filler wipes the serial answer, so equal data below must come from the DPV1 read, and
    // bytes that this read does not write stay recognisable.
    std::fill(frame->GetTransferBuffer(0), frame->GetTransferBuffer(0) + 100, 0xEE);
    const LRESULT length = Read(102, wide);
    // There is no CRC on this path, so the length is 53 instead of 55.
    EXPECT_EQ(length, 48 + 5);
    EXPECT_EQ(frame->GetTransferLength(), 48 + 5);
    const Bytes dpv1Buffer = Buffer(48 + 5);
    // Byte 2, the length byte of the serial answer, is filled in the same way for DPV1.
    EXPECT_EQ(dpv1Buffer[2], serial[2]);
    EXPECT_EQ(Bytes(dpv1Buffer.begin() + 5, dpv1Buffer.end()), Bytes(serial.begin() + 5, serial.end() - 2));
    // Bytes 0, 1, 3 and 4 keep what was there.
    EXPECT_EQ(dpv1Buffer[0], 0xEE);
    EXPECT_EQ(dpv1Buffer[1], 0xEE);
    // The DPV1 read also updates the module: two more status calls are added to the two from the
    // serial read.
    EXPECT_EQ(wide->calls.size(), 4u);
}

TEST_F(MessagesTest, UnderAFrameWithoutDpv1ReadsRequestsAndCommandsFailAndTheSerialLineStaysQuiet) {
    host->standalone = FALSE;
    // The record exists on the serial device, so a read that slipped through to the line would
    // succeed and be noticed.
    device.records[{5, 141, 0}] = Bytes(16, 1);
    EXPECT_EQ(Read(141, unit0), 0);
    BYTE buf[40] = {141, 0};
    comm::DirectRequest direct{buf, sizeof buf};
    // A refused direct request gives -1, while the read and the command report failure with 0.
    EXPECT_EQ(frame->OnMessage(comm::WM_MAIN_DIRECT_REQUEST, 2, reinterpret_cast<LPARAM>(&direct)), -1);
    EXPECT_EQ(frame->OnMessage(comm::WM_MAIN_WRITE_COMMAND, 131 * 65536 + 1, 5 * 65536 + 0x0500), 0);
    // The empty list is the main point: a missing DPV1 transfer must not cause a fallback to the
    // serial line.
    EXPECT_TRUE(line->Sent().empty());
}

TEST_F(MessagesTest, BitThirtyOneAddressesTheSecondaryCommUnitByItsOwnAddress) {
    auto* secondary = new CModul0();
    secondary->SetTyp(8105);
    secondary->SetIsRedundant(TRUE);
    // The secondary unit's own address already has bit 7 set: 5 | 0x80 = 0x85.
    secondary->SetPcBusAddress(5 | 0x80);
    station->AddTail(secondary);
    // The record is stored under 0x85 only, so a request sent to address 5 would not find it.
    device.records[{0x85, 141, 0}] = Bytes(16, 7);
    ASSERT_EQ(Read(WPARAM(1) << 31 | 141, secondary), TRUE);
    EXPECT_EQ(line->LastSent()[0], 0x85);
    // Without bit 31: the station's address, plus 128 for the secondary unit.
    ASSERT_EQ(Read(141, secondary), TRUE);
    EXPECT_EQ(line->LastSent()[0], 0x85);
    // The primary unit's record is added only now, so the two reads above could not have been
    // answered from it.
    device.records[{5, 141, 0}] = Bytes(16, 7);
    ASSERT_EQ(Read(141, unit0), TRUE);
    EXPECT_EQ(line->LastSent()[0], 5);
}

TEST_F(MessagesTest, WriteCommandSendsTheWordHighByteFirst) {
    // wParam is slot x 65536 + index. lParam is unit x 65536 + word, with the command 0xF5 in the
    // upper byte of the word.
    ASSERT_EQ(frame->OnMessage(comm::WM_MAIN_WRITE_COMMAND, 131 * 65536 + 1, 5 * 65536 + 0xF5 * 256), TRUE);
    const Bytes sent = line->LastSent();
    // Three leading bytes, a seven-byte record header, one data word and the CRC make 14.
    ASSERT_EQ(sent.size(), 14u);
    EXPECT_EQ(sent[0], 5);
    EXPECT_EQ(sent[1], 21);
    EXPECT_EQ(sent[6], 131);
    EXPECT_EQ(sent[7], 1);
    // The data word starts at byte 10, and 0xF500 from the message goes out as 00 F5.
    EXPECT_EQ(sent[10], 0x00);
    EXPECT_EQ(sent[11], 0xF5);
    EXPECT_EQ(frame->OnMessage(comm::WM_MAIN_COMM_IDLE, 1, 2), 0);
}

TEST_F(MessagesTest, PrepareCommandsAreAnnouncedAndFollowedByAPause) {
    struct Case {
        int command;
        std::vector<int> words;
        uint64_t pauseAtLeast;
    };
    // Commands 33 and 17 are preceded by 36 and followed by a pause of about three seconds, while
    // 34 goes out alone. The 0x8000 added to 17 does not reach the line.
    const Case cases[] = {{33, {36, 33}, 3000}, {17 + 0x8000, {36, 17}, 3000}, {34, {34}, 0}};
    for (const Case& c : cases) {
        // The list of sent frames grows over the cases, so the count taken here marks where this
        // case's frames begin.
        const size_t before = line->Sent().size();
        const uint64_t start = clock.TickMs();
        EXPECT_TRUE(frame->WriteSystemCommand(5, c.command));
        std::vector<int> words;
        for (size_t i = before; i < line->Sent().size(); ++i) {
            const Bytes& f = line->Sent()[i];
            // System commands are written to slot 0, index 49.
            EXPECT_EQ(f[6], 0);
            EXPECT_EQ(f[7], 49);
            words.push_back(f[10] << 8 | f[11]);
        }
        EXPECT_EQ(words, c.words) << c.command;
        EXPECT_GE(clock.TickMs() - start, c.pauseAtLeast);
        // The upper bound allows only one pause per command: a second one after word 36 would
        // bring the time to 6000.
        EXPECT_LT(clock.TickMs() - start, c.pauseAtLeast + 1000);
    }
}

TEST_F(MessagesTest, DirectRequestsFitTheCallersBuffer) {
    // The key matches the request below: its reference 0x0110 is slot 1, index 0x10, and 16 words
    // are 32 bytes.
    device.records[{5, 1, 0x10}] = Bytes(32, 0x5A);
    // A read of 16 words: the answer (39 bytes) is longer than the caller's 37.
    BYTE buf[37] = {5, 20, 7, 6, 0x01, 0x01, 0x01, 0x10, 0x00, 0x10};
    comm::DirectRequest direct{buf, sizeof buf};
    // The low bits give the ten request bytes. Bit 15 cannot be part of the length, as a request
    // longer than the buffer is refused.
    ASSERT_EQ(frame->OnMessage(comm::WM_MAIN_DIRECT_REQUEST, 10 | 0x8000, reinterpret_cast<LPARAM>(&direct)), TRUE);
    // The full length is reported, 5 + 32 + 2 = 39, although the caller gets only 37 bytes.
    EXPECT_EQ(frame->GetTransferLength(), 39);
    // The copy stops at the caller's size, so here just the two CRC bytes are lost.
    EXPECT_EQ(Bytes(buf, buf + 37), Buffer(37));
    EXPECT_EQ(buf[5], 0x5A);
    // A request longer than the caller's buffer is refused.
    EXPECT_EQ(frame->OnMessage(comm::WM_MAIN_DIRECT_REQUEST, 38, reinterpret_cast<LPARAM>(&direct)), -1);

    RecordDpv1 dpv1(device, 5);
    frame->SetDpv1Transfer(&dpv1);
    host->standalone = FALSE;
    // Under a frame the request is only slot and index, so two bytes are enough.
    BYTE small[8] = {1, 0x10};
    comm::DirectRequest smallDirect{small, sizeof small};
    EXPECT_EQ(frame->OnMessage(comm::WM_MAIN_DIRECT_REQUEST, 2, reinterpret_cast<LPARAM>(&smallDirect)), 1);
    // The length byte is the record's 32 bytes plus 2, and it is not reduced to what fits into the
    // small buffer.
    EXPECT_EQ(small[2], 34);
    // Data starts at offset 5 as on the serial line, so three data bytes fit into these eight.
    EXPECT_EQ(small[5], 0x5A);
}

// Under a frame a record shorter than its reader takes (an empty one always) is a failed read,
// whatever the reader: a module's record (the bytes it takes in bits 8-15), the DP-RAM viewer's
// 32 bytes. The failure is the length's, and the viewer shows nothing.
TEST_F(MessagesTest, UnderAFrameARecordShorterThanItsReaderTakesIsAFailedRead) {
    RecordDpv1 dpv1(device, 5);
    frame->SetDpv1Transfer(&dpv1);
    host->standalone = FALSE;
    // A new view is made for each call, so rows from an earlier case cannot make a failed read
    // look good.
    const auto viewer = [this] {
        comm::CMemoryViewLogic view(5, FALSE, 0x8001);
        view.SetRam(TRUE);
        const BOOL read = view.Read(*frame, FALSE, 1, 0, 0);
        // Rows hold eight bytes, so the last of the 32 are in row 3. A filled row 3 shows that the
        // whole block arrived.
        return read && !view.Lines()[3].IsEmpty();
    };
    const struct {
        const char* name;
        int slot;
        size_t bytes;  // the record's length
        // The read is stored as a function because the loop must put the case's record in place
        // before it runs.
        std::function<bool()> read;
        bool ok;
    } cases[] = {
        {"a module's record, empty", 101, 0, [this] { return Read(101, wide) > 0; }, false},
        {"a module's record of two bytes", 101, 2, [this] { return Read(101, wide) > 0; }, true},
        {"two bytes taken, one came", 101, 1, [this] { return Read(comm::ReadNeeds(2) | 101, wide) > 0; }, false},
        {"two bytes taken, two came", 101, 2, [this] { return Read(comm::ReadNeeds(2) | 101, wide) > 0; }, true},
        {"the status words, empty", 102, 0, [this] { return Read(102, wide) > 0; }, false},
        {"the comm unit's status, empty", 141, 0, [this] { return Read(141, unit0) > 0; }, false},
        {"the DP-RAM viewer, empty", 1, 0, viewer, false},
        {"the DP-RAM viewer, 31 bytes", 1, 31, viewer, false},
        {"the DP-RAM viewer, 32 bytes", 1, 32, viewer, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The record of the previous case is removed, so a read with a wrong key finds nothing
        // instead of old data.
        device.records.clear();
        // The viewer reads record (slot 1, index 21) of the RAM.
        device.records[{5, c.slot, c.slot == 1 ? 21 : c.slot == 141 ? 0 : 4}] = Bytes(c.bytes, 0x81);
        EXPECT_EQ(c.read(), c.ok);
        // The transfer itself returns S_OK even for an empty record, so the length error must come
        // from the check made after it.
        EXPECT_EQ(frame->GetLastDpv1ReadResult(), c.ok ? S_OK : FDT_E_COMM_INVALID_LENGTH);
    }
}

TEST_F(MessagesTest, ReadHResultReadsTheErrorRecordOfTheFirmware) {
    // The four bytes are read with the highest first, giving 0x80000001.
    device.records[{5, 0, 48}] = Hex("80 00 00 01");
    EXPECT_EQ(frame->ReadHResult(station), HRESULT(0x80000001));
    EXPECT_EQ(line->LastSent()[6], 0);
    EXPECT_EQ(line->LastSent()[7], 48);
    // With firmware 5 the error record is slot 200, index 0 instead of slot 0, index 48. The old
    // record stays in place with another value, so reading the wrong one would show.
    station->SetFwMajor(5);
    device.records[{5, 200, 0}] = Hex("00 00 00 03");
    EXPECT_EQ(frame->ReadHResult(station), HRESULT(3));
    EXPECT_EQ(line->LastSent()[6], 200);

    // A failed read cancels the run, then warns.
    device.overrides = std::vector<Bytes>(6, Hex("00"));
    // The answer to the message box must be queued before the call that opens it.
    boxes.Answer(IDOK);
    EXPECT_EQ(frame->ReadHResult(station), E_FAIL);
    EXPECT_EQ(host->cancels, 1);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().text, "Error during data storage. Not all data has been transferred to the hardware.");
    EXPECT_EQ(*boxes.Last().caption, "! Warning !");
}

TEST_F(MessagesTest, TypeIdsAndTheEndOfADownload) {
    // The first byte is the configured type and the second the found one, the reverse of the
    // output parameters' order.
    device.records[{5, 101, 4}] = Hex("31 32");
    int found = 0;
    int configured = 0;
    ASSERT_TRUE(frame->ReadTypeIds(station, 5, 4, &found, &configured));
    EXPECT_EQ(configured, 0x31);
    EXPECT_EQ(found, 0x32);
    // Byte 9 is the low byte of the word count: both identifiers fit into one word.
    EXPECT_EQ(line->LastSent()[9], 1);

    // The flag is set first so that the check below proves the command resets it.
    frame->SetStoreAll(TRUE);
    station->SetAppModeBit9(TRUE);
    frame->WriteKommandoF1(station);
    EXPECT_FALSE(frame->IsStoreAll());
    // With this station's settings the command goes to slot 151.
    EXPECT_EQ(line->LastSent()[6], 151);
    EXPECT_EQ(line->LastSent()[11], 0xF1);

    // No answer: the transfer's message, then the warning.
    device.overrides = std::vector<Bytes>(6, Bytes());
    // Two answers are needed because the transfer shows its own message before the caller's
    // warning.
    boxes.Answer(IDOK).Answer(IDOK);
    EXPECT_FALSE(frame->ReadTypeIds(station, 5, 4, &found, &configured));
    EXPECT_EQ(host->cancels, 1);
    ASSERT_EQ(boxes.Count(), 2u);
    EXPECT_EQ(*boxes.Requests()[0].caption, "! Attention !");
    EXPECT_EQ(boxes.Last().text, "Unexpected data format !");
}

}  // namespace

namespace {

// No station is added here, so the address must come from the module itself or the request must
// fail by itself.
class LooseModulTest : public commtest::CommFixture {};

TEST_F(LooseModulTest, AModuleOfNoStationIsReadAtItsOwnAddress) {
    CModul0 unit;
    unit.SetTyp(8105);
    unit.SetIsRedundant(TRUE);
    unit.SetPcBusAddress(9);
    // The unit is marked redundant, so 128 is added to its address 9 and the record has to be
    // stored under 137.
    device.records[{9 + 128, 141, 0}] = Bytes(16, 3);
    EXPECT_EQ(frame->OnMessage(comm::WM_MAIN_READ_DATA, 141, reinterpret_cast<LPARAM>(static_cast<CObject*>(&unit))),
              TRUE);
    EXPECT_EQ(line->LastSent()[0], 9 + 128);
    // The length follows the same rule as with a station: 16 data bytes and 7 around them.
    EXPECT_EQ(frame->GetTransferLength(), 16 + 7);
}

TEST_F(LooseModulTest, ARequestThatIsNotInTheTransferBufferIsRefusedUnsent) {
    // The content has the form of a read request, so the refusal is due to where the bytes are
    // stored.
    BYTE elsewhere[12] = {5, 20, 7, 6, 0x30, 0x01, 0, 0, 0, 32};
    EXPECT_FALSE(frame->TransferDataCom(elsewhere, 12, TRUE));
    // The pointer is right this time, but the length is one byte more than the buffer holds.
    EXPECT_FALSE(frame->TransferDataCom(frame->GetTransferBuffer(0), comm::CMainFrameComm::kTransferBufferSize + 1, TRUE));
    EXPECT_EQ(frame->GetLastError().fault, comm::TransferFault::kBadRequest);
    // Both requests were stopped before anything reached the line.
    EXPECT_TRUE(line->Sent().empty());
    // The offset just past the end is already refused, so valid offsets end at the buffer size
    // minus one.
    EXPECT_EQ(frame->GetTransferBuffer(comm::CMainFrameComm::kTransferBufferSize), nullptr);
    // A write longer than one record is not built.
    const std::vector<BYTE> tooLong(2 * comm::kMaxWriteWords + 2, 0);
    // A length of 0 means that no request was built.
    EXPECT_EQ(frame->SetModBusString(5, 3, 1, 0, &tooLong), 0);
}

}  // namespace
