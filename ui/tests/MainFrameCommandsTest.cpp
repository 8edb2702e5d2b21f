// The main frame's own commands: the update rules over mode, access level and station, help and
// the manuals, the HIMA export through the configured converter, the IP address administration
// tool, the firmware conversion and the commands on all channels of a station.

#include "ui/tests/CommandsTestSupport.h"

namespace cmdtest {
namespace {

// ---- the update rules as a table -------------------------------------------------------------

TEST_F(FrameCommandRules, OneTableOverModeAccessLevelAndStation) {
    // One row is a command under one mode, access level and kind of station, with the enabled
    // state expected. Neighbouring rows differ in as little as possible: 32883 stand-alone is
    // enabled at level 1 and disabled at level 0, so the step between them is the limit.
    struct Case {
        UINT id;
        Mode mode;
        int level;
        StationKind station;
        BOOL enabled;
    } cases[] = {
        {32856, kStandalone, 4, kOffline, FALSE},
        {32915, kStandalone, 4, kOffline, TRUE},  // a module selected (below)
        {32915, kStandalone, 4, kOnline, FALSE},
        {32915, kStandalone, 4, kLocked, FALSE},
        {32800, kStandalone, 0, kNoStation, TRUE},
        {32800, kObservation, 4, kNoStation, FALSE},
        {32800, kConfigure, 4, kNoStation, FALSE},
        {32862, kStandalone, 4, kOffline, FALSE},
        {32875, kStandalone, 4, kOffline, FALSE},
        {32885, kStandalone, 4, kOffline, FALSE},
        {32913, kStandalone, 4, kOffline, FALSE},
        {32846, kStandalone, 4, kOffline, TRUE},
        {32846, kStandalone, 4, kOnline, FALSE},
        {32846, kStandalone, 4, kModbus, FALSE},
        {32846, kConfigure, 4, kOnline, TRUE},
        {32846, kParameterize, 4, kOffline, FALSE},
        {32846, kStandalone, 4, kNoStation, FALSE},
        {32847, kStandalone, 4, kOnline, TRUE},
        {32847, kStandalone, 4, kModbusTcp, FALSE},
        {32847, kObservation, 4, kOffline, FALSE},
        {32916, kStandalone, 0, kOffline, TRUE},
        {32916, kConfigure, 4, kOffline, FALSE},
        {32921, kStandalone, 0, kNoStation, TRUE},
        {32921, kObservation, 0, kNoStation, FALSE},
        {32919, kStandalone, 0, kNoStation, FALSE},
        {32919, kStandalone, 0, kOffline, TRUE},
        {32865, kStandalone, 0, kOffline, TRUE},
        {32865, kConfigure, 0, kOffline, TRUE},
        {32865, kDiagnose, 0, kOffline, FALSE},
        {32883, kStandalone, 1, kOffline, TRUE},
        {32883, kStandalone, 0, kOffline, FALSE},
        {32883, kStandalone, 4, kFw6, FALSE},
        {32884, kConfigure, 0, kOffline, TRUE},
        {32884, kObserve, 4, kOffline, FALSE},
        {32909, kStandalone, 4, kOffline, FALSE},  // no Runswap marks
        {32923, kStandalone, 4, kOffline, TRUE},
        {32923, kStandalone, 4, kFw5, FALSE},
        {32923, kStandalone, 4, kFw6, FALSE},
        {32923, kConfigure, 4, kOffline, FALSE},
        {32924, kStandalone, 4, kFw5, TRUE},
        {32924, kStandalone, 4, kFw6, FALSE},
        {32924, kObserve, 4, kOffline, TRUE},
        {32924, kConfigure, 4, kOffline, FALSE},
        {32924, kStandalone, 4, kNoStation, FALSE},
        {32929, kObservation, 4, kOffline, FALSE},
        {32929, kDocument, 0, kOffline, TRUE},
        {32928, kStandalone, 0, kNoStation, TRUE},
        {32928, kConfigure, 4, kNoStation, FALSE},
        {32848, kStandalone, 4, kModbus, TRUE},
        {32848, kStandalone, 4, kModbusTcp, TRUE},
        {32848, kStandalone, 4, kOffline, FALSE},
        {32938, kStandalone, 0, kOnline, TRUE},
        {32939, kDocument, 0, kNoStation, FALSE},
        {32940, kDiagnose, 0, kLocked, TRUE},
        // The main menu's memory viewer: a station online (state 0 or above) stand-alone, or an
        // online application under a frame; the comm unit menu's: stand-alone only, a station
        // that is not offline.
        {32888, kStandalone, 3, kOnline, TRUE},
        {32888, kStandalone, 2, kOnline, FALSE},
        {32888, kStandalone, 4, kFailed, FALSE},
        {32888, kObserve, 0, kOffline, TRUE},
        {32888, kDocument, 4, kOnline, FALSE},
        {32818, kStandalone, 3, kOnline, TRUE},
        {32818, kStandalone, 3, kFailed, TRUE},
        {32818, kStandalone, 2, kOnline, FALSE},
        {32818, kStandalone, 4, kOffline, FALSE},
        {32818, kStandalone, 4, kNoStation, FALSE},
        {32818, kObserve, 4, kOnline, FALSE},
        {32818, kParameterize, 4, kOnline, FALSE},
        {32944, kStandalone, 0, kNoStation, FALSE},
        {32945, kStandalone, 0, kOffline, TRUE},
    };
    for (const Case& c : cases) {
        ui::CommandContext context = Context(c.mode, c.level, c.station);
        // Every row runs with a module selected and the module-data window open, so neither can be
        // the reason for a disabled command. How the tree selection matters is covered by the next
        // test.
        context.treeKind = ui::kSelModul;
        context.modulDataWindow = TRUE;
        const ui::CommandState state = ui::FrameCommandState(c.id, context);
        // The rules must know the command at all. For one they do not handle decided stays false,
        // and the enabled value would then say nothing.
        EXPECT_TRUE(state.decided) << c.id;
        EXPECT_EQ(state.enabled, c.enabled) << c.id << " " << c.mode.name << " level " << c.level << " station " << c.station;
    }
}

// Changes one field of the context at a time and asks again, so each difference in the result
// belongs to the field just changed.
TEST_F(FrameCommandRules, MarksAndTreeSelection) {
    ui::CommandContext c;
    c.project = &project;
    c.station = Station(kOffline);
    c.treeKind = ui::kSelCommUnit;
    EXPECT_EQ(ui::FrameCommandState(32857, c).radio, 1) << "configuration marked stand-alone";
    // With keep set, the rule supplies the mark and leaves the enabled state as it was. This holds
    // in both application modes, while the mark disappears in mode 1.
    EXPECT_TRUE(ui::FrameCommandState(32857, c).keep) << "configuration keeps its enabled state";
    c.applicationMode = 1;
    EXPECT_EQ(ui::FrameCommandState(32857, c).radio, 0);
    EXPECT_TRUE(ui::FrameCommandState(32857, c).keep);
    c.applicationMode = 0;
    EXPECT_EQ(ui::FrameCommandState(32865, c).radio, 1);
    EXPECT_EQ(ui::FrameCommandState(32866, c).radio, 0);
    // The marks of 32865 and 32866 follow the comm unit's temperature class: 0 marks the first, 1
    // the second, and the two are not marked together.
    c.station->GetCommUnit()->SetTClass(1);
    EXPECT_EQ(ui::FrameCommandState(32865, c).radio, 0);
    EXPECT_EQ(ui::FrameCommandState(32866, c).radio, 1);
    EXPECT_TRUE(ui::FrameCommandState(32808, c).enabled);
    EXPECT_TRUE(ui::FrameCommandState(32915, c).enabled) << "the comm unit's item carries a module";
    c.treeKind = ui::kSelNone;
    EXPECT_FALSE(ui::FrameCommandState(32915, c).enabled) << "insert needs a module or channel";
    c.treeKind = ui::kSelCommUnit;
    // The selection kind is still a comm unit, but the root flag turns 32808 off while 32779 is
    // available.
    c.treeRoot = TRUE;
    EXPECT_FALSE(ui::FrameCommandState(32808, c).enabled);
    EXPECT_TRUE(ui::FrameCommandState(32779, c).enabled);
    // Both commands are enabled stand-alone in the table above. A single station online anywhere
    // in the project is enough to block them.
    c.anyOnline = TRUE;
    EXPECT_FALSE(ui::FrameCommandState(32916, c).enabled);
    EXPECT_FALSE(ui::FrameCommandState(32921, c).enabled);
    // IpAdminTool: a Modbus TCP comm unit somewhere in the project and the tool's path.
    c.ipAdminToolPath = TRUE;
    // The path alone is not enough while the project has no Modbus TCP comm unit.
    EXPECT_FALSE(ui::FrameCommandState(32946, c).enabled);
    // Called for its effect on the project. The context still points to the offline station chosen
    // at the start, so the command becoming enabled shows that the rule searches the whole
    // project.
    Station(kModbusTcp);
    EXPECT_TRUE(ui::FrameCommandState(32946, c).enabled);
    c.ipAdminToolPath = FALSE;
    EXPECT_FALSE(ui::FrameCommandState(32946, c).enabled);
    // A command the rules do not handle is reported as undecided instead of disabled, so the
    // caller can tell the two apart.
    EXPECT_FALSE(ui::FrameCommandState(57600, c).decided);
}

// ---- help ------------------------------------------------------------------------------------

TEST(ManualFileName, ContextToChapterAndTheModbusEdition) {
    // For a module the first digit picks the series and the second is dropped, as in 1101 giving
    // "1x01". Several numbers can share a chapter, as 2213 does with "2x01", and a number without
    // one gets the general manual. With the Modbus flag the general manual and the module chapters
    // take the "MB" prefix; the comm unit, Modbus and literature files keep their names.
    struct Case {
        int context;
        BOOL modbus;
        const char* file;
    } cases[] = {
        {0, FALSE, "manual.pdf"},
        {0, TRUE, "MBmanual.pdf"},
        {1, FALSE, "commUnit.pdf"},
        {8103, FALSE, "commUnit.pdf"},
        {8205, TRUE, "commUnit.pdf"},
        {8107, TRUE, "modbus.pdf"},
        {8111, FALSE, "modbus.pdf"},
        {1101, FALSE, "module1x01.pdf"},
        {1308, TRUE, "MBmodule1x08.pdf"},
        {1004, FALSE, "manual.pdf"},
        {2213, FALSE, "module2x01.pdf"},
        {2014, FALSE, "manual.pdf"},
        {3201, FALSE, "module3x01.pdf"},
        {3103, FALSE, "module3x02.pdf"},
        {3305, FALSE, "module3x04.pdf"},
        {4303, FALSE, "module4x01.pdf"},
        {4102, FALSE, "module4x02.pdf"},
        {4005, FALSE, "module4x04.pdf"},
        {5106, FALSE, "module5x06.pdf"},
        {5003, FALSE, "manual.pdf"},
        {6108, FALSE, "module6x08.pdf"},
        {6215, FALSE, "module6x10.pdf"},
        {6007, FALSE, "manual.pdf"},
        {1401, FALSE, "manual.pdf"},
        {32769, FALSE, "contents.pdf"},
        {32774, FALSE, "configuring.pdf"},
        {32781, FALSE, "increased-safety.pdf"},
        {32785, TRUE, "literature.pdf"},
        {32773, FALSE, "manual.pdf"},
        {32780, FALSE, "manual.pdf"},
    };
    for (const Case& c : cases) EXPECT_EQ(ui::ManualFileName(c.context, c.modbus), c.file) << c.context;
}

TEST_F(FrameCommandsTest, TheManualOfADialogsContextOpensInTheViewer) {
    // Two directories separated by a semicolon. The first does not exist, so the manuals are found
    // only if the search goes on to the second.
    StartWith("PDF Reader=/opt/viewer/bin/view\nManual Directories=" + dir + "/none;" + dir + "/manuals\n");
    // A Modbus comm unit, which is why help on module 1101 must open the "MB" edition.
    AddStation(8107);
    Touch(dir + "/manuals/MBmodule1x01.pdf");
    Touch(dir + "/manuals/modbus.pdf");
    // The result 1 says that the help request was handled. The context arrives as the message's
    // first parameter.
    EXPECT_EQ(frame->SendMessage(WM_COMMANDHELP, 1101, 0), 1);
    frame->SendMessage(WM_COMMAND, 32948, 0);  // the Modbus manual: never the "MB" edition
    ASSERT_EQ(spawner.calls.size(), 2u);
    EXPECT_EQ(spawner.calls[0].program, "/opt/viewer/bin/view");
    EXPECT_EQ(spawner.calls[0].args, std::vector<std::string>{dir + "/manuals/MBmodule1x01.pdf"});
    // The viewer is started without waiting for it, so the program stays usable while the manual
    // is open.
    EXPECT_FALSE(spawner.calls[0].waited);
    EXPECT_EQ(spawner.calls[1].args, std::vector<std::string>{dir + "/manuals/modbus.pdf"});
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST_F(FrameCommandsTest, AMissingManualAsksAgainUntilCancel) {
    StartWith("PDF Reader=/opt/viewer/bin/view\nManual Directories=" + dir + "\n");
    AddStation(8103);
    // Each OK makes the program look for the manual again and Cancel ends the loop, so three
    // answers belong to exactly three boxes with the same text.
    boxes.Answer(IDOK).Answer(IDOK).Answer(IDCANCEL);
    frame->SendMessage(WM_COMMAND, 32947, 0);
    EXPECT_EQ(Texts(boxes), std::vector<std::string>(3, Text(62271)));
    EXPECT_TRUE(spawner.calls.empty());

    // Once it is there the viewer starts with it.
    boxes.ClearRequests();
    Touch(dir + "/manual.pdf");
    // The same command now finds the manual, and no answer is queued because no box may appear.
    frame->SendMessage(WM_COMMAND, 32947, 0);
    ASSERT_EQ(spawner.calls.size(), 1u);
    EXPECT_EQ(spawner.calls[0].args, std::vector<std::string>{dir + "/manual.pdf"});
}

TEST_F(FrameCommandsTest, AMissingViewerGives62270) {
    StartWith("PDF Reader=relative/viewer\nManual Directories=" + dir + "\n");
    Touch(dir + "/manual.pdf");
    spawner.startError = EINVAL;
    boxes.Answer(IDOK);
    frame->SendMessage(WM_COMMAND, ID_HELP, 0);
    EXPECT_EQ(Texts(boxes), std::vector<std::string>{Text(62270)});
    EXPECT_EQ(boxes.Last().type & MB_ICONSTOP, UINT(MB_ICONSTOP));
}

TEST_F(FrameCommandsTest, TheViewerDefaultsToTheDesktopOpenerOnPath) {
    std::filesystem::create_directories(dir + "/bin");
    std::ofstream(dir + "/bin/xdg-open") << "#!/bin/sh\n";
    chmod((dir + "/bin/xdg-open").c_str(), 0755);
    // PATH is reduced to the test's directory, so an opener installed on the machine cannot be
    // found instead. It is set before the program starts, and the script was made executable
    // because a search of PATH looks for programs that can be run.
    shelltest::ScopedEnv path("PATH", dir + "/bin");
    StartWith("");
    EXPECT_EQ(frame->GetPdfReaderPath(), dir + "/bin/xdg-open");
}

// ---- HIMA ------------------------------------------------------------------------------------

TEST_F(FrameCommandsTest, HimaExportIsRefusedUntilTheProjectIsSaved) {
    StartWith("", "Converter=/opt/hima/convert\n");
    CStationList& project = *app->GetDocument()->GetStationList();
    AddStation(8103);
    // Cleared so that the missing project name is the sole reason for the first refusal. The
    // second refusal has a name and the modified mark instead, so each condition is tested by
    // itself.
    project.ClearModified();
    boxes.Answer(IDOK);
    frame->SendMessage(WM_COMMAND, 32945, 0);  // never saved
    project.SetProjectName("plant");
    project.SetModified();
    boxes.Answer(IDOK);
    frame->SendMessage(WM_COMMAND, 32944, 0);  // modified
    EXPECT_EQ(Texts(boxes), std::vector<std::string>(2, Text(62224)));
    EXPECT_TRUE(spawner.calls.empty());
}

TEST_F(FrameCommandsTest, HimaExportHandsTheConverterTheFlagsAndThePath) {
    StartWith("", "Converter=/opt/hima/convert\n");
    CStationList& project = *app->GetDocument()->GetStationList();
    AddStation(8103);
    project.SetProjectName("plant");
    project.SetProjectPath("/data/plant.prj");
    project.ClearModified();
    // The command decides the flags, "0x0000" for 32944 and "0x0100" for 32945. The outcome
    // decides the message: exit code 0 reports success, an exit code such as 3 reports failure
    // with the information icon, and a converter that cannot be run gives the same text with the
    // stop icon.
    struct Case {
        UINT command;
        int exitCode;
        int runError;
        const char* flags;
        UINT message;
        UINT icon;
    } cases[] = {
        {32944, 0, 0, "0x0000", 62226, MB_ICONINFORMATION},
        {32945, 0, 0, "0x0100", 62226, MB_ICONINFORMATION},
        {32945, 3, 0, "0x0100", 62227, MB_ICONINFORMATION},
        {32944, 0, ENOENT, "0x0000", 62227, MB_ICONSTOP},
    };
    for (const Case& c : cases) {
        spawner.calls.clear();
        spawner.runResult = c.exitCode;
        spawner.runError = c.runError;
        boxes.ClearRequests();
        // Yes confirms the export, and OK closes the box that reports the outcome.
        boxes.Answer(IDYES).Answer(IDOK);
        frame->SendMessage(WM_COMMAND, c.command, 0);
        ASSERT_EQ(spawner.calls.size(), 1u);
        // Here the program has to wait, because the converter's exit code selects the message.
        EXPECT_TRUE(spawner.calls[0].waited);
        EXPECT_EQ(spawner.calls[0].program, "/opt/hima/convert");
        EXPECT_EQ(spawner.calls[0].args, (std::vector<std::string>{c.flags, "/data/plant.prj"}));
        EXPECT_EQ(Texts(boxes), (std::vector<std::string>{Text(62225), Text(c.message)}));
        // The mask keeps the icon bits of the box type and drops the button bits, which differ
        // between boxes.
        EXPECT_EQ(boxes.Last().type & 0xF0, c.icon);
    }
    // No at the question: nothing runs.
    spawner.calls.clear();
    // One answer is enough: after No there is no run and so no box about its outcome.
    boxes.Answer(IDNO);
    frame->SendMessage(WM_COMMAND, 32944, 0);
    EXPECT_TRUE(spawner.calls.empty());
}

// ---- IpAdminTool -----------------------------------------------------------------------------

TEST_F(FrameCommandsTest, IpAdminToolStartsFromTheRegisteredDirectory) {
    StartWith("");
    AddStation(8103);
    // Two conditions are missing here. The next steps supply them one after the other, and the
    // command may become enabled only after the second.
    EXPECT_FALSE(plat::QueryCommandState(frame, 32946).enabled) << "no Modbus TCP station, no path";
    AddStation(8111);
    EXPECT_FALSE(plat::QueryCommandState(frame, 32946).enabled) << "no path";

    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "Software\\Halvern\\QelZun-TCP Admin", 0, nullptr, 0, KEY_ALL_ACCESS,
                             nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // The size of a string value in the registry includes the terminating zero, hence the + 1.
    ASSERT_EQ(RegSetValueEx(key, "Path", 0, REG_SZ, reinterpret_cast<const BYTE*>(dir.c_str()), DWORD(dir.size() + 1)),
              ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_EQ(CMainFrame::GetIpAdminToolPath(), dir);
    EXPECT_TRUE(plat::QueryCommandState(frame, 32946).enabled);

    // The real spawner with a script that records its arguments.
    const std::string tool = dir + "/ipadmintool";
    // The script writes its arguments under a temporary name and renames the result when it is
    // complete. The loop below waits for the final name, so it can never read a half-written list.
    std::ofstream(tool) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" << dir << "/argv.tmp\"\nmv \"" << dir << "/argv.tmp\" \""
                        << dir << "/argv\"\n";
    chmod(tool.c_str(), 0755);
    {
        // The recording spawner is replaced for this one command, and the block puts it back.
        plat::ScopedInstall<plat::ISpawner> real(plat::g_spawner, plat::PosixSpawner());
        frame->SendMessage(WM_COMMAND, 32946, 0);
    }
    // The tool is not waited for by the program, so the test looks for its output itself: at most
    // 2000 times with 5 ms between, about ten seconds. If nothing comes, the comparison below
    // fails.
    for (int i = 0; i < 2000 && !std::filesystem::exists(dir + "/argv"); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(ReadBytes(dir + "/argv"), "/l=9\n");
    EXPECT_EQ(boxes.Count(), 0u);
}

// ---- firmware conversion ---------------------------------------------------------------------

TEST_F(FrameCommandsTest, FirmwareConversionV5AndV6) {
    StartWith("");
    // What a conversion must leave behind. V6 turns 8103 into 8105 and 8203 into 8205 but keeps
    // the types 8107 and 8111, and V5 keeps 8103. A station in V6 mode answers yes to the V5
    // question too.
    struct Case {
        UINT command;
        int typ;
        int newTyp;
        BOOL fw5;
        BOOL fw6;
        int major;
    } cases[] = {
        {32923, 8103, 8103, TRUE, FALSE, 5},
        {32924, 8103, 8105, TRUE, TRUE, 6},
        {32924, 8203, 8205, TRUE, TRUE, 6},
        {32924, 8107, 8107, TRUE, TRUE, 6},
        {32924, 8111, 8111, TRUE, TRUE, 6},
    };
    for (const Case& c : cases) {
        CModulList* station = AddStation(c.typ);
        station->SetFwMajor(4);
        // Adding the station marks it as changed. The comm unit's mark and the station's marks are
        // both cleared, and the assertion confirms it, so that a mark found at the end can come
        // only from the conversion.
        station->GetHead()->ClearModified();
        station->ClearUnsavedFlags();
        ASSERT_FALSE(station->IsModified());
        boxes.ClearRequests();
        // The command is sent twice. No must leave the firmware version at 4, and after that the
        // same station is converted with Yes.
        boxes.Answer(IDNO);
        frame->SendMessage(WM_COMMAND, c.command, 0);
        EXPECT_EQ(station->GetFwMajor(), 4) << "No changes nothing";
        boxes.Answer(IDYES);
        frame->SendMessage(WM_COMMAND, c.command, 0);
        CString question;
        question.LoadString(62316);
        // The string in the resources has a placeholder for the version, filled in here as the
        // program does before it shows the question.
        question.Replace("%u", c.major == 5 ? "5" : "6");
        EXPECT_EQ(boxes.Last().text, question);
        EXPECT_EQ(station->GetCommUnit()->GetTyp(), c.newTyp) << c.typ;
        EXPECT_EQ(station->IsFw5Mode(), c.fw5);
        EXPECT_EQ(station->IsFw6Mode(), c.fw6);
        EXPECT_EQ(station->GetFwMajor(), c.major);
        EXPECT_TRUE(station->IsModified()) << "the save prompt sees the conversion";
    }
}

// ---- all channels ----------------------------------------------------------------------------

TEST_F(FrameCommandsTest, LfdAndNormalForAllChannelsStandAlone) {
    StartWith("");
    CModulList* station = AddStation(8103);
    // The first module starts with LFD on for its channels, so switching LFD on has something to
    // do in the second module alone.
    auto [first, second] = TwoModulesWithLfd(station);
    second->GetChannel(1)->SetLfdOn(2);  // neither on nor off: only "on" switches it
    // All marks are cleared so that the modified flags below show which modules the command really
    // changed.
    first->ClearModified();
    second->ClearModified();
    station->ClearUnsavedFlags();

    boxes.Answer(IDYES);
    frame->SendMessage(WM_COMMAND, 32938, 0);
    EXPECT_EQ(boxes.Last().text, Text(62320));
    // The caption is optional in the recorded box. If none was given, an empty text is compared
    // and the check fails with a readable message.
    EXPECT_EQ(boxes.Last().caption.value_or(""), Text(62196));
    EXPECT_FALSE(first->IsModified()) << "its channels already had LFD on";
    EXPECT_TRUE(second->IsModified());
    EXPECT_EQ(second->GetChannel(0)->GetLfdOn(), 1);
    // The value 2 is neither of the two states the commands switch between, so it must survive
    // both switching on here and switching off below.
    EXPECT_EQ(second->GetChannel(1)->GetLfdOn(), 2);

    boxes.Answer(IDYES);
    frame->SendMessage(WM_COMMAND, 32939, 0);
    EXPECT_EQ(first->GetChannel(0)->GetLfdOn(), 0);
    EXPECT_EQ(second->GetChannel(1)->GetLfdOn(), 2);

    // A mode other than normal is set first, otherwise neither the No nor the Yes that follow
    // would have a visible effect.
    second->GetChannel(1)->SetAMode(3);
    boxes.Answer(IDNO);
    frame->SendMessage(WM_COMMAND, 32940, 0);
    EXPECT_EQ(second->GetChannel(1)->GetAMode(), 3) << "No leaves the modes";
    boxes.Answer(IDYES);
    frame->SendMessage(WM_COMMAND, 32940, 0);
    EXPECT_EQ(second->GetChannel(1)->GetAMode(), 0);
}

// Under a frame each changed module goes into the store and, in an online application, to the
// device; a failed download is reported per module and the loop goes on.
TEST_F(FrameCommandsTest, InAFrameChangedModulesAreWrittenAndDownloaded) {
    ASSERT_TRUE(StartAsFrameObject());
    frame = app->Frame();
    ASSERT_NE(frame, nullptr);
    qz::testing::TestFrame testFrame;
    ASSERT_EQ(testFrame.Result(), S_OK);
    app->SetFdtContext(testFrame.context);
    app->SetInstanceID(testFrame.Id().c_str());
    app->SetFdtApplication(0x08);
    families.KeepSections(2);
    CModulList* station = AddStation(8103);
    TwoModulesWithLfd(station);

    // The device does not answer: every download fails.
    testFrame.channel->Answer("WriteSync", 0, FDT_E_COMM_TIMEOUT);
    // Creating the station may already have written to the store. The journal is emptied so that
    // the list compared below holds the command's own writes.
    testFrame.store->ClearJournal();
    const std::string commError = "Communication Error.\nCheck connections.";  // the download's own box
    // One answer per box: the question, the download's own error and the report for the module.
    // M02 is the one module changed, so there are three boxes.
    boxes.Answer(IDYES).Answer(IDOK).Answer(IDOK);
    frame->SendMessage(WM_COMMAND, 32938, 0);
    // One module changed (the second).
    EXPECT_EQ(StoreWrites(testFrame), std::vector<std::string>{"M02"});
    EXPECT_EQ(Texts(boxes), (std::vector<std::string>{Text(62320), commError, Text(62613)}));

    // All channels back off: both modules change, both downloads fail, both are reported.
    testFrame.store->ClearJournal();
    boxes.ClearRequests();
    // Two modules change now, and each brings two boxes, so with the question 1 + 2 * 2 = 5
    // answers are needed. The second module's boxes prove that the loop did not stop at the first
    // failure.
    boxes.Answer(IDYES).Answer(IDOK).Answer(IDOK).Answer(IDOK).Answer(IDOK);
    frame->SendMessage(WM_COMMAND, 32939, 0);
    EXPECT_EQ(StoreWrites(testFrame), (std::vector<std::string>{"M01", "M02"}));
    EXPECT_EQ(Texts(boxes), (std::vector<std::string>{Text(62319), commError, Text(62613), commError, Text(62613)}));

    // V6 in a frame writes the comm unit into the store.
    testFrame.store->ClearJournal();
    boxes.ClearRequests();
    boxes.Answer(IDYES).Answer(IDCANCEL);  // the list view's recalculation is asked and declined
    app->SetApplicationMode(app->GetApplicationMode() | 0x20);
    frame->SendMessage(WM_COMMAND, 32924, 0);
    EXPECT_EQ(boxes.Last().text, Text(62606));
    EXPECT_EQ(station->GetCommUnit()->GetTyp(), 8105);
    const std::vector<std::string> unitWrites = StoreWrites(testFrame);
    // How often the comm unit is written is left open. There must be at least one write, and none
    // may belong to a module.
    EXPECT_FALSE(unitWrites.empty());
    for (const std::string& w : unitWrites) EXPECT_EQ(w, "B01");
    // The test frame is local and is destroyed when this body ends, before TearDown shuts the
    // program down. The context is therefore withdrawn while its frame still exists.
    app->SetFdtContext(nullptr);
}

// ---- status-bar prompts ----------------------------------------------------------------------

TEST_F(FrameCommandsTest, TheStatusBarShowsThePromptOfTheCommandUnderThePointer) {
    StartWith("");
    AddStation(8107);
    const HWND h = frame->m_hWnd;
    // Reads the first pane anew at every call, so each check sees the text shown at that moment.
    auto pane = [this] { return frame->m_wndStatusBar.GetPaneText(0).Str(); };
    struct Case {
        UINT id;
        const char* prompt;  // the text before the tool tip
    } mainMenu[] = {
        {32853, "Change user"},
        {32852, "Change options (Password, User..)"},
        {32947, "Starts the Qel/Zun manual with the Adobe Acrobat Reader for PROFIBUS devices."},
    }, modulDataMenu[] = {
        {32848, "Software Marshalling of I/O values "},
        {32818, "Displays data of the DP-RAM or Flash-EPROM."},
        {32924, "Convert station to be compatible to Firmware V6.xx"},
        {32940, "Switch the operation mode of all modules of the selected slave to NORMAL (Simulation off)"},
        {32878, "Reset Alarm in all connected Comm Units"},  // always disabled, its prompt shows
    };
    // A generic lambda, because the two tables have different lengths. After each prompt the menu
    // is closed and the pane must be empty again, so a text left from the previous command cannot
    // pass for the next one.
    auto hoverEach = [&](const auto& cases) {
        for (const Case& c : cases) {
            ASSERT_TRUE(plat::HoverMenuCommand(h, c.id)) << c.id;
            EXPECT_EQ(pane(), c.prompt) << c.id;
            plat::CloseMenus(h);
            EXPECT_EQ(pane(), "") << "the menu closed after " << c.id;
        }
    };
    hoverEach(mainMenu);
    // The commands of the second table are looked up in the module-data menu, so the frame has to
    // show that menu first.
    frame->SendMessage(WM_COMMAND, ui::ID_SHOW_MODUL_DATA_MENU, 0);
    hoverEach(modulDataMenu);

    // The service commands that no menu of the program carries have their prompts all the same,
    // for a menu item that names them.
    const Case unlisted[] = {
        {32844, "Calibrate the selected module (i.E. Qel-5101...)"},
        {32851, "Reset the counter or stop the dosage function of 1X03 in the Counter-Mode."},
    };
    for (const Case& c : unlisted) {
        // The message a menu sends when an item is highlighted, with the command in the low word.
        // The later one, with all flag bits set and no menu handle, is how Windows announces that
        // the menu has closed.
        frame->SendMessage(WM_MENUSELECT, MAKEWPARAM(WORD(c.id), 0), 0);
        EXPECT_EQ(pane(), c.prompt) << c.id;
        frame->SendMessage(WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
        EXPECT_EQ(pane(), "") << "the menu closed after " << c.id;
    }

    // The toolbar's viewer button, and off the toolbar again.
    ASSERT_TRUE(plat::HoverToolBarButton(frame->m_wndToolBar.m_hWnd, 32818));
    EXPECT_EQ(pane(), "Displays data of the DP-RAM or Flash-EPROM.");
    // Leaving the button must clear the prompt just as closing a menu does.
    plat::LeaveToolBar(frame->m_wndToolBar.m_hWnd);
    EXPECT_EQ(pane(), "");
}

// ---- cancelling a run ------------------------------------------------------------------------

TEST_F(FrameCommandsTest, ACancelReachesOnlyTheProgressOfARun) {
    StartWith("");
    // Without a progress dialog a cancel does nothing: the next run is not cancelled by it.
    frame->SendMessage(WM_MAIN_CANCEL_RUN, 1, 0);
    plat::ScriptedUi ui(dlgtest::Fail());
    // The handler runs while RunProgress shows its dialog, so it can look at the state in the
    // middle of the run. The cancel sent before the run must not be visible there.
    ui.OnDialog([&](plat::DialogDriver& d) {
        EXPECT_FALSE(frame->IsProgressCancelled());
        d.Window()->SendMessage(WM_COMMAND, IDOK);  // the run ends
    });
    frame->RunProgress("Loading", nullptr);
    EXPECT_FALSE(frame->IsProgressCancelled());

    // A cancel while the progress dialog has no window waits and is read as its Cancel.
    ui.OnDialog([&](plat::DialogDriver& d) {
        // Destroying the window brings about the moment in which a run exists but its dialog
        // cannot receive a click. The cancel has to be kept then and count when the run ends.
        d.Window()->DestroyWindow();
        frame->SendMessage(WM_MAIN_CANCEL_RUN, 1, 0);
        EXPECT_TRUE(frame->IsProgressCancelled());
    });
    frame->RunProgress("Loading", nullptr);
    EXPECT_TRUE(frame->IsProgressCancelled()) << "the run ends cancelled";

    // A cancel while the progress dialog shows presses its Cancel: the dialog ends, cancelled.
    bool closedByCancel = false;
    ui.OnDialog([&](plat::DialogDriver& d) {
        EXPECT_EQ(frame->SendMessage(WM_MAIN_CANCEL_RUN, 1, 0), 0);
        // Recorded inside the handler, because after RunProgress returns the dialog is gone in any
        // case. A destroyed window and a hidden one both count as closed.
        closedByCancel = d.Window()->m_hWnd == nullptr || !::IsWindowVisible(d.Window()->m_hWnd);
    });
    frame->RunProgress("Loading", nullptr);
    EXPECT_TRUE(closedByCancel);
    EXPECT_TRUE(frame->IsProgressCancelled());
}

// ---- the list view's commands ----------------------------------------------------------------

TEST_F(FrameCommandsTest, CommandsThatStayDisabledOrDoNothingFromEitherView) {
    StartWith("");
    AddStation(8103);
    CView* views[] = {frame->GetListView(), frame->GetTreeView()};
    for (CView* view : views) {
        // Commands are routed through the active view, so each view takes its turn and neither may
        // enable what the other leaves disabled.
        frame->SetActiveView(view);
        for (UINT id : {32843u, 32860u, 32873u, 32856u, 32862u, 32875u, 32885u, 32913u}) {
            EXPECT_FALSE(plat::QueryCommandState(frame, id).enabled) << id;
        }
    }
    frame->SetActiveView(frame->GetListView());
    CModulList* station = frame->GetActiveModulList();
    const INT_PTR modules = station->GetCount();
    // Sent directly, these commands reach their handlers without the menu's enabled state in
    // between. The station must keep its modules and no box may appear.
    for (UINT id : {32807u, 32819u, 32824u, 32833u, 32840u, 32860u}) frame->SendMessage(WM_COMMAND, id, 0);
    EXPECT_EQ(station->GetCount(), modules);
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST_F(FrameCommandsTest, TemperatureClassAndProfibusIdent) {
    StartWith("");
    CModulList* station = AddStation(8103);
    CModul0* unit = station->GetCommUnit();
    CQelRemoteDTMView* list = frame->GetListView();
    list->SendMessage(WM_COMMAND, 32866, 0);
    EXPECT_EQ(unit->GetTClass(), 1) << "the station fits at T6";
    EXPECT_TRUE(unit->IsModified());
    list->SendMessage(WM_COMMAND, 32865, 0);
    EXPECT_EQ(unit->GetTClass(), 0);

    // A station that does not fit at T6 stays at T4.
    POSITION pos = station->GetHeadPosition();
    // The first element of the station is the comm unit. This call steps over it, so the next one
    // returns the first module.
    station->GetNext(pos);
    // Gives the module a power so high that the station no longer fits at T6. The program then
    // shows a box, for which an answer is queued, and leaves the class at 0.
    dynamic_cast<CStandInModul*>(station->GetNext(pos))->SetPower(1.0f, 400.0f);
    boxes.Answer(IDOK);
    list->SendMessage(WM_COMMAND, 32866, 0);
    EXPECT_EQ(unit->GetTClass(), 0);

    list->SendMessage(WM_COMMAND, 32883, 0);
    // The two commands write different ident numbers into the comm unit's record, so the second
    // check also shows that the first value is replaced.
    EXPECT_EQ(unit->GetBkParameter1()->GetDpIdent(), 0x8101);
    list->SendMessage(WM_COMMAND, 32884, 0);
    EXPECT_EQ(unit->GetBkParameter1()->GetDpIdent(), 0x0710);
}

TEST_F(FrameCommandsTest, EditModuleDataOpensTheModuleDataWindow) {
    StartWith("");
    CQelRemoteDTMView* list = frame->GetListView();
    frame->SetActiveView(list);
    EXPECT_TRUE(plat::QueryCommandState(frame, ui::ID_EDIT_MODUL_DATA).enabled);
    {
        // Empty project: "New station" instead, whose dialog is cancelled here.
        plat::ScriptedUi ui(dlgtest::Fail());
        ui.OnDialog([](plat::DialogDriver& d) {
            EXPECT_EQ(d.Caption(), CString("Create Comm Unit"));
            d.Click(IDCANCEL);
        });
        list->SendMessage(WM_COMMAND, ui::ID_EDIT_MODUL_DATA, 0);
    }
    // The flag is set even though the new-station dialog was cancelled, but the main menu stays.
    // The menu changes when the command is given again with a station in the project.
    EXPECT_TRUE(list->m_bModulDataWindow);
    EXPECT_EQ(frame->GetMenu(), frame->GetMainMenu());
    AddStation(8103);
    list->SendMessage(WM_COMMAND, ui::ID_EDIT_MODUL_DATA, 0);
    EXPECT_EQ(frame->GetMenu(), frame->GetModulDataMenu());
}

TEST_F(FrameCommandsTest, PollingIntervalsAreStoredForTheRunningMode) {
    StartWith("");
    CQelRemoteDTMView* list = frame->GetListView();
    CAppSettings& settings = app->GetSettings();
    // The settings are kept in milliseconds and the dialog shows seconds: the status interval of
    // 2000 appears as "2" under channels and the ident interval of 3000 as "3" under module.
    settings.m_nTimerSaId = 3000;
    settings.m_nTimerSaStatus = 2000;
    settings.m_nTimerDtmId = 10000;
    settings.m_nTimerDtmStatus = 5000;
    plat::ScriptedUi ui(dlgtest::Fail());
    ui.OnDialog([](plat::DialogDriver& d) {
        EXPECT_EQ(d.Text(commUnit::IDC_POLL_CHANNELS), "2");
        EXPECT_EQ(d.Text(commUnit::IDC_POLL_MODULE), "3");
        d.Click(commUnit::IDC_POLL_USER);
        d.SetText(commUnit::IDC_POLL_CHANNELS, "4");
        d.SetText(commUnit::IDC_POLL_MODULE, "7");
        d.Click(IDOK);
    });
    list->SendMessage(WM_COMMAND, 32929, 0);
    // The way back multiplies by 1000, so the 7 entered for the module is stored as 7000 and the 4
    // for the channels as 4000.
    EXPECT_EQ(settings.m_nTimerSaId, 7000);
    EXPECT_EQ(settings.m_nTimerSaStatus, 4000);
    EXPECT_EQ(settings.m_nTimerDtmId, 10000) << "the frame's intervals stay";
    EXPECT_EQ(settings.m_nTimerDtmStatus, 5000);
    // The frame's polling takes the new interval over at once, without a restart.
    EXPECT_EQ(frame->GetPollSettings().saIdMs, 7000);

    ui.OnDialog([](plat::DialogDriver& d) {
        d.Click(commUnit::IDC_POLL_USER);
        // This 9 would be stored as 9000, so finding 7000 afterwards shows that the entry was
        // discarded.
        d.SetText(commUnit::IDC_POLL_MODULE, "9");
        d.Click(IDCANCEL);
    });
    list->SendMessage(WM_COMMAND, 32929, 0);
    EXPECT_EQ(settings.m_nTimerSaId, 7000) << "Cancel keeps them";
}

TEST_F(FrameCommandsTest, DpConfigurationStringShowsTheStationsConfigurationBytes) {
    StartWith("");
    CModulList* station = AddStation(8103);
    CQelRemoteDTMView* list = frame->GetListView();
    frame->SetActiveView(list);
    CBkParameter* record = station->GetHead()->GetBkParameter1();
    // Bit 0x2 alone is cleared and later set, and the other bus bits are kept, so the change in
    // the command's state belongs to this bit.
    record->SetBus(record->GetBusMode() & ~0x2);
    EXPECT_FALSE(plat::QueryCommandState(frame, 32859).enabled) << "stand-alone without the PROFIBUS bit";
    record->SetBus(record->GetBusMode() | 0x2);
    EXPECT_TRUE(plat::QueryCommandState(frame, 32859).enabled);

    // Builds the station's configuration bytes. The length is checked next, because with no bytes
    // the dialog would have no rows to show.
    station->BuildCfgData();
    int length = 0;
    record->GetBuffer(length);
    ASSERT_GT(length, 0);
    plat::ScriptedUi ui(dlgtest::Fail());
    // Set inside the handler: without it the test would also pass if the command opened no dialog.
    bool shown = false;
    ui.OnDialog([&](plat::DialogDriver& d) {
        shown = true;
        EXPECT_EQ(d.Text(commUnit::IDC_SHOW_GROUP), "Profibus-DP configuration string");
        EXPECT_FALSE(d.Items(commUnit::IDC_SHOW_ROW).empty());
        d.Click(IDOK);
    });
    list->SendMessage(WM_COMMAND, 32859, 0);
    EXPECT_TRUE(shown);
}

TEST_F(FrameCommandsTest, PrintPreviewOnlyAfterTheDocumentationDialogIsConfirmed) {
    StartWith("");
    AddStation(8103);
    CQelRemoteDTMView* list = frame->GetListView();
    plat::ScriptedUi ui(dlgtest::Fail());
    ui.OnDialog([](plat::DialogDriver& d) {
        EXPECT_EQ(d.Caption(), "Documentation");
        d.Click(IDCANCEL);
    });
    list->SendMessage(WM_COMMAND, ID_FILE_PRINT_PREVIEW, 0);
    EXPECT_EQ(plat::PreviewPageCount(), 0) << "no preview without the documentation data";
    // Cancelling must not leave the print mode's bit 0x10 behind, or it would still be set for the
    // next attempt.
    EXPECT_EQ(list->m_nPrintMode & 0x10, 0);

    ui.OnDialog([](plat::DialogDriver& d) { d.Click(IDOK); });
    list->SendMessage(WM_COMMAND, ID_FILE_PRINT_PREVIEW, 0);
    EXPECT_GT(plat::PreviewPageCount(), 0) << "the documentation confirmed: the preview runs";
    EXPECT_TRUE(list->IsPreview()) << "the printout knows it is a preview";
    // The preview is closed before the print command, so the answer of IsPreview below belongs to
    // printing.
    plat::ClosePreview();

    // Printing: the printout knows it is no preview, also when the print dialog is cancelled.
    ui.OnDialog([](plat::DialogDriver& d) { d.Click(IDCANCEL); });
    list->SendMessage(WM_COMMAND, ID_FILE_PRINT, 0);
    EXPECT_FALSE(list->IsPreview());
}

}  // namespace
}  // namespace cmdtest
