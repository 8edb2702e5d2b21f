#pragma once
// CMyComm: the serial port of the service bus. It keeps a copy of the COM parameter block and
// the response time, opens the port by device path with the block's baud rate and parity (8
// data bits, 1 stop bit, raw bytes), and sends and receives whole Modbus RTU frames:
//
//   Send     waits for a frame gap of silence since the line was last busy (the port opened,
//            the last request sent, the end of the last receive; bytes arriving meanwhile are
//            dropped and start the gap again), writes the request and waits until it has left
//            the line at the configured baud rate; FALSE when the line refused it.
//   Receive  takes bytes until the frame is complete by its function's length rule; it ends
//            early when no byte came for "COM Response Time" ms, before the answer or within
//            it. All waits run on the platform clock.
//
// The line is a plat::serial::SerialPort unless a test hands in its own.

#include <memory>

#include "comm/ComParam.h"
#include "platform/base/CString.h"
#include "platform/base/Types.h"
#include "platform/serial/SerialLine.h"

class CMyComm {
public:
    static constexpr int kDefaultResponseTimeMs = 130;
    // The input and output sizes the serial control was set up with.
    static constexpr int kInBufferSize = 2048;
    static constexpr int kOutBufferSize = 512;

    explicit CMyComm(std::unique_ptr<plat::serial::ISerialLine> line = nullptr);
    ~CMyComm();
    CMyComm(const CMyComm&) = delete;
    CMyComm& operator=(const CMyComm&) = delete;

    // Copies the block and derives its parity letter.
    void SetParameters(const CComParamBlock& block);
    const CComParamBlock& GetParameters() const { return m_param; }
    void SetResponseTime(int ms) { m_nResponseTime = ms > 0 ? ms : kDefaultResponseTimeMs; }
    int GetResponseTime() const { return m_nResponseTime; }

    // The device the port opens: QZ_SERIAL_DEVICE when set, else "Port Device", else
    // /dev/ttyS<port index>.
    CString DevicePath() const;
    // The line settings the block gives (8 data bits, 1 stop bit).
    plat::serial::LineSettings GetLineSettings() const;

    // Takes the current parameters for the next open: the device and the line settings.
    void InitPort();
    // The device InitPort chose ("" before the first InitPort).
    CString GetPortDevice() const { return m_strPortDevice; }

    BOOL PortOpen();
    BOOL PortClose();
    BOOL IsPortOpen() const;
    // Opens and closes the port once; tells the user when it cannot be opened.
    BOOL CheckPort();
    CString GetLastError() const { return m_strError; }

    BOOL Send(const BYTE* data, int count);
    // Bytes of one response into the buffer (at most `capacity`); 0 when none came.
    int Receive(BYTE* buffer, int capacity);

    // Tick counts at which the last send started and ended.
    DWORD GetSendStart() const { return m_dwSendStart; }
    DWORD GetSendEnd() const { return m_dwSendEnd; }

    plat::serial::ISerialLine& GetLine() { return *m_line; }

private:
    void WaitForSilence(const plat::serial::LineSettings& line);

    std::unique_ptr<plat::serial::ISerialLine> m_line;
    CComParamBlock m_param;
    int m_nResponseTime = kDefaultResponseTimeMs;
    CString m_strPortDevice;
    CString m_strError;
    DWORD m_dwSendStart = 0;
    DWORD m_dwSendEnd = 0;
    uint64_t m_lineBusyUs = 0;  // clock microseconds at which the line was last busy
};
