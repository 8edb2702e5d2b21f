#pragma once
// A serial line: raw bytes in and out with bounded waits on the platform clock. SerialPort is
// the line over a tty device (termios); tests put their own lines in its place.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

struct termios;

namespace plat::serial {

struct LineSettings {
    std::string device;  // path of the tty device, e.g. "/dev/ttyS0"
    int baud = 9600;
    char parity = 'N';  // 'N', 'E' or 'O'
    int dataBits = 8;   // 7 or 8
    int stopBits = 1;   // 1 or 2
};

// Bits one character takes on the line: start bit, data bits, parity bit, stop bits.
int BitsPerChar(const LineSettings& settings);
// Microseconds `count` characters take at the line's baud rate (0 for a baud rate below 1).
uint64_t CharsTimeUs(const LineSettings& settings, size_t count);
// The silent interval that ends an RTU frame: 3.5 characters, at least 1750 us (above 19200
// baud the interval is fixed).
uint64_t FrameGapUs(const LineSettings& settings);

class ISerialLine {
public:
    virtual ~ISerialLine() = default;
    // Opens the line with these settings; false (with LastError) when that is impossible.
    virtual bool Open(const LineSettings& settings) = 0;
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;
    // Drops whatever has been received and not read yet.
    virtual void DiscardInput() = 0;
    // Writes all bytes; false when the line refused them.
    virtual bool Write(const uint8_t* data, size_t count) = 0;
    // Up to `max` bytes that have arrived. When none are waiting it waits up to `waitMs`
    // milliseconds of the platform clock for the first; 0 when none came.
    virtual size_t Read(uint8_t* buffer, size_t max, uint32_t waitMs) = 0;
    virtual std::string LastError() const = 0;
};

// Fills `t` for a raw line with these settings (no echo, no line editing, no translation, no
// flow control, receiver on, modem lines ignored); false with a reason for a baud rate, parity,
// data or stop bit count the line cannot take.
bool MakeTermios(const LineSettings& settings, termios& t, std::string& error);

// For a test whose far end of the line runs in this process on the virtual clock: asked by a
// SerialPort's read when a slice of its wait found nothing. True when the far end is known to
// have nothing more on its way (it has handled every byte written to it, and every byte it sent
// has been taken): the rest of the wait then passes on the clock at once, instead of slice by
// slice in real time, which only a peer that may still answer needs. Empty: no such far end.
// Set it while no line is being read.
void SetFarEndQuiet(std::function<bool()> quiet);

// The serial line over a tty device: opened without becoming the controlling terminal,
// non-blocking, raw, RTS and DTR raised.
class SerialPort : public ISerialLine {
public:
    SerialPort() = default;
    ~SerialPort() override;
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    bool Open(const LineSettings& settings) override;
    void Close() override;
    bool IsOpen() const override { return m_fd >= 0; }
    void DiscardInput() override;
    bool Write(const uint8_t* data, size_t count) override;
    size_t Read(uint8_t* buffer, size_t max, uint32_t waitMs) override;
    std::string LastError() const override { return m_error; }

    // Bytes every SerialPort of this process has written whole so far. A test with the far end
    // in the same process waits until that end has read them all: a pseudo-terminal hands the
    // bytes over asynchronously, so "nothing to read yet" does not mean "nothing written".
    static uint64_t BytesWrittenInProcess();
    // Bytes every SerialPort of this process has taken from its line so far: read, or dropped
    // from its input by DiscardInput.
    static uint64_t BytesTakenInProcess();

private:
    bool Fail(const std::string& what);

    int m_fd = -1;
    std::string m_device;
    std::string m_error;
};

// A pseudo-terminal: the far end of a serial line in one process. The slave side has a path
// that a SerialPort (or any other program) opens like a tty; the master side is read and
// written here. The master is non-blocking.
class Pty {
public:
    Pty() = default;
    ~Pty();
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;

    // Opens a new pseudo-terminal in raw mode; false with LastError when that failed.
    bool Open();
    void Close();
    bool IsOpen() const { return m_master >= 0; }
    const std::string& SlavePath() const { return m_slavePath; }
    int MasterFd() const { return m_master; }

    bool Write(const uint8_t* data, size_t count);
    // What has arrived from the slave side, waiting up to waitMs of the platform clock.
    size_t Read(uint8_t* buffer, size_t max, uint32_t waitMs);
    std::string LastError() const { return m_error; }

private:
    int m_master = -1;
    int m_slave = -1;  // kept open so that the master never sees a hang-up between users
    std::string m_slavePath;
    std::string m_error;
};

}  // namespace plat::serial
