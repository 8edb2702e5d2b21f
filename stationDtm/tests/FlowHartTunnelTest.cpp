// HartTunnel end to end: StationDtm under the test frame stores a station with a one-channel and
// a four-channel HART transmitter supply and downloads it to the simulator; the installer runs
// `harttunnel /RegServer` against the test's registry; the frame registers HartTunnel as the HART
// communication that StationDtm names for its stations and hangs two HART devices below the
// supplies' channels. The frame's HART device manager activates the communication by the class
// id HartTunnel registered (its library loads into this process), connects to each simulated
// field device, exchanges HART commands and disconnects, on the virtual clock. The records the
// comm unit received are checked byte for byte, and the server goes away once it is idle, also
// after a manager that went without disconnecting.
#include <dlfcn.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <set>
#include <thread>

#include "modules/analog/Transmitter.h"
#include "platform/base/Spawn.h"
#include "platform/com/Activation.h"
#include "stationDtm/tests/FlowTestSupport.h"
#include "testing/ComValues.h"
#include "testing/FakeRegisterComp.h"
#include "testing/HartDeviceManager.h"
#include "testing/SimDpv1Device.h"
#include "testing/platform/Regsvr.h"

namespace flowtest {
namespace {

using Bytes = std::vector<uint8_t>;
using qz::testing::HartDeviceManager;

constexpr uint8_t kUnit = 1;
constexpr BYTE kBusAddress = 7;
constexpr uint64_t kLimitMs = 600000;

// The thread ids of this process.
std::set<std::string> ProcessThreads() {
    std::set<std::string> ids;
    std::error_code ec;
    for (std::filesystem::directory_iterator it("/proc/self/task", ec), end; !ec && it != end; it.increment(ec))
        ids.insert(it->path().filename().string());
    return ids;
}

std::string Canonical(const std::string& path) {
    std::error_code ec;
    const std::filesystem::path made = std::filesystem::canonical(path, ec);
    return ec ? path : made.string();
}

// A record the comm unit received: where and what.
struct Received {
    long slot = -1, index = -1;
    Bytes data;
    bool operator==(const Received&) const = default;
};

void PrintTo(const Received& r, std::ostream* os) {
    *os << "(" << r.slot << ", " << r.index << ")";
    for (uint8_t b : r.data) {
        char hex[4];
        std::snprintf(hex, sizeof hex, " %02X", b);
        *os << hex;
    }
}

// The comm unit's PROFIBUS ident as the user leaves it, and the records its HART front then
// receives: the identification by tag (command 11 with the packed tag, address 0), then the
// commands to the long address the field device answered.
struct HartLayout {
    const char* name;
    uint16_t ident;  // 0: the default station's
    short storedIdent;
    std::vector<Received> records;
};

void PrintTo(const HartLayout& layout, std::ostream* os) { *os << layout.name; }

const HartLayout kLayouts[] = {
    // The default comm unit: the 16-byte header, every channel at (250, 0), no checksum.
    {"SixteenByteHeader", 0, 0x0710,
     {{250, 0, {0x03, 0x01, 0x00, 0x16, 0x00, 0x00, 0x00, 0x0E, 0x82, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0B, 0x06,
                0x41, 0x4B, 0x71, 0xC3, 0x18, 0x20}},
      {250, 0, {0x03, 0x01, 0x00, 0x10, 0x00, 0x00, 0x00, 0x08, 0x82, 0x26, 0x10, 0x0A, 0x0B, 0x0C, 0x01, 0x00}},
      {250, 0, {0x03, 0x01, 0x00, 0x14, 0x00, 0x00, 0x00, 0x0C, 0x82, 0x26, 0x10, 0x0A, 0x0B, 0x0C, 0x22, 0x04,
                0x3F, 0x80, 0x00, 0x00}},
      {250, 0, {0x03, 0x01, 0x00, 0x16, 0x00, 0x00, 0x00, 0x0E, 0x82, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0B, 0x06,
                0x51, 0x4B, 0x74, 0xC3, 0x28, 0x20}},
      {250, 0, {0x03, 0x01, 0x00, 0x10, 0x00, 0x00, 0x00, 0x08, 0x82, 0x11, 0x2A, 0x11, 0x22, 0x33, 0x01, 0x00}}}},
    // Ident 0x1710: the 10-byte header with the channel's preambles as StationDtm stored them, at
    // (slot, 211 + channel), the XOR of bytes 2 on at the end.
    {"TenByteHeader", 0x1710, 5904,
     {{3, 211, {0x00, 0x07, 0x82, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0B, 0x06, 0x41, 0x4B, 0x71, 0xC3, 0x18, 0x20, 0x0F}},
      {3, 211, {0x00, 0x07, 0x82, 0x26, 0x10, 0x0A, 0x0B, 0x0C, 0x01, 0x00, 0xB8}},
      {3, 211, {0x00, 0x07, 0x82, 0x26, 0x10, 0x0A, 0x0B, 0x0C, 0x22, 0x04, 0x3F, 0x80, 0x00, 0x00, 0x20}},
      {4, 213, {0x00, 0x09, 0x82, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0B, 0x06, 0x51, 0x4B, 0x74, 0xC3, 0x28, 0x20, 0x2A}},
      {4, 213, {0x00, 0x09, 0x82, 0x11, 0x2A, 0x11, 0x22, 0x33, 0x01, 0x00, 0xB8}}}},
};

class HartTunnelFlow : public ProgramFlow, public ::testing::WithParamInterface<HartLayout> {
protected:
    void SetUp() override {
        ProgramFlow::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(StartUnderFrameOnSimulator(device, kUnit));
        // A new station instance: StationDtm names the HART communication of the devices below it.
        ASSERT_EQ(hart.CreateInstance(CLSID_FdtCommunicationDescriptor), S_OK);
        BSTR created = nullptr;
        ASSERT_EQ(dtm->raw_CreateInstance(frame->context, nullptr, hart, &created), S_OK);
        id = _bstr_t(created, false);
        ASSERT_EQ(dtm->raw_WriteDefaultParameter(frame->context, id), S_OK);
        Store().PutValue(Id(), "FDT_NETWORK_PARTICIPANT_NUMBER", _variant_t(kBusAddress));
    }
    void TearDown() override {
        // A flow that broke off leaves no connection and no thread waiting on the clock.
        scope.clock.SetThreaded(false);
        for (auto& manager : managers) manager->Abort();
        managers.clear();
        registrar = nullptr;
        if (component) component->Uninstall();
        component = nullptr;
        ProgramFlow::TearDown();
    }

    qz::testing::FakeInstanceStore& Store() const { return *frame->store; }
    std::string Id() const { return id.Utf8(); }
    short StoredShort(const std::string& name) const {
        const auto value = Store().Value(Id(), name);
        return value && value->vt == VT_I2 ? value->iVal : short(-1);
    }

    // A HART device instance with its tag, below the station under the channel group's name, and
    // its field device on that channel of the simulated station.
    std::string AddHartDevice(const std::string& group, stationsim::HartSpec field) {
        const std::string device = Store().AddInstance();
        Store().PutValue(device, "FDT_TAG", _variant_t(field.tag.c_str()));
        Store().AddReference(Id(), group, device);
        EXPECT_TRUE(sim.SetHartDevice(kUnit, field));
        return device;
    }
    HartDeviceManager& Manager(const std::string& device, IFbCommunicationPtr shared = nullptr) {
        managers.push_back(shared ? std::make_unique<HartDeviceManager>(frame->context, device, shared)
                                  : std::make_unique<HartDeviceManager>(frame->context, device));
        return *managers.back();
    }

    // The clock waits for every thread that came after the baseline: the server's and the calls'
    // (the program's own, such as Qt's pooled threads, may come to an end meanwhile).
    size_t Threads() const {
        size_t n = 0;
        for (const std::string& id : ProcessThreads()) n += baseline_.count(id) == 0 ? 1 : 0;
        return n;
    }
    // From now on the clock runs threaded: it moves only once every new thread waits on it.
    void StartThreadedClock() {
        baseline_ = ProcessThreads();
        scope.clock.SetThreaded(true);
    }
    // Runs the call on a thread of its own and the clock until it returns.
    HRESULT OnClock(const std::function<HRESULT()>& call) {
        std::atomic<bool> done{false};
        HRESULT result = E_UNEXPECTED;
        std::thread thread([&] {
            result = call();
            done = true;
        });
        const bool ended = scope.clock.RunUntil([&] { return done.load(); }, [&] { return Threads(); }, kLimitMs);
        thread.join();
        EXPECT_TRUE(ended) << "the call did not end on the clock";
        return result;
    }
    // The answer to an exchange asked for with its Request: Response until it is no longer busy.
    HRESULT CollectAnswer(HartDeviceManager& manager, Bytes& answer) {
        return OnClock([&] {
            HRESULT hr;
            while ((hr = manager.ExchangeResponse(&answer)) == FDT_E_COMM_BUSY) plat::g_clock.Get().Sleep(100);
            return hr;
        });
    }

    // The records the comm unit received through the frame's channel.
    std::vector<Received> RecordsWritten() const {
        std::vector<Received> out;
        for (const qz::testing::ChannelCall& call : frame->channel->Calls().Of("WriteRequest"))
            out.push_back({call.Address(FDT_SLOT), call.Address(FDT_INDEX), call.data});
        return out;
    }

    // Configuration: a one-channel supply in slot 3 and a four-channel one in slot 4, each HART
    // channel with its own number of preambles, and the comm unit's ident; stored and downloaded
    // to the comm unit.
    void StoreAndDownloadTheStation(uint16_t ident, short storedIdent) {
        ASSERT_EQ(hart->Getm_category(), FDT_HART);
        SAFEARRAY* names = qz::testing::NewBstrArray({"B01Device"});
        // Configuration named on the comm unit opens its dialog; the user closes it.
        int commUnitShown = 0;
        ui.CancelDialog("Comm Unit Qel-8103", &commUnitShown);
        ASSERT_EQ(dtm->raw_StartApplication(frame->context, id, FDT_CONFIGURATION, &names), S_OK);
        SafeArrayDestroy(names);
        Pump();
        EXPECT_EQ(commUnitShown, 1);
        CModulList* station = Project().GetNextStation(nullptr);
        ASSERT_NE(station, nullptr);
        POSITION pos = nullptr;
        auto* one = dynamic_cast<CModulTransmitterBase*>(station->CreateModul(3102, pos, FALSE));
        auto* four = dynamic_cast<CModulTransmitterBase*>(station->CreateModul(3105, pos, FALSE));
        ASSERT_TRUE(one && four);
        // The demo plant's four-channel output isolator, in its slot there.
        ASSERT_NE(station->CreateModul(4104, pos, FALSE), nullptr);
        station->GetTail()->SetSlot(11);
        if (ident != 0) {
            station->GetHead()->GetBkParameter1()->SetDpIdent(ident);
            station->GetHead()->SetModified();
        }
        one->SetSlot(3);
        four->SetSlot(4);
        one->GetTransmitterChannel(0)->GetHartParam()->SetPreambles(7);
        four->GetTransmitterChannel(2)->GetHartParam()->SetPreambles(9);
        ASSERT_EQ(station->DTMWriteModifiedModules(id, 0, 1), S_OK);
        ASSERT_EQ(dtm->raw_ExitApplication(frame->context, id), S_OK);
        Frame()->ShowWindow(SW_HIDE);
        EXPECT_EQ(StoredShort("M03Device"), 3102);
        EXPECT_EQ(StoredShort("M04Device"), 3105);
        EXPECT_EQ(StoredShort("B01PB-DP ID"), storedIdent);
        EXPECT_EQ(StoredShort("M03HART Praeamble"), 7);
        EXPECT_EQ(StoredShort("M04HART Praeamble Ch3"), 9);
        for (const char* group : {"M03_AI_0_GR", "M04_AI_2_GR"})
            EXPECT_TRUE(Store().Group(Id(), group).has_value()) << group;
        SAFEARRAY* n = nullptr;
        SAFEARRAY* v = nullptr;
        ASSERT_EQ(dtm->raw_DownloadAllParameters(frame->context, id, &n, &v), S_OK);
        SafeArrayDestroy(n);
        SafeArrayDestroy(v);
        const auto commUnit = sim.GetRecord(kUnit, 0, 1);
        ASSERT_TRUE(commUnit && commUnit->size() >= 16);
        EXPECT_EQ(commUnit->at(14) << 8 | commUnit->at(15), storedIdent) << "the comm unit has the stored ident";
    }

    // The frame's HART devices: a pressure transmitter on the one-channel supply, a temperature
    // transmitter on the third channel of the four-channel one.
    void AddFieldDevices() {
        pressure = AddHartDevice("M03_AI_0_GR",
                                 {.slot = 3, .channel = 0, .tag = "PT-101", .manufacturer = 0x26, .deviceType = 0x10,
                                  .deviceId = 0x0A0B0C, .answers = {{1, {0x0C, 0x41, 0x48, 0x00, 0x00}}}});
        temperature = AddHartDevice("M04_AI_2_GR",
                                    {.slot = 4, .channel = 2, .tag = "TT-402", .manufacturer = 0x11, .deviceType = 0x2A,
                                     .deviceId = 0x112233, .answers = {{1, {0x20, 0x41, 0xAE, 0x00, 0x00}}}});
    }

    // The installation: harttunnel registers its class; the frame registers HartTunnel as a HART
    // communication, under the name and category StationDtm gave its station. The class id the
    // frame's HART device managers activate goes to `clsid`.
    void InstallHartTunnel() {
        const std::string program = Canonical(qz::testing::EnvPath("QZ_HARTTUNNEL"));
        library = Canonical(qz::testing::EnvPath("QZ_HARTTUNNEL_SERVER"));
        ASSERT_FALSE(program.empty() || library.empty()) << "QZ_HARTTUNNEL and QZ_HARTTUNNEL_SERVER are not set";
        ASSERT_EQ(plat::PosixSpawner().Run(program, {"/RegServer"}), 0);
        plat::ResetRegistryCache();
        plat::com::ResetTypeLibCache();
        component = qz::testing::NewObject<qz::testing::FakeRegisterComp>();
        ASSERT_EQ(component->Install(), S_OK);
        ASSERT_EQ(plat::com::CreateInstanceByProgId("HartTunnel.HFBCommunication", IFbCommunication::iid,
                                                    reinterpret_cast<void**>(&registrar)),
                  S_OK);
        EXPECT_TRUE(plat::com::IsServerLoaded(library)) << "the library beside the program, in this process";
        ASSERT_EQ(registrar->raw_Register(), S_OK);
        const auto registered = component->Calls().Of("RegisterCommunication");
        ASSERT_EQ(registered.size(), 1u);
        EXPECT_EQ(registered[0].descriptor,
                  "category=" + std::to_string(hart->Getm_category()) + " name=" + hart->Getm_name().Utf8());
        ASSERT_TRUE(plat::com::ParseGuid(registered[0].classId, clsid)) << registered[0].classId;
    }

    // Everything before the HART device managers come, then the clock threaded.
    void PrepareTheFrame(uint16_t ident, short storedIdent) {
        ASSERT_NO_FATAL_FAILURE(StoreAndDownloadTheStation(ident, storedIdent));
        AddFieldDevices();
        ASSERT_NO_FATAL_FAILURE(InstallHartTunnel());
        frame->channel->SetCheckConnection(true);
        frame->channel->ClearJournal();
        StartThreadedClock();
    }

    // The library's unload answer, asked as the frame's CoFreeUnusedLibraries asks it.
    HRESULT CanUnloadLibrary() {
        void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_NOLOAD);
        if (handle == nullptr) return E_UNEXPECTED;
        const auto canUnload = reinterpret_cast<HRESULT (*)()>(dlsym(handle, "DllCanUnloadNow"));
        const HRESULT hr = canUnload != nullptr ? OnClock([&] { return canUnload(); }) : E_UNEXPECTED;
        dlclose(handle);
        return hr;
    }

    qz::testing::SimDpv1Device device{sim, kUnit};
    IFdtCommunicationDescriptorPtr hart;
    _bstr_t id;
    qz::testing::FakeRegisterCompPtr component;
    IFbCommunicationPtr registrar;
    std::vector<std::unique_ptr<HartDeviceManager>> managers;
    std::string pressure, temperature;  // the HART device instances
    std::string library;
    CLSID clsid = GUID_NULL;

private:
    std::set<std::string> baseline_;
};

TEST_P(HartTunnelFlow, TheFramesHartDeviceManagerReachesTheFieldDevicesOfBothSupplies) {
    const HartLayout& layout = GetParam();
    ASSERT_NO_FATAL_FAILURE(PrepareTheFrame(layout.ident, layout.storedIdent));

    // The HART device managers: both devices share the communication object.
    HartDeviceManager& pt = Manager(pressure);
    ASSERT_EQ(pt.Activate(clsid), S_OK);
    HartDeviceManager& tt = Manager(temperature, pt.Communication());

    ASSERT_EQ(OnClock([&] { return pt.Connect(); }), S_OK);
    EXPECT_EQ(pt.Reference(), 2);
    EXPECT_TRUE(frame->channel->IsConnected());
    Bytes answer;
    EXPECT_EQ(OnClock([&] { return pt.Exchange(1, {}, &answer); }), S_OK);
    EXPECT_EQ(answer, (Bytes{0x00, 0x00, 0x0C, 0x41, 0x48, 0x00, 0x00})) << "command 1: kPa, 12.5";
    ASSERT_EQ(pt.ExchangeRequest(34, {0x3F, 0x80, 0x00, 0x00}), S_OK);
    EXPECT_EQ(CollectAnswer(pt, answer), S_OK);
    EXPECT_EQ(answer, (Bytes{0x00, 0x00, 0x3F, 0x80, 0x00, 0x00})) << "command 34 with its data";
    EXPECT_EQ(tt.ConnectRequest(), FDT_E_COMM_ACCESS_DENIED) << "one HART connection per station at a time";
    EXPECT_EQ(OnClock([&] { return pt.Disconnect(); }), S_OK);
    EXPECT_FALSE(frame->channel->IsConnected());

    ASSERT_EQ(OnClock([&] { return tt.Connect(); }), S_OK);
    EXPECT_EQ(tt.Reference(), 3);
    EXPECT_EQ(OnClock([&] { return tt.Exchange(1, {}, &answer); }), S_OK);
    EXPECT_EQ(answer, (Bytes{0x00, 0x00, 0x20, 0x41, 0xAE, 0x00, 0x00})) << "command 1: degrees C, 21.75";
    EXPECT_EQ(OnClock([&] { return tt.Disconnect(); }), S_OK);
    EXPECT_FALSE(frame->channel->IsConnected()) << "no DPV1 connection stays open";

    // What the comm unit received.
    EXPECT_EQ(RecordsWritten(), layout.records);
    // Each connection to the station's bus address, and closed again; every call for the station.
    const auto calls = frame->channel->Calls();
    for (const qz::testing::ChannelCall& connect : calls.Of("ConnectRequest"))
        EXPECT_EQ(connect.Address(FDT_NETWORKPARTICIPANTNUMBER), long(kBusAddress));
    EXPECT_EQ(calls.Count("ConnectRequest"), 2u);
    EXPECT_EQ(calls.Count("DisconnectRequest"), 2u);
    for (const qz::testing::ChannelCall& call : calls.All()) EXPECT_EQ(call.instanceId, Id()) << call.Text();

    // The server is idle once the managers let it go: the frame's process may unload it.
    EXPECT_EQ(CanUnloadLibrary(), S_FALSE) << "the objects live";
    managers.clear();
    registrar = nullptr;
    EXPECT_EQ(CanUnloadLibrary(), S_OK);
    scope.clock.SetThreaded(false);
    CoFreeUnusedLibraries();
    EXPECT_FALSE(plat::com::IsServerLoaded(library));
    EXPECT_TRUE(ui.unexpected.empty()) << ::testing::PrintToString(ui.unexpected);
}

// A HART device manager that goes without disconnecting (its DTM closed with the frame's
// project) leaves nothing behind once no object is left: at the unload the library closes the
// station's DPV1 connection and ends its threads.
class HartTunnelUnloadFlow : public HartTunnelFlow {};

TEST_P(HartTunnelUnloadFlow, AConnectionWhoseManagerWentIsClosedAtTheUnload) {
    const HartLayout& layout = GetParam();
    ASSERT_NO_FATAL_FAILURE(PrepareTheFrame(layout.ident, layout.storedIdent));
    HartDeviceManager& pt = Manager(pressure);
    ASSERT_EQ(pt.Activate(clsid), S_OK);
    ASSERT_EQ(OnClock([&] { return pt.Connect(); }), S_OK);
    const LONG dpv1 = frame->channel->CommunicationReference();
    EXPECT_EQ(frame->channel->Calls().Count("DisconnectRequest"), 0u);
    managers.clear();
    registrar = nullptr;
    EXPECT_EQ(CanUnloadLibrary(), S_OK);
    const auto disconnects = frame->channel->Calls().Of("DisconnectRequest");
    ASSERT_EQ(disconnects.size(), 1u);
    EXPECT_EQ(disconnects[0].Address(FDT_COMMUNICATION_REFERENCE), dpv1);
    EXPECT_EQ(disconnects[0].instanceId, Id());
    scope.clock.SetThreaded(false);
    CoFreeUnusedLibraries();
    EXPECT_FALSE(plat::com::IsServerLoaded(library));
}

// A HART device below a channel of the four-channel output isolator: HartTunnel takes slot and
// channel from the output channel group's name and reaches the device there.
class HartTunnelIsolatorFlow : public HartTunnelFlow {};

TEST_P(HartTunnelIsolatorFlow, AHartDeviceBelowAFourChannelOutputIsolatorIsReached) {
    const HartLayout& layout = GetParam();
    ASSERT_NO_FATAL_FAILURE(StoreAndDownloadTheStation(layout.ident, layout.storedIdent));
    ASSERT_TRUE(Store().Group(Id(), "M11_AO_1_GR").has_value());
    const std::string valve =
        AddHartDevice("M11_AO_1_GR", {.slot = 11, .channel = 1, .tag = "FV-111", .manufacturer = 0x26,
                                      .deviceType = 0x20, .deviceId = 0x0D0E0F, .answers = {{1, {0x39, 0x42, 0x48, 0x00, 0x00}}}});
    ASSERT_NO_FATAL_FAILURE(InstallHartTunnel());
    frame->channel->ClearJournal();
    StartThreadedClock();

    HartDeviceManager& fv = Manager(valve);
    ASSERT_EQ(fv.Activate(clsid), S_OK);
    ASSERT_EQ(OnClock([&] { return fv.Connect(); }), S_OK);
    Bytes answer;
    EXPECT_EQ(OnClock([&] { return fv.Exchange(1, {}, &answer); }), S_OK);
    EXPECT_EQ(answer, (Bytes{0x00, 0x00, 0x39, 0x42, 0x48, 0x00, 0x00})) << "command 1: %, 50";
    EXPECT_EQ(OnClock([&] { return fv.Disconnect(); }), S_OK);
    const std::vector<Received> records = RecordsWritten();
    ASSERT_FALSE(records.empty());
    // The channel's records: the 10-byte header goes to the isolator's slot and channel.
    const Received where = layout.ident == 0 ? Received{250, 0, {}} : Received{11, 212, {}};
    for (const Received& r : records) EXPECT_EQ(Received({r.slot, r.index, {}}), where);
    managers.clear();
    registrar = nullptr;
}

// A HART device manager that disconnects while its connect still waits for the field device's
// identity (its DTM closed at once): the connection the connect opened is closed once, the
// disconnect succeeds, and the station takes the next connect.
class HartTunnelCancelFlow : public HartTunnelFlow {};

TEST_P(HartTunnelCancelFlow, ADisconnectDuringTheConnectClosesTheConnectionOnce) {
    const HartLayout& layout = GetParam();
    ASSERT_NO_FATAL_FAILURE(PrepareTheFrame(layout.ident, layout.storedIdent));
    HartDeviceManager& pt = Manager(pressure);
    ASSERT_EQ(pt.Activate(clsid), S_OK);
    frame->channel->SetCheckConnection(true);
    frame->channel->SetBusy("ReadResponse", qz::testing::FakeDpv1Channel::kBusyForever);
    ASSERT_EQ(pt.ConnectRequest(), S_OK);
    ASSERT_TRUE(scope.clock.RunUntil([&] { return frame->channel->Calls().Count("ReadResponse") >= 2; },
                                     [&] { return Threads(); }, kLimitMs));
    frame->channel->SetBusy("ReadResponse", 0);
    EXPECT_EQ(OnClock([&] { return pt.Disconnect(); }), S_OK);
    EXPECT_EQ(frame->channel->Calls().Count("DisconnectRequest"), 1u);
    EXPECT_FALSE(frame->channel->IsConnected());
    ASSERT_EQ(OnClock([&] { return pt.Connect(); }), S_OK);
    Bytes answer;
    EXPECT_EQ(OnClock([&] { return pt.Exchange(1, {}, &answer); }), S_OK);
    EXPECT_EQ(answer, (Bytes{0x00, 0x00, 0x0C, 0x41, 0x48, 0x00, 0x00}));
    EXPECT_EQ(OnClock([&] { return pt.Disconnect(); }), S_OK);
    EXPECT_EQ(frame->channel->Calls().Count("DisconnectRequest"), 2u) << "one per connection";
    managers.clear();
    registrar = nullptr;
}

std::string LayoutName(const ::testing::TestParamInfo<HartLayout>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(CommUnits, HartTunnelFlow, ::testing::ValuesIn(kLayouts), LayoutName);
INSTANTIATE_TEST_SUITE_P(CommUnits, HartTunnelIsolatorFlow, ::testing::ValuesIn(kLayouts), LayoutName);
INSTANTIATE_TEST_SUITE_P(CommUnits, HartTunnelUnloadFlow, ::testing::Values(kLayouts[0]), LayoutName);
INSTANTIATE_TEST_SUITE_P(CommUnits, HartTunnelCancelFlow, ::testing::Values(kLayouts[0]), LayoutName);

}  // namespace
}  // namespace flowtest
