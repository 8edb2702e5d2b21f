// The module families' variant rules in the assembled program: a HART output isolator inserted
// through the module selection keeps HART on in its dialog, its download section and the station
// file; a module the device re-types keeps a TAG that is not the class's default; the temperature
// converter's fault LED lights on the polled line fault; a 6X03 binary output's module file carries
// the empty section name from the dialog's Save and the File menu, and loads back.

#include <array>
#include <fstream>
#include <sstream>

#include "commUnit/DataDestinationDlg.h"
#include "dialogs/DataSourceDlg.h"
#include "dialogs/ModulDataDlg.h"
#include "dialogs/OutputIsolatorDataDlg.h"
#include "model/Channel.h"
#include "model/ModulFactory.h"
#include "modules/family/LedFace.h"
#include "modules/tests/FaceTestSupport.h"
#include "online/OnlineDlgs.h"
#include "stationDtm/tests/FlowTestSupport.h"
#include "ui/FileCommandIds.h"
#include "ui/ModulSelectDlg.h"
#include "ui/LeftView.h"
#include "ui/MainMenus.h"

namespace flowtest {
namespace {

class FamilyRulesFlow : public ProgramFlow {
protected:
    std::string MachineSettings() const override { return ProgramFlow::MachineSettings() + kFullAccess; }

    // A station of the modules at the address in the simulator, each as wide and with as many
    // sections as the program builds it (its module classes are registered once it started),
    // present and running; false when one could not be made.
    bool AddSimStation(uint8_t address, bool zun, const std::vector<std::pair<int, int>>& slotsAndCodes) {
        stationsim::StationSpec simulated;
        simulated.address = address;
        simulated.zun = zun;
        simulated.tag = "RULES-" + std::to_string(address);
        for (const auto& [slot, code] : slotsAndCodes) {
            std::unique_ptr<CModul> modul(model::BuildModul(code));
            if (modul == nullptr) return false;
            simulated.modules.push_back({slot, uint16_t(code), modul->GetSectionCount(), modul->GetWidth(), 0x8000});
        }
        return sim.AddStation(simulated);
    }
    // The program started on the simulator's station of the modules, linked and loaded, selected;
    // nullptr when a step failed.
    CModulList* LoadedStation(uint8_t address, const std::vector<std::pair<int, int>>& slotsAndCodes) {
        if (!StartProgram() || !AddSimStation(address, false, slotsAndCodes)) return nullptr;
        return LinkAndLoad(address);
    }
    // The device's TAG of the module in the slot (section 0 from byte 2).
    void SetDeviceTag(uint8_t unit, int slot, const std::string& tag) {
        auto record = sim.GetRecord(unit, slot, 0);
        ASSERT_TRUE(record && record->size() >= 34);
        std::fill(record->begin() + 2, record->begin() + 34, 0);
        std::copy(tag.begin(), tag.end(), record->begin() + 2);
        ASSERT_TRUE(sim.PutRecord(unit, slot, 0, *record));
    }
    // The user inserts the module of the type code into the station through the tree's Insert
    // module: the class whose device list offers the code, the first free slot. The new module, or
    // nullptr.
    CModul* InsertThroughSelection(CModulList* station, int code) {
        Select(station->GetHead());
        const std::string text = std::to_string(code);
        bool offered = false;
        std::vector<std::string> seen;
        ui.OnDialog("List - Standard Modules", [&](plat::DialogDriver& d) {
            const size_t classes = d.Items(app::IDC_MODUL_CLASSES).size();
            for (size_t c = 0; c < classes && !offered; ++c) {
                d.Select(app::IDC_MODUL_CLASSES, int(c));
                const std::vector<CString> devices = d.Items(app::IDC_MODUL_DEVICES);
                for (size_t k = 0; k < devices.size() && !offered; ++k) {
                    seen.push_back(devices[k].Str());
                    if (devices[k].Str().find(text) == std::string::npos) continue;
                    d.Select(app::IDC_MODUL_DEVICES, int(k));
                    offered = true;
                }
            }
            d.Click(offered ? IDOK : IDCANCEL);
        });
        ui.OnDialog("Selection", [](plat::DialogDriver& d) { d.Click(IDOK); });
        Tree()->SendMessage(WM_COMMAND, ui::ID_FILE_INSERT_MODUL, 0);
        Pump();
        EXPECT_TRUE(offered) << text << ::testing::PrintToString(seen) << ::testing::PrintToString(ui.events);
        CModul* found = nullptr;
        for (POSITION pos = station->GetHeadPosition(); pos != nullptr;) {
            CModul* modul = station->GetNext(pos);
            if (modul->GetDevice().Str() == text) found = modul;
        }
        return found;
    }
    // The project saved now under the name: the [MODULn] section of the station file that holds
    // the slot ("" when there is none).
    std::string SavedModulSection(const std::string& project, int address, int slot) {
        ui.OnFile([this, project](plat::FileDialogDriver& f) { f.Answer(Path(project + ".prj").c_str()); });
        Command(ui::ID_FILE_SAVE_PROJECT);
        const std::string text = FileText(Path(project + "Slave" + std::to_string(address) + ".rsx"));
        for (size_t at = text.find("[MODUL"); at != std::string::npos;) {
            const size_t next = text.find("\r\n[", at);
            const std::string section = text.substr(at, next == std::string::npos ? std::string::npos : next + 2 - at);
            if (section.find("\r\nSlot=" + std::to_string(slot) + "\r\n") != std::string::npos) return section;
            at = next == std::string::npos ? next : text.find("[MODUL", next);
        }
        return "";
    }
    static std::string FileText(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }
    // The section the module would download now.
    static std::vector<BYTE> Section(CModul& modul, int section) {
        std::array<BYTE, 256> buffer{};
        int length = 0;
        modul.FillDownloadSection(buffer.data(), 0, length, section);
        return {buffer.begin(), buffer.begin() + std::min<int>(length, int(buffer.size()))};
    }
    static std::string Caption(const char* family, CModul& modul) {
        return std::string(family) + modul.GetLinePrefix().Str() + modul.GetDevice().Str();
    }
};

// The HART output isolators of both lines, inserted through the module selection (a copy of the
// class's prototype switched to the variant): HART on in the dialog, in the channel's parameter
// section (byte 19, bit 0) and in the station file.
TEST_F(FamilyRulesFlow, AnInsertedHartOutputIsolatorHasHartOn) {
    using namespace dialogs;
    ASSERT_TRUE(StartProgram());
    ASSERT_TRUE(AddSimStation(1, false, {}));
    ASSERT_TRUE(AddSimStation(2, true, {}));
    LinkInstrument(1, 2);
    for (int address : {1, 2}) {
        ASSERT_NE(StationAt(address), nullptr);
        Select(StationAt(address)->GetHead());
        LoadAll();
    }
    List()->SendMessage(WM_COMMAND, ui::ID_EDIT_MODUL_DATA, 0);
    Pump();
    struct Case {
        uint8_t address;
        int code;
    };
    for (const Case& c : {Case{1, 4102}, Case{2, 4202}}) {
        SCOPED_TRACE(c.code);
        CModulList* station = StationAt(c.address);
        ASSERT_NE(station, nullptr);
        CModul* isolator = InsertThroughSelection(station, c.code);
        ASSERT_NE(isolator, nullptr) << ::testing::PrintToString(Layout(*station));

        bool shown = false;
        ui.OnDialog(Caption("Module Data: Output Isolator", *isolator), [&](plat::DialogDriver& d) {
            shown = true;
            EXPECT_TRUE(d.IsVisible(IDC_OI_HART_ON));
            EXPECT_EQ(d.Checked(IDC_OI_HART_ON), BST_CHECKED);
            d.Click(IDCANCEL);
        });
        Select(station->GetHead());
        DoubleClickRow(isolator);
        EXPECT_TRUE(shown) << ::testing::PrintToString(ui.events);

        const std::vector<BYTE> parameters = Section(*isolator, 2);
        ASSERT_GT(parameters.size(), 19u);
        EXPECT_EQ(parameters[19] & 1, 1);

        const std::string saved = SavedModulSection("Hart" + std::to_string(c.code), c.address, isolator->GetSlot());
        EXPECT_NE(saved.find("\r\nHART On Ch1=1\r\n"), std::string::npos) << saved;
    }
    EXPECT_TRUE(ui.unexpected.empty()) << ::testing::PrintToString(ui.unexpected) << ::testing::PrintToString(ui.events);
}

// Modules the device reports as another variant of their class than their TAG names: the class's
// default TAG follows the variant, an earlier variant's TAG and the user's own stay, in the
// program, in the module's dialog and in the station file.
TEST_F(FamilyRulesFlow, OnlyTheDefaultTagFollowsTheVariantTheDeviceReports) {
    using namespace dialogs;
    constexpr uint8_t kUnit = 3;
    ASSERT_TRUE(StartProgram());
    ASSERT_TRUE(AddSimStation(kUnit, false, {{1, 3103}, {2, 3103}, {3, 3103}}));
    struct Case {
        int slot;
        const char* device;
        const char* shown;
    };
    const Case cases[] = {
        {1, "Qel-3101", "Qel-3103"},  // the class's default designation
        {2, "Qel-3102", "Qel-3102"},  // an earlier variant's designation
        {3, "PUMP-7 FEED", "PUMP-7 FEED"},
    };
    for (const Case& c : cases) SetDeviceTag(kUnit, c.slot, c.device);
    LinkInstrument(kUnit, kUnit);
    CModulList* station = StationAt(kUnit);
    ASSERT_NE(station, nullptr);
    Select(station->GetHead());
    LoadAll();
    List()->SendMessage(WM_COMMAND, ui::ID_EDIT_MODUL_DATA, 0);
    Pump();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device);
        CModul* modul = station->GetModulAtSlot(c.slot);
        ASSERT_NE(modul, nullptr) << ::testing::PrintToString(Layout(*station));
        ASSERT_EQ(modul->GetTyp(), 3103);
        EXPECT_EQ(modul->GetTagNo(), c.shown);
        bool shown = false;
        ui.OnDialog(Caption("Module Data: Transmitter Power Supply / Input Isolator ", *modul),
                    [&](plat::DialogDriver& d) {
                        shown = true;
                        EXPECT_EQ(d.Text(IDC_MD_TAG), c.shown);
                        d.Click(IDCANCEL);
                    });
        Select(station->GetHead());
        DoubleClickRow(modul);
        EXPECT_TRUE(shown) << ::testing::PrintToString(ui.events);
        const std::string saved = SavedModulSection("Tags" + std::to_string(c.slot), kUnit, c.slot);
        EXPECT_NE(saved.find(std::string("=") + c.shown + "\r\n"), std::string::npos) << saved;
    }
    EXPECT_TRUE(ui.unexpected.empty()) << ::testing::PrintToString(ui.unexpected);
}

// Online, the simulator reports a line fault on the RTD converter's channel (status 2): the face
// the program draws for the polled module lights the red LED under the green one; without the
// fault it is grey.
TEST_F(FamilyRulesFlow, ThePolledLineFaultLightsTheTemperatureConvertersRedLed) {
    constexpr uint8_t kUnit = 4;
    constexpr int kSlot = 1;
    CModulList* station = LoadedStation(kUnit, {{kSlot, 5101}});
    ASSERT_NE(station, nullptr);
    CModul* rtd = station->GetModulAtSlot(kSlot);
    ASSERT_NE(rtd, nullptr);
    for (const auto& [word, red] : {std::pair{0x8002, true}, std::pair{0x8000, false}, std::pair{0x8003, true}}) {
        SCOPED_TRACE(word);
        ASSERT_TRUE(sim.PutRecord(kUnit, 102, kSlot, {uint8_t(word >> 8), uint8_t(word)}));
        Select(station->GetHead());
        Pump(5000);
        EXPECT_EQ(facetest::LedColours(*rtd), (std::vector<COLORREF>{modules::kLedGreen, red ? modules::kLedRed : modules::kLedGrey}));
    }
    EXPECT_TRUE(ui.unexpected.empty()) << ::testing::PrintToString(ui.unexpected);
}

// A 6103 binary output: its dialog's Save to a module file writes the empty section name, Load
// brings the file's channel TAG back; the File menu's module file of the selected module does the
// same.
TEST_F(FamilyRulesFlow, TheBinaryOutput6103ModuleFileCarriesTheEmptySectionName) {
    using namespace dialogs;
    constexpr uint8_t kUnit = 5;
    constexpr int kSlot = 1;
    CModulList* station = LoadedStation(kUnit, {{kSlot, 6103}});
    ASSERT_NE(station, nullptr);
    CModul* outputs = station->GetModulAtSlot(kSlot);
    ASSERT_NE(outputs, nullptr);
    ASSERT_EQ(outputs->GetTyp(), 6103);
    auto channelTag = [outputs] { return static_cast<const CBinChannel*>(outputs->GetChannel(0))->GetTagNo(); };
    List()->SendMessage(WM_COMMAND, ui::ID_EDIT_MODUL_DATA, 0);
    Pump();
    const std::string caption = "Ger\xC3\xA4tedaten: Binary Output Type Qel-6103";
    const std::string fromDialog = Path("outputs.m61");

    ui.OnDialog(caption, [&](plat::DialogDriver& d) {
        d.SetText(IDC_MD_CHANNEL_TAG, "FILE-K0");
        ui.OnDialog("Data Destination", [](plat::DialogDriver& dest) {
            dest.Click(commUnit::IDC_DEST_DEVICE_DATA);
            dest.Click(IDOK);
        });
        ui.OnFile([&](plat::FileDialogDriver& f) { f.Answer(fromDialog.c_str()); });
        d.Click(IDC_MD_SAVE);
        d.Click(IDCANCEL);
    });
    DoubleClickRow(outputs);
    const std::string written = FileText(fromDialog);
    EXPECT_EQ(written.substr(0, 4), "[]\r\n") << written;

    outputs->GetChannel(0)->SetTagNo("CHANGED-HERE");
    ui.OnDialog(caption, [&](plat::DialogDriver& d) {
        EXPECT_EQ(d.Text(IDC_MD_CHANNEL_TAG), "CHANGED-HERE");
        ui.OnDialog("Data Source", [](plat::DialogDriver& source) {
            source.Click(IDC_SOURCE_FILE);
            source.Click(IDOK);
        });
        ui.OnFile([&](plat::FileDialogDriver& f) { f.Answer(fromDialog.c_str()); });
        d.Click(IDC_MD_LOAD);
        EXPECT_EQ(d.Text(IDC_MD_CHANNEL_TAG), "FILE-K0");
        d.Click(IDOK);
    });
    ui.AnswerBox("The parameters of the module have been changed!", IDNO);
    DoubleClickRow(outputs);
    EXPECT_EQ(channelTag(), "FILE-K0");

    // The File menu on the module the user clicks in the tree (the double clicks left the list
    // active).
    const std::string fromMenu = Path("menu.m61");
    Select(outputs);
    Tree()->SetFocus();
    Pump();
    ui.OnFile([&](plat::FileDialogDriver& f) { f.Answer(fromMenu.c_str()); });
    Command(ui::ID_FILE_SAVE_MODUL);
    const std::string menuWritten = FileText(fromMenu);
    EXPECT_EQ(menuWritten.substr(0, 4), "[]\r\n") << menuWritten;
    outputs->GetChannel(0)->SetTagNo("CHANGED-AGAIN");
    ui.OnFile([&](plat::FileDialogDriver& f) { f.Answer(fromMenu.c_str()); });
    Command(ui::ID_FILE_OPEN_MODUL);
    EXPECT_EQ(channelTag(), "FILE-K0");
    EXPECT_TRUE(ui.unexpected.empty()) << ::testing::PrintToString(ui.unexpected) << ::testing::PrintToString(ui.events);
}

}  // namespace
}  // namespace flowtest
