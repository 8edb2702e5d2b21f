// Copy and paste of modules in the tree as a user does it, seen in the saved station file: a
// switch amplifier's copy keeps the terminal and cable texts, an output module's copy starts
// with empty ones (saved as a blank).

#include <fstream>
#include <sstream>

#include "commUnit/SmallDialogs.h"
#include "stationDtm/tests/FlowTestSupport.h"
#include "ui/FileCommandIds.h"
#include "ui/LeftView.h"

namespace flowtest {
namespace {

constexpr const char* kCopyTextsSlotDialog = "Selection";

class CopyTextsFlow : public ProgramFlow {
protected:
    std::string MachineSettings() const override { return ProgramFlow::MachineSettings() + kFullAccess; }

    static std::string FileText(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }
    // The "C:n ..." lines of the [MODULn] section of the slot in the station file text.
    static std::vector<std::string> LabelLines(const std::string& text, int slot) {
        for (size_t at = text.find("[MODUL"); at != std::string::npos;) {
            const size_t next = text.find("\r\n[", at);
            const std::string section = text.substr(at, next == std::string::npos ? std::string::npos : next + 2 - at);
            if (section.find("\r\nSlot=" + std::to_string(slot) + "\r\n") != std::string::npos) {
                std::vector<std::string> lines;
                std::istringstream in(section);
                for (std::string line; std::getline(in, line);)
                    if (line.rfind("C:", 0) == 0) lines.push_back(line);
                return lines;
            }
            at = next == std::string::npos ? next : text.find("[MODUL", next);
        }
        return {};
    }
    // The user copies the module and pastes it onto the station, into the slot offered.
    void CopyAndPaste(CModulList& station, CModul& source, const char* slot) {
        Select(&source);
        Command(ui::ID_EDIT_COPY);
        ASSERT_EQ(Tree()->GetClipboard().GetCount(), 1);
        Select(station.GetHead());
        ui.OnDialog(kCopyTextsSlotDialog, [slot](plat::DialogDriver& d) {
            EXPECT_TRUE(d.Select(commUnit::IDC_SELECT_COMBO, slot)) << slot;
            d.Click(IDOK);
        });
        Command(ui::ID_EDIT_PASTE);
    }
};

TEST_F(CopyTextsFlow, APastedModuleKeepsItsCableTextsAsItsKindSays) {
    ASSERT_TRUE(StartProgram());
    ui.OnDialog("MODBUS addresses", [](plat::DialogDriver& d) { d.Click(IDOK); }, true);
    CModulList* station = Project().AddNewStation();
    POSITION pos = nullptr;
    ASSERT_NE(station->CreateModul(8107, pos, FALSE), nullptr);
    const struct {
        int code;
        int slot;
        const char* pasteSlot;
        bool keepsTexts;
    } cases[] = {
        {1101, 1, "5", true},   // switch amplifier
        {6101, 3, "6", false},  // relay output
    };
    for (const auto& c : cases) {
        CModul* modul = station->CreateModul(c.code, pos, FALSE);
        ASSERT_NE(modul, nullptr);
        modul->SetSlot(c.slot);
        modul->InitTerminalTexts();
        for (INT_PTR t = 0; t < modul->GetCableFrom().GetSize(); ++t) {
            const std::string n = std::to_string(c.code) + "-" + std::to_string(t);
            modul->GetCableFrom()[t] = CString(("JB-" + n).c_str());
            modul->GetCableDescription()[t] = CString(("valve " + n).c_str());
            modul->GetWireNo()[t] = CString(("W" + n).c_str());
            modul->GetCableName()[t] = CString(("K" + n).c_str());
        }
    }
    station->SetServiceBusAddress(1);
    Frame()->UpdateViews(kUpdateViewsSelectFirstStation);
    Pump();

    for (const auto& c : cases) CopyAndPaste(*station, *station->GetModulAtSlot(c.slot), c.pasteSlot);
    ASSERT_NE(station->GetModulAtSlot(5), nullptr);
    ASSERT_NE(station->GetModulAtSlot(6), nullptr);

    ui.OnFile([this](plat::FileDialogDriver& f) { f.Answer(Path("copies.prj").c_str()); });
    Command(ui::ID_FILE_SAVE_PROJECT);
    const std::string text = FileText(Path("copiesSlave1.rsx"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        const std::vector<std::string> source = LabelLines(text, c.slot);
        const std::vector<std::string> pasted = LabelLines(text, std::stoi(c.pasteSlot));
        ASSERT_FALSE(source.empty()) << text;
        ASSERT_EQ(pasted.size(), source.size()) << text;
        for (size_t i = 0; i < source.size(); ++i) {
            const std::string key = source[i].substr(0, source[i].find('=') + 1);
            ASSERT_NE(source[i], key + "\r") << "the source's text is set";
            // An empty text is saved as a single blank.
            EXPECT_EQ(pasted[i], c.keepsTexts ? source[i] : key + " \r");
        }
    }
}

}  // namespace
}  // namespace flowtest
