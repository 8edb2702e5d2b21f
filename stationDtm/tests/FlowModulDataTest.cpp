// The module data dialogs in the assembled program: a user opens a switch amplifier's dialog
// from the module-data window, changes it, stores it in the comm unit, loads it back from there
// and saves it to the comm unit from the dialog.

#include <algorithm>
#include <functional>
#include <tuple>

#include "commUnit/DataDestinationDlg.h"
#include "dialogs/BinOutDataDlg.h"
#include "dialogs/CounterDataDlg.h"
#include "dialogs/DataSourceDlg.h"
#include "dialogs/OutputIsolatorDataDlg.h"
#include "dialogs/SwitchAmp8DataDlg.h"
#include "dialogs/SwitchAmpDataDlg.h"
#include "dialogs/TempTransmitterDlg.h"
#include "dialogs/TransmitterSupplyDataDlg.h"
#include "dialogs/ValveDriverDataDlg.h"
#include "model/Channel.h"
#include "modules/analog/OutputIsolator.h"
#include "modules/analog/Transmitter.h"
#include "modules/counter/CModulCounter.h"
#include "modules/temperature/CModulTemp.h"
#include "stationDtm/tests/FlowTestSupport.h"
#include "testing/ComValues.h"
#include "testing/platform/KeyboardInput.h"
#include "ui/FileCommandIds.h"
#include "ui/LeftView.h"
#include "ui/MainMenus.h"
#include "ui/ModulSelectDlg.h"

namespace flowtest {
namespace {

constexpr uint8_t kFlowModulDataUnit = 1;
constexpr const char* kCaption = "Module Data: Switch Amplifier Qel-1101";
constexpr const char* kStoreQuestion = "The parameters of the module have been changed!";

// A user with full access (the machine-wide "App.-Modes" bit 0x08: no login).
class ModulDataFlow : public ProgramFlow {
protected:
    std::string MachineSettings() const override {
        return ProgramFlow::MachineSettings() +
               "[software\\Mirex Configuration Tools\\StationDtm\\Application Mode]\n\"App.-Modes\"=dword:00000008\n";
    }
    // The station at the address, linked and loaded, and the "Edit Module Data" window on it.
    CModulList* OpenModulDataWindow(int address = 1) {
        LinkInstrument(address, address);
        CModulList* station = StationAt(address);
        if (station == nullptr) return nullptr;
        Select(station->GetHead());
        LoadAll();
        List()->SendMessage(WM_COMMAND, ui::ID_EDIT_MODUL_DATA, 0);
        Pump();
        return station;
    }
    // A station of the modules at the address, with the program started and the "Edit Module
    // Data" window on it; null when any step fails.
    CModulList* OpenStationOf(uint8_t address, const char* tag, std::vector<stationsim::ModuleSpec> modules) {
        stationsim::StationSpec station;
        station.address = address;
        station.tag = tag;
        station.modules = std::move(modules);
        if (!sim.AddStation(station) || !StartProgram()) return nullptr;
        return OpenModulDataWindow(address);
    }
    // Such a station at address kCounters, its counter in slot 1.
    static constexpr uint8_t kCounters = 5;
    CModulCounter* OpenCounterStation(std::vector<stationsim::ModuleSpec> modules) {
        CModulList* station = OpenStationOf(kCounters, "FLOW-CNT", std::move(modules));
        return station != nullptr ? dynamic_cast<CModulCounter*>(station->GetModulAtSlot(1)) : nullptr;
    }
    // The module's TAG as the device holds it (section 0, from byte 2).
    std::string DeviceTag(int slot, uint8_t unit = kFlowModulDataUnit) const {
        const auto record = sim.GetRecord(unit, slot, 0);
        if (!record || record->size() < 34) return "<none>";
        std::string tag(record->begin() + 2, record->begin() + 34);
        return tag.substr(0, tag.find('\0'));
    }
    void SetDeviceTag(int slot, const std::string& tag, uint8_t unit = kFlowModulDataUnit) {
        auto record = sim.GetRecord(unit, slot, 0);
        ASSERT_TRUE(record && record->size() >= 64);
        std::fill(record->begin() + 2, record->begin() + 34, 0);
        std::copy(tag.begin(), tag.end(), record->begin() + 2);
        record->resize(64);
        ASSERT_TRUE(sim.PutRecord(unit, slot, 0, *record));
    }
    // Save to the comm unit puts the TAG into the device; a TAG changed in the program then, and
    // Load from the comm unit in the dialog that `open` opens, brings the device's back.
    void StoreChangeAndLoad(CModul* modul, const std::string& caption, uint8_t unit, const std::string& tag,
                            const std::function<void()>& open) {
        using namespace dialogs;
        ui.OnDialog(caption, [this, tag](plat::DialogDriver& d) {
            ui.OnDialog("Data Destination", [](plat::DialogDriver& dest) {
                EXPECT_EQ(dest.Checked(1091), BST_CHECKED);
                dest.Click(IDOK);
            });
            d.SetText(IDC_MD_TAG, tag.c_str());
            d.Click(IDC_MD_SAVE);
            d.Click(IDCANCEL);
        });
        DoubleClickRow(modul);
        EXPECT_EQ(DeviceTag(modul->GetSlot(), unit), tag);
        modul->SetTagNo("CHANGED-HERE");
        ui.OnDialog(caption, [this, tag](plat::DialogDriver& d) {
            EXPECT_EQ(d.Text(IDC_MD_TAG), "CHANGED-HERE");
            ui.OnDialog("Data Source", [](plat::DialogDriver& source) {
                source.Click(IDC_SOURCE_COMM_UNIT);
                source.Click(IDOK);
            });
            d.Click(IDC_MD_LOAD);
            EXPECT_EQ(d.Text(IDC_MD_TAG), tag.c_str());
            d.Click(IDCANCEL);
        });
        open();
    }
    // The demo station at the address, the program started with its module-data window, and the
    // module of the type code in the slot (nullptr when it is not there).
    CModul* DemoModul(uint8_t address, int slot, int typ) {
        if (!sim.AddStation(stationsim::Simulator::DemoStation(address)) || !StartProgram()) return nullptr;
        CModulList* station = OpenModulDataWindow(address);
        CModul* modul = station != nullptr ? station->GetModulAtSlot(slot) : nullptr;
        return modul != nullptr && modul->GetTyp() == typ ? modul : nullptr;
    }
    // A double click on the module's row opens the dialog of the caption, `edit` changes it and OK
    // takes it over (the offer to store it in the comm unit declined).
    void EditAndOk(CModul* modul, const std::string& caption, const std::function<void(plat::DialogDriver&)>& edit) {
        ui.OnDialog(caption, [&](plat::DialogDriver& d) {
            edit(d);
            d.Click(IDOK);
        });
        ui.AnswerBox(kStoreQuestion, IDNO);
        DoubleClickRow(modul);
    }
    // The module selected in the tree lists its channels: a double click on the channel's row
    // opens the dialog of the caption on the channel's tab, which `check` looks at before Cancel.
    // The dialog has then opened at least `opened` times, and nothing unexpected came up.
    void OpenFromChannelRow(CModul* modul, const CChannel* channel, int tab, const std::string& caption,
                            long opened, const std::function<void(plat::DialogDriver&)>& check) {
        using namespace dialogs;
        Select(modul);
        ui.OnDialog(caption, [&](plat::DialogDriver& d) {
            EXPECT_EQ(d.Selection(IDC_CHANNEL_TABS), tab);
            check(d);
            d.Click(IDCANCEL);
        });
        DoubleClickRow(channel);
        EXPECT_GE(std::count(ui.events.begin(), ui.events.end(), "dialog " + caption), opened)
            << ::testing::PrintToString(ui.events);
        EXPECT_TRUE(ui.unexpected.empty()) << ::testing::PrintToString(ui.unexpected);
    }
    static const CBinChannel& Bin(CModul* modul, int index) {
        return *static_cast<const CBinChannel*>(modul->GetChannel(index));
    }
};

TEST_F(ModulDataFlow, TheSwitchAmplifiersDialogEditsStoresLoadsAndSaves) {
    using namespace dialogs;
    ASSERT_TRUE(StartProgram());
    CModulList* station = OpenModulDataWindow();
    ASSERT_NE(station, nullptr);
    CModul* amp = station->GetModulAtSlot(1);
    ASSERT_NE(amp, nullptr);
    ASSERT_EQ(amp->GetTyp(), 1101);
    const int logic = Bin(amp, 0).GetInputLogic();

    // OK takes the TAG and the input logic; the offer to store the module in the comm unit is
    // taken, and the device holds the new TAG.
    ui.OnDialog(kCaption, [logic](plat::DialogDriver& d) {
        // The list opens the dialog with the focus on OK.
        const CWnd* focus = CWnd::GetFocus();
        EXPECT_EQ(focus != nullptr ? focus->GetDlgCtrlID() : 0, IDOK);
        d.SetText(IDC_MD_TAG, "FLOW-AMP");
        d.Click(logic != 0 ? IDC_SA_LOGIC_CLOSED_1 : IDC_SA_LOGIC_CLOSED_0);
        d.Click(IDOK);
    });
    ui.AnswerBox(kStoreQuestion, IDYES);
    DoubleClickRow(amp);
    EXPECT_EQ(amp->GetTagNo(), "FLOW-AMP");
    EXPECT_EQ(Bin(amp, 0).GetInputLogic(), logic != 0 ? 0 : 1);
    EXPECT_EQ(DeviceTag(1), "FLOW-AMP");
    EXPECT_TRUE(std::find(ui.events.begin(), ui.events.end(), std::string("dialog ") + kCaption) != ui.events.end())
        << ::testing::PrintToString(ui.events);

    // Load from the comm unit: what the device holds comes into the dialog and stays after
    // Cancel.
    SetDeviceTag(1, "FROM-DEVICE");
    ui.OnDialog(kCaption, [this](plat::DialogDriver& d) {
        ui.OnDialog("Data Source", [](plat::DialogDriver& source) {
            EXPECT_TRUE(source.IsEnabled(IDC_SOURCE_COMM_UNIT));
            source.Click(IDC_SOURCE_COMM_UNIT);
            source.Click(IDOK);
        });
        d.Click(IDC_MD_LOAD);
        EXPECT_EQ(d.Text(IDC_MD_TAG), "FROM-DEVICE");
        d.Click(IDCANCEL);
    });
    DoubleClickRow(amp);
    EXPECT_EQ(amp->GetTagNo(), "FROM-DEVICE");

    // Save to the comm unit (the choice the destination dialog offers first online).
    ui.OnDialog(kCaption, [this](plat::DialogDriver& d) {
        ui.OnDialog("Data Destination", [](plat::DialogDriver& dest) {
            EXPECT_EQ(dest.Checked(1091), BST_CHECKED);
            dest.Click(IDOK);
        });
        d.SetText(IDC_MD_TAG, "SAVED-CU");
        d.Click(IDC_MD_SAVE);
        d.Click(IDCANCEL);
    });
    DoubleClickRow(amp);
    EXPECT_EQ(amp->GetTagNo(), "SAVED-CU");
    EXPECT_EQ(DeviceTag(1), "SAVED-CU");
    EXPECT_TRUE(ui.unexpected.empty()) << ::testing::PrintToString(ui.unexpected);
}

// The eight-channel switch amplifier of station 1: a double click on its row opens its dialog, a
// contact mode alone is a change that OK takes over and stores in the comm unit.
// A remark from the store with bare LF line ends is the same remark when the edit gives it back
// with CR LF: OK on the untouched dialog changes nothing and offers no store.
TEST_F(ModulDataFlow, AnUntouchedRemarkWithBareLineFeedsIsNoChange) {
    using namespace dialogs;
    ASSERT_TRUE(StartProgram());
    CModulList* station = OpenModulDataWindow();
    ASSERT_NE(station, nullptr);
    CModul* amp = station->GetModulAtSlot(1);
    ASSERT_NE(amp, nullptr);
    amp->SetRemark("first line\nsecond line");
    amp->ClearModified();
    ui.OnDialog(kCaption, [](plat::DialogDriver& d) {
        EXPECT_EQ(d.Text(IDC_MD_REMARK), "first line\r\nsecond line");
        d.Click(IDOK);
    });
    DoubleClickRow(amp);
    EXPECT_EQ(std::count(ui.events.begin(), ui.events.end(), "dialog " + std::string(kCaption)), 1)
        << ::testing::PrintToString(ui.events);
    EXPECT_TRUE(ui.unexpected.empty()) << ::testing::PrintToString(ui.unexpected);
    EXPECT_FALSE(amp->IsModified());
    EXPECT_EQ(amp->GetRemark(), "first line\nsecond line");
}

TEST_F(ModulDataFlow, TheEightChannelDialogTakesAContactMode) {
    using namespace dialogs;
    ASSERT_TRUE(StartProgram());
    CModulList* station = OpenModulDataWindow();
    ASSERT_NE(station, nullptr);
    CModul* amp8 = station->GetModulAtSlot(3);
    ASSERT_NE(amp8, nullptr);
    ASSERT_EQ(amp8->GetTyp(), 1108);
    const int mode = Bin(amp8, 2).GetContactMode() == 1 ? 2 : 1;
    ui.OnDialog("Module Data: Binary Input 8-channelQel-1108", [mode](plat::DialogDriver& d) {
        EXPECT_TRUE(d.IsVisible(IDC_MD_EXTENDED + 7));
        d.Select(IDC_BR_CONTACT_MODE + 2, mode);
        EXPECT_FALSE(d.IsVisible(IDC_MD_LFD + 2));
        d.Click(IDOK);
    });
    ui.AnswerBox(kStoreQuestion, IDYES);
    DoubleClickRow(amp8);
    EXPECT_EQ(Bin(amp8, 2).GetContactMode(), mode);
    EXPECT_TRUE(ui.unexpected.empty()) << ::testing::PrintToString(ui.unexpected);
}

// The demo station's valve driver: "Edit Module Data" and a double click on its row open its
// dialog; OK takes the valve's TAG, Save stores the module in the comm unit, and after a change
// Load from the comm unit brings back what the device holds.
TEST_F(ModulDataFlow, TheValveDriverDialogStoresAndLoadsTheCommUnit) {
    using namespace dialogs;
    constexpr uint8_t kDemo = 3;
    ASSERT_TRUE(sim.AddStation(stationsim::Simulator::DemoStation(kDemo)));
    ASSERT_TRUE(StartProgram());
    CModulList* station = OpenModulDataWindow(kDemo);
    ASSERT_NE(station, nullptr);
    CModul* valve = station->GetModulAtSlot(2);
    ASSERT_NE(valve, nullptr);
    ASSERT_EQ(valve->GetTyp(), 2101);
    const char* caption = "Module Data: Solenoid Valve Driver Qel-2101";

    ui.OnDialog(caption, [](plat::DialogDriver& d) {
        EXPECT_EQ(d.Text(IDC_MD_DESCRIPTION), "Ex, F, Uo=22V, Ra = 315 Ohm");
        d.SetText(IDC_VD_VALVE_TAG, "FLOW-VALVE");
        d.Click(IDOK);
    });
    ui.AnswerBox(kStoreQuestion, IDNO);
    DoubleClickRow(valve);
    EXPECT_EQ(Bin(valve, 0).GetTagNo(), "FLOW-VALVE");

    // Save to the comm unit, a TAG the device does not hold, Load from the comm unit; this time
    // opened from the tree: the valve driver selected, its Edit module.
    StoreChangeAndLoad(valve, caption, kDemo, "STORED-VD", [&] {
        Select(valve);
        Tree()->SendMessage(WM_COMMAND, ui::ID_FILE_EDIT_MODUL, 0);
        Pump();
    });
    EXPECT_EQ(valve->GetTagNo(), "STORED-VD");
    EXPECT_TRUE(ui.unexpected.empty()) << ::testing::PrintToString(ui.unexpected);
}

// The binary outputs: the demo station's relay and a station of an eight-channel active output
// and a group variant. A double click opens each one's dialog; the relay is stored in the comm
// unit, changed, and loaded back from it.
TEST_F(ModulDataFlow, TheBinaryOutputDialogsOpenAndMoveThroughTheSimulator) {
    using namespace dialogs;
    constexpr uint8_t kDemo = 3;
    constexpr uint8_t kOutputs = 4;
    ASSERT_TRUE(sim.AddStation(stationsim::Simulator::DemoStation(kDemo)));
    stationsim::StationSpec outputs;
    outputs.address = kOutputs;
    outputs.tag = "FLOW-OUT";
    outputs.modules = {{1, 6108, 9, 2, 0x8000}, {3, 6110, 5, 1, 0x8000}};
    ASSERT_TRUE(sim.AddStation(outputs));
    ASSERT_TRUE(StartProgram());
    const std::string kCaption = "Ger\xC3\xA4tedaten: Binary Output Type Qel-";

    CModulList* station = OpenModulDataWindow(kOutputs);
    ASSERT_NE(station, nullptr);
    for (const auto& [slot, typ, rows] : {std::tuple{1, 6108, 8}, std::tuple{3, 6110, 4}}) {
        SCOPED_TRACE(typ);
        CModul* modul = station->GetModulAtSlot(slot);
        ASSERT_NE(modul, nullptr);
        ASSERT_EQ(modul->GetTyp(), typ);
        ui.OnDialog(kCaption + std::to_string(typ), [rows = rows](plat::DialogDriver& d) {
            EXPECT_TRUE(d.IsVisible(IDC_MD_EXTENDED + rows - 1));
            EXPECT_EQ(d.IsVisible(IDC_MD_EXTENDED + 4), rows == 8);
            EXPECT_TRUE(d.IsVisible(IDC_MD_LFD));
            d.SetText(IDC_MD_CHANNEL_TAG, "OUT-K0");
            d.Click(IDOK);
        });
        ui.AnswerBox(kStoreQuestion, IDNO);
        DoubleClickRow(modul);
        EXPECT_EQ(Bin(modul, 0).GetTagNo(), "OUT-K0");
    }

    station = OpenModulDataWindow(kDemo);
    ASSERT_NE(station, nullptr);
    CModul* relay = station->GetModulAtSlot(6);
    ASSERT_NE(relay, nullptr);
    ASSERT_EQ(relay->GetTyp(), 6101);
    const std::string caption = kCaption + "6101";
    ui.OnDialog(caption, [](plat::DialogDriver& d) {
        EXPECT_FALSE(d.IsVisible(IDC_MD_EXTENDED + 2));
        d.Click(IDCANCEL);
    });
    DoubleClickRow(relay);
    StoreChangeAndLoad(relay, caption, kDemo, "STORED-RELAY", [&] { DoubleClickRow(relay); });
    EXPECT_EQ(relay->GetTagNo(), "STORED-RELAY");
    EXPECT_TRUE(ui.unexpected.empty()) << ::testing::PrintToString(ui.unexpected);
}

// A station with a counter: a double click on its row and on its channel's row opens its
// dialog, which takes a mode within its pair and a channel TAG; the module is stored in the comm
// unit from the dialog and a TAG changed in the program is loaded back from there.
TEST_F(ModulDataFlow, TheCounterDialogOpensFromItsRowsAndMovesThroughTheSimulator) {
    using namespace dialogs;
    CModulCounter* counter = OpenCounterStation({{1, 1103, 3, 1, 0x8000}, {2, 1101, 4, 1, 0x8000}});
    ASSERT_NE(counter, nullptr);
    const std::string caption = "Module Data: Switch Amplifier Qel-1103";
    const int mode = counter->GetMode();
    ui.OnDialog(caption, [mode](plat::DialogDriver& d) {
        EXPECT_EQ(d.Items(IDC_CHANNEL_TABS), (std::vector<CString>{"Channel 1"}));
        EXPECT_EQ(d.Selection(IDC_CT_MODE), mode);
        d.Select(IDC_CT_MODE, mode ^ 1);
        d.SetText(IDC_CT_CHANNEL_TAG, "FLOW-FREQ");
        // The device's sections start empty: a delay and a full scale the checks take.
        d.SetText(IDC_CT_LFD_DELAY, "10");
        d.SetText(IDC_CT_FULL_SCALE, "10000");
        d.Click(IDOK);
    });
    ui.AnswerBox(kStoreQuestion, IDNO);
    DoubleClickRow(counter);
    EXPECT_EQ(counter->GetMode(), mode ^ 1);
    EXPECT_EQ(counter->Channel1().GetTagNo(), "FLOW-FREQ");

    StoreChangeAndLoad(counter, caption, kCounters, "STORED-CNT", [&] { DoubleClickRow(counter); });
    EXPECT_EQ(counter->GetTagNo(), "STORED-CNT");

    // The channel's row: the module selected in the tree lists its channels.
    Select(counter);
    ui.OnDialog(caption, [](plat::DialogDriver& d) {
        EXPECT_EQ(d.Text(IDC_CT_CHANNEL_TAG), "FLOW-FREQ");
        EXPECT_EQ(d.Selection(IDC_CHANNEL_TABS), 0);
        d.Click(IDCANCEL);
    });
    DoubleClickRow(counter->GetChannel1());
    EXPECT_TRUE(std::count(ui.events.begin(), ui.events.end(), "dialog " + caption) >= 4)
        << ::testing::PrintToString(ui.events);
    EXPECT_TRUE(ui.unexpected.empty()) << ::testing::PrintToString(ui.unexpected);
}

// In the program's counter dialog a refused LFD delay, hidden then by the line-fault box, would
// hold OK back for good; Reset gives the defaults and no refusal stays pending: OK takes them.
TEST_F(ModulDataFlow, ResetEndsARefusalPendingInTheCounterDialog) {
    using namespace dialogs;
    CModulCounter* counter = OpenCounterStation({{1, 1103, 3, 1, 0x8000}});
    ASSERT_NE(counter, nullptr);
    counter->GetChannel1()->SetLfdOn(1);
    bool closed = false;
    ui.OnDialog("Module Data: Switch Amplifier Qel-1103", [&](plat::DialogDriver& d) {
        d.Focus(IDC_CT_LFD_DELAY);
        d.SetText(IDC_CT_LFD_DELAY, "251");
        d.Focus(IDC_MD_REMARK);
        d.Click(IDC_CT_LFD);
        d.Click(IDC_MD_RESET);
        d.Click(IDOK);
        closed = !d.IsOpen();
        if (!closed) d.Click(IDCANCEL);
    });
    ui.AnswerBox("Please enter a number between 1 and 250.", IDOK, true);
    ui.AnswerBox("You have pressed the Reset button.", IDYES);
    ui.AnswerBox(kStoreQuestion, IDNO);
    DoubleClickRow(counter);
    EXPECT_TRUE(closed);
    EXPECT_EQ(counter->Channel1().GetLfdDelay(), 10);
    EXPECT_EQ(counter->Channel1().GetLfdOn(), 1);
    EXPECT_TRUE(ui.unexpected.empty()) << ::testing::PrintToString(ui.unexpected);
}

// The demo station's output isolator: a double click on its row opens its dialog, which takes a
// channel TAG and a minimum current (one the device's steps of 1/625 mA hold exactly); Save
// stores the module in the comm unit, and after a change in the program Load from the comm unit
// brings back what the device holds; saved as default data, the values reach the program's
// prototype of the class. The channel's row opens the dialog too.
TEST_F(ModulDataFlow, TheOutputIsolatorDialogStoresAndLoadsTheCommUnit) {
    using namespace dialogs;
    constexpr uint8_t kDemo = 3;
    auto* isolator = dynamic_cast<CModulOutputIsolatorA*>(DemoModul(kDemo, 4, 4101));
    ASSERT_NE(isolator, nullptr);
    const std::string caption = "Module Data: Output IsolatorQel-4101";

    EditAndOk(isolator, caption, [](plat::DialogDriver& d) {
        EXPECT_EQ(d.Items(IDC_CHANNEL_TABS), (std::vector<CString>{"Channel 1"}));
        EXPECT_TRUE(d.IsVisible(IDC_OI_LFD));
        d.SetText(IDC_OI_CHANNEL_TAG, "FLOW-AO");
        d.SetText(IDC_OI_MIN_CURRENT, "2.4");
    });
    CCurrentOutputChannel& channel = *isolator->GetOutputChannel(0);
    EXPECT_EQ(channel.GetTagNo(), "FLOW-AO");
    EXPECT_EQ(channel.GetMinCurrent(), 2.4f);

    StoreChangeAndLoad(isolator, caption, kDemo, "STORED-AO", [&] {
        channel.SetMinCurrent(1.0f);
        DoubleClickRow(isolator);
    });
    EXPECT_EQ(isolator->GetTagNo(), "STORED-AO");
    EXPECT_EQ(channel.GetMinCurrent(), 2.4f);

    // Save as default data: the program's prototype of the class takes the channel's values.
    ui.OnDialog(caption, [this](plat::DialogDriver& d) {
        ui.OnDialog("Data Destination", [](plat::DialogDriver& dest) {
            dest.Click(commUnit::IDC_DEST_DEFAULT_DATA);
            dest.Click(IDOK);
        });
        d.Click(IDC_MD_SAVE);
        d.Click(IDCANCEL);
    });
    DoubleClickRow(isolator);
    CModulOutputIsolatorA* prototype = nullptr;
    CModulList* prototypes = App().GetDocument()->GetPrototypeList();
    for (POSITION pos = prototypes->GetHeadPosition(); pos != nullptr;) {
        if (auto* p = dynamic_cast<CModulOutputIsolatorA*>(prototypes->GetNext(pos))) prototype = p;
    }
    ASSERT_NE(prototype, nullptr);
    EXPECT_EQ(prototype->GetOutputChannel(0)->GetMinCurrent(), 2.4f);
    EXPECT_EQ(prototype->GetOutputChannel(0)->GetTagNo(), "FLOW-AO");

    OpenFromChannelRow(isolator, &channel, 0, caption, 4,
                       [](plat::DialogDriver& d) { EXPECT_EQ(d.Text(IDC_OI_MIN_CURRENT), "2.4"); });
}

// The output isolators' minimum current by every way of confirming their dialog, for a field that
// holds no number ("", "." and a blank, which the entry filter takes out), a value out of range,
// and good values (typed with a decimal comma too, which the filter makes a point). A field that
// holds no number is refused as one out of range: by the field's own check, in its one box, once,
// whichever way the user confirms; the dialog stays open and nothing is stored. A good value is
// taken without a box.
TEST_F(ModulDataFlow, TheMinimumCurrentIsRefusedOnceByEveryWayOfConfirming) {
    using namespace dialogs;
    using Way = std::function<void(plat::DialogDriver&)>;
    CModulList* station = OpenStationOf(6, "FLOW-OI", {{4, 4101, 3, 1, 0x8000}, {6, 4104, 9, 2, 0x8000}});
    ASSERT_NE(station, nullptr);
    auto* one = dynamic_cast<CModulOutputIsolatorBase*>(station->GetModulAtSlot(4));
    auto* four = dynamic_cast<CModulOutputIsolatorBase*>(station->GetModulAtSlot(6));
    ASSERT_NE(one, nullptr);
    ASSERT_NE(four, nullptr);
    ASSERT_EQ(four->GetTyp(), 4104);

    auto keys = [](UINT vk, BYTE modifiers) {
        return [vk, modifiers](plat::DialogDriver& d) {
            EXPECT_TRUE(plat::TypeOnKeyboard(d.Window()->GetSafeHwnd(), vk, modifiers));
        };
    };
    // What a good value does.
    enum class Then {
        Closes,  // the dialog closes
        Saves,   // the choice of the destination opens
        Stays,   // the dialog stays open
    };
    using enum Then;
    const struct {
        const char* what;
        CModulOutputIsolatorBase* isolator;
        Way confirm;
        Then then;
    } ways[] = {
        {"Return in the field", one, [](plat::DialogDriver& d) { d.Key(IDC_OI_MIN_CURRENT, VK_RETURN); }, Closes},
        {"OK", one, [](plat::DialogDriver& d) { d.Click(IDOK); }, Closes},
        {"Save", one, [](plat::DialogDriver& d) { d.Click(IDC_MD_SAVE); }, Saves},
        // OK and LFD's "&on" share the letter, and so do Save and Reset: the key moves the focus.
        {"Alt+O", one, keys('O', FALT), Stays},
        {"Alt+S", one, keys('S', FALT), Stays},
        {"a click on the tab", one, [](plat::DialogDriver& d) { d.Select(IDC_CHANNEL_TABS, 0); }, Stays},
        {"leaving the field", one, [](plat::DialogDriver& d) { d.Focus(IDC_MD_REMARK); }, Stays},
        {"four channels: Return in the field", four,
         [](plat::DialogDriver& d) { d.Key(IDC_OI_MIN_CURRENT, VK_RETURN); }, Closes},
        // Without the LFD box the letter is OK's alone.
        {"four channels: Alt+O", four, keys('O', FALT), Closes},
        {"four channels: Save", four, [](plat::DialogDriver& d) { d.Click(IDC_MD_SAVE); }, Saves},
        {"four channels: a click on the next page", four,
         [](plat::DialogDriver& d) { d.Select(IDC_CHANNEL_TABS, 1); }, Stays},
    };
    constexpr float kBefore = 2.0f;
    const struct {
        const char* typed;
        float taken;  // 0: refused
    } inputs[] = {{"", 0}, {".", 0}, {" ", 0}, {"4.1", 0}, {"2.4", 2.4f}, {"1,5", 1.5f}};

    // Every box of the field's check, with its caption and icon.
    std::vector<std::string> refusals;
    const FlowUi::BoxHandler record = [&](plat::MessageBoxDriver& box) {
        const bool error = (box.Request().type & MB_ICONMASK) == MB_ICONERROR;
        refusals.push_back(std::string(box.Caption().Str()) + " | " + box.Text().Str() +
                           (error ? " | error icon" : " | other icon"));
        box.Press(IDOK);
    };
    ui.OnBox("Please enter", record, true);
    for (const auto& way : ways) {
        for (const auto& input : inputs) {
            SCOPED_TRACE(std::string(way.what) + ", \"" + input.typed + "\"");
            const bool good = input.taken != 0;
            CCurrentOutputChannel& channel = *way.isolator->GetOutputChannel(0);
            channel.SetMinCurrent(kBefore);
            way.isolator->ClearModified();
            refusals.clear();
            const std::string caption = "Module Data: Output IsolatorQel-" + std::to_string(way.isolator->GetTyp());
            bool open = false;
            int page = -1;
            int destinations = 0;
            ui.OnDialog(caption, [&](plat::DialogDriver& d) {
                d.Focus(IDC_OI_MIN_CURRENT);
                d.SetText(IDC_OI_MIN_CURRENT, input.typed);
                if (way.then == Saves && good) ui.CancelDialog("Data Destination", &destinations);
                way.confirm(d);
                open = d.IsOpen();
                if (!open) return;
                page = d.Selection(IDC_CHANNEL_TABS);
                d.Click(good ? IDOK : IDCANCEL);
            });
            if (good) ui.AnswerBox(kStoreQuestion, IDNO);
            DoubleClickRow(way.isolator);
            if (good) {
                EXPECT_EQ(refusals, std::vector<std::string>{});
                EXPECT_EQ(open, way.then != Closes);
                EXPECT_EQ(destinations, way.then == Saves ? 1 : 0);
                EXPECT_EQ(channel.GetMinCurrent(), input.taken);
                if (way.then == Stays) {
                    EXPECT_EQ(page, way.isolator == four ? 1 : 0);
                }
            } else {
                EXPECT_EQ(refusals, std::vector<std::string>{
                                        "! Attention ! | Please enter a number between 0 and 4. | error icon"});
                EXPECT_TRUE(open);
                EXPECT_EQ(page, 0);
                EXPECT_EQ(channel.GetMinCurrent(), kBefore);
                EXPECT_FALSE(way.isolator->IsModified());
            }
            EXPECT_TRUE(ui.unexpected.empty()) << ::testing::PrintToString(ui.unexpected);
            ui.unexpected.clear();
        }
    }
}

// The demo station's transmitter supply: a double click on its row opens its dialog, which takes
// a channel TAG and two alarm points (ones the device's steps of 1/625 mA hold exactly); Save
// stores the module in the comm unit, and after a change in the program Load from the comm unit
// brings back what the device holds. The channel's row opens the dialog on its tab.
TEST_F(ModulDataFlow, TheTransmitterSupplyDialogStoresAndLoadsTheCommUnit) {
    using namespace dialogs;
    constexpr uint8_t kDemo = 3;
    auto* supply = dynamic_cast<CModulTransmitterA*>(DemoModul(kDemo, 3, 3101));
    ASSERT_NE(supply, nullptr);
    const std::string caption = "Module Data: Transmitter Power Supply / Input Isolator Qel-3101";

    EditAndOk(supply, caption, [](plat::DialogDriver& d) {
        EXPECT_EQ(d.Items(IDC_CHANNEL_TABS), (std::vector<CString>{"Channel 1"}));
        // A variant without HART.
        EXPECT_FALSE(d.IsVisible(IDC_TS_HART_GROUP));
        d.SetText(IDC_TS_CHANNEL_TAG, "FLOW-AI");
        if (d.Checked(IDC_TS_LFD) != BST_CHECKED) d.Click(IDC_TS_LFD);
        d.SetText(IDC_TS_SHORTS, "20.8");
        d.SetText(IDC_TS_LINE_FAULT, "3.6");
    });
    CTransmitterChannel& channel = *supply->GetTransmitterChannel(0);
    EXPECT_EQ(channel.GetTagNo(), "FLOW-AI");
    EXPECT_EQ(channel.GetUpperAlarmLimit(), 20.8f);
    EXPECT_EQ(channel.GetLowerAlarmLimit(), 3.6f);

    StoreChangeAndLoad(supply, caption, kDemo, "STORED-AI", [&] {
        channel.SetUpperAlarmLimit(21.0f);
        channel.SetLowerAlarmLimit(1.0f);
        DoubleClickRow(supply);
    });
    EXPECT_EQ(supply->GetTagNo(), "STORED-AI");
    EXPECT_EQ(channel.GetUpperAlarmLimit(), 20.8f);
    EXPECT_EQ(channel.GetLowerAlarmLimit(), 3.6f);

    OpenFromChannelRow(supply, &channel, 0, caption, 4, [](plat::DialogDriver& d) {
        EXPECT_EQ(d.Text(IDC_TS_CHANNEL_TAG), "FLOW-AI");
        EXPECT_EQ(d.Text(IDC_TS_SHORTS), "20.8");
    });
}

// The demo station's temperature converter: a double click on its row opens the RTD dialog, whose
// range and channel TAG Save puts into the comm unit; a range changed in the program comes back
// from there through Load; the channel's row opens the same dialog on its tab.
TEST_F(ModulDataFlow, TheTemperatureDialogStoresAndLoadsTheCommUnit) {
    using namespace dialogs;
    constexpr uint8_t kDemo = 3;
    CModul* rtd = DemoModul(kDemo, 5, 5101);
    ASSERT_NE(rtd, nullptr);
    auto channel = [rtd] { return dynamic_cast<CModulTempBase*>(rtd)->GetThermoChannel(0); };
    const std::string caption = "Module Data: RTD Transmitter Qel-5101";

    ui.OnDialog(caption, [this](plat::DialogDriver& d) {
        EXPECT_EQ(d.Items(IDC_CHANNEL_TABS), (std::vector<CString>{"Channel 1"}));
        ui.OnDialog("Data Destination", [](plat::DialogDriver& dest) {
            EXPECT_EQ(dest.Checked(1091), BST_CHECKED);
            dest.Click(IDOK);
        });
        // The device's sections start empty (a resistor): a thermometer, a delay the checks take.
        d.Select(IDC_TT_RTD_SENSOR, 1);
        d.SetText(IDC_TT_CHANNEL_TAG, "FLOW-RTD");
        d.SetText(IDC_TT_LFD_DELAY, "10");
        d.SetText(IDC_TT_LOWER_RANGE, "-50");
        d.SetText(IDC_TT_UPPER_RANGE, "150.5");
        d.SetText(IDC_TT_REFERENCE, "0");
        d.Click(IDC_MD_SAVE);
        d.Click(IDCANCEL);
    });
    DoubleClickRow(rtd);
    EXPECT_EQ(channel()->GetTagNo(), "FLOW-RTD");
    EXPECT_EQ(channel()->GetLowerRange(), -50.0f);
    EXPECT_EQ(channel()->GetUpperRange(), 150.5f);

    channel()->SetUpperRange(77.0f);
    ui.OnDialog(caption, [this](plat::DialogDriver& d) {
        EXPECT_EQ(d.Text(IDC_TT_UPPER_RANGE), "77.00");
        ui.OnDialog("Data Source", [](plat::DialogDriver& source) {
            source.Click(IDC_SOURCE_COMM_UNIT);
            source.Click(IDOK);
        });
        d.Click(IDC_MD_LOAD);
        EXPECT_EQ(d.Text(IDC_TT_LOWER_RANGE), "-50.00");
        EXPECT_EQ(d.Text(IDC_TT_UPPER_RANGE), "150.50");
        d.Click(IDCANCEL);
    });
    DoubleClickRow(rtd);
    EXPECT_EQ(channel()->GetUpperRange(), 150.5f);

    OpenFromChannelRow(rtd, channel(), 0, caption, 3,
                       [](plat::DialogDriver& d) { EXPECT_EQ(d.Text(IDC_TT_UPPER_RANGE), "150.50"); });
}

// Under the frame's configuration application: the user closes the comm unit's dialog, inserts a
// switch amplifier through the tree, opens it with the tree's Edit module, and OK writes the new
// TAG into the frame's store.
TEST_F(ModulDataFlow, UnderTheFrameOkWritesTheStore) {
    using namespace dialogs;
    ASSERT_TRUE(StartUnderFrame());
    frame->store->SetCreateOnValueWrite(true);
    ASSERT_EQ(dtm->raw_WriteDefaultParameter(frame->context, frame->instanceId), S_OK);
    // The application on the comm unit the frame names opens its dialog first; the user closes it.
    int commUnitShown = 0;
    ui.CancelDialog("Comm Unit Qel-8103", &commUnitShown);
    ASSERT_EQ(StartApplication(FDT_CONFIGURATION), S_OK);
    EXPECT_EQ(commUnitShown, 1);
    CModulList* station = Project().GetNextStation(nullptr);
    ASSERT_NE(station, nullptr);
    Select(station->GetHead());
    ui.OnDialog("List - Standard Modules", [](plat::DialogDriver& d) {
        d.Select(app::IDC_MODUL_CLASSES, 0);
        d.Select(app::IDC_MODUL_DEVICES, 0);
        d.Click(IDOK);
    });
    ui.OnDialog("Selection", [](plat::DialogDriver& d) { d.Click(IDOK); });
    Tree()->SendMessage(WM_COMMAND, ui::ID_FILE_INSERT_MODUL, 0);
    Pump();
    CModul* amp = nullptr;
    for (POSITION pos = station->GetHeadPosition(); pos != nullptr;) {
        CModul* modul = station->GetNext(pos);
        if (modul->GetTyp() / 100 % 10 == 1 && modul->GetTyp() % 100 == 1) amp = modul;
    }
    ASSERT_NE(amp, nullptr) << ::testing::PrintToString(Layout(*station));
    Select(amp);
    const std::string caption = "Module Data: Switch Amplifier " + amp->GetLinePrefix().Str() + amp->GetDevice().Str();
    ui.OnDialog(caption, [](plat::DialogDriver& d) {
        EXPECT_FALSE(d.IsVisible(IDC_MD_SAVE));
        d.SetText(IDC_MD_TAG, "IN-THE-STORE");
        d.Click(IDOK);
    });
    Tree()->SendMessage(WM_COMMAND, ui::ID_FILE_EDIT_MODUL, 0);
    Pump();
    EXPECT_EQ(amp->GetTagNo(), "IN-THE-STORE");
    char name[16];
    std::snprintf(name, sizeof name, "M%02dTagNo", amp->GetSlot());
    const auto stored = frame->store->Value(frame->Id(), name);
    ASSERT_TRUE(stored.has_value()) << name;
    ASSERT_EQ(stored->vt, VT_BSTR);
    EXPECT_EQ(_bstr_t(stored->bstrVal).Utf8(), "IN-THE-STORE");
    EXPECT_TRUE(ui.unexpected.empty()) << ::testing::PrintToString(ui.unexpected);
}

}  // namespace
}  // namespace flowtest
