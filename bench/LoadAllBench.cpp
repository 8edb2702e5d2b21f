// Loads every module of a full 48-slot station from the station simulator over a
// pseudo-terminal at 38400 baud ("&Load all from Comm Unit", the timer-8 run) and prints the
// time the run took against the time the same frames need on a real line at that baud rate:
// every byte of every request and answer at 10 bits (8N1) plus a gap of 3.5 characters after
// each frame. A pseudo-terminal has no baud-rate timing of its own: the line time in the run
// comes from the service bus's own pacing (the send waits until the request has left the line
// at the configured baud rate) and from the simulator's frame delimiting by the 3.5-character
// gap.
//
//   loadAllBench [--pause MS]   MS: the pause between slots (200, as the load run has it; 0
//                               shows the transport alone)

#include <dlfcn.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>

#include "comm/CommPort.h"
#include "comm/MainFrameComm.h"
#include "comm/Online.h"
#include "model/Modul.h"
#include "model/Modul0.h"
#include "model/ModulFactory.h"
#include "model/ModulList.h"
#include "model/ModulTypes.h"
#include "model/Station.h"
#include "platform/base/Clock.h"
#include "platform/base/MessageBox.h"
#include "platform/com/Dispatch.h"
#include "platform/registry/Registry.h"
#include "tools/stationSim/StationSim.h"

namespace {

constexpr unsigned kBaud = 38400;
constexpr int kAddress = 1;
constexpr int kModuleCode = 1101;
constexpr int kSections = 4;

// A module that keeps the sections it is given.
class CBenchModul : public CModul {
public:
    CBenchModul() {
        m_wTyp = kModuleCode;
        m_nSectionCount = kSections;
    }
    CBenchModul(const CBenchModul& src) : CModul(src) { m_nSectionCount = kSections; }
    CBenchModul& operator=(const CBenchModul& src) {
        AssignBase(src);
        return *this;
    }
    void SetTyp(WORD typ) override { m_wTyp = typ; }
    SAFEARRAY* EncodeDataSection(int) override { return nullptr; }
    HRESULT TakeUploadedSection(int, const BYTE*, int length) override {
        bytes += length;
        return S_OK;
    }
    long bytes = 0;
};

// Every question of the run answered with No.
class NoToAll : public plat::IMessageBoxService {
public:
    int Show(const plat::MessageBoxRequest&) override { return IDNO; }
};

// The main window as the run needs it: timers on the real clock, a progress dialog that fires
// them until it is closed.
class BenchWindow : public comm::ICommHost, public comm::IOnlineHost {
public:
    BenchWindow(CCommPortUsers& users, CModulList* station) : m_users(users), m_station(station) {}
    BOOL IsStandalone() const override { return TRUE; }
    BOOL CommPortOpen() override { return m_users.CommPortOpen(); }
    int CommPortClose() override { return m_users.CommPortClose(); }
    BOOL CheckComm() override { return m_users.CheckComm(); }
    CStationList* GetStationList() override { return &project; }
    CStationList* GetSearchList() override { return nullptr; }
    CModulList* GetActiveModulList() override { return m_station; }
    CModulList* GetPolledStation() override { return nullptr; }
    void CancelRun() override { m_cancelled = TRUE; }
    HWND GetMessageOwner() override { return nullptr; }

    void SetTimer(UINT id, UINT ms) override { m_timers[id] = Now() + ms; }
    BOOL KillTimer(UINT id) override { return m_timers.erase(id) > 0; }
    BOOL IsExiting() override { return FALSE; }
    void PumpInput() override {}
    void UpdateViews() override {}
    void RunProgress(LPCTSTR, CModulList*) override {
        m_open = TRUE;
        m_cancelled = FALSE;
        while (m_open) {
            // Timers 8 and 9 are the run; the polling timers wait for the next run.
            auto it = m_timers.find(comm::kTimerLoadAll);
            if (it == m_timers.end()) break;
            const UINT id = it->first;
            const long long wait = it->second - Now();
            if (wait > 0) usleep(useconds_t(wait * 1000));
            m_timers.erase(it);
            online->OnTimer(id);
        }
        m_open = FALSE;
    }
    BOOL HasProgress() override { return m_open; }
    void SetProgress(int, LPCTSTR) override {}
    BOOL IsProgressCancelled() override { return m_cancelled; }
    void CloseProgress() override { m_open = FALSE; }
    void ShowTimedMessage(UINT, UINT, UINT ms) override { plat::g_clock.Get().Sleep(ms); }
    void OpenWaitMessage(UINT, UINT) override {}
    void CloseWaitMessage() override {}
    BOOL AskSearchRange(int&, int&) override { return FALSE; }
    BOOL ChooseStations(CStationList&, std::vector<int>&) override { return FALSE; }
    void SaveProject() override {}
    BOOL SaveStation(CModulList*) override { return TRUE; }
    void LoadEngineeringParameters(CModulList*) override {}
    void ShowSignalStatus(CModul*, int) override {}
    CChannel* GetSelectedChannel() override { return nullptr; }
    comm::PollSettings GetPollSettings() override { return {}; }
    BOOL IsRunswap() override { return FALSE; }
    void SetRunswap(BOOL) override {}
    void SetConnected(BOOL) override {}

    static long long Now() {
        using namespace std::chrono;
        return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    }

    comm::COnlineComm* online = nullptr;
    CStationList project;

private:
    CCommPortUsers& m_users;
    CModulList* m_station;
    std::map<UINT, long long> m_timers;
    BOOL m_open = FALSE;
    BOOL m_cancelled = FALSE;
};

// FdtModel registered in a registry of our own (every module owns an FdtParameter).
bool RegisterFdtModel(std::string& dir) {
    char tmpl[] = "/tmp/qz-bench-XXXXXX";
    if (mkdtemp(tmpl) == nullptr) return false;
    dir = tmpl;
    std::filesystem::create_directories(dir + "/user");
    std::filesystem::create_directories(dir + "/machine");
    setenv("QZ_REGISTRY_DIR", (dir + "/user").c_str(), 1);
    setenv("QZ_REGISTRY_MACHINE_DIR", (dir + "/machine").c_str(), 1);
    plat::ResetRegistryCache();
    plat::com::ResetTypeLibCache();
    void* h = dlopen(QZ_FDTMODEL_PATH, RTLD_NOW | RTLD_LOCAL);
    if (h == nullptr) return false;
    auto reg = reinterpret_cast<HRESULT (*)()>(dlsym(h, "DllRegisterServer"));
    const bool ok = reg != nullptr && SUCCEEDED(reg());
    dlclose(h);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    int pauseMs = 200;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--pause") == 0 && i + 1 < argc) {
            pauseMs = std::atoi(argv[++i]);
        } else {
            std::fprintf(stderr, "usage: loadAllBench [--pause MS]\n");
            return 2;
        }
    }
    std::string registryDir;
    if (!RegisterFdtModel(registryDir)) {
        std::fprintf(stderr, "loadAllBench: FdtModel could not be registered\n");
        return 1;
    }
    int status = 0;
    {
        for (int c = 0; c < model::kModulClassCount; ++c) {
            model::RegisterModulClass(model::ModulClass(c), model::MakeModulClassOps<CBenchModul>());
        }
        NoToAll answers;
        plat::ScopedInstall<plat::IMessageBoxService> useAnswers(plat::g_messageBoxes, &answers);

        stationsim::Simulator sim;
        stationsim::StationSpec layout;
        layout.address = kAddress;
        for (int slot = 1; slot <= 48; ++slot) layout.modules.push_back({slot, kModuleCode, kSections, 1});
        sim.AddStation(layout);
        stationsim::PtyFront front(sim, kBaud);
        if (!front.Start()) {
            std::fprintf(stderr, "loadAllBench: the pseudo-terminal could not be opened\n");
            return 1;
        }
        CMyComm port;
        CComParamBlock block;
        block.m_nBaud = int(kBaud);
        block.m_strDevice = front.Path().c_str();
        block.UpdateSettingsText();
        port.SetParameters(block);
        port.InitPort();
        CCommPortUsers users(port, [] { return TRUE; });

        CStationList project;
        CModulList* station = project.AddNewStation();
        POSITION pos = nullptr;
        station->CreateModul(1, pos, FALSE);
        station->SetUnitAddress(kAddress);
        station->SetServiceBusAddress(kAddress);
        station->ClearUnsavedFlags();
        BenchWindow window(users, station);
        comm::CMainFrameComm frame(window, port);
        comm::COnlineComm online(frame, window, window);
        window.online = &online;
        online.SetSlotPauseMs(pauseMs);

        sim.ClearJournal();
        const auto start = std::chrono::steady_clock::now();
        window.SetTimer(comm::kTimerLoadAll, 100);
        window.RunProgress("", nullptr);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

        long bytes = 0;
        long frames = 0;
        for (const stationsim::Exchange& e : sim.Journal()) {
            bytes += long(e.request.size() + e.answer.size());
            frames += e.answer.empty() ? 1 : 2;
        }
        const double lineSeconds = (double(bytes) * 10.0 + double(frames) * 3.5 * 10.0) / kBaud;
        int modules = 0;
        for (POSITION p = station->GetHeadPosition(); p != nullptr;) modules += CModulList::IsCommUnit(station->GetNext(p)) ? 0 : 1;
        std::printf("load all: %d modules, %zu exchanges, %ld bytes, %ld frames at %u baud, slot pause %d ms\n", modules,
                    sim.Journal().size(), bytes, frames, kBaud, pauseMs);
        std::printf("measured %.3f s, line-time limit %.3f s, ratio %.2f\n", seconds, lineSeconds, seconds / lineSeconds);
        if (!online.LastLoadSucceeded() || modules != 48) {
            std::fprintf(stderr, "loadAllBench: the load did not complete\n");
            status = 1;
        }
        front.Stop();
        for (int c = 0; c < model::kModulClassCount; ++c) model::UnregisterModulClass(model::ModulClass(c));
    }
    std::filesystem::remove_all(registryDir);
    return status;
}
