/*
 * Sends a 16-bit word through the station's download call, turning failures and exceptions into
 * FALSE, and supplies the default host behind g_dpv1Host.
 */
#include "model/Dpv1Host.h"

#include "model/ModulList.h"
#include "model/ModulStoreAccess.h"

namespace model {

BOOL DefaultDpv1Host::WriteCommand(CModulList& station, int slot, int index, WORD word) {
    try {
        // High byte first: 0x1234 becomes 0x12, 0x34.
        store::SafeArrayHolder data(store::NewByteArray({BYTE(word >> 8), BYTE(word & 0xFF)}));
        return SUCCEEDED(station.DTMDownLoadData(slot, index, data.Address())) ? TRUE : FALSE;
    } catch (...) {
        return FALSE;
    }
}

namespace {
IDpv1Host& TheDefaultHost() {
    static DefaultDpv1Host host;
    return host;
}
}  // namespace

constinit plat::Seam<IDpv1Host> g_dpv1Host{&TheDefaultHost};

}  // namespace model
