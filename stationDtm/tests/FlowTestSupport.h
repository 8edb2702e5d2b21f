#pragma once
// The assembled program as a user drives it: StationDtm started exactly as its main() does (the
// program's wiring, the DTM's shell services, the real application object, main frame, views,
// dialogs and module families), its serial port on the station simulator's pseudo-terminal, in
// a private registry and state folder, on the virtual clock. The user's windows are answered by
// `FlowUi`: handlers by caption or text, and a default for every other window (Cancel, or the
// message box's default button), each window written down.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/App.h"
#include "dtm/DtmObject.h"
#include "app/Document.h"
#include "testing/platform/DlgTestSupport.h"
#include "model/Modul.h"
#include "model/ModulList.h"
#include "model/Station.h"
#include "platform/ui/App.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/TestDriver.h"
#include "testing/FdtModelFixture.h"
#include "testing/FrameFixture.h"
#include "platform/serial/SerialLine.h"
#include "tools/stationSim/StationSim.h"
#include "ui/LeftView.h"
#include "ui/ListView.h"
#include "ui/MainFrame.h"
#include "ui/ProgramWiring.h"
#include "ui/tests/AppTestSupport.h"

namespace flowtest {

// Works the program's windows as a user would: the first handler whose caption (dialogs) or
// text prefix (message boxes) matches takes the window, once-handlers before the standing ones;
// once-handlers are used up. A window no
// handler takes is cancelled (dialogs: Cancel or the close box; message boxes: Cancel, No or
// the default button; file dialogs: Cancel) and written down as unexpected.
class FlowUi : public plat::IUiDriver {
public:
    using DialogHandler = std::function<void(plat::DialogDriver&)>;
    using BoxHandler = std::function<void(plat::MessageBoxDriver&)>;
    using FileHandler = std::function<void(plat::FileDialogDriver&)>;
    using PopupHandler = std::function<void(plat::PopupMenuDriver&)>;

    FlowUi();
    ~FlowUi() override;
    FlowUi(const FlowUi&) = delete;
    FlowUi& operator=(const FlowUi&) = delete;

    FlowUi& OnDialog(const std::string& caption, DialogHandler handler, bool always = false);
    FlowUi& OnBox(const std::string& textPrefix, BoxHandler handler, bool always = false);
    FlowUi& AnswerBox(const std::string& textPrefix, int answer, bool always = false);
    // The user cancels the dialog of that caption; each one shown counts in *shown.
    FlowUi& CancelDialog(const std::string& caption, int* shown, bool always = false);
    FlowUi& OnFile(FileHandler handler);
    // The transfer progress dialog (no caption) is left to run; always. Other dialogs without a
    // caption are answered as those without a handler.
    FlowUi& LetProgressRun();
    // The next context menu; once.
    FlowUi& OnPopup(PopupHandler handler);

    void DialogOpened(plat::DialogDriver& dialog) override;
    void MessageBoxOpened(plat::MessageBoxDriver& box) override;
    void FileDialogOpened(plat::FileDialogDriver& dialog) override;
    void PopupMenuOpened(plat::PopupMenuDriver& menu) override;

    // Everything that opened, in order ("dialog <caption>", "box <text>", "file <title>").
    std::vector<std::string> events;
    // What opened without a handler.
    std::vector<std::string> unexpected;
    // The texts of the message boxes, in order.
    std::vector<std::string> boxes;
    // When set, they answer the windows no handler takes in place of Cancel (such windows are
    // still written down as unexpected); a window they leave open is cancelled.
    DialogHandler otherDialogs;
    BoxHandler otherBoxes;
    FileHandler otherFiles;

private:
    struct Rule {
        enum Kind { Dialog, Box } kind;
        std::string match;
        DialogHandler dialog;
        BoxHandler box;
        bool always = false;
    };
    Rule* Find(Rule::Kind kind, const std::string& text, bool prefix);
    // A dialog no handler takes.
    void Unhandled(plat::DialogDriver& dialog);

    std::vector<Rule> m_rules;
    std::vector<FileHandler> m_files;
    std::vector<PopupHandler> m_popups;
    plat::QtMessageBoxService m_boxes;
    plat::ScopedInstall<plat::IMessageBoxService> m_installBoxes{plat::g_messageBoxes, m_boxes};
    plat::ScopedInstall<plat::IUiDriver> m_install{plat::g_uiDriver, this};
};

// Stations the simulator serves in the flows.
stationsim::StationSpec StationAt1();
stationsim::StationSpec RedundantPairAt2();

// The program in a private world, with the simulator on a pseudo-terminal.
class ProgramFlow : public ::testing::Test {
protected:
    ProgramFlow();
    ~ProgramFlow() override;
    void SetUp() override;
    void TearDown() override;

    // The machine-wide settings of the test (written before the program starts).
    virtual std::string MachineSettings() const;
    // The machine-wide setting of a user with full access (the "App.-Modes" bit 0x08: no login).
    static constexpr const char* kFullAccess =
        "[software\\Mirex Configuration Tools\\StationDtm\\Application Mode]\n\"App.-Modes\"=dword:00000008\n";

    // Starts StationDtm with the arguments as main() would; the start-up dialog is confirmed and
    // the login cancelled unless the test queued other handlers. false when it did not start.
    bool StartProgram(std::vector<std::string> args = {});
    // Ends the program as the user's File > Exit does (unless a quit is pending already, as
    // after the frame's ExitDTM), then the rest of what AfxWinMain does. The DTM object and the
    // test frame go first.
    int EndProgram();
    // Runs the started program's message loop to its end as AfxWinMain does (CWinApp::Run, which
    // ends with ExitInstance); its exit code. EndProgram then only tidies up.
    int RunProgram();

    // Under a frame: starts StationDtm as a frame starts the DTM ("-Embedding"), builds the test
    // frame with its one instance and creates the DTM object by class id (with activateAsAFrame,
    // through the module library as ActivateAsAFrameDoes does). false when one step failed.
    bool StartUnderFrame(const std::string& deviceName = qz::testing::TestFrame::kDefaultDeviceName);
    // The activation of a frame's process: it loads libStationDtmServer.so (QZ_DTMSERVER), asks
    // its DllGetClassObject for the class object (kept in `factory`) and creates the object with
    // it; the result of the first step that failed, else of the creation.
    static HRESULT ActivateAsAFrameDoes(IClassFactoryPtr& factory, IFbDeviceTypeMgrPtr& object);
    bool activateAsAFrame = false;
    // A further instance the DTM creates in the frame's store, at the PROFIBUS address.
    _bstr_t NewFrameInstance(BYTE participant);
    // StartUnderFrame with the frame's DP master channel on `device`, which serves the
    // simulator's `unit`: an empty station there of the firmware family of the device type's
    // default station. The frame's store creates the records that value writes name.
    bool StartUnderFrameOnSimulator(qz::testing::Dpv1Device& device, uint8_t unit);
    // The same with the simulator's station as given (at its address) in place of an empty one.
    bool StartUnderFrameOnSimulator(qz::testing::Dpv1Device& device, const stationsim::StationSpec& station);
    // The same with the simulator's demo plant station at the address (Runswap enabled, as its
    // firmware needs), and a new instance there that the frame's store fills from the device
    // (UploadAllParameters). An empty instance id when a step failed.
    _bstr_t StartUnderFrameOnDemoPlant(qz::testing::Dpv1Device& device, uint8_t address);
    // The frame runs the application on its instance with the name list.
    HRESULT StartApplication(LONG applicationId, const std::vector<std::string>& names = {"B01Device"});
    // ... on another instance of its store.
    HRESULT StartApplicationOn(const _bstr_t& instance, LONG applicationId, const std::vector<std::string>& names);

    // Whether a program was started and has not ended.
    bool Started() const { return m_app != nullptr; }
    CQelRemoteDTMApp& App() { return *m_app; }
    CMainFrame* Frame() const;
    CLeftView* Tree() const;
    CQelRemoteDTMView* List() const;
    CStationList& Project() const;

    // Sends a command to the main frame as the menu or the toolbar does; pumps what it posted.
    void Command(UINT id);
    // Whether the command is enabled in the frame's routing.
    bool Enabled(UINT id);
    // Lets the message loop run for ms of the virtual clock.
    void Pump(DWORD ms = 0);
    // The port goes away: the simulator's terminal closes and, as on a busy machine, other
    // processes' terminals are opened at once, one of them under its old name.
    void PortGoesAway();

    // Selects the item of the object in the tree as a click does (nullptr: the root).
    void Select(const CObject* object);
    // A new station of the project: a comm unit 8107 and a module of `typ` in slot 1, shown in
    // the views. nullptr when a module could not be made.
    CModulList* AddStationWithOneModul(int typ = 1101);
    // The station at that service-bus address, nullptr when the project has none.
    CModulList* StationAt(int address) const;
    // "slot:type" of the station's modules in order, comm units included.
    static std::vector<std::string> Layout(CModulList& station);
    // The tree's item texts, indented two blanks a level.
    std::vector<std::string> TreeItems() const;
    // The list view's first column, row by row.
    std::vector<std::string> ListItems() const;

    // The popups of the menu bar of a menu, by their texts.
    static std::vector<std::string> MenuBar(const CMenu& menu);
    // The four power panes of the status bar: their texts, "-" for a disabled one; " red" added
    // to a text drawn red.
    std::vector<std::string> PowerPanes() const;

    // The user double-clicks the row of the module (or of the channel) in the list with the
    // pointer (NM_RDBLCLK: with the right button).
    void DoubleClickRow(const CObject* object, UINT code = NM_DBLCLK);

    // Link Instrument over the range, taking the stations at the positions given (all when empty).
    void LinkInstrument(int lower, int upper, std::vector<int> take = {});
    // The station at the address linked and loaded (online), its comm unit selected; the program
    // is started first when it is not running. nullptr when a step failed.
    CModulList* LinkAndLoad(int address);
    // The user clicks into the view: it becomes the active view.
    void ClickInto(CView* view);
    // What a disabled command must leave as it was: each station's address, online state and
    // modules, and the number of windows opened so far.
    std::string StationsAndWindows();
    // Load all from Comm Unit on the station selected now; the answer to "load engineering
    // parameters" is No.
    void LoadAll();
    // The station as the station text file's commands serve it (export and import: a PROFIBUS
    // comm unit below x05; import: the station offline): selected, taken offline, and a comm
    // unit of firmware 6 (x05, the simulator's) given the x03 code of the firmware before.
    void ServeTextFile(CModulList& station);

    static std::string OutputFile(const std::string& name);
    std::string WorkDir() const;
    // A file in the test's own folder.
    std::string Path(const std::string& name) const { return WorkDir() + "/" + name; }

    qz::testing::FdtModelRegistry fdt;
    shelltest::ScopedEnv stateDir_;
    shelltest::ScopedEnv settingsDir_;
    stationsim::Simulator sim;
    stationsim::PtyFront front{sim};
    // Waits until the simulator has read and handled every byte the program wrote to it.
    bool SimulatorIdle(int timeoutMs);
    std::unique_ptr<shelltest::ScopedEnv> device_;
    std::vector<std::unique_ptr<plat::serial::Pty>> strangers_;
    dlgtest::WindowScope scope;
    FlowUi ui;
    // Under a frame (StartUnderFrame).
    std::unique_ptr<qz::testing::TestFrame> frame;
    IFbDeviceTypeMgrPtr dtm;

private:
    // The program's serial bytes that the simulator will never read: written before this test,
    // or discarded by the program's own flush when it opened the port again.
    uint64_t m_portBytesUnread = plat::serial::SerialPort::BytesWrittenInProcess();
    std::unique_ptr<CQelRemoteDTMApp> m_app;
    std::unique_ptr<ui::ProgramSetup> m_setup;
    std::vector<std::string> m_args;
    std::vector<char*> m_argv;
    bool m_running = false;
};

}  // namespace flowtest
