// The station text export and import commands with the separator dialog, and the frame
// description command: the files they write (the model's golden files, Python's csv reader),
// the refusals, and the round trip.

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "model/BkParameter.h"
#include "model/StationFile.h"
#include "testing/platform/SourceDir.h"
#include "ui/SeparatorDlg.h"
#include "ui/tests/FileCommandsTestSupport.h"

namespace filecmdtest {
namespace {

// The files are read from the model's own test data in the source tree, so the model tests and
// these commands are held to the same bytes.
std::string ModelGolden(const std::string& name) {
    return qz::testing::ReadBytes(qz::testing::SourcePath("model/tests/golden/" + name));
}

// Splitting happens at the line feed, so the carriage return of a CRLF file stays at the end of
// each line; expected lines therefore end in "\r". A final line break adds no empty line.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Prints the number of rows csv.reader finds (no quoting) and the fields of the first one.
const char* const kCsvScript = R"(import csv, sys
with open(sys.argv[1], encoding='cp1252', newline='') as f:
    rows = list(csv.reader(f, delimiter=chr(int(sys.argv[2])), quoting=csv.QUOTE_NONE))
print(len(rows), '|'.join(rows[0]))
)";

std::string RunCsv(const filetest::TempDir& dir, const std::string& path, char separator) {
    // The separator travels as its character code, so a tab or semicolon reaches the script as
    // plain digits and is turned back there with chr.
    const filetest::PythonResult result = filetest::RunPython(dir, kCsvScript, {path, std::to_string(int(separator))});
    EXPECT_EQ(result.status, 0) << result.output;
    return result.output;
}

// The comm unit of the stations the text commands run on, and the golden files' one.
constexpr int kTextCommUnit = 8103;
constexpr int kGoldenCommUnit = 8105;

// The golden export as the test's comm unit writes it: its type code and its device text in
// place of the golden one's.
std::string GoldenExport(const std::string& name, char separator) {
    std::string golden = ModelGolden(name);
    const std::string sep(1, separator);
    // Each pattern includes its surroundings so that the same digits elsewhere are not hit: for
    // ';' the text "\r\n8105;" becomes "\r\n8103;", which matches only at the start of a line.
    const std::pair<std::string, std::string> swaps[] = {
        {"\r\n" + std::to_string(kGoldenCommUnit) + sep, "\r\n" + std::to_string(kTextCommUnit) + sep},
        {sep + "Qel Comm. Module PROFIBUS" + sep, sep + "Qel Communication Module" + sep}};
    for (const auto& [from, to] : swaps) {
        // Only the first occurrence is replaced. A pattern that is not found fails the test but
        // leaves the text as it is, so the later comparison still shows its difference.
        const size_t at = golden.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos) golden.replace(at, from.size(), to);
    }
    return golden;
}

// The helpers queue the answers to the separator dialog, the file dialog and the message boxes
// first and then issue the command, because the command runs its dialogs before it returns.
class TextCommandsTest : public FileCommandsTest {
protected:
    // The station of the model's golden exports: the comm unit and four modules with their
    // family values and remarks. Its comm unit is an 8103 (the golden files' is an 8105): the
    // text commands serve PROFIBUS comm units below x05.
    CModulList* BuildExportStation() {
        CModulList* station = AddStation(1, "CU-01", {}, kTextCommUnit);
        auto& first = static_cast<CStandInModul&>(AddModul(*station, 1, 1101, "TI-101"));
        first.value = 5;
        first.SetRemark("first remark");
        static_cast<CStandInModul&>(AddModul(*station, 2, 3101, "PT 201")).value = 7;
        auto& third = static_cast<CStandInModul&>(AddModul(*station, 5, 1103, "FQ-5"));
        third.value = -3;
        // An inactive module with a negative value, the empty tag below and the gaps at slots 3, 4
        // and 6 give the export its less regular rows.
        third.SetActive(FALSE);
        AddModul(*station, 7, 6101, "");
        // Building the station may leave it marked as modified, and an import would then ask to
        // save it first and use up answers meant for other dialogs.
        station->ClearUnsavedFlags();
        // The menu commands are given no station, so the selection tells them which one to work
        // on.
        SelectFirstStation();
        return station;
    }
    void Export(const char* item, const std::string& path, const Boxes& boxes = {}) {
        ChooseSeparator(item);
        // The path is captured by value because the handler is stored and runs later, inside the
        // command.
        ui.OnFileDialog([path](plat::FileDialogDriver& f) {
            EXPECT_FALSE(f.Request().open);
            EXPECT_EQ(f.Request().defaultExt, CString("txt"));
            EXPECT_EQ(f.Request().fileName, CString("*.txt"));
            f.Answer(path.c_str());
        });
        ExpectBoxes(boxes);
        Command(ui::ID_FILE_EXPORT_STATION);
    }
    void Import(const char* item, const std::string& path, const Boxes& boxes = {}) {
        ChooseSeparator(item);
        ui.AnswerFileDialog(path.c_str());
        ExpectBoxes(boxes);
        Command(ui::ID_FILE_IMPORT_STATION);
    }
};

struct SeparatorCase {
    const char* item;
    char ch;
    // Middle part of the golden file's name, "colon" for station-export-colon.txt; it also serves
    // as the suffix of the test's name.
    const char* golden;
};

class ExportSeparatorTest : public TextCommandsTest, public ::testing::WithParamInterface<SeparatorCase> {};

TEST_P(ExportSeparatorTest, WritesTheGoldenExportThatPythonsCsvReads) {
    const SeparatorCase c = GetParam();
    BuildExportStation();
    // The frame keeps a separator of its own. It is read before the export to show that the
    // export's choice does not overwrite it.
    const int before = *frame->GetSeparator();
    Export(c.item, Path("export.txt"));
    const std::string bytes = qz::testing::ReadBytes(Path("export.txt"));
    EXPECT_EQ(bytes, GoldenExport(std::string("station-export-") + c.golden + ".txt", c.ch));
    EXPECT_EQ(*frame->GetSeparator(), before) << "the export's choice is its own";
    const std::string sep(1, c.ch);
    // Searching backwards from position 0 can match only there, so this tests the beginning of the
    // file: two empty fields, then the text.
    EXPECT_EQ(bytes.rfind(sep + sep + "Exportiert von", 0), 0u);
    // "S6.8" and the separator are the five characters before the first line break; together with
    // "\r\n" they make the seven compared.
    EXPECT_EQ(bytes.substr(bytes.find("\r\n") - 5, 7), "S6.8" + sep + "\r\n");

    // The byte comparisons come first so that they still run on a machine without Python.
    if (!filetest::HavePython()) GTEST_SKIP() << "/usr/bin/python3 is missing";
    // The header's fields as Python splits them (with ':' the text's own colon splits it too).
    std::string fields = bytes.substr(0, bytes.find("\r\n"));
    // The script joins the fields with '|', so swapping the separators for it gives the same text.
    // The separator at the end of the header becomes a trailing '|', for the empty last field.
    std::replace(fields.begin(), fields.end(), c.ch, '|');
    // Six rows are the header, the comm unit and the four modules.
    EXPECT_EQ(RunCsv(dir, Path("export.txt"), c.ch), "6 " + fields + "\n");
}

// Test names may hold only letters, digits and underscores, so the golden name is used in place of
// the separator itself.
INSTANTIATE_TEST_SUITE_P(Separators, ExportSeparatorTest,
                         ::testing::Values(SeparatorCase{":", ':', "colon"}, SeparatorCase{";", ';', "semicolon"},
                                           SeparatorCase{",", ',', "comma"}, SeparatorCase{"_", '_', "underscore"},
                                           SeparatorCase{"TAB", '\t', "tab"}),
                         [](const ::testing::TestParamInfo<SeparatorCase>& info) { return std::string(info.param.golden); });

TEST_F(TextCommandsTest, TheSeparatorDialogShowsTheCharacterAndTabForAnyOther) {
    // '#' is not among the choices: the dialog then selects item 4, TAB, and confirming it
    // replaces the value with a tab.
    for (const auto& [value, item] : {std::pair<int, int>{':', 0}, {';', 1}, {',', 2}, {'_', 3}, {'\t', 4}, {'#', 4}}) {
        int separator = value;
        // The binding is copied into a named capture because C++17 does not allow a structured
        // binding to be captured directly.
        ui.OnDialog([item = item](plat::DialogDriver& d) {
            EXPECT_EQ(d.Items(ui::IDC_SEPARATOR), (std::vector<CString>{":", ";", ",", "_", "TAB"}));
            EXPECT_EQ(d.Selection(ui::IDC_SEPARATOR), item);
            d.Click(IDOK);
        });
        CSeparatorDlg dialog(list, &separator);
        EXPECT_EQ(dialog.DoModal(), IDOK);
        EXPECT_EQ(separator, value == '#' ? '\t' : value);
    }
    int separator = ';';
    ui.OnDialog([](plat::DialogDriver& d) {
        // A different item is selected before cancelling, so the unchanged ';' shows that the
        // choice is written back on OK and not on selection.
        d.Select(ui::IDC_SEPARATOR, 0);
        d.Click(IDCANCEL);
    });
    CSeparatorDlg dialog(list, &separator);
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(separator, ';');
}

TEST_F(TextCommandsTest, AWrongSeparatorShowsTheCharacterAndTheRightOneRoundTrips) {
    CModulList* station = BuildExportStation();
    const std::vector<std::string> exported = Describe(*station);
    Export(";", Path("station.txt"));

    // The station changes before the import.
    station->DeleteAt(station->FindIndex(2));
    station->GetTail()->SetTagNo("CHANGED");
    // With the flag set, the import would first ask whether to save.
    station->ClearUnsavedFlags();
    const std::vector<std::string> changed = Describe(*station);

    // The file was written with ';'. The import names the separator it found and leaves the
    // station as it was, yet ',' remains stored in the frame.
    Import(",", Path("station.txt"), {{"Wrong separator ; detected.", IDOK}});
    EXPECT_EQ(Describe(*station), changed);
    EXPECT_EQ(*frame->GetSeparator(), ',') << "the import's choice stays";

    Import(";", Path("station.txt"));
    EXPECT_EQ(Describe(*station), exported);
    // The station takes the file's name without directory and extension, and the selection returns
    // to the comm unit.
    EXPECT_EQ(station->GetFileName(), CString("station"));
    EXPECT_EQ(tree->GetSelectedObject(), station->GetCommUnit());
}

TEST_F(TextCommandsTest, ATextHoldingTheSeparatorIsRefusedAndNothingIsWritten) {
    CModulList* station = BuildExportStation();
    station->GetAt(station->FindIndex(1))->SetTagNo("TI;101");
    Export(";", Path("refused.txt"), {{"\"TI;101\" of field 5 in slot 1", IDOK}});
    EXPECT_FALSE(std::filesystem::exists(Path("refused.txt")));

    // An older file of that name stays as it was.
    qz::testing::WriteBytes(Path("old.txt"), "old");
    // A line break would split a row whatever the separator, so it is refused with TAB as well.
    // Slot 1 gets its plain tag back, leaving slot 2 as the one the message can name.
    station->GetAt(station->FindIndex(2))->SetTagNo("PT\r\n201");
    station->GetAt(station->FindIndex(1))->SetTagNo("TI-101");
    Export("TAB", Path("old.txt"), {{"of field 5 in slot 2", IDOK}});
    EXPECT_EQ(qz::testing::ReadBytes(Path("old.txt")), "old");
}

TEST_F(TextCommandsTest, AFileOfTheOtherLayoutOrNoFileIsRefused) {
    CModulList* station = BuildExportStation();
    Export(";", Path("layout0.txt"));
    station->GetTail()->SetTagNo("KEPT");
    station->ClearUnsavedFlags();
    const std::vector<std::string> before = Describe(*station);
    // The flag switches the layout the import expects, while the file was written before the
    // switch. The separator is right, so the refusal comes from the layout.
    list->m_bEnableDpFrame = 1;
    Import(";", Path("layout0.txt"), {{"Error detected in the file", IDOK}});
    EXPECT_EQ(Describe(*station), before);

    Import(";", Path("missing.txt"), {{"could not be opened", IDOK}});
    EXPECT_EQ(Describe(*station), before);
    // An empty path counts as success and brings up no message box.
    EXPECT_EQ(list->ImportStation(""), S_OK);
}

TEST_F(TextCommandsTest, TheDtmObjectImportsWithTheFramesSeparator) {
    CModulList* station = BuildExportStation();
    const std::vector<std::string> exported = Describe(*station);
    Export(";", Path("dtm.txt"));
    station->DeleteAt(station->FindIndex(1));
    ExpectBox("Wrong separator ; detected.", IDOK);
    // This entry point opens no separator dialog. The earlier export with ';' kept its choice to
    // itself, so the frame still holds its TAB.
    EXPECT_EQ(frame->ImportStation(Path("dtm.txt").c_str()), E_FAIL) << "the frame's separator is TAB";
    // The comm unit and four modules make five entries, less the one deleted: the failed import
    // has added nothing.
    EXPECT_EQ(station->GetCount(), 4);
    *frame->GetSeparator() = ';';
    EXPECT_EQ(frame->ImportStation(Path("dtm.txt").c_str()), S_OK);
    EXPECT_EQ(Describe(*station), exported);
    EXPECT_EQ(frame->ImportStation(""), S_OK);
}

TEST_F(TextCommandsTest, ImportAsksToSaveAModifiedStationFirst) {
    CModulList* station = BuildExportStation();
    station->SetUnsaved();
    ExpectBox("has not been saved", IDYES);
    // Answering yes leads to the save dialog, and cancelling that ends the import. The two events
    // are the question and this dialog; neither the separator nor the file to import is asked for.
    ui.CancelFileDialog();  // the save dialog
    Command(ui::ID_FILE_IMPORT_STATION);
    EXPECT_EQ(ui.Events().size(), 2u) << "the import stops";
}

// ---- frame description ----------------------------------------------------------------------

class FrameDescriptionCommandTest : public TextCommandsTest {
protected:
    // The station of the model's golden frame description.
    CModulList* BuildStation(int ident = 0x8101) {
        CModulList* station = AddStation(1, "", {});
        CModul0* unit = station->GetCommUnit();
        unit->GetBkParameter1()->SetDpMode(0xE3);
        unit->GetBkParameter1()->SetDpIdent(ident);
        unit->GetBkParameter1()->SetBusAddress(3);
        static_cast<CStandInModul&>(AddModul(*station, 1, 1101, "A")).SetIo(1, 0);
        static_cast<CStandInModul&>(AddModul(*station, 2, 3101, "B")).SetIo(2, 0).SetWidth(2);
        static_cast<CStandInModul&>(AddModul(*station, 5, 6101, "C")).SetIo(0, 1);
        static_cast<CStandInModul&>(AddModul(*station, 7, 1103, "D")).SetIo(4, 2);
        SelectFirstStation();
        return station;
    }
    // One path is answered, but the command writes two files: the one named here and a second
    // beside it with the extension xpt.
    void WriteDescription(const std::string& path) {
        ChooseSeparator(";");
        ui.OnFileDialog([path](plat::FileDialogDriver& f) {
            EXPECT_FALSE(f.Request().open);
            EXPECT_EQ(f.Request().defaultExt, CString("csv"));
            EXPECT_EQ(f.Request().fileName, CString("*.csv"));
            f.Answer(path.c_str());
        });
        // The menus never offer the command: its handler is called directly.
        list->OnFileCreateFrameDescription();
    }
};

TEST_F(FrameDescriptionCommandTest, PlantCsvAndPlantXptAreTheGoldenFiles) {
    BuildStation();
    WriteDescription(Path("plant.csv"));
    const std::string csv = qz::testing::ReadBytes(Path("plant.csv"));
    EXPECT_EQ(csv, ModelGolden("plant.csv"));
    EXPECT_EQ(qz::testing::ReadBytes(Path("plant.xpt")), ModelGolden("plant.xpt"));
    // The frame ident is the file's base name, so the golden comparison holds only if the output
    // is called plant.
    EXPECT_EQ(Lines(csv)[3], "Frameident:;\"plant\";;;;;;;;\r");
    EXPECT_EQ(*frame->GetSeparator(), '\t') << "the choice is the command's own";

    if (!filetest::HavePython()) GTEST_SKIP() << "/usr/bin/python3 is missing";
    // Just the row count is compared. The three characters are two digits and a space, so this
    // works while the file has between 10 and 99 lines.
    EXPECT_EQ(RunCsv(dir, Path("plant.csv"), ';').substr(0, 3), std::to_string(Lines(csv).size()) + " ");
}

struct IdentCase {
    int ident;
    const char* csvIdent;
    const char* gsd;
};

class FrameIdentTest : public FrameDescriptionCommandTest, public ::testing::WithParamInterface<IdentCase> {};

TEST_P(FrameIdentTest, TheIdentNamesTheGsdFileOrTheConfigurationText) {
    BuildStation(GetParam().ident);
    WriteDescription(Path("ident.csv"));
    EXPECT_EQ(Lines(qz::testing::ReadBytes(Path("ident.csv")))[2],
              std::string("Devicetype:;\"Qel/Zun 8103H/DP               \";;Deviceident:;;") + GetParam().csvIdent +
                  ";# hex;;;\r");
    // The 3 is the bus address that BuildStation sets.
    EXPECT_EQ(Lines(qz::testing::ReadBytes(Path("ident.xpt")))[1], std::string(GetParam().gsd) + ";3;\r");
}

// 0x0710 selects a file name built from its four digits, though the csv writes it as 0x710. 0x1710
// gives the configuration text instead, and 0xFFFF is written as 0x8101 with that same text.
INSTANTIATE_TEST_SUITE_P(Idents, FrameIdentTest,
                         ::testing::Values(IdentCase{0x0710, "0x710", "Mirex0710.GSE"},
                                           IdentCase{0x1710, "0x1710", "0xC0 0x43 0x40"},
                                           IdentCase{0xFFFF, "0x8101", "0xC0 0x43 0x40"}));

TEST_F(FrameDescriptionCommandTest, SlotsThreeAndFourGetDummyRowsAndOnlyTheExtensionChanges) {
    CModulList* station = AddStation(1, "", {{1, 1101}, {2, 1101}, {5, 1101}});
    station->GetCommUnit()->GetBkParameter1()->SetDpMode(0xE0);
    SelectFirstStation();
    // The directory has a dot in its name and the file has no extension. Looking for the last dot
    // in the whole path would cut at "v1", so the extension must be sought in the file name alone.
    std::filesystem::create_directories(Path("v1.2"));
    WriteDescription(Path("v1.2/plant"));
    EXPECT_TRUE(std::filesystem::exists(Path("v1.2/plant.csv")));
    const std::vector<std::string> xpt = Lines(qz::testing::ReadBytes(Path("v1.2/plant.xpt")));
    // Three lines at the front and two at the end are not slot rows. The empty slots 3 and 4 lie
    // between modules and get dummies, while none follow the last module in slot 5.
    const std::vector<std::string> rows(xpt.begin() + 3, xpt.end() - 2);
    const char* dummy = "Empty Slot / Dummy;0x00;\r";
    EXPECT_EQ(rows, (std::vector<std::string>{"1101;0x01;\r", "1101;0x02;\r", dummy, dummy, "1101;0x05;\r"}));
    EXPECT_EQ(xpt.back(), "EndSlave;;\r");
}

TEST_F(FrameDescriptionCommandTest, WithoutAStationNothingIsAsked) {
    // No dialog answers are queued: without a station the handler has to return before it asks for
    // a separator or a file.
    list->OnFileCreateFrameDescription();
    EXPECT_TRUE(ui.Events().empty());
}

}  // namespace
}  // namespace filecmdtest
