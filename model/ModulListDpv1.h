#pragma once
// Shared pieces of the station's DPV1 code (ModulListDpv1*.cpp, ModulListReconcile.cpp): record
// addresses, the repair rule of failed transfers, and the firmware-version provider that reads
// the comm unit's status block.

#include "model/ModulList.h"

namespace model {

// The firmware checks' provider that reads the station's status block (CModulList::
// GetFwVersion with a fresh read): through the frame's DPV1 channel under a frame, through the
// main window's read message stand-alone. The application installs it in g_fwVersionProvider.
class StationFwVersionProvider : public CModulList::IFwVersionProvider {
public:
    HRESULT ReadFwVersion(CModulList& station, UINT* version) override;
};

namespace dpv1 {

constexpr UINT kCommError = 62602;            // "Communication Error.\nCheck connections."
constexpr UINT kRunswapStandbyFault = 62098;  // the standby comm unit has a bus error

// Records of the comm unit.
constexpr int kSlotStatus = 141;
constexpr int kSlotPartnerStatus = 142;
constexpr int kSlotCommand = 131;
constexpr int kSlotCommandFw6 = 151;
constexpr int kSlotUnitSections = 49;
constexpr int kIndexDownloadCommand = 49;
constexpr int kCmdAnnounceDownload = 36;
constexpr int kAnnouncePauseMs = 3000;
constexpr WORD kCmdEndOfModulDownload = 0x00F1;
// The empty-slot record: 64 bytes, byte 0 the slot, bytes 37 and 51 set to 1.
constexpr int kSectionSize = 64;
constexpr int kEmptyMark1 = 37;
constexpr int kEmptyMark2 = 51;
// Application bits of an online application: FDT_PARAMETERIZE, FDT_DIAGNOSIS, FDT_OBSERVE,
// FDT_FORCE.
constexpr int kOnlineApplications = 0xAC;

// A code of the RPC facility (high word 0x8001).
bool IsRpcFacility(HRESULT hr);

// How a failed transfer repairs the channel before its next attempt: FDT_E_COMM_FAIL (for reads
// also FDT_E_COMM_TIMEOUT) disconnects and connects, FDT_E_COMM_NO_CONNECTION and
// FDT_E_COMM_INVALID_COMM_REF connect, every other code repairs nothing.
enum class Repair { None,
                    Connect,
                    Reconnect };
Repair RepairFor(HRESULT hr, bool read);

}  // namespace dpv1
}  // namespace model
