// The frame of the module data dialogs, driven through the two-channel switch amplifier's
// dialog by control id: take-over, OK, the store question, edit limits, frame operation, the
// slot check, Reset, Reactivate, Help and the edit launcher.

#include <string>

#include "dialogs/ModulDataDialogs.h"
#include "dialogs/ModulDataRules.h"
#include "dialogs/SwitchAmpDataDlg.h"
#include "dialogs/tests/DialogsTestSupport.h"
#include "modules/binary/CModulSwitchAmp2.h"
#include "modules/family/ModulDialogs.h"
#include "testing/StandInFamily.h"

namespace dlgs {
namespace {

// The tests filter the main window's recorded messages by this id. A taken change arrives as one
// message with wParam 0 and the module's address as lParam.
constexpr UINT kObjectChanged = WM_USER + 9;

// A module of either line and width for the slot rules.
class LineModul : public qz::testing::CStandInModul {
public:
    // Width 2 makes the module cover its slot and the one after it. TheSlotCheckTable never adds
    // such a module to the station, so the check meets it as a newcomer.
    LineModul(bool zun, int width) {
        m_bZun = zun ? TRUE : FALSE;
        SetWidth(width);
    }
};
// Recorded when the module is to be stored in the Comm Unit. The TAG test answers it with 1,
// meaning stored, and every other message with 0.
constexpr UINT kDownload = WM_USER + 15;

// Adds a dialog runner to either fixture, standalone or frame. The base depends on the template
// parameter, so inherited members are reached through this->.
template <class Fixture>
class FrameOf : public Fixture {
protected:
    // Runs the two-channel dialog of the slot-3 module with the handler.
    INT_PTR Run(std::function<void(plat::DialogDriver&)> handler, int focus = IDOK) {
        // Registered before DoModal, which returns only once the dialog has closed. Each handler
        // therefore has to end with a click that closes it, usually OK or Cancel.
        this->ui.OnDialog(std::move(handler));
        CSwitchAmp2DataDlg dialog(nullptr, nullptr, &this->station, this->amp2, nullptr, focus);
        const INT_PTR result = dialog.DoModal();
        // Delivers what the dialog posted. Without this step the change notice would still be
        // queued when a test looks at main.sent after Run.
        plat::DispatchPending();
        return result;
    }
};

using ModulDataDlgTest = FrameOf<StandaloneTest>;
// A class rather than an alias like the standalone one, because the frame tests also read back
// what reached the store.
class ModulDataFrameTest : public FrameOf<FrameTest> {
protected:
    std::string StoredText(const std::string& name) const {
        const auto value = Store().Value(Id(), name);
        if (!value || value->vt != VT_BSTR) return "<none>";
        return _bstr_t(value->bstrVal).Utf8();
    }
};

TEST_F(ModulDataDlgTest, OkWithoutAChangeWritesAndAsksNothing) {
    using namespace dialogs;
    // Online is the state in which a change would raise the store question, so the empty box list
    // below shows that no change was seen.
    GoOnline();
    const std::string before = Bin(amp2, 0).GetTagNo().Str();
    EXPECT_EQ(Run([](plat::DialogDriver& d) {
                  EXPECT_EQ(d.Caption(), "Module Data: Switch Amplifier Qel-1101");
                  EXPECT_EQ(d.Text(IDC_MD_DEVICE), "1101");
                  EXPECT_TRUE(d.IsReadOnly(IDC_MD_SLOT));
                  EXPECT_EQ(d.Text(IDC_MD_SLOT), "3");
                  d.Click(IDOK);
              }),
              IDOK);
    EXPECT_TRUE(Boxes(ui).empty());
    EXPECT_TRUE(main.sent.empty());
    EXPECT_FALSE(amp2->IsModified());
    EXPECT_EQ(Bin(amp2, 0).GetTagNo().Str(), before);
}

// A changed TAG marks the module; the views hear of it once the handler has ended (posted);
// the store question comes only online with the configuration unchanged.
TEST_F(ModulDataDlgTest, ATagChangeIsTakenAndTheStoreQuestionFollowsTheStation) {
    using namespace dialogs;
    // Only the row that is online, with an unchanged configuration and supervisor level, expects
    // the question. Each other row departs from it in one condition, so a wrong result points at
    // that condition.
    struct Case {
        const char* name;
        bool online;
        bool configChanged;
        int access;
        bool asked;
    } const cases[] = {
        {"offline", false, false, app::kLevelSupervisor, false},
        {"online", true, false, app::kLevelSupervisor, true},
        {"configuration changed", true, true, app::kLevelSupervisor, false},
        {"monitor level", true, false, app::kLevelMonitor, false},
    };
    // The main window stores the module as asked.
    main.answer = [](const Sent& s) { return LRESULT(s.message == kDownload ? 1 : 0); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        station.SetOnlineState(c.online ? CModulList::kOnline : CModulList::kOffline);
        // The flag outlives a row: "monitor level" comes right after the row that sets it. Were it
        // not cleared, the missing question there could be due to the configuration instead of the
        // level.
        if (c.configChanged) station.SetConfigChanged(); else station.ClearModified();
        app::g_userSession.Get().SetAccessLevel(c.access);
        // Module and recorder start each row empty, so the checks below see this row's change
        // alone. The message boxes are not cleared; they are counted after the loop.
        amp2->ClearModified();
        main.sent.clear();
        // The text differs per row. With a fixed TAG, the second row would be an OK without a
        // change.
        const std::string tag = std::string("TAG-") + c.name;
        Run([&](plat::DialogDriver& d) {
            // The answer has to be waiting before OK is clicked, since the question opens inside
            // that click.
            if (c.asked) ui.AnswerMessageBox(IDYES);
            d.SetText(IDC_MD_TAG, tag.c_str());
            d.Click(IDOK);
            // Posted, not sent: nothing has arrived while the handler runs.
            EXPECT_TRUE(main.Of(kObjectChanged).empty());
        });
        EXPECT_EQ(amp2->GetTagNo().Str(), tag);
        EXPECT_TRUE(amp2->IsModified());
        // The cast to CObject* comes first because reinterpret_cast adjusts no address: the
        // comparison needs the address of the CObject part, not merely that of the derived object.
        const auto lParam = reinterpret_cast<LPARAM>(static_cast<CObject*>(amp2));
        EXPECT_EQ(main.Of(kObjectChanged), (std::vector<Sent>{{kObjectChanged, 0, lParam}}));
        EXPECT_EQ(main.Of(kDownload).size(), c.asked ? 1u : 0u);
    }
    // Collected over all four rows, so exactly one box means that the three unasked rows showed
    // none.
    const auto boxes = Boxes(ui);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "The parameters of the module have been changed! Would you like to save these changes in the Comm Unit?");
}

TEST_F(ModulDataDlgTest, TheThirtyThirdCharacterIsTakenOutWithOneBeep) {
    using namespace dialogs;
    // Exactly the limit: setting 32 characters stays silent, and the "X" typed afterwards is the
    // 33rd.
    const std::string full(32, 'T');
    Run([&](plat::DialogDriver& d) {
        d.SetText(IDC_MD_TAG, full.c_str());
        EXPECT_EQ(scope.beeps, 0);
        d.Type(IDC_MD_TAG, "X");
        EXPECT_EQ(d.Text(IDC_MD_TAG).Str(), full);
        EXPECT_EQ(scope.beeps, 1);
        // All 33 characters are typed, but only the last exceeds the limit, so the beep count
        // rises by one, from 1 to 2.
        d.Type(IDC_MD_CHANNEL_TAG, std::string(33, 'C').c_str());
        EXPECT_EQ(d.Text(IDC_MD_CHANNEL_TAG).GetLength(), 32);
        EXPECT_EQ(scope.beeps, 2);
        d.Click(IDOK);
    });
    EXPECT_EQ(amp2->GetTagNo().Str(), full);
    EXPECT_EQ(Bin(amp2, 0).GetTagNo().Str(), std::string(32, 'C'));
}

// Slot 1 and 2 of a redundant Qel station, a two-slot module at the end of a backplane (every
// 8th slot on Qel, 12th on Zun), a module already there: the rules without windows.
TEST_F(ModulDataDlgTest, TheSlotCheckTable) {
    using namespace dialogs;
    // A two-slot module in Qel slot 8 would need slot 9, which is on the next backplane, hence
    // Occupied; in slot 9 it covers 9 and 10 and fits. In slot 2 it would cover slot 3, where amp2
    // sits. On Zun the break comes after 12, so slot 8 is free there.
    struct Case {
        const char* name;
        int slot;
        bool redundant;
        bool zunModul;
        bool doubleWidth;
        SlotVerdict verdict;
    } const cases[] = {
        {"own slot", 3, false, false, false, SlotVerdict::Free},
        {"free slot", 7, false, false, false, SlotVerdict::Free},
        {"taken by another", 4, false, false, false, SlotVerdict::Occupied},
        {"below the range", 0, false, false, false, SlotVerdict::Refused},
        {"above the range", 49, false, false, false, SlotVerdict::Refused},
        {"redundant Qel slot 1", 1, true, false, false, SlotVerdict::Refused},
        {"redundant Qel slot 2", 2, true, false, false, SlotVerdict::Refused},
        {"redundant Qel slot 5", 5, true, false, false, SlotVerdict::Free},
        {"two slots at Qel 8", 8, false, false, true, SlotVerdict::Occupied},
        {"two slots at Qel 9", 9, false, false, true, SlotVerdict::Free},
        {"two slots at Zun 12", 12, false, true, true, SlotVerdict::Occupied},
        {"two slots at Zun 8", 8, false, true, true, SlotVerdict::Free},
        {"two slots before a module", 2, false, false, true, SlotVerdict::Occupied},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set in each row, so the redundant rows leave nothing behind for the two-slot rows after
        // them.
        unit->SetRedundant(c.redundant);
        LineModul modul(c.zunModul, c.doubleWidth ? 2 : 1);
        // Slot 3 is checked with the module that occupies it, which must not count as taken by
        // another. The other rows use the module outside the station.
        const CModul* self = c.slot == 3 ? amp2 : static_cast<CModul*>(&modul);
        EXPECT_EQ(CheckSlot(&station, *self, c.slot), c.verdict);
    }
}

// The change test of the take-over, without windows: each common field alone.
TEST_F(ModulDataDlgTest, TheChangeTestNamesWhatDiffers) {
    using namespace dialogs;
    amp2->SetTagNo("T");
    amp2->SetRemark("R");
    amp2->SetActive(TRUE);
    Bin(amp2, 1).SetTagNo("C1");
    // Has to match the module field by field, slot 3 and the first channel's empty TAG included;
    // otherwise the "nothing" row would report a change.
    const CommonData same{"R", 3, "T", true, {"", "C1"}};
    // The slot and the module TAG have flags of their own. Remark, active and the channel TAGs
    // share the third, so a changed channel TAG must not raise the tag flag.
    struct Case {
        const char* name;
        std::function<void(CommonData&)> change;
        bool slot, tag, other;
    } const cases[] = {
        {"nothing", [](CommonData&) {}, false, false, false},
        {"slot", [](CommonData& c) { c.slot = 5; }, true, false, false},
        {"TAG", [](CommonData& c) { c.tagNo = "U"; }, false, true, false},
        {"remark", [](CommonData& c) { c.remark = "S"; }, false, false, true},
        {"active", [](CommonData& c) { c.active = false; }, false, false, true},
        {"channel TAG", [](CommonData& c) { c.channelTags[1] = "C2"; }, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy per row keeps the changes from adding up, so each flag is traced to one
        // field.
        CommonData copy = same;
        c.change(copy);
        const CommonChanges changes = CompareCommonData(*amp2, copy);
        EXPECT_EQ(changes.slot, c.slot);
        EXPECT_EQ(changes.tag, c.tag);
        EXPECT_EQ(changes.other, c.other);
    }
}

// The slot field is read-only, so the check meets the module's own slot: a correctly placed
// module shows nothing, a module in slot 1 of a redundant Qel station gets the message and the
// field keeps the slot.
TEST_F(ModulDataDlgTest, LeavingTheSlotFieldChecksTheModulesOwnSlot) {
    using namespace dialogs;
    Run([&](plat::DialogDriver& d) {
        d.Focus(IDC_MD_SLOT);
        // Moving the focus on is what triggers the check: it runs when the slot field loses the
        // focus, not when it gains it.
        d.Focus(IDC_MD_TAG);
        d.Click(IDCANCEL);
    });
    EXPECT_TRUE(Boxes(ui).empty());

    // The slot is set on the module directly, as the dialog's field is read-only. The station is
    // sorted again afterwards so that its order fits the new slot.
    amp2->SetSlot(1);
    station.SortBySlot();
    unit->SetRedundant(TRUE);
    Run([&](plat::DialogDriver& d) {
        // Queued before the focus moves, since the message opens during the second Focus call.
        ui.AnswerMessageBox(IDOK);
        d.Focus(IDC_MD_SLOT);
        d.Focus(IDC_MD_TAG);
        EXPECT_EQ(d.Text(IDC_MD_SLOT), "1");
        d.Click(IDCANCEL);
    });
    const auto boxes = Boxes(ui);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "The choosen slot is not availlable.\nThe old one will be hoeld.");
    EXPECT_FALSE(amp2->IsModified());
}

TEST_F(ModulDataDlgTest, ResetThenCancelLeavesTheModuleAsItWas) {
    using namespace dialogs;
    amp2->SetTagNo("KEEP");
    amp2->SetRemark("remark");
    // Both values differ from what Reset shows, so a Reset that wrote straight to the module would
    // be caught after Cancel.
    Bin(amp2, 1).SetInputLogic(1);
    Bin(amp2, 1).SetLfdOn(0);
    Run([&](plat::DialogDriver& d) {
        ui.AnswerMessageBox(IDYES);
        d.Click(IDC_MD_RESET);
        EXPECT_EQ(d.Text(IDC_MD_TAG), "");
        EXPECT_EQ(d.Text(IDC_MD_REMARK), "");
        // The second channel's controls: its LFD box is one id after the first channel's, its
        // logic button two ids after.
        EXPECT_EQ(d.Checked(IDC_MD_LFD + 1), BST_CHECKED);
        EXPECT_EQ(d.Checked(IDC_SA_LOGIC_CLOSED_1 + 2), BST_CHECKED);
        d.Click(IDCANCEL);
    });
    EXPECT_EQ(amp2->GetTagNo(), "KEEP");
    EXPECT_EQ(amp2->GetRemark(), "remark");
    EXPECT_EQ(Bin(amp2, 1).GetInputLogic(), 1);
    EXPECT_EQ(Bin(amp2, 1).GetLfdOn(), 0);
    // rfind with start position 0 can match only at the beginning, so this tests how the message
    // starts and leaves the rest of its wording open.
    EXPECT_EQ(Boxes(ui).front().rfind("You have pressed the Reset button.", 0), 0u);
}

TEST_F(ModulDataDlgTest, ResetThenOkWritesTheDefaults) {
    using namespace dialogs;
    amp2->SetTagNo("GONE");
    // A delay other than the default of 0, so the 0 read after OK must come from the Reset.
    Bin(amp2, 0).SetDelayOn(500);
    Run([&](plat::DialogDriver& d) {
        ui.AnswerMessageBox(IDYES);
        d.Click(IDC_MD_RESET);
        d.Click(IDOK);
    });
    EXPECT_EQ(amp2->GetTagNo(), "");
    EXPECT_EQ(Bin(amp2, 0).GetDelayOn(), 0);
    EXPECT_EQ(Bin(amp2, 0).GetSimulationStatus(), 2);
}

TEST_F(ModulDataDlgTest, ReactivateClearsTheDeleteMark) {
    using namespace dialogs;
    state.SetRunswapEnabled(TRUE);
    amp2->SetRunswapDeleteBit(1, 0);
    Run([&](plat::DialogDriver& d) {
        // A failed ASSERT leaves only the handler, not the test, and the Cancel below would then
        // not be clicked.
        ASSERT_TRUE(d.IsVisible(IDC_MD_REACTIVATE));
        d.Click(IDC_MD_REACTIVATE);
        EXPECT_FALSE(d.IsVisible(IDC_MD_REACTIVATE));
        // The mark stays cleared in spite of Cancel: Reactivate acts on the module at once, unlike
        // Reset, which changes only what the dialog shows until OK.
        d.Click(IDCANCEL);
    });
    EXPECT_EQ(amp2->GetRunswapStatus() & 0xFF, 0);

    state.SetRunswapEnabled(FALSE);
    // The first half cleared the mark, so it is set again. The button is then hidden because
    // Runswap is off, not because there is nothing to reactivate.
    amp2->SetRunswapDeleteBit(1, 0);
    Run([&](plat::DialogDriver& d) {
        EXPECT_FALSE(d.IsVisible(IDC_MD_REACTIVATE));
        d.Click(IDCANCEL);
    });
}

TEST_F(ModulDataDlgTest, HeaderButtonsFollowTheLevelAndTheCommUnit) {
    using namespace dialogs;
    app::g_userSession.Get().SetAccessLevel(app::kLevelMonitor);
    Run([&](plat::DialogDriver& d) {
        EXPECT_TRUE(d.IsVisible(IDC_MD_SAVE));
        EXPECT_FALSE(d.IsEnabled(IDC_MD_SAVE));
        EXPECT_FALSE(d.IsVisible(IDC_MD_MODBUS));
        d.Click(IDC_MD_HELP);
        d.Click(IDCANCEL);
    });
    // Compares the whole record: Help works at monitor level, passes the device number 1101, and
    // opening and cancelling the dialog send nothing else.
    EXPECT_EQ(main.sent, (std::vector<Sent>{{plat::MainRecorder::kCommandHelp, 1101, 0}}));

    // A Modbus comm unit brings the Modbus address button.
    CModulList modbus;
    BuildStation(modbus, 8107, {{3, 1101}});
    // Asks for the header state directly, without a dialog. Supervisor level is passed here, while
    // the dialog above ran at monitor level on the fixture's station.
    EXPECT_TRUE(GetHeaderState(true, app::kLevelSupervisor, false, &modbus, *modbus.GetModulAtSlot(3)).modbusVisible);
}

TEST_F(ModulDataDlgTest, TheLauncherOpensTheDialogAndSelectsTheModule) {
    using namespace dialogs;
    modules::ScopedModulDialogs keep(RUNTIME_CLASS(CModulSwitchAmp2), {});
    InstallModulDataDialogs();
    // Deselected first, so that the selection found at the end is the launcher's work.
    amp2->SetSelected(FALSE);
    // Run is not used here, because EditModulData has to create the dialog itself.
    ui.OnDialog([&](plat::DialogDriver& d) {
        EXPECT_EQ(d.Caption(), "Module Data: Switch Amplifier Qel-1101");
        EXPECT_TRUE(amp2->IsDialogOpen());
        d.Click(IDCANCEL);
    });
    // Returns after the dialog has closed, so the open flag, set while the handler ran, must be
    // down again below.
    amp2->EditModulData(nullptr, nullptr, &station, amp2, nullptr, IDOK);
    EXPECT_TRUE(amp2->IsSelected());
    EXPECT_FALSE(amp2->IsDialogOpen());
}

// ---- frame operation ----------------------------------------------------------------------------

TEST_F(ModulDataFrameTest, HidesLoadAndSaveAndWritesTheStoreWithoutADownload) {
    using namespace dialogs;
    Run([&](plat::DialogDriver& d) {
        EXPECT_FALSE(d.IsVisible(IDC_MD_LOAD));
        EXPECT_FALSE(d.IsVisible(IDC_MD_SAVE));
        d.SetText(IDC_MD_TAG, "IN-STORE");
        d.Click(IDOK);
    });
    // Store names begin with "M" and the slot in two digits: slot 3 gives "M03".
    EXPECT_EQ(StoredText("M03TagNo"), "IN-STORE");
    // The channel's journal records the traffic to the device, so an empty one means that only the
    // store was written.
    EXPECT_TRUE(FrameFixture::Channel().JournalLines().empty());
    EXPECT_TRUE(Boxes(ui).empty());
}

TEST_F(ModulDataFrameTest, OkWithoutAChangeLeavesTheStoreAlone) {
    Run([&](plat::DialogDriver& d) { d.Click(IDOK); });
    EXPECT_TRUE(Store().JournalLines().empty());
}

TEST_F(ModulDataFrameTest, AnOnlineApplicationDownloadsTheModule) {
    using namespace dialogs;
    // The one difference in setup from the first frame test, where the same kind of change reaches
    // the store but causes no download.
    state.SetFdtApplication(0x04);
    Run([&](plat::DialogDriver& d) {
        d.SetText(IDC_MD_TAG, "DOWN");
        d.Click(IDOK);
    });
    EXPECT_EQ(StoredText("M03TagNo"), "DOWN");
    EXPECT_FALSE(FrameFixture::Channel().JournalLines().empty());
}

// The store refuses the module: the user is told, the module stays modified, nothing is
// downloaded.
TEST_F(ModulDataFrameTest, ARefusedStoreWriteIsShownAndNotDownloaded) {
    using namespace dialogs;
    // With this setting an accepted change would be downloaded, so the empty channel journal at
    // the end is due to the refused write.
    state.SetFdtApplication(0x04);
    // List writes and WriteParameterInfo are both made to fail, so the module's data cannot get
    // into the store by the other call.
    Store().FailLists(FDT_E_DATA_FAIL);
    Store().Answer("WriteParameterInfo", "", 0, FDT_E_DATA_FAIL);
    Run([&](plat::DialogDriver& d) {
        ui.AnswerMessageBox(IDOK);
        d.SetText(IDC_MD_TAG, "REFUSED");
        d.Click(IDOK);
    });
    const auto boxes = Boxes(ui);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].rfind("The parameters of the module couldn't be written into the database", 0), 0u) << boxes[0];
    // The mark is kept, so the change still counts as unsaved after the failure.
    EXPECT_TRUE(amp2->IsModified());
    EXPECT_TRUE(FrameFixture::Channel().JournalLines().empty());
}

// Under a frame, Reactivate also rewrites the module's definitions and Runswap parameter and the
// station's configuration data in the store.
TEST_F(ModulDataFrameTest, ReactivateRewritesTheStore) {
    using namespace dialogs;
    state.SetRunswapEnabled(TRUE);
    amp2->SetRunswapDeleteBit(1, 0);
    Run([&](plat::DialogDriver& d) {
        d.Click(IDC_MD_REACTIVATE);
        // Closed with Cancel on purpose: the store entries checked below come from the Reactivate
        // click, not from an OK.
        d.Click(IDCANCEL);
    });
    EXPECT_EQ(amp2->GetRunswapStatus() & 0xFF, 0);
    EXPECT_FALSE(Store().JournalLines("DefineGroup").empty());
    EXPECT_TRUE(Store().Has(Id(), "FDT_BUS_MASTER_CONFIGURATION_PART"));
    EXPECT_TRUE(Boxes(ui).empty());
}

// The dialog's size follows the screen: up to 640 x 480 it takes the screen's width and height,
// on a larger screen its own size (the Remarks edit lies inside it).
TEST_F(ModulDataDlgTest, TheSizeFollowsAScreenOf640By480OrLess) {
    // The destructor puts the size back to 0 x 0 on every way out of the scope, so one measurement
    // does not affect the next or a later test.
    struct ScreenSize {
        ScreenSize(int w, int h) { plat::SetScreenSize(w, h); }
        ~ScreenSize() { plat::SetScreenSize(0, 0); }
    };
    // The size the dialog asked for: the platform draws its frame around that client area.
    const auto sizeOn = [this](int w, int h) {
        const ScreenSize screen(w, h);
        // Filled inside the handler, as the window exists only while the dialog runs, and read
        // after Run has returned.
        CRect client;
        Run([&](plat::DialogDriver& d) {
            d.Window()->GetClientRect(&client);
            d.Click(IDCANCEL);
        });
        return CSize(client.Width(), client.Height());
    };
    // Measured on a large screen instead of written down, so a changed dialog layout does not
    // break the table.
    const CSize own = sizeOn(1920, 1080);
    // Were the dialog itself no larger than 320 x 240, the small-screen rows could pass without
    // any adjustment.
    ASSERT_GT(own.cx, 320);
    ASSERT_GT(own.cy, 240);
    // Width and height are decided separately: 320 x 1080 takes the screen's width but the
    // dialog's own height, and 1920 x 240 the reverse. 640 x 480 still follows the screen, while
    // one pixel more each way gives the dialog's own size.
    const struct {
        int width, height;
        CSize expected;
    } cases[] = {
        {640, 480, CSize(640, 480)},
        {641, 481, own},
        {320, 240, CSize(320, 240)},
        {320, 1080, CSize(320, own.cy)},
        {1920, 240, CSize(own.cx, 240)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        const CSize size = sizeOn(c.width, c.height);
        EXPECT_EQ(size.cx, c.expected.cx);
        EXPECT_EQ(size.cy, c.expected.cy);
    }
}

}  // namespace
}  // namespace dlgs
