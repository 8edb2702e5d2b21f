/*
 * Tests the serial line at three levels: the termios settings and timing sums as plain
 * calculations, a SerialPort talking to a Pty in the same process, and the ways opening can fail.
 * The pseudo-terminal tests run on a virtual clock, so the waits end by that clock while the bytes
 * still cross a real device pair.
 */
#include "platform/serial/SerialLine.h"

#include <gtest/gtest.h>
#include <termios.h>

#include <chrono>
#include <future>
#include <numeric>
#include <vector>

#include "platform/base/Clock.h"
#include "testing/platform/VirtualClock.h"

namespace {

using plat::serial::LineSettings;

// The device stays empty in these cases because MakeTermios does not look at it.
struct TermiosCase {
    LineSettings settings;
    speed_t speed;
    tcflag_t cflagBits;  // the size, parity and stop bits expected
};

TEST(SerialLineTest, TermiosCarriesEverySettingTheProgramAllows) {
    const TermiosCase cases[] = {
        {{"", 9600, 'N', 8, 1}, B9600, CS8},
        {{"", 19200, 'E', 8, 1}, B19200, CS8 | PARENB},
        {{"", 1200, 'O', 8, 1}, B1200, CS8 | PARENB | PARODD},
        {{"", 115200, 'E', 7, 2}, B115200, CS7 | PARENB | CSTOPB},
    };
    for (const TermiosCase& c : cases) {
        termios t{};
        std::string error;
        ASSERT_TRUE(plat::serial::MakeTermios(c.settings, t, error)) << error;
        EXPECT_EQ(cfgetospeed(&t), c.speed);
        EXPECT_EQ(cfgetispeed(&t), c.speed);
        // Comparing the whole masked group also catches a bit that should be off, such as PARODD
        // with even parity.
        EXPECT_EQ(t.c_cflag & (CSIZE | PARENB | PARODD | CSTOPB), c.cflagBits) << c.settings.baud;
        EXPECT_NE(t.c_cflag & CREAD, 0u);
        EXPECT_NE(t.c_cflag & CLOCAL, 0u);
        // Raw: no echo, no line editing, no CR/LF translation, no software flow control.
        EXPECT_EQ(t.c_lflag & (ECHO | ICANON | ISIG | IEXTEN), 0u);
        EXPECT_EQ(t.c_iflag & (ICRNL | INLCR | IGNCR | IXON | IXOFF | ISTRIP), 0u);
        EXPECT_EQ(t.c_oflag & OPOST, 0u);
        EXPECT_EQ(t.c_cflag & CRTSCTS, 0u);
    }
}

TEST(SerialLineTest, SettingsTheLineCannotTakeAreRefusedWithAReason) {
    // Each entry has one bad field, in turn baud rate, parity, data bits and stop bits, so each
    // check has to refuse on its own.
    const LineSettings bad[] = {{"", 9601, 'N', 8, 1}, {"", 9600, 'M', 8, 1}, {"", 9600, 'N', 6, 1}, {"", 9600, 'N', 8, 3}};
    for (const LineSettings& s : bad) {
        termios t{};
        std::string error;
        EXPECT_FALSE(plat::serial::MakeTermios(s, t, error));
        EXPECT_FALSE(error.empty());
    }
}

TEST(SerialLineTest, CharacterTimesFollowTheBaudRate) {
    // 11 bits a character with parity, 10 without.
    EXPECT_EQ(plat::serial::CharsTimeUs({"", 9600, 'E', 8, 1}, 12), 13750u);
    // 80 bits at 1200 baud take 66666.67 us; the time is rounded up.
    EXPECT_EQ(plat::serial::CharsTimeUs({"", 1200, 'N', 8, 1}, 8), 66667u);
    // Seven characters are 77 bits, 8021 us rounded up; half of that, again rounded up, is 4011.
    EXPECT_EQ(plat::serial::FrameGapUs({"", 9600, 'E', 8, 1}), 4011u);
    EXPECT_EQ(plat::serial::FrameGapUs({"", 1200, 'N', 8, 1}), 29167u);
    // Above 19200 baud the gap is fixed.
    EXPECT_EQ(plat::serial::FrameGapUs({"", 115200, 'N', 8, 1}), 1750u);
}

class PtyLineTest : public testing::Test {
protected:
    // The pty goes first because its slave path exists only once it is open.
    void SetUp() override {
        ASSERT_TRUE(pty.Open()) << pty.LastError();
        ASSERT_TRUE(port.Open({pty.SlavePath(), 9600, 'N', 8, 1})) << port.LastError();
    }

    // Members are built in this order and destroyed in reverse, so the clock outlives its
    // installation and the port closes before the pty.
    plat::VirtualClock clock{5000};
    plat::ScopedInstall<plat::IClock> useClock{plat::g_clock, clock};
    plat::serial::Pty pty;
    plat::serial::SerialPort port;
};

TEST_F(PtyLineTest, EveryByteValuePassesUnchangedBothWays) {
    // The full range includes the bytes a terminal that is not raw would act on, such as CR,
    // Ctrl-C and XON/XOFF.
    std::vector<uint8_t> all(256);
    std::iota(all.begin(), all.end(), uint8_t(0));
    ASSERT_TRUE(port.Write(all.data(), all.size()));
    std::vector<uint8_t> got;
    uint8_t buf[512];
    while (got.size() < all.size()) {
        // The bytes may arrive in several pieces, hence the loop; a read that gives nothing within
        // its wait fails the test instead of looping for ever.
        const size_t n = pty.Read(buf, sizeof buf, 1000);
        ASSERT_GT(n, 0u) << "after " << got.size() << " bytes";
        got.insert(got.end(), buf, buf + n);
    }
    EXPECT_EQ(got, all);

    ASSERT_TRUE(pty.Write(all.data(), all.size()));
    got.clear();
    while (got.size() < all.size()) {
        const size_t n = port.Read(buf, sizeof buf, 1000);
        ASSERT_GT(n, 0u) << "after " << got.size() << " bytes";
        got.insert(got.end(), buf, buf + n);
    }
    EXPECT_EQ(got, all);
}

TEST_F(PtyLineTest, ASilentPeerEndsTheWaitByTheClockNotByRealTime) {
    // Time runs fast here: every sleep of the wait moves the clock on by a second.
    clock.SetCallback([this](uint64_t) { clock.Advance(1000); });
    uint8_t buf[16];
    const uint64_t start = clock.TickMs();
    const auto realStart = std::chrono::steady_clock::now();
    // Each silent slice costs about 1 ms of real polling, so some 60 slices are enough for the
    // 60000 ms.
    EXPECT_EQ(port.Read(buf, sizeof buf, 60000), 0u);
    EXPECT_GE(clock.TickMs() - start, 60000u);
    // A minute of the clock took far less than a minute.
    EXPECT_LT(std::chrono::steady_clock::now() - realStart, std::chrono::seconds(10));
    clock.SetCallback(nullptr);
}

// The other side goes away (a pseudo-terminal's master closed, as an unplugged adapter hangs up
// its line): the read is a silent line's, ended by the clock.
TEST_F(PtyLineTest, APeerThatGoesAwayEndsTheWaitByTheClock) {
    pty.Close();
    uint8_t buf[16];
    const uint64_t start = clock.TickMs();
    // The read runs on its own thread so that the test can give up on it after 20 seconds of real
    // time.
    auto read = std::async(std::launch::async, [&] { return port.Read(buf, sizeof buf, 2000); });
    if (read.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        port.Close();  // ends the read that never returned
        read.wait();
        FAIL() << "the read did not end; the clock stood at " << clock.TickMs() - start << " ms";
    }
    EXPECT_EQ(read.get(), 0u);
    // The exact figure holds because a hang-up makes the read sleep the rest of its wait in one
    // go, not in 2 ms steps.
    EXPECT_EQ(clock.TickMs() - start, 2000u);
}

TEST_F(PtyLineTest, DiscardDropsWhatWaitsUnread) {
    // Reading one of the three bytes first proves that data has crossed and leaves the others for
    // DiscardInput to drop.
    const uint8_t noise[] = {0x55, 0xAA, 0x00};
    ASSERT_TRUE(pty.Write(noise, sizeof noise));
    uint8_t buf[16];
    // Let the bytes cross, then drop them.
    ASSERT_GT(port.Read(buf, 1, 1000), 0u);
    port.DiscardInput();
    // With nothing left, the 20 ms pass in clock steps and the read returns 0.
    EXPECT_EQ(port.Read(buf, sizeof buf, 20), 0u);
}

TEST(SerialPortTest, OpeningWhatIsNoTerminalFailsWithAReason) {
    plat::serial::SerialPort port;
    EXPECT_FALSE(port.Open({"/nonexistent/ttyS9", 9600, 'N', 8, 1}));
    EXPECT_NE(port.LastError().find("/nonexistent/ttyS9"), std::string::npos);
    // This device can be opened, so it is the isatty check that refuses it.
    EXPECT_FALSE(port.Open({"/dev/null", 9600, 'N', 8, 1}));
    EXPECT_NE(port.LastError().find("not a terminal"), std::string::npos);
    EXPECT_FALSE(port.Open({"", 9600, 'N', 8, 1}));
    EXPECT_FALSE(port.IsOpen());
    // After the failed opens the port holds no descriptor, so even a one-byte write is refused.
    const uint8_t b = 0;
    EXPECT_FALSE(port.Write(&b, 1));
}

}  // namespace
