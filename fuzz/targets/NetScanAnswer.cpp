// NetScan's discovery: the scanner broadcasts a query (0xF6 or 0xF8) on loopback and takes the
// UDP answers of up to four fake device servers whose answers are the fuzz bytes; then the
// records are read back in both forms (text and array), as the IP administration reads them.
// Layout: query (bit 0: 0xF8), device count, then per device its answer (a length byte and the
// bytes).
#include <cstdint>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "netScan/CoboxScan.h"
#include "testing/net/FakeDeviceServer.h"
#include "testing/net/NetSeams.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using qz::testing::Ipv4;
    qzfuzz::Setup();  // traces dropped
    qzfuzz::Input in(data, size);
    const bool setup = (in.Byte() & 1) != 0;
    const size_t count = in.Pick(5);
    std::vector<qz::testing::FakeDevice> devices;
    for (size_t i = 0; i < count; ++i) {
        qz::testing::FakeDevice device;
        device.address = Ipv4(127, 0, 0, unsigned(2 + i));
        const size_t length = std::min<size_t>(in.Byte(), in.RestSize());
        std::vector<uint8_t> answer(in.RestData(), in.RestData() + length);
        for (size_t b = 0; b < length; ++b) in.Byte();
        (setup ? device.setupRecord : device.identification) = std::move(answer);
        devices.push_back(std::move(device));
    }
    qz::testing::FakeDeviceServer server(Ipv4(127, 255, 255, 255), devices);
    if (!server.ok()) return 0;
    qz::testing::FixedInterfaceList interfaces;
    interfaces.entries = {qz::testing::LoopbackAsEthernet()};
    qz::testing::FixedSettings settings;
    settings.settings.scanWaitMs = 20;
    settings.settings.udpPort = server.Port();
    plat::ScopedInstall<plat::net::IInterfaceList> installInterfaces{plat::net::g_interfaceList, interfaces};
    plat::ScopedInstall<plat::net::INetScanSettings> installSettings{plat::net::g_netScanSettings, settings};

    ICoboxScanPtr scan;
    if (FAILED(netscan::CreateCoboxScan(ICoboxScan::iid, reinterpret_cast<void**>(&scan)))) return 0;
    BSTR list = nullptr;
    SHORT n = 0;
    scan->raw_CbxScanDevices(setup ? 0xF8 : 0xF6, 0, &list, &n);
    SysFreeString(list);
    BSTR records = nullptr;
    scan->raw_GetCbxScanData(&records, &n);
    SysFreeString(records);
    SAFEARRAY* array = nullptr;
    scan->raw_GetCbxScanDataArray(&array, &n);
    if (array != nullptr) SafeArrayDestroy(array);
    return 0;
}
