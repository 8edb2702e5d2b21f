// The valve driver dialog: its three rows by control id, the description label, the firmware
// rules, "Extended..." of the first input, the hidden Runswap marks and Reactivate, typing
// that does not mark the module, and files of the older "Valve-Driver" section.

#include <fstream>

#include "dialogs/DigitalChannelDlg.h"
#include "dialogs/ValveDriverDataDlg.h"
#include "dialogs/tests/DialogsTestSupport.h"

namespace dlgs {
namespace {

template <class Fixture>
class ValveOf : public Fixture {
protected:
    void SetUp() override {
        Fixture::SetUp();
        valve = this->Add(5, 2101);
        ASSERT_NE(valve, nullptr);
    }
    INT_PTR Run(std::function<void(plat::DialogDriver&)> handler) {
        return this->template RunDialog<CValveDriverDataDlg>(valve, std::move(handler));
    }
    CModul* valve = nullptr;
};
using ValveDriverDataDlgTest = ValveOf<StandaloneTest>;
using ValveDriverFrameTest = ValveOf<FrameTest>;

// Row 0 is the valve (GetChannel1), rows 1 and 2 the inputs, each at its own ids.
TEST_F(ValveDriverDataDlgTest, TheRowsShowTheValveAndTheInputsAtTheirIds) {
    using namespace dialogs;
    Bin(valve, 0).SetInputLogic(1);
    Bin(valve, 0).SetTagNo("VALVE");
    Bin(valve, 0).SetLfdOn(0);
    Bin(valve, 1).SetAMode(1);
    Bin(valve, 1).SetTagNo("IN-1");
    Bin(valve, 2).SetFMode(2);
    Bin(valve, 2).SetTagNo("IN-2");
    ASSERT_TRUE(station.SetFwMajor(6));
    Run([&](plat::DialogDriver& d) {
        EXPECT_EQ(d.Caption(), "Module Data: Solenoid Valve Driver Qel-2101");
        EXPECT_EQ(d.Text(IDC_VD_VALVE_TAG), "VALVE");
        EXPECT_EQ(d.Checked(IDC_VD_VALVE_LOGIC_0), BST_CHECKED);
        EXPECT_EQ(d.Checked(IDC_VD_VALVE_LOGIC_1), BST_UNCHECKED);
        EXPECT_EQ(d.Checked(IDC_VD_VALVE_LFD), BST_UNCHECKED);
        EXPECT_EQ(d.Selection(IDC_VD_VALVE_OPERATING_MODE), 0);
        EXPECT_EQ(d.Text(IDC_MD_CHANNEL_TAG), "IN-1");
        EXPECT_EQ(d.Selection(IDC_BR_OPERATING_MODE), 1);
        EXPECT_EQ(d.Checked(IDC_MD_LFD), BST_CHECKED);
        EXPECT_EQ(d.Text(IDC_MD_CHANNEL_TAG + 1), "IN-2");
        EXPECT_EQ(d.Selection(IDC_BR_ERROR_MODE + 1), 2);
        EXPECT_EQ(d.Text(IDC_BR_LABEL), "Valve (K0):");
        EXPECT_EQ(d.Text(IDC_BR_LABEL + 2), "Input 2 (K2):");
        EXPECT_FALSE(d.IsVisible(IDC_VD_MARK_DELETE));
        EXPECT_FALSE(d.IsVisible(IDC_VD_MARK_INSERT));
        EXPECT_TRUE(d.Screenshot((OutputDir() / "valve-driver-109.png").string()));
        d.Click(IDC_VD_VALVE_LOGIC_1);
        d.Select(IDC_VD_VALVE_ERROR_MODE, 1);
        d.Click(IDC_VD_VALVE_LFD);
        d.SetText(IDC_VD_VALVE_TAG, "V-NEW");
        d.Click(IDC_BR_LOGIC_0 + 2);
        d.Click(IDOK);
    });
    EXPECT_EQ(Bin(valve, 0).GetInputLogic(), 0);
    EXPECT_EQ(Bin(valve, 0).GetFMode(), 1);
    EXPECT_EQ(Bin(valve, 0).GetLfdOn(), 1);
    EXPECT_EQ(Bin(valve, 0).GetTagNo(), "V-NEW");
    EXPECT_EQ(Bin(valve, 2).GetInputLogic(), 1);
    EXPECT_EQ(Bin(valve, 1).GetInputLogic(), 0);
    EXPECT_EQ(Bin(valve, 1).GetAMode(), 1);
    EXPECT_TRUE(valve->IsModified());
}

// Label 1187 shows what stands behind the first comma; a description without one is shown whole
// (not without its first character).
TEST_F(ValveDriverDataDlgTest, TheDescriptionLabelStartsBehindTheFirstComma) {
    using namespace dialogs;
    const struct {
        const char* description;
        const char* shown;
    } cases[] = {
        {"Sol. Valve Driver, Ex, F, Uo=22V, Ra = 315 Ohm", "Ex, F, Uo=22V, Ra = 315 Ohm"},
        {"Sol. Valve Driver,F", "F"},
        {"Valve", "Valve"},
    };
    for (const auto& c : cases) {
        valve->SetDeviceDescription(c.description);
        Run([&](plat::DialogDriver& d) {
            EXPECT_EQ(d.Text(IDC_MD_DESCRIPTION), c.shown);
            d.Click(IDCANCEL);
        });
    }
}

// Below firmware 6 the valve cannot be forced and the inputs' error modes are fixed; the
// valve's error mode stays changeable.
TEST_F(ValveDriverDataDlgTest, BelowFirmwareSixTheForceRadiosAndTheInputsErrorModesAreFixed) {
    using namespace dialogs;
    for (int firmware : {6, 5, 4}) {
        SCOPED_TRACE(firmware);
        ASSERT_TRUE(station.SetFwMajor(firmware));
        const bool fw6 = firmware == 6;
        Run([&](plat::DialogDriver& d) {
            EXPECT_EQ(d.IsEnabled(IDC_VD_VALVE_LOGIC_1), fw6);
            EXPECT_EQ(d.IsEnabled(IDC_VD_VALVE_LOGIC_0), fw6);
            EXPECT_EQ(d.IsEnabled(IDC_BR_ERROR_MODE), fw6);
            EXPECT_EQ(d.IsEnabled(IDC_BR_ERROR_MODE + 1), fw6);
            EXPECT_TRUE(d.IsEnabled(IDC_VD_VALVE_ERROR_MODE));
            EXPECT_TRUE(d.IsEnabled(IDC_BR_LOGIC_1));
            d.Click(IDCANCEL);
        });
    }
}

// "Extended..." 1544 edits the first feedback input, 1553 the valve.
TEST_F(ValveDriverDataDlgTest, ExtendedOfInputOneEditsTheFirstInput) {
    using namespace dialogs;
    ASSERT_TRUE(station.SetFwMajor(6));
    Bin(valve, 0).SetDelayOn(5);
    Bin(valve, 1).SetDelayOn(10);
    Run([&](plat::DialogDriver& d) {
        ui.OnDialog([&](plat::DialogDriver& channel) {
            EXPECT_EQ(channel.Text(IDC_DC_DELAY_ON), "10");
            channel.SetText(IDC_DC_DELAY_ON, "300");
            channel.Click(IDOK);
        });
        d.Click(IDC_MD_EXTENDED);
        ui.OnDialog([&](plat::DialogDriver& channel) {
            EXPECT_EQ(channel.Text(IDC_DC_DELAY_ON), "5");
            channel.SetText(IDC_DC_DELAY_OFF, "40");
            channel.Click(IDOK);
        });
        d.Click(IDC_VD_VALVE_EXTENDED);
        d.Click(IDOK);
    });
    EXPECT_EQ(Bin(valve, 1).GetDelayOn(), 300);
    EXPECT_EQ(Bin(valve, 0).GetDelayOn(), 5);
    EXPECT_EQ(Bin(valve, 0).GetDelayOff(), 40);
    EXPECT_EQ(Bin(valve, 2).GetDelayOn(), 0);
}

// Typing into the TAG edit does not mark the module; Cancel leaves it unmarked, OK takes the
// TAG over.
TEST_F(ValveDriverDataDlgTest, TypingDoesNotMarkTheModule) {
    using namespace dialogs;
    for (int button : {IDCANCEL, IDOK}) {
        Run([&](plat::DialogDriver& d) {
            d.SetText(IDC_MD_TAG, "TYPED");
            d.SetText(IDC_VD_VALVE_TAG, "TYPED-V");
            EXPECT_FALSE(valve->IsModified());
            d.Click(button);
        });
        EXPECT_EQ(valve->IsModified(), button == IDOK);
    }
    EXPECT_EQ(valve->GetTagNo(), "TYPED");
}

// The hidden marks: with the Runswap mode off, OK clears the first delete and insert marks and
// that is a change of the module; with it on they stay, and OK without a change changes nothing.
TEST_F(ValveDriverDataDlgTest, OkWritesTheRunswapMarksItRead) {
    using namespace dialogs;
    for (const bool runswap : {false, true}) {
        SCOPED_TRACE(runswap ? "Runswap on" : "Runswap off");
        state.SetRunswapEnabled(runswap ? TRUE : FALSE);
        valve->SetRunswapStatus(0x0301);
        valve->ClearModified();
        Run([&](plat::DialogDriver& d) {
            EXPECT_EQ(d.Checked(IDC_VD_MARK_DELETE), runswap ? BST_CHECKED : BST_UNCHECKED);
            EXPECT_EQ(d.Checked(IDC_VD_MARK_INSERT), runswap ? BST_CHECKED : BST_UNCHECKED);
            d.Click(IDOK);
        });
        // Only bit 0 of each is the dialog's.
        EXPECT_EQ(valve->GetHeldRunswapMarks(), runswap ? 0x0301 : 0x0200);
        EXPECT_EQ(valve->IsModified(), !runswap);
    }
}

// Reactivate clears the delete mark in the module and in the dialog: the OK that follows does
// not set it again.
TEST_F(ValveDriverDataDlgTest, ReactivateClearsTheDeleteMarkForGood) {
    using namespace dialogs;
    state.SetRunswapEnabled(TRUE);
    valve->SetRunswapStatus(0x0101);
    Run([&](plat::DialogDriver& d) {
        ASSERT_TRUE(d.IsVisible(IDC_MD_REACTIVATE));
        d.Click(IDC_MD_REACTIVATE);
        EXPECT_EQ(d.Checked(IDC_VD_MARK_DELETE), BST_UNCHECKED);
        d.Click(IDOK);
    });
    EXPECT_EQ(valve->GetHeldRunswapMarks(), 0x0100);
}

// Module files: the variant's section, and the older "Valve-Driver" section of the same kind;
// another variant's file is refused.
TEST_F(ValveDriverDataDlgTest, FilesOfTheOlderSectionLoadAndAnotherVariantsAreRefused) {
    using namespace dialogs;
    const std::string old = (dir / "old.m21").string();
    std::ofstream(old, std::ios::binary) << "[Valve-Driver]\r\nDevice=2101\r\nSlot=9\r\nTagNo=OLD-FILE\r\n";
    const std::string other = (dir / "other.m22").string();
    std::ofstream(other, std::ios::binary) << "[Valve-Driver]\r\nDevice=2102\r\nTagNo=OTHER\r\n";
    const auto load = [&](const std::string& file, bool refused) {
        Run([&](plat::DialogDriver& d) {
            ui.OnDialog([](plat::DialogDriver& source) { source.Click(IDOK); });
            ui.OnFileDialog([&](plat::FileDialogDriver& f) {
                EXPECT_EQ(f.Request().defaultExt, "m21");
                ASSERT_FALSE(f.Request().filters.empty());
                EXPECT_NE(f.Request().filters[0].name.Find("Module 2X01 (*.m21)"), -1);
                f.Answer(file.c_str());
            });
            if (refused) ui.AnswerMessageBox(IDOK);
            d.Click(IDC_MD_LOAD);
            d.Click(IDCANCEL);
        });
    };
    load(old, false);
    EXPECT_EQ(valve->GetTagNo(), "OLD-FILE");
    EXPECT_EQ(valve->GetSlot(), 5);
    load(other, true);
    EXPECT_EQ(valve->GetTagNo(), "OLD-FILE");
    ASSERT_EQ(Boxes(ui).size(), 1u);
    EXPECT_NE(Boxes(ui)[0].find("other.m22"), std::string::npos);
}

// ---- frame operation ----------------------------------------------------------------------------

// With the Runswap mode off, clearing the marks is a change the store hears of; with it on, OK
// without a change leaves the store alone.
TEST_F(ValveDriverFrameTest, ClearedMarksAreWrittenIntoTheStore) {
    valve->SetRunswapStatus(0x0001);
    Run([&](plat::DialogDriver& d) { d.Click(IDOK); });
    EXPECT_EQ(valve->GetHeldRunswapMarks(), 0);
    EXPECT_FALSE(Store().JournalLines().empty());

    Store().ClearJournal();
    state.SetRunswapEnabled(TRUE);
    valve->SetRunswapStatus(0x0001);
    Run([&](plat::DialogDriver& d) { d.Click(IDOK); });
    EXPECT_EQ(valve->GetHeldRunswapMarks(), 1);
    EXPECT_TRUE(Store().JournalLines().empty());
}

}  // namespace
}  // namespace dlgs
