// The frame description: the CSV and XPT files of a station, the rows of the three layouts with
// the "Empty Slot / Dummy" rows, the ident number's forms and the XPT path.
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "model/BkParameter.h"
#include "model/FrameDescription.h"
#include "model/StationFile.h"
#include "model/tests/StationFileTestSupport.h"

namespace stationfiletest {
namespace {

// Cuts at '\n' only, so each line of a CRLF text keeps its '\r', which is why the expected rows
// end in one. A final line end adds no empty entry, and an empty text gives an empty vector, which
// the slot case without modules relies on.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

// Tests fill the inherited `list` first, then either write both files to disk or fetch a single
// layout through Rows. The parameterized fixtures below derive from this class to reuse the two
// helpers.
class FrameDescriptionTest : public StationFileFixture {
protected:
    // Slots 1, 2, 5 and 7 get a module, and the one in slot 2 is two wide. The unit is returned so
    // that a test can still change its parameters before anything is written.
    CModul0& BuildStation() {
        CModul0& unit = AddLineCommUnit(8105);
        unit.GetBkParameter1()->SetDpMode(0xE3);  // global status and command, module status
        unit.GetBkParameter1()->SetDpIdent(0x8101);
        unit.GetBkParameter1()->SetBusAddress(3);
        // SetIo takes the input bytes first, then the output bytes: the (4, 2) of slot 7 shows up
        // as 32 input bits and 16 output bits in the rows.
        AddLine(1, 1101, "A").SetIo(1, 0);
        AddLine(2, 3101, "B").SetIo(2, 0).SetWidth(2);
        AddLine(5, 6101, "C").SetIo(0, 1);
        AddLine(7, 1103, "D").SetIo(4, 2);
        return unit;
    }
    // What CreateFrameDescription writes for the layout, with ';' as separator.
    std::string Rows(int layout, int position = 0, BOOL* result = nullptr) {
        // Opened for reading too, because the rows are read back through the same object that
        // wrote them.
        CModFile file(Path("rows.txt").c_str(), CModFile::modeCreate | CModFile::modeReadWrite, ';');
        const BOOL ok = list.CreateFrameDescription(&file, position, layout);
        if (result != nullptr) *result = ok;
        CString text;
        file.ReadAll(text);
        return text.Str();
    }
};

TEST_F(FrameDescriptionTest, WritesTheGoldenCsvAndXptFiles) {
    BuildStation();
    ASSERT_TRUE(model::WriteFrameDescriptionFiles(list, Path("plant.csv").c_str(), ';'));
    const std::string csv = filetest::ReadBytes(Path("plant.csv"));
    ExpectGolden(csv, "plant.csv");
    ExpectGolden(filetest::ReadBytes(Path("plant.xpt")), "plant.xpt");
    const std::vector<std::string> lines = Lines(csv);
    // Stops the test here if the file is too short, since the indexes below would run past the
    // vector.
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines[2], "Devicetype:;\"Qel/Zun 8103H/DP               \";;Deviceident:;;0x8101;# hex;;;\r");
    // The frame ident is the CSV file's own name without folder and extension.
    EXPECT_EQ(lines[3], "Frameident:;\"plant\";;;;;;;;\r");
}

struct IdentCase {
    int ident;
    // Hex without leading zeros: 0x0710 is written as 0x710, while the GSE name keeps four digits.
    const char* csvIdent;
    // First field of the XPT file's second line: a GSE file name, or a fixed byte text for idents
    // without one, such as 0x1710.
    const char* gsd;
};

class FrameDescriptionIdentTest : public FrameDescriptionTest, public ::testing::WithParamInterface<IdentCase> {};

TEST_P(FrameDescriptionIdentTest, TheIdentNumberNamesTheGsdFile) {
    // Replaces the 0x8101 that BuildStation set, so it has to happen before the files are written.
    BuildStation().GetBkParameter1()->SetDpIdent(GetParam().ident);
    ASSERT_TRUE(model::WriteFrameDescriptionFiles(list, Path("plant.csv").c_str(), ';'));
    EXPECT_EQ(Lines(filetest::ReadBytes(Path("plant.csv")))[2],
              std::string("Devicetype:;\"Qel/Zun 8103H/DP               \";;Deviceident:;;") + GetParam().csvIdent +
                  ";# hex;;;\r");
    // The 3 after the name is the same for every ident and equals the bus address from
    // BuildStation.
    EXPECT_EQ(Lines(filetest::ReadBytes(Path("plant.xpt")))[1], std::string(GetParam().gsd) + ";3;\r");
}

INSTANTIATE_TEST_SUITE_P(Idents, FrameDescriptionIdentTest,
                         ::testing::Values(IdentCase{0x0710, "0x710", "Mirex0710.GSE"},
                                           IdentCase{0x8101, "0x8101", "Mirex8101.GSE"},
                                           IdentCase{0x1710, "0x1710", "0xC0 0x43 0x40"},
                                           IdentCase{0xFFFF, "0x8101", "0xC0 0x43 0x40"}));

struct SlotCase {
    std::vector<std::pair<int, int>> modules;  // slot, width
    std::vector<std::string> rows;             // the rows after the comm unit's
};

class FrameDescriptionSlotTest : public FrameDescriptionTest, public ::testing::WithParamInterface<SlotCase> {};

// Each gap up to the last module is filled, with nothing after it: modules in slots 1 and 4 give
// dummies for 2 and 3. A two-wide module in slot 1 also gets a dummy for slot 2.
TEST_P(FrameDescriptionSlotTest, EmptySlotsGetDummyRows) {
    AddLineCommUnit(8105);
    for (const auto& [slot, width] : GetParam().modules) AddLine(slot, 1101, "").SetWidth(width);
    // The comm unit's DP mode 0xE0 adds no rows of its own.
    EXPECT_EQ(Lines(Rows(2)), GetParam().rows);
}

// A dummy row carries 0x00 where a module's row carries its slot number.
const char* const kDummy = "Empty Slot / Dummy;0x00;\r";

INSTANTIATE_TEST_SUITE_P(
    Slots, FrameDescriptionSlotTest,
    ::testing::Values(SlotCase{{{1, 1}, {4, 1}}, {"1101;0x01;\r", kDummy, kDummy, "1101;0x04;\r"}},
                      SlotCase{{{1, 2}, {3, 1}}, {"1101;0x01;\r", kDummy, "1101;0x03;\r"}},
                      SlotCase{{{1, 1}, {2, 1}, {5, 1}},
                               {"1101;0x01;\r", "1101;0x02;\r", kDummy, kDummy, "1101;0x05;\r"}},
                      SlotCase{{{3, 1}}, {kDummy, kDummy, "1101;0x03;\r"}}, SlotCase{{}, {}}));

TEST_F(FrameDescriptionTest, InputAndOutputRowsFollowEachOther) {
    BuildStation();
    // A redundant second comm unit adds no rows and no bytes.
    auto* second = new CModul0(FALSE);
    second->SetTyp(8105);
    second->SetIsRedundant(TRUE);
    list.InsertAfter(list.GetHeadPosition(), second);
    // From position 0 the five rows ahead take 8 bytes, so DI_1 starts at 8, DI_2 at 8 + 1 = 9 and
    // DI_7 at 9 + 2 = 11. Slot 5 has no inputs and gets no row.
    const std::vector<std::string> input = Lines(Rows(0));
    ASSERT_EQ(input.size(), 8u);
    EXPECT_EQ(std::vector<std::string>(input.begin() + 5, input.end()),
              (std::vector<std::string>{"DI_1;READ-B;8;0;8;\r", "DI_2;READ-B;9;0;16;\r", "DI_7;READ-B;11;0;32;\r"}));
    // Here counting starts at 10 and two rows come first, so DO_5 lands on 12 and DO_7 on 12 + 1 =
    // 13.
    const std::vector<std::string> output = Lines(Rows(1, 10));
    ASSERT_EQ(output.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(output.begin() + 2, output.end()),
              (std::vector<std::string>{"DO_5;WRITE-B;12;0;8;\r", "DO_7;WRITE-B;13;0;16;\r"}));
}

TEST_F(FrameDescriptionTest, OtherLayoutsWriteNothing) {
    BuildStation();
    for (int layout : {-1, 3}) {
        // Starts as TRUE so that the check below can pass only through the value the call
        // returned.
        BOOL ok = TRUE;
        EXPECT_EQ(Rows(layout, 0, &ok), "");
        EXPECT_FALSE(ok);
    }
}

// Only the last dot behind the last slash or backslash starts an extension: "plant.a.csv" keeps
// its ".a", and the dot in "data.v2" is left alone.
TEST_F(FrameDescriptionTest, TheXptFileLiesBesideTheCsvFile) {
    EXPECT_EQ(model::ReplacePathExtension("/data/plant.csv", ".xpt"), "/data/plant.xpt");
    EXPECT_EQ(model::ReplacePathExtension("/data/plant", ".xpt"), "/data/plant.xpt");
    EXPECT_EQ(model::ReplacePathExtension("/data.v2/plant", ".xpt"), "/data.v2/plant.xpt");
    EXPECT_EQ(model::ReplacePathExtension("C:\\data.v2\\plant.a.csv", ".xpt"), "C:\\data.v2\\plant.a.xpt");

    BuildStation();
    // The dot in the folder name would mislead a search over the whole path. The CSV name has no
    // extension and must be used as given.
    std::filesystem::create_directory(Path("out.v2"));
    ASSERT_TRUE(model::WriteFrameDescriptionFiles(list, Path("out.v2/plant").c_str(), '\t'));
    EXPECT_TRUE(std::filesystem::exists(Path("out.v2/plant")));
    EXPECT_TRUE(std::filesystem::exists(Path("out.v2/plant.xpt")));
    EXPECT_EQ(Lines(filetest::ReadBytes(Path("out.v2/plant")))[3], "Frameident:\t\"plant\"\t\t\t\t\t\t\t\t\r");
}

// Reported by the return value, and before the CSV file is created, so no empty file stays behind.
TEST_F(FrameDescriptionTest, AStationWithoutCommUnitHasNoDescription) {
    AddLine(1, 1101, "A");
    EXPECT_FALSE(model::WriteFrameDescriptionFiles(list, Path("plant.csv").c_str(), ';'));
    EXPECT_FALSE(std::filesystem::exists(Path("plant.csv")));
}

// Unlike the missing comm unit, a failed open is an exception. The folder is not created on the
// way.
TEST_F(FrameDescriptionTest, AFileThatCannotBeWrittenThrows) {
    BuildStation();
    EXPECT_THROW(model::WriteFrameDescriptionFiles(list, Path("missing/plant.csv").c_str(), ';'), model::FileException);
}

}  // namespace
}  // namespace stationfiletest
