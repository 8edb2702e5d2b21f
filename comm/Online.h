#pragma once
// The online half of the main window: the station search on the service bus ("&Link
// Instrument", timer 1), the polling timers 2 to 4 with their busy bits, "Station online",
// loading all modules from a comm unit (timer 8), storing one module or all of them with the
// clean-up of empty slots (timer 9), the parameter reconciliation of a redundant pair and the
// service commands. Everything runs over CMainFrameComm's transfer buffer; the window is
// reached only through IOnlineHost, so the same code runs in the main frame and in tests.
//
// Timers: the host arms and kills them and calls OnTimer(id) when one fires (a timer fires
// again after its interval until it is killed). The routines of timers 2 to 4 kill their timer
// at the start and re-arm it at the end, so the interval counts from the end of a run.

#include <memory>
#include <utility>
#include <vector>

#include "comm/MainFrameComm.h"
#include "platform/base/CString.h"
#include "platform/base/Types.h"

class CChannel;
class CModul;
class CModul0;
class CModulList;
class CStation;
class CStationList;

namespace comm {

enum OnlineTimer : UINT {
    kTimerSearch = 1,
    kTimerStatus = 2,
    kTimerTypeIds = 3,
    kTimerRedundancy = 4,
    kTimerLoadAll = 8,
    kTimerEmptySlots = 9,
};

// Polling intervals ("Timer SA Status (ms)" and the others) and "Show Analog Values".
struct PollSettings {
    int saStatusMs = 2000;
    int saIdMs = 3000;
    int dtmStatusMs = 5000;
    int dtmIdMs = 10000;
    int showAnalogValues = 0;
};

// Commands of the main window that this half serves.
enum OnlineCommand : UINT {
    ID_LINK_INSTRUMENT = 32771,
    ID_SIGNAL_STATUS = 32773,
    ID_LOAD_MODUL = 32788,
    ID_STORE_MODUL = 32789,
    ID_LOAD_ALL = 32796,
    ID_STORE_ALL = 32797,
    ID_CALIBRATE = 32844,
    ID_RESET_ALARM = 32845,
    ID_COUNTER_COMMAND = 32851,
    ID_UNFREEZE_ALL = 32864,
    ID_SWITCH_OVER = 32872,
    ID_UNFREEZE_SELECTED = 32874,
    ID_RESET_ALARM_ALL = 32878,
    ID_SWITCH_OVER_ALL = 32876,
    ID_RESTART_COMM_UNIT = 32879,
    ID_SIGNAL_STATUS_STATION = 32889,
    ID_RESTART_SECONDARY = 32910,
    ID_RESTART_PRIMARY = 32911,
    ID_STATION_ONLINE = 32922,
};

// Messages of the modules and dialogs to the main window that this half serves.
// The module's parameters go to the document's prototype of its class (the saved default data).
constexpr UINT WM_MAIN_ASSIGN_PROTOTYPE = kWmUser + 7;  // lParam a module
constexpr UINT WM_MAIN_DOWNLOAD_MODUL = kWmUser + 15;   // lParam a module, or a station with wParam a slot
constexpr UINT WM_MAIN_SIGNAL_STATUS = kWmUser + 16;    // lParam a module, wParam a channel index
constexpr UINT WM_MAIN_COUNTER_COMMAND = kWmUser + 19;  // lParam a module
constexpr UINT WM_MAIN_LOAD_MODUL = kWmUser + 20;       // lParam a module

// What the online half needs of the main window.
class IOnlineHost {
public:
    virtual ~IOnlineHost() = default;
    virtual void SetTimer(UINT id, UINT ms) = 0;
    // TRUE when the timer was set.
    virtual BOOL KillTimer(UINT id) = 0;
    // The application is ending: every timer that fires is killed.
    virtual BOOL IsExiting() = 0;
    // Dispatches pending mouse and keyboard input (long runs call it between steps).
    virtual void PumpInput() = 0;
    // Dispatches pending paint messages only, so a window shown during a long wait stays drawn;
    // no input, posted message or timer runs.
    virtual void PumpPaint() = 0;
    virtual void UpdateViews() = 0;

    // The transfer progress dialog, modal; the timers run inside its loop. With a station it
    // sends WM_MAIN_DOWNLOAD_MODUL for each of its modules itself (per-module mode).
    virtual void RunProgress(LPCTSTR text, CModulList* perModuleStation) = 0;
    virtual BOOL HasProgress() = 0;
    virtual void SetProgress(int percent, LPCTSTR text) = 0;  // text nullptr: unchanged
    virtual BOOL IsProgressCancelled() = 0;
    virtual void CloseProgress() = 0;

    // A timed message (string ids): modal, it closes itself once ms have passed on the program's
    // clock.
    virtual void ShowTimedMessage(UINT textId, UINT captionId, UINT ms) = 0;
    // The modeless wait message, shown with the wait cursor until CloseWaitMessage (which does
    // nothing without one).
    virtual void OpenWaitMessage(UINT textId, UINT captionId) = 0;
    virtual void CloseWaitMessage() = 0;
    // The wait cursor, and the mouse captured by the main window so that no click reaches the
    // program while it waits for the device (a restart, a reconciliation); EndWaitCapture shows the cursor as before and
    // releases the capture.
    virtual void BeginWaitCapture() = 0;
    virtual void EndWaitCapture() = 0;

    // "Searching for Comm Units": FALSE when cancelled.
    virtual BOOL AskSearchRange(int& lower, int& upper) = 0;
    // "Connection": FALSE when cancelled; the chosen positions in the found list, ascending.
    virtual BOOL ChooseStations(CStationList& found, std::vector<int>& chosen) = 0;
    // Commands of the window half: save the project, save the station (TRUE when saved), load
    // engineering parameters from a file, show a module's signal/status dialog.
    virtual void SaveProject() = 0;
    virtual BOOL SaveStation(CModulList* station) = 0;
    virtual void LoadEngineeringParameters(CModulList* station) = 0;
    virtual void ShowSignalStatus(CModul* modul, int channel) = 0;
    // What is selected in the active view: the list view's selected row (a module, comm unit or
    // channel) while the list view is the active view, else the tree view's selection when it is
    // a channel; nullptr otherwise (the station's selected module counts then, which the tree and
    // the DTM's applications mark).
    virtual CObject* GetSelectedObject() = 0;

    virtual PollSettings GetPollSettings() = 0;
    // The application's Runswap option.
    virtual BOOL IsRunswap() = 0;
    virtual void SetRunswap(BOOL on) = 0;
    // The DTM's DPV1 connection is given up: not connected (model::Dpv1Connection::GaveUp).
    virtual void GiveUpConnection() = 0;
};

// The host's wait cursor and capture for a scope: both end on every way out.
class ScopedWaitCapture {
public:
    explicit ScopedWaitCapture(IOnlineHost& host) : m_host(host) { m_host.BeginWaitCapture(); }
    ~ScopedWaitCapture() { m_host.EndWaitCapture(); }
    ScopedWaitCapture(const ScopedWaitCapture&) = delete;
    ScopedWaitCapture& operator=(const ScopedWaitCapture&) = delete;

private:
    IOnlineHost& m_host;
};

// What the enabling rules of the online commands look at.
struct CommandState {
    BOOL standalone = TRUE;
    BOOL portFree = TRUE;      // the serial control reports no open port
    BOOL observation = FALSE;  // observation mode
    BOOL connected = TRUE;     // the application's connected flag
    int accessLevel = 4;
    DWORD fdtApplication = 0;       // FdtApplicationID of the running application
    CModulList* station = nullptr;  // the active station
    CModul* selected = nullptr;     // the selected module (nullptr: none; a channel's module too)
    CModul* shown = nullptr;        // the module whose signal/status "Signal / Status" opens
};

// Whether a command of the table is enabled; FALSE for a command that is none of them.
BOOL IsCommandEnabled(UINT id, const CommandState& state);

// The type identifier byte of a type code: (code / 1000) x 16 + code % 100.
BYTE TypeIdOfCode(int code);
// The type code of an identifier with a hundreds digit; 2100 becomes 2101.
int CodeOfTypeId(int id, int hundreds);

// The data section the value polling observes after `section`: 105 -> 106 -> 107 -> 108 -> 105,
// where 106 goes on to 107 only when the low 12 bits of the firmware version in the station's
// status block (as last read) are at least 0x600, else back to 105; any other value -> 105.
int NextObservationSection(int section, CModulList* station);

class COnlineComm {
public:
    static constexpr int kSectionBytes = 64;
    // Reads of the error record while the comm unit reports busy, 100 ms apart.
    static constexpr int kBusyReadLimit = 100;
    static constexpr int kReconcileLimitS = 180;

    COnlineComm(CMainFrameComm& comm, ICommHost& commHost, IOnlineHost& host);
    ~COnlineComm();
    COnlineComm(const COnlineComm&) = delete;
    COnlineComm& operator=(const COnlineComm&) = delete;

    // ---- search and polling -------------------------------------------------------------------
    void OnLinkInstrument();
    void OnStationOnline();
    void OnTimer(UINT id);
    BOOL IsTimerBusy(UINT id) const { return (m_nBusyTimers & (1u << (id - 1))) != 0; }
    // Marks a polling timer's routine as running (as it does itself while it waits).
    void SetTimerBusy(UINT id, BOOL busy) {
        m_nBusyTimers = busy ? (m_nBusyTimers | (1u << (id - 1))) : (m_nBusyTimers & ~(1u << (id - 1)));
    }
    // Reads the comm unit's sections into it: see LoadBuskoppler in the implementation.
    BOOL LoadBuskoppler(CModulList* station, CModul0* unit, int address, BOOL skipFirst = FALSE);
    // The stations found by the running search (nullptr when none runs).
    CStationList* GetSearchList() const { return m_pSearchList.get(); }
    CModulList* GetPolledStation() const { return m_pPolledStation; }
    BOOL SetPolledStation(CModulList* station);
    const std::vector<CModulList*>& GetOnlineList() const { return m_onlineList; }
    BOOL IsOnline(const CModulList* station) const;
    // The station joins the online stations and the polling timers 2, 3 and 4 start with the
    // intervals given (the frame's observation application).
    void JoinOnline(CModulList* station, int statusMs, int idMs, int redMs);
    // A station is about to be deleted: it leaves the online list.
    void StationDeleting(const CModulList* station);
    // Reads the status block (record 141) of the station's addressed unit into the station
    // (under a frame over its DPV1 channel); TRUE when it came.
    BOOL ReadCommUnitStatus(CModulList* station);
    // The lower and upper address the next search dialog starts with.
    int GetSearchFrom() const { return m_nSearchFrom; }
    int GetSearchUpper() const { return m_nSearchEnd - 1; }

    // ---- load and store -----------------------------------------------------------------------
    void OnLoadAllFromCommUnit();
    // WM_MAIN_LOAD_MODUL: TRUE when every section of the module was read.
    BOOL OnLoadModul(CModul* modul);
    // WM_MAIN_DOWNLOAD_MODUL: lParam a module, or a station with a slot in wParam.
    LRESULT OnDownloadModul(WPARAM wParam, LPARAM lParam);
    void OnModSysSpeichern();
    void OnStoreAllInCommUnit();
    BOOL ParameterAbgleich(CModulList* station);
    // Reads record 142 every 5 s until the pair agrees, for at most three minutes.
    BOOL PollReconciliation(CModulList* station, int crc1, bool gateway);
    // The pause between the slots of a load run (200 ms).
    void SetSlotPauseMs(int ms) { m_nSlotPauseMs = ms; }
    // The result of the last load run: TRUE when the station was replaced.
    BOOL LastLoadSucceeded() const { return m_bLastLoadOk; }

    // ---- service commands ---------------------------------------------------------------------
    void OnResetAlarm();
    void OnCounterCommand();
    BOOL OnCounterCommandMsg(CModul* modul);
    void OnUnfreezeAll();
    void OnUnfreezeSelected();
    void OnServiceRedundanzumschaltung();
    void OnRestartCommUnit();
    BOOL Buskopplerneustarten(int position);
    void OnCalibrate();
    void OnSignalStatus();
    BOOL OnShowSignalStatus(CModul* modul, int channel);
    // The module "Signal / Status" opens and its channel index: the object selected in the active
    // view (a channel with its index, a module with 0), else the station's selected module.
    std::pair<CModul*, int> SignalStatusTarget(CModulList* station);
    // A module command of the comm unit (the pair 7 / code) for the module's slot.
    BOOL SendModulCommand(CModulList* station, int slot, int code);

    // Every command of the enabling table, by id; FALSE for one that is none of them.
    BOOL OnCommand(UINT id);
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
    // The state the enabling rules look at, for the active station and its selection.
    CommandState GetCommandState(DWORD fdtApplication, int accessLevel, BOOL observation, BOOL connected);

private:
    struct StatusBits {
        BOOL active = FALSE;
        BOOL dataExchange = FALSE;
    };

    void TimerVerbindung();
    void OnLinkInstrumentEnd();
    void TakeFoundStation(CStation* found);
    // The start of a polling routine: its timer killed (wasSet: whether it was set) and the
    // station it polls (the cycle restarts when that changed); the end: views updated on a
    // change and the timer re-armed with the interval of the mode. With exitLine, an update that
    // ended the application writes that line and arms nothing (FALSE).
    CModulList* BeginPoll(UINT id, BOOL& wasSet);
    BOOL EndPoll(UINT id, bool changed, BOOL wasSet, int standaloneMs, int frameMs, const char* exitLine = nullptr);
    void TimerLoadStatus();
    void TimerLoadID();
    void TimerLoadRedStatus();
    void OnGertBlockausdemfeldladen();
    void DeleteEmptySlotsSA();
    void ArmPolling(int statusMs, int idMs, int redMs);
    void KillPolling();
    CModulList* PolledCandidate();
    int NextObservationSection(int section);
    BOOL ReadRecord(int unit, int slot, int index, int length, BOOL quiet);
    // A record of a station's comm unit: stand-alone over the service bus from the unit,
    // under a frame over the station's DPV1 channel (the unit is the station's own there),
    // where a record shorter than the `need` bytes the caller takes is a failed read.
    BOOL ReadUnitRecord(CModulList* station, int unit, int slot, int index, int need, int length = 0);
    // The data bytes of the record in the transfer buffer (from offset 5): what byte 2 counts
    // for both transports, within what came.
    int RecordDataBytes();
    // The read of a polling timer (2, 3) in its station's record. Under a frame it waits for the
    // device while other messages run, so the end of the DTM may come meanwhile (kExiting: the
    // routine stops); a failed read clears the station's status words. kCollided: another read
    // of the station held its DPV1 channel; nothing was read and nothing failed.
    enum class PollRead { kOk, kFailed, kExiting, kCollided };
    PollRead ReadPolled(CModulList* station, int slot, int index, const char* routine);
    // One line per poll turn at trace level 7: the timer, the station and unit it read (or why
    // it read none) and what came of it.
    static void TracePollTurn(UINT id, const CModulList* station, const char* outcome);
    static const char* OutcomeOf(PollRead read);
    BOOL WriteRecord(int unit, int slot, int index, const std::vector<BYTE>& data, BOOL quiet);
    BOOL ReadModulSections(CModul* modul, int unit, int slot);
    // Reads the unit's status blocks: 141 of the unit, then 141 of the partner (stand-alone) or
    // 142 (under a frame, over the active station's DPV1 channel).
    BOOL ReadStatus(int unit, int slot, StatusBits& bits);
    // Waits while the comm unit reports busy; FALSE when a read fails or the limit passes.
    BOOL WaitNotBusy(CModulList* station);
    BOOL WriteCommandWord(CModulList* station, int unit, WORD word);
    // The command word to the station's unit and, stand-alone with both units present, to the
    // other unit of the pair; FALSE, the user told, when one of them did not take it.
    BOOL WriteCommandToUnits(CModulList* station, WORD word);
    void InvertUnit(CModulList* station);
    // Reads the modules of the station's comm unit into a new list; TRUE when it is complete.
    BOOL LoadStationInto(CModulList& target, CModulList& station, int unit);
    // The result of a firmware check: TRUE when accepted; a check that could not read the comm
    // unit's status says so.
    BOOL FirmwareAccepted(HRESULT hr, int accepted);
    CModulList* ActiveStation() { return m_commHost.GetActiveModulList(); }

    CMainFrameComm& m_comm;
    ICommHost& m_commHost;
    IOnlineHost& m_host;

    std::unique_ptr<CStationList> m_pSearchList;
    std::vector<CModulList*> m_onlineList;
    CModulList* m_pPolledStation = nullptr;
    int m_nSearchFrom = 1;
    int m_nSearchEnd = 121;
    BOOL m_bSearchRange = TRUE;
    int m_nSearchAddress = 121;
    int m_nFoundCount = 0;
    unsigned m_nBusyTimers = 0;
    int m_nObservedSection = 0;
    int m_nValueStep = 99;
    int m_nStatusBlock = 0;
    int m_nRedTurn = 0;
    // Timer 4 failed on one unit of the station at the turn and tries its partner next.
    BOOL m_bRedPartnerTried = FALSE;
    int m_nEmptySlot = -1;
    int m_nSlotPauseMs = 200;
    BOOL m_bLastLoadOk = FALSE;
};

}  // namespace comm
