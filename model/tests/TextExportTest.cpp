// The station text export and import: the file for every separator, what Python's csv module
// reads from it, the import's round trip, and the files the import refuses.
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "model/StationFile.h"
#include "model/tests/StationFileTestSupport.h"

namespace stationfiletest {
namespace {

const char* const kHeaderText = "Exportiert von Qel/Zun Remote I/O Konfigurationssoftware Version:";
const char* const kTextExportErrorInFile = "Error detected in the file.\nLoading will be interrupted !";

// Prints the rows csv.reader finds (no quoting) as JSON; the separator comes as its code.
const char* const kCsvScript = R"(import csv, json, sys
with open(sys.argv[1], encoding='cp1252', newline='') as f:
    rows = list(csv.reader(f, delimiter=chr(int(sys.argv[2])), quoting=csv.QUOTE_NONE))
print(json.dumps(rows, separators=(',', ':')))
)";

using Rows = std::vector<std::vector<std::string>>;

std::string Json(const Rows& rows) {
    std::string out = "[";
    for (size_t r = 0; r < rows.size(); ++r) {
        out += r ? ",[" : "[";
        for (size_t f = 0; f < rows[r].size(); ++f) {
            out += f ? ",\"" : "\"";
            for (char c : rows[r][f]) out += (c == '"' || c == '\\') ? std::string("\\") + c : std::string(1, c);
            out += "\"";
        }
        out += "]";
    }
    return out + "]\n";
}

std::vector<std::string> Split(const std::string& line, char separator) {
    std::vector<std::string> fields(1);
    for (char c : line) {
        if (c == separator) {
            fields.emplace_back();
        } else {
            fields.back() += c;
        }
    }
    return fields;
}

struct Separator {
    char ch;
    const char* name;
};

class TextExportTest : public StationFileFixture {
protected:
    // The comm unit and four modules with their channels, family values and remarks.
    void BuildExportStation() {
        AddLineCommUnit(8105).SetTagNo("CU-01");
        AddLine(1, 1101, "TI-101", 5);
        static_cast<CStandInModul&>(*list.GetTail()).SetRemark("first remark");
        AddLine(2, 3101, "PT 201", 7);
        AddLine(5, 1103, "FQ-5", -3).SetActive(FALSE);
        AddLine(7, 6101, "");
    }
    // A station with a plain comm unit and two modules, marked saved, to import into.
    void BuildTarget() {
        AddCommUnit(8105)->SetTagNo("OLD-CU");
        AddLine(3, 1102, "OLD-3");
        AddLine(4, 1102, "OLD-4");
        list.ClearUnsavedFlags();
    }
    std::string Export(char separator, int layout = 0, const std::string& name = "export.txt") {
        model::ExportStationText(list, Path(name).c_str(), separator, layout);
        return filetest::ReadBytes(Path(name));
    }
    std::string Header(char s) const { return std::string(2, s) + kHeaderText + s + "S6.8" + s + "\r\n"; }
};

class TextExportSeparatorTest : public TextExportTest, public ::testing::WithParamInterface<Separator> {};

TEST_P(TextExportSeparatorTest, WritesTheGoldenFileThatPythonsCsvReads) {
    const char s = GetParam().ch;
    BuildExportStation();
    const std::string bytes = Export(s);
    ExpectGolden(bytes, std::string("station-export-") + GetParam().name + ".txt");
    ASSERT_EQ(bytes.substr(0, Header(s).size()), Header(s));

    QZ_REQUIRE_PYTHON();
    const filetest::PythonResult result =
        filetest::RunPython(dir, kCsvScript, {Path("export.txt"), std::to_string(int(s))});
    ASSERT_EQ(result.status, 0) << result.output;
    std::string header = Header(s);
    header.resize(header.size() - 2);
    const Rows expected = {
        Split(header, s),
        {"8105", "0", "0", "1", "CU-01", "0", " ", "1", "1", "1", "126", "126", "0", "", "Qel Comm. Module PROFIBUS",
         "4", "4", "4", "0", "0", "0", "200", "2", "0", "224", "1.", "0", "1.", "0", "0", "0", "0", "0",
         "0", "0", "0", "0", ""},
        {"1101", "0", "1", "1", "TI-101", "2", "0", "0", "0", "0", "0", "0", "0", "0", "5", ""},
        {"3101", "0", "2", "1", "PT 201", "1", "0", "0", "0", "0", "7", ""},
        {"1103", "0", "5", "0", "FQ-5", "1", "0", "0", "0", "0", "-3", ""},
        {"6101", "0", "7", "1", "", "2", "0", "0", "0", "0", "0", "0", "0", "0", "0", ""},
    };
    EXPECT_EQ(result.output, Json(expected));
}

INSTANTIATE_TEST_SUITE_P(Separators, TextExportSeparatorTest,
                         ::testing::Values(Separator{':', "colon"}, Separator{';', "semicolon"},
                                           Separator{',', "comma"}, Separator{'_', "underscore"},
                                           Separator{'\t', "tab"}),
                         [](const ::testing::TestParamInfo<Separator>& info) { return std::string(info.param.name); });

TEST_F(TextExportTest, LayoutTwoCarriesTheFamiliesExtraFields) {
    BuildExportStation();
    ExpectGolden(Export(';', 2), "station-export-layout2.txt");
}

TEST_F(TextExportTest, ImportRebuildsTheExportedStation) {
    for (int setting : {0, 1}) {
        SCOPED_TRACE(setting);
        list.DeleteAll();
        BuildExportStation();
        const auto exported = Describe(list);
        Export(';', setting * 2);

        list.DeleteAll();
        BuildTarget();
        CModul* unit = list.GetHead();
        EXPECT_EQ(model::ImportStationText(list, nullptr, Path("export.txt").c_str(), ';', setting), S_OK);
        EXPECT_EQ(Describe(list), exported);
        EXPECT_EQ(list.GetHead(), unit);  // the station's comm unit took the first record
        const auto* first = static_cast<const CStandInModul*>(list.GetAt(list.FindIndex(1)));
        EXPECT_EQ(first->value, 5);
        EXPECT_EQ(first->GetRemark(), setting == 1 ? "first remark" : "");
        EXPECT_FALSE(list.GetAt(list.FindIndex(3))->IsActive());
        EXPECT_FALSE(list.IsModified());  // stand-alone the imported modules are not modified
    }
}

TEST_F(TextExportTest, TheOldModulesAreDroppedByTheMainWindow) {
    BuildExportStation();
    Export(';');
    list.DeleteAll();
    BuildTarget();
    const std::vector<const CModul*> old = Objects(list);
    listtest::MainWindowRecorder window;
    ASSERT_EQ(model::ImportStationText(list, nullptr, Path("export.txt").c_str(), ';', 0), S_OK);
    EXPECT_EQ(window.DroppedOf(old), (std::vector<CObject*>{const_cast<CModul*>(old[1]), const_cast<CModul*>(old[2])}));
}

// Texts the import refuses: the station stays as it was and nothing is dropped. The one message
// names the file, the line of the record that broke a rule and the rule.
struct BadText {
    const char* what;
    std::string text;     // the whole file
    std::string message;  // with "{file}" for the file's path
    int setting = 0;
};

std::string Header() { return std::string(2, ';') + kHeaderText + ";S6.8;\r\n"; }
// The records behind the header line.
std::string Records(const std::string& records) { return Header() + records; }
// "Error detected in the file..." naming the file, the line and what broke there.
std::string ErrorInLine(int line, const std::string& reason) {
    return kTextExportErrorInFile + std::string("\n{file}, line ") + std::to_string(line) + ": " + reason;
}
// A module's refusal of the field, followed by the file and the line.
std::string FieldRefused(const char* module, int slot, const char* field, int line) {
    return std::string("The ") + module + " in slot " + std::to_string(slot) +
           " holds an invalid value in the field \"" + field + "\".\nThe import will be interrupted !\n{file}, line " +
           std::to_string(line);
}

class TextImportRefusalTest : public TextExportTest, public ::testing::WithParamInterface<BadText> {};

TEST_P(TextImportRefusalTest, LeavesTheStationUnchanged) {
    BuildTarget();
    const auto before = Objects(list);
    const auto described = Describe(list);
    filetest::WriteBytes(Path("bad.txt"), GetParam().text);
    listtest::MainWindowRecorder window;

    boxes.Answer(IDOK);
    EXPECT_EQ(model::ImportStationText(list, nullptr, Path("bad.txt").c_str(), ';', GetParam().setting), E_FAIL);
    ASSERT_EQ(boxes.Count(), 1u);
    std::string message = GetParam().message;
    message.replace(message.find("{file}"), 6, Path("bad.txt"));
    EXPECT_EQ(boxes.Last().text, message);
    EXPECT_EQ(Objects(list), before);
    EXPECT_EQ(Describe(list), described);
    EXPECT_TRUE(window.DroppedOf(before).empty());
    EXPECT_FALSE(list.IsModified());
}

// A redundant pair and `count` modules 1101, in the slots from 1 on (from 1 again behind 48).
std::string ManyRecords(int count) {
    std::string text = "8105;0;0;1;CU;0;\r\n8105;0;0;1;CU2;0;\r\n";
    for (int i = 0; i < count; ++i) text += "1101;0;" + std::to_string(i % 48 + 1) + ";1;T;0;0;\r\n";
    return text;
}

const std::string kUnit = "8105;0;0;1;CU;0;\r\n";
// A TAG one character longer than its field (32), with characters of two UTF-8 bytes.
const std::string kLongTag = std::string(31, 'T') + "\xC4\xD6";

INSTANTIATE_TEST_SUITE_P(
    BadTexts, TextImportRefusalTest,
    ::testing::Values(
        BadText{"UnknownCodeInTheMiddle",
                Records(kUnit + "1101;0;1;1;A;0;0;\r\n9999;0;2;1;X;0;\r\n1102;0;3;1;B;0;0;\r\n"),
                ErrorInLine(4, "no module for type code 9999")},
        BadText{"ModulInSlotZero", Records(kUnit + "1101;0;0;1;A;0;0;\r\n"),
                ErrorInLine(3, "module 1101 in slot 0, outside the slots 1 to 48")},
        // A slot no module can take is named as the record has it (the module keeps its own).
        BadText{"ModulBehindTheLastSlot", Records(kUnit + "1101;0;49;1;A;0;0;\r\n"), ErrorInLine(3, "module 1101 in slot 49, outside the slots 1 to 48")},
        BadText{"ModulFarBehindTheLastSlot", Records(kUnit + "1101;0;60;1;A;0;0;\r\n"), ErrorInLine(3, "module 1101 in slot 60, outside the slots 1 to 48")},
        BadText{"SlotNinetyNine", Records(kUnit + "1101;0;2;1;A;0;0;\r\n1101;0;99;1;B;0;0;\r\n"), ErrorInLine(4, "module 1101 in slot 99, outside the slots 1 to 48")},
        BadText{"NegativeSlot", Records(kUnit + "1101;0;-1;1;A;0;0;\r\n"), ErrorInLine(3, "module 1101 in slot -1, outside the slots 1 to 48")},
        BadText{"CommUnitInASlot", Records("8105;0;4;1;CU;0;\r\n"), ErrorInLine(2, "comm unit in slot 4")},
        BadText{"CommUnitInSlotNinetyNine", Records("8105;0;99;1;CU;0;\r\n"), ErrorInLine(2, "comm unit in slot 99")},
        // A type code that is no number would leave its module out without a word.
        BadText{"TypeCodeThatIsNoNumber",
                Records(kUnit + "1101;0;1;1;A;0;0;\r\nx101;0;2;1;X;0;0;\r\n1102;0;3;1;B;0;0;\r\n"), ErrorInLine(4, "the type code \"x101\" is no number")},
        BadText{"ThreeCommUnits", Records(kUnit + "8105;0;0;1;CU2;0;\r\n8105;0;0;1;CU3;0;\r\n"), ErrorInLine(4, "comm unit 8105 behind the modules (position 3)")},
        BadText{"TooManyRecords", Records(ManyRecords(49)), ErrorInLine(52, "more than 50 modules")},
        // Cut in the middle of the last record: the modules behind the cut are missing.
        BadText{"CutInsideARecord", Records(kUnit + "1101;0;1;1;A;0;0;\r\n1102;0;2;1;B;0"), ErrorInLine(4, "the record has no line end")},
        // A record of two lines (the comm unit's in layout 2) that ends after its first line.
        BadText{"CutAtTheLineEndInsideARecord", Records(kUnit), ErrorInLine(2, "the text ends inside the record"), 1},
        BadText{"TwoRecordsForOneSlot", Records(kUnit + "1101;0;1;1;A;0;0;\r\n1102;0;1;1;B;0;0;\r\n"),
                ErrorInLine(4, "the record is for slot 1, which the record in line 3 fills")},
        // A TAG longer than its field, of a module, of the comm unit: the module names the field.
        BadText{"ModulTagLongerThanItsField", Records(kUnit + "1101;0;1;1;" + kLongTag + ";0;0;\r\n"),
                FieldRefused("module", 1, "TagNo", 3)},
        BadText{"ModulTagOfAMegabyte",
                Records(kUnit + "1101;0;1;1;A;0;0;\r\n1102;0;2;1;" + std::string(1 << 20, 'T') + ";0;0;\r\n"),
                FieldRefused("module", 2, "TagNo", 4)},
        BadText{"CommUnitTagLongerThanItsField", Records("8105;0;0;1;" + kLongTag + ";0;\r\n"),
                FieldRefused("comm unit", 0, "TagNo", 2)},
        // Nothing in the file: it is named empty (no separator to name).
        BadText{"EmptyFile", "",
                "The file {file} is empty. Import of data is not possible. Operation is interrupted."},
        BadText{"OnlyLineEnds", "\r\n \r\n\t\n",
                "The file {file} is empty. Import of data is not possible. Operation is interrupted."},
        BadText{"WrongSeparator", ",,header,\r\n",
                "Wrong separator , detected. Import of data is not possible. Operation is interrupted.\n{file}"}),
    [](const ::testing::TestParamInfo<BadText>& info) { return std::string(info.param.what); });

// A TAG that fills its field (32 characters, whatever their UTF-8 length) is taken whole.
TEST_F(TextExportTest, ATagThatFillsItsFieldIsTaken) {
    BuildTarget();
    const std::string tag = std::string(30, 'T') + "\xC4\xD6";
    filetest::WriteBytes(Path("full.txt"), Records("8105;0;0;1;" + tag + ";0;\r\n1101;0;1;1;" + tag + ";0;0;\r\n"));
    ASSERT_EQ(model::ImportStationText(list, nullptr, Path("full.txt").c_str(), ';', 0), S_OK);
    const std::string utf8Tag = std::string(30, 'T') + "\u00C4\u00D6";
    EXPECT_EQ(Describe(list), (std::vector<std::string>{"8105/0/" + utf8Tag, "1101/1/" + utf8Tag}));
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST_F(TextExportTest, ASeparatorOtherThanTheFilesIsRefused) {
    BuildExportStation();
    Export(';');
    list.DeleteAll();
    BuildTarget();
    const auto before = Objects(list);

    boxes.Answer(IDOK);
    EXPECT_EQ(model::ImportStationText(list, nullptr, Path("export.txt").c_str(), ',', 0), E_FAIL);
    EXPECT_EQ(boxes.Last().text,
              "Wrong separator ; detected. Import of data is not possible. Operation is interrupted.\n" +
                  Path("export.txt"));
    EXPECT_EQ(boxes.Last().caption.value_or(""), "Error");
    EXPECT_EQ(Objects(list), before);

    EXPECT_EQ(model::ImportStationText(list, nullptr, Path("export.txt").c_str(), ';', 0), S_OK);
    EXPECT_EQ(list.GetCount(), 5);
}

TEST_F(TextExportTest, AFileThatCannotBeReadIsReported) {
    BuildTarget();
    const auto before = Objects(list);
    EXPECT_EQ(model::ImportStationText(list, nullptr, "", ';', 0), S_OK);  // nothing chosen
    boxes.Answer(IDOK);
    EXPECT_EQ(model::ImportStationText(list, nullptr, Path("none.txt").c_str(), ';', 0), E_FAIL);
    EXPECT_EQ(boxes.Last().text, CString(("The file " + Path("none.txt") +
                                          " could not be opened because of the following error:\n" + std::strerror(ENOENT))
                                             .c_str()));
    EXPECT_EQ(Objects(list), before);
}

TEST_F(TextExportTest, LineEndsOfEveryKindAreRead) {
    const std::string records = "8105;0;0;1;CU;0;\r\n1101;0;1;1;A;0;0;\r\n1102;0;2;1;B;0;0;\r\n";
    for (const char* end : {"\r\n", "\n", "\r"}) {
        SCOPED_TRACE(testing::PrintToString(std::string(end)));
        list.DeleteAll();
        BuildTarget();
        std::string text = Header(';') + records;
        for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 1)) {
            text.replace(at, 2, end);
        }
        filetest::WriteBytes(Path("ends.txt"), text);
        EXPECT_EQ(model::ImportStationText(list, nullptr, Path("ends.txt").c_str(), ';', 0), S_OK);
        EXPECT_EQ(Describe(list), (std::vector<std::string>{"8105/0/CU", "1101/1/A", "1102/2/B"}));
    }
}

TEST_F(TextExportTest, AWrongSeparatorNamesTheFile) {
    BuildTarget();
    filetest::WriteBytes(Path("random.bin"), std::string("v\x93\x01\xff\r\n\x7f", 7));
    boxes.Answer(IDOK);
    EXPECT_EQ(model::ImportStationText(list, nullptr, Path("random.bin").c_str(), ';', 0), E_FAIL);
    EXPECT_EQ(boxes.Last().text, "Wrong separator v detected. Import of data is not possible. Operation is interrupted.\n" +
                                     Path("random.bin"));
}

TEST_F(TextExportTest, AStationWithoutCommUnitTakesTheFilesCommUnit) {
    filetest::WriteBytes(Path("unit.txt"), Header(';') + "8105;0;0;1;CU;0;\r\n1101;0;1;1;A;0;\r\n");
    filetest::WriteBytes(Path("io.txt"), Header(';') + "1101;0;1;1;A;0;\r\n");
    boxes.Answer(IDOK);
    EXPECT_EQ(model::ImportStationText(list, nullptr, Path("io.txt").c_str(), ';', 0), E_FAIL);
    EXPECT_EQ(boxes.Last().text, kTextExportErrorInFile + ("\n" + Path("io.txt") + ", line 2: the first module is no comm unit"));
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(model::ImportStationText(list, nullptr, Path("unit.txt").c_str(), ';', 0), S_OK);
    EXPECT_EQ(Describe(list), (std::vector<std::string>{"8105/0/CU", "1101/1/A"}));
}

TEST_F(TextExportTest, ARedundantPairIsReplacedByTheFilesPair) {
    CModul0* first = AddCommUnit(8103);
    first->SetRedundant(1);
    POSITION pos = nullptr;
    CModul* oldSecond = list.AddModulCopy(first, pos, FALSE);
    oldSecond->SetIsRedundant(TRUE);
    oldSecond->SetRemark("old second unit");  // marks the object the import must replace
    CModul* oldIo = &AddLine(2, 1101, "OLD");
    filetest::WriteBytes(Path("pair.txt"),
                         Header(';') + "8103;0;0;1;CU-A;0;\r\n8101;0;0;1;CU-B;0;\r\n1101;0;3;1;DI-3;0;\r\n");
    listtest::MainWindowRecorder window;

    ASSERT_EQ(model::ImportStationText(list, nullptr, Path("pair.txt").c_str(), ';', 0), S_OK);
    EXPECT_EQ(Describe(list), (std::vector<std::string>{"8103/0/CU-A", "8103/0/CU-B", "1101/3/DI-3"}));
    EXPECT_EQ(list.GetHead(), first);
    // The old second unit went (the main window was told before it was deleted); the second
    // unit now is the file's, told by its TAG and its flag.
    CModul* second = list.GetAt(list.FindIndex(1));
    EXPECT_EQ(second->GetTagNo(), "CU-B");
    EXPECT_EQ(second->GetRemark(), "");  // a new object, not the marked one
    EXPECT_TRUE(second->IsRedundant());
    EXPECT_EQ(second->GetTyp(), 8103);     // 8101 became its redundant variant
    EXPECT_EQ(first->GetRedundancy(), 0);  // the comm unit's own record sets it again
    EXPECT_EQ(window.DroppedOf(std::vector<CModul*>{first, oldSecond, oldIo}), (std::vector<CObject*>{oldIo, oldSecond}));
}

// A station text whose comm unit record comes twice (a person copied the line): the second is
// the redundant unit, as every later comm unit record is, not a second primary unit that would
// count its load twice and keep the station from being stored.
TEST_F(TextExportTest, ACommUnitRecordTwiceGivesTheRedundantUnit) {
    BuildExportStation();
    const std::string exported = Export(';');
    const size_t unitLine = exported.find("\r\n") + 2;
    const std::string unitRecord = exported.substr(unitLine, exported.find("\r\n", unitLine) + 2 - unitLine);
    ASSERT_TRUE(unitRecord.starts_with("8105;"));
    filetest::WriteBytes(Path("twice.txt"), exported.substr(0, unitLine) + unitRecord + exported.substr(unitLine));
    CModulList target;
    POSITION pos = nullptr;
    target.CreateModul(8105, pos, FALSE);

    ASSERT_EQ(model::ImportStationText(target, nullptr, Path("twice.txt").c_str(), ';', 0), S_OK);
    ASSERT_EQ(target.GetCount(), list.GetCount() + 1);
    const CModul* second = target.GetAt(target.FindIndex(1));
    ASSERT_TRUE(CModulList::IsCommUnit(second));
    EXPECT_FALSE(target.GetHead()->IsRedundant());
    EXPECT_TRUE(second->IsRedundant());
    // Saved and opened again, the station keeps one primary unit.
    ASSERT_TRUE(target.SaveStationFile(Path("twice.rsx").c_str()));
    CModulList reopened;
    ASSERT_TRUE(reopened.LoadStationFile(Path("twice.rsx").c_str(), nullptr));
    EXPECT_TRUE(reopened.GetAt(reopened.FindIndex(1))->IsRedundant());
}

// A redundant Modbus station as the comm unit dialog leaves it: the second unit's address is the
// first unit's with bit 7, both couplers run with odd parity. Its own export of either layout
// comes back whole.
TEST_F(TextExportTest, ARedundantStationsOwnExportIsImported) {
    for (int setting : {0, 1}) {
        SCOPED_TRACE(setting);
        list.DeleteAll();
        CModul0& first = AddLineCommUnit(8107);
        first.SetTagNo("CU-A");
        first.SetRedundant(1);
        first.SetPcBusAddress(5);
        first.GetBkParameter1()->SetParity(3);
        POSITION pos = nullptr;
        auto* second = static_cast<CModul0*>(list.AddModulCopy(&first, pos, FALSE));
        second->SetIsRedundant(TRUE);
        second->SetTagNo("CU-B");
        second->SetPcBusAddress(0x80 | 5);
        AddLine(3, 1101, "DI-3");
        list.SetServiceBusAddress(5);
        const auto exported = Describe(list);
        Export(';', setting * 2);

        list.DeleteAll();
        AddCommUnit(8107)->SetTagNo("OLD-CU");
        AddLine(4, 1102, "OLD-4");
        ASSERT_EQ(model::ImportStationText(list, nullptr, Path("export.txt").c_str(), ';', setting), S_OK);
        EXPECT_EQ(Describe(list), exported);
        auto* firstBack = static_cast<CModul0*>(list.GetHead());
        auto* secondBack = static_cast<CModul0*>(list.GetAt(list.FindIndex(1)));
        EXPECT_EQ(firstBack->GetRedundancy(), 1);
        EXPECT_EQ(firstBack->GetPcBusAddress(), 5);
        EXPECT_TRUE(secondBack->IsRedundant());
        EXPECT_EQ(secondBack->GetPcBusAddress(), 0x80 | 5);
        EXPECT_EQ(list.GetServiceBusAddress(), 5);
        for (CModul0* unit : {firstBack, secondBack}) {
            EXPECT_EQ(unit->GetBkParameter1()->GetParity(), 3);
            EXPECT_EQ(unit->GetBkParameter2()->GetParity(), 3);
        }
    }
}

TEST_F(TextExportTest, ARedundantPairOfOneTypeIsCoupled) {
    CModul0* first = AddCommUnit(8103);
    POSITION pos = nullptr;
    CModul0* second = static_cast<CModul0*>(list.AddModulCopy(first, pos, FALSE));
    second->SetIsRedundant(TRUE);
    first->GetBkParameter1()->SetBusAddress(5);
    first->GetBkParameter1()->SetBaud(3);
    first->GetBkParameter1()->SetParity(1);
    second->GetBkParameter1()->SetBusAddress(6);
    second->GetBkParameter1()->SetBaud(0);

    const BYTE unpaired = first->GetBkParameter2()->GetBusAddress();
    list.CoupleRedundantCommUnits();  // no redundancy: nothing changes
    EXPECT_EQ(first->GetBkParameter2()->GetBusAddress(), unpaired);
    EXPECT_EQ(second->GetBkParameter1()->GetBaud(), 0);

    first->SetRedundant(1);
    list.CoupleRedundantCommUnits();
    EXPECT_EQ(first->GetBkParameter2()->GetStatus(), 1);
    EXPECT_EQ(second->GetBkParameter2()->GetStatus(), 1);
    EXPECT_EQ(first->GetBkParameter2()->GetBusAddress(), 6);
    EXPECT_EQ(second->GetBkParameter2()->GetBusAddress(), 5);
    for (CBkParameter* coupler : {first->GetBkParameter2(), second->GetBkParameter1(), second->GetBkParameter2()}) {
        EXPECT_EQ(coupler->GetBaud(), 3);
        EXPECT_EQ(coupler->GetParity(), 1);
    }

    second->SetTyp(8105);  // a pair of two types stays as it is
    second->GetBkParameter1()->SetBaud(0);
    list.CoupleRedundantCommUnits();
    EXPECT_EQ(second->GetBkParameter1()->GetBaud(), 0);
}

}  // namespace
}  // namespace stationfiletest
