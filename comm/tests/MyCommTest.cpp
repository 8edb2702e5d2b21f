// CMyComm: the device it opens, the line settings from the COM block, the send wait by the
// configured baud rate, and a receive that takes exactly one frame by its function's length.

#include "comm/MyComm.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "comm/tests/CommTestSupport.h"
#include "comm/tests/OnlineFixture.h"
#include "platform/base/Clock.h"
#include "testing/FakeSerialLine.h"
#include "testing/platform/VirtualClock.h"

namespace {

using commtest::Bytes;
using commtest::Hex;

class MyCommTest : public testing::Test {
protected:
    MyCommTest() {
        auto fake = std::make_unique<qz::testing::FakeSerialLine>();
        line = fake.get();
        comm = std::make_unique<CMyComm>(std::move(fake));
    }
    void Configure(int port, const char* device, int baud, int parity) {
        CComParamBlock block;
        block.m_nPort = port;
        block.m_strDevice = device;
        block.m_nBaud = baud;
        block.m_nParity = parity;
        block.UpdateSettingsText();
        comm->SetParameters(block);
    }

    plat::VirtualClock clock{1000};
    plat::ScopedInstall<plat::IClock> useClock{plat::g_clock, clock};
    qz::testing::FakeSerialLine* line = nullptr;
    std::unique_ptr<CMyComm> comm;
};

TEST_F(MyCommTest, TheDeviceComesFromTheEnvironmentTheSettingOrThePortNumber) {
    unsetenv("QZ_SERIAL_DEVICE");
    Configure(2, "", 9600, 0);
    EXPECT_EQ(comm->DevicePath(), "/dev/ttyS2");
    Configure(0, "/dev/ttyUSB0", 9600, 0);
    EXPECT_EQ(comm->DevicePath(), "/dev/ttyUSB0");
    setenv("QZ_SERIAL_DEVICE", "/dev/pts/7", 1);
    EXPECT_EQ(comm->DevicePath(), "/dev/pts/7");
    unsetenv("QZ_SERIAL_DEVICE");

    Configure(0, "/dev/ttyUSB0", 19200, kComParityOdd);
    EXPECT_EQ(comm->GetParameters().m_cParity, 'O');
    ASSERT_TRUE(comm->PortOpen());
    EXPECT_EQ(line->Settings().device, "/dev/ttyUSB0");
    EXPECT_EQ(line->Settings().baud, 19200);
    EXPECT_EQ(line->Settings().parity, 'O');
    EXPECT_EQ(line->Settings().dataBits, 8);
    EXPECT_EQ(line->Settings().stopBits, 1);
}

TEST_F(MyCommTest, TheSendWaitFollowsTheBaudRate) {
    struct Case {
        int baud;
        int parity;
        DWORD sendMs;  // 12 characters plus the frame gap
    };
    // 9600 8E1: 12 x 11 bits = 13.75 ms, gap 4.01 ms; 1200 8N1: 100 ms + 29.2 ms; 115200: 1.05 + 1.75.
    const Case cases[] = {{9600, kComParityEven, 14 + 5}, {1200, 0, 100 + 30}, {115200, 0, 2 + 2}};
    const Bytes request = commtest::WithCrc(Hex("05 14 07 06 30 01 66 19 00 18"));
    for (const Case& c : cases) {
        Configure(0, "/dev/ttyX", c.baud, c.parity);
        ASSERT_TRUE(comm->PortOpen());
        ASSERT_TRUE(comm->Send(request.data(), int(request.size())));
        EXPECT_EQ(comm->GetSendEnd() - comm->GetSendStart(), c.sendMs) << c.baud;
        EXPECT_EQ(line->LastSent(), request);
        comm->PortClose();
    }
}

// The next request goes out once the line has been quiet for a frame gap (9600 8N1: 3.65 ms,
// 4 ms on this clock) since the answer's last byte: the time the caller took meanwhile counts,
// and after a long pause it goes out at once.
TEST_F(MyCommTest, TheNextRequestWaitsTheFrameGapFromTheLastByteOnTheLine) {
    Configure(0, "/dev/ttyX", 9600, 0);
    ASSERT_TRUE(comm->PortOpen());
    const Bytes request = commtest::WithCrc(Hex("05 14 07 06 30 01 66 19 00 18"));
    struct Case {
        uint64_t busyMs;  // between the answer and the next request
        DWORD waitMs;     // the send waited before it started
    };
    const Case cases[] = {{0, 4}, {1, 3}, {3, 1}, {4, 0}, {200, 0}};
    for (const Case& c : cases) {
        line->Inject(commtest::ReadAnswer(5, Hex("01 02")));
        BYTE buf[300];
        ASSERT_GT(comm->Receive(buf, sizeof buf), 0);
        clock.Advance(c.busyMs);
        const DWORD before = DWORD(clock.TickMs());
        ASSERT_TRUE(comm->Send(request.data(), int(request.size())));
        EXPECT_EQ(comm->GetSendStart() - before, c.waitMs) << c.busyMs;
    }
}

TEST_F(MyCommTest, ReceiveTakesOneFrameByItsFunctionsLength) {
    ASSERT_TRUE(comm->PortOpen());
    struct Case {
        const char* what;
        Bytes arriving;
        size_t taken;
    };
    const Bytes answer = commtest::ReadAnswer(5, Hex("01 02"));
    const Bytes exception = commtest::WithCrc(Hex("05 94 02"));
    const Case cases[] = {
        {"register echo and noise after it", commtest::WithCrc(Hex("05 06 00 07 12 34 aa bb")), 8},
        {"read answer and noise after it", [&] {
             Bytes b = answer;
             b.push_back(0x77);
             return b;
         }(),
         answer.size()},
        {"exception", exception, 5},
        {"a single byte, then silence", Hex("00"), 1},
    };
    for (const Case& c : cases) {
        line->DiscardInput();
        // The frame arrives in pieces.
        line->Inject(Bytes(c.arriving.begin(), c.arriving.begin() + 1), 10);
        if (c.arriving.size() > 1) line->Inject(Bytes(c.arriving.begin() + 1, c.arriving.end()), 20);
        BYTE buf[300];
        const uint64_t start = clock.TickMs();
        EXPECT_EQ(size_t(comm->Receive(buf, sizeof buf)), c.taken) << c.what;
        EXPECT_EQ(Bytes(buf, buf + c.taken), Bytes(c.arriving.begin(), c.arriving.begin() + long(c.taken))) << c.what;
        if (c.taken == 1) {
            // The answer's first byte came; the broken-off frame ends after the response time
            // of silence, as a missing answer does.
            EXPECT_EQ(clock.TickMs() - start, 10u + 130u) << c.what;
        }
    }
}

// A device (or an adapter, or a loaded machine) that holds the rest of an answer back for a
// while within the response time: the answer is waited for and taken whole. The setting
// governs the silence taken within a frame as before it.
TEST_F(MyCommTest, AnAnswerThatPausesWithinTheResponseTimeIsTakenWhole) {
    ASSERT_TRUE(comm->PortOpen());
    const Bytes answer = commtest::ReadAnswer(5, Bytes(64, 0x42));
    struct Case {
        int responseMs;
        uint64_t pauseMs;
        size_t taken;
    };
    const Case cases[] = {{130, 120, answer.size()}, {130, 140, 20}, {300, 250, answer.size()}};
    for (const Case& c : cases) {
        comm->SetResponseTime(c.responseMs);
        line->DiscardInput();
        line->Inject(Bytes(answer.begin(), answer.begin() + 20), 5);
        line->Inject(Bytes(answer.begin() + 20, answer.end()), 5 + c.pauseMs);
        BYTE buf[300];
        EXPECT_EQ(size_t(comm->Receive(buf, sizeof buf)), c.taken) << c.responseMs << " " << c.pauseMs;
        clock.Advance(c.pauseMs + 10);
    }
}

TEST_F(MyCommTest, AReceiveNeverWritesBeyondTheBuffer) {
    ASSERT_TRUE(comm->PortOpen());
    line->Inject(commtest::ReadAnswer(5, Bytes(100, 0x42)));
    BYTE buf[20];
    EXPECT_EQ(comm->Receive(buf, sizeof buf), 20);
}


// A receive traces each take from the input, the silence that ended it and what it expected.
TEST_F(MyCommTest, AReceiveTracesEachTakeTheSilenceThatEndedItAndTheCounts) {
    ASSERT_TRUE(comm->PortOpen());
    onlinetest::RecordedTrace trace;
    struct Case {
        const char* what;
        std::vector<std::pair<Bytes, uint64_t>> pieces;  // bytes and when they arrive
        std::vector<std::string> lines;
    };
    const Bytes answer = commtest::ReadAnswer(5, Hex("01 02"));  // 9 bytes
    const Case cases[] = {
        {"whole answer in two pieces",
         {{Bytes(answer.begin(), answer.begin() + 3), 10}, {Bytes(answer.begin() + 3, answer.end()), 30}},
         {"CMyComm::Receive: ANzahl Bytes aus Puffer 2; Konvertiert 2",
          "CMyComm::Receive: ANzahl Bytes aus Puffer 1; Konvertiert 1",
          "CMyComm::Receive: ANzahl Bytes aus Puffer 6; Konvertiert 6", "CMyComm::Receive: Erwartet: 9 ; Empfangen:9 "}},
        {"nothing comes",
         {},
         {"CMyComm::Receive: Gewartete Zeit ohne Zeichen 130 ;verwendetet Wartezeit 130",
          "CMyComm::Receive: Erwartet: 2 ; Empfangen:0 "}},
        {"the frame breaks off after one byte",
         {{Hex("05"), 20}},
         {"CMyComm::Receive: ANzahl Bytes aus Puffer 1; Konvertiert 1",
          "CMyComm::Receive: Gewartete Zeit ohne Zeichen 130 ;verwendetet Wartezeit 130",
          "CMyComm::Receive: Erwartet: 2 ; Empfangen:1 "}},
    };
    for (const Case& c : cases) {
        line->DiscardInput();
        trace.lines.clear();
        for (const auto& [bytes, at] : c.pieces) line->Inject(bytes, at);
        BYTE buf[300];
        comm->Receive(buf, sizeof buf);
        std::vector<std::string> got;
        for (const auto& [level, text] : trace.lines) {
            if (text.rfind("CMyComm::Receive", 0) != 0) continue;
            EXPECT_EQ(level, 9u) << c.what << ": " << text;
            got.push_back(text);
        }
        EXPECT_EQ(got, c.lines) << c.what;
        clock.Advance(200);
    }
}

}  // namespace
