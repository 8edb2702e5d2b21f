#pragma once
// The service bus in a test's hands: a fake serial line under CMyComm, the application's port
// users, a host with a project of stations, a virtual clock and scripted message boxes, and a
// small record device that answers on the fake line.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <tuple>

#include "comm/CommPort.h"
#include "comm/MainFrameComm.h"
#include "comm/tests/CommTestSupport.h"
#include "model/Modul.h"
#include "model/Modul0.h"
#include "model/ModulList.h"
#include "model/Station.h"
#include "platform/base/Clock.h"
#include "platform/base/MessageBox.h"
#include "testing/FakeSerialLine.h"
#include "testing/FdtModelFixture.h"
#include "testing/platform/ScriptedMessageBoxes.h"
#include "testing/platform/VirtualClock.h"

namespace commtest {

class FakeHost : public comm::ICommHost {
public:
    explicit FakeHost(CCommPortUsers& users) : m_users(users) {}
    BOOL IsStandalone() const override { return standalone; }
    BOOL CommPortOpen() override { return m_users.CommPortOpen(); }
    int CommPortClose() override { return m_users.CommPortClose(); }
    BOOL CheckComm() override { return m_users.CheckComm(); }
    CStationList* GetStationList() override { return &project; }
    CStationList* GetSearchList() override { return nullptr; }
    CModulList* GetActiveModulList() override { return active; }
    CModulList* GetPolledStation() override { return polled; }
    void CancelRun() override { ++cancels; }
    HWND GetMessageOwner() override { return nullptr; }

    BOOL standalone = TRUE;
    CStationList project;
    CModulList* active = nullptr;
    CModulList* polled = nullptr;
    int cancels = 0;

private:
    CCommPortUsers& m_users;
};

// Records by (unit, slot, index), answered as a comm unit answers reads and writes.
class RecordDevice {
public:
    std::map<std::tuple<int, int, int>, Bytes> records;
    // Answers the next `count` requests with this instead (empty: silence).
    std::vector<Bytes> overrides;

    void Serve(qz::testing::FakeSerialLine& line, const Bytes& frame, uint64_t afterMs = 5) {
        if (!overrides.empty()) {
            const Bytes next = overrides.front();
            overrides.erase(overrides.begin());
            line.Inject(next, afterMs);
            return;
        }
        if (frame.size() < 8 || !plat::serial::HasValidCrc16(frame.data(), frame.size())) return;
        const int unit = frame[0];
        if (frame[1] == 20) {
            const auto it = records.find({unit, frame[6], frame[7]});
            if (it == records.end()) {
                line.Inject(WithCrc({uint8_t(unit), 0x94, 2}), afterMs);
                return;
            }
            Bytes data = it->second;
            data.resize(size_t(2 * ((frame[8] << 8) | frame[9])), 0);
            line.Inject(ReadAnswer(uint8_t(unit), data), afterMs);
        } else if (frame[1] == 21) {
            records[{unit, frame[6], frame[7]}] = Bytes(frame.begin() + 10, frame.end() - 2);
            line.Inject(frame, afterMs);
        } else {
            line.Inject(frame, afterMs);
        }
    }
};

// The service bus over a line: CMyComm at 9600 8N1 on the device, the application's counting
// of the port's users (stand-alone while the host says so), a host and the communication half.
struct Bus {
    Bus(std::unique_ptr<plat::serial::ISerialLine> line, const std::string& device, int responseTimeMs) {
        comm = std::make_unique<CMyComm>(std::move(line));
        CComParamBlock block;
        block.m_nBaud = 9600;
        block.m_strDevice = device.c_str();
        block.UpdateSettingsText();
        comm->SetParameters(block);
        comm->SetResponseTime(responseTimeMs);
        users = std::make_unique<CCommPortUsers>(*comm, [this] { return host->standalone; });
        host = std::make_unique<FakeHost>(*users);
        frame = std::make_unique<comm::CMainFrameComm>(*host, *comm);
    }

    std::unique_ptr<CMyComm> comm;
    std::unique_ptr<CCommPortUsers> users;
    std::unique_ptr<FakeHost> host;
    std::unique_ptr<comm::CMainFrameComm> frame;
};

class CommFixture : public qz::testing::FdtModelFixture {
protected:
    CommFixture() {
        line->SetResponder([this](qz::testing::FakeSerialLine& l, const Bytes& f) { device.Serve(l, f); });
    }

    static std::unique_ptr<plat::serial::ISerialLine> NewLine(qz::testing::FakeSerialLine** raw) {
        auto fake = std::make_unique<qz::testing::FakeSerialLine>();
        *raw = fake.get();
        return fake;
    }

    // A station at the unit address with a comm unit and the modules given.
    CModulList* AddStation(int unit, int fwMajor = 6) {
        CModulList* station = host->project.AddNewStation();
        station->SetUnitAddress(unit);
        station->SetServiceBusAddress(unit);
        station->SetFwMajor(fwMajor);
        return station;
    }

    Bytes Buffer(int length) const { return Bytes(frame->GetTransferBuffer(0), frame->GetTransferBuffer(0) + length); }

    plat::VirtualClock clock{10000};
    plat::ScopedInstall<plat::IClock> useClock{plat::g_clock, clock};
    plat::ScriptedMessageBoxes boxes{[](const std::string& problem) { ADD_FAILURE() << problem; }};
    qz::testing::FakeSerialLine* line = nullptr;
    Bus bus{NewLine(&line), "/dev/ttyTEST", CMyComm::kDefaultResponseTimeMs};
    std::unique_ptr<CMyComm>& comm = bus.comm;
    std::unique_ptr<CCommPortUsers>& users = bus.users;
    std::unique_ptr<FakeHost>& host = bus.host;
    std::unique_ptr<comm::CMainFrameComm>& frame = bus.frame;
    RecordDevice device;
};

}  // namespace commtest
