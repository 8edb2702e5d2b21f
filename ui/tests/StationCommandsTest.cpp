// The station commands of the list view: "New station" through the create comm unit dialog,
// opening and saving station files with their prompts, deleting, and module files.

#include <filesystem>
#include <memory>
#include <vector>

#include "app/Startup.h"
#include "model/StationFile.h"
#include "platform/ui/Print.h"
#include "testing/ComValues.h"
#include "testing/FrameFixture.h"
#include "testing/platform/QtTestEnvironment.h"
#include "ui/CreateCommUnitDlg.h"
#include "ui/tests/FileCommandsTestSupport.h"
#include "ui/tests/PrintTestSupport.h"

namespace filecmdtest {
namespace {

// ---- new station ------------------------------------------------------------------------------

struct NewStationCase {
    // Row to pick in the dialog's list; it also gives the test its name.
    int row;
    int typeCode;
    bool zun;
    // The two modes build on each other in the table: no row has fw6 without fw5.
    bool fw5;
    bool fw6;
};

// Adds only the table row to the common fixture; each row runs as a test with a fresh project.
class NewStationTest : public FileCommandsTest, public ::testing::WithParamInterface<NewStationCase> {};

TEST_P(NewStationTest, TheRowNamesTheCommUnitAndItsFirmwareMode) {
    const NewStationCase c = GetParam();
    AddStation(1, "FIRST");  // takes address 1
    // The dialog is modal and runs inside Command, so its handler must be added first. For the
    // same reason the references it captures are still valid when it runs.
    ui.OnDialog([&](plat::DialogDriver& d) {
        EXPECT_EQ(d.Caption(), CString("Create Comm Unit"));
        // Row 2, the 8105, is preselected; confirming at once therefore creates that type.
        EXPECT_EQ(d.Selection(ui::IDC_COMM_UNIT_KINDS), 2);
        d.Select(ui::IDC_COMM_UNIT_KINDS, c.row);
        d.Click(IDOK);
    });
    Command(ui::ID_FILE_NEW_STATION);

    ASSERT_EQ(Project().GetCount(), 2);
    // The new station is put at the head of the project, before "FIRST", so GetHead finds it.
    CModulList* station = static_cast<CStation*>(Project().GetHead())->GetModulList();
    ASSERT_EQ(station->GetCount(), 1);
    EXPECT_EQ(station->GetCommUnit()->GetTyp(), c.typeCode);
    // BOOL is an integer in which any value but 0 means true, so it is turned into a bool before
    // the comparison.
    EXPECT_EQ(station->GetCommUnit()->IsZun() != FALSE, c.zun);
    EXPECT_EQ(station->IsFw5Mode() != FALSE, c.fw5);
    EXPECT_EQ(station->IsFw6Mode() != FALSE, c.fw6);
    EXPECT_EQ(station->GetServiceBusAddress(), 2) << "the lowest free address";
    // The one new address has to arrive in three places: the station's service-bus address, the
    // comm unit's own address and the unit address.
    EXPECT_EQ(station->GetCommUnit()->GetPcBusAddress(), 2);
    EXPECT_EQ(station->GetUnitAddress(), 2);
    EXPECT_FALSE(station->IsConfigChanged());
    ASSERT_EQ(dialogs.stations.size(), 1u) << "the comm unit's dialog opens for the new station";
    EXPECT_EQ(dialogs.stations[0], station);
    EXPECT_EQ(frame->GetActiveModulList(), station) << "the tree selects the new station";
}

// The second five rows repeat the first five for the Zun line, with type codes higher by 100, such
// as 8103 and 8203. Rows 0 and 1 share type 8103 and differ only in the firmware mode, as do rows
// 5 and 6 with 8203, so the type alone does not tell which row was chosen.
INSTANTIATE_TEST_SUITE_P(Rows, NewStationTest,
                         ::testing::Values(NewStationCase{0, 8103, false, false, false},
                                           NewStationCase{1, 8103, false, true, false},
                                           NewStationCase{2, 8105, false, true, true},
                                           NewStationCase{3, 8107, false, true, true},
                                           NewStationCase{4, 8111, false, true, true},
                                           NewStationCase{5, 8203, true, false, false},
                                           NewStationCase{6, 8203, true, true, false},
                                           NewStationCase{7, 8205, true, true, true},
                                           NewStationCase{8, 8207, true, true, true},
                                           NewStationCase{9, 8211, true, true, true}),
                         [](const ::testing::TestParamInfo<NewStationCase>& info) {
                             // googletest accepts only letters, digits and underscores in these
                             // names and needs each to be different, so the row number is used.
                             return "Row" + std::to_string(info.param.row);
                         });

TEST_F(FileCommandsTest, TheCreateDialogListsTheTenKindsAndEndsOnADoubleClick) {
    ui.OnDialog([&](plat::DialogDriver& d) {
        const std::vector<CString> rows = d.Items(ui::IDC_COMM_UNIT_KINDS);
        ASSERT_EQ(rows.size(), 10u);
        // The tabs separate the columns; the heading text is laid out with tabs too.
        EXPECT_EQ(rows[0], CString("Qel\tH 8103\t\t4.xx\t\tRunswap >= 4.3X"));
        EXPECT_EQ(rows[8], CString("Zun\tH 8207\t\t7.xx\t\tMODBUS mit bin. + ana. multi channel"));
        EXPECT_EQ(d.Text(ui::IDC_COMM_UNIT_HEADS), CString("Qel/Zun\tType\t\tFirmware\tDescription"));
        EXPECT_TRUE(d.Screenshot((qz::testing::TestOutputDir("ui") / "CreateCommUnitDlg.png").string()));
        // The double click alone both picks row 9 and closes the dialog; no OK follows. The 8211
        // checked below is that row's type.
        d.DoubleClick(ui::IDC_COMM_UNIT_KINDS, 9);
    });
    Command(ui::ID_FILE_NEW_STATION);
    ASSERT_EQ(Project().GetCount(), 1);
    EXPECT_EQ(static_cast<CStation*>(Project().GetHead())->GetModulList()->GetCommUnit()->GetTyp(), 8211);
}

// Cancel comes first, on an empty project. That the station made afterwards gets address 1 shows
// that the cancelled attempt used up no address.
TEST_F(FileCommandsTest, ConfirmingAtOnceCreates8105AndCancelCreatesNothing) {
    ui.OnDialog([](plat::DialogDriver& d) { d.Click(IDCANCEL); });
    Command(ui::ID_FILE_NEW_STATION);
    EXPECT_EQ(Project().GetCount(), 0);
    EXPECT_TRUE(dialogs.stations.empty());

    ui.OnDialog([](plat::DialogDriver& d) { d.Click(IDOK); });
    Command(ui::ID_FILE_NEW_STATION);
    ASSERT_EQ(Project().GetCount(), 1);
    EXPECT_EQ(static_cast<CStation*>(Project().GetHead())->GetModulList()->GetCommUnit()->GetTyp(), 8105);
    EXPECT_EQ(static_cast<CStation*>(Project().GetHead())->GetModulList()->GetServiceBusAddress(), 1);
}

// ---- open and save -------------------------------------------------------------------------------

TEST_F(FileCommandsTest, OpenAsksToSaveFirstAndACancelledSaveStopsIt) {
    CModulList* station = AddStation(3, "OLD");
    SelectFirstStation();
    station->SetUnsaved();
    // The answers are lined up in the order the windows appear: first the question about the
    // unsaved station, then the save dialog that Yes leads to.
    ExpectBox("has not been saved", IDYES);
    ui.OnFileDialog([](plat::FileDialogDriver& f) {
        EXPECT_FALSE(f.Request().open) << "the save dialog";
        EXPECT_EQ(f.Request().fileName, CString("*.rsx"));
        f.Cancel();
    });
    Command(ui::ID_FILE_OPEN_STATION);
    // The two events are the question and the save dialog. An open dialog would be a third.
    EXPECT_EQ(ui.Events().size(), 2u) << "no open dialog follows";
    // Describe gives one text per module as type/slot/tag, so "8105/0/OLD" is the comm unit in
    // slot 0 and "1101/1/" a module in slot 1 without a tag.
    EXPECT_EQ(Describe(*station), (std::vector<std::string>{"8105/0/OLD", "1101/1/"}));
}

// The command's state follows the tree selection: it is enabled on the comm unit and on a module,
// disabled on the root. Sending the command while it is disabled must have no effect at all, not
// even a message.
TEST_F(FileCommandsTest, OpenStationFileNeedsAModuleOrChannelInTheTree) {
    CModulList* station = AddStation(3, "OLD");
    SelectFirstStation();
    EXPECT_TRUE(plat::QueryCommandState(list, ui::ID_FILE_OPEN_STATION).enabled) << "the comm unit selected";
    CTreeCtrl& ctrl = tree->GetTreeCtrl();
    ctrl.SelectItem(ctrl.GetRootItem());
    EXPECT_FALSE(plat::QueryCommandState(list, ui::ID_FILE_OPEN_STATION).enabled) << "the root selected";
    Command(ui::ID_FILE_OPEN_STATION);  // no dialog, no message: the command is dropped
    EXPECT_TRUE(ui.Events().empty());
    EXPECT_EQ(Describe(*station), (std::vector<std::string>{"8105/0/OLD", "1101/1/"}));
    ctrl.SelectItem(tree->FindItemOfObject(station->GetTail()));
    EXPECT_TRUE(plat::QueryCommandState(list, ui::ID_FILE_OPEN_STATION).enabled) << "a module selected";
}

// The file is saved from a station at address 4 and opened into one at address 3. Tag, modules and
// service-bus address come from the file, while the unit address 3 belongs to the receiving
// station and stays. A maintainer must not treat the two addresses as one.
TEST_F(FileCommandsTest, OpeningPlantRsxNamesTheStationPlantAndReplacesItsModules) {
    CModulList* source = AddStation(4, "PLANT", {{1, 1101}, {2, 3101}});
    ASSERT_TRUE(source->SaveStationFile(Path("plant.rsx").c_str()));
    // The source is dropped once its file exists, so the station added next is the only one and
    // the one selected.
    DropStation(source);
    CModulList* station = AddStation(3, "OLD", {{5, 1102}});
    SelectFirstStation();

    ui.OnFileDialog([&](plat::FileDialogDriver& f) {
        EXPECT_TRUE(f.Request().open);
        EXPECT_EQ(f.Request().defaultExt, CString("rsx"));
        EXPECT_EQ(f.Request().fileName, CString("*.rsx"));
        f.Answer(Path("plant.rsx").c_str());
    });
    Command(ui::ID_FILE_OPEN_STATION);
    // The station takes the file's name without folder and extension.
    EXPECT_EQ(station->GetFileName(), CString("plant"));
    EXPECT_EQ(Describe(*station), (std::vector<std::string>{"8105/0/PLANT", "1101/1/", "3101/2/"}));
    EXPECT_EQ(station->GetUnitAddress(), 3) << "the station keeps its unit address";
    EXPECT_EQ(station->GetServiceBusAddress(), 4);
    EXPECT_NE(tree->FindItemOfObject(station->GetCommUnit()), nullptr) << "the tree shows the loaded comm unit";
    EXPECT_EQ(list->GetRecentFiles().Get(0), CString(Path("plant.rsx").c_str()));
}

TEST_F(FileCommandsTest, AFailedOpenLeavesTheStationAndItsTreeItem) {
    CModulList* station = AddStation(3, "OLD");
    SelectFirstStation();
    // The pointer is kept to prove that the comm unit is the very same object afterwards, not an
    // equal one built again.
    CModul0* unit = station->GetCommUnit();
    // The file announces 99999 modules and contains none, so it can be opened but not loaded. The
    // missing file further down fails one step earlier, with a different message.
    qz::testing::WriteBytes(Path("bad.rsx"), "[INFORMATION]\r\nNumber of Modules=99999\r\n");
    ui.AnswerFileDialog(Path("bad.rsx").c_str());
    ExpectBox("Error detected in the file", IDOK);
    Command(ui::ID_FILE_OPEN_STATION);
    EXPECT_EQ(Describe(*station), (std::vector<std::string>{"8105/0/OLD", "1101/1/"}));
    EXPECT_EQ(station->GetCommUnit(), unit);
    EXPECT_NE(tree->FindItemOfObject(unit), nullptr);
    // Only a file that was really loaded may enter the list of recent files.
    EXPECT_EQ(list->GetRecentFiles().GetCount(), 0);

    ui.AnswerFileDialog(Path("missing.rsx").c_str());
    ExpectBox("could not be opened", IDOK);
    Command(ui::ID_FILE_OPEN_STATION);
    EXPECT_EQ(station->GetCommUnit(), unit);
    EXPECT_NE(tree->FindItemOfObject(unit), nullptr);
}

// Both comm units of a redundant pair are in slot 0. Each old code 8101 is loaded as 8101 + 2 =
// 8103, so both the head and the module at index 1 are checked.
TEST_F(FileCommandsTest, ARedundantPairOfOldCodesIsRaisedByTwo) {
    const std::string file =
        "[INFORMATION]\r\nNumber of Modules=2\r\nRedundancy=1\r\n"
        "[MODUL1]\r\nDevice=8101\r\nSlot=0\r\n[MODUL2]\r\nDevice=8101\r\nSlot=0\r\n";
    qz::testing::WriteBytes(Path("pair.rsx"), file);
    CModulList* station = AddStation(3, "OLD");
    SelectFirstStation();
    ui.AnswerFileDialog(Path("pair.rsx").c_str());
    ExpectBoxes({{"backplane type", IDOK}, {"backplane type", IDOK}});  // the file lacks the comm units' keys
    Command(ui::ID_FILE_OPEN_STATION);
    ASSERT_EQ(station->GetCount(), 2);
    EXPECT_EQ(station->GetHead()->GetTyp(), 8103);
    EXPECT_EQ(station->GetAt(station->FindIndex(1))->GetTyp(), 8103);
    // The view takes over the redundancy written in the file.
    EXPECT_EQ(list->GetRedundancy(), 1);
}

// The printout is of the station printed: its product line in the device column and the title
// block, its redundancy in whether the parameter pages show its modules, whatever station file
// was opened last. The view's print job runs as the preview runs it, onto the recording back end.
TEST_F(FileCommandsTest, ThePrintoutIsOfTheStationPrintedNotOfTheFileOpenedLast) {
    // A redundant pair of the Qel line, and a Zun station of one unit.
    qz::testing::WriteBytes(Path("pair.rsx"), "[INFORMATION]\r\nNumber of Modules=2\r\nRedundancy=1\r\n"
                                              "[MODUL1]\r\nDevice=8101\r\nSlot=0\r\n[MODUL2]\r\nDevice=8101\r\nSlot=0\r\n");
    // The Zun file is made by saving a real station, which is then removed so that the loop starts
    // with an empty project.
    ASSERT_TRUE(AddStation(7, "ZUN-FILE", {{1, 1201}}, 8205)->SaveStationFile(Path("zun.rsx").c_str()));
    DropStation(static_cast<CStation*>(Project().GetHead())->GetModulList());
    const struct Case {
        const char* file;  // opened into a station of its own first
        // One message for each comm unit in the file: two for the pair, one for the single
        // station.
        Boxes boxes;
        // The station printed is of the other product line than the file opened before it. If the
        // printout used anything left over from the file, the prefix in the device column and
        // title block would be the wrong one.
        int printedCode;  // then this station is printed
        int modulCode;
        const char* device;
        const char* title;
    } cases[] = {
        {"pair.rsx", {{"backplane type", IDOK}, {"backplane type", IDOK}}, 8205, 1201, "Zun-1201", "Zun-8205"},
        {"zun.rsx", {{"backplane type", IDOK}}, 8105, 1101, "Qel-1101", "Qel-8105"},
    };
    // Runs on through both rounds, because the stations of the first round are still in the
    // project when the second adds its own.
    int address = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        AddStation(address++, "LOADED");
        SelectFirstStation();
        ui.AnswerFileDialog(Path(c.file).c_str());
        ExpectBoxes(c.boxes);
        Command(ui::ID_FILE_OPEN_STATION);
        // All messages of the opening must have been used up here, so that none is left waiting
        // when the printing starts.
        ASSERT_EQ(ui.PendingHandlers(), 0u);
        const CModulList* printed = AddStation(address++, "PRINTED", {{1, c.modulCode}}, c.printedCode);
        SelectFirstStation();
        // The number of wiring pages. As the vector of pages counts from 0, this is also the index
        // of the parameter page: with one wiring page, pages[0] is the wiring and pages[1] the
        // parameters.
        const size_t rows = size_t(CStationPrint::CountWiringPages(printed));

        CPrintInfo info;
        info.m_bPreview = TRUE;  // no dialog
        ASSERT_TRUE(list->OnPreparePrinting(&info));
        ASSERT_EQ(info.GetToPage(), rows + 1) << "the wiring pages, one parameter page";
        // Every page is recorded on its own device context, so that the texts of different pages
        // in the same rectangle do not mix.
        std::vector<std::unique_ptr<qz::testing::PrintDc>> pages;
        // The calls keep the order of the framework's print job: begin once, then for each page
        // prepare the device context and print, then end once. The current page has to be set
        // before OnPrepareDC, since the page number reaches the view only through the print info.
        list->OnBeginPrinting(nullptr, &info);
        for (UINT page = info.GetFromPage(); page <= info.GetToPage(); ++page) {
            auto out = std::make_unique<qz::testing::PrintDc>();
            out->dc.SetPrinting(true);
            info.m_nCurPage = page;
            list->OnPrepareDC(&out->dc, &info);
            list->OnPrint(&out->dc, &info);
            pages.push_back(std::move(out));
        }
        list->OnEndPrinting(nullptr, &info);
        // The device column of slot 1 and the title block's device.
        EXPECT_EQ(pages[0]->StringsIn(480, -340, 620, -590), std::vector<std::string>{c.device});
        EXPECT_EQ(pages[0]->StringsIn(390, -2440, 710, -2490), std::vector<std::string>{c.title});
        // The title block is in the same place on both kinds of page, so the same rectangle is
        // read again on the parameter page.
        EXPECT_EQ(pages[rows]->StringsIn(390, -2440, 710, -2490), std::vector<std::string>{c.title});
        EXPECT_TRUE(pages[rows]->Has("A1  Ch 0")) << "the module's rows on its parameter page";
    }
}

// Makes the round trip through a station file for the tests below, which then look at the
// application's settings. Runswap is off when the file is opened, and the source station must not
// be used once the helper has dropped it.
class ReopenTest : public FileCommandsTest {
protected:
    // Saves the source station to the file, drops it, and opens the file into another station.
    void OpenIntoAnotherStation(CModulList* source, const std::string& name, const Boxes& boxes) {
        // A failed assertion leaves only this helper; the calling test goes on with its own
        // checks.
        ASSERT_TRUE(source->SaveStationFile(Path(name).c_str()));
        // Switched off before the opening, so that a test can tell whether the file's contents
        // brought it back on.
        app->SetRunswapEnabled(FALSE);
        DropStation(source);
        AddStation(3, "OLD");
        SelectFirstStation();
        ui.AnswerFileDialog(Path(name).c_str());
        ExpectBoxes(boxes);
        Command(ui::ID_FILE_OPEN_STATION);
    }
};

// Runswap is on while the mark is set, and the helper then turns it off. The mark travels in the
// file, so opening it has to ask, and the Yes has to switch Runswap on again.
TEST_F(ReopenTest, RunswapMarksAskToSwitchRunswapOn) {
    app->SetRunswapEnabled(TRUE);
    CModulList* source = AddStation(4, "MARKED");
    source->GetTail()->SetRunswapDeleteBit(1, 0);
    // Makes sure that the mark was really set; otherwise the opening would have nothing to ask
    // about.
    ASSERT_TRUE(source->HasRunswapMarks());
    OpenIntoAnotherStation(source, "marked.rsx", {{"Runswap relevant modifications", IDYES}});
    EXPECT_TRUE(app->IsRunswapEnabled());
}

// A stand-in that is a multi-channel output module.
class CMultiChannelOutput : public CStandInModul {
public:
    CMultiChannelOutput() : CStandInModul(model::ModulClass::BinOutA) {}
    BOOL IsMultiChannelOutput() const override { return TRUE; }
};

TEST_F(ReopenTest, AMultiChannelModuleSwitchesTheSupportOn) {
    // The class is registered before the station is built, so that the module created from the
    // code below is of this class.
    ASSERT_TRUE(model::RegisterModulClass(model::ModulClass::BinOutA, model::MakeModulClassOps<CMultiChannelOutput>()));
    CModulList* source = AddStation(4, "MULTI", {{1, CStandInModul::DefaultCode(model::ModulClass::BinOutA)}});
    // This message offers no choice: OK only confirms it, and the support is on afterwards.
    OpenIntoAnotherStation(source, "multi.rsx", {{"Multi-Channel support will be activated", IDOK}});
    EXPECT_TRUE(app->IsMultiChannelSupport());
}

TEST_F(FileCommandsTest, SavingWritesTheFileAndAFailedWriteKeepsTheFlags) {
    CModulList* station = AddStation(3, "TAG3");
    SelectFirstStation();
    station->SetUnsaved();
    // The target is a folder: the rename into place fails.
    std::filesystem::create_directories(Path("taken.rsx"));
    ui.AnswerFileDialog(Path("taken.rsx").c_str());
    ExpectBox("could not be written", IDOK);
    // Called directly and not as a command, because the result of the save is wanted here.
    EXPECT_FALSE(list->SaveStation(station, FALSE));
    // The station still counts as changed after the failed write, so the user's edits are not
    // taken for saved.
    EXPECT_TRUE(station->IsModified());

    ui.OnFileDialog([&](plat::FileDialogDriver& f) {
        EXPECT_FALSE(f.Request().open);
        // The failed save did not give the station the name "taken": the dialog still proposes the
        // bare pattern.
        EXPECT_EQ(f.Request().fileName, CString("*.rsx"));
        f.Answer(Path("saved.rsx").c_str());
    });
    Command(ui::ID_FILE_SAVE_STATION);
    EXPECT_FALSE(station->IsModified());
    EXPECT_EQ(station->GetFileName(), CString("saved"));
    const std::string bytes = qz::testing::ReadBytes(Path("saved.rsx"));
    // The count of 2 includes the comm unit: it and the one module in slot 1.
    EXPECT_EQ(bytes.rfind("[INFORMATION]\r\nNumber of Modules=2\r\n", 0), 0u) << bytes;
    EXPECT_EQ(list->GetRecentFiles().Get(0), CString(Path("saved.rsx").c_str()));

    // The next save proposes the station's file name.
    ui.OnFileDialog([](plat::FileDialogDriver& f) {
        EXPECT_EQ(f.Request().fileName, CString("saved"));
        f.Cancel();
    });
    Command(ui::ID_FILE_SAVE_STATION);
}

// ---- delete ---------------------------------------------------------------------------------------

TEST_F(FileCommandsTest, DeleteRemovesTheSelectedModulesAfterTheQuestion) {
    // Runswap has to be off for modules to be removed outright; with it on they may only be
    // marked, as a later test shows.
    app->SetRunswapEnabled(FALSE);
    CModulList* station = AddStation(3, "DEL", {{1, 1101}, {2, 1102}, {3, 1103}});
    SelectFirstStation();
    // The list shows the station's I/O modules: rows 0 and 2 are slots 1 and 3.
    SelectRows({0, 2});
    ExpectBox("Are you sure you want to delete the module?", IDNO);
    Command(ui::ID_FILE_DELETE);
    // Three modules and the comm unit: No leaves all four.
    EXPECT_EQ(station->GetCount(), 4);

    // The rows are selected again so that the second attempt does not depend on what the first one
    // left selected.
    SelectRows({0, 2});
    ExpectBox("Are you sure you want to delete the module?", IDYES);
    Command(ui::ID_FILE_DELETE);
    EXPECT_EQ(Describe(*station), (std::vector<std::string>{"8105/0/DEL", "1102/2/"}));
    // One row remains because the list does not show the comm unit, which Describe does.
    EXPECT_EQ(list->GetListCtrl().GetItemCount(), 1);
}

// The application started by a frame, its document and main window created, and the test frame's
// store and context in use.
class InFrameFileCommandsTest : public FileCommandsTest {
protected:
    // The test frame is checked first, since the rest depends on its store. The application has to
    // be started before it can be given the frame's context and instance, and both must be in
    // place before a test adds stations.
    void StartApplication() override {
        ASSERT_EQ(testFrame.Result(), S_OK);
        ASSERT_TRUE(StartAsFrameObject());
        app->SetFdtContext(testFrame.context);
        app->SetInstanceID(testFrame.Id().c_str());
        app->SetFdtApplication(0x02);
    }
    void TearDown() override {
        // The application lets go of the frame's context before the common TearDown runs, while
        // the test frame, a member of this fixture, still exists.
        app->SetFdtContext(nullptr);
        FileCommandsTest::TearDown();
    }
    // Built with the fixture, so it is there before the application starts and remains until after
    // TearDown.
    qz::testing::TestFrame testFrame;
};

// A module the frame's store refuses to delete stays in the station, and the user is told which
// slot and why; the others go.
TEST_F(InFrameFileCommandsTest, AModuleTheStoreKeepsStaysInTheStation) {
    app->SetRunswapEnabled(FALSE);
    CModulList* station = AddStation(3, "DEL", {{1, 1101}, {2, 1102}});
    SelectFirstStation();
    testFrame.store->SetCreateOnValueWrite(true);
    // No parameter is named, and both modules are refused below.
    testFrame.store->Answer("DeleteParameter", "", 0, FDT_E_DATA_LOCKED);
    SelectRows({0, 1});
    ExpectBox("Are you sure you want to delete the module?", IDYES);
    std::vector<std::string> shown;
    // One message for each refused module, answered after the question. The texts are collected
    // and compared later, outside the handlers.
    for (int i = 0; i < 2; ++i) {
        ui.OnMessageBox([&shown](plat::MessageBoxDriver& box) {
            shown.push_back(box.Text().Str());
            box.Press(IDOK);
        });
    }
    Command(ui::ID_FILE_DELETE);
    // Both modules are still there, in their old order, although the user said Yes.
    EXPECT_EQ(Describe(*station), (std::vector<std::string>{"8105/0/DEL", "1101/1/", "1102/2/"}));
    ASSERT_EQ(shown.size(), 2u);
    // The last selected goes first; the store's code is named.
    EXPECT_EQ(shown[0].rfind("The module in slot 2 could not be deleted from the frame's data store (error 0x", 0), 0u) << shown[0];
    EXPECT_EQ(shown[1].rfind("The module in slot 1 could not", 0), 0u) << shown[1];

    // From here on the store accepts deletions again, which shows that the refusal left the
    // modules in a state that can still be deleted.
    testFrame.store->ClearAnswers();
    // State 0 under the mask LVIS_SELECTED takes away the selection of row 0, so that only the
    // module in slot 2 is deleted next.
    list->GetListCtrl().SetItemState(0, 0, LVIS_SELECTED);
    SelectRows({1});
    ExpectBox("Are you sure you want to delete the module?", IDYES);
    Command(ui::ID_FILE_DELETE);
    EXPECT_EQ(Describe(*station), (std::vector<std::string>{"8105/0/DEL", "1101/1/"}));
}

// A deletion the store refuses part-way, at "Active" after "TagNo" and "Remark" went: the module
// stays and the store holds all of its data as before; a refusal at the first parameter changes
// nothing either.
TEST_F(InFrameFileCommandsTest, ARefusedDeleteLeavesTheModulesDataInTheStore) {
    app->SetRunswapEnabled(FALSE);
    CModulList* station = AddStation(3, "DEL", {{1, 1101}, {2, 1102}});
    station->GetTail()->SetTagNo("TI-2");
    const _bstr_t id(testFrame.Id().c_str());
    // Every module is written to the store first, the comm unit included, so that a deletion has
    // real data to remove. GetNext moves the position on, which is why the loop header has no step
    // of its own.
    for (POSITION pos = station->GetHeadPosition(); pos != nullptr;) {
        ASSERT_EQ(station->GetNext(pos)->DTMWriteModulInDatabase(nullptr, id, testFrame.context, 0, 0), S_OK);
    }
    ASSERT_EQ(station->DTMWriteCfgData(), S_OK);
    SelectFirstStation();
    // Taken after all writes and before the first deletion; both rounds are compared with this one
    // state.
    const qz::testing::InstanceData before = testFrame.store->Snapshot(testFrame.Id());
    // "M02" marks the parameters of the module in slot 2. A refusal at "M02Active" comes when
    // earlier parameters are already gone and have to be put back; one at "M02TagNo" comes before
    // anything was removed.
    for (const char* refused : {"M02Active", "M02TagNo"}) {
        SCOPED_TRACE(refused);
        testFrame.store->Answer("DeleteParameter", refused, 1, FDT_E_DATA_PROTECTED);
        SelectRows({1});
        ExpectBox("Are you sure you want to delete the module?", IDYES);
        ExpectBox("The module in slot 2 could not be deleted", IDOK);
        Command(ui::ID_FILE_DELETE);
        EXPECT_EQ(Describe(*station), (std::vector<std::string>{"8105/0/DEL", "1101/1/", "1102/2/TI-2"}));
        EXPECT_EQ(qz::testing::Differences(before, testFrame.store->Snapshot(testFrame.Id())),
                  std::vector<std::string>{});
        // The tag is among the parameters removed and restored in the first round, so its type is
        // checked along with its text: it must come back as a string.
        EXPECT_EQ(qz::testing::VariantText(*testFrame.store->Value(testFrame.Id(), "M02TagNo")), "VT_BSTR \"TI-2\"");
        // The refusal of this round must not still be in force in the next one.
        testFrame.store->ClearAnswers();
    }
}

// Both modules are selected and confirmed together, yet fare differently. The one in slot 2
// carries an insert mark and is removed at once; the one in slot 1 has none and stays, marked for
// deletion.
TEST_F(FileCommandsTest, WithRunswapAModuleIsOnlyMarkedUnlessItCarriesAnInsertMark) {
    app->SetRunswapEnabled(TRUE);
    CModulList* station = AddStation(3, "RS", {{1, 1101}, {2, 1102}});
    station->SetAppModeBit9(FALSE);
    // The insert mark is bit 8, so the value is 0x100 and the low byte, which holds the deletion
    // mark, is 0.
    station->GetTail()->SetRunswapStatus(1 << 8);  // slot 2: inserted in this Runswap run
    station->GetAt(station->FindIndex(1))->SetRunswapStatus(0);
    SelectFirstStation();
    SelectRows({0, 1});
    ExpectBox("Are you sure", IDYES);
    Command(ui::ID_FILE_DELETE);
    ASSERT_EQ(Describe(*station), (std::vector<std::string>{"8105/0/RS", "1101/1/"}));
    // After the removal the tail is the module in slot 1. Only the low byte is compared, since the
    // higher bits hold other marks.
    EXPECT_EQ(station->GetTail()->GetRunswapStatus() & 0xFF, 1) << "marked for deletion";
}

// With the tree's root selected no station is active: the list shows the comm units of the
// project, and Delete of a selected row is disabled and asks nothing, deletes nothing.
TEST_F(FileCommandsTest, WithoutAnActiveStationDeleteKeepsEveryStation) {
    AddStation(3, "ONE");
    AddStation(4, "TWO");
    frame->UpdateViews(0);
    tree->GetTreeCtrl().SelectItem(tree->GetTreeCtrl().GetRootItem());
    CListCtrl& rows = list->GetListCtrl();
    // These three checks make sure the case is the intended one: the list shows comm units, no
    // station is active, and there are two rows that a deletion could hit.
    ASSERT_EQ(list->GetListMode(), CQelRemoteDTMView::kModeCommUnits);
    ASSERT_EQ(frame->GetActiveModulList(), nullptr);
    ASSERT_EQ(rows.GetItemCount(), 2);
    SelectRows({0});
    EXPECT_FALSE(plat::QueryCommandState(list, ui::ID_FILE_DELETE).enabled);
    Command(ui::ID_FILE_DELETE);  // no question: any window fails the test
    EXPECT_EQ(Project().GetCount(), 2);
    // The dropped command must not even mark the project as changed.
    EXPECT_FALSE(Project().IsModified());
    EXPECT_EQ(rows.GetItemCount(), 2);
    // Each row carries a pointer to its object; finding that object in the tree shows that the
    // selected station's comm unit still has its item.
    EXPECT_NE(tree->FindItemOfObject(reinterpret_cast<CObject*>(rows.GetItemData(0))), nullptr);
}

// ---- module files -----------------------------------------------------------------------------------

TEST_F(FileCommandsTest, ModuleFilesSaveAndLoadOneModuleAndRefuseAnotherKind) {
    CModulList* station = AddStation(3, "MF", {{1, 1101}, {2, 1102}});
    SelectFirstStation();
    CModul* first = station->GetAt(station->FindIndex(1));
    first->SetTagNo("SAVED-TAG");
    // The change flag is set by hand, so that the check after the command shows that saving the
    // module clears it.
    first->SetModified();
    SelectRows({0});
    ui.OnFileDialog([&](plat::FileDialogDriver& f) {
        EXPECT_FALSE(f.Request().open);
        EXPECT_EQ(f.Request().defaultExt, CString("m11"));
        EXPECT_EQ(f.Request().fileName, CString("*.m11"));
        f.Answer(Path("one.m11").c_str());
    });
    Command(ui::ID_FILE_SAVE_MODUL);
    EXPECT_FALSE(first->IsModified());
    ASSERT_TRUE(std::filesystem::exists(Path("one.m11")));

    // The tag is changed after saving, so that the old text can only come back from the file.
    first->SetTagNo("CHANGED");
    ui.AnswerFileDialog(Path("one.m11").c_str());
    Command(ui::ID_FILE_OPEN_MODUL);
    EXPECT_EQ(first->GetTagNo(), CString("SAVED-TAG"));
    // Loading replaces the module's parameters but leaves it in its slot.
    EXPECT_EQ(first->GetSlot(), 1);

    // The module in slot 2 is of another kind: the file is refused.
    list->GetListCtrl().SetItemState(0, 0, LVIS_SELECTED);
    SelectRows({1});
    CModul* second = station->GetTail();
    second->SetTagNo("KEEP");
    ui.AnswerFileDialog(Path("one.m11").c_str());
    ExpectBox("does not hold module parameters of this module kind", IDOK);
    Command(ui::ID_FILE_OPEN_MODUL);
    // The refused file must not have touched the module, not even in part: its tag is still the
    // one set before the attempt.
    EXPECT_EQ(second->GetTagNo(), CString("KEEP"));
}

}  // namespace
}  // namespace filecmdtest
