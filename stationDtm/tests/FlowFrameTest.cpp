// The program under the test frame: StationDtm started as the frame starts its DTM (as a COM
// server, the same wiring as main()), an instance with its default station, every application
// started by its id and closed with the main window's close box, the user's edit through the
// views stored, the station downloaded over DPV1 to the simulator and uploaded into a second
// instance, and the DTM's end.

#include <filesystem>
#include <map>
#include <utility>

#include "commUnit/CommUnitDlg.h"
#include "commUnit/SmallDialogs.h"
#include "dtm/DtmObject.h"
#include "dtm/DtmRegistration.h"
#include "platform/ui/Print.h"
#include "ui/DocumentationDlgLogic.h"
#include "ui/FileCommandIds.h"
#include "ui/ModulSelectDlg.h"
#include "model/Modul.h"
#include "stationDtm/tests/FlowTestSupport.h"
#include "testing/ComValues.h"
#include "testing/FrameFixture.h"
#include "testing/SimDpv1Device.h"
#include "ui/LeftView.h"
#include "ui/SeparatorDlg.h"

namespace flowtest {
namespace {

using qz::testing::Notification;

constexpr uint8_t kUnit = 1;

class FrameFlow : public ProgramFlow {
protected:
    void SetUp() override {
        ProgramFlow::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(StartUnderFrameOnSimulator(device, kUnit));
        id = NewInstance();
        ASSERT_EQ(dtm->raw_WriteDefaultParameter(Context(), id), S_OK);
        // Observation and diagnosis named "B01Device" (the comm unit) open its status display; the
        // applications that may change the configuration open its own dialog, as its tree item
        // does. The user closes them.
        ui.OnDialog(
            "Comm Unit Status Display:   -ACTIVE-",
            [this](plat::DialogDriver& d) {
                ++commUnitStatusShown;
                d.Close();
            },
            true);
        ui.CancelDialog(kCommUnitDialog, &commUnitDialogShown, true);
    }
    void TearDown() override {
        dtm = nullptr;
        frame.reset();
        ProgramFlow::TearDown();
    }
    IFdtContext* Context() const { return frame->context; }
    qz::testing::FakeInstanceStore& Store() const { return *frame->store; }
    _bstr_t NewInstance() { return NewFrameInstance(kUnit); }
    HRESULT StartApplication(LONG application, const std::vector<std::string>& nameList = {"B01Device"}) {
        return StartApplicationOn(id, application, nameList);
    }
    bool WindowVisible() const { return Frame() != nullptr && Frame()->IsWindowVisible(); }
    // The "Device" entries of the slots that hold a module: "M01=1101".
    std::vector<std::string> StoredModules(const _bstr_t& instance) const {
        std::vector<std::string> out;
        for (int slot = 1; slot <= 48; ++slot) {
            char name[24];
            std::snprintf(name, sizeof name, "M%02dDevice", slot);
            const auto value = Store().Value(instance.Utf8(), name);
            if (value && value->vt == VT_I2 && value->iVal != 0) out.push_back(std::string(name, 3) + "=" + std::to_string(value->iVal));
        }
        return out;
    }

    // The user inserts the first module of the first class through the tree, at the comm unit's
    // place; the "Device" entries stored afterwards.
    std::vector<std::string> InsertModuleThroughTree() {
        CModulList* station = Project().GetNextStation(nullptr);
        EXPECT_NE(station, nullptr);
        if (station == nullptr) return {};
        Select(station->GetHead());
        ui.OnDialog("List - Standard Modules", [](plat::DialogDriver& d) {
            d.Select(app::IDC_MODUL_CLASSES, 0);
            d.Select(app::IDC_MODUL_DEVICES, 0);
            d.Click(IDOK);
        });
        ui.OnDialog("Selection", [](plat::DialogDriver& d) { d.Click(IDOK); });
        Tree()->SendMessage(WM_COMMAND, ui::ID_FILE_INSERT_MODUL, 0);
        Pump();
        return StoredModules(id);
    }
    std::string StoredText(const char* name) const {
        const auto value = Store().Value(id.Utf8(), name);
        return value && value->vt == VT_BSTR ? std::string(_bstr_t(value->bstrVal).Utf8()) : std::string("-");
    }

    static bool OpensModulData(LONG application) {
        return application == FDT_CONFIGURATION || application == FDT_PARAMETERIZE || application == FDT_FORCE;
    }

    static constexpr const char* kCommUnitDialog = "Comm Unit Qel-8103";
    qz::testing::InterruptingSimDevice device{sim, kUnit};
    _bstr_t id;
    int commUnitStatusShown = 0;
    int commUnitDialogShown = 0;
};

// Each application the frame starts shows the main window. Its close box ends the DTM as the
// user's way out (the UI's ExitDTM): the window goes, the frame hears FDT_DTM_EXIT and the
// process ends. A close in the module-data window first goes back to the main menu.
class CloseBoxFlow : public FrameFlow, public ::testing::WithParamInterface<FdtApplicationID> {};

TEST_P(CloseBoxFlow, TheApplicationStartsAndItsCloseBoxEndsTheDtm) {
    ASSERT_EQ(StartApplication(GetParam()), S_OK);
    ASSERT_TRUE(WindowVisible());
    EXPECT_EQ(commUnitDialogShown, OpensModulData(GetParam()) ? 1 : 0);
    frame->ui->ClearJournal();
    for (int press = 0; press < 2 && WindowVisible(); ++press) {
        Frame()->SendMessage(WM_CLOSE, 0, 0);
        Pump();
    }
    EXPECT_FALSE(WindowVisible());
    EXPECT_EQ(frame->ui->Notifications(), (std::vector<Notification>{{FDT_DTM_EXIT, ""}}));
    EXPECT_TRUE(plat::QuitPending()) << "the DTM's process ends";
    EXPECT_EQ(Store().LockCount(id.Utf8()), 0);
    EXPECT_TRUE(ui.unexpected.empty()) << ::testing::PrintToString(ui.unexpected);
}

// The menu bar's popups of both menus as the application the frame started left them: each group
// of applications gets its own cut (documentation only keeps all but the removals of every mode).
TEST_P(CloseBoxFlow, TheMenusAreCutToTheApplicationsGroup) {
    using Titles = std::vector<std::string>;
    struct Menus {
        Titles main, modulData;
    };
    const Menus configuration{{"&File", "&Module data", "&Options", "&?"},
                              {"&File", "&Configuration", "&Options", "&?"}};
    const Menus parameterize{{"&File", "&Module data", "&Options", "&?"},
                             {"&File", "&Online", "&Configuration", "&Options", "&?"}};
    const Menus observe{{"&File", "&Module data", "&Options", "&?"},
                        {"&File", "&Online", "&Configuration", "&Options", "&?"}};
    const Menus documentation{{"&File", "&Connection", "&Diagnostics", "&Module data", "&Options", "&?"},
                              {"&File", "De&vice", "&Online", "&Configuration", "&Specials", "&Options", "&?"}};
    const std::map<FdtApplicationID, const Menus*> expected = {
        {FDT_CONFIGURATION, &configuration}, {FDT_PARAMETERIZE, &parameterize}, {FDT_FORCE, &parameterize},
        {FDT_OBSERVE, &observe},             {FDT_DIAGNOSIS, &observe},         {FDT_DOCUMENTATION, &documentation}};
    ASSERT_EQ(StartApplication(GetParam()), S_OK);
    ASSERT_TRUE(WindowVisible());
    const Menus& menus = *expected.at(GetParam());
    EXPECT_EQ(MenuBar(*Frame()->GetMainMenu()), menus.main);
    EXPECT_EQ(MenuBar(*Frame()->GetModulDataMenu()), menus.modulData);
    // The applications that start in the module-data window show its menu.
    EXPECT_EQ(Frame()->GetMenu(), OpensModulData(GetParam()) ? Frame()->GetModulDataMenu() : Frame()->GetMainMenu());
}

INSTANTIATE_TEST_SUITE_P(Applications, CloseBoxFlow,
                         ::testing::Values(FDT_CONFIGURATION, FDT_PARAMETERIZE, FDT_DIAGNOSIS, FDT_OBSERVE,
                                           FDT_DOCUMENTATION, FDT_FORCE),
                         [](const ::testing::TestParamInfo<FdtApplicationID>& info) {
                             return "Application" + std::to_string(int(info.param));
                         });

TEST_F(FrameFlow, EditStoreDownloadUploadExit) {
    // Configuration: the user inserts a module at slot 1 through the tree; it goes into the store.
    ASSERT_EQ(StartApplication(FDT_CONFIGURATION), S_OK);
    const std::vector<std::string> stored = InsertModuleThroughTree();
    ASSERT_EQ(stored.size(), 1u) << ::testing::PrintToString(ui.events);
    ASSERT_EQ(dtm->raw_ExitApplication(Context(), id), S_OK);
    // The window stays after the application until the frame takes it away; transfers wait
    // for that.
    Frame()->ShowWindow(SW_HIDE);

    // Download: the device image takes the stored station.
    SAFEARRAY* n = nullptr;
    SAFEARRAY* v = nullptr;
    ASSERT_EQ(dtm->raw_DownloadAllParameters(Context(), id, &n, &v), S_OK);
    SafeArrayDestroy(std::exchange(n, nullptr));
    SafeArrayDestroy(std::exchange(v, nullptr));
    const int slot = std::stoi(stored[0].substr(1, 2));
    ASSERT_TRUE(sim.GetRecord(kUnit, slot, 0).has_value());

    // Upload into a second instance: the same modules in its store.
    const _bstr_t second = NewInstance();
    ASSERT_EQ(dtm->raw_UploadAllParameters(Context(), second, &n, &v), S_OK);
    SafeArrayDestroy(std::exchange(n, nullptr));
    SafeArrayDestroy(std::exchange(v, nullptr));
    EXPECT_EQ(StoredModules(second), stored);

    // The end of the DTM.
    frame->ui->ClearJournal();
    EXPECT_EQ(dtm->raw_ExitDTM(Context()), S_OK);
    EXPECT_EQ(frame->ui->Notifications(), (std::vector<Notification>{{FDT_DTM_EXIT, ""}}));
    EXPECT_EQ(Store().LockCount(id.Utf8()), 0);
    EXPECT_TRUE(ui.unexpected.empty()) << ::testing::PrintToString(ui.unexpected);
}

// The frame's station text import: the file the frame names is read into the station with the
// frame's separator, as the user's import through the menu reads it.
TEST_F(FrameFlow, TheStationTextImportReadsTheFileTheFrameNames) {
    ASSERT_EQ(StartApplication(FDT_CONFIGURATION), S_OK);
    ASSERT_EQ(InsertModuleThroughTree().size(), 1u);
    CModulList* station = Project().GetNextStation(nullptr);
    ASSERT_NE(station, nullptr);
    const std::vector<std::string> exported = Layout(*station);
    ASSERT_EQ(exported.size(), 2u);
    // Exported with the frame's separator, TAB, which the separator dialog offers.
    ui.OnDialog("Export / Import", [](plat::DialogDriver& d) {
        EXPECT_EQ(d.Text(ui::IDC_SEPARATOR), "TAB");
        d.Click(IDOK);
    });
    ui.OnFile([&](plat::FileDialogDriver& f) { f.Answer(Path("frame.txt").c_str()); });
    Command(ui::ID_FILE_EXPORT_STATION);
    ASSERT_TRUE(std::filesystem::exists(Path("frame.txt")));
    ui.AnswerBox("Are you sure you want to delete the module?", IDYES);
    Select(station->GetTail());
    Tree()->SendMessage(WM_COMMAND, ui::ID_FILE_DELETE, 0);
    Pump();
    ASSERT_EQ(Layout(*station).size(), 1u) << ::testing::PrintToString(ui.events);
    ASSERT_EQ(dtm->raw_ExitApplication(Context(), id), S_OK);

    Frame()->ShowWindow(SW_HIDE);  // the frame takes the window away after the application

    ASSERT_EQ(StartApplication(app::kAppImportStation, {Path("frame.txt")}), S_OK);
    station = Project().GetNextStation(nullptr);
    ASSERT_NE(station, nullptr) << Project().GetCount() << ::testing::PrintToString(ui.events);
    EXPECT_EQ(Layout(*station), exported);
    EXPECT_TRUE(ui.unexpected.empty()) << ::testing::PrintToString(ui.unexpected);
}

// The frame ends the application while the status poll (timer 2) waits for its read: the call is
// refused and the polled station stays whole; once the poll is over the frame's next
// ExitApplication ends the application.
TEST_F(FrameFlow, ExitApplicationDuringAPollLeavesThePolledStationWhole) {
    ASSERT_EQ(StartApplication(FDT_OBSERVE), S_OK);
    CModulList* station = Project().GetNextStation(nullptr);
    ASSERT_NE(station, nullptr);
    HRESULT during = S_OK;
    int modulesDuring = -1;
    device.duringAccess = [&] {
        during = dtm->raw_ExitApplication(Context(), id);
        modulesDuring = Project().GetNextStation(nullptr) == station ? station->GetCount() : -1;
    };
    Frame()->SendMessage(WM_TIMER, 2, 0);
    EXPECT_EQ(during, E_ABORT);
    EXPECT_GT(modulesDuring, 0) << "the polled station is whole";
    ASSERT_EQ(Project().GetCount(), 1);
    EXPECT_EQ(station->GetOnlineState(), CModulList::kOnline);

    const size_t told = frame->ui->Notifications().size();
    EXPECT_EQ(dtm->raw_ExitApplication(Context(), id), S_OK);
    EXPECT_TRUE(Project().IsEmpty());
    const std::vector<Notification> notifications = frame->ui->Notifications();
    ASSERT_EQ(notifications.size(), told + 1);
    EXPECT_EQ(notifications.back(), (Notification{FDT_DTM_FINISHED, ""}));
}

// Configuration of the comm unit the frame names ("B01Device") opens the comm unit's own dialog,
// as its item in the tree does; what the user changes there goes into the frame's store.
TEST_F(FrameFlow, ConfigurationOfTheCommUnitOpensItsDialog) {
    ui.OnDialog(kCommUnitDialog, [this](plat::DialogDriver& d) {
        ++commUnitDialogShown;
        d.SetText(commUnit::IDC_CU_TAG, "FRAME-UNIT");
        d.Click(IDOK);
    });
    ASSERT_EQ(StartApplication(FDT_CONFIGURATION, {"B01Device"}), S_OK);
    Pump();
    EXPECT_EQ(commUnitDialogShown, 1);
    EXPECT_EQ(StoredText("B01TagNo"), "FRAME-UNIT");
    EXPECT_TRUE(ui.unexpected.empty()) << ::testing::PrintToString(ui.unexpected);
}

// "&Edit station" under a frame: the comm unit of an offline station selected in the tree, an
// application that may change the configuration (configuration, parameterize, force) and the
// station's data not locked. The online applications connect the station, so there the command
// waits until the station is offline again; they open the status display of the named comm unit.
class EditStationFlow : public FrameFlow, public ::testing::WithParamInterface<std::pair<FdtApplicationID, bool>> {};

TEST_P(EditStationFlow, EditStationFollowsTheApplicationAndTheLock) {
    const auto [application, mayEdit] = GetParam();
    const bool online = application == FDT_OBSERVE || application == FDT_DIAGNOSIS;
    ASSERT_EQ(StartApplication(application), S_OK);
    EXPECT_EQ(commUnitStatusShown, online ? 1 : 0);
    EXPECT_EQ(commUnitDialogShown, OpensModulData(application) ? 1 : 0);
    CModulList* station = Project().GetNextStation(nullptr);
    ASSERT_NE(station, nullptr);
    Select(station->GetHead());
    const bool offline = station->GetOnlineState() == CModulList::kOffline;
    EXPECT_EQ(offline, application == FDT_CONFIGURATION || application == FDT_DOCUMENTATION);
    EXPECT_EQ(Enabled(ui::ID_FILE_EDIT_STATION), mayEdit && offline);
    station->SetOnlineState(CModulList::kOffline);
    EXPECT_EQ(Enabled(ui::ID_FILE_EDIT_STATION), mayEdit);
    if (mayEdit) {
        bool shown = false;
        ui.OnDialog("System Configuration", [&](plat::DialogDriver& d) {
            shown = true;
            d.Click(IDCANCEL);
        });
        Command(ui::ID_FILE_EDIT_STATION);
        EXPECT_TRUE(shown);
        station->AddDataLocked(1);
        EXPECT_FALSE(Enabled(ui::ID_FILE_EDIT_STATION)) << "the station's data locked";
    }
    EXPECT_TRUE(ui.unexpected.empty()) << ::testing::PrintToString(ui.unexpected);
}

INSTANTIATE_TEST_SUITE_P(Applications, EditStationFlow,
                         ::testing::Values(std::pair{FDT_CONFIGURATION, true}, std::pair{FDT_PARAMETERIZE, true},
                                           std::pair{FDT_FORCE, true}, std::pair{FDT_DIAGNOSIS, false},
                                           std::pair{FDT_OBSERVE, false}, std::pair{FDT_DOCUMENTATION, false}),
                         [](const ::testing::TestParamInfo<std::pair<FdtApplicationID, bool>>& info) {
                             return "Application" + std::to_string(int(info.param.first));
                         });

// "&Observation refresh rate" under a frame edits the polling intervals of frame operation; the
// stand-alone ones stay, and the polling takes the new ones.
TEST_F(FrameFlow, ObservationRefreshRateEditsTheIntervalsOfFrameOperation) {
    ASSERT_EQ(StartApplication(FDT_CONFIGURATION), S_OK);
    CAppSettings& settings = App().GetSettings();
    settings.m_nTimerSaId = 3000;
    settings.m_nTimerSaStatus = 2000;
    settings.m_nTimerDtmId = 10000;
    settings.m_nTimerDtmStatus = 5000;
    ASSERT_TRUE(Enabled(32929));
    ui.OnDialog("Online polling time set", [](plat::DialogDriver& d) {
        EXPECT_EQ(d.Text(commUnit::IDC_POLL_CHANNELS), "5");
        EXPECT_EQ(d.Text(commUnit::IDC_POLL_MODULE), "10");
        d.Click(commUnit::IDC_POLL_USER);
        d.SetText(commUnit::IDC_POLL_CHANNELS, "4");
        d.SetText(commUnit::IDC_POLL_MODULE, "7");
        d.Click(IDOK);
    });
    Command(32929);
    EXPECT_EQ(settings.m_nTimerDtmId, 7000);
    EXPECT_EQ(settings.m_nTimerDtmStatus, 4000);
    EXPECT_EQ(settings.m_nTimerSaId, 3000) << "the stand-alone intervals stay";
    EXPECT_EQ(settings.m_nTimerSaStatus, 2000);
    EXPECT_EQ(Frame()->GetPollSettings().dtmIdMs, 7000u);
    EXPECT_EQ(Frame()->GetPollSettings().dtmStatusMs, 4000u);
    EXPECT_TRUE(ui.unexpected.empty()) << ::testing::PrintToString(ui.unexpected);
}

// Print preview under a frame opens the documentation dialog first: "&Done" writes what it changed
// into the frame's store and the preview shows; Cancel writes nothing and shows no preview.
TEST_F(FrameFlow, TheDocumentationDialogsChangesGoIntoTheStoreBeforeThePreview) {
    ASSERT_EQ(StartApplication(FDT_CONFIGURATION), S_OK);
    ASSERT_EQ(InsertModuleThroughTree().size(), 1u);
    Frame()->SetActiveView(List());
    const std::string before = StoredText("B01Project Name");
    ui.OnDialog("Documentation", [](plat::DialogDriver& d) {
        d.SetText(ui::IDC_DOC_PROJECT, "Plant 9");
        d.Click(IDCANCEL);
    });
    Command(ID_FILE_PRINT_PREVIEW);
    EXPECT_EQ(StoredText("B01Project Name"), before);
    EXPECT_EQ(plat::PreviewPageCount(), 0);

    ui.OnDialog("Documentation", [](plat::DialogDriver& d) {
        d.SetText(ui::IDC_DOC_PROJECT, "Plant 9");
        d.Click(IDOK);
    });
    Command(ID_FILE_PRINT_PREVIEW);
    EXPECT_EQ(StoredText("B01Project Name"), "Plant 9");
    EXPECT_GT(plat::PreviewPageCount(), 0);
    plat::ClosePreview();
    EXPECT_TRUE(ui.unexpected.empty()) << ::testing::PrintToString(ui.unexpected);
}

}  // namespace
}  // namespace flowtest
