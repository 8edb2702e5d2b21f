// The command sweep: every command that the program's two menus, its toolbar and the tree's
// context menu carry, collected from the program's own resources when the test runs (a command
// added later joins the sweep without a new test), sent as the user sends it, in each mode
// (stand-alone and under each frame application), at access levels and on project states as the
// table below gives them. An enabled command runs with its windows answered by the driver (Cancel,
// or OK where the row says so); a disabled one changes nothing. None may end in a sanitizer
// report, an abort or a hang (all waits run on the virtual clock). The list view has no context
// menu of its own: the tree's carries the list view's commands.

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <sstream>

#include "online/LinkDialogs.h"
#include "comm/ModbusFrame.h"
#include "comm/Online.h"
#include "model/Channel.h"
#include "platform/base/Spawn.h"
#include "platform/ui/Print.h"
#include "stationDtm/tests/FlowTestSupport.h"
#include "testing/ComValues.h"
#include "testing/FileBytes.h"
#include "testing/SimDpv1Device.h"
#include "ui/TreeStringIds.h"

namespace flowtest {
namespace {

// ---- the table ----------------------------------------------------------------------------------

enum class Mode { Standalone, Configuration, Parameterize, Diagnosis, Observe, Documentation, Force };
// The project: none; one station offline (linked, loaded, then taken offline); one station
// online (linked and loaded, polled); one station online whose device then falls silent.
enum class State { Empty, Offline, Online, Silent };
// What the tree has selected while the commands run: the root, the comm unit or the module in
// slot 1 of the station, the redundant pair's comm unit, or the comm unit or module of the Zun
// station (Modbus TCP, firmware 4), or the comm unit of the PROFIBUS station below x05 (the
// station text file serves it). Under a frame the station is the frame's.
enum class Selection { Root, Unit, Module, Pair, ZunUnit, ZunModule, ProfibusUnit };
enum class Answer { Cancel, Ok };

struct ModeInfo {
    Mode mode;
    LONG applicationId;  // 0: stand-alone
    const char* name;
};
constexpr ModeInfo kModes[] = {
    {Mode::Standalone, 0, "Standalone"},
    {Mode::Configuration, FDT_CONFIGURATION, "Configuration"},
    {Mode::Parameterize, FDT_PARAMETERIZE, "Parameterize"},
    {Mode::Diagnosis, FDT_DIAGNOSIS, "Diagnosis"},
    {Mode::Observe, FDT_OBSERVE, "Observe"},
    {Mode::Documentation, FDT_DOCUMENTATION, "Documentation"},
    {Mode::Force, FDT_FORCE, "Force"},
};

const ModeInfo& InfoOf(Mode mode) {
    return *std::find_if(std::begin(kModes), std::end(kModes), [mode](const ModeInfo& m) { return m.mode == mode; });
}

// One run of the sweep: a program in that mode, brought to that state with that selection, every
// command sent at each of the levels in turn, the windows answered so. `enabled` names the
// commands whose enabled run this row shows (checked: each ran enabled at one of its levels),
// so that the table says where every command runs.
struct Row {
    const char* name;
    Mode mode;
    State state;
    Selection selection;
    std::vector<int> levels;
    Answer answer;
    std::vector<UINT> enabled;
    // The recent-file list holds the row's station file and a project naming it, twice each.
    bool recentFiles = false;
    // The user clicked into the list after the selection: the list is the active view.
    bool listActive = false;
};

std::ostream& operator<<(std::ostream& os, const Row& row) { return os << row.name; }

// Stand-alone every level runs on the empty project and on each station state; the rules know
// three classes (0; 1 and 2; 3 and 4). Under a frame the level enters no rule (the info bar shows
// "DTM"): level 0 is swept, level 4 in a few rows. Each frame application runs on two states or
// more, and each state under every group of applications the menus and rules know
// (configuration; parameterize and force; observe and diagnosis; documentation).
const Row kRows[] = {
    {"StandaloneEmpty", Mode::Standalone, State::Empty, Selection::Root, {0, 1, 2, 3, 4}, Answer::Cancel,
     {32771, 32790, 32800, 32852, 32853, 32857, 32912, 32921, 32928, 32854, 32929, 32947, 32948, 57664, 57665}},
    // The list view's own commands that the tree does not hand on: enabled only with the list
    // active (none of them is in a menu; "Demo" and the layout commands do nothing).
    {"StandaloneOfflineUnitList", Mode::Standalone, State::Offline, Selection::Unit, {2}, Answer::Cancel,
     {32805, 32807, 32819, 32820, 32821, 32822, 32823, 32824, 32833, 32834, 32835, 32836, 32837, 32838, 32839,
      32840, 32842, 57668},
     false, true},
    {"StandaloneOfflineUnit", Mode::Standalone, State::Offline, Selection::Unit, {0, 2, 4}, Answer::Cancel,
     {32801, 32802, 32808, 32809, 32814, 32861, 32916, 32919, 32922, 32938, 32939, 32940, 32944, 32945,
      57606, 57607, 57609, 57637}},
    // The station text file serves a PROFIBUS comm unit below x05.
    {"StandaloneOfflineProfibus", Mode::Standalone, State::Offline, Selection::ProfibusUnit, {4}, Answer::Cancel,
     {32846, 32847}},
    {"StandaloneOfflineModule", Mode::Standalone, State::Offline, Selection::Module, {1, 3}, Answer::Cancel,
     {32810, 32811, 32812, 32915, 57634}},
    // A station file and a project in each pair of the recent-file entries.
    {"StandaloneOfflineRecent", Mode::Standalone, State::Offline, Selection::Unit, {4}, Answer::Cancel,
     {57616, 57617, 57618, 57619}, true},
    {"StandaloneOfflineUnitOk", Mode::Standalone, State::Offline, Selection::Unit, {3}, Answer::Ok, {}},
    {"StandaloneOfflineModuleOk", Mode::Standalone, State::Offline, Selection::Module, {1}, Answer::Ok, {}},
    {"StandaloneOnlineUnit", Mode::Standalone, State::Online, Selection::Unit, {0, 1, 3}, Answer::Cancel,
     {32773, 32796, 32797, 32818, 32845, 32864, 32888, 32889}},
    {"StandaloneOnlineModule", Mode::Standalone, State::Online, Selection::Module, {2}, Answer::Cancel, {}},
    {"StandaloneOnlinePair", Mode::Standalone, State::Online, Selection::Pair, {4}, Answer::Cancel,
     {32872, 32910, 32911}},
    {"StandaloneOnlineUnitOk", Mode::Standalone, State::Online, Selection::Unit, {4}, Answer::Ok, {}},
    {"StandaloneSilentUnit", Mode::Standalone, State::Silent, Selection::Unit, {0, 3}, Answer::Cancel, {}},
    {"StandaloneSilentModuleOk", Mode::Standalone, State::Silent, Selection::Module, {2}, Answer::Ok, {}},
    // The Zun station has a module marked for deletion (Runswap on).
    {"StandaloneOfflineZun", Mode::Standalone, State::Offline, Selection::ZunUnit, {4}, Answer::Cancel,
     {32848, 32865, 32866, 32909, 32923, 32924, 32946}},
    {"StandaloneOfflineZunModuleOk", Mode::Standalone, State::Offline, Selection::ZunModule, {4}, Answer::Ok, {}},

    {"ConfigurationEmpty", Mode::Configuration, State::Empty, Selection::Unit, {0}, Answer::Cancel,
     {32859, 32883, 32884, 32914}},
    {"ConfigurationOffline", Mode::Configuration, State::Offline, Selection::Unit, {0, 4}, Answer::Cancel, {}},
    {"ConfigurationOfflineModuleOk", Mode::Configuration, State::Offline, Selection::Module, {0}, Answer::Ok, {}},
    {"ConfigurationOnline", Mode::Configuration, State::Online, Selection::Unit, {0}, Answer::Cancel, {}},
    {"ConfigurationSilent", Mode::Configuration, State::Silent, Selection::Unit, {0}, Answer::Cancel, {}},
    {"ParameterizeEmpty", Mode::Parameterize, State::Empty, Selection::Unit, {0}, Answer::Cancel, {32879}},
    {"ParameterizeOffline", Mode::Parameterize, State::Offline, Selection::Unit, {0}, Answer::Cancel, {}},
    {"ParameterizeOnline", Mode::Parameterize, State::Online, Selection::Unit, {0}, Answer::Cancel, {}},
    {"ParameterizeOnlineOk", Mode::Parameterize, State::Online, Selection::Module, {4}, Answer::Ok, {}},
    {"ParameterizeSilent", Mode::Parameterize, State::Silent, Selection::Unit, {0}, Answer::Cancel, {}},
    {"DiagnosisOffline", Mode::Diagnosis, State::Offline, Selection::Unit, {0}, Answer::Cancel, {}},
    {"DiagnosisOnline", Mode::Diagnosis, State::Online, Selection::Module, {0}, Answer::Cancel, {}},
    {"ObserveEmpty", Mode::Observe, State::Empty, Selection::Unit, {0}, Answer::Cancel, {}},
    {"ObserveOffline", Mode::Observe, State::Offline, Selection::Unit, {0}, Answer::Cancel, {}},
    {"ObserveOnline", Mode::Observe, State::Online, Selection::Unit, {0, 4}, Answer::Cancel, {}},
    {"ObserveSilent", Mode::Observe, State::Silent, Selection::Module, {0}, Answer::Cancel, {}},
    {"DocumentationEmpty", Mode::Documentation, State::Empty, Selection::Unit, {0}, Answer::Cancel, {}},
    {"DocumentationOnline", Mode::Documentation, State::Online, Selection::Unit, {0}, Answer::Cancel, {}},
    {"ForceOffline", Mode::Force, State::Offline, Selection::Unit, {0}, Answer::Cancel, {}},
    {"ForceOnline", Mode::Force, State::Online, Selection::Unit, {4}, Answer::Ok, {}},
};

// Commands that no state enables, with the rule that keeps them disabled.
struct NeverEnabled {
    UINT id;
    const char* why;
};
const NeverEnabled kNeverEnabled[] = {
    {32843, "Print TAG Label: the frame's rule disables it whichever view is active"},
    {32873, "Print Configuration: the frame's rule disables it whichever view is active"},
    {32856, "Mode > Observation: the frame's rule disables it"},
    {32860, "Change Power Supply: neither the frame nor the list view enables it"},
    {32862, "Create GSD-File: the frame's rule disables it (and no menu keeps it)"},
    {32875, "Create frame description: the frame's rule disables it (and no menu keeps it)"},
    {32885, "Import Data from XPT-file: the frame's rule disables it (and no menu keeps it)"},
    {32913, "Remove multi channel components: the frame's rule disables it"},
    {32876, "Broadcast switch-over: the online rules never enable it"},
    {32878, "Broadcast reset alarm: the online rules never enable it"},
    {32788, "Load module: needs the DPV1 connection flag, which no command of the menus sets stand-alone, and under "
            "a frame its rule wants stand-alone"},
    {32789, "Store module: as Load module"},
    {32874, "Unfreeze selected module: needs the DPV1 connection flag, as Load module"},
    {32841, "Additional Parameters: the list view's rule never enables it, and the tree hands it on to no one"},
    {32772, "Modul1: no window carries it (only the test flag keeps it in the menu, grey)"},
    {32849, "Auto-Marshalling: no window carries it (the menu shows it grey)"},
};

bool IsNeverEnabled(UINT id) {
    return std::any_of(std::begin(kNeverEnabled), std::end(kNeverEnabled), [id](const NeverEnabled& n) { return n.id == id; });
}

// ---- the commands -------------------------------------------------------------------------------

enum class Route { Frame, TreeContextMenu };

struct SweepCommand {
    UINT id;
    Route route;
};

void CollectMenu(const CMenu& menu, std::vector<UINT>& ids) {
    for (int pos = 0; pos < int(menu.GetMenuItemCount()); ++pos) {
        if (CMenu* popup = menu.GetSubMenu(pos)) {
            CollectMenu(*popup, ids);
            continue;
        }
        const UINT id = menu.GetMenuItemID(pos);
        if (id != 0 && std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
    }
}

// The commands of a menu resource as the program registered it (before any tailoring): a
// command that a mode's menu leaves out is still sent, as another window may send it.
std::vector<UINT> MenuCommands(UINT resource) {
    CMenu menu;
    std::vector<UINT> ids;
    if (menu.LoadMenu(resource)) CollectMenu(menu, ids);
    return ids;
}

// The toolbar's buttons in the main window (the info bar's rooms are no commands).
std::vector<UINT> ToolBarCommands(CMainFrame& frame) {
    std::vector<UINT> ids;
    auto* bar = dynamic_cast<CToolBar*>(frame.GetDlgItem(AFX_IDW_TOOLBAR));
    if (bar == nullptr) return ids;
    for (int i = 0; i < bar->GetCount(); ++i) {
        if ((bar->GetButtonStyle(i) & TBBS_SEPARATOR) == 0 && bar->GetItemID(i) != 0) ids.push_back(bar->GetItemID(i));
    }
    return ids;
}

// The tree's context menu: the first popups of the module-data menu (two stand-alone, one under
// a frame), as the tree builds it.
std::vector<UINT> ContextMenuCommands(bool standalone) {
    CMenu menu;
    std::vector<UINT> ids;
    if (!menu.LoadMenu(ui::IDR_MODUL_DATA_MENU)) return ids;
    for (int i = 0; i < (standalone ? 2 : 1); ++i) {
        if (CMenu* popup = menu.GetSubMenu(i)) CollectMenu(*popup, ids);
    }
    return ids;
}

// Every command the sweep sends, in the order of the menus: the menus' and the toolbar's through
// the main window, the context menu's through the tree. Terminate Program comes last, apart.
std::vector<SweepCommand> SweepCommands(CMainFrame& frame, bool standalone) {
    std::vector<SweepCommand> commands;
    auto add = [&commands](UINT id, Route route) {
        const bool known = std::any_of(commands.begin(), commands.end(),
                                       [&](const SweepCommand& c) { return c.id == id && c.route == route; });
        if (!known && id != ID_APP_EXIT) commands.push_back({id, route});
    };
    for (UINT id : MenuCommands(ui::IDR_MAIN_MENU)) add(id, Route::Frame);
    for (UINT id : MenuCommands(ui::IDR_MODUL_DATA_MENU)) add(id, Route::Frame);
    for (UINT id : ToolBarCommands(frame)) add(id, Route::Frame);
    for (UINT id : ContextMenuCommands(standalone)) add(id, Route::TreeContextMenu);
    return commands;
}

// ---- what the user sees -------------------------------------------------------------------------

// Everything a disabled command must leave as it was.
struct Snapshot {
    std::vector<std::string> tree;
    std::vector<std::string> list;
    std::vector<std::string> stations;  // "address online-state modified: slot:type ..."
    std::string title;
    bool modulDataMenu = false;
    int applicationMode = 0;
    int level = 0;
    bool projectModified = false;
    std::vector<std::string> files;
    size_t windows = 0;         // windows opened so far (context menus apart)
    // The requests the simulator received that may change the device: all but the reads of
    // records, which the main window's own polling sends whenever its timers run.
    std::vector<std::string> writes;
    size_t frameCalls = 0;      // calls of the frame's store and channel
    size_t started = 0;         // outside programs started
    bool operator==(const Snapshot&) const = default;
};

std::string Join(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines) out += l + "; ";
    return out;
}

std::ostream& operator<<(std::ostream& os, const Snapshot& s) {
    return os << "tree [" << Join(s.tree) << "] list [" << Join(s.list) << "] stations [" << Join(s.stations)
              << "] title '" << s.title << "' menu " << (s.modulDataMenu ? "module data" : "main") << " mode "
              << s.applicationMode << " level " << s.level << " modified " << s.projectModified << " files ["
              << Join(s.files) << "] windows " << s.windows << " writes [" << Join(s.writes) << "] frame calls "
              << s.frameCalls << " started " << s.started;
}

// Outside programs are not started; their starts are counted.
class CountingSpawner : public plat::ISpawner {
public:
    int Start(const std::string&, const std::vector<std::string>&) override {
        ++started;
        return 0;
    }
    int Run(const std::string&, const std::vector<std::string>&, int* error) override {
        ++started;
        if (error != nullptr) *error = 0;
        return 0;
    }
    size_t started = 0;
};

// The frame's device: the simulator's unit until it falls silent; then no request gets an
// answer, which the frame's master reports as a time-out.
class SilenceableDevice : public qz::testing::Dpv1Device {
public:
    SilenceableDevice(stationsim::Simulator& sim, uint8_t unit) : m_device(sim, unit) {}
    HRESULT ReadRecord(int slot, int index, std::vector<uint8_t>& data) override {
        return silent ? FDT_E_COMM_TIMEOUT : m_device.ReadRecord(slot, index, data);
    }
    HRESULT WriteRecord(int slot, int index, const std::vector<uint8_t>& data) override {
        return silent ? FDT_E_COMM_TIMEOUT : m_device.WriteRecord(slot, index, data);
    }
    bool silent = false;

private:
    qz::testing::SimDpv1Device m_device;
};

// The Zun station: Modbus TCP, firmware 4.50 (firmware conversion, and Runswap marks: its rows
// run with Runswap on), two modules.
constexpr uint8_t kZunAddress = 3;
stationsim::StationSpec ZunStation() {
    stationsim::StationSpec spec;
    spec.address = kZunAddress;
    spec.zun = true;
    spec.variant = 11;
    spec.firmware = 0x0450;
    spec.tag = "FLOW-ZUN";
    spec.modules = {{1, 1201, 3, 1, 0x8000}, {2, 1208, 9, 2, 0x8000}};
    return spec;
}

// A PROFIBUS station of firmware 5 (8103).
constexpr uint8_t kProfibusAddress = 4;
stationsim::StationSpec ProfibusStation() {
    stationsim::StationSpec spec = StationAt1();
    spec.address = kProfibusAddress;
    spec.variant = 3;
    spec.tag = "FLOW-8103";
    return spec;
}

// The station behind the frame's DPV1 channel: firmware 4, which the frame's default station
// (device "0485-Qel") takes.
constexpr uint8_t kFrameAddress = 30;
stationsim::StationSpec FrameStation() {
    stationsim::StationSpec spec = StationAt1();
    spec.address = kFrameAddress;
    spec.firmware = 0x0410;
    spec.tag = "FLOW-FRAME";
    return spec;
}

class CommandSweep : public ProgramFlow {
protected:
    // Short answers of the serial line while the device is silent (virtual milliseconds), so
    // that each request's time-out passes quickly.
    static constexpr int kSilentResponseMs = 60;
    // The answer time of the serial line once the state is made: room enough for the simulator's
    // answer, short for the units that never answer (a non-redundant station's second unit,
    // which the commands to both units address).
    static constexpr int kResponseMs = 400;
    // How long the clock runs after an enabled command: the posted work and the polling timers.
    static constexpr DWORD kSettleMs = 300;
    // How long the clock runs once the state is made: what the polling makes of it belongs to it.
    static constexpr DWORD kEstablishMs = 1500;
    // The same once the device fell silent: the polling has given the station up.
    static constexpr DWORD kNoticeSilenceMs = 5000;

    std::string MachineSettings() const override {
        // The IP administration tool is installed (it is never started: the spawner counts).
        std::string settings =
            ProgramFlow::MachineSettings() + "[Software\\Halvern\\QelZun-TCP Admin]\n\"Path\"=\"/bin/true\"\n";
        if (runswap_) {
            settings += "[software\\Mirex Configuration Tools\\StationDtm\\Application Mode]\n\"App.-Modes\"=dword:00000080\n";
        }
        return settings;
    }
    // Runswap on ("App.-Modes" bit 0x80) for the program the test starts.
    bool runswap_ = false;

    void SetUp() override {
        ProgramFlow::SetUp();
        ASSERT_TRUE(sim.AddStation(ZunStation()));
        ASSERT_TRUE(sim.AddStation(FrameStation()));
        ASSERT_TRUE(sim.AddStation(ProfibusStation()));
        plat::CurrentPrintSetup().file = WorkDir() + "/sweep.pdf";
    }
    void TearDown() override {
        End();
        ProgramFlow::TearDown();
        plat::CurrentPrintSetup() = plat::PrintSetup();
    }

    // ---- the states ----

    // Starts the program in the mode and brings it to the state with the selection; false (with
    // the step in failedStep) when that failed.
    bool Establish(const Row& row) {
        AnswerCancel();  // every state is made with the windows on the way cancelled
        device_.silent = false;
        sim.ClearFaults();
        const bool made = row.mode == Mode::Standalone ? EstablishStandalone(row)
                                                       : EstablishUnderFrame(InfoOf(row.mode).applicationId, row.state);
        if (!made) return false;
        Pump(row.state == State::Silent ? kNoticeSilenceMs : kEstablishMs);
        if (row.recentFiles && !FillRecentFiles(row)) return Failed("recent files");
        ChooseForRow(row);
        if (row.selection != Selection::Root && Tree()->GetSelectedObject() == nullptr) return Failed("selection");
        return true;
    }

    // The row's selection, and the view the row's user clicked last.
    void ChooseForRow(const Row& row) {
        Choose(Selected(row.selection));
        if (row.listActive) {
            List()->SetFocus();
            Pump();
        }
    }

    // The row's station in two station files and two projects naming it, in the recent-file list.
    bool FillRecentFiles(const Row& row) {
        CModulList* station = row.mode == Mode::Standalone ? StationAt(AddressOf(row.selection)) : nullptr;
        if (station == nullptr) return false;
        ui::CRecentFiles& recent = List()->GetRecentFiles();
        for (const char* name : {"recent1", "recent2"}) {
            if (!station->SaveStationFile(Path(std::string(name) + ".rsx").c_str())) return false;
            qz::testing::WriteBytes(Path(std::string(name) + ".prj"),
                                    "[INFORMATION]\r\nAnzahl Stationen=1\r\nStation0=" + std::string(name) + "\r\n");
            recent.Add(Path(std::string(name) + ".rsx").c_str());
            recent.Add(Path(std::string(name) + ".prj").c_str());
        }
        return recent.GetCount() == ui::CRecentFiles::kSize;
    }

    // The address of the station the selection is on, stand-alone.
    static int AddressOf(Selection selection) {
        switch (selection) {
            case Selection::Pair: return 2;
            case Selection::ZunUnit:
            case Selection::ZunModule: return kZunAddress;
            case Selection::ProfibusUnit: return kProfibusAddress;
            default: return 1;
        }
    }

    bool EstablishStandalone(const Row& row) {
        if (!StartProgram()) return Failed("start");
        if (row.state == State::Empty) return true;
        const int address = AddressOf(row.selection);
        LinkInstrument(address, address);
        CModulList* station = StationAt(address);
        if (station == nullptr) return Failed("link");
        Select(station->GetHead());
        LoadAll();
        if (station->GetCount() < 2) return Failed("load all");
        if (row.state == State::Offline) {
            Command(comm::ID_STATION_ONLINE);
            CopyForPaste(*station);
            if (runswap_) {
                // The user deleted the module in slot 2 with Runswap on: it stays, marked.
                Choose(station->GetModulAtSlot(2));
                ui.AnswerBox(DeleteQuestion(), IDYES);
                Command(ui::ID_FILE_DELETE);
                if (!station->HasRunswapMarks()) return Failed("Runswap mark");
            }
        }
        if ((station->GetOnlineState() == CModulList::kOffline) != (row.state == State::Offline)) return Failed("online");
        if (row.state == State::Silent) {
            for (int unit : {address, address | 0x80}) sim.InjectFault({stationsim::Fault::Silence, 1 << 30, unit});
        }
        App().GetComm().SetResponseTime(row.state == State::Silent ? kSilentResponseMs : kResponseMs);
        return true;
    }

    bool EstablishUnderFrame(LONG applicationId, State state) {
        if (!StartUnderFrame()) return Failed("start under the frame");
        frame->store->PutValue(frame->Id(), "FDT_NETWORK_PARTICIPANT_NUMBER", _variant_t(BYTE(kFrameAddress)));
        if (dtm->raw_WriteDefaultParameter(frame->context, frame->instanceId) != S_OK) return Failed("WriteDefaultParameter");
        if (state != State::Empty) {
            frame->channel->SetDevice(&device_);
            SAFEARRAY* names = nullptr;
            SAFEARRAY* values = nullptr;
            const HRESULT hr = dtm->raw_UploadAllParameters(frame->context, frame->instanceId, &names, &values);
            if (names != nullptr) SafeArrayDestroy(names);
            if (values != nullptr) SafeArrayDestroy(values);
            if (hr != S_OK) return Failed("UploadAllParameters");
            if (state == State::Offline) frame->channel->SetDevice(nullptr);
        }
        if (StartApplication(applicationId) != S_OK) return Failed("StartApplication");
        if (state == State::Silent) device_.silent = true;
        if (Frame() == nullptr || !Frame()->IsWindowVisible()) return Failed("the application's window");
        return true;
    }

    // The user copied the module in slot 1 before: Paste has something to paste.
    void CopyForPaste(CModulList& station) {
        Choose(station.GetModulAtSlot(1));
        Command(ui::ID_EDIT_COPY);
    }
    static std::string DeleteQuestion() {
        CString text;
        text.LoadString(ui::ids::IDS_TREE_DELETE_QUESTION);
        return text.Str();
    }
    std::string Clipboard() const { return Join(Layout(const_cast<CModulList&>(Tree()->GetClipboard()))); }

    // Selects the object in the tree as a click does: the tree becomes the active view, to
    // which the main window hands the menus' commands first.
    void Choose(const CObject* object) {
        Select(object);
        Tree()->SetFocus();
        Pump();
    }

    // The object of the selection (nullptr: the root).
    CObject* Selected(Selection selection) {
        CModulList* station = frame != nullptr ? Project().GetNextStation(nullptr) : StationAt(AddressOf(selection));
        if (station == nullptr || selection == Selection::Root) return nullptr;
        if (selection == Selection::Module || selection == Selection::ZunModule) return station->GetModulAtSlot(1);
        return station->GetHead();
    }

    bool Failed(const std::string& step) {
        failedStep = step;
        return false;
    }

    // The frame ends the DTM; then the program ends.
    void End() {
        if (!Started()) return;
        if (frame != nullptr && dtm != nullptr) {
            dtm->raw_ExitDTM(frame->context);
            Pump();
        }
        EndProgram();
    }

    // ---- what is compared ----

    Snapshot Take() {
        Snapshot s;
        // Every request written so far is journalled: the simulator reads on a thread of its own.
        EXPECT_TRUE(SimulatorIdle(5000));
        s.tree = TreeItems();
        s.list = ListItems();
        CStationList& project = Project();
        for (POSITION pos = project.GetHeadPosition(); pos != nullptr;) {
            CModulList* station = project.GetNextModulList(pos);
            std::string line = std::to_string(station->GetServiceBusAddress()) + " " +
                               std::to_string(station->GetOnlineState()) + " " + std::to_string(station->IsModified()) + ":";
            for (const std::string& m : Layout(*station)) line += " " + m;
            s.stations.push_back(line);
        }
        s.title = Frame()->GetTitle().Str();
        s.modulDataMenu = Frame()->IsModulDataMenu() != FALSE;
        s.applicationMode = App().GetApplicationMode();
        s.level = App().GetAccessLevel();
        s.projectModified = project.IsModified() != FALSE;
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(WorkDir(), ec))
            s.files.push_back(entry.path().filename().string() + ":" + std::to_string(entry.file_size(ec)));
        std::sort(s.files.begin(), s.files.end());
        s.windows = size_t(std::count_if(ui.events.begin(), ui.events.end(), [](const std::string& e) { return e != "popup menu"; }));
        for (const stationsim::Exchange& e : sim.Journal()) {
            if (e.request.size() > 1 && e.request[1] != comm::kFcReadFileRecord) s.writes.push_back(qz::testing::HexBytes(e.request));
        }
        if (frame != nullptr) s.frameCalls = frame->store->Calls().All().size() + frame->channel->Calls().All().size();
        s.started = spawner.started;
        return s;
    }

    // A station's online state as the rows tell them apart: the failures of the polling (status
    // read or connection failed) come and go with the polling and count as one.
    static const char* OnlineClass(int state) {
        if (state == CModulList::kOffline) return "offline";
        return state == CModulList::kOnline ? "online" : "failed";
    }

    // What decides whether the state a row needs still holds.
    std::string StateKey() {
        std::ostringstream key;
        CStationList& project = Project();
        for (POSITION pos = project.GetHeadPosition(); pos != nullptr;) {
            CModulList* station = project.GetNextModulList(pos);
            key << station->GetServiceBusAddress() << "/" << OnlineClass(station->GetOnlineState()) << "/"
                << Join(Layout(*station)) << " ";
        }
        key << "menu " << Frame()->IsModulDataMenu() << " mode " << App().GetApplicationMode() << " visible "
            << Frame()->IsWindowVisible() << " selected '" << SelectedText() << "' active "
            << (Frame()->GetActiveView() == Tree() ? "tree" : "other") << " clipboard " << Clipboard() << " quit "
            << plat::QuitPending();
        return key.str();
    }

    std::string SelectedText() {
        CTreeCtrl& tree = Tree()->GetTreeCtrl();
        HTREEITEM item = tree.GetSelectedItem();
        return item != nullptr ? tree.GetItemText(item).Str() : std::string();
    }

    // What a row's commands start from.
    struct Established {
        std::string key;
        bool modulDataMenu = false;
        std::string clipboard;
        int onlineState = 0;  // of the station stand-alone
    };
    Established Capture(const Row& row) {
        Established e;
        e.key = StateKey();
        e.modulDataMenu = Frame()->IsModulDataMenu() != FALSE;
        e.clipboard = Clipboard();
        const CModulList* station = row.mode == Mode::Standalone ? StationAt(AddressOf(row.selection)) : nullptr;
        e.onlineState = station != nullptr ? station->GetOnlineState() : 0;
        return e;
    }

    // Brings back the menu, the clipboard, the selection and a station's online state when a
    // command changed them, as the user would; anything else makes the program start again.
    void Restore(const Row& row, const Established& established) {
        if (StateKey() == established.key) return;
        if ((Frame()->IsModulDataMenu() != FALSE) != established.modulDataMenu) {
            Command(established.modulDataMenu ? ui::ID_SHOW_MODUL_DATA_MENU : ui::ID_RETURN_TO_MAIN_MENU);
        }
        CModulList* station = row.mode == Mode::Standalone ? StationAt(AddressOf(row.selection)) : nullptr;
        if (station != nullptr && Clipboard() != established.clipboard && row.state == State::Offline) CopyForPaste(*station);
        if (StateKey() != established.key) ChooseForRow(row);
        if (station != nullptr && row.state != State::Silent &&
            OnlineClass(station->GetOnlineState()) != OnlineClass(established.onlineState)) {
            Command(comm::ID_STATION_ONLINE);
            Pump(kSettleMs);
        }
        if (StateKey() == established.key) return;
        End();
        ASSERT_TRUE(Establish(row)) << row.name << ": the state could not be made again: " << failedStep;
        AnswerOk(row);
        ASSERT_EQ(StateKey(), established.key) << row.name << ": the state made again differs";
    }

    // The tree and the list hold only objects of the project (and the port at the root), and
    // every station of the project has its item.
    void ExpectViewsAgree(const std::string& context) {
        std::set<const void*> live{&App().GetComm()};
        CStationList& project = Project();
        for (POSITION pos = project.GetHeadPosition(); pos != nullptr;) {
            CModulList* station = project.GetNextModulList(pos);
            for (POSITION m = station->GetHeadPosition(); m != nullptr;) {
                CModul* modul = station->GetNext(m);
                live.insert(static_cast<const CObject*>(modul));
                for (int i = 0; i < modul->GetChannelCount(); ++i) live.insert(static_cast<const CObject*>(modul->GetChannel(i)));
            }
            if (CModul* head = station->GetHead()) {
                EXPECT_NE(Tree()->FindItemOfObject(head), nullptr) << context << ": station " << station->GetServiceBusAddress();
            }
        }
        CTreeCtrl& tree = Tree()->GetTreeCtrl();
        std::function<void(HTREEITEM)> walk = [&](HTREEITEM item) {
            for (; item != nullptr; item = tree.GetNextSiblingItem(item)) {
                const void* data = reinterpret_cast<const void*>(tree.GetItemData(item));
                EXPECT_TRUE(data == nullptr || live.count(data) != 0) << context << ": tree item " << tree.GetItemText(item).Str();
                walk(tree.GetChildItem(item));
            }
        };
        walk(tree.GetRootItem());
        CListCtrl& list = List()->GetListCtrl();
        for (int i = 0; i < list.GetItemCount(); ++i) {
            const void* data = reinterpret_cast<const void*>(list.GetItemData(i));
            EXPECT_TRUE(data == nullptr || live.count(data) != 0) << context << ": list row " << list.GetItemText(i, 0).Str();
        }
    }

    // ---- sending ----

    // Right-clicks the tree's selected item (the root when none) and chooses the command; true
    // when the menu offered it enabled.
    bool ChooseFromContextMenu(UINT id) {
        CTreeCtrl& tree = Tree()->GetTreeCtrl();
        HTREEITEM item = tree.GetSelectedItem();
        if (item == nullptr) item = tree.GetRootItem();
        CRect r;
        tree.GetItemRect(item, &r, TRUE);
        CPoint point = r.CenterPoint();
        tree.ClientToScreen(&point);
        bool enabled = false;
        bool shown = false;
        ui.OnPopup([&](plat::PopupMenuDriver& menu) {
            shown = true;
            enabled = menu.IsEnabled(id);
            menu.Choose(id);
        });
        Tree()->SendMessage(WM_CONTEXTMENU, WPARAM(Tree()->m_hWnd), MAKELPARAM(WORD(short(point.x)), WORD(short(point.y))));
        Pump();
        EXPECT_TRUE(shown) << "no context menu for " << id;
        return enabled;
    }

    // Answers: Cancel (FlowUi's default), or OK / Yes in every dialog and box and a file in the
    // work folder for every save dialog (open dialogs are cancelled: no file is offered). A
    // command that keeps asking (the manual's "insert the CD" asks again after every OK) gets
    // Cancel once it opened kMaxOkWindows windows.
    static constexpr int kMaxOkWindows = 20;
    void AnswerCancel() {
        ui.otherDialogs = nullptr;
        ui.otherBoxes = nullptr;
        ui.otherFiles = nullptr;
    }
    void AnswerOk(const Row& row) {
        AnswerCancel();
        if (row.answer != Answer::Ok) return;
        const std::string address = std::to_string(AddressOf(row.selection));
        const bool silent = row.state == State::Silent;
        ui.otherDialogs = [this, address, silent](plat::DialogDriver& d) {
            if (++okWindows > kMaxOkWindows) return;
            // The search covers the row's station (all 120 addresses would time out one by one);
            // while the device is silent the user does not search (it would scan them all).
            if (d.Exists(app::IDC_SEARCH_LOWER)) {
                if (silent) return;
                d.SetText(app::IDC_SEARCH_LOWER, address.c_str());
                d.SetText(app::IDC_SEARCH_UPPER, address.c_str());
            }
            if (d.Exists(IDOK) && d.IsEnabled(IDOK)) d.Click(IDOK);
        };
        ui.otherBoxes = [this](plat::MessageBoxDriver& box) {
            if (++okWindows > kMaxOkWindows) return;
            const std::vector<int> buttons = box.Buttons();
            for (int answer : {IDOK, IDYES}) {
                if (std::find(buttons.begin(), buttons.end(), answer) != buttons.end()) {
                    box.Press(answer);
                    return;
                }
            }
        };
        ui.otherFiles = [this](plat::FileDialogDriver& f) {
            if (f.Request().open) return;
            std::string name = std::filesystem::path(f.Request().fileName.Str()).filename().string();
            if (name.empty() || name.find('*') != std::string::npos) name = "sweep." + std::string(f.Request().defaultExt.Str());
            f.Answer((WorkDir() + "/" + name).c_str());
        };
    }

    // Sends one command as the user does; true when it was enabled: as the menu bar shows it
    // where it carries the command, which the frame's routing must answer alike.
    bool Send(const SweepCommand& command) {
        if (command.route == Route::TreeContextMenu) return ChooseFromContextMenu(command.id);
        const bool enabled = Enabled(command.id);
        const int shown = plat::MenuCommandShown(Frame()->m_hWnd, command.id);
        if (shown >= 0) {
            EXPECT_EQ(shown == 1, enabled) << command.id << ": the menu shows it otherwise";
        }
        Command(command.id);
        return shown >= 0 ? shown == 1 : enabled;
    }

    // Runs the row: every command at each level, then Terminate Program.
    void Run(const Row& row) {
        const bool standalone = row.mode == Mode::Standalone;
        if (!Establish(row)) FAIL() << row.name << ": the state could not be made: " << failedStep;
        const std::vector<SweepCommand> commands = SweepCommands(*Frame(), standalone);
        const Established established = Capture(row);
        AnswerOk(row);
        for (int level : row.levels) {
            for (const SweepCommand& command : commands) {
                Restore(row, established);
                if (HasFatalFailure()) return;
                App().SetAccessLevel(level);
                const std::string context = std::string(row.name) + ", level " + std::to_string(level) + ", command " +
                                            std::to_string(command.id) +
                                            (command.route == Route::TreeContextMenu ? " from the tree's context menu" : "");
                Pump();
                // The journals count this command's requests and frame calls alone: the requests
                // written before are handled first (the simulator reads on a thread of its own).
                EXPECT_TRUE(SimulatorIdle(5000)) << context;
                sim.ClearJournal();
                if (frame != nullptr) {
                    frame->store->ClearJournal();
                    frame->channel->ClearJournal();
                }
                const Snapshot before = Take();
                okWindows = 0;
                if (!Send(command)) {
                    EXPECT_EQ(Take(), before) << context << ": disabled, yet something changed";
                    continue;
                }
                EXPECT_FALSE(IsNeverEnabled(command.id)) << context << ": enabled (take it off the never-enabled list)";
                Pump(kSettleMs);
                ExpectViewsAgree(context);
                ranEnabled.insert(command.id);
                if (HasFailure()) return;
            }
        }
        // Terminate Program last: the program ends (its queue holds the quit).
        App().SetAccessLevel(row.levels.back());
        if (Enabled(ID_APP_EXIT)) {
            const size_t boxes = ui.boxes.size();
            Command(ID_APP_EXIT);
            // Cancel to the question about unsaved changes keeps the program running.
            EXPECT_TRUE(plat::QuitPending() || (row.answer == Answer::Cancel && ui.boxes.size() > boxes))
                << row.name << ": Terminate Program left the program running without a question";
            ranEnabled.insert(ID_APP_EXIT);
        }
        End();
    }

    SilenceableDevice device_{sim, kFrameAddress};
    CountingSpawner spawner;
    plat::ScopedInstall<plat::ISpawner> useSpawner{plat::g_spawner, spawner};
    std::string failedStep;
    int okWindows = 0;
    std::set<UINT> ranEnabled;
};

// ---- the tests ----------------------------------------------------------------------------------

class CommandSweepRow : public CommandSweep, public ::testing::WithParamInterface<Row> {
protected:
    void SetUp() override {
        const Selection selection = GetParam().selection;
        runswap_ = selection == Selection::ZunUnit || selection == Selection::ZunModule;
        CommandSweep::SetUp();
    }
};

TEST_P(CommandSweepRow, EveryCommandRunsOrChangesNothing) {
    const Row& row = GetParam();
    Run(row);
    if (HasFatalFailure()) return;
    for (UINT id : row.enabled) EXPECT_TRUE(ranEnabled.count(id) != 0) << row.name << ": command " << id << " never ran enabled";
}

INSTANTIATE_TEST_SUITE_P(Table, CommandSweepRow, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

// The snapshot of what a disabled command must leave as it was is blind to the main window's own
// polling, which reads the station whenever its timers run (on a slow machine between the two
// snapshots of a command), and sees a record written to the device.
TEST_F(CommandSweep, TheSnapshotTakesThePollingForNoChangeAndSeesAWrite) {
    const Row row{"Polled", Mode::Standalone, State::Online, Selection::Unit, {4}, Answer::Cancel, {}};
    ASSERT_TRUE(Establish(row)) << failedStep;
    ASSERT_TRUE(SimulatorIdle(5000));
    sim.ClearJournal();
    const Snapshot before = Take();
    Pump(kEstablishMs);  // the polling's timers run
    ASSERT_TRUE(SimulatorIdle(5000));
    ASSERT_GT(sim.RequestCount(), 0u) << "the polling asked nothing";
    EXPECT_EQ(Take(), before);

    // A record of the comm unit written over the program's own line.
    BYTE frame[comm::kMaxFrame];
    const BYTE data[] = {0x12, 0x34};
    const size_t size = comm::BuildWriteRecord(frame, sizeof frame, BYTE(AddressOf(row.selection)), 49, 2, data, sizeof data);
    ASSERT_GT(size, 0u);
    CMyComm& line = App().GetComm();
    const bool opened = !line.IsPortOpen();
    ASSERT_TRUE(!opened || line.PortOpen());
    ASSERT_TRUE(line.Send(frame, int(size)));
    const Snapshot after = Take();
    EXPECT_NE(after, before);
    EXPECT_EQ(after.writes, std::vector<std::string>{qz::testing::HexBytes(std::vector<uint8_t>(frame, frame + size))});
    BYTE answer[comm::kMaxFrame];
    line.Receive(answer, sizeof answer);
    if (opened) line.PortClose();
}

// The table visits every command of the menus, the toolbar and the context menu: each is shown
// running enabled by a row, or named with the rule that never enables it; and it names no command
// they do not carry.
TEST_F(CommandSweep, TheTableRunsEveryCommandOfTheMenusAndTheToolbar) {
    ASSERT_TRUE(StartProgram());
    std::set<UINT> carried{ID_APP_EXIT};
    for (const SweepCommand& c : SweepCommands(*Frame(), true)) carried.insert(c.id);
    EXPECT_GT(carried.size(), 90u);
    std::map<UINT, std::string> shownBy;
    for (const Row& row : kRows) {
        for (UINT id : row.enabled) {
            EXPECT_TRUE(shownBy.emplace(id, row.name).second) << id << " is shown by " << shownBy[id] << " and " << row.name;
            EXPECT_TRUE(carried.count(id) != 0) << row.name << " shows " << id << ", which no menu carries";
            EXPECT_FALSE(IsNeverEnabled(id)) << id;
        }
    }
    for (const NeverEnabled& n : kNeverEnabled) EXPECT_TRUE(carried.count(n.id) != 0) << n.id << " is carried by no menu";
    for (UINT id : carried) {
        EXPECT_TRUE(shownBy.count(id) != 0 || IsNeverEnabled(id))
            << "command " << id << ": no row of the table shows it enabled (add it to the row that enables it)";
    }
}

}  // namespace
}  // namespace flowtest
