// The demonstration plant in the assembled program: a user searches the service bus, loads both
// stations from their comm units and finds every module as the program itself configures it;
// then edits one module of each family through "Edit Module Data", stores the station in the
// comm unit and finds the changes in the device and in what Load all brings back.

#include <functional>

#include "comm/Online.h"
#include "comm/OnlineTexts.h"
#include "dialogs/BinOutDataDlg.h"
#include "dialogs/CounterDataDlg.h"
#include "dialogs/ModulDataDlg.h"
#include "dialogs/OutputIsolatorDataDlg.h"
#include "dialogs/SwitchAmpDataDlg.h"
#include "dialogs/TempTransmitterDlg.h"
#include "dialogs/TransmitterSupplyDataDlg.h"
#include "dialogs/ValveDriverDataDlg.h"
#include "model/Channel.h"
#include "model/ModulTypes.h"
#include "modules/analog/OutputIsolator.h"
#include "modules/counter/CModulCounter.h"
#include "modules/temperature/CModulTemp.h"
#include "stationDtm/tests/FlowTestSupport.h"
#include "testing/ComValues.h"
#include "testing/FrameFixture.h"
#include "testing/SimDpv1Device.h"
#include "ui/MainMenus.h"

namespace flowtest {
namespace {

using Bytes = std::vector<uint8_t>;

constexpr const char* kStoreQuestion = "The parameters of the module have been changed!";

// One module of a family in the plant's station: the caption of its data dialog, what the user
// changes there besides the module's TAG, and the value that change sets, read from the module.
struct FamilyEdit {
    const char* family;
    int slot;
    std::string caption;
    std::function<void(plat::DialogDriver&)> change;
    std::function<std::string(CModul&)> value;
    std::string changed;  // the value after the change
};

std::string ChannelTag(CModul& m) { return m.GetChannel(0)->GetTagNo().Str(); }
std::string InputLogic(CModul& m) { return std::to_string(static_cast<CBinChannel*>(m.GetChannel(0))->GetInputLogic()); }
std::string ContactMode3(CModul& m) { return std::to_string(static_cast<CBinChannel*>(m.GetChannel(2))->GetContactMode()); }
std::string CounterMode(CModul& m) { return std::to_string(dynamic_cast<CModulCounter&>(m).GetMode()); }
std::string MinCurrent(CModul& m) { return std::to_string(dynamic_cast<CModulOutputIsolatorBase&>(m).GetOutputChannel(0)->GetMinCurrent()); }
std::string UpperRange(CModul& m) { return std::to_string(dynamic_cast<CModulTempBase&>(m).GetThermoChannel(0)->GetUpperRange()); }

auto Click(UINT id) {
    return [id](plat::DialogDriver& d) { d.Click(id); };
}
auto Type(UINT id, const char* text) {
    return [id, text](plat::DialogDriver& d) { d.SetText(id, text); };
}
auto Choose(UINT id, int item) {
    return [id, item](plat::DialogDriver& d) { d.Select(id, item); };
}

const std::string kSupply = "Module Data: Transmitter Power Supply / Input Isolator ";
const std::string kBinaryOutput = "Ger\xC3\xA4tedaten: Binary Output Type Qel-";

// One row a family.
const std::vector<FamilyEdit>& FamilyEdits() {
    using namespace dialogs;
    static const std::vector<FamilyEdit> rows = {
        {"two-channel switch amplifier", 1, "Module Data: Switch Amplifier Qel-1101", Click(IDC_SA_LOGIC_CLOSED_0), InputLogic, "1"},
        {"three-channel switch amplifier", 2, "Module Data: Switch Amplifier Qel-1102", Click(IDC_SA_LOGIC_CLOSED_0), InputLogic, "1"},
        {"counter", 3, "Module Data: Switch Amplifier Qel-1103", Choose(IDC_CT_MODE, 1), CounterMode, "1"},
        {"eight-channel switch amplifier", 4, "Module Data: Binary Input 8-channelQel-1108", Choose(IDC_BR_CONTACT_MODE + 2, 2), ContactMode3, "2"},
        {"valve driver", 6, "Module Data: Solenoid Valve Driver Qel-2101", Type(IDC_VD_VALVE_TAG, "ACC-XV"), ChannelTag, "ACC-XV"},
        {"transmitter supply", 7, kSupply + "Qel-3102", Type(IDC_TS_CHANNEL_TAG, "ACC-PT"), ChannelTag, "ACC-PT"},
        {"four-channel transmitter supply", 9, kSupply + "Qel-3104", Type(IDC_TS_CHANNEL_TAG, "ACC-LT"), ChannelTag, "ACC-LT"},
        {"output isolator", 8, "Module Data: Output IsolatorQel-4101", Type(IDC_OI_MIN_CURRENT, "2.4"), MinCurrent, std::to_string(2.4f)},
        {"four-channel output isolator", 11, "Module Data: Output IsolatorQel-4104", Type(IDC_OI_MIN_CURRENT, "3.2"), MinCurrent, std::to_string(3.2f)},
        {"RTD converter", 13, "Module Data: RTD Transmitter Qel-5101", Type(IDC_TT_UPPER_RANGE, "150.5"), UpperRange, std::to_string(150.5f)},
        {"thermocouple converter", 14, "Module Data: Thermocouple Transmitter Qel-5102", Type(IDC_TT_UPPER_RANGE, "600"), UpperRange, std::to_string(600.0f)},
        {"voltage converter", 15, "Module Data: Voltage Transmitter Qel-5106", Type(IDC_TT_UPPER_RANGE, "8"), UpperRange, std::to_string(8.0f)},
        {"four-channel RTD converter", 17, "Module Data: RTD Transmitter Qel-5104", Type(IDC_TT_UPPER_RANGE, "250"), UpperRange, std::to_string(250.0f)},
        {"four-channel thermocouple converter", 19, "Module Data: Thermocouple Transmitter Qel-5105", Type(IDC_TT_UPPER_RANGE, "700"), UpperRange, std::to_string(700.0f)},
        {"relay", 16, kBinaryOutput + "6101", Type(IDC_MD_CHANNEL_TAG, "ACC-K0"), ChannelTag, "ACC-K0"},
        {"binary output B", 21, kBinaryOutput + "6103", Type(IDC_MD_CHANNEL_TAG, "ACC-K0"), ChannelTag, "ACC-K0"},
        {"binary output C", 23, kBinaryOutput + "6104", Type(IDC_MD_CHANNEL_TAG, "ACC-K0"), ChannelTag, "ACC-K0"},
        {"binary output D", 25, kBinaryOutput + "6105", Type(IDC_MD_CHANNEL_TAG, "ACC-K0"), ChannelTag, "ACC-K0"},
        {"binary output E", 27, kBinaryOutput + "6106", Type(IDC_MD_CHANNEL_TAG, "ACC-K0"), ChannelTag, "ACC-K0"},
        {"binary output F", 29, kBinaryOutput + "6108", Type(IDC_MD_CHANNEL_TAG, "ACC-K0"), ChannelTag, "ACC-K0"},
        {"binary output group", 31, kBinaryOutput + "6110", Type(IDC_MD_CHANNEL_TAG, "ACC-K0"), ChannelTag, "ACC-K0"},
    };
    return rows;
}

std::string ModuleTag(int slot) { return "ACC-" + std::to_string(slot); }

// The demonstration plant at addresses 1 (every family) and 2 (the redundant pair), in place of
// the flows' usual stations; a user with full access (no login).
class AcceptanceFlow : public ProgramFlow {
protected:
    std::string MachineSettings() const override { return ProgramFlow::MachineSettings() + kFullAccess; }
    void SetUp() override {
        ProgramFlow::SetUp();
        if (HasFatalFailure()) return;
        for (const stationsim::StationSpec& st : plant) ASSERT_TRUE(sim.AddStation(st));
    }
    // Search, then Load all on each station.
    void SearchAndLoadAll() {
        LinkInstrument(1, 2);
        for (int address : {1, 2}) {
            CModulList* station = StationAt(address);
            ASSERT_NE(station, nullptr) << address;
            Select(station->GetHead());
            LoadAll();
        }
    }
    static Bytes Encoded(CModul& modul, int section) {
        SAFEARRAY* data = modul.EncodeDataSection(section);
        if (data == nullptr) return {};
        Bytes bytes;
        EXPECT_EQ(qz::testing::ReadByteArray(data, bytes), S_OK);
        SafeArrayDestroy(data);
        return bytes;
    }

    // Each family's module: the device holds every section as the program writes it, the module's
    // new TAG in section 0, and the demo's bytes changed in a later section.
    void ExpectEditsInTheDevice(CModulList& station) {
        const stationsim::StationSpec& demo = plant[0];
        for (const FamilyEdit& row : FamilyEdits()) {
            SCOPED_TRACE(row.family);
            CModul* modul = station.GetModulAtSlot(row.slot);
            ASSERT_NE(modul, nullptr);
            const auto spec = std::find_if(demo.modules.begin(), demo.modules.end(), [&](const auto& m) { return m.slot == row.slot; });
            ASSERT_NE(spec, demo.modules.end());
            int changedSections = 0;
            for (int section = 0; section < modul->GetSectionCount(); ++section) {
                const auto device = sim.GetRecord(1, row.slot, section);
                ASSERT_TRUE(device.has_value());
                EXPECT_EQ(qz::testing::HexBytes(*device), qz::testing::HexBytes(Encoded(*modul, section))) << "section " << section;
                // The demo's bytes after the slot and index.
                const Bytes& before = spec->data[size_t(section)];
                if (section > 0 && !std::equal(device->begin() + 2, device->end(), before.begin() + 2, before.end())) ++changedSections;
            }
            EXPECT_GE(changedSections, 1) << "the change reached a section of the device";
            const auto first = sim.GetRecord(1, row.slot, 0);
            EXPECT_EQ(std::string(first->begin() + 2, first->begin() + 2 + long(ModuleTag(row.slot).size())), ModuleTag(row.slot));
        }
    }
    // Through "Edit Module Data": each family's module's dialog, its TAG and value changed, OK;
    // the offer to store the module in the comm unit answered with `store`.
    void EditEachFamily(CModulList& station, int store) {
        using namespace dialogs;
        Select(station.GetHead());
        List()->SendMessage(WM_COMMAND, ui::ID_EDIT_MODUL_DATA, 0);
        Pump();
        for (const FamilyEdit& row : FamilyEdits()) {
            SCOPED_TRACE(row.family);
            CModul* modul = station.GetModulAtSlot(row.slot);
            ASSERT_NE(modul, nullptr);
            ASSERT_NE(row.value(*modul), row.changed) << "the demo's value is already the changed one";
            ui.OnDialog(row.caption, [&row](plat::DialogDriver& d) {
                d.SetText(IDC_MD_TAG, ModuleTag(row.slot).c_str());
                row.change(d);
                d.Click(IDOK);
                if (d.IsOpen()) {
                    ADD_FAILURE() << "OK refused";
                    d.Click(IDCANCEL);
                }
            });
            ui.AnswerBox(kStoreQuestion, store);
            DoubleClickRow(modul);
            EXPECT_EQ(modul->GetTagNo().Str(), ModuleTag(row.slot));
            EXPECT_EQ(row.value(*modul), row.changed);
        }
    }

    const std::vector<stationsim::StationSpec> plant = stationsim::Simulator::DemoPlant(1);
};

// Every module of both stations comes in as the class of its code, with the simulator's number of
// sections and width; each section is what the program writes for it again (the demo's contents
// decode and encode to the same bytes), and the comm unit's configuration record lists the
// identifiers the program's station configuration gives.
TEST_F(AcceptanceFlow, TheDemoPlantLoadsAsTheProgramConfiguresIt) {
    ASSERT_TRUE(StartProgram());
    SearchAndLoadAll();
    for (const stationsim::StationSpec& spec : plant) {
        SCOPED_TRACE(int(spec.address));
        CModulList* station = StationAt(spec.address);
        ASSERT_NE(station, nullptr);
        EXPECT_EQ(Layout(*station).size(), spec.modules.size() + (spec.redundant ? 2 : 1)) << ::testing::PrintToString(Layout(*station));
        Bytes identifiers;
        for (const stationsim::ModuleSpec& m : spec.modules) {
            SCOPED_TRACE(m.typeCode);
            CModul* modul = station->GetModulAtSlot(m.slot);
            ASSERT_NE(modul, nullptr);
            EXPECT_EQ(modul->GetTyp(), m.typeCode);
            EXPECT_EQ(modul->GetSectionCount(), m.sections);
            EXPECT_EQ(modul->GetWidth(), m.width);
            for (int section = 0; section < m.sections; ++section) {
                const auto device = sim.GetRecord(spec.address, m.slot, section);
                ASSERT_TRUE(device.has_value());
                EXPECT_EQ(qz::testing::HexBytes(Encoded(*modul, section)), qz::testing::HexBytes(*device)) << "section " << section;
            }
            const model::ModulCfgBytes cfg = model::CfgBytesOfModul(*modul);
            identifiers.insert(identifiers.end(), cfg.bytes, cfg.bytes + cfg.count);
        }
        const auto record = sim.GetRecord(spec.address, 123, 0);
        ASSERT_TRUE(record.has_value());
        ASSERT_GT(record->size(), 3 + identifiers.size());
        EXPECT_EQ(record->at(2), identifiers.size());
        EXPECT_EQ(qz::testing::HexBytes(Bytes(record->begin() + 3, record->begin() + 3 + long(identifiers.size()))), qz::testing::HexBytes(identifiers));
    }
    // The main window with the plant's station selected once the polling has shown its status
    // words, for a person to look at (the README's picture of the main window).
    Frame()->ShowWindow(SW_SHOWNORMAL);
    Frame()->MoveWindow(0, 0, 1280, 800);
    Select(StationAt(1)->GetHead());
    Pump(20000);
    EXPECT_TRUE(plat::SaveWindowImage(Frame()->m_hWnd, OutputFile("demo-plant.png")));
    EXPECT_TRUE(ui.unexpected.empty()) << ::testing::PrintToString(ui.unexpected);
}

// Stand-alone, over the serial service bus: search, Load all, each family's module through "Edit
// Module Data" (its TAG and one value changed, OK, not stored yet), Store all; the device then
// holds every section as the program writes it, with the changes, and Load all brings them back.
TEST_F(AcceptanceFlow, EachFamilysDataDialogEditsWhatStoreAllPutsIntoTheDevice) {
    ASSERT_TRUE(StartProgram());
    SearchAndLoadAll();
    CModulList* station = StationAt(1);
    ASSERT_NE(station, nullptr);
    EditEachFamily(*station, IDNO);

    Select(station->GetHead());
    ui.AnswerBox(comm::texts::kRestartAfterDownload, IDOK);
    Command(comm::ID_STORE_ALL);
    ASSERT_TRUE(SimulatorIdle(5000));
    ExpectEditsInTheDevice(*station);

    // Load all brings the changes back from the device (the station is not saved in a file).
    Select(station->GetHead());
    ui.AnswerBox("The actual Comm Unit configuration has changed but has not been saved.", IDNO);
    LoadAll();
    station = StationAt(1);
    ASSERT_NE(station, nullptr);
    for (const FamilyEdit& row : FamilyEdits()) {
        SCOPED_TRACE(row.family);
        CModul* modul = station->GetModulAtSlot(row.slot);
        ASSERT_NE(modul, nullptr);
        EXPECT_EQ(modul->GetTagNo().Str(), ModuleTag(row.slot));
        EXPECT_EQ(row.value(*modul), row.changed);
    }
    EXPECT_TRUE(ui.unexpected.empty()) << ::testing::PrintToString(ui.unexpected);
}

// Under the test frame, over DPV1: the frame's instance takes the plant's station by a
// whole-station upload; in the parameterization application each family's module goes through
// "Edit Module Data" and OK stores it in the comm unit; the device then holds the changes, and a
// second instance's upload reads them back.
class AcceptanceFrameFlow : public AcceptanceFlow {
protected:
    // Runswap on (bit 0x80) besides full access: a firmware-6 device is uploaded into a new
    // station only in Runswap mode; without it the station would take firmware 4.
    std::string MachineSettings() const override {
        return ProgramFlow::MachineSettings() +
               "[software\\Mirex Configuration Tools\\StationDtm\\Application Mode]\n\"App.-Modes\"=dword:00000088\n";
    }
    void SetUp() override {
        AcceptanceFlow::SetUp();
        if (HasFatalFailure()) return;
        // The device type of the plant's comm unit (ident 0x1710, firmware 6).
        ASSERT_TRUE(StartUnderFrame("1710-Qel"));
        frame->channel->SetDevice(&device);
        frame->store->SetCreateOnValueWrite(true);
        frame->store->PutValue(frame->Id(), "FDT_NETWORK_PARTICIPANT_NUMBER", _variant_t(BYTE(1)));
        ASSERT_EQ(dtm->raw_WriteDefaultParameter(frame->context, frame->instanceId), S_OK);
    }
    void TearDown() override {
        dtm = nullptr;
        frame.reset();
        AcceptanceFlow::TearDown();
    }
    HRESULT UploadAll(const _bstr_t& instance) {
        SAFEARRAY* names = nullptr;
        SAFEARRAY* values = nullptr;
        const HRESULT hr = dtm->raw_UploadAllParameters(frame->context, instance, &names, &values);
        if (names != nullptr) SafeArrayDestroy(names);
        if (values != nullptr) SafeArrayDestroy(values);
        return hr;
    }
    std::string StoredTag(const _bstr_t& instance, int slot) const {
        char name[16];
        std::snprintf(name, sizeof name, "M%02dTagNo", slot);
        const auto value = frame->store->Value(instance.Utf8(), name);
        return value && value->vt == VT_BSTR ? std::string(_bstr_t(value->bstrVal).Utf8()) : std::string("-");
    }

    qz::testing::SimDpv1Device device{sim, 1};
};

TEST_F(AcceptanceFrameFlow, EachFamilysDataDialogStoresItsModuleOverDpv1) {
    ASSERT_EQ(UploadAll(frame->instanceId), S_OK) << ::testing::PrintToString(ui.events);
    // Parameterisation named on the comm unit opens its dialog first; the user closes it.
    int commUnitShown = 0;
    ui.CancelDialog("Comm Unit Qel-8105", &commUnitShown);
    ASSERT_EQ(StartApplication(FDT_PARAMETERIZE), S_OK);
    EXPECT_EQ(commUnitShown, 1);
    CModulList* station = Project().GetNextStation(nullptr);
    ASSERT_NE(station, nullptr);
    ASSERT_EQ(Layout(*station).size(), plant[0].modules.size() + 1) << ::testing::PrintToString(Layout(*station));
    EditEachFamily(*station, IDYES);
    ExpectEditsInTheDevice(*station);

    // The frame ends the application and takes the window away; a second instance reads the
    // station back.
    ASSERT_EQ(dtm->raw_ExitApplication(frame->context, frame->instanceId), S_OK);
    Frame()->ShowWindow(SW_HIDE);
    const _bstr_t second = NewFrameInstance(1);
    ASSERT_EQ(UploadAll(second), S_OK);
    for (const FamilyEdit& row : FamilyEdits()) EXPECT_EQ(StoredTag(second, row.slot), ModuleTag(row.slot)) << row.family;
    EXPECT_TRUE(ui.unexpected.empty()) << ::testing::PrintToString(ui.unexpected);
}

}  // namespace
}  // namespace flowtest
