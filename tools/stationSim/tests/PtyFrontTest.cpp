// The pseudo-terminal front: raw bytes both ways, frames found by their function's length among
// noise, late answers held until the next request or Release().
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

#include "tools/stationSim/StationSim.h"
#include "tools/stationSim/tests/PtyClient.h"
#include "tools/stationSim/tests/SimTestSupport.h"

namespace stationsim {
namespace {

using test::Framed;
using test::Hex;
using test::ModuleSection;
using test::PtyClient;
using test::ReadAnswer;
using test::ReadRequest;
using test::WriteRequest;

// How long a test lets the simulator be silent before it says "nothing came".
constexpr int kSilenceMs = 60;

class PtyFrontTest : public ::testing::Test {
protected:
    void SetUp() override {
        StationSpec st;
        st.address = 5;
        st.modules = {{1, 1101, 3, 1}};
        ASSERT_TRUE(sim.AddStation(st));
        ASSERT_TRUE(front.Start());
        ASSERT_EQ(front.Path().rfind("/dev/pts/", 0), 0u) << front.Path();
        client = std::make_unique<PtyClient>(front.Path());
        ASSERT_TRUE(client->IsOpen());
    }

    Bytes Exchange(const Bytes& request, size_t answerSize) {
        EXPECT_TRUE(client->Send(request));
        return client->Receive(answerSize);
    }

    Simulator sim;
    PtyFront front{sim, 1200};  // a long gap (32 ms) keeps split writes inside one frame
    std::unique_ptr<PtyClient> client;
};

TEST_F(PtyFrontTest, AnswersWithRawBytes) {
    // Bytes a text-mode line would change: CR, LF, XON, XOFF, ^C, ^Z, DEL, NUL, 0xFF.
    Bytes section = ModuleSection(1, 1);
    const uint8_t awkward[] = {0x0D, 0x0A, 0x11, 0x13, 0x03, 0x1A, 0x7F, 0x00, 0xFF, 0x0D};
    std::copy(std::begin(awkward), std::end(awkward), section.begin() + 2);
    const Bytes write = WriteRequest(5, 1, 1, section);
    EXPECT_EQ(Hex(Exchange(write, write.size())), Hex(write));
    EXPECT_EQ(Hex(Exchange(ReadRequest(5, 1, 1, 32), 71)), Hex(ReadAnswer(5, section)));
    const Bytes fc6 = Framed({5, 0x06, 0x00, 0x0D, 0x0A, 0x11});
    EXPECT_EQ(Hex(Exchange(fc6, 8)), Hex(fc6)) << "the function 6 echo is 8 bytes";
}

TEST_F(PtyFrontTest, FindsFramesAmongNoiseAndAcrossWrites) {
    const Bytes request = ReadRequest(5, 1, 0, 2);
    const Bytes answer = ReadAnswer(5, {0x01, 0x00, 0x00, 0x00});
    Bytes noisy{0xA5, 0x14, 0xFF};
    noisy.insert(noisy.end(), request.begin(), request.end());
    EXPECT_EQ(Hex(Exchange(noisy, answer.size())), Hex(answer)) << "noise before the request";

    Bytes damaged = request;
    damaged[9] ^= 0x01;
    damaged.insert(damaged.end(), request.begin(), request.end());
    EXPECT_EQ(Hex(Exchange(damaged, answer.size())), Hex(answer)) << "a damaged request is not answered, the next one is";
    EXPECT_TRUE(client->Receive(1, kSilenceMs).empty());

    ASSERT_TRUE(client->Send(Bytes(request.begin(), request.begin() + 5)));
    EXPECT_EQ(Hex(Exchange(Bytes(request.begin() + 5, request.end()), answer.size())), Hex(answer)) << "one frame in two writes";

    Bytes two = request;
    two.insert(two.end(), request.begin(), request.end());
    Bytes both = answer;
    both.insert(both.end(), answer.begin(), answer.end());
    EXPECT_EQ(Hex(Exchange(two, both.size())), Hex(both)) << "two frames in one write";

    const Bytes fc3 = Framed({5, 0x03, 0x00, 0x00, 0x00, 0x01});
    EXPECT_EQ(Hex(Exchange(fc3, 5)), Hex(Framed({5, 0x83, 0x01}))) << "an unknown function ends at the gap";
}

TEST_F(PtyFrontTest, StaysSilentForOtherUnits) {
    ASSERT_TRUE(client->Send(ReadRequest(6, 1, 0, 2)));
    EXPECT_TRUE(client->Receive(1, kSilenceMs).empty());
    EXPECT_EQ(Exchange(ReadRequest(5, 1, 0, 2), 11).size(), 11u);
}

TEST_F(PtyFrontTest, HoldsLateAnswersUntilReleaseOrTheNextRequest) {
    const Bytes answer = ReadAnswer(5, {0x01, 0x00, 0x00, 0x00});
    sim.InjectFault({Fault::LateAnswer});
    ASSERT_TRUE(client->Send(ReadRequest(5, 1, 0, 2)));
    EXPECT_TRUE(client->Receive(1, kSilenceMs).empty()) << "the client times out first";
    for (int i = 0; i < 100 && front.HeldAnswers() == 0; ++i) ::usleep(1000);
    EXPECT_EQ(front.HeldAnswers(), 1u);
    front.Release();
    EXPECT_EQ(Hex(client->Receive(answer.size())), Hex(answer)) << "then the stale answer";
    EXPECT_EQ(front.HeldAnswers(), 0u);

    sim.InjectFault({Fault::LateAnswer});
    ASSERT_TRUE(client->Send(ReadRequest(5, 1, 0, 2)));
    EXPECT_TRUE(client->Receive(1, kSilenceMs).empty());
    const Bytes next = ReadAnswer(5, {0x01, 0x01});
    Bytes stale = answer;
    stale.insert(stale.end(), next.begin(), next.end());
    EXPECT_EQ(Hex(Exchange(ReadRequest(5, 1, 1, 1), stale.size())), Hex(stale)) << "the next request gets the stale answer first";
}

TEST_F(PtyFrontTest, ServesClientsThatReopenAndStopsCleanly) {
    client.reset();
    client = std::make_unique<PtyClient>(front.Path());
    ASSERT_TRUE(client->IsOpen());
    EXPECT_EQ(Exchange(ReadRequest(5, 1, 0, 2), 11).size(), 11u);
    const std::string path = front.Path();
    front.Stop();
    EXPECT_TRUE(front.Path().empty());
    EXPECT_TRUE(client->Receive(1, kSilenceMs).empty());
    ASSERT_TRUE(front.Start());
    PtyClient again(front.Path());
    ASSERT_TRUE(again.IsOpen());
    ASSERT_TRUE(again.Send(ReadRequest(5, 1, 0, 2)));
    EXPECT_EQ(again.Receive(11).size(), 11u);
}

// The link goes away with the terminal, also when another terminal has meanwhile been given the
// terminal's number, and leads to the new terminal after a restart.
TEST_F(PtyFrontTest, TheLinkGoesAwayWithTheTerminal) {
    const std::string link = front.LinkPath();
    ASSERT_FALSE(link.empty());
    client = std::make_unique<PtyClient>(link);
    ASSERT_TRUE(client->IsOpen());
    EXPECT_EQ(Exchange(ReadRequest(5, 1, 0, 2), 11).size(), 11u);
    client.reset();

    const std::string path = front.Path();
    front.Stop();
    const auto strangers = test::TakeTerminalName(path);
    ASSERT_FALSE(strangers.empty());
    EXPECT_EQ(front.LinkPath(), link);
    EXPECT_EQ(::access(link.c_str(), F_OK), -1) << "the stopped front's link leads nowhere";

    ASSERT_TRUE(front.Start());
    EXPECT_EQ(front.LinkPath(), link);
    PtyClient again(link);
    ASSERT_TRUE(again.IsOpen());
    ASSERT_TRUE(again.Send(ReadRequest(5, 1, 0, 2)));
    EXPECT_EQ(again.Receive(11).size(), 11u);
}

// With line time on, a read of 32 words (a request of 12 bytes, an answer of 71) at 9600 baud
// takes what the line takes: 83 characters and the gap of 3.5 characters before the answer;
// the first answer byte comes no sooner than 13 characters and the gap. Off, it comes at once.
TEST(PtyFrontLineTime, AnswersNoSoonerThanTheLineAt9600Baud) {
    using Clock = std::chrono::steady_clock;
    const struct {
        const char* name;
        bool on;
        CharFormat format;
        double bitsPerChar;
    } cases[] = {
        {"off", false, {}, 10},
        {"8N1", true, {'N', 1}, 10},
        {"8E1", true, {'E', 1}, 11},
        {"8N2", true, {'N', 2}, 11},
    };
    // One function 20 request for the same 32-word record three times: a 26-byte request and a
    // 203-byte answer, so that the line's share (over 240 ms) stands far above a loaded
    // machine's scheduling delays.
    Bytes body{5, 0x14, 21};
    for (int k = 0; k < 3; ++k) body.insert(body.end(), {0x06, 0x30, 0x01, 1, 0, 0, 32});
    const Bytes request = Framed(body);
    const size_t answerSize = 3 + 3 * (2 + 64) + 2;
    ASSERT_EQ(request.size(), 26u);

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Simulator sim;
        StationSpec st;
        st.address = 5;
        st.modules = {{1, 1101, 3, 1}};
        ASSERT_TRUE(sim.AddStation(st));
        PtyFront front(sim, 9600);
        front.SetLineTime(c.on, c.format);
        ASSERT_TRUE(front.Start());
        PtyClient client(front.Path());
        ASSERT_TRUE(client.IsOpen());

        const double charMs = c.bitsPerChar * 1000.0 / 9600.0;
        const double gapMs = 3.5 * charMs;
        const double floorMs = double(request.size() + answerSize) * charMs + gapMs;  // 242 ms at 10 bits, 266 ms at 11
        // With line time every exchange keeps to the line; without it the fastest of a few
        // exchanges shows the answer coming at once (a single one may be held up by the load).
        double fastestMs = 1e9;
        for (int run = 0; run < (c.on ? 1 : 3); ++run) {
            const auto start = Clock::now();
            ASSERT_TRUE(client.Send(request));
            const Bytes first = client.Receive(1);
            const double firstMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            const Bytes rest = client.Receive(answerSize - first.size());
            const double allMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            ASSERT_EQ(first.size() + rest.size(), answerSize);
            fastestMs = std::min(fastestMs, allMs);
            if (c.on) {
                EXPECT_GE(firstMs, double(request.size() + 1) * charMs + gapMs);
                EXPECT_GE(allMs, floorMs);
                // Bounded above too, with room for a loaded machine's scheduler delays.
                EXPECT_LE(allMs, floorMs + 400) << "late by more than a loaded machine explains";
            }
        }
        if (!c.on) {
            EXPECT_LT(fastestMs, floorMs / 2) << "without line time the answer comes at once";
        }
    }
}

TEST(PtyFront, ParsesTheCharacterFormats) {
    EXPECT_EQ(ParseCharFormat("8E1")->parity, 'E');
    EXPECT_EQ(ParseCharFormat("8O1")->parity, 'O');
    EXPECT_EQ(ParseCharFormat("8N2")->stopBits, 2);
    EXPECT_EQ(ParseCharFormat("8N1")->stopBits, 1);
    for (const char* bad : {"", "8e1", "7E1", "8E2", "8N1 "}) EXPECT_FALSE(ParseCharFormat(bad)) << bad;
}

TEST(PtyFront, RefusesAnUnknownBaudRate) {
    Simulator sim;
    PtyFront front(sim, 12345);
    EXPECT_FALSE(front.Start());
    EXPECT_TRUE(front.Path().empty());
}

}  // namespace
}  // namespace stationsim
