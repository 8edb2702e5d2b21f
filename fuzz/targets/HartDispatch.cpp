// HartTunnel's dispatcher as the frame's requests reach it: a target of a station (its
// connection, request and response queues, watchdog and dispatcher, on the threaded virtual
// clock) runs a connect (the DPV1 connect road and the command-11 identification), data
// exchanges and a disconnect, each queued and carried out by a pass as HartTunnel does. The DP
// master's channel is the test frame's fake; the records it reads come from the fuzz input, so
// every answer the dispatcher judges (identification, HART-mode-0 frames, HART-mode-1 status,
// busy and refused reads) is the input's.
// Layout: flags (bit 0 HART mode 1, bits 1-2 the number of data exchanges), per exchange its
// command number, a length byte and its data; then the records read, each a kind byte (0 the
// bytes, 1 busy, 2 refused) and a length byte and the bytes.
#include <algorithm>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "hartTunnel/ExeModule.h"
#include "hartTunnel/SafeArray.h"
#include "hartTunnel/Target.h"
#include "hartTunnel/Timing.h"
#include "testing/ComValues.h"
#include "testing/FakeDpv1Channel.h"
#include "testing/FrameFixture.h"
#include "testing/platform/VirtualClock.h"

namespace {

constexpr uint64_t kLimitMs = 600000;

// The records behind the channel: each read takes the next answer of the input; writes are
// taken. Reads and writes may come from the pass's thread and the test's.
class FuzzDevice : public qz::testing::Dpv1Device {
public:
    struct Answer {
        uint8_t kind;
        std::vector<uint8_t> bytes;
    };
    explicit FuzzDevice(std::deque<Answer> answers) : m_answers(std::move(answers)) {}
    HRESULT ReadRecord(int, int, std::vector<uint8_t>& data) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_answers.empty()) return FDT_E_COMM_SERVICE_NOT_EXECUTABLE;
        Answer a = std::move(m_answers.front());
        m_answers.pop_front();
        switch (a.kind % 3) {
        case 0:
            data = std::move(a.bytes);
            return S_OK;
        case 1:
            return FDT_E_COMM_BUSY;
        default:
            return FDT_E_COMM_SERVICE_NOT_EXECUTABLE;
        }
    }
    HRESULT WriteRecord(int, int, const std::vector<uint8_t>&) override { return S_OK; }

private:
    std::mutex m_mutex;
    std::deque<Answer> m_answers;
};

// The frame: two stations (HART mode 1 and 0) at PROFIBUS address 3, each referring to a HART
// device in slot 3, channel 1.
struct Frame {
    std::unique_ptr<qz::testing::TestFrame> frame = std::make_unique<qz::testing::TestFrame>();
    std::string station[2], device[2];
    Frame() {
        for (int mode = 0; mode < 2; ++mode) {
            station[mode] = frame->store->AddInstance();
            frame->store->PutValue(station[mode], "B01PB-DP ID", _variant_t(short(mode == 1 ? 5904 : 0x0710)));
            frame->store->PutValue(station[mode], "FDT_NETWORK_PARTICIPANT_NUMBER", _variant_t(short(3)));
            device[mode] = frame->store->AddInstance();
            frame->store->PutValue(device[mode], "FDT_TAG", _variant_t("PT-101"));
            frame->store->AddReference(station[mode], "M03_AI_1_GR", device[mode]);
        }
    }
};

Frame& TheFrame() {
    static Frame* frame = [] {
        qzfuzz::Setup();
        auto* made = new Frame;
        if (made->frame->Result() != S_OK) {
            std::fprintf(stderr, "fuzz: the test frame could not be made\n");
            std::abort();
        }
        return made;
    }();
    return *frame;
}

// A request of the HART device as HartTunnel queues it.
CDataContainer Request(IFdtContext* context, const std::string& device, FdtOperation method,
                       const std::vector<BYTE>& data = {}, int command = -1) {
    _bstr_t id(device.c_str());
    BSTR station = nullptr, reference = nullptr;
    if (FAILED(CExeModule::GetRioInstanceID(context, id, &station, &reference))) return CDataContainer();
    _bstr_t stationText(station, false), referenceText(reference, false);
    hart::CSafeArray bytes(data.empty() ? nullptr : hart::NewByteArray(data));
    SAFEARRAY* raw = bytes.Get();
    IFdtAddressPtr address;
    SAFEARRAY* list = nullptr;
    if (command >= 0 && SUCCEEDED(address.CreateInstance(CLSID_FdtAddress))) {
        address->put_m_address(_variant_t(LONG(command)));
        address->put_m_type(BYTE(FDT_COMMANDNUMBER));
        list = qz::testing::NewDispatchArray({address.GetInterfacePtr()});
    }
    hart::CSafeArray addresses(list);
    return CDataContainer(hart::timing::kRequestLifetimeMs, method, mdAsynchron, context, id, stationText, referenceText, 0,
                          nullptr, list ? &list : nullptr, raw ? &raw : nullptr, nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Frame& f = TheFrame();
    qzfuzz::Input in(data, size);
    const uint8_t flags = in.Byte();
    const int mode = flags & 1;
    struct Exchange {
        BYTE command;
        std::vector<BYTE> data;
    };
    std::vector<Exchange> exchanges((flags >> 1) & 3);
    for (Exchange& e : exchanges) {
        e.command = in.Byte();
        const size_t length = std::min<size_t>(in.Byte(), in.RestSize());
        e.data.assign(in.RestData(), in.RestData() + length);
        for (size_t b = 0; b < length; ++b) in.Byte();
    }
    std::deque<FuzzDevice::Answer> answers;
    while (in.RestSize() > 0) {
        const uint8_t kind = in.Byte();
        const size_t length = std::min<size_t>(in.Byte(), in.RestSize());
        answers.push_back({kind, std::vector<uint8_t>(in.RestData(), in.RestData() + length)});
        for (size_t b = 0; b < length; ++b) in.Byte();
    }

    plat::VirtualClock clock{1000};
    clock.SetThreaded(true);
    plat::ScopedInstall<plat::IClock> installClock{plat::g_clock, clock};
    FuzzDevice device(std::move(answers));
    qz::testing::FakeDpv1ChannelPtr channel = qz::testing::NewObject<qz::testing::FakeDpv1Channel>();
    channel->SetDevice(&device);
    channel->SetCheckConnection(true);
    IFdtCommunicationContextPtr communication;
    if (FAILED(communication.CreateInstance(CLSID_FdtCommunicationContext, nullptr, CLSCTX_INPROC_SERVER))) return 0;
    communication->put_m_communicationHandle(channel.GetInterfacePtr());
    f.frame->ui->SetCommunication(f.station[mode], communication);

    std::vector<CDataContainer> requests;
    requests.push_back(Request(f.frame->context, f.device[mode], foConnectRequest));
    for (const Exchange& e : exchanges)
        requests.push_back(Request(f.frame->context, f.device[mode], foDataExchangeRequest, e.data, e.command));
    requests.push_back(Request(f.frame->context, f.device[mode], foDisconnectRequest));
    {
        std::unique_ptr<CConnect> connection;
        if (FAILED(CConnect::Create(requests.front(), connection))) return 0;
        // The queue threads and the watchdog look every second: fewer steps of the virtual clock.
        connection->GetRequestQueue().SetWaitTime(1000);
        connection->GetResponseQueue().SetWaitTime(1000);
        connection->GetWatchdog().SetPeriod(1000);
        CTarget target(f.frame->context, std::move(connection), requests.front().GetRioInstanceID());
        CDispatchAsy& dispatcher = *target.GetDispatcher();
        const auto answered = [&] {
            CQueueManager* queue = target.GetConnect()->GetResponseQueue().LockQueue();
            const bool any = !queue->QueueList().empty();
            queue->UnlockQueue();
            return any;
        };
        for (const CDataContainer& request : requests) {
            target.GetConnect()->SetDataContainer(request);
            target.GetConnect()->GetRequestQueue().AddElement(request);
            if (!dispatcher.StartThread()) break;
            // The target's three threads and the pass until it has queued its answer.
            const bool done = clock.RunUntil([&] { return !dispatcher.IsRunning() && answered(); },
                                             [&] { return 3 + CDispatchAsy::LivePasses(); }, kLimitMs);
            target.ClearResponseQueue();
            if (!done) break;
        }
    }
    f.frame->ui->SetCommunication(f.station[mode], nullptr);
    return 0;
}
