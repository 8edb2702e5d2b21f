#include "comm/MyComm.h"

#include <algorithm>
#include <cstdlib>

#include "comm/ModbusFrame.h"
#include "platform/base/Clock.h"
#include "platform/base/MessageBox.h"
#include "platform/base/Trace.h"

namespace {

constexpr const char* kEnvSerialDevice = "QZ_SERIAL_DEVICE";
constexpr const char* kPortProblemText =
    "The COM port is not supported. Please check your configuration in the Communication Setup in the main window.";
constexpr const char* kPortProblemCaption = "Problem";

DWORD UsToMs(uint64_t us) { return DWORD((us + 999) / 1000); }

}  // namespace

CMyComm::CMyComm(std::unique_ptr<plat::serial::ISerialLine> line)
    : m_line(line ? std::move(line) : std::make_unique<plat::serial::SerialPort>()) {
    m_param.UpdateSettingsText();
    m_param.TakeParityLetter();
}

CMyComm::~CMyComm() { m_line->Close(); }

void CMyComm::SetParameters(const CComParamBlock& block) {
    m_param = block;
    m_param.TakeParityLetter();
}

CString CMyComm::DevicePath() const {
    if (const char* env = std::getenv(kEnvSerialDevice); env != nullptr && *env != '\0') return env;
    if (!m_param.m_strDevice.IsEmpty()) return m_param.m_strDevice;
    CString path;
    path.Format("/dev/ttyS%d", m_param.m_nPort);
    return path;
}

plat::serial::LineSettings CMyComm::GetLineSettings() const {
    plat::serial::LineSettings s;
    s.device = m_strPortDevice.IsEmpty() ? DevicePath().Str() : m_strPortDevice.Str();
    s.baud = m_param.m_nBaud;
    s.parity = CComParamBlock::ParityLetter(m_param.m_nParity);
    s.dataBits = 8;
    s.stopBits = 1;
    return s;
}

void CMyComm::InitPort() { m_strPortDevice = DevicePath(); }

BOOL CMyComm::PortOpen() {
    if (m_strPortDevice.IsEmpty()) InitPort();
    if (m_line->IsOpen()) return TRUE;
    if (!m_line->Open(GetLineSettings())) {
        m_strError = m_line->LastError().c_str();
        TraceMessage(3, nullptr, 0, "CMyComm::PortOpen: Exception: Fehler: %x => %s", 0x80004005u,
                     (LPCTSTR)m_strError);
        return FALSE;
    }
    m_strError.Empty();
    // Whatever the line carried before it was opened is unknown: a frame waits a full gap.
    m_lineBusyUs = plat::g_clock.Get().TickUs();
    return TRUE;
}

BOOL CMyComm::PortClose() {
    m_line->Close();
    return TRUE;
}

BOOL CMyComm::IsPortOpen() const { return m_line->IsOpen() ? TRUE : FALSE; }

BOOL CMyComm::CheckPort() {
    if (PortOpen()) {
        PortClose();
        return TRUE;
    }
    MessageBox(nullptr, kPortProblemText, kPortProblemCaption, MB_OK | MB_ICONERROR);
    return FALSE;
}

void CMyComm::WaitForSilence(const plat::serial::LineSettings& line) {
    plat::IClock& clock = plat::g_clock.Get();
    const uint64_t gapUs = plat::serial::FrameGapUs(line);
    // A line that keeps talking (a late answer, noise) delays the frame by the response time
    // at most; then it goes out anyway, as it always did.
    const uint64_t giveUpUs = clock.TickUs() + uint64_t(m_nResponseTime) * 1000;
    for (;;) {
        uint8_t scrap[64];
        while (m_line->Read(scrap, sizeof scrap, 0) > 0) m_lineBusyUs = clock.TickUs();
        const uint64_t now = clock.TickUs();
        const uint64_t quietAt = std::min(m_lineBusyUs + gapUs, giveUpUs);
        if (now >= quietAt) return;
        clock.SleepUs(quietAt - now);
    }
}

BOOL CMyComm::Send(const BYTE* data, int count) {
    if (count <= 0 || count > kOutBufferSize) return FALSE;
    plat::IClock& clock = plat::g_clock.Get();
    const plat::serial::LineSettings line = GetLineSettings();
    // A new frame starts after a gap of silence on the line: the gap since the last byte that
    // went out or came in (an answer just taken leaves the gap to run from its last byte, not
    // from now), dropping what arrives meanwhile.
    WaitForSilence(line);
    m_dwSendStart = DWORD(clock.TickMs());
    const uint64_t startUs = clock.TickUs();
    m_line->DiscardInput();
    if (!m_line->Write(data, size_t(count))) {
        m_strError = m_line->LastError().c_str();
        TraceMessage(3, nullptr, 0, "CMyComm::Send: Fehler: %s\r\n", (LPCTSTR)m_strError);
        m_dwSendEnd = DWORD(clock.TickMs());
        return FALSE;
    }
    const uint64_t charsUs = plat::serial::CharsTimeUs(line, size_t(count));
    m_lineBusyUs = startUs + charsUs;
    // The request leaves the line at the configured baud rate, then the gap ends it.
    const DWORD sendMs = UsToMs(charsUs) + UsToMs(plat::serial::FrameGapUs(line));
    while (DWORD(clock.TickMs()) - m_dwSendStart < sendMs) {
        clock.Sleep(std::min<DWORD>(5, sendMs - (DWORD(clock.TickMs()) - m_dwSendStart)));
    }
    m_dwSendEnd = DWORD(clock.TickMs());
    return TRUE;
}

int CMyComm::Receive(BYTE* buffer, int capacity) {
    if (capacity <= 0) return 0;
    const size_t cap = size_t(capacity);
    size_t got = 0;
    size_t target = 0;
    plat::IClock& clock = plat::g_clock.Get();
    DWORD lastChar = DWORD(clock.TickMs());
    // Only the bytes of one frame are taken: its length is known from its first two or three
    // bytes; what follows stays in the input and is dropped before the next request.
    for (;;) {
        const size_t rule = comm::ExpectedResponseLength(buffer, got);
        target = rule != 0 ? rule : (got < 2 ? 2 : 3);
        if (got >= target || got >= cap) break;
        // The response time is the longest silence taken, before the answer and within it: a
        // device, an adapter or a loaded machine that holds bytes back for a while is waited for
        // (the setting raises it), and a retry does not meet the rest of this answer.
        const size_t n = m_line->Read(buffer + got, std::min(target, cap) - got, DWORD(m_nResponseTime));
        if (n == 0) {
            // No answer within the response time, or the frame broke off.
            TraceMessage(9, nullptr, 0, "CMyComm::Receive: Gewartete Zeit ohne Zeichen %u ;verwendetet Wartezeit %u",
                         unsigned(DWORD(clock.TickMs()) - lastChar), unsigned(m_nResponseTime));
            break;
        }
        // The line delivers bytes as they are: the count taken is the count converted.
        TraceMessage(9, nullptr, 0, "CMyComm::Receive: ANzahl Bytes aus Puffer %u; Konvertiert %u", unsigned(n),
                     unsigned(n));
        lastChar = DWORD(clock.TickMs());
        got += n;
    }
    // The next frame waits a gap from here: from the last byte of a complete answer, or from
    // the end of the wait when none came or it broke off (its rest may still be on its way).
    m_lineBusyUs = clock.TickUs();
    TraceMessage(9, nullptr, 0, "CMyComm::Receive: Erwartet: %u ; Empfangen:%u ", unsigned(target), unsigned(got));
    return int(got);
}
