// TransferDataCom over a fake line on the virtual clock: answers taken, every kind of bad answer
// ending in a clean retry or the error (never a wrong value taken as good), the exception path,
// the attempts and the message, and the port's users.

#include <gtest/gtest.h>

#include "comm/tests/CommFixture.h"

namespace {

using commtest::Bytes;
using commtest::Hex;
using commtest::ReadAnswer;
using commtest::WithCrc;

class TransferTest : public commtest::CommFixture {
protected:
    // Builds the read of (slot, index) for unit 5 and runs it.
    BOOL ReadRecord(int slot, int index, BOOL quiet = TRUE, int unit = 5) {
        frame->SetModBusString(unit, slot, index, 2);
        return frame->TransferDataCom(frame->GetTransferBuffer(0), frame->GetTransferLength(), quiet);
    }
};

TEST_F(TransferTest, AReadAnswerFillsTheTransferBuffer) {
    device.records[{5, 200, 0}] = Hex("12 34 56 78");
    ASSERT_TRUE(ReadRecord(200, 0));
    EXPECT_EQ(frame->GetTransferLength(), 11);
    EXPECT_EQ(Buffer(11), ReadAnswer(5, Hex("12 34 56 78")));
    EXPECT_EQ(line->Sent().size(), 1u);
    EXPECT_FALSE(frame->GetLastError().Failed());
    // The port was opened for the transfer and closed after it.
    EXPECT_EQ(line->OpenCount(), 1);
    EXPECT_FALSE(line->IsOpen());
    EXPECT_EQ(users->GetRefCount(), 0);
}

struct FaultCase {
    const char* what;
    std::vector<Bytes> answers;  // the first answers (empty: silence), then the device answers
    bool ok;                     // the transfer succeeds in the end
    size_t sends;                // requests sent
    comm::TransferFault fault;   // of a failed transfer
    comm::Verdict verdict;       // of a failed transfer with a bad answer
};

const Bytes kGood = ReadAnswer(5, Hex("12 34 56 78"));

Bytes Broken(Bytes b, size_t at) {
    b[at] ^= 0x40;
    return b;
}

std::vector<Bytes> Times(const Bytes& b, int n) { return std::vector<Bytes>(size_t(n), b); }

// "COM Retry" 3: six attempts.
TEST_F(TransferTest, EveryFaultEndsInACleanRetryOrTheErrorNeverAWrongValue) {
    const FaultCase cases[] = {
        {"a stray byte, then the answer", {Hex("00")}, true, 2},
        {"bad CRC once", {Broken(kGood, 10)}, true, 2},
        {"short frame once", {Bytes(kGood.begin(), kGood.begin() + 7)}, true, 2},
        {"silence once", {Bytes()}, true, 2},
        {"another unit once", {ReadAnswer(6, Hex("12 34 56 78"))}, true, 2},
        {"bad CRC in the last byte always", Times(Broken(kGood, 10), 6), false, 6, comm::TransferFault::kBadAnswer,
         comm::Verdict::kBadCrc},
        {"another unit always", Times(ReadAnswer(6, Hex("00 00 00 00")), 6), false, 6,
         comm::TransferFault::kBadAnswer, comm::Verdict::kWrongUnit},
        {"another function always", Times(WithCrc(Hex("05 03 04 00 00 00 00")), 6), false, 6,
         comm::TransferFault::kBadAnswer, comm::Verdict::kWrongFunction},
        {"too few words always", Times(ReadAnswer(5, Hex("12 34")), 6), false, 6, comm::TransferFault::kBadAnswer,
         comm::Verdict::kWrongLength},
        {"an oversized frame always", Times(ReadAnswer(5, Bytes(250, 0x11)), 6), false, 6,
         comm::TransferFault::kBadAnswer, comm::Verdict::kWrongLength},
        {"silence always", Times(Bytes(), 6), false, 6, comm::TransferFault::kNoAnswer},
    };
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.what);
        const size_t before = line->Sent().size();
        device.records[{5, 200, 0}] = Hex("12 34 56 78");
        device.overrides = c.answers;
        boxes.ClearRequests();
        const BOOL ok = ReadRecord(200, 0, TRUE);
        EXPECT_EQ(ok != FALSE, c.ok);
        EXPECT_EQ(line->Sent().size() - before, c.sends);
        EXPECT_EQ(frame->GetLastError().tries, int(c.sends));
        if (c.ok) {
            EXPECT_EQ(Buffer(11), kGood);
        } else {
            EXPECT_EQ(frame->GetLastError().fault, c.fault);
            if (c.fault == comm::TransferFault::kBadAnswer) {
                EXPECT_EQ(frame->GetLastError().verdict, c.verdict);
            }
            // The request stays in the buffer: nothing of the bad answers is taken.
            EXPECT_EQ(frame->GetTransferLength(), 12);
            EXPECT_EQ(Buffer(12), line->LastSent());
        }
        EXPECT_EQ(boxes.Count(), 0u) << "quiet";
        device.overrides.clear();
    }
}

TEST_F(TransferTest, AttemptsAreTwiceComRetry) {
    for (int retry : {1, 3, 5}) {
        frame->SetComRetry(retry);
        const size_t before = line->Sent().size();
        device.overrides = Times(Broken(kGood, 10), 2 * retry);
        EXPECT_FALSE(ReadRecord(200, 0));
        EXPECT_EQ(line->Sent().size() - before, size_t(2 * retry)) << "COM Retry " << retry;
    }
}

TEST_F(TransferTest, ALateAnswerIsDroppedAndTheRequestSentAgain) {
    device.records[{5, 200, 0}] = Hex("12 34 56 78");
    line->SetResponder([this, first = true](qz::testing::FakeSerialLine& l, const Bytes& f) mutable {
        // The first answer comes after the response time, a wrong value in it.
        if (first) l.Inject(ReadAnswer(5, Hex("de ad be ef")), comm->GetResponseTime() + 50);
        else device.Serve(l, f);
        first = false;
    });
    ASSERT_TRUE(ReadRecord(200, 0));
    EXPECT_EQ(line->Sent().size(), 2u);
    EXPECT_EQ(Buffer(11), kGood);
}

// The first answer stops after five bytes for longer than the response time, so the attempt
// gives up; its rest then comes a byte a millisecond, from just after that. The request due
// again waits until the line has been quiet for a frame gap, the rest is dropped, and the
// second attempt takes its own answer whole: it does not start with the old answer's tail.
TEST_F(TransferTest, TheRestOfAnAnswerGivenUpIsWaitedOutBeforeTheRequestGoesAgain) {
    device.records[{5, 200, 0}] = Hex("12 34 56 78");
    line->SetResponder([this, first = true](qz::testing::FakeSerialLine& l, const Bytes& f) mutable {
        if (first) {
            const Bytes old = ReadAnswer(5, Hex("de ad be ef"));
            l.Inject(Bytes(old.begin(), old.begin() + 5), 20);
            const uint64_t givenUp = 20 + uint64_t(comm->GetResponseTime());
            for (size_t i = 5; i < old.size(); ++i) l.Inject(Bytes{old[i]}, givenUp + 1 + (i - 5));
        } else {
            device.Serve(l, f);
        }
        first = false;
    });
    ASSERT_TRUE(ReadRecord(200, 0));
    EXPECT_EQ(line->Sent().size(), 2u);
    EXPECT_EQ(Buffer(11), kGood);
    EXPECT_EQ(line->Pending(), 0u);
}

TEST_F(TransferTest, SilenceShowsTheMessageOnceAtTheEndUnlessQuiet) {
    line->SetResponder(nullptr);
    const uint64_t start = clock.TickMs();
    EXPECT_FALSE(ReadRecord(200, 0, TRUE));
    EXPECT_EQ(boxes.Count(), 0u);
    // Each attempt waited the response time on the virtual clock.
    EXPECT_GE(clock.TickMs() - start, 6u * 130u);

    boxes.Answer(IDOK);
    EXPECT_FALSE(ReadRecord(200, 0, FALSE));
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().text, "Communication Error!\n COM-Port doesn't answer! Check the physical connection!");
    EXPECT_EQ(*boxes.Last().caption, "! Attention !");
    EXPECT_EQ(boxes.Last().type & MB_ICONMASK, MB_ICONERROR);

    // Some byte came back: no message.
    line->SetResponder([this](qz::testing::FakeSerialLine& l, const Bytes& f) { device.Serve(l, f); });
    device.overrides = Times(Hex("00"), 6);
    EXPECT_FALSE(ReadRecord(200, 0, FALSE));
    EXPECT_EQ(boxes.Count(), 1u);
}

TEST_F(TransferTest, AnExceptionReadsTheErrorRecordBetweenTwoAttemptsOfTheSameRequest) {
    for (int fw : {6, 5}) {
        SCOPED_TRACE(fw);
        line->SetResponder(nullptr);
        host->polled = AddStation(5, fw);
        device.records[{5, 0, 48}] = Hex("00 00 00 2a");
        device.records[{5, 200, 0}] = Hex("00 00 00 2b");
        device.records[{5, 123, 0}] = Bytes(64, 0x33);
        device.overrides = {WithCrc(Hex("05 94 04"))};
        line->SetResponder([this](qz::testing::FakeSerialLine& l, const Bytes& f) { device.Serve(l, f); });
        const size_t before = line->Sent().size();
        frame->SetModBusString(5, 123, 0);
        ASSERT_TRUE(frame->TransferDataCom(frame->GetTransferBuffer(0), frame->GetTransferLength(), TRUE));
        const std::vector<Bytes> sent(line->Sent().begin() + long(before), line->Sent().end());
        ASSERT_EQ(sent.size(), 3u);
        EXPECT_EQ(sent[0], sent[2]);
        EXPECT_EQ(sent[1][1], 20);
        EXPECT_EQ(sent[1][6], fw >= 6 ? 0 : 200);
        EXPECT_EQ(sent[1][7], fw >= 6 ? 48 : 0);
        EXPECT_EQ(sent[1][9], 2);
        EXPECT_EQ(frame->GetTransferLength(), 71);
        // A failed transfer of exceptions names the code and the error record.
        device.overrides = Times(WithCrc(Hex("05 94 04")), 12);
        for (int i = 0; i < 6; ++i) device.overrides[size_t(2 * i + 1)] = ReadAnswer(5, Hex("00 00 80 07"));
        frame->SetModBusString(5, 123, 0);
        EXPECT_FALSE(frame->TransferDataCom(frame->GetTransferBuffer(0), frame->GetTransferLength(), TRUE));
        const comm::TransferError& e = frame->GetLastError();
        EXPECT_EQ(e.fault, comm::TransferFault::kException);
        EXPECT_EQ(e.exceptionCode, 4);
        EXPECT_EQ(e.errorRecord, 0x8007);
        EXPECT_EQ(e.tries, 6);
        const CString text = e.ToText();
        EXPECT_NE(text.Find("/dev/ttyTEST: exception response"), -1) << text.Str();
        EXPECT_NE(text.Find("unit 5, function 20, exception code 4, error record 00008007, 6 tries"), -1) << text.Str();
        EXPECT_NE(text.Find("sent [05 14 07 06 30 01 7b 00 00 20"), -1) << text.Str();
        EXPECT_NE(text.Find("received [05 94 04"), -1) << text.Str();
        device.overrides.clear();
        host->project.DeleteAll();
        host->polled = nullptr;
    }
}

TEST_F(TransferTest, AnAnswerToUnitZeroLeaves255InByteZero) {
    device.records[{0, 102, 1}] = Hex("00 01");
    frame->SetModBusString(0, 102, 1, 1);
    ASSERT_TRUE(frame->TransferDataCom(frame->GetTransferBuffer(0), frame->GetTransferLength(), TRUE));
    EXPECT_EQ(frame->GetTransferBuffer(0)[0], 255);
    // Another unit may answer the search; it keeps its address.
    device.overrides = {ReadAnswer(17, Hex("00 01"))};
    frame->SetModBusString(0, 102, 1, 1);
    ASSERT_TRUE(frame->TransferDataCom(frame->GetTransferBuffer(0), frame->GetTransferLength(), TRUE));
    EXPECT_EQ(frame->GetTransferBuffer(0)[0], 17);
}

TEST_F(TransferTest, WritesAndRegisterWritesAreTakenOnlyAsTheirExactEcho) {
    const std::vector<BYTE> data = {0x00, 0x05};
    frame->SetModBusString(5, 131, 1, 0, &data);
    const Bytes request = Buffer(14);
    ASSERT_TRUE(frame->TransferDataCom(frame->GetTransferBuffer(0), 14, TRUE));
    EXPECT_EQ(Buffer(14), request);

    Bytes wrongEcho = request;
    wrongEcho[11] = 0x06;
    device.overrides = Times(WithCrc(Bytes(wrongEcho.begin(), wrongEcho.end() - 2)), 6);
    EXPECT_FALSE(frame->TransferDataCom(frame->GetTransferBuffer(0), 14, TRUE));
    EXPECT_EQ(frame->GetLastError().verdict, comm::Verdict::kWrongContent);
}

TEST_F(TransferTest, AFailedSendIsAFailure) {
    line->SetWriteFails(true);
    EXPECT_FALSE(comm->PortOpen() && comm->Send(kGood.data(), int(kGood.size())));
    comm->PortClose();
    EXPECT_FALSE(ReadRecord(200, 0));
    EXPECT_EQ(frame->GetLastError().fault, comm::TransferFault::kSendFailed);
}

TEST_F(TransferTest, APortThatCannotOpenFailsTheTransferWithoutAMessage) {
    line->SetOpenFails(true);
    EXPECT_FALSE(ReadRecord(200, 0, FALSE));
    EXPECT_EQ(frame->GetLastError().fault, comm::TransferFault::kPortNotOpen);
    EXPECT_TRUE(line->Sent().empty());
    EXPECT_EQ(boxes.Count(), 0u);
    // The commands' check tells the user.
    boxes.Answer(IDOK);
    EXPECT_FALSE(users->CheckComm());
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(*boxes.Last().caption, "Problem");
    EXPECT_EQ(boxes.Last().text,
              "The COM port is not supported. Please check your configuration in the Communication Setup in the main "
              "window.");
}

TEST_F(TransferTest, ThePortOpensOnceAndClosesWithItsLastUser) {
    EXPECT_TRUE(users->CommPortOpen());
    EXPECT_TRUE(users->CommPortOpen());
    EXPECT_EQ(users->GetRefCount(), 2);
    EXPECT_EQ(line->OpenCount(), 1);
    // Transfers inside an enclosing run use the open port.
    device.records[{5, 200, 0}] = Hex("12 34 56 78");
    EXPECT_TRUE(ReadRecord(200, 0));
    EXPECT_TRUE(ReadRecord(200, 0));
    EXPECT_EQ(line->OpenCount(), 1);
    EXPECT_EQ(users->CommPortClose(), 1);
    EXPECT_TRUE(line->IsOpen());
    EXPECT_EQ(users->CommPortClose(), 0);
    EXPECT_FALSE(line->IsOpen());
    EXPECT_EQ(users->CommPortClose(), 0);
    EXPECT_EQ(line->CloseCount(), 1);
    // Under a frame there is no serial traffic.
    host->standalone = FALSE;
    EXPECT_FALSE(users->CommPortOpen());
    EXPECT_EQ(users->GetRefCount(), 0);
    EXPECT_EQ(line->OpenCount(), 1);
    EXPECT_TRUE(users->CheckComm());
}

TEST_F(TransferTest, AChangedDeviceIsOpenedOnceByInitComm) {
    users->InitComm();
    EXPECT_EQ(line->OpenCount(), 1);
    EXPECT_FALSE(line->IsOpen());
    users->InitComm();  // the same device: not opened again
    EXPECT_EQ(line->OpenCount(), 1);
    CComParamBlock block = comm->GetParameters();
    block.m_strDevice = "/dev/ttyOTHER";
    comm->SetParameters(block);
    users->InitComm();
    EXPECT_EQ(line->OpenCount(), 2);
    EXPECT_EQ(line->Settings().device, "/dev/ttyOTHER");
    EXPECT_TRUE(users->GetPortOpenResult());
    EXPECT_FALSE(line->IsOpen());
}

}  // namespace
