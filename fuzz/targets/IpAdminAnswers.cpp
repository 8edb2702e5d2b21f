// The IP administration control as a person uses it, with NetScan itself (in this process)
// between it and the network: Scan (two UDP passes on loopback, then the Modbus TCP
// identification of every device found) and, when the input asks, Assign on the first device
// (the reads of the comm unit's 64-byte configuration sections, the command and section writes,
// the setup record). Fake device servers answer the UDP passes with the fuzz bytes, a fake Modbus
// TCP device on the first device's address answers each request with the next fuzz answer; the
// other devices refuse the connection.
// Layout: flags (bits 0-1 device count 1 to 3, bit 2 Assign), per device its identification
// reply and its setup reply (a length byte and the bytes; 255: the standard reply), then the
// Modbus TCP answers (a kind byte: 0 a PDU behind the request's own head, 1 a whole frame,
// 2 the connection closed, 3 the request's echo; a length byte and the bytes).
#include <QApplication>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "ipAssign/HostDefaults.h"
#include "ipAssign/QelZunIPAdmin.h"
#include "ipAssign/Res.h"
#include "netScan/CoboxScan.h"
#include "platform/com/Registration.h"
#include "platform/ui/EditCtrl.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/TestDriver.h"
#include "testing/net/FakeDeviceServer.h"
#include "testing/net/FakeModbusTcpServer.h"
#include "testing/net/NetSeams.h"

namespace {

using qz::testing::Ipv4;

// What "NetScan.CoboxScan" creates: NetScan's own scanner, a new one each time.
class ScannerFactory final : public plat::com::PlainObject<IClassFactory> {
public:
    HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
        if (outer) return CLASS_E_NOAGGREGATION;
        return netscan::CreateCoboxScan(riid, ppv);
    }
    HRESULT LockServer(BOOL) override { return S_OK; }
};

// The host: hands out no module, container or communication.
class Host final : public plat::com::ComObject<Host, ipassign::IdleDtm, IMirexObjProvider> {
public:
    HRESULT raw_GetModul(BSTR, IUnknown** r) override { return Nothing(r); }
    HRESULT raw_GetContainer(BSTR, IUnknown** r) override { return Nothing(r); }
    HRESULT raw_GetMirexComm(BSTR, IUnknown** r) override { return Nothing(r); }

private:
    static HRESULT Nothing(IUnknown** r) {
        *r = nullptr;
        return S_OK;
    }
};

const plat::DialogTemplate kHostWindow = {0, "Host", {0, 0, 320, 330}, "MS Sans Serif", 8, 0, {}};

void SetUpOnce() {
    static const bool done = [] {
        qzfuzz::Setup();
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        static int argc = 1;
        static char name[] = "fuzz_ip_admin_answers";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);  // kept to the end, as the windows' toolkit needs
        static auto* factory = new ScannerFactory;  // kept to the end, with the class registry
        factory->AddRef();
        DWORD cookie = 0;
        if (FAILED(CoRegisterClassObject(CLSID_CoboxScan, factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie)) ||
            FAILED(plat::com::RegSetText("NetScan.CoboxScan\\CLSID", "", plat::com::GuidToString(CLSID_CoboxScan)))) {
            std::fprintf(stderr, "fuzz: registering NetScan failed\n");
            std::abort();
        }
        return true;
    }();
    (void)done;
}

// A reply of the UDP passes: a length byte and the bytes; 255 keeps the standard reply.
void TakeReply(qzfuzz::Input& in, std::vector<uint8_t>& reply) {
    const uint8_t length = in.Byte();
    if (length == 255) return;
    const size_t n = std::min<size_t>(length, in.RestSize());
    reply.assign(in.RestData(), in.RestData() + n);
    for (size_t i = 0; i < n; ++i) in.Byte();
}

// The Modbus TCP answers in the order the requests come (the fake device's thread takes them).
class Answers {
public:
    void Add(uint8_t kind, std::vector<uint8_t> bytes) { m_answers.push_back({kind, std::move(bytes)}); }
    qz::testing::ModbusReply Next(const qz::testing::Bytes& request) {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_answers.empty()) return qz::testing::ModbusReply::Exception(request, 1);
        const Answer a = std::move(m_answers.front());
        m_answers.pop_front();
        switch (a.kind % 4) {
        case 0:
            return qz::testing::ModbusReply::Whole(qz::testing::ModbusReply::Frame(request, a.bytes));
        case 1:
            return qz::testing::ModbusReply::Whole(a.bytes);
        case 2:
            return {qz::testing::ModbusReply::Kind::Close, {}};
        default:
            return qz::testing::ModbusReply::Whole(request);  // the echo a write is answered with
        }
    }

private:
    struct Answer {
        uint8_t kind;
        std::vector<uint8_t> bytes;
    };
    std::mutex m_mutex;
    std::deque<Answer> m_answers;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SetUpOnce();
    qzfuzz::Input in(data, size);
    const uint8_t flags = in.Byte();
    const size_t count = 1 + (flags & 3) % 3;
    const bool assign = (flags & 4) != 0;
    std::vector<qz::testing::FakeDevice> devices;
    for (size_t i = 0; i < count; ++i) {
        qz::testing::FakeDevice device = qz::testing::FakeDevice::Standard(Ipv4(127, 0, 0, unsigned(2 + i)), uint8_t(1 + i));
        TakeReply(in, device.identification);
        TakeReply(in, device.setupRecord);
        devices.push_back(std::move(device));
    }
    Answers answers;
    while (in.RestSize() > 0) {
        const uint8_t kind = in.Byte();
        const size_t length = std::min<size_t>(in.Byte(), in.RestSize());
        answers.Add(kind, std::vector<uint8_t>(in.RestData(), in.RestData() + length));
        for (size_t b = 0; b < length; ++b) in.Byte();
    }

    qz::testing::FakeDeviceServer udp(Ipv4(127, 255, 255, 255), devices);
    qz::testing::FakeModbusTcpServer tcp(Ipv4(127, 0, 0, 2));
    if (!udp.ok() || !tcp.ok()) return 0;
    tcp.SetScript([&](const qz::testing::Bytes& request) { return answers.Next(request); });
    qz::testing::FixedInterfaceList interfaces;
    interfaces.entries = {qz::testing::LoopbackAsEthernet()};
    qz::testing::FixedSettings settings;
    settings.settings.scanWaitMs = 20;
    settings.settings.answerWaitMs = 20;
    settings.settings.udpPort = udp.Port();
    settings.settings.modbusTcpPort = tcp.Port();
    plat::ScopedInstall<plat::net::IInterfaceList> installInterfaces{plat::net::g_interfaceList, interfaces};
    plat::ScopedInstall<plat::net::INetScanSettings> installSettings{plat::net::g_netScanSettings, settings};

    {
        CDialog window(kHostWindow);
        if (!window.CreateIndirect(kHostWindow)) return 0;
        IDtmActiveXControlPtr control;
        if (SUCCEEDED(ipassign::CreateQelZunIPAdmin(&window, 1, 2, &control))) {
            auto& ctl = *static_cast<ipassign::QelZunIPAdmin*>(control.GetInterfacePtr());
            IMirexObjProviderPtr host(static_cast<IMirexObjProvider*>(new Host));
            BSTR id = SysAllocString(u"StandAlone");
            BSTR call = SysAllocString(u"");
            VARIANT_BOOL ok = VARIANT_FALSE;
            control->raw_Init(id, call, static_cast<ipassign::IdleDtm*>(static_cast<Host*>(host.GetInterfacePtr())), &ok);
            SysFreeString(id);
            SysFreeString(call);
            plat::DialogDriver driver(&ctl);
            driver.Click(ipassign::IDC_CMDSCAN);
            plat::PumpMessages(0);
            if (assign) {
                // A new address, as a person types it (the device's own is on loopback); then Assign.
                static const char* const kNewAddress[] = {"192", "168", "0", "20"};
                for (int k = 0; k < 4; ++k) {
                    driver.Focus(ipassign::IDC_TXTNEWIP + k);
                    static_cast<CEdit*>(ctl.GetDlgItem(ipassign::IDC_TXTNEWIP + k))->SetSel(0, -1);
                    driver.Type(ipassign::IDC_TXTNEWIP + k, kNewAddress[k]);
                }
                ctl.SendMessage(WM_COMMAND, MAKEWPARAM(ipassign::IDC_CMDASSIGN, BN_CLICKED), 0);
            }
            VARIANT_BOOL released = VARIANT_FALSE;
            control->raw_PrepareToRelease(&released);
        }
        control = nullptr;
        window.DestroyWindow();
    }
    // A rescan posted by a sent setup record, and the windows destroyed, go with this input.
    plat::ResetMessageQueue();
    plat::FlushDestroyedWindows();
    ipassign::ReleaseResource();
    return 0;
}
