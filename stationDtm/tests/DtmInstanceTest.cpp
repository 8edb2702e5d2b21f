// A station instance's life as the frame drives it: creation, default parameters, duplication
// and deletion in the frame's store, the FDT applications by ApplicationID, their end and the
// end of the DTM.

#include "comm/Online.h"
#include "platform/ui/MessageLoop.h"
#include "stationDtm/tests/DtmTestSupport.h"
#include "ui/ListView.h"
#include "ui/MainFrame.h"

namespace {

using dtmtest::DtmFixture;
using qz::testing::Notification;
using qz::testing::SafeArrayPtr;

class DtmInstanceTest : public DtmFixture {
protected:
    // The instance holds the default station of the frame's device type.
    void WriteDefaultStation() {
        ASSERT_EQ(dtm->raw_WriteDefaultParameter(Context(), Id()), S_OK);
        Store().ClearJournal();
        Ui().ClearJournal();
    }
    // A new instance in the frame's store, made by the DTM as the frame asks for one.
    _bstr_t CreateInstance() {
        IFdtCommunicationDescriptorPtr hart;
        EXPECT_EQ(hart.CreateInstance(CLSID_FdtCommunicationDescriptor), S_OK);
        BSTR created = nullptr;
        EXPECT_EQ(dtm->raw_CreateInstance(Context(), nullptr, hart, &created), S_OK);
        return _bstr_t(created, false);
    }
    CMainFrame& Frame() const { return *dynamic_cast<CMainFrame*>(MainWindow()); }
    // The messages posted to the list view, taken off the queue: "WM_COMMAND 32812", "WM_TIMER 2".
    std::vector<std::string> PostedToList() {
        std::vector<std::string> out;
        MSG msg{};
        const HWND list = Frame().GetRightPane()->m_hWnd;
        while (PeekMessage(&msg, list, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_COMMAND) out.push_back("WM_COMMAND " + std::to_string(msg.wParam));
            else if (msg.message == WM_TIMER) out.push_back("WM_TIMER " + std::to_string(msg.wParam));
        }
        return out;
    }
    std::vector<std::string> ChannelMethods() const {
        std::vector<std::string> out;
        const auto journal = frame->channel->Calls();
        for (const auto& call : journal.All()) out.push_back(call.method);
        return out;
    }
    HRESULT Start(LONG applicationId, const std::vector<std::string>& names) {
        SafeArrayPtr list(Names(names));
        SAFEARRAY* p = list.release();
        const HRESULT hr = dtm->raw_StartApplication(Context(), Id(), applicationId, &p);
        list.reset(p);
        return hr;
    }
};

TEST_F(DtmInstanceTest, SlotOfTheNameList) {
    const struct {
        std::vector<std::string> names;
        int slot;
    } cases[] = {
        {{"M07Ch_1"}, 7},
        {{"M48Device"}, 48},
        {{"B01PB-DP ID"}, 0},
        {{"B02x"}, 0},
        {{"M5x_"}, 5},
        {{"Mxx_"}, 0},
        {{"M7"}, 255},
        {{"M07"}, 255},
        {{"X123"}, 255},
        {{}, 255},
    };
    for (const auto& c : cases) {
        SafeArrayPtr list(Names(c.names));
        EXPECT_EQ(CFbDTMQelZunRemote::GetSlotFromNameList(list.get()), c.slot) << (c.names.empty() ? "" : c.names[0]);
    }
    EXPECT_EQ(CFbDTMQelZunRemote::GetSlotFromNameList(nullptr), 255);
    SafeArrayPtr two(Names({"first", "second"}));
    EXPECT_EQ(CFbDTMQelZunRemote::GetNameListEntry(two.get(), 1), "second");
    EXPECT_EQ(CFbDTMQelZunRemote::GetNameListEntry(two.get(), 2), "");
    EXPECT_EQ(CFbDTMQelZunRemote::GetNameListEntry(nullptr, 0), "");
}

TEST_F(DtmInstanceTest, CreateDuplicateAndDelete) {
    IFdtCommunicationDescriptorPtr hart;
    ASSERT_EQ(hart.CreateInstance(CLSID_FdtCommunicationDescriptor), S_OK);
    BSTR created = nullptr;
    ASSERT_EQ(dtm->raw_CreateInstance(Context(), nullptr, hart, &created), S_OK);
    const _bstr_t id(created, false);
    EXPECT_TRUE(Store().HasInstance(id.Utf8()));
    // The HART devices below the station are named for the HART tunnel.
    EXPECT_EQ(hart->Getm_name().Utf8(), "Mirex HartTunnel");
    EXPECT_EQ(hart->Getm_category(), FDT_HART);

    Store().PutValue(id.Utf8(), "B01Device", _variant_t(short(8105)));
    BSTR copied = nullptr;
    ASSERT_EQ(dtm->raw_Duplicate(Context(), id, &copied), S_OK);
    const _bstr_t copy(copied, false);
    EXPECT_EQ(Store().Value(copy.Utf8(), "B01Device").value_or(_variant_t()).iVal, 8105);
    EXPECT_EQ(Store().LockCount(id.Utf8()), 0);

    Store().ClearJournal();
    ASSERT_EQ(dtm->raw_Delete(Context(), copy), S_OK);
    EXPECT_FALSE(Store().HasInstance(copy.Utf8()));
    const auto journal = Store().Calls().All();
    std::vector<std::string> methods;
    for (const auto& c : journal) methods.push_back(c.method);
    EXPECT_EQ(methods, (std::vector<std::string>{"LockInstance", "UnlockParameter", "Delete", "UnlockInstance"}));
    EXPECT_EQ(Store().Calls().Of("UnlockParameter")[0].names, std::vector<std::string>{"MIREX_LANGUAGE"});

    // Every failure of the frame's creation is E_FAIL; a duplication's failure is its own code.
    Store().Answer("Create", "", 1, FDT_E_DATA_FAIL);
    BSTR none = nullptr;
    EXPECT_EQ(dtm->raw_CreateInstance(Context(), nullptr, hart, &none), E_FAIL);
    EXPECT_EQ(none, nullptr);
    Store().Answer("Duplicate", "", 1, FDT_E_DATA_LOCKED);
    EXPECT_EQ(dtm->raw_Duplicate(Context(), id, &none), FDT_E_DATA_LOCKED);
    EXPECT_EQ(Store().LockCount(id.Utf8()), 0) << "the lock is released after the failure";
}

TEST_F(DtmInstanceTest, DefaultParametersAndTheirFailure) {
    ASSERT_EQ(dtm->raw_WriteDefaultParameter(Context(), Id()), S_OK);
    EXPECT_EQ(Store().Type(IdText(), "B01Device"), VT_I2);
    EXPECT_EQ(Store().LockCount(IdText()), 0);
    EXPECT_TRUE(Project().IsEmpty());
    EXPECT_FALSE(WindowVisible());

    // A failed write of the default station is the method's failure, and still unlocks.
    Store().Answer("WriteParameterInfo", "", 0, FDT_E_DATA_FAIL);
    Store().Answer("WriteList", "", 0, FDT_E_DATA_FAIL);
    Store().Answer("WriteParameter", "", 0, FDT_E_DATA_FAIL);
    EXPECT_TRUE(FAILED(dtm->raw_WriteDefaultParameter(Context(), Id())));
    EXPECT_EQ(Store().LockCount(IdText()), 0);
    EXPECT_TRUE(Project().IsEmpty());

    // The frame refuses to unlock the written instance: an error of the frame, E_FAIL.
    Store().ClearAnswers();
    Store().Answer("UnlockInstance", "", 1, FDT_E_DATA_FAIL);
    EXPECT_EQ(dtm->raw_WriteDefaultParameter(Context(), Id()), E_FAIL);
    EXPECT_TRUE(Project().IsEmpty());
}

// Verify answers for what the store holds: nothing there is no valid instance, a station
// written by the DTM is one; the project is left as it was.
TEST_F(DtmInstanceTest, VerifyChecksTheStationTheStoreHolds) {
    VARIANT_BOOL valid = VARIANT_TRUE;
    EXPECT_EQ(dtm->raw_Verify(Context(), Id(), &valid), S_OK);
    EXPECT_EQ(valid, VARIANT_FALSE);
    EXPECT_TRUE(Project().IsEmpty());

    WriteDefaultStation();
    valid = VARIANT_FALSE;
    EXPECT_EQ(dtm->raw_Verify(Context(), Id(), &valid), S_OK);
    EXPECT_EQ(valid, VARIANT_TRUE);
    EXPECT_TRUE(Project().IsEmpty());

    // A store without the comm unit's code holds no station.
    qz::testing::InstanceData data = Store().Snapshot(IdText());
    data.parameters.erase("B01Device");
    Store().Restore(IdText(), data);
    EXPECT_EQ(dtm->raw_Verify(Context(), Id(), &valid), S_OK);
    EXPECT_EQ(valid, VARIANT_FALSE);
    EXPECT_TRUE(Project().IsEmpty());
}

// The check leaves nothing behind: the bus-master set that the rebuild locks is released also
// when the rebuild fails after it, and the application keeps the context and InstanceID it held
// (those of the instance written last), not the checked instance's.
TEST_F(DtmInstanceTest, VerifyLeavesNoLockAndKeepsTheApplicationsContext) {
    const _bstr_t other = CreateInstance();
    ASSERT_EQ(dtm->raw_WriteDefaultParameter(Context(), other), S_OK);
    WriteDefaultStation();
    const IFdtContextPtr kept = app->GetFdtContext();
    ASSERT_NE(kept, nullptr);
    constexpr const char* kBusMasterSet = "FDT_BUS_MASTER_CONFIGURATION_PART";

    VARIANT_BOOL valid = VARIANT_FALSE;
    EXPECT_EQ(dtm->raw_Verify(Context(), other, &valid), S_OK);
    EXPECT_EQ(valid, VARIANT_TRUE);
    EXPECT_FALSE(Store().IsParameterLocked(other.Utf8(), kBusMasterSet));
    EXPECT_EQ(app->GetFdtContext(), kept.GetInterfacePtr());
    EXPECT_EQ(app->GetInstanceID(), CString(IdText()));

    // A module whose data the store lacks: the rebuild fails after the comm unit took the lock.
    Store().PutValue(other.Utf8(), "M03Device", _variant_t(short(1101)));
    valid = VARIANT_TRUE;
    EXPECT_EQ(dtm->raw_Verify(Context(), other, &valid), S_OK);
    EXPECT_EQ(valid, VARIANT_FALSE);
    EXPECT_FALSE(Store().IsParameterLocked(other.Utf8(), kBusMasterSet));
    EXPECT_EQ(app->GetFdtContext(), kept.GetInterfacePtr());
    EXPECT_EQ(app->GetInstanceID(), CString(IdText()));
    EXPECT_TRUE(Project().IsEmpty());
}

// Which window, connection, timers or preview each ApplicationID gives; each application is
// ended again before the next.
TEST_F(DtmInstanceTest, StartApplicationByApplicationId) {
    WriteDefaultStation();
    app->SetRunswapEnabled(TRUE);
    const struct {
        const char* what;
        LONG id;
        std::vector<std::string> names;
        bool visible;
        bool connects;
        std::vector<std::string> posted;
        int fdtApplication;
    } cases[] = {
        {"configuration, slot 7", FDT_CONFIGURATION, {"M07Ch_1"}, true, false, {"WM_COMMAND 32812"}, FDT_CONFIGURATION},
        {"configuration, comm unit", FDT_CONFIGURATION, {"B01Device"}, true, false, {"WM_COMMAND 32809"}, FDT_CONFIGURATION},
        {"configuration, no module", FDT_CONFIGURATION, {"M7"}, true, false, {}, FDT_CONFIGURATION},
        {"configuration, empty list", FDT_CONFIGURATION, {}, true, false, {}, FDT_CONFIGURATION},
        {"parameterisation",
         FDT_PARAMETERIZE | FDT_CALLED_BY_MENUE,
         {"M03Device"},
         true,
         true,
         {"WM_TIMER 2", "WM_TIMER 3", "WM_TIMER 4", "WM_COMMAND 32812"},
         FDT_PARAMETERIZE},
        {"force", FDT_FORCE, {}, true, true, {"WM_TIMER 2", "WM_TIMER 3", "WM_TIMER 4"}, FDT_FORCE},
        {"observation", FDT_OBSERVE, {"M03Device"}, true, true, {"WM_COMMAND 32773"}, FDT_OBSERVE},
        {"diagnosis", FDT_DIAGNOSIS, {}, true, true, {}, FDT_DIAGNOSIS},
        {"documentation", FDT_DOCUMENTATION, {}, true, false, {"WM_COMMAND 57609"}, FDT_DOCUMENTATION},
        {"import without a file", 0x10000, {}, false, false, {}, 0x10000},
        {"Runswap read", 0x20000, {}, false, false, {}, 0x20000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        frame->channel->ClearJournal();
        PostedToList();
        EXPECT_EQ(Start(c.id, c.names), S_OK);
        EXPECT_EQ(WindowVisible(), c.visible);
        EXPECT_EQ(PostedToList(), c.posted);
        EXPECT_EQ(app->GetFdtApplication(), c.fdtApplication);
        EXPECT_EQ(!ChannelMethods().empty() && ChannelMethods()[0] == "ConnectRequest", c.connects);
        EXPECT_EQ(Store().LockCount(IdText()), 1) << "the instance stays locked while the application runs";
        ASSERT_FALSE(Project().IsEmpty());
        CModulList* station = Project().GetNextStation(nullptr);
        ASSERT_EQ(Project().GetCount(), 1);
        // Every application but the import rebuilds the station from the store.
        if (c.id != 0x10000) {
            ASSERT_NE(station->GetHead(), nullptr);
            EXPECT_EQ(station->GetHead()->GetTyp(), 8103);
        }
        if (c.id == FDT_OBSERVE) {
            EXPECT_TRUE(Frame().GetOnline()->IsOnline(station));
            EXPECT_EQ(plat::NextTimerDueIn(), 1000) << "the status timer polls first";
        }
        if (c.visible) {
            // The tree selects the station: under a frame the title is its comm unit's TAG.
            CString title;
            Frame().GetWindowText(title);
            EXPECT_EQ(title, station->GetHead()->GetTagNo());
            EXPECT_EQ(title, "Qel-810X");
            EXPECT_EQ(Frame().GetStationDrawing().zun, FALSE);
        }

        Ui().ClearJournal();
        EXPECT_EQ(dtm->raw_ExitApplication(Context(), Id()), S_OK);
        EXPECT_TRUE(Project().IsEmpty());
        EXPECT_EQ(Store().LockCount(IdText()), 0);
        // While the end waits, observation still polls the station: the channel here holds no
        // records, so each polling read that gives up tells the frame FDT_COMM_ERROR.
        std::vector<Notification> told = Ui().Notifications();
        std::erase_if(told, [](const Notification& n) { return n.id == FDT_COMM_ERROR; });
        EXPECT_EQ(told, (std::vector<Notification>{{FDT_DTM_FINISHED, ""}}));
        MainWindow()->ShowWindow(SW_HIDE);  // the frame ends the DTM, which hides it
    }
    EXPECT_FALSE(Object().IsExitDtmDone());
}

TEST_F(DtmInstanceTest, ASecondStartOnlyRaisesTheWindowOfTheSameInstance) {
    WriteDefaultStation();
    ASSERT_EQ(Start(FDT_CONFIGURATION, {}), S_OK);
    ASSERT_TRUE(WindowVisible());
    EXPECT_EQ(Start(FDT_CONFIGURATION, {"M01Device"}), S_OK);
    SafeArrayPtr list(Names({}));
    SAFEARRAY* p = list.release();
    EXPECT_EQ(dtm->raw_StartApplication(Context(), _bstr_t("another instance"), FDT_CONFIGURATION, &p), E_FAIL);
    list.reset(p);
    EXPECT_EQ(Project().GetCount(), 1);
    EXPECT_EQ(Store().LockCount(IdText()), 1);
}

// The frame refuses the lock: it is told so in its own words, the DTM keeps running.
TEST_F(DtmInstanceTest, ALockedInstanceIsReportedAndTheDtmGoesOn) {
    WriteDefaultStation();
    Store().Answer("LockInstance", "", 1, FDT_E_DATA_LOCKED);
    EXPECT_EQ(Start(FDT_CONFIGURATION, {}), static_cast<HRESULT>(0x80043002u));
    EXPECT_EQ(Ui().Notifications(), (std::vector<Notification>{{FDT_DTM_ERROR, "Datensatz ist gesperrt"}}));
    EXPECT_EQ(trace.At(5, "StartApplikation: FEHLER HRESULT = 80043002").size(), 1u);
    EXPECT_FALSE(Object().IsExitDtmDone());
    EXPECT_FALSE(app->IsExiting());
    EXPECT_FALSE(plat::QuitPending());
    EXPECT_FALSE(WindowVisible());
    EXPECT_TRUE(Project().IsEmpty());
    // The next start works.
    EXPECT_EQ(Start(FDT_CONFIGURATION, {}), S_OK);
}

// The Runswap read without the Runswap option: the frame is told, the DTM ends.
TEST_F(DtmInstanceTest, RunswapReadWithoutRunswap) {
    WriteDefaultStation();
    app->SetRunswapEnabled(FALSE);
    EXPECT_EQ(Start(0x20000, {}), E_FAIL);
    EXPECT_EQ(Ui().Notifications(), (std::vector<Notification>{{FDT_DTM_ERROR, "StartApplikation: FEHLER Runswap nicht aktiviert\r\n"},
                                                               {FDT_DTM_EXIT, ""}}));
    EXPECT_TRUE(Object().IsExitDtmDone());
}

// An ApplicationID without a handled bit is refused and ends the DTM.
TEST_F(DtmInstanceTest, AnUnknownApplicationEndsTheDtm) {
    WriteDefaultStation();
    EXPECT_EQ(Start(0x1, {}), E_FAIL);
    EXPECT_TRUE(Object().IsExitDtmDone());
    EXPECT_TRUE(app->IsExiting());
    EXPECT_TRUE(plat::QuitPending());
    EXPECT_EQ(Store().LockCount(IdText()), 0);
    EXPECT_EQ(Ui().Notifications(), (std::vector<Notification>{{FDT_DTM_EXIT, ""}}));
    EXPECT_EQ(app->GetFdtContext(), nullptr);
}

TEST_F(DtmInstanceTest, ExitApplicationWithoutAStation) {
    WriteDefaultStation();
    Store().PutValue(IdText(), "MIREX_LANGUAGE", _variant_t(LONG(9)));
    ASSERT_EQ(dtm->raw_ExitApplication(Context(), Id()), S_OK);
    EXPECT_EQ(Store().JournalLines("UnlockInstance").size(), 1u);
    EXPECT_EQ(Ui().Notifications(), (std::vector<Notification>{{FDT_DTM_FINISHED, ""}}));
}

// ExitDTM with a null context marks the object as ended but ends nothing: the DTM still runs,
// and the frame's last Release ends it.
TEST_F(DtmInstanceTest, ExitDtmWithANullContextEndsNothingTheReleaseEndsIt) {
    EXPECT_EQ(dtm->raw_ExitDTM(nullptr), E_POINTER);
    EXPECT_TRUE(Object().IsExitDtmDone());
    EXPECT_EQ(Object().GetLife(), CFbDTMQelZunRemote::Life::Running);
    EXPECT_FALSE(plat::QuitPending());
    dtm = nullptr;
    EXPECT_EQ(trace.At(5, "FinalRelease->raw_ExitDTM").size(), 1u);
    EXPECT_TRUE(plat::QuitPending());
    EXPECT_TRUE(app->IsExiting());
}

// Released after a registration alone: the DTM ends with the empty context of the COM start,
// which has no frame to tell.
TEST_F(DtmInstanceTest, ReleaseWithoutExitDtmEndsTheDtm) {
    dtm->raw_Register();
    dtm = nullptr;
    EXPECT_EQ(trace.At(5, "FinalRelease->raw_ExitDTM").size(), 1u);
    EXPECT_EQ(trace.At(5, "raw_ExitDTM: Ende").size(), 1u);
    EXPECT_TRUE(plat::QuitPending());
    EXPECT_TRUE(app->IsExiting());
    EXPECT_TRUE(Ui().Notifications().empty());
}

// The user closes the application's window with its close box: the DTM ends as the frame's
// ExitDTM ends it (the station lets go of the device and of the bus-master set, the instance is
// unlocked, the frame hears FDT_DTM_EXIT, the message loop ends). The window stays, hidden,
// while the frame holds the object, and releasing the object ends nothing twice.
class CloseBoxTest : public DtmInstanceTest, public ::testing::WithParamInterface<LONG> {};

TEST_P(CloseBoxTest, TheCloseBoxEndsTheDtm) {
    WriteDefaultStation();
    ASSERT_EQ(Start(GetParam(), {}), S_OK);
    ASSERT_TRUE(WindowVisible());
    Ui().ClearJournal();

    MainWindow()->SendMessage(WM_CLOSE, 0, 0);
    EXPECT_EQ(Ui().Notifications(), (std::vector<Notification>{{FDT_DTM_EXIT, ""}}));
    EXPECT_TRUE(app->IsExiting());
    EXPECT_TRUE(plat::QuitPending());
    EXPECT_EQ(Store().LockCount(IdText()), 0);
    EXPECT_FALSE(Store().IsParameterLocked(IdText(), "FDT_BUS_MASTER_CONFIGURATION_PART"));
    EXPECT_FALSE(frame->channel->IsConnected());
    EXPECT_NE(MainWindow(), nullptr);
    EXPECT_FALSE(WindowVisible());

    dtm = nullptr;
    EXPECT_TRUE(trace.At(5, "FinalRelease->raw_ExitDTM").empty());
    EXPECT_EQ(Ui().Notifications().size(), 1u);
}

// The list view's ExitDTM message ends the DTM the same way.
TEST_F(DtmInstanceTest, TheListViewsExitDtmEndsTheDtm) {
    WriteDefaultStation();
    ASSERT_EQ(Start(FDT_CONFIGURATION, {}), S_OK);
    Ui().ClearJournal();
    Frame().GetRightPane()->SendMessage(ui::WM_VIEW_EXIT_DTM, 0, 0);
    EXPECT_EQ(Ui().Notifications(), (std::vector<Notification>{{FDT_DTM_EXIT, ""}}));
    EXPECT_TRUE(plat::QuitPending());
    EXPECT_EQ(Store().LockCount(IdText()), 0);
    EXPECT_FALSE(WindowVisible());
}

INSTANTIATE_TEST_SUITE_P(Applications, CloseBoxTest,
                         ::testing::Values(LONG(FDT_CONFIGURATION), LONG(FDT_PARAMETERIZE), LONG(FDT_OBSERVE)),
                         [](const ::testing::TestParamInfo<LONG>& info) {
                             return info.param == FDT_CONFIGURATION ? std::string("Configuration")
                                    : info.param == FDT_PARAMETERIZE ? std::string("Parameterisation")
                                                                     : std::string("Observation");
                         });

}  // namespace
