// The transmitter supplies' module data dialog: one or four tabs and the tab a channel's row
// opens, the alarm points' checks (on leaving and at every store) and their entry filter, a
// refused store keeping tab, OK and Save, the transfer mode's enabling and its PROFIBUS check,
// the HART controls by firmware and the comm unit's function bits, Reset's HART and mode rules,
// the channel dialogs, the module file, the store in frame operation, and the launcher.

#include "dialogs/AnalogExtParamDlg.h"
#include "dialogs/HartParamDlg.h"
#include "dialogs/ModulDataDialogs.h"
#include "dialogs/TransmitterSupplyDataDlg.h"
#include "dialogs/tests/DialogsTestSupport.h"
#include "modules/analog/Transmitter.h"
#include "modules/family/ModulDialogs.h"
#include "platform/base/NumberText.h"

namespace dlgs {
namespace {

constexpr const char* kCaption = "Module Data: Transmitter Power Supply / Input Isolator ";

int TransmitterSupplyDataDlgFocusId() {
    const CWnd* focus = CWnd::GetFocus();
    return focus != nullptr ? focus->GetDlgCtrlID() : 0;
}

template <class Fixture>
class TransmitterTestOf : public Fixture {
protected:
    // A transmitter supply of the type code in the slot of the station, not modified.
    static CModulTransmitterBase* AddTo(CModulList& list, int slot, int typ, int mode = 0) {
        POSITION pos = nullptr;
        auto* transmitter = dynamic_cast<CModulTransmitterBase*>(list.CreateModul(typ, pos, FALSE));
        EXPECT_NE(transmitter, nullptr) << typ;
        if (transmitter == nullptr) return nullptr;
        transmitter->SetSlot(slot);
        transmitter->GetTransmitterChannel(0)->SetMeasurementMethode(mode);
        list.SortBySlot();
        transmitter->ClearModified();
        return transmitter;
    }
    CModulTransmitterBase* AddTransmitter(int typ, int mode = 0) { return AddTo(this->station, 10, typ, mode); }
    void Remove(CModul* modul) { this->station.DeleteAt(this->station.Find(modul)); }
    static CTransmitterChannel& Channel(CModulTransmitterBase* t, int i) { return *t->GetTransmitterChannel(i); }
    INT_PTR Open(CModul* modul, std::function<void(plat::DialogDriver&)> handler, CChannel* channel = nullptr,
                 CModulList* list = nullptr) {
        this->ui.OnDialog(std::move(handler));
        CTransmitterSupplyDataDlg dialog(nullptr, nullptr, list != nullptr ? list : &this->station, modul, channel,
                                         IDOK);
        const INT_PTR result = dialog.DoModal();
        plat::DispatchPending();
        return result;
    }
};
using TransmitterSupplyDataDlgTest = TransmitterTestOf<StandaloneTest>;
using TransmitterSupplyDataDlgFrameTest = TransmitterTestOf<FrameTest>;

// One tab on the one-channel modules, four on the four-channel ones; the caption, the lists and
// the hidden "channel active".
TEST_F(TransmitterSupplyDataDlgTest, OneTabOrFour) {
    using namespace dialogs;
    const struct {
        int typ;
        size_t tabs;
        const char* screenshot;
    } cases[] = {
        {3101, 1, "transmitter-supply-238-1ch.png"},
        {3102, 1, nullptr},
        {3105, 4, "transmitter-supply-238-4ch.png"},
        {3104, 4, nullptr},
    };
    ASSERT_TRUE(station.SetFwMajor(6));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typ);
        CModulTransmitterBase* transmitter = AddTransmitter(c.typ);
        Open(transmitter, [&](plat::DialogDriver& d) {
            EXPECT_EQ(d.Caption(), kCaption + transmitter->GetLinePrefix().Str() + transmitter->GetDevice().Str());
            const auto tabs = d.Items(IDC_CHANNEL_TABS);
            ASSERT_EQ(tabs.size(), c.tabs);
            EXPECT_EQ(tabs.front(), CString("Channel 1"));
            EXPECT_EQ(tabs.back(), CString(("Channel " + std::to_string(c.tabs)).c_str()));
            EXPECT_EQ(d.Selection(IDC_CHANNEL_TABS), 0);
            EXPECT_FALSE(d.IsVisible(IDC_TS_CHANNEL_ACTIVE));
            EXPECT_EQ(d.Items(IDC_TS_SCALE_END), (std::vector<CString>{"4095", "50000", "60000"}));
            EXPECT_EQ(d.Items(IDC_TS_TRANSFER_MODE).size(), 5u);
            EXPECT_EQ(d.Text(IDC_TS_SHORTS), "21");
            EXPECT_EQ(d.Text(IDC_TS_LINE_FAULT), "1");
            if (c.screenshot != nullptr) {
                EXPECT_TRUE(d.Screenshot((OutputDir() / c.screenshot).string()));
            }
            d.Click(IDCANCEL);
        });
        Remove(transmitter);
    }
}

// The row of a channel opens its tab: the third channel's values are shown first; an object
// that is none of the module's channels, or none at all, opens the first tab.
TEST_F(TransmitterSupplyDataDlgTest, AChannelsRowOpensItsTab) {
    using namespace dialogs;
    CModulTransmitterBase* transmitter = AddTransmitter(3105);
    Channel(transmitter, 2).SetTagNo("THIRD");
    Channel(transmitter, 2).SetUpperAlarmLimit(20.5f);
    CTransmitterChannel stranger;
    const struct {
        CChannel* channel;
        int tab;
        const char* tag;
        const char* shorts;
    } cases[] = {{transmitter->GetChannel(2), 2, "THIRD", "20.5"}, {&stranger, 0, "", "21"}, {nullptr, 0, "", "21"}};
    for (const auto& c : cases) {
        Open(
            transmitter,
            [&](plat::DialogDriver& d) {
                EXPECT_EQ(d.Selection(IDC_CHANNEL_TABS), c.tab);
                EXPECT_EQ(d.Text(IDC_TS_CHANNEL_TAG), c.tag);
                EXPECT_EQ(d.Text(IDC_TS_SHORTS), c.shorts);
                d.Click(IDOK);
            },
            c.channel);
    }
    EXPECT_EQ(Channel(transmitter, 2).GetTagNo(), "THIRD");
    EXPECT_FALSE(transmitter->IsModified());
}

// The alarm points as their fields lose the focus (to the remark) and as OK stores them: shorts
// up to 26 mA above the line fault, line fault from 0 below the shorts; a refusal names the
// bounds and keeps the focus on its field.
TEST_F(TransmitterSupplyDataDlgTest, TheAlarmPointsChecks) {
    using namespace dialogs;
    const struct {
        const char* shorts;
        const char* lineFault;
        int left;  // the field left for the remark; 0: OK straight away
        const char* refusal;  // nullptr: accepted
        int refusedField;
    } cases[] = {
        {"26.0", "1", IDC_TS_SHORTS, nullptr, 0},
        {"26.1", "1", IDC_TS_SHORTS, "Please enter a number between 1 and 26.", IDC_TS_SHORTS},
        {"26.1", "1.5", 0, "Please enter a number between 1.5 and 26.", IDC_TS_SHORTS},
        {"10", "10", IDC_TS_LINE_FAULT, "Please enter a number between 0 and 10.", IDC_TS_LINE_FAULT},
        {"10", "10", 0, "Please enter a number between 10 and 26.", IDC_TS_SHORTS},
        {"10", "0", IDC_TS_LINE_FAULT, nullptr, 0},
        {"3.6", "0", 0, nullptr, 0},
    };
    CModulTransmitterBase* transmitter = AddTransmitter(3102);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.shorts) + " / " + c.lineFault + " leaving " + std::to_string(c.left));
        const size_t before = Boxes(ui).size();
        Open(transmitter, [&](plat::DialogDriver& d) {
            d.SetText(IDC_TS_SHORTS, c.shorts);
            d.SetText(IDC_TS_LINE_FAULT, c.lineFault);
            if (c.refusal != nullptr) ui.AnswerMessageBox(IDOK);
            if (c.left != 0) {
                d.Focus(c.left);
                d.Focus(IDC_MD_REMARK);
            } else {
                d.Click(IDOK);
            }
            if (c.refusal != nullptr) {
                EXPECT_TRUE(d.IsOpen());
                EXPECT_EQ(TransmitterSupplyDataDlgFocusId(), c.refusedField);
                d.Click(IDCANCEL);
            } else if (d.IsOpen()) {
                d.Click(IDOK);
            }
        });
        const auto boxes = Boxes(ui);
        if (c.refusal != nullptr) {
            ASSERT_EQ(boxes.size(), before + 1);
            EXPECT_EQ(boxes.back(), c.refusal);
            EXPECT_EQ(Channel(transmitter, 0).GetUpperAlarmLimit(), 21.0f);
        } else {
            EXPECT_EQ(boxes.size(), before);
            EXPECT_EQ(Channel(transmitter, 0).GetUpperAlarmLimit(), plat::ParseFloat(c.shorts));
            EXPECT_EQ(Channel(transmitter, 0).GetLowerAlarmLimit(), plat::ParseFloat(c.lineFault));
            Channel(transmitter, 0).SetDefaults();
        }
    }
}

// Moving the focus straight from one alarm point to the other checks neither; the next store
// checks both. A refused store keeps the tab, and OK and Save wait, until the value is
// corrected; then the tab changes and each channel keeps its own values.
TEST_F(TransmitterSupplyDataDlgTest, ARefusedStoreKeepsTabOkAndSave) {
    using namespace dialogs;
    CModulTransmitterBase* transmitter = AddTransmitter(3105);
    const std::string refusal = "Please enter a number between 2 and 26.";
    Open(transmitter, [&](plat::DialogDriver& d) {
        d.Focus(IDC_TS_SHORTS);
        d.SetText(IDC_TS_SHORTS, "30");
        d.Focus(IDC_TS_LINE_FAULT);
        d.SetText(IDC_TS_LINE_FAULT, "2");
        d.Focus(IDC_TS_SHORTS);
        EXPECT_TRUE(Boxes(ui).empty());

        // The click's focus change checks the field; the tab change or OK it refuses then does
        // nothing more, without a second message.
        ui.AnswerMessageBox(IDOK);
        d.Select(IDC_CHANNEL_TABS, 1);
        EXPECT_EQ(d.Selection(IDC_CHANNEL_TABS), 0);
        EXPECT_EQ(TransmitterSupplyDataDlgFocusId(), IDC_TS_SHORTS);
        EXPECT_EQ(d.Text(IDC_TS_SHORTS), "30");
        EXPECT_EQ(Boxes(ui).size(), 1u);
        ui.AnswerMessageBox(IDOK);
        d.Click(IDOK);
        EXPECT_TRUE(d.IsOpen());
        EXPECT_EQ(Boxes(ui).size(), 2u);
        // Save stops before the Data Destination dialog.
        ui.AnswerMessageBox(IDOK);
        d.Click(IDC_MD_SAVE);
        EXPECT_EQ(Boxes(ui).size(), 3u);

        d.SetText(IDC_TS_SHORTS, "20");
        d.Select(IDC_CHANNEL_TABS, 1);
        EXPECT_EQ(d.Selection(IDC_CHANNEL_TABS), 1);
        EXPECT_EQ(d.Text(IDC_TS_SHORTS), "21");
        d.SetText(IDC_TS_LINE_FAULT, "3.6");
        d.Click(IDOK);
    });
    EXPECT_EQ(Boxes(ui), std::vector<std::string>(3, refusal));
    EXPECT_EQ(Channel(transmitter, 0).GetUpperAlarmLimit(), 20.0f);
    EXPECT_EQ(Channel(transmitter, 0).GetLowerAlarmLimit(), 2.0f);
    EXPECT_EQ(Channel(transmitter, 1).GetLowerAlarmLimit(), 3.6f);
    EXPECT_EQ(Channel(transmitter, 2).GetLowerAlarmLimit(), 1.0f);
}

// An alarm point without a number ("." or nothing) is refused by its field's check as a value out
// of range, in that check's box, never in the data exchange's: the tab, OK and Save wait until it
// is corrected. The other point, without a number, bounds nothing.
TEST_F(TransmitterSupplyDataDlgTest, AnAlarmPointWithoutANumberIsRefusedAsOneOutOfRange) {
    using namespace dialogs;
    const struct {
        int field;
        const char* typed;
        const char* corrected;
        const char* message;
    } cases[] = {
        {IDC_TS_LINE_FAULT, ".", "0.5", "Please enter a number between 0 and 21."},
        {IDC_TS_LINE_FAULT, "", "0.5", "Please enter a number between 0 and 21."},
        {IDC_TS_SHORTS, ".", "20", "Please enter a number between 1 and 26."},
        {IDC_TS_SHORTS, "", "20", "Please enter a number between 1 and 26."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.field) + " \"" + c.typed + "\"");
        CModulTransmitterBase* transmitter = AddTransmitter(3105);
        const float shorts = Channel(transmitter, 0).GetUpperAlarmLimit();
        const float lineFault = Channel(transmitter, 0).GetLowerAlarmLimit();
        const size_t before = Boxes(ui).size();
        Open(transmitter, [&](plat::DialogDriver& d) {
            d.SetText(c.field, c.typed);
            ui.AnswerMessageBox(IDOK);
            d.Select(IDC_CHANNEL_TABS, 2);
            EXPECT_EQ(d.Selection(IDC_CHANNEL_TABS), 0);
            ui.AnswerMessageBox(IDOK);
            d.Click(IDC_MD_SAVE);
            ui.AnswerMessageBox(IDOK);
            d.Click(IDOK);
            EXPECT_TRUE(d.IsOpen());
            d.SetText(c.field, c.corrected);
            d.Select(IDC_CHANNEL_TABS, 2);
            EXPECT_EQ(d.Selection(IDC_CHANNEL_TABS), 2);
            d.Click(IDOK);
        });
        const auto boxes = Boxes(ui);
        EXPECT_EQ(std::vector<std::string>(boxes.begin() + long(before), boxes.end()),
                  std::vector<std::string>(3, c.message));
        EXPECT_EQ(Channel(transmitter, 0).GetLowerAlarmLimit(), c.field == IDC_TS_LINE_FAULT ? 0.5f : lineFault);
        EXPECT_EQ(Channel(transmitter, 0).GetUpperAlarmLimit(), c.field == IDC_TS_SHORTS ? 20.0f : shorts);
        Remove(transmitter);
    }
}

// A value from the device below 0 mA is shown as it is and refused by the next store's
// line-fault check; opening marks nothing.
TEST_F(TransmitterSupplyDataDlgTest, AStoredAlarmPointOutsideTheRangeIsRefused) {
    using namespace dialogs;
    CModulTransmitterBase* transmitter = AddTransmitter(3101);
    Channel(transmitter, 0).SetLowerAlarmLimit(-0.5f);
    Open(transmitter, [&](plat::DialogDriver& d) {
        EXPECT_EQ(d.Text(IDC_TS_LINE_FAULT), "-0.5");
        EXPECT_FALSE(transmitter->IsModified());
        ui.AnswerMessageBox(IDOK);
        d.Click(IDOK);
        EXPECT_TRUE(d.IsOpen());
        EXPECT_EQ(TransmitterSupplyDataDlgFocusId(), IDC_TS_LINE_FAULT);
        d.SetText(IDC_TS_LINE_FAULT, "0");
        d.Click(IDOK);
    });
    EXPECT_EQ(Boxes(ui), (std::vector<std::string>{"Please enter a number between 0 and 21."}));
    EXPECT_EQ(Channel(transmitter, 0).GetLowerAlarmLimit(), 0.0f);
}

// While typing the alarm points take digits and points, six characters at most: the seventh is
// taken back with a beep. The alarm texts and fields show while LFD is on.
TEST_F(TransmitterSupplyDataDlgTest, TheAlarmFieldsFilterAndFollowTheLfdBox) {
    using namespace dialogs;
    const struct {
        const char* typed;
        const char* shown;
        int beeps;
    } cases[] = {{"21.0000", "21.000", 1}, {"a1.b5", "1.5", 0}, {"-2", "2", 0}, {"3..6", "3.6", 0}};
    CModulTransmitterBase* transmitter = AddTransmitter(3101);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        const int before = scope.beeps;
        Open(transmitter, [&](plat::DialogDriver& d) {
            for (int id : {IDC_TS_SHORTS, IDC_TS_LINE_FAULT}) {
                d.SetText(id, "");
                d.Type(id, c.typed);
                EXPECT_EQ(d.Text(id), c.shown) << id;
            }
            d.Click(IDCANCEL);
        });
        EXPECT_EQ(scope.beeps - before, 2 * c.beeps);
    }
    Open(transmitter, [](plat::DialogDriver& d) {
        const int alarmControls[] = {IDC_TS_ALARM_LABEL, IDC_TS_SHORTS_LABEL, IDC_TS_LINE_FAULT_LABEL,
                                     IDC_TS_SHORTS_UNIT, IDC_TS_LINE_FAULT_UNIT, IDC_TS_SHORTS, IDC_TS_LINE_FAULT};
        for (int id : alarmControls) EXPECT_TRUE(d.IsVisible(id)) << id;
        d.Click(IDC_TS_LFD);
        for (int id : alarmControls) EXPECT_FALSE(d.IsVisible(id)) << id;
        d.Click(IDOK);
    });
    EXPECT_EQ(Channel(transmitter, 0).GetLfdOn(), 0);
    Open(transmitter, [](plat::DialogDriver& d) {
        EXPECT_FALSE(d.IsVisible(IDC_TS_SHORTS));
        d.Click(IDCANCEL);
    });
}

// When the transfer mode list takes a choice: the one-channel types ending in 02, firmware 6,
// stand-alone offline or in frame operation without a locking application or data lock, not on
// the Modbus RTU comm unit (the Modbus TCP one checks its registers) and not when the comm unit's function bits deny it. Elsewhere it shows the
// channel's mode greyed.
TEST_F(TransmitterSupplyDataDlgTest, TheTransferModeListsEnabling) {
    using namespace dialogs;
    struct Case {
        int typ = 3102;
        int fw = 6;
        bool frame = false;
        bool online = false;
        int application = 0x02;
        bool modulLocked = false;
        bool stationLocked = false;
        int unit = 8105;
        int functions = 0;
        bool enabled = true;
    };
    const Case cases[] = {
        {},
        {.typ = 3002},
        {.typ = 3302},
        {.typ = 3101, .enabled = false},
        {.typ = 3103, .enabled = false},
        {.typ = 3105, .enabled = false},
        {.fw = 5, .enabled = false},
        {.online = true, .enabled = false},
        {.frame = true},
        {.frame = true, .online = true},
        {.frame = true, .application = 0x01, .enabled = false},
        {.frame = true, .application = 0x04, .enabled = false},
        {.frame = true, .application = 0x08, .enabled = false},
        {.frame = true, .application = 0x20, .enabled = false},
        {.frame = true, .application = 0x80, .enabled = false},
        {.frame = true, .modulLocked = true, .enabled = false},
        {.frame = true, .stationLocked = true, .enabled = false},
        {.unit = 8107, .enabled = false},
        {.unit = 8111},
        {.functions = 0x8000, .enabled = false},
        {.functions = 0x8040},
        {.functions = 0x7FBF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.typ << " fw " << c.fw << (c.frame ? " frame " : " stand-alone ")
                                          << c.application << (c.online ? " online" : "") << " unit " << c.unit
                                          << " functions " << std::hex << c.functions
                                          << (c.modulLocked ? " module locked" : "")
                                          << (c.stationLocked ? " station locked" : ""));
        CModulList list;
        BuildStation(list, c.unit, {});
        CModulTransmitterBase* transmitter = AddTo(list, 10, c.typ, 2);
        ASSERT_TRUE(list.SetFwMajor(c.fw));
        list.SetFwSpecFunctions(c.functions);
        if (c.online) list.SetOnlineState(CModulList::kOnline);
        if (c.modulLocked) transmitter->AddDataLocked(1);
        if (c.stationLocked) list.AddDataLocked(1);
        state.SetStandalone(c.frame ? FALSE : TRUE);
        state.SetFdtApplication(c.application);
        Open(
            transmitter,
            [&](plat::DialogDriver& d) {
                EXPECT_EQ(d.IsEnabled(IDC_TS_TRANSFER_MODE), c.enabled);
                EXPECT_EQ(d.Selection(IDC_TS_TRANSFER_MODE), 2);
                d.Click(IDCANCEL);
            },
            nullptr, &list);
        list.DeleteAll();
    }
}

// A transfer mode beyond the station's PROFIBUS limits is refused with the station's message:
// the list goes back and the module keeps its mode. One that fits reaches the channel with OK,
// which hands the module the mode in force until now.
TEST_F(TransmitterSupplyDataDlgTest, TheTransferModeIsCheckedAgainstTheProfibusLimits) {
    using namespace dialogs;
    ASSERT_TRUE(station.SetFwMajor(6));
    CModulTransmitterBase* transmitter = AddTransmitter(3102, 1);
    Open(transmitter, [&](plat::DialogDriver& d) {
        EXPECT_TRUE(d.IsEnabled(IDC_TS_TRANSFER_MODE));
        d.Select(IDC_TS_TRANSFER_MODE, 3);
        EXPECT_EQ(Channel(transmitter, 0).GetMeasurementMethode(), 1);
        d.Click(IDOK);
    });
    EXPECT_TRUE(Boxes(ui).empty());
    EXPECT_EQ(Channel(transmitter, 0).GetMeasurementMethode(), 3);
    EXPECT_EQ(transmitter->GetLastMode(), 1);
    EXPECT_EQ(transmitter->GetIoLength().input, 14);

    // Transmitters of 18 and 2 input bytes up to the 240 bytes of the station.
    int bytes = 0;
    for (POSITION pos = station.GetHeadPosition(); pos != nullptr;) {
        const IoLength io = station.GetNext(pos)->GetIoLength();
        bytes += io.input + io.output;
    }
    int slot = 11;
    for (; 240 - bytes >= 18; bytes += 18) AddTo(station, slot++, 3102, 4);
    for (; 240 - bytes >= 2; bytes += 2) AddTo(station, slot++, 3102, 0);
    ASSERT_TRUE(station.CheckDpLimits(nullptr, nullptr));
    Open(transmitter, [&](plat::DialogDriver& d) {
        ui.AnswerMessageBox(IDOK);
        d.Select(IDC_TS_TRANSFER_MODE, 4);
        EXPECT_EQ(d.Selection(IDC_TS_TRANSFER_MODE), 3);
        EXPECT_EQ(Channel(transmitter, 0).GetMeasurementMethode(), 3);
        d.Select(IDC_TS_TRANSFER_MODE, 0);
        EXPECT_EQ(d.Selection(IDC_TS_TRANSFER_MODE), 0);
        d.Click(IDCANCEL);
    });
    EXPECT_EQ(Boxes(ui).size(), 1u);
    EXPECT_EQ(Channel(transmitter, 0).GetMeasurementMethode(), 3);
    EXPECT_TRUE(station.CheckDpLimits(nullptr, nullptr));
}

// On a Modbus station a larger transfer mode needs free input registers behind the module's
// offset: a mode that would overlap the next module's registers is refused with the message
// naming the registers needed, and the module keeps its mode; with room behind it the mode is taken.
TEST_F(TransmitterSupplyDataDlgTest, OnAModbusStationTheTransferModeNeedsFreeRegisters) {
    using namespace dialogs;
    CModulList modbus;
    BuildStation(modbus, 8111, {});
    ASSERT_TRUE(modbus.SetFwMajor(6));
    ASSERT_TRUE(modbus.IsModbusStation());
    CModulTransmitterBase* transmitter = AddTo(modbus, 1, 3102, 0);
    CModulTransmitterBase* next = AddTo(modbus, 2, 3102, 0);
    transmitter->SetMapOffsetIn(0);
    next->SetMapOffsetIn(4);
    bool refused = true;
    const auto chooseOneVariable = [&](plat::DialogDriver& d) {
        if (refused) ui.AnswerMessageBox(IDOK);
        ASSERT_TRUE(d.IsEnabled(IDC_TS_TRANSFER_MODE));
        d.Select(IDC_TS_TRANSFER_MODE, 1);
        d.Click(IDOK);
    };
    Open(transmitter, chooseOneVariable, nullptr, &modbus);
    const auto boxes = Boxes(ui);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("free up space for totally 3 register"), std::string::npos) << boxes[0];
    EXPECT_EQ(Channel(transmitter, 0).GetMeasurementMethode(), 0);
    EXPECT_EQ(transmitter->GetIoLength().input, 2);

    next->SetMapOffsetIn(6);
    refused = false;
    Open(transmitter, chooseOneVariable, nullptr, &modbus);
    EXPECT_EQ(Boxes(ui).size(), 1u);
    EXPECT_EQ(Channel(transmitter, 0).GetMeasurementMethode(), 1);
    EXPECT_EQ(transmitter->GetIoLength().input, 6);
    modbus.DeleteAll();
}

// A transfer mode without an item (from a file, the store or the device) shows no selection and
// is written back unchanged by a store of the channel.
TEST_F(TransmitterSupplyDataDlgTest, ATransferModeWithoutAnItemIsKept) {
    using namespace dialogs;
    ASSERT_TRUE(station.SetFwMajor(6));
    CModulTransmitterBase* transmitter = AddTransmitter(3102, 7);
    Open(transmitter, [](plat::DialogDriver& d) {
        EXPECT_EQ(d.Selection(IDC_TS_TRANSFER_MODE), -1);
        d.SetText(IDC_TS_CHANNEL_TAG, "KEPT");
        d.Click(IDOK);
    });
    EXPECT_EQ(Channel(transmitter, 0).GetTagNo(), "KEPT");
    EXPECT_EQ(Channel(transmitter, 0).GetMeasurementMethode(), 7);
}

// The HART controls: hidden on the variants without HART; HART on enabled unless the comm
// unit's function bits deny HART (0x8002), "with scan" unless they deny HART or its scan
// (0x8020); below firmware 6 "with scan" is hidden and "Options..." follows HART on, in
// firmware 6 "Options..." is hidden and "with scan" follows HART on once it is clicked, whatever
// the bits gave it when the controls were filled.
TEST_F(TransmitterSupplyDataDlgTest, TheHartControlsByFirmwareAndFunctionBits) {
    using namespace dialogs;
    const struct {
        int typ;
        int fw;
        int functions;
        bool hart;
        bool onEnabled;
        bool scanShown;
        bool scanEnabled;
        bool optionsShown;
    } cases[] = {
        {3102, 6, 0x0000, true, true, true, true, false},
        {3102, 6, 0x8022, true, true, true, true, false},
        {3102, 6, 0x8002, true, true, true, false, false},
        {3102, 6, 0x8020, true, false, true, false, false},
        {3102, 6, 0x8000, true, false, true, false, false},
        {3105, 6, 0x0000, true, true, true, true, false},
        {3102, 5, 0x0000, true, true, false, false, true},
        {3101, 6, 0x0000, false, false, false, false, false},
        {3104, 5, 0x0000, false, false, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.typ << " fw " << c.fw << " functions " << std::hex << c.functions);
        ASSERT_TRUE(station.SetFwMajor(c.fw));
        station.SetFwSpecFunctions(c.functions);
        CModulTransmitterBase* transmitter = AddTransmitter(c.typ);
        Open(transmitter, [&](plat::DialogDriver& d) {
            for (int id : {IDC_TS_HART_GROUP, IDC_TS_HART_ON}) EXPECT_EQ(d.IsVisible(id), c.hart) << id;
            EXPECT_EQ(d.IsVisible(IDC_TS_HART_SCAN), c.scanShown);
            EXPECT_EQ(d.IsVisible(IDC_TS_HART_OPTIONS), c.optionsShown);
            EXPECT_EQ(d.IsEnabled(IDC_TS_WITH_STATUS), c.fw >= 6);
            if (!c.hart) {
                d.Click(IDCANCEL);
                return;
            }
            EXPECT_EQ(d.Checked(IDC_TS_HART_ON), BST_CHECKED);
            EXPECT_EQ(d.IsEnabled(IDC_TS_HART_ON), c.onEnabled);
            if (c.scanShown) {
                EXPECT_EQ(d.IsEnabled(IDC_TS_HART_SCAN), c.scanEnabled);
            }
            if (c.optionsShown) {
                EXPECT_TRUE(d.IsEnabled(IDC_TS_HART_OPTIONS));
            }
            if (!c.onEnabled) {
                d.Click(IDCANCEL);
                return;
            }
            // HART off: "with scan" or "Options..." greyed; on again: both enabled.
            d.Click(IDC_TS_HART_ON);
            if (c.scanShown) {
                EXPECT_FALSE(d.IsEnabled(IDC_TS_HART_SCAN));
            }
            if (c.optionsShown) {
                EXPECT_FALSE(d.IsEnabled(IDC_TS_HART_OPTIONS));
            }
            d.Click(IDC_TS_HART_ON);
            if (c.scanShown) {
                EXPECT_TRUE(d.IsEnabled(IDC_TS_HART_SCAN));
            }
            if (c.optionsShown) {
                EXPECT_TRUE(d.IsEnabled(IDC_TS_HART_OPTIONS));
            }
            d.Click(IDC_TS_HART_ON);
            d.Click(IDOK);
        });
        if (c.hart && c.onEnabled) {
            EXPECT_EQ(Channel(transmitter, 0).GetHartParam()->GetHartOn(), 0);
        }
        Remove(transmitter);
    }
}

// Reset: the channel defaults in every copy, HART off on the types ending in 1 or 4 (the HART
// box shows it where there is one), the header emptied; Cancel keeps the module, OK writes.
TEST_F(TransmitterSupplyDataDlgTest, ResetSetsTheDefaultsWithTheHartRuleByType) {
    using namespace dialogs;
    const struct {
        int typ;
        int hartOn;
    } cases[] = {{3101, 0}, {3102, 1}, {3103, 1}, {3104, 0}, {3105, 1}, {3204, 0}, {3205, 1}};
    ASSERT_TRUE(station.SetFwMajor(6));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typ);
        CModulTransmitterBase* transmitter = AddTransmitter(c.typ);
        transmitter->SetTagNo("OLD");
        const int channels = transmitter->GetNumOfAnaChannel();
        for (int i = 0; i < channels; ++i) {
            CTransmitterChannel& ch = Channel(transmitter, i);
            ch.SetUpperAlarmLimit(20.0f);
            ch.SetLowerAlarmLimit(3.0f);
            ch.SetTagNo("CH");
            ch.SetLfdOn(0);
            ch.GetHartParam()->SetHartOn(0);
        }
        const CTransmitterChannel before = Channel(transmitter, channels - 1);
        for (int answer : {IDCANCEL, IDOK}) {
            Open(transmitter, [&](plat::DialogDriver& d) {
                ui.AnswerMessageBox(IDYES);
                d.Click(IDC_MD_RESET);
                EXPECT_EQ(d.Text(IDC_TS_SHORTS), "21");
                EXPECT_EQ(d.Text(IDC_TS_LINE_FAULT), "1");
                EXPECT_EQ(d.Text(IDC_TS_CHANNEL_TAG), "");
                EXPECT_EQ(d.Checked(IDC_TS_LFD), BST_CHECKED);
                EXPECT_TRUE(d.IsVisible(IDC_TS_SHORTS));
                if (d.IsVisible(IDC_TS_HART_ON)) {
                    EXPECT_EQ(d.Checked(IDC_TS_HART_ON), c.hartOn != 0 ? BST_CHECKED : BST_UNCHECKED);
                }
                EXPECT_EQ(d.Text(IDC_MD_TAG), "");
                d.Click(answer);
            });
            const CTransmitterChannel& last = Channel(transmitter, channels - 1);
            if (answer == IDCANCEL) {
                EXPECT_TRUE(last.IsEqual(before));
                EXPECT_EQ(transmitter->GetTagNo(), "OLD");
            } else {
                EXPECT_EQ(last.GetUpperAlarmLimit(), 21.0f);
                EXPECT_EQ(last.GetLowerAlarmLimit(), 1.0f);
                EXPECT_EQ(last.GetLfdOn(), 1);
                EXPECT_EQ(last.GetHartParam()->GetHartOn(), c.hartOn);
                EXPECT_EQ(transmitter->GetTagNo(), "");
            }
        }
        Remove(transmitter);
    }
}

// Reset keeps the transfer mode in force while the PROFIBUS frame cannot change (stand-alone
// online, or a locking application or a data lock in frame operation); otherwise the mode
// takes its default.
TEST_F(TransmitterSupplyDataDlgTest, ResetKeepsTheTransferModeWhileItCannotChange) {
    using namespace dialogs;
    const struct {
        bool frame;
        bool online;
        int application;
        bool locked;
        int mode;
    } cases[] = {
        {false, false, 0x02, false, 0}, {false, true, 0x02, false, 3}, {true, true, 0x02, false, 0},
        {true, false, 0x04, false, 3},  {true, false, 0x02, true, 3},
    };
    ASSERT_TRUE(station.SetFwMajor(6));
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << (c.frame ? "frame " : "stand-alone ") << c.application
                                          << (c.online ? " online" : "") << (c.locked ? " locked" : ""));
        state.SetStandalone(c.frame ? FALSE : TRUE);
        state.SetFdtApplication(c.application);
        station.SetOnlineState(c.online ? CModulList::kOnline : CModulList::kOffline);
        CModulTransmitterBase* transmitter = AddTransmitter(3102, 3);
        if (c.locked) transmitter->AddDataLocked(1);
        // OK in frame operation writes nothing here: the test has no frame.
        Open(transmitter, [&](plat::DialogDriver& d) {
            ui.AnswerMessageBox(IDYES);
            d.Click(IDC_MD_RESET);
            EXPECT_EQ(d.Selection(IDC_TS_TRANSFER_MODE), c.mode);
            // Online stand-alone, OK offers to store the changed module in the comm unit.
            if (c.online && !c.frame) ui.AnswerMessageBox(IDNO);
            d.Click(c.frame ? IDCANCEL : IDOK);
        });
        if (!c.frame) {
            EXPECT_EQ(Channel(transmitter, 0).GetMeasurementMethode(), c.mode);
        }
        Remove(transmitter);
    }
}

// "Extended..." edits the shown copy with the firmware's options and the "break" label;
// "Options..." its HART preambles and retries.
TEST_F(TransmitterSupplyDataDlgTest, TheChannelDialogsEditTheShownCopy) {
    using namespace dialogs;
    CModulTransmitterBase* transmitter = AddTransmitter(3105);
    for (int fw : {5, 6}) {
        SCOPED_TRACE(fw);
        ASSERT_TRUE(station.SetFwMajor(fw));
        Open(transmitter, [&](plat::DialogDriver& d) {
            d.Select(IDC_CHANNEL_TABS, 3);
            ui.OnDialog([fw](plat::DialogDriver& ext) {
                EXPECT_EQ(ext.Caption(), "Extended Parameter Set for Analog Channels");
                EXPECT_EQ(ext.IsReadOnly(IDC_AE_FILTER), fw < 6);
                EXPECT_EQ(ext.IsVisible(IDC_AE_SUBST_VALUE), fw >= 6);
                EXPECT_EQ(ext.Text(IDC_AE_SIM_BIT0), "break");
                EXPECT_TRUE(ext.IsVisible(IDC_AE_SIM_BIT0 + 1));
                EXPECT_FALSE(ext.IsVisible(IDC_AE_SIM_BIT0 + 2));
                ext.SetText(IDC_AE_SIM_VALUE, fw < 6 ? "25" : "30");
                ext.Click(IDOK);
            });
            d.Click(IDC_TS_EXTENDED);
            if (fw < 6) {
                ui.OnDialog([](plat::DialogDriver& hart) {
                    EXPECT_EQ(hart.Caption(), "HART Parameters");
                    EXPECT_EQ(hart.Text(IDC_HP_PREAMBLES), "15");
                    hart.SetText(IDC_HP_PREAMBLES, "7");
                    hart.SetText(IDC_HP_RETRIES, "0");
                    hart.Click(IDOK);
                });
                d.Click(IDC_TS_HART_OPTIONS);
            }
            d.Click(IDOK);
        });
    }
    EXPECT_EQ(Channel(transmitter, 3).GetSimulationValue(), 30.0);
    EXPECT_EQ(Channel(transmitter, 3).GetHartParam()->GetPreambles(), 7);
    EXPECT_EQ(Channel(transmitter, 3).GetHartParam()->GetRetry(), 0);
    EXPECT_EQ(Channel(transmitter, 0).GetHartParam()->GetPreambles(), 15);
}

// Save as device data writes the "m31" or "m35" file with the kind's section; a Load brings
// every value of the file back into the controls.
TEST_F(TransmitterSupplyDataDlgTest, SaveAndLoadTheModuleFile) {
    using namespace dialogs;
    const struct {
        int typ;
        const char* ext;
        const char* section;
    } cases[] = {{3101, "m31", "[Transmitter Power Supply, Ex, min. 15V]"},
                 {3105, "m35", "[Transmitter Power Supply, Ex, HART, 4 Ch]"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typ);
        CModulTransmitterBase* transmitter = AddTransmitter(c.typ);
        const std::string file = (dir / (std::string("transmitter.") + c.ext)).string();
        Open(transmitter, [&](plat::DialogDriver& d) {
            ui.OnDialog([](plat::DialogDriver& dest) { dest.Click(IDOK); });
            ui.OnFileDialog([&](plat::FileDialogDriver& f) {
                EXPECT_EQ(f.Request().defaultExt, c.ext);
                f.Answer(file.c_str());
            });
            d.SetText(IDC_TS_CHANNEL_TAG, "FILED");
            d.SetText(IDC_TS_SHORTS, "22.5");
            d.Click(IDC_MD_SAVE);
            d.Click(IDCANCEL);
        });
        EXPECT_NE(ReadFile(file).find(c.section), std::string::npos) << ReadFile(file);
        EXPECT_EQ(Channel(transmitter, 0).GetUpperAlarmLimit(), 22.5f);

        Channel(transmitter, 0).SetUpperAlarmLimit(21.0f);
        Channel(transmitter, 0).SetTagNo("");
        Open(transmitter, [&](plat::DialogDriver& d) {
            ui.OnDialog([](plat::DialogDriver& source) { source.Click(IDOK); });
            ui.AnswerFileDialog(file.c_str());
            d.Click(IDC_MD_LOAD);
            EXPECT_EQ(d.Text(IDC_TS_SHORTS), "22.5");
            EXPECT_EQ(d.Text(IDC_TS_CHANNEL_TAG), "FILED");
            d.Click(IDOK);
        });
        EXPECT_EQ(Channel(transmitter, 0).GetUpperAlarmLimit(), 22.5f);
        Remove(transmitter);
    }
}

// Opening reads the status of an online module that is not in demo mode.
TEST_F(TransmitterSupplyDataDlgTest, OpeningReadsTheStatusOfAnOnlineModule) {
    CModulTransmitterBase* transmitter = AddTransmitter(3101);
    Open(transmitter, [](plat::DialogDriver& d) { d.Click(IDCANCEL); });
    EXPECT_TRUE(main.Of(WM_USER + 4).empty());
    GoOnline();
    Open(transmitter, [](plat::DialogDriver& d) { d.Click(IDCANCEL); });
    ASSERT_EQ(main.Of(WM_USER + 4).size(), 1u);
    EXPECT_EQ(main.Of(WM_USER + 4)[0].wParam, 102u);
    transmitter->SetState(3);
    Open(transmitter, [](plat::DialogDriver& d) { d.Click(IDCANCEL); });
    EXPECT_EQ(main.Of(WM_USER + 4).size(), 1u);
}

// "Edit Module Data" of both classes opens the dialog on the channel it is given.
TEST_F(TransmitterSupplyDataDlgTest, TheLauncherOpensBothClasses) {
    using namespace dialogs;
    for (const auto& [typ, channel] : {std::pair{3102, 0}, std::pair{3105, 2}}) {
        SCOPED_TRACE(typ);
        CModulTransmitterBase* transmitter = AddTransmitter(typ);
        modules::ScopedModulDialogs keep(transmitter->GetRuntimeClass(), {});
        InstallModulDataDialogs();
        bool opened = false;
        ui.OnDialog([&](plat::DialogDriver& d) {
            opened = d.Caption() == kCaption + transmitter->GetLinePrefix().Str() + transmitter->GetDevice().Str();
            EXPECT_EQ(d.Selection(IDC_CHANNEL_TABS), channel);
            d.Click(IDCANCEL);
        });
        transmitter->EditModulData(nullptr, nullptr, &station, transmitter, transmitter->GetChannel(channel), IDOK);
        EXPECT_TRUE(opened);
        EXPECT_TRUE(transmitter->IsSelected());
        Remove(transmitter);
    }
}

// Frame operation: OK without a change writes nothing; a changed alarm point is written under
// the channel's name, and under an online application the module is downloaded. The scaling is
// greyed outside the application mode that edits it.
TEST_F(TransmitterSupplyDataDlgFrameTest, OkWritesTheStoreOnlyForAChange) {
    using namespace dialogs;
    CModulTransmitterBase* transmitter = AddTransmitter(3105);
    Open(transmitter, [](plat::DialogDriver& d) {
        EXPECT_FALSE(d.IsVisible(IDC_MD_SAVE));
        EXPECT_FALSE(d.IsEnabled(IDC_TS_SCALE_END));
        d.Click(IDOK);
    });
    EXPECT_TRUE(Store().JournalLines().empty()) << ::testing::PrintToString(Store().JournalLines());
    EXPECT_TRUE(FrameFixture::Channel().JournalLines().empty());

    state.SetFdtApplication(0x04);
    Open(transmitter, [](plat::DialogDriver& d) {
        d.Select(IDC_CHANNEL_TABS, 1);
        d.SetText(IDC_TS_SHORTS, "20.5");
        d.Click(IDOK);
    });
    const auto shorts = Store().Value(Id(), "M10Upper Alarm Limit Ch2");
    ASSERT_TRUE(shorts.has_value());
    EXPECT_EQ(shorts->fltVal, 20.5f);
    EXPECT_FALSE(FrameFixture::Channel().JournalLines().empty());

    state.SetApplicationMode(0x10);
    Open(transmitter, [](plat::DialogDriver& d) {
        EXPECT_TRUE(d.IsEnabled(IDC_TS_SCALE_END));
        d.Click(IDCANCEL);
    });
}

}  // namespace
}  // namespace dlgs
