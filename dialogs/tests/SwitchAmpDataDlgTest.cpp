// The switch amplifier dialogs: their channel rows, the firmware rules of the error mode and
// of the digital channel dialog, Extended, and Save and Load through the data source and
// destination dialogs with scripted file dialogs.

#include <algorithm>
#include <fstream>

#include "commUnit/DataDestinationDlg.h"
#include "dialogs/DataSourceDlg.h"
#include "dialogs/DigitalChannelDlg.h"
#include "dialogs/SwitchAmpDataDlg.h"
#include "dialogs/tests/DialogsTestSupport.h"

namespace dlgs {
namespace {

// Scripted handlers operate the two- and three-channel dialogs, and the tests then compare the
// module, the files in the test folder and the messages recorded by the main window. A handler for
// an inner dialog, file dialog or message box is queued from inside the module dialog's handler,
// before the click that opens it, because that click returns only when the inner dialogs are done.
// OK carries the dialog's values into the module, whereas Save and Load act at once and a later
// Cancel does not undo them. The constant is the message expected after a default data save, with
// the module's address as its LPARAM.
constexpr UINT kAssignPrototype = WM_USER + 7;

// Adds the run, save and load sequences that the tests share; the station, both amplifiers, the
// scripted user interface and the recording main window come from the base fixture.
class SwitchAmpDataDlgTest : public StandaloneTest {
protected:
    // Opens the dialog class that fits the module, lets the handler operate it and returns the
    // closing button's id.
    INT_PTR Run(CModul* modul, std::function<void(plat::DialogDriver&)> handler) {
        ui.OnDialog(std::move(handler));
        INT_PTR result;
        // Three channels select the three-channel dialog; any other count gets the two-channel
        // one, so a test must not pass in other module kinds.
        if (modul->GetChannelCount() == 3) {
            CSwitchAmp3DataDlg dialog(nullptr, nullptr, &station, modul, nullptr, IDOK);
            result = dialog.DoModal();
        } else {
            CSwitchAmp2DataDlg dialog(nullptr, nullptr, &station, modul, nullptr, IDOK);
            result = dialog.DoModal();
        }
        // Pending messages are dispatched before returning, so that a test can check their effects
        // straight after Run.
        plat::DispatchPending();
        return result;
    }
    // Save with the destination's radio button, then Cancel of the module dialog; `file`
    // answers the file dialog (empty: none opens).
    void Save(CModul* modul, int destination, const std::string& file = {}) {
        using namespace dialogs;
        Run(modul, [&](plat::DialogDriver& d) {
            ui.OnDialog([&](plat::DialogDriver& dest) {
                EXPECT_EQ(dest.Caption(), "Data Destination");
                dest.Click(destination);
                dest.Click(IDOK);
            });
            if (!file.empty()) ui.AnswerFileDialog(file.c_str());
            d.Click(IDC_MD_SAVE);
            // Saving must leave the module dialog open; the Cancel below is what ends it and lets
            // Run return.
            EXPECT_TRUE(d.IsOpen());
            d.Click(IDCANCEL);
        });
    }
    bool pendingBox = false;  // the load's message box is answered with OK
    void LoadFile(CModul* modul, const std::string& file) {
        using namespace dialogs;
        Run(modul, [&](plat::DialogDriver& d) {
            ui.OnDialog([&](plat::DialogDriver& source) {
                EXPECT_EQ(source.Caption(), "Data Source");
                // OK alone is enough because the source dialog preselects the file.
                source.Click(IDOK);
            });
            ui.AnswerFileDialog(file.c_str());
            // The flag holds for a single load and is cleared below, so a test that expects a box
            // must set it before each LoadFile call. An answer queued without a box to take it
            // would be left over.
            if (pendingBox) ui.AnswerMessageBox(IDOK);
            pendingBox = false;
            d.Click(IDC_MD_LOAD);
            d.Click(IDCANCEL);
        });
    }
};

TEST_F(SwitchAmpDataDlgTest, TheRowsShowTheChannelsAndTakeThemOver) {
    using namespace dialogs;
    // The channels start with different values, one field each or two, so that a row showing its
    // neighbour's channel is noticed. Indexes count from 0: Bin(amp3, 2) is the row labelled
    // "Input 3 (K2)".
    Bin(amp3, 0).SetInputLogic(1);
    Bin(amp3, 1).SetAMode(1);
    Bin(amp3, 2).SetFMode(2);
    Bin(amp3, 2).SetLfdOn(0);
    Bin(amp3, 1).SetTagNo("K1");
    station.SetAppModeBit9(TRUE);
    Run(amp3, [&](plat::DialogDriver& d) {
        EXPECT_EQ(d.Caption(), "Module Data: Switch Amplifier Qel-1102");
        EXPECT_EQ(d.Text(IDC_SA_INPUT_LABEL + 2), "Input 3 (K2):");
        // Input logic 1 checks the CLOSED_0 button and logic 0 the CLOSED_1 button. Each row has
        // two of these buttons, so their ids advance by 2 per channel: +2 is channel 1, while +2
        // on the other controls is channel 2.
        EXPECT_EQ(d.Checked(IDC_SA_LOGIC_CLOSED_0), BST_CHECKED);
        EXPECT_EQ(d.Checked(IDC_SA_LOGIC_CLOSED_1 + 2), BST_CHECKED);
        EXPECT_EQ(d.Items(IDC_SA_OPERATING_MODE), (std::vector<CString>{"Normal", "Simulation"}));
        EXPECT_EQ(d.Items(IDC_SA_ERROR_MODE),
                  (std::vector<CString>{"current value", "substituted value", "last valid value"}));
        EXPECT_EQ(d.Selection(IDC_SA_OPERATING_MODE + 1), 1);
        EXPECT_EQ(d.Selection(IDC_SA_ERROR_MODE + 2), 2);
        EXPECT_EQ(d.Checked(IDC_MD_LFD + 2), BST_UNCHECKED);
        EXPECT_EQ(d.Text(IDC_MD_CHANNEL_TAG + 1), "K1");
        EXPECT_TRUE(d.IsEnabled(IDC_SA_ERROR_MODE));
        EXPECT_TRUE(d.Screenshot((OutputDir() / "switch-amp3-107.png").string()));
        // The " 0" column of input 2, simulation for input 1, LFD on for input 3.
        d.Click(IDC_SA_LOGIC_CLOSED_0 + 2);
        d.Select(IDC_SA_OPERATING_MODE, 1);
        d.Select(IDC_SA_ERROR_MODE, 1);
        // A click toggles the box: the flag was set to 0 above, so it is 1 after OK.
        d.Click(IDC_MD_LFD + 2);
        d.SetText(IDC_MD_CHANNEL_TAG + 2, "K2");
        d.Click(IDOK);
    });
    // Channel 1 went from logic 0 to 1 through the click, while channel 0 keeps the 1 it started
    // with.
    EXPECT_EQ(Bin(amp3, 1).GetInputLogic(), 1);
    EXPECT_EQ(Bin(amp3, 0).GetInputLogic(), 1);
    EXPECT_EQ(Bin(amp3, 0).GetAMode(), 1);
    EXPECT_EQ(Bin(amp3, 0).GetFMode(), 1);
    EXPECT_EQ(Bin(amp3, 2).GetLfdOn(), 1);
    EXPECT_EQ(Bin(amp3, 2).GetTagNo(), "K2");
    // This TAG was not touched in the dialog and must survive OK.
    EXPECT_EQ(Bin(amp3, 1).GetTagNo(), "K1");
    EXPECT_TRUE(amp3->IsModified());
}

// A-Mode 2 (manual) and an unknown F-Mode have no item: no selection, and they go back as they
// came.
TEST_F(SwitchAmpDataDlgTest, AModeWithoutAnItemPassesThrough) {
    using namespace dialogs;
    // The operating mode list has items 0 and 1 and the error mode list 0 to 2, so neither 2 nor 7
    // has an entry to select.
    Bin(amp2, 0).SetAMode(2);
    Bin(amp2, 1).SetFMode(7);
    Run(amp2, [&](plat::DialogDriver& d) {
        EXPECT_EQ(d.Selection(IDC_SA_OPERATING_MODE), -1);
        EXPECT_EQ(d.Selection(IDC_SA_ERROR_MODE + 1), -1);
        EXPECT_TRUE(d.Screenshot((OutputDir() / "switch-amp2-106.png").string()));
        // Changing the TAG gives OK something to take over; the empty selections must not
        // overwrite the modes on the way.
        d.SetText(IDC_MD_TAG, "CHANGED");
        d.Click(IDOK);
    });
    EXPECT_EQ(Bin(amp2, 0).GetAMode(), 2);
    EXPECT_EQ(Bin(amp2, 1).GetFMode(), 7);
}

// Firmware 6: error modes changeable, the digital channel dialog with every control; firmware
// 5: error modes fixed, delays read-only and no substitute value; older: delays changeable.
TEST_F(SwitchAmpDataDlgTest, TheFirmwareDecidesWhatTheUserMayChange) {
    using namespace dialogs;
    // The delays do not follow the firmware in one direction: they are changeable at 4, fixed at 5
    // and changeable again at 6. The error mode and the substitute value are available at 6 alone.
    struct Case {
        const char* name;
        int firmware;
        bool errorModeEnabled;
        bool delaysEnabled;
        bool substituteShown;
    } const cases[] = {{"firmware 6", 6, true, true, true},
                       {"firmware 5", 5, false, false, false},
                       {"firmware 4", 4, false, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(station.SetFwMajor(c.firmware));
        Run(amp2, [&](plat::DialogDriver& d) {
            EXPECT_EQ(d.IsEnabled(IDC_SA_ERROR_MODE), c.errorModeEnabled);
            // A disabled error mode still shows the channel's value.
            EXPECT_EQ(d.Selection(IDC_SA_ERROR_MODE), 0);
            ui.OnDialog([&](plat::DialogDriver& channel) {
                EXPECT_EQ(channel.IsEnabled(IDC_DC_DELAY_ON), c.delaysEnabled);
                EXPECT_EQ(channel.IsEnabled(IDC_DC_DELAY_OFF_SPIN), c.delaysEnabled);
                EXPECT_EQ(channel.IsVisible(IDC_DC_SUBST_DATA1), c.substituteShown);
                EXPECT_EQ(channel.IsVisible(IDC_DC_SUBST_OK), c.substituteShown);
                // The substitute value's OK button starts disabled in every row, also where
                // firmware 6 shows it.
                EXPECT_FALSE(channel.IsEnabled(IDC_DC_SUBST_OK));
                channel.Click(IDCANCEL);
            });
            d.Click(IDC_MD_EXTENDED);
            d.Click(IDCANCEL);
        });
    }
}

// Extended with OK there, then Cancel or OK of the module dialog: only OK takes the channel's
// new values over.
TEST_F(SwitchAmpDataDlgTest, ExtendedChangesTheWorkingCopyOnly) {
    using namespace dialogs;
    Bin(amp2, 1).SetDelayOn(10);
    // Cancel has to come first: it leaves the delay at 10, which the second pass expects to find
    // again before OK changes it to 250.
    for (int button : {IDCANCEL, IDOK}) {
        const bool taken = button == IDOK;
        Run(amp2, [&](plat::DialogDriver& d) {
            ui.OnDialog([&](plat::DialogDriver& channel) {
                EXPECT_EQ(channel.Text(IDC_DC_DELAY_ON), "10");
                channel.SetText(IDC_DC_DELAY_ON, "250");
                channel.Click(IDC_DC_SIM_DATA1);
                channel.Click(IDOK);
            });
            // The ids run by channel, so +1 opens the dialog for the second one, whose delay was
            // set above.
            d.Click(IDC_MD_EXTENDED + 1);
            d.Click(button);
        });
        EXPECT_EQ(Bin(amp2, 1).GetDelayOn(), taken ? 250 : 10);
        EXPECT_EQ(Bin(amp2, 1).GetSimulationValue(), taken ? 1.0 : 0.0);
        // OK in the channel dialog alone must not mark the module as modified.
        EXPECT_EQ(amp2->IsModified(), taken);
    }
}

// ---- Save and Load ------------------------------------------------------------------------------

TEST_F(SwitchAmpDataDlgTest, SaveAsDeviceDataReplacesTheFileWithTheOneSection) {
    using namespace dialogs;
    const std::string file = (dir / "amp.m11").string();
    // The old section is there to be lost: device data replaces the whole file instead of merging
    // into it.
    std::ofstream(file, std::ios::binary) << "[Old]\r\nTagNo=old\r\n";
    amp2->SetTagNo("SAVED");
    Run(amp2, [&](plat::DialogDriver& d) {
        ui.OnDialog([&](plat::DialogDriver& dest) {
            EXPECT_EQ(dest.Checked(commUnit::IDC_DEST_DEVICE_DATA), BST_CHECKED);
            dest.Click(IDOK);
        });
        // A handler is used here instead of a plain answer so that the request itself can be
        // checked: a save dialog with the m11 extension and a prompt before overwriting.
        ui.OnFileDialog([&](plat::FileDialogDriver& f) {
            EXPECT_FALSE(f.Request().open);
            EXPECT_EQ(f.Request().defaultExt, "m11");
            EXPECT_EQ(f.Request().fileName, "*.m11");
            EXPECT_TRUE(f.Request().flags & OFN_OVERWRITEPROMPT);
            f.Answer(file.c_str());
        });
        d.Click(IDC_MD_SAVE);
        d.Click(IDCANCEL);
    });
    const std::string text = ReadFile(file);
    // A match searched from position 0 alone makes this a prefix test: section, device and slot
    // must open the file in this order.
    EXPECT_EQ(text.rfind("[Switch Amplifier, Ex, 2 Ch ]\r\nDevice=1101\r\nSlot=3\r\n", 0), 0u) << text;
    EXPECT_NE(text.find("TagNo=SAVED\r\n"), std::string::npos) << text;
    // One opening bracket means one section, so nothing of "[Old]" is left.
    EXPECT_EQ(std::count(text.begin(), text.end(), '['), 1) << text;
}

// A save into a folder that does not exist is shown as a message, and the module keeps what the
// dialog took over before the save.
TEST_F(SwitchAmpDataDlgTest, ASaveIntoAMissingFolderIsShownAndTheModuleKeepsWhatTheDialogTook) {
    using namespace dialogs;
    // The parent folder is never created, so opening the file for writing fails.
    const std::string file = (dir / "no-such-folder" / "amp.m11").string();
    Run(amp2, [&](plat::DialogDriver& d) {
        ui.OnDialog([&](plat::DialogDriver& dest) { dest.Click(IDOK); });
        ui.AnswerFileDialog(file.c_str());
        ui.AnswerMessageBox(IDOK);
        // The TAG is typed before Save because Save first moves the dialog's values into the
        // module. The Cancel below does not take them back.
        d.SetText(IDC_MD_TAG, "TAKEN");
        d.Click(IDC_MD_SAVE);
        d.Click(IDCANCEL);
    });
    const auto boxes = Boxes(ui);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("amp.m11 could not be written"), std::string::npos) << boxes[0];
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_EQ(amp2->GetTagNo(), "TAKEN");
}

// Default data shares one file among the module kinds, with a section for each. A save replaces
// its own kind's section and keeps the others, unlike device data, which replaces the file.
TEST_F(SwitchAmpDataDlgTest, DefaultDataOfTwoKindsStandSideBySide) {
    std::ofstream(dir / "qnet.def", std::ios::binary) << "[Other Kind]\r\nTagNo=kept\r\n";
    amp2->SetTagNo("DEF-2");
    amp3->SetTagNo("DEF-3");
    // No file name is passed because default data goes to qnet.def without a file dialog.
    Save(amp2, commUnit::IDC_DEST_DEFAULT_DATA);
    Save(amp3, commUnit::IDC_DEST_DEFAULT_DATA);
    const std::string text = ReadFile(dir / "qnet.def");
    for (const std::string& part : {std::string("[Other Kind]"), std::string("kept"), "[" + amp2->GetKindText().Str() + "]",
                                    "[" + amp3->GetKindText().Str() + "]", std::string("DEF-2"), std::string("DEF-3")}) {
        EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
    }
    // The kind text is the section name, so two kinds with the same text would overwrite each
    // other's defaults.
    EXPECT_NE(amp2->GetKindText(), amp3->GetKindText());
    // The prototypes of the classes take them, not the station's other modules.
    EXPECT_EQ(main.Of(kAssignPrototype),
              (std::vector<Sent>{{kAssignPrototype, 0, reinterpret_cast<LPARAM>(amp2)},
                                 {kAssignPrototype, 0, reinterpret_cast<LPARAM>(amp3)}}));
}

// The complete list of messages is compared, so their order counts and an additional message would
// fail the test. The station goes online first, as the comm unit can be chosen in no other state.
TEST_F(SwitchAmpDataDlgTest, SaveToTheCommUnitDownloadsAndReadsTheStatus) {
    GoOnline();
    Save(amp2, commUnit::IDC_DEST_COMM_UNIT);
    const auto lParam = reinterpret_cast<LPARAM>(amp2);
    EXPECT_EQ(main.sent, (std::vector<Sent>{{WM_USER + 15, 0, lParam}, {WM_USER + 4, 102, lParam}}));
}

TEST_F(SwitchAmpDataDlgTest, LoadFromTheCommUnitUploadsAndShowsTheModule) {
    using namespace dialogs;
    GoOnline();
    // Plays the main window's part. The TAG changes while the message is being handled, so it is
    // already in the module when the dialog refreshes its fields.
    main.answer = [&](const Sent& s) {
        // The upload brings a new TAG into the module.
        if (s.message == WM_USER + 20) amp2->SetTagNo("UPLOADED");
        return LRESULT(1);
    };
    Run(amp2, [&](plat::DialogDriver& d) {
        ui.OnDialog([&](plat::DialogDriver& source) {
            source.Click(IDC_SOURCE_COMM_UNIT);
            source.Click(IDOK);
        });
        d.Click(IDC_MD_LOAD);
        // Checked while the dialog is still open: after the upload the fields must show the
        // module's new values, not the ones from opening.
        EXPECT_EQ(d.Text(IDC_MD_TAG), "UPLOADED");
        d.Click(IDCANCEL);
    });
    const auto lParam = reinterpret_cast<LPARAM>(amp2);
    EXPECT_EQ(main.sent, (std::vector<Sent>{{WM_USER + 20, 0, lParam}, {WM_USER + 4, 102, lParam}}));
}

// A file saved from the module in slot 3, loaded into one in slot 6: the values come, the slot
// stays; Cancel afterwards leaves them.
TEST_F(SwitchAmpDataDlgTest, LoadFromAFileKeepsTheSlot) {
    const std::string file = (dir / "amp.m11").string();
    amp2->SetTagNo("FROM-3");
    Bin(amp2, 1).SetDelayOff(1234);
    Save(amp2, commUnit::IDC_DEST_DEVICE_DATA, file);
    POSITION pos = nullptr;
    // A second module of the same device type, so that the file's kind fits and the slot is what
    // differs.
    CModul* other = station.CreateModul(1101, pos, FALSE);
    other->SetSlot(6);
    LoadFile(other, file);
    EXPECT_EQ(other->GetTagNo(), "FROM-3");
    EXPECT_EQ(Bin(other, 1).GetDelayOff(), 1234);
    // The file does carry Slot=3, but loading must not move the module to the place of the one
    // that was saved.
    EXPECT_EQ(other->GetSlot(), 6);
}

TEST_F(SwitchAmpDataDlgTest, AFileOfAnotherKindIsRefused) {
    const std::string file = (dir / "amp.m12").string();
    amp3->SetTagNo("THREE");
    // The file is written by a real save of the three-channel module, so it is well formed and
    // just of the wrong kind.
    Save(amp3, commUnit::IDC_DEST_DEVICE_DATA, file);
    amp2->SetTagNo("TWO");
    pendingBox = true;
    LoadFile(amp2, file);
    EXPECT_EQ(amp2->GetTagNo(), "TWO");
    EXPECT_EQ(amp2->GetSlot(), 3);
    // A refused load must leave no trace: TAG, slot and modified flag are as before.
    EXPECT_FALSE(amp2->IsModified());
    const auto boxes = Boxes(ui);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "The file " + file + " does not hold module parameters of this module kind (1101). Nothing was loaded.");

    // A file that is not there either.
    pendingBox = true;
    LoadFile(amp2, (dir / "missing.m11").string());
    EXPECT_EQ(amp2->GetTagNo(), "TWO");
    // The boxes add up over the whole test: one for the wrong kind and one for the missing file.
    EXPECT_EQ(Boxes(ui).size(), 2u);
}

}  // namespace
}  // namespace dlgs
