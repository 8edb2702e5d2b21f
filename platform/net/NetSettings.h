#pragma once
// The network scanner's settings: the UDP port of the device servers, the Modbus TCP port the IP
// assignment uses, how long a scan waits for the next reply and how long a Modbus TCP request
// waits for its answer (and a connect for its peer). The default service reads them once from
// HKEY_CURRENT_USER\Software\Halvern\NetScan ("UDP Port", "Modbus TCP Port", "Scan Wait ms",
// "Answer Wait ms", REG_DWORD); a missing value keeps its default, a bad one is traced and keeps
// it too.

#include <cstdint>

#include "platform/base/Seam.h"

namespace plat::net {

struct NetScanSettings {
    uint16_t udpPort = 30718;
    uint16_t modbusTcpPort = 502;
    uint32_t scanWaitMs = 3000;
    uint32_t answerWaitMs = 2000;
};

class INetScanSettings {
public:
    virtual ~INetScanSettings() = default;
    virtual NetScanSettings Get() = 0;
};

// Reads the registry on first use and keeps what it read.
class RegistryNetScanSettings : public INetScanSettings {
public:
    NetScanSettings Get() override;
    // The settings as the registry holds them now.
    static NetScanSettings Read();
};

extern Seam<INetScanSettings> g_netScanSettings;

}  // namespace plat::net
