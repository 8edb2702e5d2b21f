#pragma once
// The main window's communication half against the station simulator, for tests of dialogs that
// read through the main window: the simulator answers a fake serial line under CMyComm, the port
// is held open through the application's port users, and a main-window stand-in forwards the read
// message (WM_USER+4) to the communication half. The frame's DPV1 channel served by the same
// simulator stands beside it. Everything runs on the platform clock.

#include <functional>
#include <vector>

#include "comm/CommPort.h"
#include "comm/Dpv1Transfer.h"
#include "comm/MainFrameComm.h"
#include "model/ModulList.h"
#include "model/Station.h"
#include "platform/ui/Wnd.h"
#include "testing/FakeSerialLine.h"
#include "tools/stationSim/StationSim.h"

namespace qz::testing {

// The main window as a dialog sees it: the read message goes to the communication half, after
// `beforeRead` and recorded in `reads`. Tests derive from it to answer further messages.
class ServiceBusWindow : public CWnd {
public:
    comm::CMainFrameComm* comm = nullptr;
    std::function<void(WPARAM)> beforeRead;
    std::vector<WPARAM> reads;

protected:
    afx_msg LRESULT OnRead(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()
};

// The frame's DPV1 channel as the communication half uses it, served by the simulator's device
// image (the station's unit address picks the unit). Writes are not served.
class SimDpv1 : public comm::IDpv1Transfer {
public:
    explicit SimDpv1(stationsim::Simulator& sim) : m_sim(sim) {}
    HRESULT UpLoadDataSection(CModulList* station, int slot, int index, std::vector<BYTE>& data) override;
    HRESULT DownLoadData(CModulList*, int, int, const BYTE*, int) override { return E_NOTIMPL; }

private:
    stationsim::Simulator& m_sim;
};

// The service bus to the simulator at 9600 baud with one try per request, and the communication
// half's host: the project `project` whose station `station` is the active and the polled one.
// Stand-alone while `standalone` says so, or what the function given answers.
class SimServiceBus : public comm::ICommHost {
public:
    explicit SimServiceBus(std::function<BOOL()> isStandalone = nullptr);
    SimServiceBus(const SimServiceBus&) = delete;
    SimServiceBus& operator=(const SimServiceBus&) = delete;

    // Opens the port for the test's run and creates the main window on the communication half.
    bool Open(ServiceBusWindow& main);
    // Destroys the main window and gives the port back (before the window object goes).
    void Close();

    // comm::ICommHost
    BOOL IsStandalone() const override { return m_isStandalone ? m_isStandalone() : standalone; }
    BOOL CommPortOpen() override { return users.CommPortOpen(); }
    int CommPortClose() override { return users.CommPortClose(); }
    BOOL CheckComm() override { return users.CheckComm(); }
    CStationList* GetStationList() override { return &project; }
    CStationList* GetSearchList() override { return nullptr; }
    CModulList* GetActiveModulList() override { return station; }
    CModulList* GetPolledStation() override { return station; }
    void CancelRun() override {}
    HWND GetMessageOwner() override { return nullptr; }

    stationsim::Simulator sim;
    FakeSerialLine* line = nullptr;  // owned by `serial`
    CMyComm serial;
    BOOL standalone = TRUE;
    CCommPortUsers users;
    comm::CMainFrameComm transfer;
    CStationList project;
    CModulList* station = nullptr;

private:
    std::function<BOOL()> m_isStandalone;
    ServiceBusWindow* m_main = nullptr;
};

}  // namespace qz::testing
