// One contract for every peer the service bus talks to, run as typed tests against each: the
// fake line with its record device, a record device on our own pseudo-terminal, the station
// simulator on its pseudo-terminal, and pymodbus (an implementation we did not write) on one end
// of a socat pseudo-terminal pair.
//
// The contract: a written record reads back unchanged, a register write is echoed, and a read
// of a record the device does not have ends in its exception, never in a made-up value.

#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "comm/tests/CommFixture.h"
#include "platform/serial/SerialLine.h"
#include "testing/platform/ScriptedMessageBoxes.h"
#include "testing/platform/VirtualClock.h"
#include "tools/stationSim/StationSim.h"

namespace {

using commtest::Bytes;
using commtest::Hex;

// Answers requests from a record table, as a comm unit does; unknown records get exception 2.
Bytes Answer(std::map<std::pair<int, int>, Bytes>& records, const Bytes& request) {
    const uint8_t unit = request[0];
    switch (request[1]) {
        case comm::kFcReadFileRecord: {
            const auto it = records.find({request[6], request[7]});
            if (it == records.end()) return commtest::WithCrc({unit, 0x94, 2});
            Bytes data = it->second;
            data.resize(size_t(2 * ((request[8] << 8) | request[9])), 0);
            return commtest::ReadAnswer(unit, data);
        }
        case comm::kFcWriteFileRecord:
            records[{request[6], request[7]}] = Bytes(request.begin() + 10, request.end() - 2);
            return request;
        case comm::kFcWriteSingleRegister:
            return request;
        default:
            return commtest::WithCrc({unit, uint8_t(request[1] | 0x80), 1});
    }
}

// The fake line, answering in the test's thread on the virtual clock.
class FakePeer {
public:
    bool Start() { return true; }
    std::unique_ptr<plat::serial::ISerialLine> MakeLine() {
        auto line = std::make_unique<qz::testing::FakeSerialLine>();
        line->SetResponder([this](qz::testing::FakeSerialLine& l, const Bytes& f) { l.Inject(Answer(m_records, f), 3); });
        return line;
    }
    std::string Device() const { return "/dev/ttyFAKE"; }

private:
    std::map<std::pair<int, int>, Bytes> m_records;
};

// A record device in a thread of its own on the master side of our pseudo-terminal; it waits
// in real time (poll), as a device on the line would.
class PtyPeer {
public:
    ~PtyPeer() {
        m_stop = true;
        if (m_thread.joinable()) m_thread.join();
    }
    bool Start() {
        if (!m_pty.Open()) return false;
        m_thread = std::thread([this] { Serve(); });
        return true;
    }
    std::unique_ptr<plat::serial::ISerialLine> MakeLine() { return std::make_unique<plat::serial::SerialPort>(); }
    std::string Device() const { return m_pty.SlavePath(); }

private:
    void Serve() {
        Bytes frame;
        while (!m_stop) {
            pollfd p{m_pty.MasterFd(), POLLIN, 0};
            if (::poll(&p, 1, 10) <= 0) continue;
            uint8_t buf[300];
            const ssize_t n = ::read(m_pty.MasterFd(), buf, sizeof buf);
            if (n <= 0) continue;
            frame.insert(frame.end(), buf, buf + n);
            const size_t length = comm::ExpectedResponseLength(frame.data(), frame.size());
            if (length == 0 || frame.size() < length) continue;
            frame.resize(length);
            const Bytes answer = Answer(m_records, frame);
            m_pty.Write(answer.data(), answer.size());
            frame.clear();
        }
    }

    plat::serial::Pty m_pty;
    std::map<std::pair<int, int>, Bytes> m_records;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
};

// The station simulator's demo station on the simulator's own pseudo-terminal.
class SimPeer {
public:
    bool Start() { return m_sim.AddStation(stationsim::Simulator::DemoStation(5)) && m_front.Start(); }
    std::unique_ptr<plat::serial::ISerialLine> MakeLine() { return std::make_unique<plat::serial::SerialPort>(); }
    std::string Device() const { return m_front.Path(); }

private:
    stationsim::Simulator m_sim;
    stationsim::PtyFront m_front{m_sim};
};

// pymodbus serving file records on one end of a socat pair; we open the other end.
class PymodbusPeer {
public:
    ~PymodbusPeer() {
        m_python.Stop();
        m_socat.Stop();
        if (!m_dir.empty()) std::filesystem::remove_all(m_dir);
    }
    bool Start() {
        char dir[] = "/tmp/qz-pymodbus-XXXXXX";
        if (mkdtemp(dir) == nullptr) return false;
        m_dir = dir;
        const std::string a = m_dir + "/peer";
        const std::string b = m_dir + "/ours";
        if (!m_socat.Start({"/usr/bin/socat", "pty,raw,echo=0,link=" + a, "pty,raw,echo=0,link=" + b})) return false;
        // socat makes the links once both ends exist.
        for (int i = 0; i < 500 && !(std::filesystem::exists(a) && std::filesystem::exists(b)); ++i) usleep(10000);
        if (!std::filesystem::exists(b)) return false;
        if (!m_python.Start({commtest::kPython, commtest::TestDir() + "/pymodbus_peer.py", a, "5"})) return false;
        return m_python.ReadLine() == "ready";
    }
    std::unique_ptr<plat::serial::ISerialLine> MakeLine() { return std::make_unique<plat::serial::SerialPort>(); }
    std::string Device() const { return m_dir + "/ours"; }

private:
    std::string m_dir;
    commtest::PeerProcess m_socat;
    commtest::PeerProcess m_python;
};

template <class Peer>
class PeerContractTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(peer.Start()) << "the peer did not start";
        // A real peer answers within milliseconds; the virtual clock runs faster than real
        // time while the line is polled, so the response time is generous.
        bus = std::make_unique<commtest::Bus>(peer.MakeLine(), peer.Device(), 5000);
        comm = bus->comm.get();
        users = bus->users.get();
        frame = bus->frame.get();
        ASSERT_TRUE(users->CommPortOpen()) << comm->GetLastError().Str();
    }
    void TearDown() override { users->CommPortClose(); }

    BOOL Transfer() { return frame->TransferDataCom(frame->GetTransferBuffer(0), frame->GetTransferLength(), TRUE); }
    Bytes Buffer(int n) { return Bytes(frame->GetTransferBuffer(0), frame->GetTransferBuffer(0) + n); }

    plat::VirtualClock clock{1000};
    plat::ScopedInstall<plat::IClock> useClock{plat::g_clock, clock};
    plat::ScriptedMessageBoxes boxes{[](const std::string& problem) { ADD_FAILURE() << problem; }};
    Peer peer;
    std::unique_ptr<commtest::Bus> bus;
    CMyComm* comm = nullptr;
    CCommPortUsers* users = nullptr;
    comm::CMainFrameComm* frame = nullptr;
};

using Peers = testing::Types<FakePeer, PtyPeer, SimPeer, PymodbusPeer>;
class PeerNames {
public:
    template <class T>
    static std::string GetName(int) {
        if (std::is_same_v<T, FakePeer>) return "FakeLine";
        if (std::is_same_v<T, PtyPeer>) return "OwnPty";
        if (std::is_same_v<T, SimPeer>) return "StationSim";
        return "Pymodbus";
    }
};
TYPED_TEST_SUITE(PeerContractTest, Peers, PeerNames);

TYPED_TEST(PeerContractTest, AWrittenRecordReadsBackUnchanged) {
    // Every byte value, an odd count (padded with 0xFF on the wire).
    std::vector<BYTE> data(63);
    for (size_t i = 0; i < data.size(); ++i) data[i] = BYTE(i * 37 + 13);
    data[0] = 0x00;
    data[1] = 0x0D;
    data[2] = 0x0A;
    data[3] = 0x1A;
    ASSERT_GT(this->frame->SetModBusString(5, 3, 1, 0, &data), 0);
    ASSERT_TRUE(this->Transfer()) << this->frame->GetLastError().ToText().Str();

    this->frame->SetModBusString(5, 3, 1);
    ASSERT_TRUE(this->Transfer()) << this->frame->GetLastError().ToText().Str();
    ASSERT_EQ(this->frame->GetTransferLength(), 64 + 7);
    Bytes expected(data.begin(), data.end());
    expected.push_back(0xFF);
    EXPECT_EQ(Bytes(this->frame->GetTransferBuffer(5), this->frame->GetTransferBuffer(5) + 64), expected);
    EXPECT_EQ(this->frame->GetTransferBuffer(0)[2], 66);
}

TYPED_TEST(PeerContractTest, ARegisterWriteIsEchoed) {
    BYTE buf[16] = {5, 6, 0x00, 0x07, 0x12, 0x34};
    comm::DirectRequest direct{buf, sizeof buf};
    ASSERT_EQ(this->frame->OnMessage(comm::WM_MAIN_DIRECT_REQUEST, 6, reinterpret_cast<LPARAM>(&direct)), TRUE)
        << this->frame->GetLastError().ToText().Str();
    EXPECT_EQ(Bytes(buf, buf + 8), commtest::WithCrc(Hex("05 06 00 07 12 34")));
}

TYPED_TEST(PeerContractTest, AnUnknownRecordEndsInTheDevicesExceptionNotInAValue) {
    this->frame->SetComRetry(1);
    this->frame->SetModBusString(5, 44, 9, 0);
    EXPECT_FALSE(this->Transfer());
    const comm::TransferError& e = this->frame->GetLastError();
    EXPECT_EQ(e.fault, comm::TransferFault::kException) << e.ToText().Str();
    EXPECT_EQ(e.exceptionCode, 2);
    EXPECT_EQ(e.tries, 2);
    EXPECT_EQ(this->frame->GetTransferLength(), 12);
}

}  // namespace
