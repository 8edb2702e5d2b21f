// Loads every module of a full station from the station simulator over a pseudo-terminal
// ("&Load all from Comm Unit", the timer-8 run), or with --store stores every module of the
// project's station in it ("&Store all in Comm Unit": the modules one by one as the progress
// dialog sends them, the empty slots, the cold start), and prints the time the run took against
// what a real line and the run's own waits take. The simulator keeps line time (each answer
// byte no sooner than the line at the baud rate and character format would carry it), so the
// run meets the line's timing as it would meet a real station's.
//
//   loadAllBench [--store] [--baud N] [--format 8N1|8E1] [--slots N] [--pause MS] [--no-line-time]
//                [--trace FILE]
//
//   --baud     38400 (default), 9600 or another rate of the service bus
//   --format   the character: 8N1 (10 bits, default) or 8E1 (11 bits, a parity bit)
//   --slots    modules in the station, slots 1 to N (48, a full station)
//   --pause    the pause between slots of the load run (200, as the run has it; 0 shows the
//              transport)
//   --trace    writes a line for every write, read and sleep of the program's side and every
//              request the simulator handled, in microseconds since the run began, to FILE
//
// It prints one figure a line: the exchanges and bytes on the line, the line-time floor (every
// byte of every request and answer at the character's bits, plus the gap of 3.5 characters
// before each frame that no fixed wait precedes), the fixed waits (the run's timers and each wait of 50 ms or more the run
// asks the clock for: the load run's pause before each slot; the progress dialog's timer before
// each module, the wait before each module's sections, the wait before the prepare command and
// after the cold start of the store run), the time measured, and last
// ratio = measured / (line-time floor + fixed waits): what the code adds beyond the line and its
// own waits.

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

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
#include "platform/serial/SerialLine.h"
#include "bench/BenchSupport.h"
#include "tools/stationSim/StationSim.h"

namespace {

constexpr int kAddress = 1;
constexpr int kModuleCode = 1101;
constexpr int kSections = 4;

// A module that keeps the sections it is given and gives them back to be stored.
class CBenchModul : public CModul {
public:
    CBenchModul() {
        m_wTyp = kModuleCode;
        m_nSectionCount = kSections;
    }
    CBenchModul(const CBenchModul& src) : CModul(src), sections(src.sections) { m_nSectionCount = kSections; }
    CBenchModul& operator=(const CBenchModul& src) {
        AssignBase(src);
        sections = src.sections;
        return *this;
    }
    void SetTyp(WORD typ) override { m_wTyp = typ; }
    SAFEARRAY* EncodeDataSection(int section) override {
        if (section < 0 || section >= kSections || sections[size_t(section)].empty()) return nullptr;
        const std::vector<BYTE>& bytes = sections[size_t(section)];
        SAFEARRAY* data = SafeArrayCreateVector(VT_UI1, 0, ULONG(bytes.size()));
        void* p = nullptr;
        if (data != nullptr && SUCCEEDED(SafeArrayAccessData(data, &p))) {
            std::memcpy(p, bytes.data(), bytes.size());
            SafeArrayUnaccessData(data);
        }
        return data;
    }
    HRESULT TakeUploadedSection(int section, const BYTE* data, int length) override {
        if (section >= 0 && section < kSections) sections[size_t(section)].assign(data, data + length);
        bytes += length;
        return S_OK;
    }
    long bytes = 0;
    std::array<std::vector<BYTE>, kSections> sections;
};

// A data section as a module of the code keeps it: slot, index, the code in section 0, a pattern.
std::vector<BYTE> Section(int slot, int index, uint8_t fill) {
    std::vector<BYTE> b(comm::COnlineComm::kSectionBytes, fill);
    b[0] = BYTE(slot);
    b[1] = BYTE(index);
    if (index == 0) {
        b[34] = BYTE(((kModuleCode / 1000) << 4) | (kModuleCode / 100 % 10));
        b[35] = BYTE(kModuleCode % 100);
    }
    return b;
}

// What --trace records: an event with its time in microseconds since the run began. Kept in
// memory during the run (filled from the program's thread and the simulator's) and written at
// its end, so that the trace itself costs the run no file writes.
class Trace {
public:
    void Begin() { m_start = std::chrono::steady_clock::now(); }
    void Add(const char* what, long a, long b = 0) {
        if (!m_on) return;
        const long long us = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - m_start).count();
        std::lock_guard lock(m_mutex);
        m_events.push_back({us, what, a, b});
    }
    void SetOn(bool on) { m_on = on; }
    bool Write(const std::string& path) const {
        FILE* f = std::fopen(path.c_str(), "w");
        if (f == nullptr) return false;
        std::lock_guard lock(m_mutex);
        for (const Event& e : m_events) std::fprintf(f, "%lld %s %ld %ld\n", e.us, e.what, e.a, e.b);
        return std::fclose(f) == 0;
    }

private:
    struct Event {
        long long us;
        const char* what;
        long a;
        long b;
    };
    bool m_on = false;
    std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
    mutable std::mutex m_mutex;
    std::vector<Event> m_events;
};

Trace g_trace;

// The requests the program writes right after one of the run's fixed waits (a timer or a wait of
// 50 ms or more). The line has been quiet for longer than a frame gap then: the floor counts that
// quiet time once, as the fixed wait, and no gap of its own before such a request.
struct QuietLine {
    bool afterFixedWait = true;  // the line is idle when the run begins
    long requests = 0;
};
QuietLine g_quiet;

// The real clock; the waits of 50 ms or more are summed as the run's fixed waits (the transport
// waits in steps of a few milliseconds).
class BenchClock : public plat::RealClock {
public:
    static constexpr uint32_t kFixedWaitMinMs = 50;
    void Sleep(uint32_t ms) override {
        if (ms >= kFixedWaitMinMs) {
            fixedMs += ms;
            g_quiet.afterFixedWait = true;
        }
        g_trace.Add("sleep", long(ms));
        plat::RealClock::Sleep(ms);
        g_trace.Add("woke", long(ms));
    }
    void SleepUs(uint64_t us) override {
        g_trace.Add("sleepus", long(us));
        plat::RealClock::SleepUs(us);
        g_trace.Add("wokeus", long(us));
    }
    uint64_t fixedMs = 0;
};

// The serial port on the simulator's pseudo-terminal, which takes no parity: the port opens it
// without, while the service bus times its frames with the character it was given.
class PtyPort : public plat::serial::SerialPort {
public:
    bool Open(const plat::serial::LineSettings& settings) override {
        plat::serial::LineSettings raw = settings;
        raw.parity = 'N';
        return plat::serial::SerialPort::Open(raw);
    }
    bool Write(const uint8_t* data, size_t count) override {
        g_trace.Add("write", long(count));
        if (g_quiet.afterFixedWait) ++g_quiet.requests;
        g_quiet.afterFixedWait = false;
        return plat::serial::SerialPort::Write(data, count);
    }
    size_t Read(uint8_t* buffer, size_t max, uint32_t waitMs) override {
        const size_t n = plat::serial::SerialPort::Read(buffer, max, waitMs);
        g_trace.Add("read", long(n), long(waitMs));
        return n;
    }
};

// Every question of the run answered: the load run's with No (no engineering parameters from
// a file), the store run's with OK or Yes (go on).
class Answers : public plat::IMessageBoxService {
public:
    explicit Answers(bool goOn) : m_goOn(goOn) {}
    int Show(const plat::MessageBoxRequest& request) override {
        if (!m_goOn) return IDNO;
        const UINT buttons = request.type & MB_TYPEMASK;
        return buttons == MB_YESNO || buttons == MB_YESNOCANCEL ? IDYES : IDOK;
    }

private:
    bool m_goOn;
};

// The main window as the run needs it: timers on the real clock, a progress dialog that fires
// them until it is closed, or sends the station's modules one by one on its own timer.
class BenchWindow : public comm::ICommHost, public comm::IOnlineHost, public CModulList::IFwVersionProvider {
public:
    // The progress dialog's timer before each module it sends.
    static constexpr UINT kProgressTimerMs = 300;

    BenchWindow(CCommPortUsers& users, CStationList& project, CModulList* station)
        : m_users(users), m_project(project), m_station(station) {}
    BOOL IsStandalone() const override { return TRUE; }
    BOOL CommPortOpen() override { return m_users.CommPortOpen(); }
    int CommPortClose() override { return m_users.CommPortClose(); }
    BOOL CheckComm() override { return m_users.CheckComm(); }
    CStationList* GetStationList() override { return &m_project; }
    CStationList* GetSearchList() override { return nullptr; }
    CModulList* GetActiveModulList() override { return m_station; }
    CModulList* GetPolledStation() override { return nullptr; }
    void CancelRun() override { m_cancelled = TRUE; }
    HWND GetMessageOwner() override { return nullptr; }

    void SetTimer(UINT id, UINT ms) override {
        m_timers[id] = Now() + ms;
        if (IsRunTimer(id)) timerMs += ms;
    }
    BOOL KillTimer(UINT id) override { return m_timers.erase(id) > 0; }
    BOOL IsExiting() override { return FALSE; }
    void PumpInput() override {}
    void PumpPaint() override {}
    void UpdateViews() override {}
    void RunProgress(LPCTSTR, CModulList* perModule) override {
        m_open = TRUE;
        m_cancelled = FALSE;
        if (perModule != nullptr) {
            for (POSITION pos = perModule->GetHeadPosition(); pos != nullptr && !m_cancelled;) {
                CModul* modul = perModule->GetNext(pos);
                usleep(kProgressTimerMs * 1000);
                timerMs += kProgressTimerMs;
                g_quiet.afterFixedWait = true;
                online->OnMessage(comm::WM_MAIN_DOWNLOAD_MODUL, 0, reinterpret_cast<LPARAM>(modul));
            }
            m_open = FALSE;
            return;
        }
        while (m_open) {
            // Timers 8 and 9 are the runs; the polling timers wait for the next run.
            auto it = m_timers.begin();
            while (it != m_timers.end() && !IsRunTimer(it->first)) ++it;
            if (it == m_timers.end()) break;
            const UINT id = it->first;
            const long long wait = it->second - Now();
            if (wait > 0) usleep(useconds_t(wait * 1000));
            g_quiet.afterFixedWait = true;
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
    void BeginWaitCapture() override {}
    void EndWaitCapture() override {}
    BOOL AskSearchRange(int&, int&) override { return FALSE; }
    BOOL ChooseStations(CStationList&, std::vector<int>&) override { return FALSE; }
    void SaveProject() override {}
    BOOL SaveStation(CModulList*) override { return TRUE; }
    void LoadEngineeringParameters(CModulList*) override {}
    void ShowSignalStatus(CModul*, int) override {}
    CObject* GetSelectedObject() override { return nullptr; }
    comm::PollSettings GetPollSettings() override { return {}; }
    BOOL IsRunswap() override { return FALSE; }
    void SetRunswap(BOOL) override {}
    void GiveUpConnection() override {}

    // The firmware checks read the version from the comm unit's status block, as the main
    // window does stand-alone.
    HRESULT ReadFwVersion(CModulList& station, UINT* version) override {
        if (online == nullptr || !online->ReadCommUnitStatus(&station)) return E_FAIL;
        const BYTE* block = station.GetStatusBlock();
        *version = UINT((block[14] << 8) | block[15]);
        return S_OK;
    }

    static bool IsRunTimer(UINT id) { return id == comm::kTimerLoadAll || id == comm::kTimerEmptySlots; }

    static long long Now() {
        using namespace std::chrono;
        return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    }

    comm::COnlineComm* online = nullptr;
    uint64_t timerMs = 0;  // the intervals of the run's timers (the polling timers armed after it wait for the next run)

private:
    CCommPortUsers& m_users;
    CStationList& m_project;
    CModulList* m_station;
    std::map<UINT, long long> m_timers;
    BOOL m_open = FALSE;
    BOOL m_cancelled = FALSE;
};

}  // namespace

int main(int argc, char** argv) {
    int pauseMs = 200;
    unsigned baud = 38400;
    int slots = 48;
    bool lineTime = true;
    bool store = false;
    std::string formatText = "8N1";
    std::string tracePath;
    for (int i = 1; i < argc; ++i) {
        const bool value = i + 1 < argc;
        if (std::strcmp(argv[i], "--pause") == 0 && value) {
            pauseMs = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--baud") == 0 && value) {
            baud = unsigned(std::atoi(argv[++i]));
        } else if (std::strcmp(argv[i], "--slots") == 0 && value) {
            slots = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--format") == 0 && value) {
            formatText = argv[++i];
        } else if (std::strcmp(argv[i], "--no-line-time") == 0) {
            lineTime = false;
        } else if (std::strcmp(argv[i], "--trace") == 0 && value) {
            tracePath = argv[++i];
        } else if (std::strcmp(argv[i], "--store") == 0) {
            store = true;
        } else {
            slots = 0;
            break;
        }
    }
    const std::optional<stationsim::CharFormat> format = stationsim::ParseCharFormat(formatText);
    if (slots < 1 || slots > 48 || pauseMs < 0 || !format || format->stopBits != 1) {
        std::fprintf(stderr,
                     "usage: loadAllBench [--store] [--baud N] [--format 8N1|8E1] [--slots 1..48] [--pause MS] [--no-line-time] [--trace FILE]\n");
        return 2;
    }
    std::string registryDir;
    if (!bench::RegisterFdtModel(QZ_FDTMODEL_PATH, registryDir)) {
        std::fprintf(stderr, "loadAllBench: FdtModel could not be registered\n");
        return 1;
    }
    int status = 0;
    {
        // The load run builds every module it finds, the comm unit too, as a bench module; the
        // store run stores the program's own comm unit.
        const int firstBenchClass = store ? int(model::ModulClass::CommUnit) + 1 : 0;
        for (int c = firstBenchClass; c < model::kModulClassCount; ++c) {
            model::RegisterModulClass(model::ModulClass(c), model::MakeModulClassOps<CBenchModul>());
        }
        Answers answers(store);
        plat::ScopedInstall<plat::IMessageBoxService> useAnswers(plat::g_messageBoxes, &answers);
        BenchClock clock;
        plat::ScopedInstall<plat::IClock> useClock(plat::g_clock, &clock);

        stationsim::Simulator sim;
        stationsim::StationSpec layout;
        layout.address = kAddress;
        if (!store) {
            for (int slot = 1; slot <= slots; ++slot) layout.modules.push_back({slot, kModuleCode, kSections, 1});
        }
        sim.AddStation(layout);
        stationsim::PtyFront front(sim, baud);
        front.SetLineTime(lineTime, *format);
        if (!front.Start()) {
            std::fprintf(stderr, "loadAllBench: the pseudo-terminal could not be opened\n");
            return 1;
        }
        CMyComm port(std::make_unique<PtyPort>());
        CComParamBlock block;
        block.m_nBaud = int(baud);
        block.m_nParity = format->parity == 'E' ? kComParityEven : 0;
        block.m_strDevice = front.Path().c_str();
        block.UpdateSettingsText();
        port.SetParameters(block);
        port.InitPort();
        CCommPortUsers users(port, [] { return TRUE; });

        CStationList project;
        CModulList* station = project.AddNewStation();
        POSITION pos = nullptr;
        CModul* unit = station->CreateModul(1, pos, FALSE);
        station->SetUnitAddress(kAddress);
        station->SetServiceBusAddress(kAddress);
        if (store) {
            // A station of the firmware the simulator reports, online, a module in every slot.
            unit->SetPcBusAddress(kAddress);
            station->SetFwMajor(6);
            station->SetAppModeBit9(TRUE);
            station->SetOnlineState(CModulList::kOnline);
            for (int slot = 1; slot <= slots; ++slot) {
                auto* modul = static_cast<CBenchModul*>(station->CreateModul(kModuleCode, pos, FALSE));
                modul->SetSlot(slot);
                for (int i = 0; i < kSections; ++i) modul->sections[size_t(i)] = Section(slot, i, uint8_t(slot * kSections + i));
            }
        }
        station->ClearUnsavedFlags();
        BenchWindow window(users, project, station);
        comm::CMainFrameComm frame(window, port);
        comm::COnlineComm online(frame, window, window);
        window.online = &online;
        online.SetSlotPauseMs(pauseMs);
        plat::ScopedInstall<CModulList::IFwVersionProvider> useFwVersion(model::g_fwVersionProvider, &window);

        sim.ClearJournal();
        if (!tracePath.empty()) {
            g_trace.SetOn(true);
            sim.SetObserver([](const stationsim::Exchange& e) { g_trace.Add("handled", long(e.request.size()), long(e.answer.size())); });
        }
        clock.fixedMs = 0;
        g_quiet = QuietLine{};
        g_trace.Begin();
        const auto start = std::chrono::steady_clock::now();
        if (store) {
            online.OnCommand(comm::ID_STORE_ALL);
        } else {
            window.SetTimer(comm::kTimerLoadAll, 100);
            window.RunProgress("", nullptr);
        }
        const double seconds = bench::SecondsSince(start);

        long bytes = 0;
        long frames = 0;
        for (const stationsim::Exchange& e : sim.Journal()) {
            bytes += long(e.request.size() + e.answer.size());
            frames += e.answer.empty() ? 1 : 2;
        }
        // Each wait once: a frame's gap only where no fixed wait already kept the line quiet.
        const long gaps = std::max(0L, frames - g_quiet.requests);
        plat::serial::LineSettings line = port.GetLineSettings();
        const double floorSeconds =
            (double(plat::serial::CharsTimeUs(line, size_t(bytes))) + double(gaps) * double(plat::serial::FrameGapUs(line))) / 1e6;
        const double fixedSeconds = double(clock.fixedMs + window.timerMs) / 1000.0;
        int modules = 0;
        bool complete = store || online.LastLoadSucceeded();
        for (POSITION p = station->GetHeadPosition(); p != nullptr;) {
            auto* modul = station->GetNext(p);
            if (CModulList::IsCommUnit(modul)) continue;
            ++modules;
            // What the store run wrote is what the comm unit holds now.
            for (int i = 0; store && i < kSections; ++i) {
                complete = complete && sim.GetRecord(kAddress, modul->GetSlot(), i) == Section(modul->GetSlot(), i, uint8_t(modul->GetSlot() * kSections + i));
            }
        }
        if (store) {
            std::printf("store all: %d modules at %u baud %s, line time %s\n", modules, baud, formatText.c_str(), lineTime ? "on" : "off");
        } else {
            std::printf("load all: %d modules at %u baud %s, slot pause %d ms, line time %s\n", modules, baud, formatText.c_str(), pauseMs,
                        lineTime ? "on" : "off");
        }
        std::printf("exchanges %zu\n", sim.Journal().size());
        std::printf("bytes %ld\n", bytes);
        std::printf("line-time floor %.3f s\n", floorSeconds);
        std::printf("fixed waits %.3f s\n", fixedSeconds);
        std::printf("measured %.3f s\n", seconds);
        std::printf("ratio %.3f\n", seconds / (floorSeconds + fixedSeconds));
        if (!complete || modules != slots) {
            std::fprintf(stderr, "loadAllBench: the %s did not complete\n", store ? "store" : "load");
            status = 1;
        }
        front.Stop();
        sim.SetObserver(nullptr);
        if (!tracePath.empty() && !g_trace.Write(tracePath)) {
            std::fprintf(stderr, "loadAllBench: the trace could not be written to %s\n", tracePath.c_str());
            status = 1;
        }
        for (int c = firstBenchClass; c < model::kModulClassCount; ++c) model::UnregisterModulClass(model::ModulClass(c));
    }
    std::filesystem::remove_all(registryDir);
    return status;
}
