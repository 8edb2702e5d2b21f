// The station's configuration data follow the modules' modes in the assembled program: under the
// test frame the store's process items take their places in the station's cyclic data after a
// module's data dialog and after a text import; over the serial service bus Store all puts the
// counter's mode into the comm unit, whose configuration record the program reads again after the
// cold start.

#include <algorithm>
#include <filesystem>

#include "comm/Online.h"
#include "comm/OnlineTexts.h"
#include "dialogs/CounterDataDlg.h"
#include "dialogs/TransmitterSupplyDataDlg.h"
#include "model/AnalogChannel.h"
#include "model/StationFile.h"
#include "modules/counter/CModulCounter.h"
#include "stationDtm/tests/FlowTestSupport.h"
#include "testing/ComValues.h"
#include "testing/SimDpv1Device.h"
#include "ui/FileCommandIds.h"
#include "ui/LeftView.h"
#include "ui/MainMenus.h"
#include "ui/VerbindungsDlg.h"

namespace flowtest {
namespace {

constexpr const char* kCfgStoreQuestion = "The parameters of the module have been changed!";
const std::string kSupplyCaption = "Module Data: Transmitter Power Supply / Input Isolator Qel-";
const std::string kCounterCaption = "Module Data: Switch Amplifier Qel-1103";

// A module of the demonstration plant (its sections as the program writes them for the code),
// moved to another slot, given another code of its class and, where `mode` is not negative,
// the mode (a counter) or the HART variables (a transmitter supply) in bytes 2-3 of section 2.
stationsim::ModuleSpec PlantModule(int plantSlot, int slot, uint16_t code, int mode = -1) {
    for (const stationsim::StationSpec& station : stationsim::Simulator::DemoPlant(1)) {
        for (stationsim::ModuleSpec m : station.modules) {
            if (m.slot != plantSlot || m.typeCode / 100 != code / 100) continue;
            m.slot = slot;
            m.typeCode = code;
            if (mode >= 0) m.data.at(2).at(3) = uint8_t(mode);
            return m;
        }
    }
    ADD_FAILURE() << "no module " << code / 100 << "xx at slot " << plantSlot << " of the plant";
    return {};
}

// Under the frame: a station of the DPV1 device with a transmitter supply (3101) in slot 1, a
// HART transmitter supply 3103 with two HART variables in slot 2 and a 32-bit counter in slot 3,
// uploaded into the frame's instance; the configuration application on it.
class CfgDataFrameFlow : public ProgramFlow {
protected:
    static constexpr uint8_t kUnit = 1;

    std::string MachineSettings() const override { return ProgramFlow::MachineSettings() + kFullAccess; }
    void SetUp() override {
        ProgramFlow::SetUp();
        if (HasFatalFailure()) return;
        stationsim::StationSpec layout;
        layout.address = kUnit;
        layout.firmware = 0x0410;
        layout.modules = {PlantModule(4, 1, 3101), PlantModule(7, 2, 3103, 2), PlantModule(3, 3, 1103, 2)};
        ASSERT_TRUE(StartUnderFrameOnSimulator(device, layout));
        id = NewFrameInstance(kUnit);
        ASSERT_EQ(dtm->raw_WriteDefaultParameter(frame->context, id), S_OK);
        SAFEARRAY* names = nullptr;
        SAFEARRAY* values = nullptr;
        ASSERT_EQ(dtm->raw_UploadAllParameters(frame->context, id, &names, &values), S_OK);
        if (names != nullptr) SafeArrayDestroy(names);
        if (values != nullptr) SafeArrayDestroy(values);
        // The configuration named on the comm unit opens its dialog; the user cancels it.
        int commUnitDialogShown = 0;
        ui.CancelDialog("Comm Unit Qel-8105", &commUnitDialogShown);
        ASSERT_EQ(StartApplicationOn(id, FDT_CONFIGURATION, {"B01Device"}), S_OK);
        ASSERT_EQ(commUnitDialogShown, 1);
        station = Project().GetNextStation(nullptr);
        ASSERT_NE(station, nullptr);
        ASSERT_EQ(Layout(*station), (std::vector<std::string>{"0:8105", "1:3101", "2:3103", "3:1103"}))
            << ::testing::PrintToString(ui.events);
    }
    void TearDown() override {
        dtm = nullptr;
        frame.reset();
        ProgramFlow::TearDown();
    }

    // The bit index of a process item in the frame's store (-1: none).
    long ItemBit(const std::string& name) const {
        const auto record = frame->store->Record(id.Utf8(), name);
        return record ? long(record->m_index) : -1;
    }
    // The module's data dialog of the caption opened as the user does it (`open`), changed by
    // `edit` and confirmed with OK (the module not stored in the comm unit).
    void EditAndOk(const std::string& caption, const std::function<void(plat::DialogDriver&)>& edit,
                   const std::function<void()>& open) {
        ui.OnDialog(caption, [&](plat::DialogDriver& d) {
            edit(d);
            d.Click(IDOK);
            if (d.IsOpen()) {
                ADD_FAILURE() << "OK refused";
                d.Click(IDCANCEL);
            }
        });
        ui.AnswerBox(kCfgStoreQuestion, IDNO);
        open();
    }
    // Opened from the module-data list by a double click on the module's row.
    void FromTheList(CModul* modul) {
        Select(station->GetHead());
        List()->SendMessage(WM_COMMAND, ui::ID_EDIT_MODUL_DATA, 0);
        Pump();
        DoubleClickRow(modul);
    }
    // Opened by the tree's Edit module on the module's item.
    void FromTheTree(CModul* modul) {
        Select(modul);
        Tree()->SendMessage(WM_COMMAND, ui::ID_FILE_EDIT_MODUL, 0);
        Pump();
    }
    // Opened by the File menu's Edit module on the module's row, selected in the module-data list.
    void FromTheFileMenu(CModul* modul) {
        Select(station->GetHead());
        List()->SendMessage(WM_COMMAND, ui::ID_EDIT_MODUL_DATA, 0);
        Pump();
        CListCtrl& list = List()->GetListCtrl();
        for (int i = 0; i < list.GetItemCount(); ++i)
            list.SetItemState(i, reinterpret_cast<CModul*>(list.GetItemData(i)) == modul ? LVIS_SELECTED : 0, LVIS_SELECTED);
        Frame()->SetActiveView(List());
        Command(ui::ID_FILE_EDIT_MODUL);
    }
    // Opened by a double click on the module's line of "&Edit station"'s system configuration
    // (the station's backplane keeps slots 1 and 2 for a redundant comm unit, which the selection of
    // such a line tells).
    void FromTheSystemConfiguration(CModul* modul) {
        Select(station->GetHead());
        ui.AnswerBox("You cannot configure slots No. 1 and 2", IDOK);
        ui.OnDialog("System Configuration", [modul](plat::DialogDriver& d) {
            d.DoubleClick(ui::IDC_VBIND_LIST, modul->GetSlot() - 1);
            d.Click(IDOK);
        });
        Command(ui::ID_FILE_EDIT_STATION);
    }
    static int ModeOf(CModul* modul) {
        const auto* channel = dynamic_cast<const CAnalogChannel*>(modul->GetChannel(0));
        return channel != nullptr ? channel->GetMeasurementMethode() : -1;
    }

    qz::testing::SimDpv1Device device{sim, kUnit};
    _bstr_t id;
    CModulList* station = nullptr;
};

// The HART supply 3103 (whose transfer mode the dialog shows greyed) set back to its defaults in
// its dialog, opened from the module-data list, the tree, the File menu or the system
// configuration: its store write
// rebuilds its process items without HART variables, and they lie behind the 2 input bytes of
// slot 1, as the counter's behind the supply's 2 bytes now, not at the module's own bit 0.
enum class Opener { List, Tree, FileMenu, SystemConfiguration };
std::string OpenerName(Opener opener) {
    switch (opener) {
        case Opener::List: return "List";
        case Opener::Tree: return "Tree";
        case Opener::FileMenu: return "FileMenu";
        case Opener::SystemConfiguration: return "SystemConfiguration";
    }
    return "?";
}
class CfgDataResetFlow : public CfgDataFrameFlow, public ::testing::WithParamInterface<Opener> {};

TEST_P(CfgDataResetFlow, AResetSupplysItemsLieAtItsPlaceInTheStation) {
    using namespace dialogs;
    const long first = ItemBit("M01_AI_0");
    ASSERT_GE(first, 0);
    ASSERT_EQ(ItemBit("M02_AI_0"), first + 16);
    ASSERT_EQ(ItemBit("M02_AI_0_HART_NV2"), first + 16 + 48);
    ASSERT_EQ(ItemBit("M03_Count_0"), first + 96) << "the counter behind the supply's 10 bytes";
    CModul* supply = station->GetModulAtSlot(2);
    ui.AnswerBox("You have pressed the Reset button.", IDYES);
    EditAndOk(kSupplyCaption + "3103", [](plat::DialogDriver& d) { d.Click(IDC_MD_RESET); },
              [&] {
                  switch (GetParam()) {
                      case Opener::List: FromTheList(supply); break;
                      case Opener::Tree: FromTheTree(supply); break;
                      case Opener::FileMenu: FromTheFileMenu(supply); break;
                      case Opener::SystemConfiguration: FromTheSystemConfiguration(supply); break;
                  }
              });
    ASSERT_EQ(ModeOf(supply), 0) << ::testing::PrintToString(ui.events);
    EXPECT_EQ(ItemBit("M02_AI_0_HART_NV1"), -1);
    EXPECT_EQ(ItemBit("M01_AI_0"), first);
    EXPECT_EQ(ItemBit("M02_AI_0"), first + 16);
    EXPECT_EQ(ItemBit("M03_Count_0"), first + 32) << "the counter behind the supply's 2 bytes";
    EXPECT_TRUE(ui.unexpected.empty()) << ::testing::PrintToString(ui.unexpected);
}

INSTANTIATE_TEST_SUITE_P(Openers, CfgDataResetFlow, ::testing::Values(Opener::List, Opener::Tree, Opener::FileMenu,
                                                                     Opener::SystemConfiguration),
                         [](const ::testing::TestParamInfo<Opener>& info) { return OpenerName(info.param); });

// The counter's mode changed in its dialog from the module-data list: from the 32-bit count to
// the frequency (another identifier byte), then to the 12-bit count, which has the frequency's
// byte and lengths but items of its own. Each time its rebuilt items lie behind the 12 input
// bytes of the two supplies.
TEST_F(CfgDataFrameFlow, ACounterModeWithTheSameIdentifierStillPlacesItsItems) {
    using namespace dialogs;
    const long first = ItemBit("M01_AI_0");
    ASSERT_GE(first, 0);
    CModul* counter = station->GetModulAtSlot(3);
    struct Step {
        int mode;
        VARTYPE type;  // of the count item
    };
    for (const Step step : {Step{0, 4}, Step{4, 23}}) {
        SCOPED_TRACE(step.mode);
        EditAndOk(kCounterCaption, [&](plat::DialogDriver& d) { d.Select(IDC_CT_MODE, step.mode); },
                  [&] { FromTheList(counter); });
        ASSERT_EQ(ModeOf(counter), step.mode) << ::testing::PrintToString(ui.events);
        const auto item = frame->store->Record(id.Utf8(), "M03_Count_0");
        ASSERT_TRUE(item.has_value());
        EXPECT_EQ(item->m_dataType, step.type);
        EXPECT_EQ(item->m_index, first + 96);
    }
    EXPECT_TRUE(ui.unexpected.empty()) << ::testing::PrintToString(ui.unexpected);
}

// The station's text file imported through the frame: the counter comes in with its 32-bit
// mode and the configuration written for it, so it shows no pending change and the comm unit's
// row no Runswap mark. (The file is written as the text export writes it, with the frame's
// separator: the menu offers the export for comm units below x05, and this one is an 8105.)
TEST_F(CfgDataFrameFlow, AfterATextImportTheCounterShowsNoChange) {
    EXPECT_FALSE(Enabled(ui::ID_FILE_EXPORT_STATION));
    model::ExportStationText(*station, Path("station.txt").c_str(), char(*Frame()->GetSeparator()), 0);
    ASSERT_TRUE(std::filesystem::exists(Path("station.txt")));
    ASSERT_EQ(dtm->raw_ExitApplication(frame->context, id), S_OK);
    Frame()->ShowWindow(SW_HIDE);

    ASSERT_EQ(StartApplicationOn(id, app::kAppImportStation, {Path("station.txt")}), S_OK);
    station = Project().GetNextStation(nullptr);
    ASSERT_NE(station, nullptr);
    auto* counter = dynamic_cast<CModulCounter*>(station->GetModulAtSlot(3));
    ASSERT_NE(counter, nullptr) << ::testing::PrintToString(Layout(*station));
    EXPECT_EQ(counter->GetMode(), 2);
    EXPECT_FALSE(counter->IsModeChanged());
    EXPECT_FALSE(station->HasRunswapMarks());
    // The text record carries no HART variables: the supply comes in with its 2 bytes.
    EXPECT_EQ(ItemBit("M03_Count_0"), ItemBit("M01_AI_0") + 32);
    EXPECT_TRUE(ui.unexpected.empty()) << ::testing::PrintToString(ui.unexpected);
}

// ---- the counter over the service bus -------------------------------------------------------------

// Stand-alone on the serial line: a station of firmware 6.01 with the plant's counter (frequency
// mode) in slot 1 and a switch amplifier in slot 2, searched and loaded.
class CounterServiceBusFlow : public ProgramFlow {
protected:
    static constexpr uint8_t kAddress = 5;

    std::string MachineSettings() const override { return ProgramFlow::MachineSettings() + kFullAccess; }
    void SetUp() override {
        ProgramFlow::SetUp();
        if (HasFatalFailure()) return;
        stationsim::StationSpec layout;
        layout.address = kAddress;
        layout.firmware = 0x0601;
        layout.tag = "FLOW-CNT";
        layout.modules = {PlantModule(3, 1, 1103, 0), PlantModule(1, 2, 1101)};
        ASSERT_TRUE(sim.AddStation(layout));
        ASSERT_TRUE(StartProgram());
        LinkInstrument(kAddress, kAddress);
        station = StationAt(kAddress);
        ASSERT_NE(station, nullptr);
        Select(station->GetHead());
        LoadAll();
        ASSERT_EQ(Layout(*station), (std::vector<std::string>{"0:8105", "1:1103", "2:1101"}))
            << ::testing::PrintToString(ui.events);
    }
    CModulCounter* Counter() const { return dynamic_cast<CModulCounter*>(station->GetModulAtSlot(1)); }
    // The identifiers the comm unit's configuration record (123) lists.
    std::vector<uint8_t> ConfigurationRecord() const {
        const auto record = sim.GetRecord(kAddress, 123, 0);
        if (!record || record->size() < 3) return {};
        const size_t n = std::min<size_t>((*record)[2], record->size() - 3);
        return std::vector<uint8_t>(record->begin() + 3, record->begin() + 3 + long(n));
    }
    // The command words the station received since the journal was cleared.
    std::vector<uint16_t> CommandWords() const {
        std::vector<uint16_t> words;
        for (const stationsim::Command& c : sim.Commands()) words.push_back(c.word);
        return words;
    }

    CModulList* station = nullptr;
};

// The counter's mode chosen in its dialog and the station stored with Store all, in the modes 2,
// 8 and 0 and then 1: the device's counter section carries the mode, the comm unit's
// configuration record lists the mode's identifier after the cold start; where it changed the
// program, reading the record again after the cold start, restarts the comm unit; and Load all
// brings the mode back.
TEST_F(CounterServiceBusFlow, ModesStoredAndLoadedBackAndTheConfigurationReadAfterTheColdStart) {
    using namespace dialogs;
    struct Step {
        int mode;
        uint8_t identifier;
        bool restart;  // the configuration record changed with the cold start
    };
    ASSERT_EQ(ConfigurationRecord(), (std::vector<uint8_t>{0x50, 0x10}));
    for (const Step step : {Step{2, 0x51, true}, Step{8, 0x52, true}, Step{0, 0x50, true}, Step{1, 0x50, false}}) {
        SCOPED_TRACE("mode " + std::to_string(step.mode));
        Select(station->GetHead());
        List()->SendMessage(WM_COMMAND, ui::ID_EDIT_MODUL_DATA, 0);
        Pump();
        ui.OnDialog(kCounterCaption, [&](plat::DialogDriver& d) {
            d.Select(IDC_CT_MODE, step.mode);
            d.Click(IDOK);
            if (d.IsOpen()) {
                ADD_FAILURE() << "OK refused";
                d.Click(IDCANCEL);
            }
        });
        ui.AnswerBox(kCfgStoreQuestion, IDNO);
        DoubleClickRow(Counter());
        ASSERT_EQ(Counter()->GetMode(), step.mode);

        sim.ClearJournal();
        Select(station->GetHead());
        ui.AnswerBox(comm::texts::kRestartAfterDownload, IDOK);
        Command(comm::ID_STORE_ALL);
        ASSERT_TRUE(SimulatorIdle(5000));
        const auto section = sim.GetRecord(kAddress, 1, 2);
        ASSERT_TRUE(section.has_value());
        EXPECT_EQ((*section)[2] << 8 | (*section)[3], step.mode);
        EXPECT_EQ(ConfigurationRecord(), (std::vector<uint8_t>{step.identifier, 0x10}));
        const std::vector<uint16_t> words = CommandWords();
        const auto coldStart = std::find_if(words.begin(), words.end(), [](uint16_t w) { return w == 34 || w == 18; });
        ASSERT_NE(coldStart, words.end()) << ::testing::PrintToString(words);
        EXPECT_EQ(std::count(coldStart, words.end(), uint16_t(0x00F9)), step.restart ? 1 : 0)
            << ::testing::PrintToString(words);

        Counter()->GetChannel1()->SetMeasurementMethode(step.mode == 8 ? 0 : 8);
        Select(station->GetHead());
        ui.AnswerBox("The actual Comm Unit configuration has changed but has not been saved.", IDNO);
        LoadAll();
        ASSERT_NE(Counter(), nullptr);
        EXPECT_EQ(Counter()->GetMode(), step.mode);
        EXPECT_FALSE(Counter()->IsModeChanged());
    }
    EXPECT_TRUE(ui.unexpected.empty()) << ::testing::PrintToString(ui.unexpected);
}

}  // namespace
}  // namespace flowtest
