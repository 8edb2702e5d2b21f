// Texts and the Windows-1252 files in the running program: a text with a character the code page
// lacks is refused where it is typed (module data dialogs, the comm unit's dialog, the
// documentation dialog), naming the character, and the dialog stays; the code page's own
// characters beyond ASCII reach the station file as their bytes. A text the dialogs never saw (a
// project's file name, a TAG in the frame's store) is not written with '?' either: its file is not
// written, and the message names the text.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "commUnit/CommUnitDlg.h"
#include "dialogs/ModulDataDlg.h"
#include "dialogs/TransmitterSupplyDataDlg.h"
#include "platform/ui/Print.h"
#include "stationDtm/tests/FlowTestSupport.h"
#include "testing/FileBytes.h"
#include "ui/DocumentationDlgLogic.h"
#include "ui/FileCommandIds.h"

namespace flowtest {
namespace {

constexpr const char* kCodePageStoreQuestion = "The parameters of the module have been changed!";
constexpr const char* kRefusal = "The text holds the character \"";
// Four characters of Windows-1252 beyond ASCII: a umlaut, micro, degree and euro (E4 B5 B0 80).
constexpr const char* kKept = "\u00E4\u00B5\u00B0\u20AC";
constexpr const char* kKeptBytes = "\xE4\xB5\xB0\x80";

std::string Refusal(const char* character, const char* codePoint) {
    return std::string(kRefusal) + character + "\" (" + codePoint +
           "), which the file cannot store.\nUse letters, digits and the signs of Western European languages only.";
}

// The keys of the lines whose value is `value`, in file order.
std::vector<std::string> KeysOfValue(const std::string& file, const std::string& value) {
    std::vector<std::string> keys;
    const std::string end = "=" + value + "\r\n";
    for (size_t at = file.find(end); at != std::string::npos; at = file.find(end, at + 1)) {
        const size_t line = file.rfind('\n', at) + 1;
        keys.push_back(file.substr(line, at - line));
    }
    return keys;
}

class CodePageFlow : public ProgramFlow {
protected:
    std::string MachineSettings() const override { return ProgramFlow::MachineSettings() + kFullAccess; }
};

TEST_F(CodePageFlow, TextsTheFilesCannotHoldAreRefusedWhereTheyAreTypedTheOthersReachTheFileAsTheirBytes) {
    constexpr uint8_t kDemo = 3;
    ASSERT_TRUE(sim.AddStation(stationsim::Simulator::DemoStation(kDemo)));
    ASSERT_TRUE(StartProgram());
    LinkInstrument(kDemo, kDemo);
    CModulList* station = StationAt(kDemo);
    ASSERT_NE(station, nullptr);
    Select(station->GetHead());
    LoadAll();
    List()->SendMessage(WM_COMMAND, ui::ID_EDIT_MODUL_DATA, 0);
    Pump();
    CModul* amp = station->GetModulAtSlot(1);
    CModul* supply = station->GetModulAtSlot(3);
    ASSERT_TRUE(amp != nullptr && supply != nullptr);
    const std::string unitCaption = "Comm Unit Qel-" + std::string(station->GetHead()->GetDevice().Str());

    // Where each text is typed, the dialog that holds it and how the user opens that dialog.
    const struct {
        const char* what;
        std::string caption;
        int id;
        const char* refused;
        std::string refusal;
        std::function<void()> open;
        bool moduleData = true;  // OK of the online station's module or comm unit asks to store it in the comm unit
    } entries[] = {
        {"module TAG", "Module Data: Switch Amplifier Qel-1101", dialogs::IDC_MD_TAG, "\u0394P-101",
         Refusal("\u0394", "U+0394"), [&] { DoubleClickRow(amp); }},
        {"channel TAG", "Module Data: Switch Amplifier Qel-1101", dialogs::IDC_MD_CHANNEL_TAG, "\u2265 4 mA",
         Refusal("\u2265", "U+2265"), [&] { DoubleClickRow(amp); }},
        {"remark", "Module Data: Transmitter Power Supply / Input Isolator Qel-3101", dialogs::IDC_MD_REMARK,
         "4 \u2265 20 mA", Refusal("\u2265", "U+2265"), [&] { DoubleClickRow(supply); }},
        {"channel TAG of a tab", "Module Data: Transmitter Power Supply / Input Isolator Qel-3101",
         dialogs::IDC_TS_CHANNEL_TAG, "\u0394P-102", Refusal("\u0394", "U+0394"), [&] { DoubleClickRow(supply); }},
        {"comm unit TAG", unitCaption, commUnit::IDC_CU_TAG, "\u0394P-1", Refusal("\u0394", "U+0394"),
         [&] {
             Select(station->GetHead());
             Command(ui::ID_FILE_EDIT_COMM_UNIT);
         }},
        {"cable name", "Documentation", ui::IDC_DOC_EDIT_CABLE_NAME, "\u6F22-1", Refusal("\u6F22", "U+6F22"),
         [&] {
             // Print preview opens the documentation dialog first; "&Done" shows the preview.
             Select(station->GetHead());
             Frame()->SetActiveView(List());
             Command(ID_FILE_PRINT_PREVIEW);
             plat::ClosePreview();
         },
         false},
    };
    for (const auto& entry : entries) {
        SCOPED_TRACE(entry.what);
        const size_t boxes = ui.boxes.size();
        bool stayed = false;
        ui.OnDialog(entry.caption, [&](plat::DialogDriver& d) {
            ui.AnswerBox(kRefusal, IDOK);
            d.SetText(entry.id, entry.refused);
            d.Click(IDOK);
            stayed = d.IsOpen();
            d.SetText(entry.id, kKept);
            d.Click(IDOK);
        });
        if (entry.moduleData) ui.AnswerBox(kCodePageStoreQuestion, IDNO);
        entry.open();
        EXPECT_TRUE(stayed);
        ASSERT_GT(ui.boxes.size(), boxes) << ::testing::PrintToString(ui.events);
        EXPECT_EQ(ui.boxes[boxes], entry.refusal);
    }
    EXPECT_EQ(amp->GetTagNo(), kKept);
    EXPECT_EQ(amp->GetChannel(0)->GetTagNo(), kKept);
    EXPECT_EQ(supply->GetRemark(), kKept);
    EXPECT_EQ(supply->GetChannel(0)->GetTagNo(), kKept);
    EXPECT_EQ(station->GetHead()->GetTagNo(), kKept);
    EXPECT_EQ(station->GetModulAtSlot(1)->GetCableName()[0], kKept);

    Command(ui::ID_RETURN_TO_MAIN_MENU);
    Select(station->GetHead());
    ui.OnFile([this](plat::FileDialogDriver& f) { f.Answer(Path("station.rsx").c_str()); });
    Command(ui::ID_FILE_SAVE_STATION);
    // The comm unit's section, the switch amplifier's, the transmitter supply's.
    const std::string file = qz::testing::ReadBytes(Path("station.rsx"));
    EXPECT_EQ(KeysOfValue(file, kKeptBytes),
              (std::vector<std::string>{"TagNo", "TagNo", "TagNo. K1", "C:1 Cable Name", "Remark", "TagNo. K1"}))
        << file;
    EXPECT_FALSE(station->IsModified());
    EXPECT_TRUE(ui.unexpected.empty()) << ::testing::PrintToString(ui.unexpected);
}

// A project's file name that the project file cannot hold (its stations are listed under it):
// the save is refused naming the text, its key and the file, and nothing is written.
TEST_F(CodePageFlow, AProjectNameTheProjectFileCannotHoldIsNamedAndNothingIsWritten) {
    ASSERT_TRUE(StartProgram());
    CModulList* station = AddStationWithOneModul();
    ASSERT_NE(station, nullptr);
    const std::string path = Path("\u0394-Anlage.prj");
    ui.OnFile([&](plat::FileDialogDriver& f) { f.Answer(path.c_str()); });
    ui.AnswerBox("The text \"", IDOK);
    Command(ui::ID_FILE_SAVE_PROJECT);
    ASSERT_FALSE(ui.boxes.empty()) << ::testing::PrintToString(ui.events);
    EXPECT_EQ(ui.boxes.back(), "The text \"\u0394-AnlageSlave" + std::to_string(station->GetServiceBusAddress() & 0xFF) +
                                   "\" of \"Station0\" in section [INFORMATION] holds the character \"\u0394\" (U+0394), "
                                   "which the file cannot store. The file was not saved:\n" +
                                   path + "\nChange the text and save again.");
    EXPECT_FALSE(std::filesystem::exists(path));
    for (const auto& entry : std::filesystem::directory_iterator(WorkDir())) {
        EXPECT_EQ(entry.path().extension(), "") << entry.path() << " was written";
    }
    EXPECT_TRUE(Project().IsModified());
    EXPECT_TRUE(ui.unexpected.empty()) << ::testing::PrintToString(ui.unexpected);
}

// Under a frame the station comes from the frame's store, which holds any text: a comm unit TAG
// the text file cannot hold stops the station's text export, naming it, and no file is written;
// the comm unit's dialog refuses the TAG until the user changes it, and then the export writes it
// as its bytes.
TEST_F(CodePageFlow, ATagFromTheFramesStoreIsNamedByTheExportAndRefusedByTheDialogUntilItFits) {
    ASSERT_TRUE(StartUnderFrame());
    frame->store->SetCreateOnValueWrite(true);
    ASSERT_EQ(dtm->raw_WriteDefaultParameter(frame->context, frame->instanceId), S_OK);
    ASSERT_TRUE(frame->store->PutValue(frame->Id(), "B01TagNo", _variant_t(_bstr_t("\u0394P-101"))));
    int unitShown = 0;
    ui.CancelDialog("Comm Unit Qel-8103", &unitShown);
    ASSERT_EQ(StartApplication(FDT_CONFIGURATION), S_OK);
    EXPECT_EQ(unitShown, 1);
    CModulList* station = Project().GetNextStation(nullptr);
    ASSERT_NE(station, nullptr);
    ASSERT_EQ(station->GetHead()->GetTagNo(), "\u0394P-101");
    Frame()->SetActiveView(List());
    Select(station->GetHead());

    const auto exportText = [&] {
        ui.OnDialog("Export / Import", [](plat::DialogDriver& d) { d.Click(IDOK); });
        ui.OnFile([this](plat::FileDialogDriver& f) { f.Answer(Path("frame.txt").c_str()); });
        Command(ui::ID_FILE_EXPORT_STATION);
    };
    ui.AnswerBox("The text \"", IDOK);
    exportText();
    ASSERT_FALSE(ui.boxes.empty()) << ::testing::PrintToString(ui.events);
    EXPECT_EQ(ui.boxes.back().rfind("The text \"\u0394P-101\" of field ", 0), 0u) << ui.boxes.back();
    EXPECT_NE(ui.boxes.back().find(" holds the character \"\u0394\" (U+0394), which the file cannot store, and "
                                   "cannot be exported. Nothing was written."),
              std::string::npos)
        << ui.boxes.back();
    EXPECT_FALSE(std::filesystem::exists(Path("frame.txt")));

    bool stayed = false;
    ui.OnDialog("Comm Unit Qel-8103", [&](plat::DialogDriver& d) {
        ui.AnswerBox(kRefusal, IDOK);
        EXPECT_EQ(d.Text(commUnit::IDC_CU_TAG), "\u0394P-101");
        d.Click(IDOK);
        stayed = d.IsOpen();
        d.SetText(commUnit::IDC_CU_TAG, "\u00E4P-101");
        d.Click(IDOK);
    });
    Command(ui::ID_FILE_EDIT_COMM_UNIT);
    EXPECT_TRUE(stayed);
    EXPECT_EQ(ui.boxes.back(), Refusal("\u0394", "U+0394"));
    const auto stored = frame->store->Value(frame->Id(), "B01TagNo");
    ASSERT_TRUE(stored && stored->vt == VT_BSTR);
    EXPECT_EQ(_bstr_t(stored->bstrVal).Utf8(), "\u00E4P-101");

    exportText();
    EXPECT_NE(qz::testing::ReadBytes(Path("frame.txt")).find("\xE4P-101"), std::string::npos);
    EXPECT_TRUE(ui.unexpected.empty()) << ::testing::PrintToString(ui.unexpected);
}

}  // namespace
}  // namespace flowtest
