// Test support: the test frame as HartTunnel meets it. Stations are instances in the frame's
// store with the comm unit's ident ("B01PB-DP ID") and PROFIBUS address
// ("FDT_NETWORK_PARTICIPANT_NUMBER"); each has its own DP master channel (a FakeDpv1Channel on
// the station simulator's unit of the station) that the frame's UI object hands out for it.
// HART devices are instances with "FDT_TAG", referred to from their station under the
// channel-group name ("M03_AI_1_GR"), and field devices of the simulated station.
#pragma once

#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "hartTunnel/DataContainer.h"
#include "hartTunnel/ExeModule.h"
#include "hartTunnel/Timing.h"
#include "hartTunnel/tests/HartTestSupport.h"
#include "testing/FrameFixture.h"
#include "testing/SimDpv1Device.h"
#include "tools/stationSim/StationSim.h"

namespace hart::testing {

struct HartStation {
    std::string id;
    uint8_t address = 0;  // the simulated station's unit
    qz::testing::FakeDpv1ChannelPtr channel;
    std::unique_ptr<qz::testing::SimDpv1Device> device;
};

// The frame (store, UI object, context) with stations and HART devices; FdtModel registered.
class HartFrameTest : public HartTunnelTest {
protected:
    void SetUp() override {
        ASSERT_FALSE(qz::testing::FdtModelPath().empty()) << "QZ_FDTMODEL is not set";
        fdtModel = std::make_unique<qz::testing::FdtModelRegistry>();
        ASSERT_EQ(fdtModel->Result(), S_OK);
        frame = std::make_unique<qz::testing::TestFrame>();
        ASSERT_EQ(frame->Result(), S_OK);
    }
    void TearDown() override {
        stations.clear();
        frame.reset();
        fdtModel.reset();
    }

    static std::string GroupName(int slot, int channel) {
        char name[32];
        std::snprintf(name, sizeof name, "M%02d_AI_%d_GR", slot, channel);
        return name;
    }

    // A station whose comm unit has this ident in the store (5904 or 0x1710: HART mode 1), at
    // PROFIBUS address 3, with its own DP master channel on a simulated station that speaks
    // HART mode `hartMode`.
    HartStation& AddStation(const _variant_t& ident, int hartMode) {
        auto station = std::make_unique<HartStation>();
        station->id = frame->store->AddInstance();
        frame->store->PutValue(station->id, "B01PB-DP ID", ident);
        frame->store->PutValue(station->id, "FDT_NETWORK_PARTICIPANT_NUMBER", _variant_t(short(3)));
        station->address = uint8_t(stations.size() + 1);
        stationsim::StationSpec simulated;
        simulated.address = station->address;
        simulated.ident = hartMode == 1 ? 0x1710 : 0x0710;
        simulated.modules = {{3, 3101, 4, 1}, {4, 3101, 4, 1}};
        EXPECT_TRUE(sim.AddStation(simulated));
        station->channel = qz::testing::NewObject<qz::testing::FakeDpv1Channel>();
        station->device = std::make_unique<qz::testing::SimDpv1Device>(sim, station->address);
        station->channel->SetDevice(station->device.get());
        station->channel->SetCheckConnection(true);
        IFdtCommunicationContextPtr communication;
        EXPECT_EQ(communication.CreateInstance(CLSID_FdtCommunicationContext, nullptr, CLSCTX_INPROC_SERVER), S_OK);
        communication->put_m_communicationHandle(station->channel.GetInterfacePtr());
        frame->ui->SetCommunication(station->id, communication);
        HartStation& made = *station;
        stations[made.id] = std::move(station);
        return made;
    }
    HartStation& AddStation(int hartMode = 1) { return AddStation(_variant_t(short(hartMode == 1 ? 5904 : 0x0710)), hartMode); }

    // A HART device instance with the tag, referred to from the station under the channel-group
    // name, and its field device behind the station's HART front.
    std::string AddHartDevice(HartStation& station, int slot, int channel, const std::string& tag,
                              uint32_t deviceId = 0x010203) {
        const std::string device = frame->store->AddInstance();
        frame->store->PutValue(device, "FDT_TAG", _variant_t(tag.c_str()));
        frame->store->AddReference(station.id, GroupName(slot, channel), device);
        stationsim::HartSpec field;
        field.slot = slot;
        field.channel = channel;
        field.tag = tag;
        field.deviceId = deviceId;
        EXPECT_TRUE(sim.SetHartDevice(station.address, field));
        return device;
    }

    // A request of the HART device as HartTunnel queues it: its station and reference name
    // looked up through the frame.
    CDataContainer Request(FdtOperation method, const std::string& device, std::vector<BYTE> data = {},
                           int command = -1, uint32_t lifetimeMs = timing::kRequestLifetimeMs) {
        _bstr_t id(device.c_str());
        BSTR station = nullptr;
        BSTR reference = nullptr;
        EXPECT_EQ(CExeModule::GetRioInstanceID(frame->context, id, &station, &reference), S_OK);
        _bstr_t stationText(station, false), referenceText(reference, false);
        CSafeArray bytes(data.empty() ? nullptr : NewByteArray(data));
        SAFEARRAY* raw = bytes.Get();
        CSafeArray address(command < 0 ? nullptr
                                                  : NewItemList({{BYTE(FDT_COMMANDNUMBER), _variant_t(LONG(command))}}));
        SAFEARRAY* list = address.Get();
        return CDataContainer(lifetimeMs, method, mdAsynchron, frame->context, id, stationText, referenceText, 0,
                              nullptr, list ? &list : nullptr, raw ? &raw : nullptr, nullptr);
    }

    stationsim::Simulator sim;
    std::unique_ptr<qz::testing::FdtModelRegistry> fdtModel;
    std::unique_ptr<qz::testing::TestFrame> frame;
    std::map<std::string, std::unique_ptr<HartStation>> stations;
};

}  // namespace hart::testing
