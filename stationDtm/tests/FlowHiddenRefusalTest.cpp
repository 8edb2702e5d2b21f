// A value refused in a module data dialog of the running program, then its field hidden by
// "Line fault detection: on" switched off: OK closes, the module keeps the value from before the
// refusal, and the station file says so. The counter's LFD delay and the transmitter supply's
// alarm point for shorts. A refused value the dialog shows again, or the comm unit's hidden
// time-out, leaves OK working too.
#include <functional>
#include <string>
#include <vector>

#include "commUnit/CommUnitDlg.h"
#include "dialogs/CounterDataDlg.h"
#include "dialogs/TempTransmitterDlg.h"
#include "dialogs/TransmitterSupplyDataDlg.h"
#include "model/AnalogChannel.h"
#include "modules/counter/CModulCounter.h"
#include "stationDtm/tests/FlowTestSupport.h"
#include "testing/FileBytes.h"
#include "ui/ListView.h"
#include "ui/MainMenus.h"

namespace flowtest {
namespace {

// A user with full access (the machine-wide "App.-Modes" bit 0x08: no login).
class HiddenRefusalFlow : public ProgramFlow {
protected:
    std::string MachineSettings() const override { return ProgramFlow::MachineSettings() + kFullAccess; }

    // A new station of the project: a comm unit 8107, a counter 1103 in slot 1 and a transmitter
    // supply 3102 in slot 2, shown in the views, in the module data window.
    CModulList* AddStation() {
        CModulList* station = Project().AddNewStation();
        POSITION pos = nullptr;
        if (station->CreateModul(8107, pos, FALSE) == nullptr) return nullptr;
        int slot = 0;
        for (int typ : {1103, 3102}) {
            CModul* modul = station->CreateModul(typ, pos, FALSE);
            if (modul == nullptr) return nullptr;
            modul->SetSlot(++slot);
        }
        Frame()->UpdateViews(kUpdateViewsSelectFirstStation);
        Select(station->GetHead());
        List()->SendMessage(WM_COMMAND, ui::ID_EDIT_MODUL_DATA, 0);
        Pump();
        return station;
    }
};

TEST_F(HiddenRefusalFlow, ARefusedValueBehindLfdOffLeavesOkWorkingAndKeepsTheValueBefore) {
    ASSERT_TRUE(StartProgram());
    CModulList* station = AddStation();
    ASSERT_NE(station, nullptr);
    auto* counter = dynamic_cast<CModulCounter*>(station->GetModulAtSlot(1));
    CModul* supply = station->GetModulAtSlot(2);
    ASSERT_NE(counter, nullptr);
    ASSERT_NE(supply, nullptr);
    auto& alarm = dynamic_cast<CTransmitterChannel&>(*supply->GetChannel(0));
    counter->GetChannel1()->SetLfdOn(1);
    counter->GetChannel1()->SetLfdDelay(7);
    alarm.SetLfdOn(1);
    alarm.SetUpperAlarmLimit(22.0f);

    const struct {
        const char* what;
        CModul* modul;
        std::string caption;
        int field;
        const char* refused;
        std::string message;
        int lfd;
    } cases[] = {
        {"counter", counter, "Module Data: Switch Amplifier Qel-1103", dialogs::IDC_CT_LFD_DELAY, "0",
         "Please enter a number between 1 and 250.", dialogs::IDC_CT_LFD},
        {"transmitter supply", supply,
         "Module Data: Transmitter Power Supply / Input Isolator " + supply->GetLinePrefix().Str() +
             supply->GetDevice().Str(),
         dialogs::IDC_TS_SHORTS, "30", "Please enter a number between 1 and 26.", dialogs::IDC_TS_LFD},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        bool hidden = false;
        bool closed = false;
        ui.boxes.clear();
        ui.AnswerBox(c.message, IDOK, true);
        ui.AnswerBox("The parameters of the module have been changed!", IDNO, true);
        ui.OnDialog(c.caption, [&](plat::DialogDriver& d) {
            d.Focus(c.field);
            d.SetText(c.field, "");
            d.Type(c.field, c.refused);
            d.Focus(dialogs::IDC_MD_REMARK);  // refused: the focus comes back
            d.Click(c.lfd);                   // leaves the field once more, then hides it
            hidden = !d.IsVisible(c.field);
            d.Click(IDOK);
            closed = !d.IsOpen();
            if (!closed) d.Click(IDCANCEL);
        });
        DoubleClickRow(c.modul);
        EXPECT_TRUE(hidden);
        EXPECT_TRUE(closed);
        EXPECT_FALSE(ui.boxes.empty());
        for (const std::string& box : ui.boxes) EXPECT_EQ(box, c.message);
        EXPECT_EQ(c.modul->GetChannel(0)->GetLfdOn(), 0);
    }
    EXPECT_EQ(counter->Channel1().GetLfdDelay(), 7);
    EXPECT_EQ(alarm.GetUpperAlarmLimit(), 22.0f);

    ASSERT_TRUE(station->SaveStationFile(Path("hidden.rsx").c_str()));
    const std::string bytes = qz::testing::ReadBytes(Path("hidden.rsx"));
    EXPECT_NE(bytes.find("\r\nLFD Delay=7\r\n"), std::string::npos) << bytes;
    EXPECT_NE(bytes.find("\r\nUpper Limit=22.\r\n"), std::string::npos) << bytes;
    EXPECT_TRUE(ui.unexpected.empty()) << ::testing::PrintToString(ui.unexpected);
}

// A scale limit out of range left in the running program's transmitter supply dialog:
// refused, the field shows the limit from before, and the next Enter closes the dialog at once,
// the module keeping that limit. Then the comm unit's "Bus timeout for outputs": a refused value,
// the box unchecked (the field hidden): the first click on another page changes it, OK closes and
// the station file holds the time-out 0.
TEST_F(HiddenRefusalFlow, ARefusedScaleLimitOrAHiddenRefusedTimeOutLeavesOkWorking) {
    ASSERT_TRUE(StartProgram());
    CModulList* station = AddStation();
    ASSERT_NE(station, nullptr);
    CModul* supply = station->GetModulAtSlot(2);
    ASSERT_NE(supply, nullptr);
    auto& channel = dynamic_cast<CTransmitterChannel&>(*supply->GetChannel(0));
    channel.SetLowerScaleLimit(0);
    channel.SetUpperScaleLimit(50000);
    const std::string caption = "Module Data: Transmitter Power Supply / Input Isolator " +
                                supply->GetLinePrefix().Str() + supply->GetDevice().Str();
    ui.boxes.clear();
    ui.AnswerBox("Please enter an integer between ", IDOK);
    std::string shown;
    bool closed = false;
    ui.OnDialog(caption, [&](plat::DialogDriver& d) {
        d.Focus(dialogs::IDC_TS_SCALE_END);
        d.SetText(dialogs::IDC_TS_SCALE_END, "70000");
        d.Focus(dialogs::IDC_MD_REMARK);  // refused: the focus comes back
        shown = d.Text(dialogs::IDC_TS_SCALE_END).Str();
        d.Key(dialogs::IDC_TS_SCALE_END, VK_RETURN);
        closed = !d.IsOpen();
        if (!closed) d.Click(IDCANCEL);
    });
    DoubleClickRow(supply);
    EXPECT_EQ(shown, "50000");
    EXPECT_TRUE(closed);
    EXPECT_EQ(ui.boxes, std::vector<std::string>{"Please enter an integer between 0 and 65535."});
    EXPECT_EQ(channel.GetUpperScaleLimit(), 50000);

    CModul0* unit = dynamic_cast<CModul0*>(station->GetHead());
    ASSERT_NE(unit, nullptr);
    unit->SetBusTimeOut(2000);
    ui.boxes.clear();
    ui.AnswerBox("Please enter an integer between 0 and 60000.", IDOK, true);
    bool hidden = false;
    int page = -1;
    closed = false;
    ui.OnDialog("Comm Unit Qel-" + std::string(unit->GetDevice().Str()), [&](plat::DialogDriver& d) {
        d.Select(commUnit::IDC_CU_TAB, 4);
        d.Focus(commUnit::IDC_CU_TIMEOUT_OUT);
        d.SetText(commUnit::IDC_CU_TIMEOUT_OUT, "");
        d.Type(commUnit::IDC_CU_TIMEOUT_OUT, "99999");
        d.Focus(commUnit::IDC_CU_TAB);  // refused: the focus comes back
        d.Click(commUnit::IDC_CU_OUTPUT_TIMEOUT);  // leaves the field once more, then hides it
        hidden = !d.IsVisible(commUnit::IDC_CU_TIMEOUT_OUT);
        d.Select(commUnit::IDC_CU_TAB, 3);
        page = d.Selection(commUnit::IDC_CU_TAB);
        d.Click(IDOK);
        closed = !d.IsOpen();
        if (!closed) d.Click(IDCANCEL);
    });
    Select(unit);
    Command(ui::ID_FILE_EDIT_COMM_UNIT);
    EXPECT_TRUE(hidden);
    EXPECT_EQ(page, 3);
    EXPECT_TRUE(closed);
    EXPECT_FALSE(ui.boxes.empty());
    for (const std::string& box : ui.boxes) EXPECT_EQ(box, "Please enter an integer between 0 and 60000.");
    EXPECT_EQ(unit->GetBusTimeOut(), 0);
    ASSERT_TRUE(station->SaveStationFile(Path("timeout.rsx").c_str()));
    EXPECT_NE(qz::testing::ReadBytes(Path("timeout.rsx")).find("\r\nBus Time Out=0\r\n"), std::string::npos);
    EXPECT_TRUE(ui.unexpected.empty()) << ::testing::PrintToString(ui.unexpected);
}

// The running program's module data window on a thermocouple converter: the LFD delay changed,
// then a value the check refuses typed and confirmed at once, with Return or the mouse on OK.
// Either way the one box says why, the dialog stays open with the focus in the field, and the
// module keeps every value it had: the full scale shown again, an LFD delay 0 left in its field.
TEST_F(HiddenRefusalFlow, AValueRefusedAsOkIsPressedKeepsTheDialogOpenOnItsField) {
    ASSERT_TRUE(StartProgram());
    CModulList* station = AddStationWithOneModul(5102);
    ASSERT_NE(station, nullptr);
    CModul* modul = station->GetModulAtSlot(1);
    ASSERT_NE(modul, nullptr);
    auto& channel = dynamic_cast<CAdvAnalogChannel&>(*modul->GetChannel(0));
    channel.SetLfdOn(1);
    channel.SetLfdDelay(10);
    channel.SetLowerScaleLimit(10000);
    channel.SetUpperScaleLimit(50000);
    const std::string caption = "Module Data: Thermocouple Transmitter Qel-5102";
    // "Edit Module Data" on the comm unit lists the station's modules; a module's row opens its
    // dialog.
    Select(station->GetHead());
    List()->SendMessage(WM_COMMAND, ui::ID_EDIT_MODUL_DATA, 0);
    Pump();
    using Confirm = std::function<void(plat::DialogDriver&, int)>;
    const struct {
        const char* what;
        int field;
        const char* refused;
        std::string message;
        Confirm confirm;
    } cases[] = {
        {"full scale, Return", dialogs::IDC_SCALE_END, "70000", "Please enter an integer between 10000 and 65535.",
         [](plat::DialogDriver& d, int field) { d.Key(field, VK_RETURN); }},
        {"full scale, mouse on OK", dialogs::IDC_SCALE_END, "70000",
         "Please enter an integer between 10000 and 65535.",
         [](plat::DialogDriver& d, int) {
             d.PostClick(IDOK);
             plat::DispatchPending();
         }},
        {"LFD delay 0, Return", dialogs::IDC_TT_LFD_DELAY, "0", "Please enter a number between 1 and 250.",
         [](plat::DialogDriver& d, int field) { d.Key(field, VK_RETURN); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ui.boxes.clear();
        ui.AnswerBox(c.message, IDOK);
        bool open = false;
        bool onField = false;
        ui.OnDialog(caption, [&](plat::DialogDriver& d) {
            if (c.field != dialogs::IDC_TT_LFD_DELAY) {
                d.Focus(dialogs::IDC_TT_LFD_DELAY);
                d.SetText(dialogs::IDC_TT_LFD_DELAY, "12");
            }
            d.Focus(c.field);
            d.SetText(c.field, c.refused);
            c.confirm(d, c.field);
            open = d.IsOpen();
            if (!open) return;
            const CWnd* focus = CWnd::GetFocus();
            onField = focus != nullptr && focus->GetDlgCtrlID() == c.field;
            d.Click(IDCANCEL);
        });
        DoubleClickRow(modul);
        EXPECT_TRUE(open);
        EXPECT_TRUE(onField);
        EXPECT_EQ(ui.boxes, std::vector<std::string>{c.message});
        EXPECT_EQ(channel.GetLfdDelay(), 10);
        EXPECT_EQ(channel.GetUpperScaleLimit(), 50000);
    }
    EXPECT_TRUE(ui.unexpected.empty()) << ::testing::PrintToString(ui.unexpected);
}

}  // namespace
}  // namespace flowtest
