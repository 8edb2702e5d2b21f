#pragma once
// What the station's DPV1 code (CModulList's channel, downloads and whole-station transfers)
// asks of the main window: message pumping while it waits for the frame, the idle command-UI
// update after the connection state changed, the write-command message (WM_USER+8), the read
// message (WM_USER+4) of the stand-alone status read and the status-change notification
// (WM_USER+9 with wParam 2). Stand-alone the main window installs itself in model::g_dpv1Host
// while it exists; under a frame the DTM object installs its host while an application or a
// transfer runs. Without one the default pumps nothing, updates nothing, writes commands straight
// to the station's DPV1 channel (what the main window does under a frame) and reads nothing
// stand-alone.

#include <vector>

#include "platform/base/Seam.h"
#include "platform/base/Types.h"

class CModul;
class CModulList;

namespace model {

class IDpv1Host {
public:
    virtual ~IDpv1Host() = default;
    // Lets the pending messages run while the caller waits for the frame: paint messages, and
    // with them the window's timers and the frame's calls that arrive meanwhile (`count` caps
    // the paint messages, -1: all of them). FALSE when a quit message was pending: it has been
    // posted again and the caller stops waiting.
    virtual BOOL PumpTimersAndCalls(int count) = 0;
    // Removes and dispatches one pending message of any kind; FALSE as above on a quit message.
    virtual BOOL PumpOne() = 0;
    // WM_IDLEUPDATECMDUI (wParam TRUE) to the main window and all its descendants.
    virtual void UpdateCommandUi() = 0;
    // WM_USER+8: writes the command word (high byte first) to record (slot, index) of the
    // station's comm unit at unit address 0; TRUE when it was written.
    virtual BOOL WriteCommand(CModulList& station, int slot, int index, WORD word) = 0;
    // WM_USER+4: reads record `slot` for the module (stand-alone, over the service bus); the
    // record's data on success.
    virtual BOOL ReadRecord(CModul* modul, int slot, std::vector<BYTE>& data) = 0;
    // WM_USER+9 with wParam 2: the comm unit's status bits 0xE000 changed.
    virtual void CommUnitStatusChanged(CModul* commUnit) = 0;
};

// The host without a main window (see above).
class DefaultDpv1Host : public IDpv1Host {
public:
    BOOL PumpTimersAndCalls(int) override { return TRUE; }
    BOOL PumpOne() override { return TRUE; }
    void UpdateCommandUi() override {}
    BOOL WriteCommand(CModulList& station, int slot, int index, WORD word) override;
    BOOL ReadRecord(CModul*, int, std::vector<BYTE>&) override { return FALSE; }
    void CommUnitStatusChanged(CModul*) override {}
};

extern plat::Seam<IDpv1Host> g_dpv1Host;

// The in-use guard of the device: held for the whole length of every access that lets messages
// run while it waits for the device (a read, a write, a connect or disconnect, a poll, each
// module download with its commands and sections, a whole-station upload or download, a
// reconciliation). A frame call arriving in that time must not delete a station, and the DTM's
// end waits until no guard is held (Any() tells it).
class StationsInUse {
public:
    StationsInUse() { ++s_count; }
    ~StationsInUse() { --s_count; }
    StationsInUse(const StationsInUse&) = delete;
    StationsInUse& operator=(const StationsInUse&) = delete;
    static bool Any() { return s_count > 0; }

private:
    static inline int s_count = 0;
};

}  // namespace model
