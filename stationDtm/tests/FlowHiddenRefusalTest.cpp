// A value refused in a module data dialog of the running program, then its field hidden by
// "Line fault detection: on" switched off: OK closes, the module keeps the value from before the
// refusal, and the station file says so. The counter's LFD delay and the transmitter supply's
// alarm point for shorts. A refused value the dialog shows again, or the comm unit's hidden
// time-out, leaves OK working too.
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "commUnit/CommUnitDlg.h"
#include "dialogs/CounterDataDlg.h"
#include "dialogs/OutputIsolatorDataDlg.h"
#include "dialogs/TempTransmitterDlg.h"
#include "dialogs/TransmitterSupplyDataDlg.h"
#include "model/AnalogChannel.h"
#include "modules/counter/CModulCounter.h"
#include "stationDtm/tests/FlowTestSupport.h"
#include "testing/FileBytes.h"
#include "testing/platform/ConfirmAtOnce.h"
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

// The running program's module data window on a thermocouple converter and on the one- and
// four-channel output isolators: a value changed, then a value the check refuses typed and
// confirmed at once: Return, the mouse on OK, and on the isolators also the mouse on the
// channel's tab (on one channel its own caption), the mouse on Save and the focus moved to another
// control (as Alt+O does beside the LFD's "&on"). Every way the one box says why, in the same
// caption and icon, the dialog stays open with the focus in the field, and the module keeps every
// value it had: the full scale shown again, an LFD delay 0 or a minimum current of 30 mA left in
// its field.
TEST_F(HiddenRefusalFlow, AValueRefusedAsOkIsPressedKeepsTheDialogOpenOnItsField) {
    using qz::testing::ConfirmWay;
    ASSERT_TRUE(StartProgram());
    auto advanced = [](CModul* m) -> CAdvAnalogChannel& { return dynamic_cast<CAdvAnalogChannel&>(*m->GetChannel(0)); };
    auto output = [](CModul* m) -> CCurrentOutputChannel& { return dynamic_cast<CCurrentOutputChannel&>(*m->GetChannel(0)); };
    // A module kind: its values before, a change typed before the refusal, and whether the module
    // still holds every value it had.
    struct Kind {
        int typ;
        std::string caption;
        std::function<void(CModul*)> prepare;
        std::function<void(plat::DialogDriver&)> change;
        std::function<bool(CModul*)> kept;
    };
    const Kind thermocouple{5102, "Module Data: Thermocouple Transmitter Qel-5102",
                            [=](CModul* m) {
                                advanced(m).SetLfdOn(1);
                                advanced(m).SetLfdDelay(10);
                                advanced(m).SetLowerScaleLimit(10000);
                                advanced(m).SetUpperScaleLimit(50000);
                            },
                            [](plat::DialogDriver& d) {
                                d.Focus(dialogs::IDC_TT_LFD_DELAY);
                                d.SetText(dialogs::IDC_TT_LFD_DELAY, "12");
                            },
                            [=](CModul* m) { return advanced(m).GetLfdDelay() == 10 && advanced(m).GetUpperScaleLimit() == 50000; }};
    auto isolator = [=](int typ) {
        return Kind{typ, "Module Data: Output IsolatorQel-" + std::to_string(typ),
                    [=](CModul* m) {
                        output(m).SetMinCurrent(2.0f);
                        m->SetTagNo("BEFORE");
                    },
                    [](plat::DialogDriver& d) {
                        d.Focus(dialogs::IDC_MD_TAG);
                        d.SetText(dialogs::IDC_MD_TAG, "CHANGED");
                    },
                    [=](CModul* m) { return output(m).GetMinCurrent() == 2.0f && std::string(m->GetTagNo()) == "BEFORE"; }};
    };
    const std::vector<ConfirmWay>& atOnce = qz::testing::ConfirmWays();
    const ConfirmWay returnKey = atOnce.at(0);
    const ConfirmWay mouseOnOk = atOnce.at(1);
    const char* const kEnd = "Please enter an integer between 10000 and 65535.";
    const struct Case {
        Kind kind;
        int field;
        const char* refused;
        std::string message;
        ConfirmWay confirm;
    } fixed[] = {
        {thermocouple, dialogs::IDC_SCALE_END, "70000", kEnd, returnKey},
        {thermocouple, dialogs::IDC_SCALE_END, "70000", kEnd, mouseOnOk},
        {thermocouple, dialogs::IDC_TT_LFD_DELAY, "0", "Please enter a number between 1 and 250.", returnKey},
    };
    std::vector<Case> cases(std::begin(fixed), std::end(fixed));
    for (const int typ : {4101, 4104}) {
        for (const ConfirmWay& way : {returnKey, mouseOnOk, qz::testing::MouseOnAnotherTab(dialogs::IDC_CHANNEL_TABS),
                                      qz::testing::MouseOn("mouse on Save", dialogs::IDC_MD_SAVE),
                                      qz::testing::FocusTo(dialogs::IDC_MD_REMARK)}) {
            cases.push_back({isolator(typ), dialogs::IDC_OI_MIN_CURRENT, "30", "Please enter a number between 0 and 4.", way});
        }
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind.caption + ", " + c.refused + ", " + c.confirm.what);
        CModulList* station = AddStationWithOneModul(c.kind.typ);
        ASSERT_NE(station, nullptr);
        CModul* modul = station->GetModulAtSlot(1);
        ASSERT_NE(modul, nullptr);
        c.kind.prepare(modul);
        // "Edit Module Data" on the comm unit lists the station's modules; a module's row opens
        // its dialog.
        Select(station->GetHead());
        List()->SendMessage(WM_COMMAND, ui::ID_EDIT_MODUL_DATA, 0);
        Pump();
        ui.boxes.clear();
        std::string caption;
        UINT icon = 0;
        ui.OnBox(c.message, [&](plat::MessageBoxDriver& box) {
            caption = box.Caption().GetString();
            icon = box.Request().type & MB_ICONMASK;
            box.Press(IDOK);
        });
        bool open = false;
        bool onField = false;
        ui.OnDialog(c.kind.caption, [&](plat::DialogDriver& d) {
            if (c.field != dialogs::IDC_TT_LFD_DELAY) c.kind.change(d);
            d.Focus(c.field);
            d.SetText(c.field, c.refused);
            c.confirm.confirm(d, c.field);
            open = d.IsOpen();
            if (!open) return;
            onField = qz::testing::OpenOnField(d, c.field);
            d.Click(IDCANCEL);
        });
        DoubleClickRow(modul);
        EXPECT_TRUE(open);
        EXPECT_TRUE(onField);
        EXPECT_EQ(ui.boxes, std::vector<std::string>{c.message});
        EXPECT_EQ(caption, "! Attention !");
        EXPECT_EQ(icon, UINT(MB_ICONERROR));
        EXPECT_TRUE(c.kind.kept(modul));
        EXPECT_TRUE(ui.unexpected.empty()) << ::testing::PrintToString(ui.unexpected);
        ui.unexpected.clear();
    }
}

}  // namespace
}  // namespace flowtest
