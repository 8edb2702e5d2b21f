// The control on a host window with a fake host: creation, Init with and without a provider, the
// host's events, the lock, Close and PrepareToRelease, and the captions in both languages.
#include "ipAssign/tests/ControlFixture.h"

namespace {

using ipassign::testing::BareDtm;
using ipassign::testing::ControlTest;

// Looks at the control between creation and Init, so no host is involved yet: whatever is enabled
// or sized here comes from creation alone.
TEST_F(ControlTest, CreationLeavesTheButtonsOffAndTheGridNineRowsHigh) {
    using namespace ipassign;
    EXPECT_FALSE(Enabled(IDC_CMDCANCEL));
    EXPECT_FALSE(Enabled(IDC_CMDASSIGN));
    EXPECT_FALSE(Enabled(IDC_CMDASSIGNBYMAC));
    EXPECT_TRUE(Enabled(IDC_CMDSCAN));
    EXPECT_TRUE(Ctl().HasScanner()) << "NetScan's object is made, and never called";
    EXPECT_EQ(Ctl().Grid().GetRows(), 1);
    // Nine rows (the titles and eight devices) fill the grid inside its frame.
    CRect grid;
    Ctl().Grid().GetWindowRect(&grid);
    CMSFlexGrid& g = Ctl().Grid();
    // Rows count from 0 with the titles in row 0, so nine rows make row 8 the last one, whose
    // lower edge is measured below.
    g.SetRows(9);
    g.SetRow(8);
    g.SetCol(0);
    // The first column starts right after the left border, so its left offset gives the border's
    // width, which is then added again at the bottom.
    const long frame = g.GetCellLeft();
    // Cell positions are in twips, 15 to a pixel at 96 dpi. With a cell top of 1950, a height of
    // 240 and a frame of 30, the sum is 2220 twips, so the window must be 148 pixels high.
    EXPECT_EQ(grid.Height(), (g.GetCellTop() + g.GetCellHeight() + frame) / 15);
    g.SetRows(1);
    EXPECT_EQ(Ctl().GetParent(), &window_);
    EXPECT_TRUE(Ctl().GetStyle() & WS_CHILD);
    EXPECT_TRUE(errors_.lines.empty());
}

// A DTM without the host interfaces and a null DTM must end the same way: Init answers False, no
// collections are made and the captions stay empty.
TEST_F(ControlTest, InitWithoutProviderAnswersFalseAndSetsNothingUp) {
    using namespace ipassign;
    auto* bare = new BareDtm;
    // Owns the object for the whole test, so the control letting go of it during Init cannot
    // destroy it.
    IUnknownPtr keep(static_cast<IdleDtm*>(bare));
    EXPECT_FALSE(Init(bare));
    EXPECT_FALSE(Init(nullptr));
    EXPECT_FALSE(Ctl().HasCollections());
    EXPECT_EQ(Caption(IDC_CMDCANCEL), "") << "design-time look";
    EXPECT_FALSE(Enabled(IDC_CMDCANCEL));
    // Each record reads "prio class code id: text". The same pair appears twice, once for each
    // refused Init, with the refusal at prio 2 and the announcement at prio 5.
    EXPECT_EQ(recorder_->records,
              (std::vector<std::string>{"5 120 0 QelZunIPAdmin.Init: Init",
                                        "2 120 0 QelZunIPAdmin.Init: m_objProvider Is Nothing!",
                                        "5 120 0 QelZunIPAdmin.Init: Init",
                                        "2 120 0 QelZunIPAdmin.Init: m_objProvider Is Nothing!"}));
}

TEST_F(ControlTest, InitBindsRegistersTheSinkAndLabelsInTheHostsLanguage) {
    using namespace ipassign;
    EXPECT_TRUE(InitWithHost());
    // The whole list is compared, so order and number of calls count: module, container, then the
    // sink. The fake does not log GetMirexComm, so a call to that would not show here. The
    // container comes back null, and Init must succeed all the same.
    EXPECT_EQ(host_->calls, (std::vector<std::string>{"GetModul StandAlone", "GetContainer StandAlone",
                                                      "RegisterActiveX StandAlone sink"}));
    EXPECT_TRUE(host_->sink);
    EXPECT_TRUE(Ctl().HasCollections());
    // 1031 is the Windows language id for German, the fake host's default.
    EXPECT_EQ(Ctl().Language(), 1031);
    EXPECT_EQ(Status(), "Initialisierung OK!");
    EXPECT_TRUE(Enabled(IDC_CMDCANCEL));
    EXPECT_FALSE(Ctl().Grid().IsWindowEnabled()) << "the grid waits for a scan";
    EXPECT_EQ(Caption(IDC_CMDCANCEL), "Schließen");
    EXPECT_EQ(Caption(IDC_CMDSCAN), "Scann starten");
    EXPECT_EQ(Caption(IDC_CMDASSIGNBYMAC), "Setzen");
    EXPECT_EQ(Caption(IDC_LBLNEWGATEWAYADR), "Neues Std.-gateway:");
    EXPECT_EQ(Ctl().Tab().GetItemText(0).Str(), "gewähltes Gerät");
    // Column 0 has no title; the titled columns begin at 1.
    EXPECT_EQ(Ctl().Grid().GetTextMatrix(0, 0).Str(), "");
    EXPECT_EQ(Ctl().Grid().GetTextMatrix(0, 2).Str(), "IP Adresse");
    // In twips: 1500 / 15 is 100 pixels at 96 dpi.
    EXPECT_EQ(Ctl().Grid().GetColWidth(1), 1500);
    EXPECT_TRUE(Ctl().Picture(IDC_IMAGE1).HasPicture());
    EXPECT_TRUE(Ctl().Picture(IDC_MYCONSTPICTURE).HasPicture());
    EXPECT_EQ(Ctl().Picture(IDC_MYCONSTPICTURE).GetToolTip().Str(), "IP not set");
    // The icons are reached by offset from the first id, so + 7 is the eighth. Init loads the
    // pictures although the icons stay hidden.
    EXPECT_TRUE(Ctl().Picture(IDC_MYPICTURE0 + 7).HasPicture());
    EXPECT_FALSE(Ctl().Picture(IDC_MYPICTURE0).IsWindowVisible()) << "status icons wait for a scan";
    EXPECT_EQ(recorder_->records, (std::vector<std::string>{"5 120 0 QelZunIPAdmin.Init: Init",
                                                            "5 120 0 QelZunIPAdmin.Init: m_objProvider OK!"}));
    // The message after << is evaluated only when the check fails, and then the list has at least
    // one entry, so front() is not called on an empty list.
    EXPECT_TRUE(errors_.lines.empty()) << errors_.lines.front();
}

TEST_F(ControlTest, EnglishTextsForAnyOtherLanguageAndEvent39Relabels) {
    using namespace ipassign;
    // 1033 is US English and stands for any language other than German. It is set before Init,
    // which reads it for the first labels.
    host_->language = 1033;
    ASSERT_TRUE(InitWithHost());
    EXPECT_EQ(Status(), "Initialization OK!");
    EXPECT_EQ(Caption(IDC_CMDCANCEL), "Close");
    EXPECT_EQ(Caption(IDC_LBLICONDECLARATION), "IP address of this device has NOT been set! (default: 0.0.0.0) ");
    EXPECT_EQ(Ctl().Tab().GetItemText(1).Str(), "by MAC address");
    EXPECT_EQ(Ctl().Grid().GetTextMatrix(0, 4).Str(), "Firmware");

    host_->language = 1031;
    // The event carries only a number and an id, so the control must ask the host for the language
    // again. Both forms are tried: the empty id is a broadcast, the later "StandAlone" addresses
    // this control.
    EXPECT_TRUE(Event(39, u""));
    EXPECT_EQ(Caption(IDC_CMDCANCEL), "Schließen");
    // Compares only the first 21 characters, exactly the length of the expected opening words.
    EXPECT_EQ(Caption(IDC_LBLSCANCTRL).substr(0, 21), "Scannen des Netzwerks");
    EXPECT_EQ(Ctl().Grid().GetTextMatrix(0, 1).Str(), "Gerätetyp");
    host_->language = 1033;
    EXPECT_TRUE(Event(39, u"StandAlone"));
    EXPECT_EQ(Caption(IDC_CMDSCAN), "Start scan");
}

// The rows run in order on one control and build on each other. Broadcast 3 turns Scan off and the
// next row's 4 turns it on again; once the addressed 8 has set the error status, the rows after it
// still expect that text. An id that is neither empty nor the control's own gets False and changes
// nothing, while the unknown event 12 still gets True.
TEST_F(ControlTest, EventsByInvokeIdAndNumber) {
    using namespace ipassign;
    ASSERT_TRUE(InitWithHost());
    recorder_->records.clear();
    const struct {
        LONG event;
        const char16_t* id;
        bool answer;
        const char* status;  // after the event
        bool scanEnabled;
        std::vector<std::string> traces;
    } cases[] = {
        {8, u"other", false, "Initialisierung OK!", true,
         {"5 120 0 QelZunIPAdmin.OnDtmEvent: Message: UUID:other; Event:8",
          "2 120 0 QelZunIPAdmin.OnDtmEvent: Meldung konnte nicht zugeordnet werden: InvokeUuid=other"}},
        {3, u"other", false, "Initialisierung OK!", true,
         {"5 120 0 QelZunIPAdmin.OnDtmEvent: Message: UUID:other; Event:3",
          "2 120 0 QelZunIPAdmin.OnDtmEvent: Meldung konnte nicht zugeordnet werden: InvokeUuid=other"}},
        {8, u"", true, "Initialisierung OK!", true,
         {"5 120 0 QelZunIPAdmin.OnDtmEvent: Message: UUID:; Event:8",
          "5 120 0 QelZunIPAdmin.OnDtmEvent: Broadcast Message: 8"}},
        {3, u"", true, "Initialisierung OK!", false,
         {"5 120 0 QelZunIPAdmin.OnDtmEvent: Message: UUID:; Event:3",
          "5 120 0 QelZunIPAdmin.OnDtmEvent: Broadcast Message: 3"}},
        {4, u"StandAlone", true, "Initialisierung OK!", true,
         {"5 120 0 QelZunIPAdmin.OnDtmEvent: Message: UUID:StandAlone; Event:4"}},
        {8, u"StandAlone", true, "Kommunikationsfehler  ==>  Abbruch", true,
         {"5 120 0 QelZunIPAdmin.OnDtmEvent: Message: UUID:StandAlone; Event:8"}},
        {12, u"StandAlone", true, "Kommunikationsfehler  ==>  Abbruch", true,
         {"5 120 0 QelZunIPAdmin.OnDtmEvent: Message: UUID:StandAlone; Event:12",
          "5 120 0 QelZunIPAdmin.OnDtmEvent: Event nicht bekannt:12"}},
        {7, u"", true, "Kommunikationsfehler  ==>  Abbruch", true,
         {"5 120 0 QelZunIPAdmin.OnDtmEvent: Message: UUID:; Event:7",
          "5 120 0 QelZunIPAdmin.OnDtmEvent: Broadcast Message: 7"}},
    };
    for (const auto& c : cases) {
        // Leaves only this row's traces, so the whole list can be compared.
        recorder_->records.clear();
        EXPECT_EQ(Event(c.event, c.id), c.answer) << c.event;
        EXPECT_EQ(Status(), c.status) << c.event;
        EXPECT_EQ(Enabled(IDC_CMDSCAN), c.scanEnabled) << c.event;
        EXPECT_EQ(recorder_->records, c.traces) << c.event;
    }
    EXPECT_EQ(std::count(host_->calls.begin(), host_->calls.end(), "OnActiveXCancel StandAlone True"), 0)
        << "a broadcast 7 closes nothing";
    // The same event with the control's own id does close: the host is asked to cancel and the
    // Close button goes off.
    EXPECT_TRUE(Event(7, u"StandAlone"));
    EXPECT_EQ(host_->calls.back(), "OnActiveXCancel StandAlone True");
    EXPECT_FALSE(Enabled(IDC_CMDCANCEL));
}

// Locks by the control's own id and unlocks by broadcast, so both forms must act on the same
// remembered states.
TEST_F(ControlTest, LockThenUnlockPutsBackTheRememberedStates) {
    using namespace ipassign;
    ASSERT_TRUE(InitWithHost());
    // Before the lock: Scan and the new-address boxes on, Assign buttons and grid off.
    EXPECT_TRUE(Event(3, u"StandAlone"));
    // The elements of a braced list in a range for must share one type, hence the int() casts
    // beside the computed ids.
    for (int id : {int(IDC_CMDSCAN), int(IDC_CMDASSIGN), int(IDC_CMDASSIGNBYMAC), IDC_TXTNEWIP + 0, IDC_TXTNEWIP + 3,
                   IDC_TXTNEWSNM + 2})
        EXPECT_FALSE(Enabled(id)) << id;
    EXPECT_FALSE(Ctl().Grid().IsWindowEnabled());
    EXPECT_TRUE(Enabled(IDC_TXTNEWGW)) << "the gateway boxes are not locked";
    EXPECT_TRUE(Enabled(IDC_CMDCANCEL)) << "nor is Close";
    EXPECT_TRUE(Enabled(IDC_TXTMAC0 + 4)) << "nor the MAC tab";
    EXPECT_TRUE(Event(4, u""));
    for (int id : {int(IDC_CMDSCAN), IDC_TXTNEWIP + 0, IDC_TXTNEWIP + 3, IDC_TXTNEWSNM + 0, IDC_TXTNEWSNM + 3})
        EXPECT_TRUE(Enabled(id)) << id;
    // These were off before the lock. An unlock that simply enabled everything would turn them on
    // and fail here.
    EXPECT_FALSE(Enabled(IDC_CMDASSIGN));
    EXPECT_FALSE(Enabled(IDC_CMDASSIGNBYMAC));
    EXPECT_FALSE(Ctl().Grid().IsWindowEnabled());
}

TEST_F(ControlTest, CloseThenPrepareToReleaseAsksTheHostOnceEach) {
    using namespace ipassign;
    ASSERT_TRUE(InitWithHost());
    host_->calls.clear();
    // Sends what a click on the button sends its parent: the id in the low word, BN_CLICKED in the
    // high word.
    Ctl().SendMessage(WM_COMMAND, MAKEWPARAM(IDC_CMDCANCEL, BN_CLICKED), 0);
    EXPECT_FALSE(Enabled(IDC_CMDCANCEL));
    EXPECT_TRUE(PrepareToRelease());
    EXPECT_EQ(host_->calls,
              (std::vector<std::string>{"OnActiveXCancel StandAlone True", "OnReadyToClose StandAlone True"}));
    // The release drops what Init set up, the column titles included.
    EXPECT_FALSE(Ctl().HasCollections());
    EXPECT_EQ(Ctl().Grid().GetTextMatrix(0, 2).Str(), "") << "the grid is cleared";
    // Released: a second release asks the host nothing.
    EXPECT_TRUE(PrepareToRelease());
    EXPECT_EQ(host_->calls.size(), 2u);
}

// The counterpart of the Close test: here nobody pressed Close, so the control first announces the
// release with OnExtPrepareToRelease. After a Close that call is left out, as the host was already
// asked with OnActiveXCancel. Both ways end with OnReadyToClose.
TEST_F(ControlTest, PrepareToReleaseFromTheHostTellsItBeforeItsEnd) {
    ASSERT_TRUE(InitWithHost());
    // Drops the three calls Init logged.
    host_->calls.clear();
    EXPECT_TRUE(PrepareToRelease());
    EXPECT_EQ(host_->calls, (std::vector<std::string>{"OnExtPrepareToRelease StandAlone True",
                                                      "OnReadyToClose StandAlone True"}));
}

// The fake host exists but was not passed to Init, so the control does not know it; the release
// must still answer True.
TEST_F(ControlTest, PrepareToReleaseWithoutHostOnlyClears) {
    EXPECT_TRUE(PrepareToRelease());
    EXPECT_TRUE(host_->calls.empty());
    EXPECT_FALSE(Ctl().HasCollections());
    EXPECT_TRUE(errors_.lines.empty());
}

}  // namespace
