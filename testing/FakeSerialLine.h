#pragma once
// A serial line for tests, on the platform clock: what the code under test writes is recorded
// (Sent, LastSent) and handed to a responder, which answers by Inject; injected bytes arrive
// now or after a delay of clock time, so a late answer, a silent peer and noise all run on the
// virtual clock without real waiting.

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/serial/SerialLine.h"

namespace qz::testing {

class FakeSerialLine : public plat::serial::ISerialLine {
public:
    using Bytes = std::vector<uint8_t>;
    // Called with each frame written; it may Inject the answer.
    using Responder = std::function<void(FakeSerialLine& line, const Bytes& frame)>;

    void SetResponder(Responder responder) { m_responder = std::move(responder); }
    // Bytes that arrive `afterMs` ms of clock time from now.
    void Inject(const Bytes& bytes, uint64_t afterMs = 0);
    const std::vector<Bytes>& Sent() const { return m_sent; }
    Bytes LastSent() const { return m_sent.empty() ? Bytes() : m_sent.back(); }
    // Bytes injected and not yet read.
    size_t Pending() const;

    void SetOpenFails(bool fails) { m_openFails = fails; }
    void SetWriteFails(bool fails) { m_writeFails = fails; }
    int OpenCount() const { return m_openCount; }
    int CloseCount() const { return m_closeCount; }
    const plat::serial::LineSettings& Settings() const { return m_settings; }

    bool Open(const plat::serial::LineSettings& settings) override;
    void Close() override;
    bool IsOpen() const override { return m_open; }
    void DiscardInput() override;
    bool Write(const uint8_t* data, size_t count) override;
    size_t Read(uint8_t* buffer, size_t max, uint32_t waitMs) override;
    std::string LastError() const override { return m_error; }

private:
    struct Chunk {
        uint64_t arrival;
        Bytes bytes;
    };
    Responder m_responder;
    std::deque<Chunk> m_input;
    std::vector<Bytes> m_sent;
    plat::serial::LineSettings m_settings;
    bool m_open = false;
    bool m_openFails = false;
    bool m_writeFails = false;
    int m_openCount = 0;
    int m_closeCount = 0;
    std::string m_error;
};

}  // namespace qz::testing
