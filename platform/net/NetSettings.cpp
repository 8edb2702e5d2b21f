/*
 * Supplies the network scanner's ports and waiting times from the registry, with a usable default
 * for each value. Get reads once per process through Read and then hands out copies of the same
 * settings; calling Read directly sees later registry changes. Read starts from the defaults and
 * passes each one to ReadValue as the fallback, so one bad value does not disturb the others.
 */
#include "platform/net/NetSettings.h"

#include <mutex>

#include "platform/base/Trace.h"
#include "platform/registry/Registry.h"

namespace plat::net {

namespace {

constexpr const char* kKey = "Software\\Halvern\\NetScan";

// The DWORD value name in [low, high], else the default (a bad value is traced).
uint32_t ReadValue(HKEY key, const char* name, uint32_t fallback, uint32_t low, uint32_t high) {
    DWORD type = 0, value = 0, size = sizeof value;
    const LONG r = RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    // A missing value is normal and stays untraced.
    if (r == ERROR_FILE_NOT_FOUND) return fallback;
    if (r != ERROR_SUCCESS || type != REG_DWORD || size != sizeof value || value < low || value > high) {
        TraceMessage(3, nullptr, 0, "NetScan settings: the value \"%s\" is not a number from %u to %u; %u is kept", name,
                     unsigned(low), unsigned(high), unsigned(fallback));
        return fallback;
    }
    return value;
}

INetScanSettings& RegistrySettings() {
    static RegistryNetScanSettings settings;
    return settings;
}

}  // namespace

Seam<INetScanSettings> g_netScanSettings{&RegistrySettings};

NetScanSettings RegistryNetScanSettings::Read() {
    NetScanSettings s;
    HKEY key = nullptr;
    // Without the key all defaults apply, and there is nothing to close.
    if (RegOpenKeyEx(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return s;
    // The range ends at 65535, so the cast to 16 bits loses nothing.
    s.udpPort = static_cast<uint16_t>(ReadValue(key, "UDP Port", s.udpPort, 1, 65535));
    s.modbusTcpPort = static_cast<uint16_t>(ReadValue(key, "Modbus TCP Port", s.modbusTcpPort, 1, 65535));
    s.scanWaitMs = ReadValue(key, "Scan Wait ms", s.scanWaitMs, 1, 600000);
    s.answerWaitMs = ReadValue(key, "Answer Wait ms", s.answerWaitMs, 1, 600000);
    RegCloseKey(key);
    return s;
}

NetScanSettings RegistryNetScanSettings::Get() {
    static std::once_flag once;
    // Static, so all instances share the one result.
    static NetScanSettings settings;
    std::call_once(once, [] { settings = Read(); });
    return settings;
}

}  // namespace plat::net
