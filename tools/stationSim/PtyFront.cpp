// The pseudo-terminal front: reads request frames from the master side of a pseudo-terminal
// and writes the simulator's answers back; the client opens the slave side.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <time.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/serial/Crc16.h"
#include "platform/serial/SerialLine.h"
#include "tools/stationSim/StationSim.h"

namespace stationsim {
namespace {

constexpr size_t kNeedMore = 0;
constexpr size_t kUnknownLength = size_t(-1);
constexpr size_t kMaxFrame = 256;

// The length of the request that starts the buffer, as its function code gives it.
size_t RequestLength(const Bytes& b) {
    if (b.size() < 2) return kNeedMore;
    switch (b[1]) {
        case 6: return 8;
        case 20:
        case 21: return b.size() < 3 ? kNeedMore : size_t(b[2]) + 5;
        default: return kUnknownLength;
    }
}

bool BaudConstant(unsigned baud, speed_t& speed) {
    static constexpr struct {
        unsigned baud;
        speed_t speed;
    } kRates[] = {{1200, B1200}, {2400, B2400}, {4800, B4800}, {9600, B9600}, {19200, B19200}, {38400, B38400}, {57600, B57600}, {115200, B115200}};
    for (const auto& r : kRates)
        if (r.baud == baud) {
            speed = r.speed;
            return true;
        }
    return false;
}

// Nanoseconds of the monotonic clock (the one the line time is kept on).
int64_t NowNs() {
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

void SleepUntilNs(int64_t ns) {
    if (ns <= NowNs()) return;
    const timespec t{time_t(ns / 1000000000), long(ns % 1000000000)};
    while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr) == EINTR) {
    }
}

}  // namespace

std::optional<CharFormat> ParseCharFormat(const std::string& text) {
    static constexpr struct {
        const char* text;
        CharFormat format;
    } kFormats[] = {{"8N1", {'N', 1}}, {"8E1", {'E', 1}}, {"8O1", {'O', 1}}, {"8N2", {'N', 2}}};
    for (const auto& f : kFormats)
        if (text == f.text) return f.format;
    return std::nullopt;
}

struct PtyFront::Impl {
    Simulator& sim;
    unsigned baud;
    int master = -1;
    int slave = -1;  // kept open so that the terminal outlives the clients' opens and closes
    int wake[2] = {-1, -1};
    std::string path;
    std::string linkDir;  // made at the first Start, removed with the front
    std::string link;
    std::thread thread;
    std::atomic<bool> stopping{false};
    mutable std::mutex io;  // the held answers and the writes
    std::deque<Bytes> held;
    Bytes pending;
    std::vector<int64_t> arrival;  // when each pending byte has arrived on the line
    // Line time: a character's and the frame gap's duration (0 when off), and when the last
    // request byte has arrived and the last answer byte has left.
    bool lineTime = false;
    CharFormat format;
    int64_t charNs = 0;
    int64_t gapNs = 0;
    int64_t inLineFree = 0;
    int64_t outLineFree = 0;
    // For WaitIdle: a read and its frames are being handled; bytes kept for the next gap.
    std::atomic<bool> handling{false};
    std::atomic<size_t> kept{0};
    std::atomic<uint64_t> readTotal{0};  // every byte read from the client, over every Start
    // For Quiet: the bytes written to the client since Start; at Start, readTotal and this
    // process's serial ports' counts.
    std::atomic<uint64_t> writtenSinceStart{0};
    uint64_t readAtStart = 0;
    uint64_t portWrittenAtStart = 0;
    uint64_t portTakenAtStart = 0;

    Impl(Simulator& s, unsigned b) : sim(s), baud(b) {}

    // Points the link to the terminal, making its folder the first time. FALSE on failure.
    bool MakeLink() {
        if (linkDir.empty()) {
            std::string folder = (std::filesystem::temp_directory_path() / "qz-pty-XXXXXX").string();
            if (::mkdtemp(folder.data()) == nullptr) return false;
            linkDir = folder;
            link = folder + "/tty";
        }
        ::unlink(link.c_str());
        return ::symlink(path.c_str(), link.c_str()) == 0;
    }

    // The silent interval that ends a frame: 3.5 characters of 11 bits, at least 2 ms.
    int GapMs() const {
        if (baud > 19200) return 2;
        const unsigned ms = (35u * 11u * 1000u + 10u * baud - 1) / (10u * baud);
        return int(ms < 2 ? 2 : ms);
    }

    void WriteAll(const Bytes& bytes) {
        size_t done = 0;
        for (int waits = 0; done < bytes.size() && waits < 50;) {
            const ssize_t n = ::write(master, bytes.data() + done, bytes.size() - done);
            if (n > 0) {
                done += size_t(n);
                writtenSinceStart += uint64_t(n);
            } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
                return;
            } else {
                pollfd p{master, POLLOUT, 0};
                ::poll(&p, 1, 20);
                ++waits;
            }
        }
    }

    void TakeLineSettings() {
        plat::serial::LineSettings line;
        line.baud = int(baud);
        line.parity = format.parity;
        line.stopBits = format.stopBits;
        charNs = lineTime ? int64_t(plat::serial::BitsPerChar(line)) * 1000000000 / int64_t(baud) : 0;
        gapNs = lineTime ? int64_t(plat::serial::FrameGapUs(line)) * 1000 : 0;
        inLineFree = outLineFree = 0;
    }

    // Writes the bytes; with line time each byte once the line could have carried it, the
    // first no sooner than `startNs`.
    void WritePaced(const Bytes& bytes, int64_t startNs) {
        if (!lineTime) return WriteAll(bytes);
        const int64_t start = std::max({startNs, outLineFree, NowNs()});
        for (size_t sent = 0; sent < bytes.size();) {
            SleepUntilNs(start + int64_t(sent + 1) * charNs);
            const int64_t now = NowNs();
            size_t due = sent + 1;
            while (due < bytes.size() && start + int64_t(due + 1) * charNs <= now) ++due;
            WriteAll(Bytes(bytes.begin() + long(sent), bytes.begin() + long(due)));
            sent = due;
        }
        outLineFree = start + int64_t(bytes.size()) * charNs;
    }

    void FlushHeld() {
        while (!held.empty()) {
            WritePaced(held.front(), 0);
            held.pop_front();
        }
    }

    // A complete frame whose last byte arrived at `arrivedNs`: the answers still held go out
    // first, then this request's answer after the gap.
    void Deliver(const Bytes& frame, int64_t arrivedNs) {
        if (lineTime) SleepUntilNs(arrivedNs);
        std::lock_guard lock(io);
        FlushHeld();
        const Answer answer = sim.Handle(frame);
        if (answer.late)
            held.push_back(answer.bytes);
        else if (!answer.bytes.empty())
            WritePaced(answer.bytes, arrivedNs + gapNs);
    }

    // Takes bytes read now: each arrives one character time after the one before it.
    void Receive(const uint8_t* bytes, size_t count) {
        const int64_t base = std::max(NowNs(), inLineFree);
        pending.insert(pending.end(), bytes, bytes + count);
        for (size_t k = 1; k <= count; ++k) arrival.push_back(base + int64_t(k) * charNs);
        inLineFree = base + int64_t(count) * charNs;
    }

    void DropPending(size_t count) {
        pending.erase(pending.begin(), pending.begin() + long(count));
        arrival.erase(arrival.begin(), arrival.begin() + long(count));
    }

    // How long the poll waits for more bytes before the gap ends a frame (-1: no frame begun).
    int PollTimeoutMs() const {
        if (pending.empty()) return -1;
        if (!lineTime) return GapMs();
        const int64_t left = arrival.back() + gapNs - NowNs();
        return std::max(GapMs(), int((left + 999999) / 1000000));
    }

    // The first complete request with a valid CRC in the pending bytes, searched from every
    // offset so that noise before a request is skipped: its offset and length.
    std::optional<std::pair<size_t, size_t>> FindFrame() const {
        for (size_t start = 0; start + 4 <= pending.size(); ++start) {
            const Bytes rest(pending.begin() + long(start), pending.end());
            const size_t length = RequestLength(rest);
            if (length == kNeedMore || length == kUnknownLength || length > kMaxFrame || length > rest.size()) continue;
            if (plat::serial::HasValidCrc16(rest.data(), length)) return std::make_pair(start, length);
        }
        return std::nullopt;
    }

    // Delivers every complete request; the bytes before one are noise and dropped.
    void TakeFrames() {
        while (auto frame = FindFrame()) {
            const auto [start, length] = *frame;
            Deliver(Bytes(pending.begin() + long(start), pending.begin() + long(start + length)), arrival[start + length - 1]);
            DropPending(start + length);
        }
        if (pending.size() > 4 * kMaxFrame) DropPending(pending.size() - kMaxFrame);
    }

    // The gap ended what came: a frame of an unknown function is delivered when its CRC holds
    // (the simulator answers it with an exception); anything else is dropped.
    void EndOfGap() {
        if (pending.size() >= 4 && pending.size() <= kMaxFrame && plat::serial::HasValidCrc16(pending.data(), pending.size()))
            Deliver(pending, arrival.back());
        DropPending(pending.size());
    }

    void Run() {
        uint8_t chunk[512];
        while (!stopping) {
            pollfd fds[2] = {{master, POLLIN, 0}, {wake[0], POLLIN, 0}};
            const int ready = ::poll(fds, 2, PollTimeoutMs());
            if (ready < 0) {
                if (errno == EINTR) continue;
                return;
            }
            if (fds[1].revents & POLLIN) return;
            if (ready == 0) {
                handling = true;
                EndOfGap();
                kept = pending.size();
                handling = false;
                continue;
            }
            if (fds[0].revents & POLLIN) {
                handling = true;
                const ssize_t n = ::read(master, chunk, sizeof chunk);
                if (n > 0) {
                    readTotal += uint64_t(n);
                    Receive(chunk, size_t(n));
                    TakeFrames();
                }
                kept = pending.size();
                handling = false;
            } else if (fds[0].revents & (POLLERR | POLLHUP)) {
                ::poll(nullptr, 0, 10);  // no client side open: wait instead of spinning
            }
        }
    }

    void Close() {
        for (int* fd : {&master, &slave, &wake[0], &wake[1]}) {
            if (*fd >= 0) ::close(*fd);
            *fd = -1;
        }
    }
};

bool PtyFront::WaitIdle(int timeoutMs) const {
    const Impl& d = *m_impl;
    for (int waited = 0;; waited += 1) {
        int unread = 0;
        if (d.master >= 0 && ::ioctl(d.master, FIONREAD, &unread) != 0) unread = 0;
        if (unread == 0 && !d.handling && d.kept == 0) return true;
        if (waited >= timeoutMs) return false;
        ::poll(nullptr, 0, 1);
    }
}

uint64_t PtyFront::BytesRead() const {
    return m_impl->readTotal;
}

bool PtyFront::Quiet() const {
    const Impl& d = *m_impl;
    // Paced answers leave in real time: they may still be on their way.
    if (d.lineTime || !d.thread.joinable()) return false;
    // In this order: every byte the client wrote has been read, its frames have been handled
    // (an answer is written before `handling` ends), and the client has taken every byte written.
    using plat::serial::SerialPort;
    if (d.readTotal - d.readAtStart != SerialPort::BytesWrittenInProcess() - d.portWrittenAtStart) return false;
    if (d.handling || d.kept != 0) return false;
    return d.writtenSinceStart == SerialPort::BytesTakenInProcess() - d.portTakenAtStart;
}

PtyFront::PtyFront(Simulator& sim, unsigned baud) : m_impl(std::make_unique<Impl>(sim, baud)) {}

PtyFront::~PtyFront() {
    Stop();
    if (!m_impl->linkDir.empty()) ::rmdir(m_impl->linkDir.c_str());
}

bool PtyFront::Start() {
    Impl& d = *m_impl;
    if (d.thread.joinable()) return true;
    speed_t speed{};
    if (!BaudConstant(d.baud, speed)) return false;
    termios tio{};
    cfmakeraw(&tio);
    tio.c_cflag |= CLOCAL | CREAD;
    tio.c_cc[VMIN] = 1;
    tio.c_cc[VTIME] = 0;
    cfsetispeed(&tio, speed);
    cfsetospeed(&tio, speed);
    if (::openpty(&d.master, &d.slave, nullptr, &tio, nullptr) != 0) return false;
    char name[128] = {};
    if (::ttyname_r(d.slave, name, sizeof name) != 0 || ::pipe2(d.wake, O_CLOEXEC | O_NONBLOCK) != 0) {
        d.Close();
        return false;
    }
    ::fcntl(d.master, F_SETFD, FD_CLOEXEC);
    ::fcntl(d.slave, F_SETFD, FD_CLOEXEC);
    ::fcntl(d.master, F_SETFL, ::fcntl(d.master, F_GETFL) | O_NONBLOCK);
    d.path = name;
    if (!d.MakeLink()) {
        d.Close();
        d.path.clear();
        return false;
    }
    d.TakeLineSettings();
    d.readAtStart = d.readTotal;
    d.writtenSinceStart = 0;
    d.portWrittenAtStart = plat::serial::SerialPort::BytesWrittenInProcess();
    d.portTakenAtStart = plat::serial::SerialPort::BytesTakenInProcess();
    d.stopping = false;
    d.thread = std::thread([&d] { d.Run(); });
    return true;
}

void PtyFront::Stop() {
    Impl& d = *m_impl;
    if (d.thread.joinable()) {
        d.stopping = true;
        const uint8_t byte = 1;
        [[maybe_unused]] const ssize_t n = ::write(d.wake[1], &byte, 1);
        d.thread.join();
    }
    std::lock_guard lock(d.io);
    d.Close();
    if (!d.link.empty()) ::unlink(d.link.c_str());
    d.path.clear();
    d.held.clear();
    d.pending.clear();
    d.arrival.clear();
}

void PtyFront::SetLineTime(bool on, CharFormat format) {
    m_impl->lineTime = on;
    m_impl->format = format;
}

std::string PtyFront::Path() const { return m_impl->path; }

std::string PtyFront::LinkPath() const { return m_impl->link; }

void PtyFront::Release() {
    std::lock_guard lock(m_impl->io);
    if (m_impl->master >= 0) m_impl->FlushHeld();
}

size_t PtyFront::HeldAnswers() const {
    std::lock_guard lock(m_impl->io);
    return m_impl->held.size();
}

}  // namespace stationsim
