#include "platform/serial/SerialLine.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <functional>
#include <mutex>

#include "platform/base/Clock.h"

namespace plat::serial {
namespace {

struct BaudCode {
    int baud;
    speed_t code;
};

constexpr BaudCode kBaudCodes[] = {
    {300, B300},
    {600, B600},
    {1200, B1200},
    {2400, B2400},
    {4800, B4800},
    {9600, B9600},
    {19200, B19200},
    {38400, B38400},
    {57600, B57600},
    {115200, B115200},
    {230400, B230400},
    {460800, B460800},
    {921600, B921600},
};

// On a test's virtual clock the waits poll the descriptor for this long in real time, so that
// a peer's bytes are taken as soon as they come, and then move the clock on by kClockStepMs,
// which lets a silent peer time out without real waiting. On the real clock the poll waits.
constexpr int kRealSliceMs = 1;
constexpr uint32_t kClockStepMs = 2;

std::string ErrnoText(const std::string& what) { return what + ": " + std::strerror(errno); }

std::mutex g_farEndMutex;
std::function<bool()> g_farEndQuiet;

bool FarEndQuiet() {
    std::lock_guard lock(g_farEndMutex);
    return g_farEndQuiet && g_farEndQuiet();
}

// Reads what a non-blocking descriptor holds, waiting as the comment above says. -1 on a
// read error other than "nothing yet" (errno kept). `askFarEnd`: a silent slice on the virtual
// clock asks SetFarEndQuiet's check.
ssize_t ReadWithin(int fd, uint8_t* buffer, size_t max, uint32_t waitMs, bool askFarEnd = false) {
    IClock& clock = g_clock.Get();
    const uint64_t start = clock.TickMs();
    for (;;) {
        const ssize_t n = ::read(fd, buffer, max);
        if (n > 0) return n;
        // EIO: a pseudo-terminal whose other side is closed; the wait goes on as for silence.
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR && errno != EIO) return -1;
        const uint64_t waited = clock.TickMs() - start;
        if (waited >= waitMs) return 0;
        // On the real clock the poll itself waits for the rest of the time, so that a byte is
        // taken the moment it comes, not a clock step later.
        const bool real = !clock.IsVirtual();
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, real ? int(std::min<uint64_t>(waitMs - waited, INT_MAX)) : kRealSliceMs);
        // A line that hung up (its device unplugged, a pseudo-terminal's other side gone) polls
        // as readable but gives nothing: it stays silent for the rest of the wait.
        if (ready > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
            clock.Sleep(uint32_t(waitMs - waited));
            return 0;
        }
        if (ready > 0 && (p.revents & POLLIN) != 0) continue;
        if (ready == 0 && real) continue;
        if (askFarEnd && FarEndQuiet()) {
            // Nothing is on its way: the far end stays silent for the rest of the wait.
            clock.Sleep(uint32_t(waitMs - waited));
            return 0;
        }
        clock.Sleep(kClockStepMs);
    }
}

std::atomic<uint64_t> g_bytesWritten{0};
std::atomic<uint64_t> g_bytesTaken{0};

bool WriteAll(int fd, const uint8_t* data, size_t count) {
    size_t done = 0;
    int idle = 0;
    while (done < count) {
        const ssize_t n = ::write(fd, data + done, count - done);
        if (n > 0) {
            done += size_t(n);
            idle = 0;
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return false;
        // The output is full: give the line a moment, but not for ever.
        pollfd p{fd, POLLOUT, 0};
        if (::poll(&p, 1, 10) <= 0 && ++idle > 100) {
            errno = ETIMEDOUT;
            return false;
        }
    }
    return true;
}

}  // namespace

int BitsPerChar(const LineSettings& settings) {
    return 1 + settings.dataBits + (settings.parity == 'E' || settings.parity == 'O' ? 1 : 0) + settings.stopBits;
}

uint64_t CharsTimeUs(const LineSettings& settings, size_t count) {
    if (settings.baud < 1) return 0;
    const uint64_t bits = uint64_t(BitsPerChar(settings)) * count;
    return (bits * 1000000 + uint64_t(settings.baud) - 1) / uint64_t(settings.baud);
}

uint64_t FrameGapUs(const LineSettings& settings) {
    constexpr uint64_t kMinGapUs = 1750;
    if (settings.baud > 19200 || settings.baud < 1) return kMinGapUs;
    const uint64_t gap = (CharsTimeUs(settings, 7) + 1) / 2;  // 3.5 characters
    return gap < kMinGapUs ? kMinGapUs : gap;
}

bool MakeTermios(const LineSettings& settings, termios& t, std::string& error) {
    speed_t speed = 0;
    for (const BaudCode& b : kBaudCodes) {
        if (b.baud == settings.baud) speed = b.code;
    }
    if (speed == 0) {
        error = "baud rate " + std::to_string(settings.baud) + " is not supported";
        return false;
    }
    if (settings.parity != 'N' && settings.parity != 'E' && settings.parity != 'O') {
        error = std::string("parity '") + settings.parity + "' is not supported";
        return false;
    }
    if (settings.dataBits != 7 && settings.dataBits != 8) {
        error = std::to_string(settings.dataBits) + " data bits are not supported";
        return false;
    }
    if (settings.stopBits != 1 && settings.stopBits != 2) {
        error = std::to_string(settings.stopBits) + " stop bits are not supported";
        return false;
    }
    std::memset(&t, 0, sizeof t);
    cfmakeraw(&t);
    t.c_iflag = IGNBRK;  // no translation, no flow control, no parity marking
    t.c_oflag = 0;
    t.c_lflag = 0;
    t.c_cflag = CREAD | CLOCAL | (settings.dataBits == 7 ? CS7 : CS8);
    if (settings.parity != 'N') t.c_cflag |= PARENB;
    if (settings.parity == 'O') t.c_cflag |= PARODD;
    if (settings.stopBits == 2) t.c_cflag |= CSTOPB;
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    cfsetispeed(&t, speed);
    cfsetospeed(&t, speed);
    return true;
}

SerialPort::~SerialPort() { Close(); }

bool SerialPort::Fail(const std::string& what) {
    m_error = ErrnoText(what);
    return false;
}

bool SerialPort::Open(const LineSettings& settings) {
    Close();
    m_error.clear();
    termios t{};
    if (!MakeTermios(settings, t, m_error)) return false;
    if (settings.device.empty()) {
        m_error = "no serial device configured";
        return false;
    }
    const int fd = ::open(settings.device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return Fail(settings.device);
    if (!::isatty(fd)) {
        ::close(fd);
        m_error = settings.device + ": not a terminal device";
        return false;
    }
    if (::tcsetattr(fd, TCSANOW, &t) != 0) {
        const int e = errno;
        ::close(fd);
        errno = e;
        return Fail(settings.device + ": line settings refused");
    }
    // RTS and DTR on; a pseudo-terminal has no modem lines, which is fine.
    int lines = TIOCM_RTS | TIOCM_DTR;
    ::ioctl(fd, TIOCMBIS, &lines);
    ::tcflush(fd, TCIOFLUSH);
    m_fd = fd;
    m_device = settings.device;
    return true;
}

void SerialPort::Close() {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
}

void SerialPort::DiscardInput() {
    if (m_fd < 0) return;
    int waiting = 0;
    if (::ioctl(m_fd, FIONREAD, &waiting) == 0 && waiting > 0) g_bytesTaken += uint64_t(waiting);
    ::tcflush(m_fd, TCIFLUSH);
    uint8_t scrap[256];
    for (ssize_t n; (n = ::read(m_fd, scrap, sizeof scrap)) > 0;) g_bytesTaken += uint64_t(n);
}

bool SerialPort::Write(const uint8_t* data, size_t count) {
    if (m_fd < 0) {
        m_error = "the port is not open";
        return false;
    }
    if (!WriteAll(m_fd, data, count)) return Fail(m_device + ": write");
    g_bytesWritten += count;
    return true;
}

uint64_t SerialPort::BytesWrittenInProcess() {
    return g_bytesWritten;
}

uint64_t SerialPort::BytesTakenInProcess() {
    return g_bytesTaken;
}

void SetFarEndQuiet(std::function<bool()> quiet) {
    std::lock_guard lock(g_farEndMutex);
    g_farEndQuiet = std::move(quiet);
}

size_t SerialPort::Read(uint8_t* buffer, size_t max, uint32_t waitMs) {
    if (m_fd < 0 || max == 0) return 0;
    const ssize_t n = ReadWithin(m_fd, buffer, max, waitMs, true);
    if (n < 0) {
        Fail(m_device + ": read");
        return 0;
    }
    g_bytesTaken += uint64_t(n);
    return size_t(n);
}

Pty::~Pty() { Close(); }

bool Pty::Open() {
    Close();
    char name[256] = {};
    termios t{};
    cfmakeraw(&t);
    t.c_cflag |= CREAD | CLOCAL;
    if (::openpty(&m_master, &m_slave, name, &t, nullptr) != 0) {
        m_error = ErrnoText("openpty");
        m_master = m_slave = -1;
        return false;
    }
    ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
    ::fcntl(m_master, F_SETFD, FD_CLOEXEC);
    ::fcntl(m_slave, F_SETFD, FD_CLOEXEC);
    m_slavePath = name;
    return true;
}

void Pty::Close() {
    if (m_slave >= 0) ::close(m_slave);
    if (m_master >= 0) ::close(m_master);
    m_master = m_slave = -1;
    m_slavePath.clear();
}

bool Pty::Write(const uint8_t* data, size_t count) {
    if (m_master < 0) return false;
    if (WriteAll(m_master, data, count)) return true;
    m_error = ErrnoText("pty write");
    return false;
}

size_t Pty::Read(uint8_t* buffer, size_t max, uint32_t waitMs) {
    if (m_master < 0 || max == 0) return 0;
    const ssize_t n = ReadWithin(m_master, buffer, max, waitMs);
    if (n < 0) {
        m_error = ErrnoText("pty read");
        return 0;
    }
    return size_t(n);
}

}  // namespace plat::serial
