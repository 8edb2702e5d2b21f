#pragma once
// The half of a DPV1 host (model::IDpv1Host) that a main window gives: the station's waits pump
// this thread's messages, the command-UI update and the comm unit's status change go to the
// window. The stand-alone main window and the DTM's host under a frame both build on it.

#include "model/Dpv1Host.h"

class CWnd;

namespace app {

class WindowDpv1Host : public model::DefaultDpv1Host {
public:
    BOOL PumpTimersAndCalls(int count) override;
    BOOL PumpOne() override;
    void UpdateCommandUi() override;
    void CommUnitStatusChanged(CModul* commUnit) override;

protected:
    // The window the update and the notification go to; nullptr while there is none.
    virtual CWnd* HostWindow() = 0;
};

}  // namespace app
