// Every module class in the assembled program: a station with one module of each class the program
// can create opens each module's own data dialog from the program's rows (Cancel leaves the module
// as it was), and each module of the simulator's demo station shows its status display with the
// values the simulator moves.

#include <array>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "model/ModulFactory.h"
#include "model/ModulTypes.h"
#include "online/OnlineDlgs.h"
#include "stationDtm/tests/FlowTestSupport.h"
#include "ui/FileCommandIds.h"
#include "ui/LeftView.h"
#include "ui/MainMenus.h"

namespace flowtest {
namespace {

using model::ModulClass;

// One module of every class: the program's module catalogue (its prototypes) and the two binary
// output classes that only a device or a station file brings. The caption names the class's own
// dialog; `shot` is the file of the family's picture.
struct ClassRow {
    ModulClass cls;
    int code;
    const char* caption;
    const char* shot;     // nullptr: no picture of this row
};

// clang-format off
const ClassRow kEveryClass[] = {
    {ModulClass::SwitchAmp2, 1101, "Module Data: Switch Amplifier Qel-1101", "module-data-switch-amplifier-2.png"},
    {ModulClass::SwitchAmp3, 1102, "Module Data: Switch Amplifier Qel-1102", "module-data-switch-amplifier-3.png"},
    {ModulClass::Counter, 1103, "Module Data: Switch Amplifier Qel-1103", "module-data-counter.png"},
    {ModulClass::SwitchAmp8, 1108, "Module Data: Binary Input 8-channelQel-1108", "module-data-binary-input-8.png"},
    {ModulClass::ValveDriverA, 2101, "Module Data: Solenoid Valve Driver Qel-2101", "module-data-valve-driver.png"},
    {ModulClass::ValveDriverB, 2102, "Module Data: Solenoid Valve Driver Qel-2102", nullptr},
    {ModulClass::ValveDriverC, 2103, "Module Data: Solenoid Valve Driver Qel-2103", nullptr},
    {ModulClass::ValveDriverD, 2104, "Module Data: Solenoid Valve Driver Qel-2104", nullptr},
    {ModulClass::ValveDriverE, 2105, "Module Data: Solenoid Valve Driver Qel-2105", nullptr},
    {ModulClass::ValveDriverF, 2106, "Module Data: Solenoid Valve Driver Qel-2106", nullptr},
    {ModulClass::ValveDriverG, 2107, "Module Data: Solenoid Valve Driver Qel-2107", nullptr},
    {ModulClass::ValveDriverH, 2108, "Module Data: Solenoid Valve Driver Qel-2108", nullptr},
    {ModulClass::ValveDriverI, 2109, "Module Data: Solenoid Valve Driver Qel-2109", nullptr},
    {ModulClass::ValveDriverJ, 2110, "Module Data: Solenoid Valve Driver Qel-2110", nullptr},
    {ModulClass::ValveDriverK, 2111, "Module Data: Solenoid Valve Driver Qel-2111", nullptr},
    {ModulClass::ValveDriverL, 2112, "Module Data: Solenoid Valve Driver Qel-2112", nullptr},
    {ModulClass::ValveDriverM, 2113, "Module Data: Solenoid Valve Driver Qel-2113", nullptr},
    {ModulClass::TransmitterA, 3101, "Module Data: Transmitter Power Supply / Input Isolator Qel-3101", "module-data-transmitter-supply-1.png"},
    {ModulClass::TransmitterB, 3105, "Module Data: Transmitter Power Supply / Input Isolator Qel-3105", "module-data-transmitter-supply-4.png"},
    {ModulClass::OutputIsolatorA, 4101, "Module Data: Output IsolatorQel-4101", "module-data-output-isolator-1.png"},
    {ModulClass::OutputIsolatorB, 4105, "Module Data: Output IsolatorQel-4105", "module-data-output-isolator-4.png"},
    {ModulClass::TempA, 5101, "Module Data: RTD Transmitter Qel-5101", "module-data-rtd-1.png"},
    {ModulClass::TempB, 5102, "Module Data: Thermocouple Transmitter Qel-5102", "module-data-thermocouple-1.png"},
    {ModulClass::TempC, 5104, "Module Data: RTD Transmitter Qel-5104", "module-data-rtd-4.png"},
    {ModulClass::TempD, 5105, "Module Data: Thermocouple Transmitter Qel-5105", "module-data-thermocouple-4.png"},
    {ModulClass::TempE, 5106, "Module Data: Voltage Transmitter Qel-5106", "module-data-voltage.png"},
    {ModulClass::BinOutA, 6101, "Ger\xC3\xA4tedaten: Binary Output Type Qel-6101", "module-data-relay.png"},
    {ModulClass::BinOutB, 6103, "Ger\xC3\xA4tedaten: Binary Output Type Qel-6103", "module-data-binary-output-4.png"},
    {ModulClass::BinOutC, 6104, "Ger\xC3\xA4tedaten: Binary Output Type Qel-6104", nullptr},
    {ModulClass::BinOutD, 6105, "Ger\xC3\xA4tedaten: Binary Output Type Qel-6105", nullptr},
    {ModulClass::BinOutE, 6106, "Ger\xC3\xA4tedaten: Binary Output Type Qel-6106", "module-data-binary-output-8.png"},
    {ModulClass::BinOutF, 6108, "Ger\xC3\xA4tedaten: Binary Output Type Qel-6108", nullptr},
    {ModulClass::BinOutGroupA, 6110, "Ger\xC3\xA4tedaten: Binary Output Type Qel-6110", "module-data-binary-output-group.png"},
    {ModulClass::BinOutGroupB, 6111, "Ger\xC3\xA4tedaten: Binary Output Type Qel-6111", nullptr},
    {ModulClass::BinOutGroupC, 6112, "Ger\xC3\xA4tedaten: Binary Output Type Qel-6112", nullptr},
    {ModulClass::BinOutGroupD, 6113, "Ger\xC3\xA4tedaten: Binary Output Type Qel-6113", nullptr},
    {ModulClass::BinOutGroupE, 6114, "Ger\xC3\xA4tedaten: Binary Output Type Qel-6114", nullptr},
    {ModulClass::BinOutGroupF, 6115, "Ger\xC3\xA4tedaten: Binary Output Type Qel-6115", nullptr},
};
// clang-format on

constexpr uint8_t kFirstStation = 6;

class EveryModulFlow : public ProgramFlow {
protected:
    std::string MachineSettings() const override {
        return ProgramFlow::MachineSettings() + kFullAccess;
    }

    // The rows' modules in slot order, each as wide and with as many sections as the program
    // builds it; a station is full at slot 48, the rest go to the next address.
    std::vector<stationsim::StationSpec> StationsOfEveryClass() const {
        std::vector<stationsim::StationSpec> stations(1);
        stations[0].address = kFirstStation;
        int slot = 1;
        for (const ClassRow& row : kEveryClass) {
            std::unique_ptr<CModul> modul(model::BuildModul(row.code));
            if (modul == nullptr) continue;
            if (slot + modul->GetWidth() - 1 > 48) {
                stations.emplace_back().address = uint8_t(stations.back().address + 1);
                slot = 1;
            }
            stations.back().modules.push_back({slot, uint16_t(row.code), modul->GetSectionCount(), modul->GetWidth(), 0x8000});
            slot += modul->GetWidth();
        }
        for (stationsim::StationSpec& simulated : stations) simulated.tag = "EVERY-" + std::to_string(simulated.address);
        return stations;
    }

    // The sections the module would download now.
    static std::vector<std::vector<BYTE>> Sections(CModul& modul) {
        std::vector<std::vector<BYTE>> sections;
        for (int s = 0; s < modul.GetSectionCount(); ++s) {
            std::array<BYTE, 256> buffer{};
            int length = 0;
            modul.FillDownloadSection(buffer.data(), 0, length, s);
            sections.emplace_back(buffer.begin(), buffer.begin() + std::min<int>(length, int(buffer.size())));
        }
        return sections;
    }

    // The station files of a project saved now, by their module sections ("[MODULn]" and the
    // text up to the next section), keyed by station address and slot.
    std::map<std::pair<int, int>, std::string> SavedModules(const std::string& project) {
        ui.OnFile([this, project](plat::FileDialogDriver& f) { f.Answer(Path(project + ".prj").c_str()); });
        Command(ui::ID_FILE_SAVE_PROJECT);
        std::map<std::pair<int, int>, std::string> modules;
        for (int address = kFirstStation; StationAt(address) != nullptr; ++address) {
            std::ifstream in(Path(project + "Slave" + std::to_string(address) + ".rsx"), std::ios::binary);
            std::stringstream bytes;
            bytes << in.rdbuf();
            const std::string text = bytes.str();
            EXPECT_FALSE(text.empty()) << project << " " << address;
            for (size_t at = text.find("[MODUL"); at != std::string::npos;) {
                const size_t next = text.find("\r\n[", at);
                const std::string section = text.substr(at, next == std::string::npos ? std::string::npos : next + 2 - at);
                const size_t slot = section.find("\r\nSlot=");
                if (slot != std::string::npos) modules[{address, std::atoi(section.c_str() + slot + 7)}] = section;
                at = next == std::string::npos ? next : text.find("[MODUL", next);
            }
        }
        return modules;
    }
};

TEST_F(EveryModulFlow, EveryClassOpensItsOwnDialogAndCancelKeepsTheModule) {
    ASSERT_TRUE(StartProgram());
    // The rows are the program's module catalogue plus the two classes it holds no prototype of.
    CQelRemoteDTMDoc* doc = dynamic_cast<CQelRemoteDTMDoc*>(List()->GetDocument());
    ASSERT_NE(doc, nullptr);
    std::set<ModulClass> rows;
    for (const ClassRow& row : kEveryClass) {
        rows.insert(row.cls);
        const CModul* prototype = doc->FindPrototype(row.cls);
        const bool catalogued = row.cls != ModulClass::BinOutB && row.cls != ModulClass::BinOutC;
        ASSERT_EQ(prototype != nullptr, catalogued) << model::ModulClassName(row.cls);
        if (prototype != nullptr) {
            EXPECT_EQ(prototype->GetTyp(), row.code) << model::ModulClassName(row.cls);
        }
    }
    EXPECT_EQ(rows.size(), size_t(model::kModulClassCount - 1)) << "every class but the comm unit";

    const std::vector<stationsim::StationSpec> stations = StationsOfEveryClass();
    // Each module carries a TAG of its own (section 0 from byte 2), which Cancel must leave.
    for (const stationsim::StationSpec& simulated : stations) {
        ASSERT_TRUE(sim.AddStation(simulated)) << int(simulated.address);
        for (const stationsim::ModuleSpec& m : simulated.modules) {
            auto section = sim.GetRecord(simulated.address, m.slot, 0);
            ASSERT_TRUE(section && section->size() >= 34);
            const std::string tag = "EVERY-" + std::to_string(m.typeCode);
            std::copy(tag.begin(), tag.end(), section->begin() + 2);
            ASSERT_TRUE(sim.PutRecord(simulated.address, m.slot, 0, *section));
        }
    }
    LinkInstrument(kFirstStation, stations.back().address);
    std::map<int, CModul*> found;  // by code
    for (const stationsim::StationSpec& simulated : stations) {
        CModulList* station = StationAt(simulated.address);
        ASSERT_NE(station, nullptr) << int(simulated.address);
        Select(station->GetHead());
        LoadAll();
        for (const stationsim::ModuleSpec& m : simulated.modules) {
            CModul* modul = station->GetModulAtSlot(m.slot);
            ASSERT_NE(modul, nullptr) << m.typeCode << ::testing::PrintToString(Layout(*station));
            EXPECT_EQ(modul->GetTagNo(), "EVERY-" + std::to_string(m.typeCode));
            found[m.typeCode] = modul;
        }
    }
    const auto before = SavedModules("Before");
    EXPECT_EQ(before.size(), std::size(kEveryClass));

    List()->SendMessage(WM_COMMAND, ui::ID_EDIT_MODUL_DATA, 0);
    Pump();
    for (const ClassRow& row : kEveryClass) {
        SCOPED_TRACE(row.code);
        CModul* modul = found[row.code];
        ASSERT_NE(modul, nullptr);
        ASSERT_EQ(model::FindModulType(modul->GetTyp())->cls, row.cls);
        const std::vector<std::vector<BYTE>> sections = Sections(*modul);
        CModulList* station = doc->GetStationList()->FindModulListOfModul(modul);
        ASSERT_NE(station, nullptr);

        // From the module's row of the station, then from the tree's Edit module.
        const size_t opened = ui.events.size();
        const std::string caption = row.caption;
        ui.OnDialog(caption, [this, row](plat::DialogDriver& d) {
            if (row.shot != nullptr) {
                Pump();
                EXPECT_TRUE(d.Screenshot(OutputFile(row.shot)));
            }
            d.Click(IDCANCEL);
        });
        Select(station->GetHead());
        DoubleClickRow(modul);
        ui.OnDialog(caption, [](plat::DialogDriver& d) { d.Click(IDCANCEL); });
        Select(modul);
        Tree()->SendMessage(WM_COMMAND, ui::ID_FILE_EDIT_MODUL, 0);
        Pump();

        const std::vector<std::string> events(ui.events.begin() + std::ptrdiff_t(opened), ui.events.end());
        EXPECT_EQ(events, (std::vector<std::string>{"dialog " + caption, "dialog " + caption}));
        EXPECT_EQ(Sections(*modul), sections);
    }
    const auto after = SavedModules("After");
    for (const auto& [key, text] : before) {
        const auto it = after.find(key);
        ASSERT_NE(it, after.end()) << key.first << ":" << key.second;
        EXPECT_EQ(it->second, text) << key.first << ":" << key.second;
    }
    EXPECT_TRUE(ui.unexpected.empty()) << ::testing::PrintToString(ui.unexpected);
}

// Each module of the simulator's demo plant (a station with a module of every family and a
// redundant pair): a right double click on its row opens its status display. The binary modules'
// status shows a LED per channel that follows the module's status word as the device changes it;
// the analog modules' measured-value display shows the value the simulator moves on after every
// read.
TEST_F(EveryModulFlow, EachDemoModuleShowsItsStatusWithMovingValues) {
    constexpr uint8_t kPlant = 3;
    const std::vector<stationsim::StationSpec> plant = stationsim::Simulator::DemoPlant(kPlant);
    for (const stationsim::StationSpec& simulated : plant) ASSERT_TRUE(sim.AddStation(simulated));
    ASSERT_TRUE(StartProgram());
    LinkInstrument(kPlant, plant.back().address);
    for (const stationsim::StationSpec& simulated : plant) {
        CModulList* station = StationAt(simulated.address);
        ASSERT_NE(station, nullptr) << int(simulated.address);
        Select(station->GetHead());
        LoadAll();
        for (const stationsim::ModuleSpec& m : simulated.modules) {
            SCOPED_TRACE(m.typeCode);
            CModul* modul = station->GetModulAtSlot(m.slot);
            ASSERT_NE(modul, nullptr) << ::testing::PrintToString(Layout(*station));
            ASSERT_EQ(modul->GetTyp(), m.typeCode);
            const model::ModulTypeInfo* type = model::FindModulType(m.typeCode);
            ASSERT_NE(type, nullptr);
            const bool binary = type->cls != ModulClass::Counter &&
                                (type->kind == model::ModulKind::BinaryInput || type->kind == model::ModulKind::ValveDriver ||
                                 type->kind == model::ModulKind::DigitalOutput);
            const std::string caption = (binary ? "Status" : "Signal / Status of ") + modul->GetTagNo().Str();
            const std::string shot = OutputFile("status-" + std::to_string(simulated.address) + "-" + std::to_string(m.typeCode) + ".png");
            bool shown = false;
            ui.OnDialog(caption, [&](plat::DialogDriver& d) {
                shown = true;
                auto* dialog = dynamic_cast<COnlinePollDlg*>(d.Window());
                ASSERT_NE(dialog, nullptr);
                if (binary) {
                    // Channel 1's state LED shows bit 0 of the status word; then the device
                    // turns the channel over.
                    ASSERT_TRUE(d.IsVisible(app::IDC_ST_STATE_LED));
                    Pump(app::kPollTickMs + 100);
                    const bool on = (m.status & 0x1) != 0;
                    EXPECT_EQ(dialog->GetLedColor(app::IDC_ST_STATE_LED), on ? app::online::kYellow : app::online::kLedOff);
                    const uint16_t turned = uint16_t(m.status ^ 0x1);
                    EXPECT_TRUE(sim.PutRecord(simulated.address, 102, m.slot, {uint8_t(turned >> 8), uint8_t(turned)}));
                    Pump(app::kPollTickMs + 100);
                    EXPECT_EQ(dialog->GetLedColor(app::IDC_ST_STATE_LED), on ? app::online::kLedOff : app::online::kYellow);
                } else {
                    std::vector<std::string> values;
                    for (int poll = 0; poll < 3; ++poll) {
                        Pump(app::kPollTickMs + 100);
                        values.push_back(d.Text(app::IDC_MW_VALUE).Str());
                    }
                    EXPECT_EQ(std::set<std::string>(values.begin(), values.end()).size(), m.valueStep != 0 ? 3u : 1u)
                        << ::testing::PrintToString(values);
                }
                // Present and running (the measured-value display indents its text).
                EXPECT_EQ(d.Text(app::IDC_OD_STATE).Trim(), "OK");
                EXPECT_TRUE(d.Screenshot(shot));
                d.Click(IDOK);
                if (d.IsOpen()) Pump(app::kPollTickMs + 100);
            });
            Select(station->GetHead());
            DoubleClickRow(modul, NM_RDBLCLK);
            EXPECT_TRUE(shown) << caption << " " << ::testing::PrintToString(ui.events);
        }
    }
    EXPECT_TRUE(ui.unexpected.empty()) << ::testing::PrintToString(ui.unexpected);
}

}  // namespace
}  // namespace flowtest
