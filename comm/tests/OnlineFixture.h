#pragma once
// The online half in a test's hands: the station simulator answering on a fake serial line,
// a window stand-in that runs the timers on the virtual clock (its progress dialog is a loop
// that fires the timers until it is closed), scripted dialogs and message boxes, and a module
// family that keeps the sections it is given and encodes them back.

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "comm/CommPort.h"
#include "comm/MainFrameComm.h"
#include "comm/Online.h"
#include "comm/tests/CommTestSupport.h"
#include "model/AppState.h"
#include "model/Modul.h"
#include "model/Modul0.h"
#include "model/ModulFactory.h"
#include "model/ModulList.h"
#include "model/ModulTypes.h"
#include "model/Station.h"
#include "platform/base/Clock.h"
#include "platform/base/MessageBox.h"
#include "platform/base/Trace.h"
#include "platform/com/OleAuto.h"
#include "testing/FakeSerialLine.h"
#include "testing/FdtModelFixture.h"
#include "testing/StandInFamily.h"
#include "testing/platform/ScriptedMessageBoxes.h"
#include "testing/platform/VirtualClock.h"
#include "tools/stationSim/StationSim.h"

namespace onlinetest {

using commtest::Bytes;

// The modules of a station are the test support's stand-ins, keeping their data sections.
using CRecordModul = qz::testing::CStandInModul;
constexpr int kSections = 4;

// The main window as the online half sees it.
class TestWindow : public comm::ICommHost, public comm::IOnlineHost {
public:
    explicit TestWindow(CCommPortUsers& users) : m_users(users) {}

    // ICommHost
    BOOL IsStandalone() const override { return standalone; }
    BOOL CommPortOpen() override { return m_users.CommPortOpen(); }
    int CommPortClose() override { return m_users.CommPortClose(); }
    BOOL CheckComm() override { return m_users.CheckComm(); }
    CStationList* GetStationList() override { return &project; }
    CStationList* GetSearchList() override { return online != nullptr ? online->GetSearchList() : nullptr; }
    CModulList* GetActiveModulList() override { return active; }
    CModulList* GetPolledStation() override { return online != nullptr ? online->GetPolledStation() : nullptr; }
    void CancelRun() override {
        ++cancels;
        if (progressOpen) progressCancelled = TRUE;
    }
    HWND GetMessageOwner() override { return nullptr; }

    // IOnlineHost
    void SetTimer(UINT id, UINT ms) override {
        timers[id] = Timer{Now() + ms, ms};
        armed.emplace_back(id, ms);
    }
    BOOL KillTimer(UINT id) override { return timers.erase(id) > 0 ? TRUE : FALSE; }
    BOOL IsExiting() override { return exiting; }
    void PumpInput() override {
        ++pumps;
        if (onPump) onPump();
    }
    void PumpPaint() override { ++paintPumps; }
    void UpdateViews() override {
        ++viewUpdates;
        if (onUpdateViews) onUpdateViews();
    }
    void RunProgress(LPCTSTR text, CModulList* perModule) override {
        progressTexts.emplace_back(text);
        progressOpen = TRUE;
        progressCancelled = FALSE;
        if (perModule != nullptr) {
            // The dialog's per-module mode: WM_USER+15 for each module in list order.
            for (POSITION pos = perModule->GetHeadPosition(); pos != nullptr && !progressCancelled;) {
                CModul* modul = perModule->GetNext(pos);
                online->OnMessage(comm::WM_MAIN_DOWNLOAD_MODUL, 0, reinterpret_cast<LPARAM>(modul));
            }
        } else {
            while (progressOpen && FireNextTimer()) {
            }
        }
        progressOpen = FALSE;
    }
    BOOL HasProgress() override { return progressOpen; }
    void SetProgress(int percent, LPCTSTR text) override {
        percents.push_back(percent);
        if (text != nullptr) progressLines.emplace_back(text);
    }
    BOOL IsProgressCancelled() override { return progressCancelled; }
    void CloseProgress() override { progressOpen = FALSE; }
    // Timed messages as "caption|text|ms"; the wait passes on the virtual clock.
    void ShowTimedMessage(UINT textId, UINT captionId, UINT ms) override {
        timedMessages.push_back(Load(captionId) + "|" + Load(textId) + "|" + std::to_string(ms));
        plat::g_clock.Get().Sleep(ms);
    }
    void OpenWaitMessage(UINT textId, UINT captionId) override {
        waitMessages.push_back(Load(captionId) + "|" + Load(textId));
        waitOpen = TRUE;
    }
    void CloseWaitMessage() override { waitOpen = FALSE; }
    // "begin" and "end" of the wait cursor with the mouse captured, each with what
    // waitCaptureMoment tells of the moment.
    void BeginWaitCapture() override { waitCapture.push_back("begin" + (waitCaptureMoment ? waitCaptureMoment() : "")); }
    void EndWaitCapture() override { waitCapture.push_back("end" + (waitCaptureMoment ? waitCaptureMoment() : "")); }
    static std::string Load(UINT id) {
        CString text;
        text.LoadString(id);
        return text.Str();
    }
    BOOL AskSearchRange(int& lower, int& upper) override {
        asked.emplace_back(lower, upper);
        if (!searchRange.has_value()) return FALSE;
        lower = searchRange->first;
        upper = searchRange->second;
        return TRUE;
    }
    BOOL ChooseStations(CStationList& found, std::vector<int>& chosen) override {
        offered.clear();
        for (POSITION pos = found.GetHeadPosition(); pos != nullptr;) {
            CModulList* st = found.GetNextModulList(pos);
            offered.push_back(st->GetUnitAddress());
            offeredPresence.push_back(st->GetUnitPresence());
        }
        if (!choose.has_value()) return FALSE;
        chosen = *choose;
        if (chosen.empty())
            for (int i = 0; i < int(offered.size()); ++i) chosen.push_back(i);
        return TRUE;
    }
    void SaveProject() override {
        ++projectSaves;
        if (saveProjectWrites) project.ClearModified();
    }
    BOOL SaveStation(CModulList*) override { return TRUE; }
    void LoadEngineeringParameters(CModulList*) override { ++engineeringLoads; }
    void ShowSignalStatus(CModul* modul, int channel) override { signalStatus.emplace_back(modul, channel); }
    CObject* GetSelectedObject() override { return selectedObject; }
    comm::PollSettings GetPollSettings() override { return poll; }
    BOOL IsRunswap() override { return runswap; }
    void SetRunswap(BOOL on) override { runswap = on; }
    void GiveUpConnection() override { connected = FALSE; }

    // Fires the earliest timer: the clock goes to its time, it is re-armed after its interval.
    bool FireNextTimer() {
        if (timers.empty()) return false;
        auto next = timers.begin();
        for (auto it = timers.begin(); it != timers.end(); ++it)
            if (it->second.due < next->second.due) next = it;
        const UINT id = next->first;
        if (next->second.due > Now()) plat::g_clock.Get().Sleep(uint32_t(next->second.due - Now()));
        next->second.due = Now() + next->second.interval;
        fired.push_back(id);
        online->OnTimer(id);
        return true;
    }
    // Fires the timers that fall due within the next `ms`.
    void RunFor(uint64_t ms) {
        const uint64_t end = Now() + ms;
        while (!timers.empty()) {
            uint64_t due = UINT64_MAX;
            for (const auto& [id, t] : timers) due = std::min(due, t.due);
            if (due > end) break;
            FireNextTimer();
        }
        if (Now() < end) plat::g_clock.Get().Sleep(uint32_t(end - Now()));
    }
    static uint64_t Now() { return plat::g_clock.Get().TickMs(); }

    struct Timer {
        uint64_t due;
        UINT interval;
    };
    comm::COnlineComm* online = nullptr;
    BOOL standalone = TRUE;
    BOOL exiting = FALSE;
    CStationList project;
    CModulList* active = nullptr;
    std::map<UINT, Timer> timers;
    std::vector<std::pair<UINT, UINT>> armed;
    std::vector<UINT> fired;
    std::function<void()> onPump;
    int pumps = 0;
    int paintPumps = 0;
    std::function<void()> onUpdateViews;  // runs inside UpdateViews
    int viewUpdates = 0;
    int cancels = 0;
    BOOL progressOpen = FALSE;
    BOOL progressCancelled = FALSE;
    std::vector<std::string> progressTexts;
    std::vector<std::string> progressLines;
    std::vector<int> percents;
    std::optional<std::pair<int, int>> searchRange;
    std::vector<std::pair<int, int>> asked;
    std::optional<std::vector<int>> choose = std::vector<int>();
    std::vector<int> offered;
    std::vector<int> offeredPresence;
    int projectSaves = 0;
    std::vector<std::string> timedMessages;
    std::vector<std::string> waitMessages;
    BOOL waitOpen = FALSE;
    std::vector<std::string> waitCapture;
    std::function<std::string()> waitCaptureMoment;
    BOOL saveProjectWrites = TRUE;  // FALSE: the save fails and leaves the flags
    int engineeringLoads = 0;
    std::vector<std::pair<CModul*, int>> signalStatus;
    CObject* selectedObject = nullptr;  // what is selected in the active view
    comm::PollSettings poll;
    BOOL runswap = FALSE;
    BOOL connected = TRUE;

private:
    CCommPortUsers& m_users;
};

// The trace lines written while it is installed.
class RecordedTrace : public plat::ITraceSink {
public:
    void Write(unsigned level, const CString& message) override { lines.emplace_back(level, message.Str()); }
    // The number of lines of the level that begin with the text.
    size_t Count(unsigned level, const std::string& begin) const {
        size_t n = 0;
        for (const auto& [l, text] : lines) n += l == level && text.rfind(begin, 0) == 0 ? 1 : 0;
        return n;
    }
    std::vector<std::pair<unsigned, std::string>> lines;

private:
    plat::ScopedInstall<plat::ITraceSink> m_install{plat::g_traceSink, this};
};

// The firmware checks read the version the simulator's status block reports.
class StatusFwVersion : public CModulList::IFwVersionProvider {
public:
    explicit StatusFwVersion(stationsim::Simulator& sim) : m_sim(sim) {}
    HRESULT ReadFwVersion(CModulList& station, UINT* version) override {
        const auto block = m_sim.GetRecord(uint8_t(station.GetUnitAddress()), 141, 0);
        if (!block || block->size() < 16) return E_FAIL;
        *version = UINT((*block)[14] << 8 | (*block)[15]);
        return S_OK;
    }

private:
    stationsim::Simulator& m_sim;
};

class OnlineFixture : public qz::testing::FdtModelFixture {
protected:
    OnlineFixture() {
        auto fake = std::make_unique<qz::testing::FakeSerialLine>();
        line = fake.get();
        comm = std::make_unique<CMyComm>(std::move(fake));
        CComParamBlock block;
        block.m_nBaud = 38400;
        block.m_strDevice = "/dev/ttyTEST";
        block.UpdateSettingsText();
        comm->SetParameters(block);
        users = std::make_unique<CCommPortUsers>(*comm, [this] { return window->standalone; });
        window = std::make_unique<TestWindow>(*users);
        frame = std::make_unique<comm::CMainFrameComm>(*window, *comm);
        frame->SetComRetry(1);
        online = std::make_unique<comm::COnlineComm>(*frame, *window, *window);
        families.KeepSections(kSections);
        window->online = online.get();
        line->SetResponder([this](qz::testing::FakeSerialLine& l, const Bytes& f) {
            const stationsim::Answer answer = sim.Handle(f);
            if (!answer.bytes.empty()) l.Inject(answer.bytes, 3);
        });
    }

    // A project station for the simulator's station at the address, with its comm unit.
    CModulList* AddProjectStation(int address, int fwMajor = 6) {
        CModulList* station = window->project.AddNewStation();
        POSITION pos = nullptr;
        auto* unit = static_cast<CModul0*>(station->CreateModul(1, pos, FALSE));
        unit->SetPcBusAddress(address);
        station->SetUnitAddress(address);
        station->SetServiceBusAddress(address);
        station->SetFwMajor(fwMajor);
        station->SetAppModeBit9(fwMajor >= 6);
        station->SetOnlineState(CModulList::kOnline);
        window->active = station;
        return station;
    }
    // Adds a module of the code at the slot to a project station.
    CRecordModul* AddModul(CModulList* station, int slot, int code) {
        POSITION pos = nullptr;
        auto* modul = static_cast<CRecordModul*>(station->CreateModul(code, pos, station->IsZun()));
        EXPECT_NE(modul, nullptr) << code;
        if (modul != nullptr) modul->SetSlot(slot);
        return modul;
    }
    // The record as the simulator holds it.
    Bytes Record(int unit, int slot, int index) const { return sim.GetRecord(uint8_t(unit), slot, index).value_or(Bytes()); }
    // The command words the simulator received.
    std::vector<std::pair<int, int>> CommandWords() const {
        std::vector<std::pair<int, int>> words;
        for (const stationsim::Command& c : sim.Commands()) words.emplace_back(c.unit, c.word);
        return words;
    }

    plat::VirtualClock clock{10000};
    plat::ScopedInstall<plat::IClock> useClock{plat::g_clock, clock};
    plat::ScriptedMessageBoxes boxes{[](const std::string& problem) { ADD_FAILURE() << problem; }};
    RecordedTrace trace;
    qz::testing::ScopedStandInFamilies families;
    stationsim::Simulator sim;
    StatusFwVersion fwVersion{sim};
    plat::ScopedInstall<CModulList::IFwVersionProvider> useFw{model::g_fwVersionProvider, &fwVersion};
    qz::testing::FakeSerialLine* line = nullptr;
    std::unique_ptr<CMyComm> comm;
    std::unique_ptr<CCommPortUsers> users;
    std::unique_ptr<TestWindow> window;
    std::unique_ptr<comm::CMainFrameComm> frame;
    std::unique_ptr<comm::COnlineComm> online;
};

}  // namespace onlinetest
