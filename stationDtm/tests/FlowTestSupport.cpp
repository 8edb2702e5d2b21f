/*
 * Runs the assembled program inside a test and answers its windows from queues of handlers filled
 * beforehand. ProgramFlow lays down settings and a simulated serial line in SetUp, then
 * StartProgram or StartUnderFrame brings the program up, and Command or Select act on its main
 * window. Windows opened on the way come back through FlowUi, which logs them, looks for a
 * matching rule and falls back to cancelling. Answers therefore have to be queued before the
 * action that opens the window. EndProgram takes everything down in the reverse order, and
 * TearDown calls it when the test has not.
 */
#include "stationDtm/tests/FlowTestSupport.h"

#include <dlfcn.h>
#include <poll.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "online/ComDialogs.h"
#include "online/LinkDialogs.h"
#include "comm/Online.h"
#include "comm/OnlineTexts.h"
#include "platform/registry/Registry.h"
#include "testing/ComValues.h"
#include "testing/platform/PointerInput.h"
#include "testing/platform/QtTestEnvironment.h"
#include "tools/stationSim/tests/PtyClient.h"

namespace flowtest {

// ---- FlowUi -------------------------------------------------------------------------------------

FlowUi::FlowUi() = default;
FlowUi::~FlowUi() = default;

// Dialog and box rules share one list in order of registration, told apart by kind. The caption
// has to match as a whole here, while OnBox matches the beginning of the text.
FlowUi& FlowUi::OnDialog(const std::string& caption, DialogHandler handler, bool always) {
    m_rules.push_back(Rule{Rule::Dialog, caption, std::move(handler), {}, always});
    return *this;
}

// An empty prefix matches the text of every message box, because each text begins with the empty
// string.
FlowUi& FlowUi::OnBox(const std::string& textPrefix, BoxHandler handler, bool always) {
    m_rules.push_back(Rule{Rule::Box, textPrefix, {}, std::move(handler), always});
    return *this;
}

FlowUi& FlowUi::AnswerBox(const std::string& textPrefix, int answer, bool always) {
    // The answer is captured by value, as the handler runs long after this call has returned.
    return OnBox(textPrefix, [answer](plat::MessageBoxDriver& box) { box.Press(answer); }, always);
}

FlowUi& FlowUi::CancelDialog(const std::string& caption, int* shown, bool always) {
    return OnDialog(
        caption,
        [shown](plat::DialogDriver& d) {
            // The counter belongs to the caller and is reached through the pointer, so it must not
            // be null and has to live as long as the rule can still fire. It is only incremented,
            // so the caller sets the starting value.
            ++*shown;
            d.Click(IDCANCEL);
        },
        always);
}

// File handlers are not matched by title: the next file dialog takes the oldest one, whatever it
// asks for.
FlowUi& FlowUi::OnFile(FileHandler handler) {
    m_files.push_back(std::move(handler));
    return *this;
}

// The handler does nothing when the progress bar is there, and DialogOpened closes nothing after a
// handler, so the transfer goes on. Each program start adds this rule again; Find simply returns
// the first of them.
FlowUi& FlowUi::LetProgressRun() {
    // Another dialog without a caption is no progress: it is answered as one without a handler.
    return OnDialog("", [this](plat::DialogDriver& d) { if (!d.Exists(app::IDC_PROGRESS_BAR)) Unhandled(d); }, true);
}

FlowUi& FlowUi::OnPopup(PopupHandler handler) {
    m_popups.push_back(std::move(handler));
    return *this;
}

// Returns a pointer into m_rules, or null when nothing matches. Adding or erasing a rule
// invalidates it, so callers copy what they need out of the rule first.
FlowUi::Rule* FlowUi::Find(Rule::Kind kind, const std::string& text, bool prefix) {
    // A handler queued for one window comes before the standing ones (the start-up dialog of a
    // second start before the progress dialog's, which has no caption either).
    for (bool always : {false, true}) {
        // Within one pass the earliest registered rule wins, so two once-handlers for the same
        // caption answer the first and the second such dialog in turn.
        for (auto it = m_rules.begin(); it != m_rules.end(); ++it) {
            if (it->kind != kind || it->always != always) continue;
            // rfind with position 0 can match only at the very start, which makes it a prefix test
            // that does not search the rest of the text.
            const bool match = prefix ? text.rfind(it->match, 0) == 0 : text == it->match;
            if (match) return &*it;
        }
    }
    return nullptr;
}

void FlowUi::DialogOpened(plat::DialogDriver& dialog) {
    const std::string caption = dialog.Caption().Str();
    events.push_back("dialog " + caption);
    if (Rule* rule = Find(Rule::Dialog, caption, false)) {
        // The handler is copied because the erase below destroys the rule, and because a running
        // handler may queue further rules and so move the whole list.
        DialogHandler handler = rule->dialog;
        // The pointer difference gives the index: the third rule yields 2. Erasing before the call
        // means that a second dialog with the same caption, opened while the handler works, goes
        // to the next rule.
        if (!rule->always) m_rules.erase(m_rules.begin() + (rule - m_rules.data()));
        handler(dialog);
        return;
    }
    Unhandled(dialog);
}

void FlowUi::Unhandled(plat::DialogDriver& dialog) {
    unexpected.push_back("dialog " + dialog.Caption().Str());
    if (otherDialogs) otherDialogs(dialog);
    // The substitute handler may have closed the dialog already; touching its buttons after that
    // would address a window that is gone.
    if (!dialog.IsOpen()) return;
    if (dialog.Exists(IDCANCEL) && dialog.IsEnabled(IDCANCEL)) dialog.Click(IDCANCEL);
    // Reached with the dialog still open when Cancel is missing or disabled, or when the click did
    // not close it.
    if (dialog.IsOpen()) dialog.Close();
}

void FlowUi::MessageBoxOpened(plat::MessageBoxDriver& box) {
    const std::string text = box.Request().text.Str();
    events.push_back("box " + text);
    boxes.push_back(text);
    if (Rule* rule = Find(Rule::Box, text, true)) {
        BoxHandler handler = rule->box;
        if (!rule->always) m_rules.erase(m_rules.begin() + (rule - m_rules.data()));
        handler(box);
        // Unlike a dialog, a box may not simply be left open by its handler: unless it was
        // answered or expressly left to the keyboard, it falls through to Decline.
        if (!box.IsOpen() || box.LeftToKeyboard()) return;
    } else {
        unexpected.push_back("box " + text);
        if (otherBoxes) otherBoxes(box);
        if (!box.IsOpen()) return;
    }
    box.Decline();
}

void FlowUi::FileDialogOpened(plat::FileDialogDriver& dialog) {
    events.push_back("file " + dialog.Request().title.Str());
    if (!m_files.empty()) {
        FileHandler handler = m_files.front();
        m_files.erase(m_files.begin());
        handler(dialog);
    } else {
        unexpected.push_back("file " + dialog.Request().title.Str());
        if (otherFiles) otherFiles(dialog);
    }
    // Applies to both branches: a handler that neither answers the dialog nor keeps it showing
    // ends in Cancel.
    if (!dialog.Answered() && !dialog.Shows()) dialog.Cancel();
}

void FlowUi::PopupMenuOpened(plat::PopupMenuDriver& menu) {
    events.push_back("popup menu");
    // A context menu without a handler is logged in events only; it does not count as unexpected,
    // and no item is chosen here.
    if (m_popups.empty()) return;
    PopupHandler handler = m_popups.front();
    m_popups.erase(m_popups.begin());
    handler(menu);
}

// ---- stations -----------------------------------------------------------------------------------

stationsim::StationSpec StationAt1() {
    stationsim::StationSpec spec;
    spec.address = 1;
    spec.tag = "FLOW-ONE";
    spec.modules = {{1, 1101, 3, 1, 0x8005}, {2, 1102, 4, 1, 0x8000}, {3, 1108, 9, 1, 0x8001}};
    return spec;
}

// SetUp puts this station on the same simulator as StationAt1, so the two need different
// addresses.
stationsim::StationSpec RedundantPairAt2() {
    stationsim::StationSpec spec;
    spec.address = 2;
    spec.redundant = true;
    spec.tag = "FLOW-PAIR";
    spec.modules = {{4, 1101, 3, 1, 0x8001}, {5, 1108, 9, 1, 0x8000}};
    return spec;
}

// ---- the program --------------------------------------------------------------------------------

ProgramFlow::ProgramFlow()
    : stateDir_("XDG_STATE_HOME", fdt.Registry().UserDir() + "/../state"),
      settingsDir_("QZ_SETTINGS_DIR", fdt.Registry().UserDir() + "/../settings") {}

// TearDown has normally ended the program, and m_app is null by then. Otherwise it has to end
// here, while the simulator, the registry and the window handlers still exist as members.
ProgramFlow::~ProgramFlow() {
    if (m_app) EndProgram();
}

// SetUp writes this text right after the file's header, so it starts with a key in brackets. An
// override replaces it entirely and has to append the base text to keep these values. The numbers
// are hexadecimal: 000007d0 is 2000.
std::string ProgramFlow::MachineSettings() const {
    // A real peer on the line: room for its answer while the virtual clock runs.
    return "[software\\Mirex Configuration Tools\\StationDtm\\COM-Configuration]\n"
           "\"COM Response Time\"=dword:000007d0\n\"COM Retry\"=dword:00000002\n";
}

void ProgramFlow::SetUp() {
    ASSERT_TRUE(fdt.Ok()) << "FdtModel is not registered";
    ASSERT_TRUE(sim.AddStation(StationAt1()));
    ASSERT_TRUE(sim.AddStation(RedundantPairAt2()));
    ASSERT_TRUE(front.Start());
    // A silent simulator lets the program's waits for an answer pass on the virtual clock.
    plat::serial::SetFarEndQuiet([this] { return front.Quiet(); });
    // The program is given the front's link: it goes away with the front, where the terminal's
    // name may soon belong to another process's terminal.
    device_ = std::make_unique<shelltest::ScopedEnv>("QZ_SERIAL_DEVICE", front.LinkPath());
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the registry cache is reset.
    std::ofstream(fdt.Registry().MachineDir() + "/HKLM.reg", std::ios::binary | std::ios::trunc)
        << "QZREG 1\n\n" << MachineSettings();
    // Values read earlier in the process must not hide the file just written.
    plat::ResetRegistryCache();
    std::filesystem::create_directories(WorkDir());
}

void ProgramFlow::TearDown() {
    // The program ends before the line is stopped, so that it still has its far end while it shuts
    // down.
    if (m_app) EndProgram();
    // The hook is set outside the fixture and its callback holds this fixture's pointer, so it is
    // cleared before the fixture goes away.
    plat::serial::SetFarEndQuiet({});
    front.Stop();
}

bool ProgramFlow::StartProgram(std::vector<std::string> args) {
    // A program still running ends first: its setup and application object go last in, first out.
    if (m_app) EndProgram();
    // Added behind whatever the test queued earlier, so a test's own once-handler for the same
    // caption is found first.
    ui.OnDialog("", [](plat::DialogDriver& splash) { splash.Click(IDOK); });  // the start-up dialog
    ui.OnDialog("Login", [](plat::DialogDriver& login) { login.Click(IDCANCEL); });
    ui.LetProgressRun();
    m_setup = std::make_unique<ui::ProgramSetup>();
    m_app = std::make_unique<CQelRemoteDTMApp>();
    m_args = std::move(args);
    // The program name takes the place of argv[0]. It is inserted before the pointers are
    // collected, since an insertion moves the strings.
    m_args.insert(m_args.begin(), "StationDtm");
    m_argv.clear();
    // These pointers lead into the strings of m_args. Both vectors are members so that the
    // arguments outlive this call, and m_args must stay unchanged while the program uses them.
    for (std::string& a : m_args) m_argv.push_back(a.data());
    // The closing null is not counted: with "-Embedding" as the one argument, m_args has 2 entries
    // and m_argv has 3.
    m_argv.push_back(nullptr);
    int code = 0;
    // After a failed start m_app stays set, so Started() is true although m_running is false;
    // EndProgram then skips the exit command and ExitInstance but still clears up.
    m_running = AfxWinStart(int(m_args.size()), m_argv.data(), &code);
    return m_running;
}

int ProgramFlow::EndProgram() {
    int code = 0;
    // The references to the DTM object and to the frame are dropped first, while the application
    // object they work with is still alive.
    dtm = nullptr;
    frame.reset();
    // After RunProgram m_running is false, and with a quit pending the exit is already under way;
    // in both cases a second exit command would be wrong.
    if (m_running && Frame() != nullptr && !plat::QuitPending()) {
        Frame()->SendMessage(WM_COMMAND, ID_APP_EXIT, 0);
        Pump();
    }
    // Only here does the result become something other than 0. After RunProgram the exit code was
    // already returned there, and ExitInstance must not run twice.
    if (m_running) code = m_app->ExitInstance();
    if (m_app->m_pMainWnd != nullptr) m_app->m_pMainWnd->DestroyWindow();
    // Destroyed windows and queued messages, a quit among them, must not reach a program started
    // later in the same process.
    plat::FlushDestroyedWindows();
    plat::ResetMessageQueue();
    m_running = false;
    m_app.reset();
    m_setup.reset();
    return code;
}

int ProgramFlow::RunProgram() {
    const int code = m_app->Run();
    // Keeps EndProgram from exiting a second time. The application object remains, so EndProgram
    // is still needed to release it.
    m_running = false;
    return code;
}

bool ProgramFlow::StartUnderFrame(const std::string& deviceName) {
    // A failed step returns at once and leaves the earlier ones standing; EndProgram, at the
    // latest from TearDown, clears them away.
    if (!StartProgram({"-Embedding"})) return false;
    frame = std::make_unique<qz::testing::TestFrame>(deviceName);
    if (frame->Result() != S_OK) return false;
    if (activateAsAFrame) {
        IClassFactoryPtr factory;
        return ActivateAsAFrameDoes(factory, dtm) == S_OK;
    }
    return dtm.CreateInstance(app::CLSID_FbDTMQelZunRemote, nullptr, CLSCTX_LOCAL_SERVER) == S_OK;
}

HRESULT ProgramFlow::ActivateAsAFrameDoes(IClassFactoryPtr& factory, IFbDeviceTypeMgrPtr& object) {
    // Both outputs are emptied first, so a failure on the way leaves no object of an earlier
    // activation in them.
    factory = nullptr;
    object = nullptr;
    const char* path = std::getenv("QZ_DTMSERVER");
    if (path == nullptr) return CO_E_DLLNOTFOUND;
    // The library stays loaded with the process, as in a frame's.
    void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return CO_E_DLLNOTFOUND;
    using GetClassObject = HRESULT (*)(REFCLSID, REFIID, void**);
    // The lookup goes by the plain exported name and the cast is unchecked, so the library's
    // function must have exactly this signature.
    const auto get = reinterpret_cast<GetClassObject>(dlsym(library, "DllGetClassObject"));
    if (get == nullptr) return CO_E_ERRORINDLL;
    const HRESULT hr = get(app::CLSID_FbDTMQelZunRemote, IClassFactory::iid, reinterpret_cast<void**>(&factory));
    if (FAILED(hr)) return hr;
    return factory->CreateInstance(nullptr, IFbDeviceTypeMgr::iid, reinterpret_cast<void**>(&object));
}

_bstr_t ProgramFlow::NewFrameInstance(BYTE participant) {
    IFdtCommunicationDescriptorPtr hart;
    EXPECT_EQ(hart.CreateInstance(CLSID_FdtCommunicationDescriptor), S_OK);
    BSTR created = nullptr;
    EXPECT_EQ(dtm->raw_CreateInstance(frame->context, nullptr, hart, &created), S_OK);
    // With false the wrapper takes over the string instead of copying it, and frees it later; it
    // must not be freed here as well.
    _bstr_t made(created, false);
    frame->store->PutValue(made.Utf8(), "FDT_NETWORK_PARTICIPANT_NUMBER", _variant_t(participant));
    return made;
}

bool ProgramFlow::StartUnderFrameOnSimulator(qz::testing::Dpv1Device& device, uint8_t unit) {
    stationsim::StationSpec empty;
    empty.address = unit;
    empty.firmware = 0x0410;
    return StartUnderFrameOnSimulator(device, empty);
}

bool ProgramFlow::StartUnderFrameOnSimulator(qz::testing::Dpv1Device& device, const stationsim::StationSpec& station) {
    // The station joins the simulator before the program starts; if it is refused, nothing is
    // started.
    if (!sim.AddStation(station) || !StartUnderFrame()) return false;
    frame->channel->SetDevice(&device);
    frame->store->SetCreateOnValueWrite(true);
    return true;
}

_bstr_t ProgramFlow::StartUnderFrameOnDemoPlant(qz::testing::Dpv1Device& device, uint8_t address) {
    if (!StartUnderFrameOnSimulator(device, stationsim::Simulator::DemoPlant(address).front())) return {};
    App().SetRunswapEnabled(TRUE);
    _bstr_t id = NewFrameInstance(address);
    SAFEARRAY* names = nullptr;
    SAFEARRAY* values = nullptr;
    const HRESULT hr = dtm->raw_UploadAllParameters(frame->context, id, &names, &values);
    // The caller owns the returned arrays. They are released even when the upload failed, and
    // their contents are not used.
    if (names != nullptr) SafeArrayDestroy(names);
    if (values != nullptr) SafeArrayDestroy(values);
    // Only S_OK counts: another success code such as S_FALSE gives an empty id too.
    return hr == S_OK ? id : _bstr_t();
}

HRESULT ProgramFlow::StartApplication(LONG applicationId, const std::vector<std::string>& names) {
    return StartApplicationOn(frame->instanceId, applicationId, names);
}

HRESULT ProgramFlow::StartApplicationOn(const _bstr_t& instance, LONG applicationId, const std::vector<std::string>& names) {
    SAFEARRAY* list = qz::testing::NewBstrArray(names);
    // The list goes in by address, so the call may exchange it; whatever array is there afterwards
    // is destroyed.
    const HRESULT hr = dtm->raw_StartApplication(frame->context, instance, applicationId, &list);
    if (list != nullptr) SafeArrayDestroy(list);
    Pump();
    return hr;
}

// Null without a program, without a main window, or when that window is of another class. Tree and
// List pass the null on, whereas Project needs a started program.
CMainFrame* ProgramFlow::Frame() const { return m_app ? dynamic_cast<CMainFrame*>(m_app->m_pMainWnd) : nullptr; }
CLeftView* ProgramFlow::Tree() const { return Frame() ? Frame()->GetLeftPane() : nullptr; }
CQelRemoteDTMView* ProgramFlow::List() const { return Frame() ? Frame()->GetRightPane() : nullptr; }
CStationList& ProgramFlow::Project() const { return *m_app->GetDocument()->GetStationList(); }

void ProgramFlow::Command(UINT id) {
    ASSERT_NE(Frame(), nullptr);
    // SendMessage returns only when the command has been handled, including modal dialogs it
    // opens, so their answers must be queued beforehand.
    Frame()->SendMessage(WM_COMMAND, id, 0);
    Pump();
}

bool ProgramFlow::SimulatorIdle(int timeoutMs) {
    // The terminal hands the program's bytes to the simulator asynchronously, so an empty input
    // does not yet prove that they have all arrived. Bytes still missing after a short grace were
    // discarded (the program flushes its port when it opens it again) and are awaited no more.
    constexpr int kGraceMs = 250;
    const auto missing = [this] {
        // The write counter covers the whole process, hence the baseline. With a baseline of 500,
        // a counter of 540 and 30 bytes read, 10 are missing. The signed types let the difference
        // drop below zero without wrapping.
        return int64_t(plat::serial::SerialPort::BytesWrittenInProcess() - m_portBytesUnread) - int64_t(front.BytesRead());
    };
    // A poll without descriptors is a sleep of 1 ms in real time, not on the virtual clock, so the
    // grace is about a quarter of a second.
    for (int waited = 0; missing() > 0 && waited < kGraceMs; ++waited) ::poll(nullptr, 0, 1);
    // Moves the baseline past the lost bytes: in the example above 500 becomes 510, and the next
    // call does not wait for them again.
    if (missing() > 0) m_portBytesUnread += uint64_t(missing());
    return front.WaitIdle(timeoutMs);
}

bool ProgramFlow::Enabled(UINT id) { return plat::QueryCommandState(Frame(), id).enabled != FALSE; }

void ProgramFlow::Pump(DWORD ms) { plat::PumpMessages(ms); }

void ProgramFlow::PortGoesAway() {
    // The name is copied before the line stops. The terminals kept in strangers_ stay open with
    // the fixture, so the old name remains taken.
    const std::string name = front.Path();
    front.Stop();
    strangers_ = stationsim::test::TakeTerminalName(name);
}

void ProgramFlow::Select(const CObject* object) {
    CTreeCtrl& tree = Tree()->GetTreeCtrl();
    HTREEITEM item = object != nullptr ? Tree()->FindItemOfObject(object) : tree.GetRootItem();
    ASSERT_NE(item, nullptr);
    tree.SelectItem(item);
    Pump();
}

CModulList* ProgramFlow::AddStationWithOneModul(int typ) {
    CModulList* station = Project().AddNewStation();
    POSITION pos = nullptr;
    // When a module cannot be made, the new station stays in the project and the views are not
    // updated.
    if (station->CreateModul(8107, pos, FALSE) == nullptr) return nullptr;
    CModul* modul = station->CreateModul(typ, pos, FALSE);
    if (modul == nullptr) return nullptr;
    modul->SetSlot(1);
    Frame()->UpdateViews(kUpdateViewsSelectFirstStation);
    return station;
}

CModulList* ProgramFlow::StationAt(int address) const {
    CStationList& project = Project();
    for (POSITION pos = project.GetHeadPosition(); pos != nullptr;) {
        CModulList* station = project.GetNextModulList(pos);
        // The mask drops bit 7 of the address: 0x82 becomes 2 and is found as station 2. The first
        // match wins, and an address above 127 is never found.
        if ((station->GetServiceBusAddress() & 0x7F) == address) return station;
    }
    return nullptr;
}

std::vector<std::string> ProgramFlow::Layout(CModulList& station) {
    std::vector<std::string> out;
    for (POSITION pos = station.GetHeadPosition(); pos != nullptr;) {
        CModul* m = station.GetNext(pos);
        out.push_back(std::to_string(m->GetSlot()) + ":" + std::to_string(m->GetTyp()));
    }
    return out;
}

std::vector<std::string> ProgramFlow::TreeItems() const {
    CTreeCtrl& tree = Tree()->GetTreeCtrl();
    std::vector<std::string> lines;
    // Visits an item, then its children, then its next sibling, so the lines come in the order of
    // a fully expanded tree. The type is std::function because the lambda calls itself by name.
    std::function<void(HTREEITEM, int)> walk = [&](HTREEITEM item, int level) {
        for (; item != nullptr; item = tree.GetNextSiblingItem(item)) {
            lines.push_back(std::string(size_t(level * 2), ' ') + tree.GetItemText(item).Str());
            walk(tree.GetChildItem(item), level + 1);
        }
    };
    walk(tree.GetRootItem(), 0);
    return lines;
}

std::vector<std::string> ProgramFlow::ListItems() const {
    CListCtrl& list = List()->GetListCtrl();
    std::vector<std::string> rows;
    for (int i = 0; i < list.GetItemCount(); ++i) rows.push_back(list.GetItemText(i, 0).Str());
    return rows;
}

std::vector<std::string> ProgramFlow::MenuBar(const CMenu& menu) {
    std::vector<std::string> titles;
    for (int pos = 0; pos < int(menu.GetMenuItemCount()); ++pos) {
        CString text;
        // Popups are addressed by position, as they have no command id to look them up by.
        menu.GetMenuString(UINT(pos), text, MF_BYPOSITION);
        titles.push_back(text.Str());
    }
    return titles;
}

std::vector<std::string> ProgramFlow::PowerPanes() const {
    std::vector<std::string> panes;
    const CPowerStatusBar& bar = Frame()->m_wndStatusBar;
    for (int part = 0; part < 4; ++part) {
        if (!bar.IsPaneEnabled(CPowerStatusBar::kPowerPanes[part])) {
            panes.push_back("-");
        } else {
            // Only pure red is marked; another shade leaves the text as it is.
            panes.push_back(bar.m_strPane[part].Str() + (bar.m_crText[part] == RGB(255, 0, 0) ? " red" : ""));
        }
    }
    return panes;
}

void ProgramFlow::DoubleClickRow(const CObject* object, UINT code) {
    CListCtrl& list = List()->GetListCtrl();
    int row = -1;
    for (int i = 0; i < list.GetItemCount(); ++i) {
        // The row's item data holds the address of its object, so comparing pointers is enough and
        // nothing is dereferenced.
        if (reinterpret_cast<const CObject*>(list.GetItemData(i)) == object) row = i;
    }
    ASSERT_GE(row, 0) << ::testing::PrintToString(ListItems());
    // Selects the wanted row and clears all others, so a selection left from before does not take
    // part.
    for (int i = 0; i < list.GetItemCount(); ++i) list.SetItemState(i, i == row ? LVIS_SELECTED : 0, LVIS_SELECTED);
    // The row must be scrolled into view before its rectangle is asked for, as the pointer can
    // only hit a visible row.
    list.EnsureVisible(row, FALSE);
    CRect rect;
    ASSERT_TRUE(list.GetItemRect(row, &rect, LVIR_BOUNDS)) << "row " << row << " is not shown";
    // On the row's first column, where the pointer lands on the row's text.
    const CPoint point(rect.left + 8, rect.CenterPoint().y);
    ASSERT_TRUE(plat::DoubleClickWithPointer(list.m_hWnd, point,
                                             code == NM_RDBLCLK ? plat::PointerButton::Right : plat::PointerButton::Left));
    Pump();
}

CModulList* ProgramFlow::LinkAndLoad(int address) {
    if (!Started() && !StartProgram()) return nullptr;
    // Both limits are the same, so the search covers just this address.
    LinkInstrument(address, address);
    CModulList* station = StationAt(address);
    if (station == nullptr) return nullptr;
    // LoadAll works on the selected station, so the selection has to come first.
    Select(station->GetHead());
    LoadAll();
    return station;
}

void ProgramFlow::ClickInto(CView* view) {
    view->SetFocus();
    Pump();
}

// Meant to be compared before and after an action. Station 1 in state 0 with two modules and three
// windows so far reads "1/0: 0:8107 1:1101;  windows 3". The address is printed without the mask
// StationAt uses.
std::string ProgramFlow::StationsAndWindows() {
    std::string out;
    CStationList& project = Project();
    for (POSITION pos = project.GetHeadPosition(); pos != nullptr;) {
        CModulList* station = project.GetNextModulList(pos);
        out += std::to_string(station->GetServiceBusAddress()) + "/" + std::to_string(station->GetOnlineState()) + ":";
        for (const std::string& m : Layout(*station)) out += " " + m;
        out += "; ";
    }
    return out + " windows " + std::to_string(ui.events.size());
}

void ProgramFlow::LinkInstrument(int lower, int upper, std::vector<int> take) {
    ui.OnDialog("Searching for Comm Units", [lower, upper](plat::DialogDriver& d) {
        d.SetText(app::IDC_SEARCH_LOWER, std::to_string(lower).c_str());
        d.SetText(app::IDC_SEARCH_UPPER, std::to_string(upper).c_str());
        d.Click(IDOK);
    });
    // The list is captured by value because the rule can outlast this call: if no Connection
    // dialog appears, it stays queued.
    ui.OnDialog("Connection", [take](plat::DialogDriver& d) {
        const size_t count = d.Items(app::IDC_CONNECTION_LIST).size();
        for (size_t i = 0; i < count; ++i) {
            // With {0, 2} and three rows the first and third are toggled; positions beyond the
            // list are ignored. Toggle flips a row, so the rows are expected to start unticked.
            if (take.empty() || std::find(take.begin(), take.end(), int(i)) != take.end()) d.Toggle(app::IDC_CONNECTION_LIST, int(i));
        }
        d.Click(IDOK);
    });
    Command(comm::ID_LINK_INSTRUMENT);
}

void ProgramFlow::LoadAll() {
    // Queued before the command, which opens the box while it runs. If the box does not come, the
    // answer waits for the next one with that text.
    ui.AnswerBox(comm::texts::kLoadEngineering, IDNO);
    Command(comm::ID_LOAD_ALL);
}

void ProgramFlow::ServeTextFile(CModulList& station) {
    Select(station.GetHead());
    // The command is used here to leave the online state, so it is sent only when the station is
    // not offline already.
    if (station.GetOnlineState() != CModulList::kOffline) Command(comm::ID_STATION_ONLINE);
    EXPECT_EQ(station.GetOnlineState(), CModulList::kOffline);
    POSITION pos = station.GetHeadPosition();
    while (pos != nullptr) {
        CModul* unit = station.GetNext(pos);
        // The comm units stand at the head of the station, so the first other module ends the
        // loop.
        if (!CModulList::IsCommUnit(unit)) break;
        // Only codes ending in 05 change: 8105 becomes 8103, while 8107 stays.
        if (unit->GetTyp() % 100 == 5) unit->SetTyp(WORD(unit->GetTyp() - 2));
    }
}

std::string ProgramFlow::OutputFile(const std::string& name) { return (qz::testing::TestOutputDir("stationDtm") / name).string(); }

// Lies beside the state and settings folders of the private registry; SetUp creates it.
std::string ProgramFlow::WorkDir() const { return fdt.Registry().UserDir() + "/../work"; }

}  // namespace flowtest
