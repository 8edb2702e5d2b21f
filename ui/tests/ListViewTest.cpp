// The list view: column sets by mode and online state, the cells of comm unit, module and
// channel rows, row reuse with selection and scroll kept, the pictures of reused rows, the view
// settings, the close question, the file name pane, the frame title and the view's messages.

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QTreeWidget>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "commUnit/CommUnitHost.h"
#include "model/BkParameter.h"
#include "model/Channel.h"
#include "model/Modul0.h"
#include "model/ModulList.h"
#include "model/Station.h"
#include "platform/gdi/Dc.h"
#include "platform/gdi/QPainterBackend.h"
#include "platform/ui/Internal.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/Print.h"
#include "testing/platform/PointerInput.h"
#include "testing/platform/ScriptedUi.h"
#include "ui/CommUnitHostAdapter.h"
#include "ui/Pictures.h"
#include "ui/tests/AppTestSupport.h"

namespace {

using model::ModulClass;
using qz::testing::CStandInModul;
using qz::testing::ScopedStandInFamilies;
using shelltest::ShellTest;

// Fixture that runs the real program around each test. SetUp starts it and keeps raw pointers to
// the frame and its two panes. They belong to that run, so a test that calls Exit and starts the
// program again must call Attach before it touches frame, tree or list.
class ListViewTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        // A fatal failure here leaves SetUp at once, so Attach never looks for a frame in a
        // program that did not start, and the framework skips the test body.
        ASSERT_TRUE(Start({}));
        Attach();
    }
    void TearDown() override {
        // TearDown also runs when SetUp failed or when a test's own restart did not succeed, so
        // the program is ended only if it still has a main window.
        if (app != nullptr && app->m_pMainWnd != nullptr) Exit();
    }
    // Reads the pane pointers from the program now running. An ASSERT in here returns from Attach
    // alone; the calling test goes on.
    void Attach() {
        frame = app->Frame();
        ASSERT_NE(frame, nullptr);
        tree = frame->GetLeftPane();
        list = frame->GetRightPane();
    }

    // A station at the head of the project: the comm unit (code) and switch amplifiers in the
    // given slots.
    CModulList* AddStation(const char* tag, std::vector<int> slotList = {1}, int code = 8101) {
        // Each new station goes to the head of the project, so the station added last is the one
        // SelectFirstStation selects and the one in row 0 of the comm unit list. Pass an empty
        // slot list for a station without modules; leaving it out gives one module in slot 1.
        CModulList* station = app->GetDocument()->GetStationList()->AddNewStation();
        POSITION pos = nullptr;
        CModul* unit = station->CreateModul(code, pos, FALSE);
        // The ASSERT macros need a function returning void. This helper returns the station, so a
        // failed creation is recorded with EXPECT and the null check below keeps it from being
        // dereferenced.
        EXPECT_NE(unit, nullptr);
        if (unit != nullptr) unit->SetTagNo(tag);
        for (int slot : slotList) AddModul(station, slot);
        return station;
    }
    CStandInModul* AddModul(CModulList* station, int slot) {
        // The new module goes behind the last one. Tests rely on this: GetTail is the module added
        // last, and the rows appear in the order the slots were given, not by slot number.
        POSITION pos = station->GetTailPosition();
        auto* modul = dynamic_cast<CStandInModul*>(station->CreateModul(1101, pos, FALSE));
        EXPECT_NE(modul, nullptr);
        if (modul != nullptr) {
            modul->SetSlot(WORD(slot));
            // The tag is built from the slot, so slot 7 gives "M7". The row checks compare with
            // these texts.
            modul->SetTagNo(("M" + std::to_string(slot)).c_str());
        }
        return modul;
    }
    void SelectFirstStation() { frame->UpdateViews(kUpdateViewsSelectFirstStation); }
    // The object must already have an item in the tree. Both tests that use this helper call
    // SelectFirstStation first, which brings the tree up to date with the new station.
    void SelectObject(const CObject* object) {
        CTreeCtrl& t = tree->GetTreeCtrl();
        t.SelectItem(tree->FindItemOfObject(object));
    }
    // Each column's heading and width. A column is as wide as the view declares it, or wider when
    // its heading needs more room: such a column is given as its declared width, so the same
    // expectation holds whatever the font.
    std::vector<std::string> Headings() const {
        std::vector<std::string> headings;
        CListCtrl& l = list->GetListCtrl();
        auto* widget = plat::WidgetAs<QTreeWidget>(l.m_hWnd);
        for (int c = 0; c < l.GetColumnCount(); ++c) {
            const std::string text = widget->headerItem()->text(c).toStdString();
            int width = l.GetColumnWidth(c);
            // The width needed by the heading is its text in the current font plus the margins. A
            // column whose real width equals that sum is reported as "fit" even if its declared
            // width happens to be the same number; -1 can stand for it because no real width is
            // negative.
            const int needed = l.GetStringWidth(text.c_str()) + ui::kHeadingMargins;
            if (width == needed) width = -1;  // fitted to its heading
            headings.push_back(text + ":" + (width < 0 ? std::string("fit") : std::to_string(width)));
        }
        return headings;
    }
    // The number of cells follows the column set now shown: six for the modules of an offline
    // station, nine for an online one. An expected row must therefore match the mode the test has
    // put the list in.
    std::vector<std::string> Row(int row) const {
        std::vector<std::string> cells;
        CListCtrl& l = list->GetListCtrl();
        for (int c = 0; c < l.GetColumnCount(); ++c) cells.push_back(l.GetItemText(row, c).Str());
        return cells;
    }
    int Rows() const { return list->GetListCtrl().GetItemCount(); }
    // A null sender means that no view is left out, so both the tree and the list are refreshed.
    void Update() { app->GetDocument()->UpdateAllViews(nullptr); }

    ScopedStandInFamilies families{{ModulClass::SwitchAmp2, ModulClass::Counter}};
    CMainFrame* frame = nullptr;
    CLeftView* tree = nullptr;
    CQelRemoteDTMView* list = nullptr;
};

using Strings = std::vector<std::string>;

TEST_F(ListViewTest, ColumnSetsFollowTheModeAndTheOnlineState) {
    const Strings commUnits = {"TAG-No.:200", "type:50", "SB-Addr.:fit", "FB-Addr.:fit", "bus type:fit",
                               "redundancy:fit", "Watchdog time:140", "Firmware:fit", "status:100"};
    EXPECT_EQ(Headings(), commUnits) << "nothing selected";
    CModulList* station = AddStation("Plant 1");
    SelectFirstStation();
    EXPECT_EQ(Headings(), (Strings{"TAG-No.:200", "slot:70", "type:70", "active:fit", "Ch. (In):70", "Ch. (Out):fit"}));
    station->SetOnlineState(CModulList::kOnline);
    // Changing the online state is followed by an explicit InitColumns. The object passed decides
    // the set: the head of the station is the comm unit and gives the module columns, the tail is
    // a module and gives the channel columns, and null gives the comm unit columns.
    list->InitColumns(station->GetHead());
    EXPECT_EQ(Headings(), (Strings{"TAG-No.:200", "slot:70", "type:fit", "active:fit", "status:fit", "signal (%):130",
                                   "Type-ID (conf.):fit", "Typ-ID (dev.):fit", "connection status:fit"}));
    list->InitColumns(station->GetTail());
    EXPECT_EQ(Headings(), (Strings{"TAG-No.:200", "No.:fit", "type:70", "active:fit", "signal (%):80", "status:100",
                                   "connection status:fit"}));
    station->SetOnlineState(CModulList::kOffline);
    // This time the columns are reached through a tree selection instead of a direct InitColumns,
    // so the list mode is checked as well. Offline, the channel set offers operating mode and LFD
    // where the online set had signal, status and connection.
    SelectObject(station->GetTail());
    EXPECT_EQ(list->GetListMode(), CQelRemoteDTMView::kModeChannels);
    EXPECT_EQ(Headings(), (Strings{"TAG-No.:200", "No.:fit", "type:70", "active:70", "operating mode:fit", "LFD:130"}));
    list->InitColumns(nullptr);
    EXPECT_EQ(Headings(), commUnits);
}

TEST_F(ListViewTest, ModuleRowsOfferSlotsChannelsAndOnlineStatus) {
    CModulList* station = AddStation("Plant 1", {3});
    CStandInModul* wide = AddModul(station, 7);
    wide->SetWidth(2);
    // Both numbers count inputs here, so the row shows 3 + 2 = 5 in the input column and 0 in the
    // output column. With a width of 2 the module in slot 7 also takes slot 8, hence " 7 + 8".
    wide->SetChannels(3, 2);
    wide->SetActive(FALSE);
    SelectFirstStation();
    ASSERT_EQ(Rows(), 2);
    EXPECT_EQ(Row(1), (Strings{"M7", " 7 + 8", wide->GetDevice().Str(), "no", "5", "0"}));
    EXPECT_EQ(list->GetListCtrl().GetItemImage(0), ui::kPicQelModul);
    EXPECT_EQ(list->GetListCtrl().GetItemImage(1), ui::kPicQelWideModul);
    // State pictures are counted from one, with zero meaning none, and the macro shifts the number
    // into the state-image bits. That is why 1 is added to the picture's index.
    EXPECT_EQ(list->GetListCtrl().GetItemState(1, LVIS_STATEIMAGEMASK), INDEXTOSTATEIMAGEMASK(ui::kPicInactive + 1));

    station->SetOnlineState(CModulList::kOnline);
    list->InitColumns(station->GetHead());
    wide->SetActive(TRUE);
    // The status word is shown as lower-case hexadecimal, "a0c3". The type word 0x1A2B set next is
    // split into its bytes: the high byte 1A fills the configured column and the low byte 2B the
    // device column. The signal cell stays empty.
    wide->SetStatusWord1(0xA0C3);
    wide->SetTypeIds(0x1A2B);
    Update();
    EXPECT_EQ(Row(1), (Strings{"M7", " 7 + 8", wide->GetDevice().Str(), "yes", "a0c3", "", "1A", "2B", "connected"}));
    // The same row carried the inactive mark before. Now that the module is active, online and has
    // a status word, the fault mark takes its place.
    EXPECT_EQ(list->GetListCtrl().GetItemState(1, LVIS_STATEIMAGEMASK), INDEXTOSTATEIMAGEMASK(ui::kPicFault + 1));
}

TEST_F(ListViewTest, CommUnitRowsShowAddressesBusAndStatus) {
    // Added first, this station ends up in row 1, because the next one is put in front of it.
    CModulList* tcp = AddStation("North", {1}, 8111);
    CModulList* redundant = AddStation("South", {1}, 8105);
    auto* tcpUnit = dynamic_cast<CModul0*>(tcp->GetHead());
    auto* pbUnit = dynamic_cast<CModul0*>(redundant->GetHead());
    ASSERT_NE(tcpUnit, nullptr);
    ASSERT_NE(pbUnit, nullptr);
    // The bytes are C0, A8, 01 and 05, which read from the top give 192.168.1.5. The address
    // column thus holds an IP address for this unit and the plain bus address 12 for the PROFIBUS
    // one.
    tcpUnit->GetBkParameter1()->SetIpAddress(0xC0A80105);
    tcpUnit->GetBkParameter1()->SetBus(0);
    tcpUnit->SetPcBusAddress(9);  // the comm unit's own record; the column shows the station's address
    tcp->SetServiceBusAddress(4);
    tcpUnit->SetBusTimeOut(50);
    pbUnit->SetRedundant(1);
    pbUnit->GetBkParameter1()->SetBus(3);
    pbUnit->GetBkParameter1()->SetBusAddress(12);
    pbUnit->SetStatusWord1(0x8001);
    // The status column is filled for an online station. North stays offline, so its status cell
    // must be empty, while South shows 0x8001 as "8001".
    redundant->SetOnlineState(CModulList::kOnline);
    Update();
    ASSERT_EQ(Rows(), 2);
    // The head of the project comes first: the redundant PROFIBUS station.
    const Strings south = Row(0);
    EXPECT_EQ(south[3], "12");
    EXPECT_EQ(south[4], "Profibus");
    EXPECT_EQ(south[5], "Line");
    EXPECT_EQ(south[8], "8001");
    EXPECT_EQ(list->GetListCtrl().GetItemImage(0), ui::kPicQelCommUnit + 1);
    const Strings north = Row(1);
    EXPECT_EQ(north[0], "North");
    // The station's address is padded to two characters, so 4 becomes " 4". The 9 stored in the
    // comm unit's own record must not show up here.
    EXPECT_EQ(north[2], " 4");
    EXPECT_EQ(north[3], "192.168.1.5") << "the most significant byte first";
    EXPECT_EQ(north[4], "MODBUS-TCP");
    EXPECT_EQ(north[5], "") << "a single comm unit";
    EXPECT_EQ(north[6], "50 ms");
    EXPECT_EQ(north[8], "") << "offline";
    // A time-out of 0 (off) shows no digits.
    tcpUnit->SetBusTimeOut(0);
    Update();
    // Two blanks stand where the digits "50" were, and the unit with its own leading blank
    // follows.
    EXPECT_EQ(Row(1)[6], "   ms");
}

TEST_F(ListViewTest, EqualRowCountsKeepSelectionScrollAndFreshPictures) {
    std::vector<int> slotList;
    for (int slot = 1; slot <= 40; ++slot) slotList.push_back(slot);
    CModulList* station = AddStation("Plant 1", slotList);
    frame->ShowWindow(SW_SHOWNORMAL);
    // The window is far too low for 40 rows, so the list gets a scroll range in which position 10
    // can be held. Events are processed after the selection so that the layout is done before the
    // scroll message is sent.
    frame->MoveWindow(0, 0, 800, 300);
    SelectFirstStation();
    QCoreApplication::processEvents();
    ASSERT_EQ(Rows(), 40);
    CListCtrl& l = list->GetListCtrl();
    l.SetItemState(12, LVIS_SELECTED, LVIS_SELECTED);
    list->SendMessage(WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 10), 0);
    // A precondition of all that follows: if the list could not scroll this far, finding position
    // 10 later on would prove nothing.
    ASSERT_EQ(list->GetScrollPos(SB_VERT), 10);

    // Same number of modules: the rows stay, and a module that became two slots wide gets its
    // wide picture.
    dynamic_cast<CStandInModul*>(station->GetTail())->SetWidth(2);
    Update();
    // Waiting messages are worked off before the checks, so they look at the settled list and not
    // at a state halfway through the update.
    plat::PumpMessages(0);
    EXPECT_EQ(l.GetNextItem(-1, LVNI_SELECTED), 12);
    EXPECT_EQ(list->GetScrollPos(SB_VERT), 10);
    EXPECT_EQ(l.GetItemImage(39), ui::kPicQelWideModul);

    // One more module: the list is built anew, and row 0 still holds the same module, so the
    // selection and the scroll position are restored.
    AddModul(station, 41);
    Update();
    plat::PumpMessages(0);
    EXPECT_EQ(Rows(), 41);
    EXPECT_EQ(l.GetNextItem(-1, LVNI_SELECTED), 12);
    EXPECT_EQ(list->GetScrollPos(SB_VERT), 10);

    // Another station with as many rows: nothing is restored, its row 0 is another module.
    std::vector<int> other(slotList.begin(), slotList.end());
    // Plant 1 has 41 modules by now, so the second station needs 41 as well. With equal counts it
    // is the module in row 0 that tells the two lists apart.
    other.push_back(41);
    AddStation("Plant 2", other);
    SelectFirstStation();
    plat::PumpMessages(0);
    // GetNextItem gives -1 when no row matches, so nothing may be selected in the new station's
    // list.
    EXPECT_EQ(l.GetNextItem(-1, LVNI_SELECTED), -1);
}

TEST_F(ListViewTest, ChannelRowsOfAModule) {
    CModulList* station = AddStation("Plant 1", {});
    CStandInModul* modul = AddModul(station, 2);
    // One binary and one analogue input. Channel 0 is the binary one, which the type cells and the
    // pictures of the two rows confirm.
    modul->SetChannels(1, 1);
    modul->GetChannel(0)->SetTagNo("Pump on");
    modul->GetChannel(0)->SetLfdOn(0);
    modul->GetChannel(1)->SetLfdOn(1);
    SelectFirstStation();
    SelectObject(modul);
    ASSERT_EQ(Rows(), 2);
    // The LFD value 0 is shown as "no" and the value 1 of the other channel as "yes". The channel
    // number in the second cell counts from 1 and is padded to two characters.
    EXPECT_EQ(Row(0), (Strings{"Pump on", " 1", "digi / In", "yes", "normal", "no"}));
    EXPECT_EQ(Row(1)[2], "ana / In");
    EXPECT_EQ(Row(1)[5], "yes");
    EXPECT_EQ(list->GetListCtrl().GetItemImage(0), ui::kPicBinaryIn);
    EXPECT_EQ(list->GetListCtrl().GetItemImage(1), ui::kPicAnalogIn);
}

TEST_F(ListViewTest, SettingsRoundTripInTheRegistry) {
    // The settings are taken from the registry at the start and written back at the end. The run
    // begun by SetUp must therefore be over before the registry is filled, and a fresh start has
    // to follow.
    Exit();
    SetUserSettings({{"Application Mode",
                      "\"Enable DP Frame\"=dword:00000001\n\"TAG-No. Label Offset V\"=dword:00000007\n"
                      "\"Zun Remote I/O\"=dword:00000001\n\"DumpPrio\"=dword:00000002\n\"Test\"=dword:00000101\n"},
                     {"Special", "\"Dp-Cfg Impuls32\"=\"0x52\"\n"},
                     {"Documentation", "\"cable data\"=\"Kabel\"\n"}});
    ASSERT_TRUE(Start({}));
    Attach();
    EXPECT_EQ(list->m_bEnableDpFrame, 1);
    EXPECT_EQ(list->m_nTagLabel[1], 7);
    EXPECT_TRUE(list->IsZun());
    EXPECT_EQ(list->GetWiringHeading(CStationPrint::kHeadingCable), "Kabel");
    // The registry content above has no entry for this heading, so the built-in default applies.
    EXPECT_EQ(list->GetWiringHeading(CStationPrint::kHeadingCable1), "from");
    EXPECT_EQ(app->GetDpCfgImpuls32(), 0x52);
    list->m_nTagLabel[3] = 5;
    list->SetWiringHeading(CStationPrint::kHeadingCable2, "Name 2");
    // The value was read from the text "0x52" but is written without prefix and in lower case, as
    // "c4". The third start shows that this form is read back to the same number.
    app->GetSettings().m_byDpCfgImpuls32 = 0xC4;
    // Changed in memory alone: the registry must still hold the 2 from before when the program has
    // ended.
    app->GetSettings().m_nDumpPrio = 9;
    Exit();
    const std::string written = ReadBytes(UserHklm());
    EXPECT_NE(written.find("\"Dp-Cfg Impuls32\"=\"c4\""), std::string::npos) << written;
    EXPECT_NE(written.find("\"TAG-No. Label Diff V\"=dword:00000005"), std::string::npos) << written;
    EXPECT_NE(written.find("\"cable date column 2\"=\"Name 2\""), std::string::npos) << written;
    EXPECT_NE(written.find("\"Test\"=dword:00000001"), std::string::npos) << "bit 0x100 cleared stand-alone";
    EXPECT_NE(written.find("\"DumpPrio\"=dword:00000002"), std::string::npos) << "left as it was";
    EXPECT_EQ(written.find("\"DumpPrio\"=dword:00000009"), std::string::npos) << "never written";
    ASSERT_TRUE(Start({}));
    Attach();
    EXPECT_EQ(app->GetDpCfgImpuls32(), 0xC4);
    EXPECT_EQ(list->m_nTagLabel[3], 5);
}

// One way through the close question. The answers are given in order, boxes lists the exact
// sequence of message boxes and file dialogs, and keepsOpen is what QueryClose returns: TRUE means
// the program must not close.
struct CloseCase {
    const char* what;
    std::vector<int> answers;
    BOOL keepsOpen;
    Strings boxes;
};

TEST_F(ListViewTest, QueryCloseOffersToSaveAModifiedProject) {
    const std::string notSaved =
        "message box The actual Comm Unit configuration has changed but has not been saved.\nDo you want to save now?";
    const std::string notWritten =
        "message box The Comm Unit configuration couldn't be saved on file. \nDo you still want to quit the program?";
    const std::string saveDialog = "file dialog Save As";
    const CloseCase cases[] = {
        {"no", {IDNO}, FALSE, {notSaved}},
        {"cancel", {IDCANCEL}, TRUE, {notSaved}},
        // Yes saves the project: its file dialog is cancelled, so the project stays unsaved.
        {"yes, save fails, stay", {IDYES, IDNO}, TRUE, {notSaved, saveDialog, notWritten}},
        {"yes, save fails, quit", {IDYES, IDYES}, FALSE, {notSaved, saveDialog, notWritten}},
    };
    AddStation("Plant 1");
    app->GetDocument()->GetStationList()->SetModified();
    for (const CloseCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Built anew for each case, so answers left over and events recorded in one case cannot
        // reach the next. No case saves the project, so each begins with it still modified.
        plat::ScriptedUi ui(dlgtest::Fail());
        for (int answer : c.answers) {
            ui.AnswerMessageBox(answer);
            // The file dialog must be answered right after the first question. After the first
            // IDYES one handler is pending, so the cancel is queued; after a second IDYES three
            // are pending and no further cancel is added.
            if (answer == IDYES && ui.PendingHandlers() == 1) ui.CancelFileDialog();
        }
        EXPECT_EQ(list->QueryClose(), c.keepsOpen);
        EXPECT_EQ(ui.Events(), c.boxes);
    }
    app->GetDocument()->GetStationList()->ClearModified();
    plat::ScriptedUi quiet(dlgtest::Fail());
    EXPECT_FALSE(list->QueryClose()) << "nothing to save: no question";
    // The project is unmodified at this point, so the refusal comes from the flag alone and no box
    // may appear. The flag is reset afterwards so that it does not last into the shutdown.
    list->m_bModulDataWindow = TRUE;
    EXPECT_TRUE(list->QueryClose()) << "refused while the module-data window is shown";
    list->m_bModulDataWindow = FALSE;
}

TEST_F(ListViewTest, FilePaneTitleAndMessages) {
    // The message answers 0 while there is no station and 1 once a station with a module is
    // selected.
    EXPECT_EQ(list->SendMessage(ui::WM_VIEW_HAS_MODULES, 0, 0), 0);
    CModulList* station = AddStation("TT-101");
    station->GetHead()->SetDeviceDescription("Tank farm");
    station->SetFileName("north.rsx");
    SelectFirstStation();
    EXPECT_EQ(list->SendMessage(ui::WM_VIEW_HAS_MODULES, 0, 0), 1);

    // Creating and naming the station may leave unsaved marks, so they are cleared to get the
    // plain file name first. Modifying just one of its modules is then enough to add the asterisk.
    station->ClearUnsavedFlags();
    plat::CmdUIState pane;
    pane.m_nID = ID_INDICATOR_FILE_NAME;
    // Drives the pane's update handler directly, so the test need not wait for the frame's idle
    // updates.
    pane.DoUpdate(frame, FALSE);
    EXPECT_EQ(pane.text, "north.rsx");
    station->GetTail()->SetModified();
    pane.DoUpdate(frame, FALSE);
    EXPECT_EQ(pane.text, "north.rsx*");

    list->UpdateFrameTitle(63502);
    // The title is the prefix from the string table, two blanks, the station's tag, an arrow and
    // the comm unit's description.
    EXPECT_EQ(frame->GetTitle(), "MMI-Qel/Zun Remote I/O:  TT-101 => Tank farm");
}

// The comm unit dialog rebuilds the title behind the prefix it gives, through the main window's
// host of the comm unit dialogs.
TEST_F(ListViewTest, TheCommUnitDialogsTitleGoesBehindThePrefixItGives) {
    CModulList* station = AddStation("TT-101");
    station->GetHead()->SetDeviceDescription("Tank farm");
    SelectFirstStation();
    // The host is a global that outlives this test, so the one installed before is kept here and
    // put back at the end.
    commUnit::ICommUnitHost* before = commUnit::g_commUnitHost.Installed();
    ui::InstallCommUnitHost();
    commUnit::g_commUnitHost.Get().UpdateFrameTitle("Renamed:");
    EXPECT_EQ(frame->GetTitle(), "Renamed:  TT-101 => Tank farm");
    commUnit::g_commUnitHost.Install(before);
}

TEST_F(ListViewTest, UnderAFrameTheTitleIsTheTag) {
    Exit();
    ASSERT_TRUE(StartAsFrameObject());
    Attach();
    list->UpdateFrameTitle(63502);
    // Without a station the title is the bare prefix. Once a station is selected the tag replaces
    // it altogether, and no description is added.
    EXPECT_EQ(frame->GetTitle(), "MMI-Qel/Zun Remote I/O:");
    AddStation("TT-202");
    SelectFirstStation();
    list->UpdateFrameTitle(63502);
    EXPECT_EQ(frame->GetTitle(), "TT-202");
}

// The print preview of a station, after the documentation dialog: its pages and the preview
// window as pictures for a person to look at.
TEST_F(ListViewTest, PrintPreviewOfAStationAsPictures) {
    CModulList* station = AddStation("Plant 1", {1, 2, 5, 9});
    auto* unit = dynamic_cast<CModul0*>(station->GetHead());
    unit->SetBackplaneType(4);  // one row of 16 slots
    unit->SetSlotCount(16);
    unit->SetProjectName("Tank farm");
    SelectFirstStation();
    {
        // The preview command opens the documentation dialog first, and OK lets the preview go
        // ahead. The block ends the script before the pages are examined.
        plat::ScriptedUi ui(dlgtest::Fail());
        ui.OnDialog([](plat::DialogDriver& d) {
            EXPECT_EQ(d.Caption(), "Documentation");
            d.Click(IDOK);
        });
        list->SendMessage(WM_COMMAND, ID_FILE_PRINT_PREVIEW, 0);
    }
    const int pages = 2 + list->GetParameterPageCount();
    ASSERT_EQ(plat::PreviewPageCount(), pages) << "two wiring pages, then the parameter pages";
    for (int page = 0; page < pages; ++page) {
        const std::string file = (qz::testing::TestOutputDir("ui") / ("station-preview-page" + std::to_string(page + 1) + ".png")).string();
        ASSERT_TRUE(plat::SavePreviewPage(page, file));
        // The first eight bytes are the PNG signature. This proves that a picture was written;
        // what it shows is left to the person looking at it.
        EXPECT_EQ(ReadBytes(file).substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    }
    const std::string window = (qz::testing::TestOutputDir("ui") / "station-preview.png").string();
    ASSERT_TRUE(plat::SavePreviewWindow(window));
    EXPECT_EQ(ReadBytes(window).substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    plat::ClosePreview();
}

// A device context of the screen that the view prepares gets the station's background picture at
// its full size from the top left corner (156 on a device wider than 640 pixels, else 155, chosen
// once), then 1920 x 1440 logical units over the device with y growing upward.
TEST_F(ListViewTest, AScreenDeviceContextGetsTheBackgroundPictureAndTheScale) {
    const std::filesystem::path dir(app->GetProgramDir().Str());
    const struct {
        int width, height;  // of the device
        UINT picture;
        const char* file;
    } cases[] = {
        {1024, 700, 156, "station-background-156.png"},
        {640, 480, 155, "station-background-155.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.picture);
        CQelRemoteDTMView view;  // a view that has chosen no picture yet
        const QImage picture(QString::fromStdString((dir / c.file).string()));
        ASSERT_FALSE(picture.isNull()) << (dir / c.file) << " lies beside the program";
        QImage screen(c.width, c.height, QImage::Format_RGB32);
        screen.fill(Qt::black);
        {
            QPainter painter(&screen);
            plat::QPainterBackend backend(painter, plat::DeviceCaps::Screen(c.width, c.height));
            CDC dc(backend);
            view.OnPrepareDC(&dc);
            EXPECT_EQ(view.GetBackgroundId(), c.picture);
            EXPECT_EQ(view.GetBackgroundSize(), CSize(picture.width(), picture.height()));
            EXPECT_EQ(dc.GetMapMode(), MM_ANISOTROPIC);
            EXPECT_EQ(dc.GetWindowExt(), CSize(1920, 1440));
            // The negative height turns the y axis upward. For the device of 700 pixels it is 84 -
            // 700 = -616, for the one of 480 pixels -396.
            EXPECT_EQ(dc.GetViewportExt(), CSize(c.width, 84 - c.height));
        }
        // The points are the top left corner, the last row the picture covers on this device, the
        // bottom, the right edge and the middle. They are read after the block above has ended the
        // painter.
        for (const QPoint at : {QPoint(0, 0), QPoint(5, std::min(picture.height(), c.height) - 1), QPoint(5, c.height - 1), QPoint(c.width - 1, 10),
                                QPoint(c.width / 2, c.height / 2)}) {
            // Outside the picture the black fill must still be there, which shows that the picture
            // was drawn neither stretched nor shifted.
            const QRgb expected = at.x() < picture.width() && at.y() < picture.height() ? picture.pixel(at) : qRgb(0, 0, 0);
            EXPECT_EQ(screen.pixel(at), expected) << at.x() << "," << at.y();
        }

        // The picture stays the one first chosen, whatever the next device.
        QImage other(2000, 1000, QImage::Format_RGB32);
        QPainter painter(&other);
        // The second device is chosen so that a fresh choice would give the other picture: after
        // 156 it is 2000 / 4 = 500 wide, below the limit of 640, and after 155 it is 2000 wide. An
        // unchanged number thus proves that the first choice is kept.
        plat::QPainterBackend backend(painter, plat::DeviceCaps::Screen(other.width() / (c.picture == 156 ? 4 : 1), 100));
        CDC dc(backend);
        view.OnPrepareDC(&dc);
        EXPECT_EQ(view.GetBackgroundId(), c.picture);
    }
}

TEST_F(ListViewTest, PrintingCountsThePagesAndEndsInPrintModeZero) {
    CModulList* station = AddStation("Plant 1", {1, 9});
    dynamic_cast<CModul0*>(station->GetHead())->SetSlotCount(16);
    SelectFirstStation();

    // A cancelled print dialog clears the print mode.
    list->m_nPrintMode = CQelRemoteDTMView::kPrintModeDocumentation;
    {
        plat::ScriptedUi ui(dlgtest::Fail());
        ui.OnDialog([](plat::DialogDriver& d) { d.Click(IDCANCEL); });
        list->SendMessage(WM_COMMAND, ID_FILE_PRINT, 0);
        // No handler left means that the print dialog really appeared and was cancelled.
        EXPECT_EQ(ui.PendingHandlers(), 0u);
    }
    EXPECT_EQ(list->m_nPrintMode, 0);

    // 16 slots: two wiring pages, then the parameter pages; a PROFIBUS station has no Modbus pages.
    list->m_nPrintMode = CQelRemoteDTMView::kPrintModeDocumentation;
    const std::string pdf = (dlgtest::OutputDir() / "station-printout.pdf").string();
    // A printout from an earlier run must not be counted in place of the one made here.
    std::filesystem::remove(pdf);
    std::string lastPage;
    {
        plat::ScriptedUi ui(dlgtest::Fail());
        ui.OnDialog([&](plat::DialogDriver& d) {
            // Read as the dialog opens, before anything is entered, so this is the last page the
            // view itself offers. It is compared with the page count below.
            lastPage = d.Text(IDC_PRINT_TO).Str();
            d.Select(IDC_PRINT_PRINTER, plat::kPdfPrinter);
            d.SetText(IDC_PRINT_FILE, pdf.c_str());
            d.Click(IDOK);
        });
        list->SendMessage(WM_COMMAND, ID_FILE_PRINT, 0);
    }
    const int pages = 2 + list->GetParameterPageCount();
    EXPECT_EQ(lastPage, std::to_string(pages));
    EXPECT_EQ(list->GetModbusPageCount(), 0);
    EXPECT_EQ(list->m_nPrintMode, 0) << "the end of the job";
    EXPECT_EQ(list->m_nCurPage, 1);
    std::string info;
    // The pages are counted by the external pdfinfo program. If it is not installed, info stays
    // empty and the assertion below fails.
    if (FILE* pipe = popen(("pdfinfo '" + pdf + "' 2>/dev/null").c_str(), "r")) {
        char buffer[256];
        while (fgets(buffer, sizeof buffer, pipe) != nullptr) info += buffer;
        pclose(pipe);
    }
    const size_t at = info.find("Pages:");
    ASSERT_NE(at, std::string::npos) << info;
    // "Pages:" has six characters, and stoi skips the blanks in front of the number.
    EXPECT_EQ(std::stoi(info.substr(at + 6)), pages) << info;
}

TEST_F(ListViewTest, AClickOnTheSlotHeadingSortsTheStation) {
    CModulList* station = AddStation("Plant 1", {5, 2, 9});
    SelectFirstStation();
    ASSERT_EQ(Rows(), 3);
    EXPECT_EQ(Row(0)[1], " 5");
    // Sends the parent the notification that a list control sends for a click on a heading.
    // SendMessage returns after the handling is done, so the structure may live on the stack and
    // the rows can be checked at once.
    const auto click = [this](int column) {
        NMLISTVIEW nm;
        nm.hdr.hwndFrom = list->m_hWnd;
        nm.hdr.idFrom = UINT_PTR(list->GetDlgCtrlID());
        nm.hdr.code = LVN_COLUMNCLICK;
        nm.iSubItem = column;
        list->GetParent()->SendMessage(WM_NOTIFY, nm.hdr.idFrom, reinterpret_cast<LPARAM>(&nm));
    };
    click(0);
    EXPECT_EQ(Row(0)[1], " 5") << "only the slot column sorts";
    click(1);
    EXPECT_EQ(Row(0)[1], " 2");
    EXPECT_EQ(Row(1)[1], " 5");
    EXPECT_EQ(Row(2)[1], " 9");
    EXPECT_EQ(station->GetTail()->GetSlot(), 9);
}

// A module that counts how often its data dialog is asked for.
class EditCountingModul : public CStandInModul {
public:
    EditCountingModul() : CStandInModul(ModulClass::SwitchAmp2) {}
    void EditModulData(CWnd*, CWnd*, CModulList*, CModul*, CChannel*, int) override { ++edits; }
    int edits = 0;
};

TEST_F(ListViewTest, DoubleClicksOpenTheModuleOnlyWhereTheyMay) {
    CModulList* station = AddStation("Plant 1", {});
    auto* modul = new EditCountingModul;
    modul->SetSlot(3);
    station->AddTail(modul);
    SelectFirstStation();
    ASSERT_EQ(Rows(), 1);
    list->GetListCtrl().SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
    // The user double-clicks the row with the pointer (NM_RDBLCLK: the right button).
    frame->ShowWindow(SW_SHOWNORMAL);
    plat::PumpMessages(0);
    // Clicks into row 0 near its left edge and at half its height. The ASSERTs return from the
    // lambda alone, so after a failed click the test goes on to its own checks.
    const auto doubleClick = [this](UINT code) {
        CRect rect;
        ASSERT_TRUE(list->GetListCtrl().GetItemRect(0, &rect, LVIR_BOUNDS));
        ASSERT_TRUE(plat::DoubleClickWithPointer(list->m_hWnd, CPoint(rect.left + 8, rect.CenterPoint().y),
                                                 code == NM_RDBLCLK ? plat::PointerButton::Right : plat::PointerButton::Left));
        plat::PumpMessages(0);
    };
    doubleClick(NM_DBLCLK);
    EXPECT_EQ(modul->edits, 0) << "the main window: no module dialog";
    // Now the window would allow the dialog, but observation mode still forbids it. Changing one
    // condition at a time shows that each of them blocks on its own.
    list->m_bModulDataWindow = TRUE;
    app->SetApplicationMode(kAppModeObservation);
    doubleClick(NM_DBLCLK);
    EXPECT_EQ(modul->edits, 0) << "observation mode";
    app->SetApplicationMode(0);
    doubleClick(NM_DBLCLK);
    EXPECT_EQ(modul->edits, 1) << "the module-data window opens it";

    // The right double click shows the signal and status: not while the station is offline.
    plat::ScriptedUi ui(dlgtest::Fail());
    doubleClick(NM_RDBLCLK);
    // Offline the click must raise no box at all, so no answer is queued yet. The answer for the
    // single box follows once the station is online.
    EXPECT_TRUE(ui.Events().empty());
    station->SetOnlineState(CModulList::kOnline);
    ui.AnswerMessageBox(IDOK);
    doubleClick(NM_RDBLCLK);
    EXPECT_EQ(ui.Events().size(), 1u) << "the stand-in module has no signal display of its own";
    // Station state and window flag are put back before TearDown ends the program.
    station->SetOnlineState(CModulList::kOffline);
    list->m_bModulDataWindow = FALSE;
}

}  // namespace
