// The station file (save, load, the refusals of a bad file), the definition file and the
// project file.
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "model/MirexFileKinds.h"
#include "model/Station.h"
#include "model/StationFile.h"
#include "model/tests/StationFileTestSupport.h"
#include "testing/Unprivileged.h"

namespace stationfiletest {
namespace {

using namespace std::string_literals;

const char* const kErrorInFile = "Error detected in the file.\nLoading will be interrupted !";
// A whole module file of a stand-in 1101: every key its module writes.
const char* const kWholeM11 =
    "[Switch Amplifier, Ex, 2 Ch ]\r\nDevice=1101\r\nSlot=1\r\nActive=1\r\nTagNo=TI-101\r\nRemark=\r\n"
    "Runswap Status Delete=0\r\nRunswap Status Insert=0\r\nMap Offset Out=0\r\nMap Offset In=0\r\nFamily Value=0\r\n";

// The lines of a CR LF file as configparser reports them (keys and values without outer blanks).
std::string ConfigParserView(const std::string& bytes) {
    std::string out;
    std::istringstream in(bytes);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const size_t eq = line.find('=');
        if (line.empty() || line[0] == '[' || eq == std::string::npos) {
            out += line + "\n";
            continue;
        }
        std::string value = line.substr(eq + 1);
        value.erase(0, value.find_first_not_of(' '));
        value.erase(value.find_last_not_of(' ') + 1);
        std::string key = line.substr(0, eq);
        key.erase(key.find_last_not_of(' ') + 1);
        out += key + "=" + value + "\n";
    }
    return out;
}

class StationFileTest : public StationFileFixture {
protected:
    // A Qel PROFIBUS station in both firmware modes with four modules, one of them two slots
    // wide, texts with '=', blanks and a key name in them.
    void BuildStation() {
        CModul0* unit = AddCommUnit(8105);
        unit->SetTagNo("CU-01");
        unit->SetPcBusAddress(7);
        unit->SetPowerSupplyType(2);
        unit->SetFirmwareVersion("6.10");
        unit->SetPicVersion("1.2");
        list.SetServiceBusAddress(7);
        list.SetFw5Mode(TRUE);
        list.SetAppModeBit9(TRUE);
        AddLine(1, 1101, "TI-101", 5).SetRemark("Level = high; see TagNo. K2");
        list.GetTail()->SetActive(FALSE);
        AddLine(2, 3101, "PT 201", 7).SetWidth(2);
        AddLine(5, 1103, "FQ-5", -3);
        AddLine(7, 6101, "");
    }
    std::string Saved(CModulList& station, const std::string& name) {
        EXPECT_TRUE(station.SaveStationFile(Path(name).c_str()));
        return filetest::ReadBytes(Path(name));
    }
    // A station with a comm unit and one module, marked saved, to load bad files into.
    static void BuildStationInto(CModulList& station) {
        POSITION pos = nullptr;
        station.CreateModul(8105, pos, FALSE);
        station.CreateModul(1101, pos, FALSE)->SetSlot(3);
        station.GetTail()->SetTagNo("KEEP");
        station.ClearUnsavedFlags();
    }
    void BuildSmallStation() {
        AddCommUnit(8105);
        AddLine(3, 1101, "KEEP");
        list.ClearUnsavedFlags();
    }
};

TEST_F(StationFileTest, SavesTheGoldenFileAndReadsItBackEqual) {
    BuildStation();
    const std::string bytes = Saved(list, "station.rsx");
    ExpectGolden(bytes, "station.rsx");
    EXPECT_EQ(list.GetFileName(), "station");
    EXPECT_FALSE(list.IsModified());

    CModulList loaded;
    loaded.SetFw5Mode(TRUE);
    loaded.SetAppModeBit9(TRUE);
    ASSERT_TRUE(loaded.LoadStationFile(Path("station.rsx").c_str(), nullptr));
    EXPECT_EQ(Describe(loaded), Describe(list));
    EXPECT_EQ(loaded.GetFileName(), "station");
    EXPECT_TRUE(loaded.IsFw5Mode());
    EXPECT_TRUE(loaded.IsFw6Mode());
    // The station's address is its comm unit's (whose own keys carry it).
    EXPECT_EQ(loaded.GetServiceBusAddress(), loaded.GetCommUnit()->GetPcBusAddress());
    EXPECT_FALSE(loaded.IsModified());
    ASSERT_NE(loaded.GetCommUnit(), nullptr);
    EXPECT_EQ(loaded.GetCommUnit()->GetPowerSupplyType(), 2);
    POSITION pos = loaded.FindIndex(1);
    const auto* first = dynamic_cast<const CStandInModul*>(loaded.GetAt(pos));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetRemark(), "Level = high; see TagNo. K2");
    EXPECT_EQ(first->value, 5);
    EXPECT_EQ(static_cast<const CStandInModul*>(loaded.GetAt(loaded.FindIndex(3)))->value, -3);
    // What was read is what was written; the version texts are the device's and not read.
    loaded.GetHead()->SetFirmwareVersion("6.10");
    loaded.GetHead()->SetPicVersion("1.2");
    EXPECT_EQ(Saved(loaded, "again.rsx"), bytes);
}

TEST_F(StationFileTest, ConfigParserFindsEverySectionAndKey) {
    QZ_REQUIRE_PYTHON();
    BuildStation();
    const std::string bytes = Saved(list, "station.rsx");
    const filetest::PythonResult result = filetest::RunPython(dir, kConfigParserScript, {Path("station.rsx")});
    ASSERT_EQ(result.status, 0) << result.output;
    EXPECT_EQ(result.output, ConfigParserView(bytes));
    EXPECT_NE(result.output.find("[MODUL5]\nDevice=6101\n"), std::string::npos) << result.output;
}

TEST_F(StationFileTest, AFileWithLfLineEndsLoads) {
    BuildStation();
    std::string bytes = Saved(list, "station.rsx");
    std::string lf;
    for (char c : bytes)
        if (c != '\r') lf += c;
    filetest::WriteBytes(Path("lf.rsx"), lf);

    CModulList loaded;
    ASSERT_TRUE(loaded.LoadStationFile(Path("lf.rsx").c_str(), nullptr));
    EXPECT_EQ(Describe(loaded), Describe(list));
    loaded.GetHead()->SetFirmwareVersion("6.10");
    loaded.GetHead()->SetPicVersion("1.2");
    EXPECT_EQ(Saved(loaded, "again.rsx"), bytes);
}

TEST_F(StationFileTest, LineBreaksInATagCannotAddSectionsOrKeys) {
    QZ_REQUIRE_PYTHON();
    BuildStation();
    AddLine(9, 1101, "\r\n[MODUL9]\r\nDevice=1101");
    const std::string bytes = Saved(list, "station.rsx");
    EXPECT_EQ(bytes.find("\n[MODUL9]"), std::string::npos);
    EXPECT_NE(bytes.find("\r\nTagNo= [MODUL9] Device=1101\r\n"), std::string::npos);

    const filetest::PythonResult result = filetest::RunPython(dir, kConfigParserScript, {Path("station.rsx")});
    ASSERT_EQ(result.status, 0) << result.output;
    EXPECT_EQ(result.output, ConfigParserView(bytes));
    EXPECT_EQ(result.output.find("[MODUL9]\n"), std::string::npos);

    CModulList loaded;
    ASSERT_TRUE(loaded.LoadStationFile(Path("station.rsx").c_str(), nullptr));
    EXPECT_EQ(loaded.GetCount(), list.GetCount());
    EXPECT_EQ(loaded.GetTail()->GetTagNo(), " [MODUL9] Device=1101");
}

// A file the station refuses leaves it as it was: same module objects, same flags. The one
// message names the file and, where the refusal has one, the place in it.
struct BadFile {
    const char* what;
    std::string text;  // may hold NUL bytes
    const char* place = "";
};

class StationFileRefusalTest : public StationFileTest, public ::testing::WithParamInterface<BadFile> {};

TEST_P(StationFileRefusalTest, LeavesTheStationUnchanged) {
    // Type 3101 builds a module two slots wide.
    model::ModulClassOps ops = model::MakeModulClassOps<CStandInModul>();
    ops.create = []() -> CModul* { return &(new CStandInModul(model::ModulClass::TransmitterA))->SetWidth(2); };
    model::RegisterModulClass(model::ModulClass::TransmitterA, ops);
    BuildSmallStation();
    const auto before = Objects(list);
    const auto described = Describe(list);
    filetest::WriteBytes(Path("bad.rsx"), GetParam().text);

    boxes.Answer(IDOK);
    EXPECT_FALSE(list.LoadStationFile(Path("bad.rsx").c_str(), nullptr));
    ASSERT_EQ(boxes.Count(), 1u);
    const std::string place = *GetParam().place != '\0' ? std::string(", ") + GetParam().place : "";
    EXPECT_EQ(boxes.Last().text, kErrorInFile + ("\n" + Path("bad.rsx") + place));
    EXPECT_EQ(boxes.Last().caption.value_or(""), "! Attention !");
    EXPECT_EQ(Objects(list), before);
    EXPECT_EQ(Describe(list), described);
    EXPECT_FALSE(list.IsModified());
    EXPECT_TRUE(list.GetFileName().IsEmpty());
}

#define QZ_INFO(count) "[INFORMATION]\r\nNumber of Modules=" count "\r\n"
// The station section with every key the program writes there (a file written whole by it).
#define QZ_WHOLE_INFO(count)                                                                             \
    QZ_INFO(count) "App.-Modes=768\r\nZun Remote I/O=0\r\nRedundancy=0\r\nZun-PowerSupply=0\r\nFile version=S6.8\r\n" \
                   "Firmware version=\r\nPIC version=\r\n"
#define QZ_UNIT(n) "[MODUL" #n "]\r\nDevice=8105\r\nSlot=0\r\nBackplane Type=2\r\n"
#define QZ_MODUL(n, code, slot) "[MODUL" #n "]\r\nDevice=" #code "\r\nSlot=" #slot "\r\n"
// A file's last section holds every key its module writes (with fewer it is cut short).
#define QZ_LAST(n, code, slot)                                                                        \
    QZ_MODUL(n, code, slot)                                                                           \
    "Active=1\r\nTagNo=\r\nRemark=\r\nRunswap Status Delete=0\r\nRunswap Status Insert=0\r\nMap Offset " \
    "Out=0\r\nMap Offset In=0\r\nFamily Value=0\r\n"
#define QZ_LAST_UNIT(n)                                                                               \
    QZ_UNIT(n)                                                                                        \
    "Is redundant=0\r\nZun-Power-Supply=2\r\nPowerCode=63\r\nT-Class=0\r\nAlarm=0\r\nTagNo=\r\n"        \
    "Project Name= \r\nMap Offset Out=65\r\nMap Offset In=65\r\nCable=\r\nDevice Description=Qel Comm. " \
    "Module PROFIBUS\r\nStatus FBC1 =1\r\nStatus FBC2=1\r\nPC-Bus Address=7\r\nFBC1-Bus Address=126\r\n"  \
    "FBC2-Bus Address=126\r\nBus Time Out=2000\r\nBus Time Red=1000\r\nPB Add. Bus Check=0\r\nPC-Baud=4\r\n" \
    "FBC1-Baud=4\r\nFBC2-Baud=4\r\nPC-Parity=0\r\nFBC1-Parity=0\r\nFBC2-Parity=0\r\nFBC1-IP-Adr=0.0.0.0\r\n" \
    "Bus=2\r\nPB Mode=0\r\nMin FW revision=0\r\nFW spec functions=0\r\nPB-DP Mode=224\r\nDP-Diag=0\r\n"   \
    "PB Diagnosis Modul Offset=0\r\nPB Additional Modul Diagnosis=0\r\nPB-DP ID=1710\r\n"                 \
    "PB-DP I/O scaling fact=32768\r\nPB-DP I/O offset=0\r\nPB-DP Output scaling fact=32768\r\n"           \
    "PB-DP Output offset=0\r\nSPS Input Offset Integer=0\r\nSPS Input Length Integer=0\r\n"              \
    "SPS Output Offset Integer=0\r\nSPS Output Length Integer=0\r\nDP-Indication Count=2\r\n"            \
    "DP-Indication Size=100\r\nDP-MaxSAP=63\r\nDP-MinTSDR  9.6k=55\r\nDP-MinTSDR  19.2k=55\r\n"          \
    "DP-MinTSDR  93.75k=55\r\nDP-MinTSDR  187.5k=55\r\nDP-MinTSDR  500k=55\r\nDP-MinTSDR  1.5M=55\r\n"     \
    "DP-MinTSDR  3M=55\r\nDP-MinTSDR  6M=55\r\nDP-MinTSDR  12M=55\r\nDP-MinTSDR  IEC=55\r\n"              \
    "Runswap Timeout Output=10\r\nRunswap Timeout Param=20\r\nScreen=6\r\n"

INSTANTIATE_TEST_SUITE_P(
    BadFiles, StationFileRefusalTest,
    ::testing::Values(BadFile{"NoCount", "[INFORMATION]\r\nApp.-Modes=0\r\n" QZ_UNIT(1), "key \"Number of Modules\" is missing"},
                      BadFile{"ZeroCount", QZ_INFO("0") QZ_UNIT(1), "key \"Number of Modules\" holds \"0\", no module count from 1 to 50"},
                      BadFile{"NegativeCount", QZ_INFO("-1") QZ_UNIT(1), "key \"Number of Modules\" holds \"-1\", no module count from 1 to 50"},
                      BadFile{"TooManyModules", QZ_INFO("51") QZ_UNIT(1), "key \"Number of Modules\" holds \"51\", no module count from 1 to 50"},
                      BadFile{"NotANumber", QZ_INFO("many") QZ_UNIT(1), "key \"Number of Modules\" holds \"many\", no module count from 1 to 50"},
                      BadFile{"UnknownCodeInTheMiddle",
                              QZ_INFO("3") QZ_UNIT(1) QZ_MODUL(2, 9999, 1) QZ_LAST(3, 1101, 2),
                              "section MODUL2: no module for type code 9999"},
                      BadFile{"FirstIsNoCommUnit", QZ_INFO("2") QZ_UNIT(2) QZ_LAST(1, 1101, 1),
                              "section MODUL1: the first module is no comm unit"},
                      BadFile{"FirstHasNoDevice", QZ_INFO("2") "[MODUL1]\r\nSlot=0\r\n" QZ_LAST(2, 1101, 1),
                              "section MODUL2: the first module is no comm unit"},
                      BadFile{"ThreeCommUnits", QZ_INFO("3") QZ_UNIT(1) QZ_UNIT(2) "Is redundant=1\r\n" QZ_LAST_UNIT(3),
                              "section MODUL3: comm unit 8105 behind the modules (position 3)"},
                      // Two primary units would both count their load and claim the station.
                      BadFile{"TwoPrimaryCommUnits", QZ_INFO("2") QZ_UNIT(1) QZ_LAST_UNIT(2),
                              "section MODUL2: a second comm unit 8105, not marked as the redundant unit"},
                      BadFile{"CommUnitBehindModules", QZ_INFO("3") QZ_UNIT(1) QZ_MODUL(2, 1101, 1) QZ_LAST_UNIT(3),
                              "section MODUL3: comm unit 8105 behind the modules (position 3)"},
                      BadFile{"ModulInSlotZero", QZ_INFO("2") QZ_UNIT(1) QZ_LAST(2, 1101, 0),
                              "section MODUL2: module 1101 in slot 0, outside the slots 1 to 48"},
                      BadFile{"ModulBehindTheLastSlot", QZ_INFO("2") QZ_UNIT(1) QZ_LAST(2, 1101, 49),
                              "section MODUL2: key \"Slot\" holds \"49\", no slot from 0 to 48"},
                      BadFile{"NegativeSlot", QZ_INFO("2") QZ_UNIT(1) QZ_LAST(2, 1101, -2),
                              "section MODUL2: key \"Slot\" holds \"-2\", no slot from 0 to 48"},
                      BadFile{"SlotNinetyNine", QZ_INFO("2") QZ_UNIT(1) QZ_LAST(2, 1101, 99),
                              "section MODUL2: key \"Slot\" holds \"99\", no slot from 0 to 48"},
                      BadFile{"SlotBeyondTheIntRange", QZ_INFO("2") QZ_UNIT(1) QZ_LAST(2, 1101, 4294967302),
                              "section MODUL2: key \"Slot\" holds \"4294967302\", no slot from 0 to 48"},
                      BadFile{"SlotThatIsNoNumber", QZ_INFO("2") QZ_UNIT(1) QZ_LAST(2, 1101, 3x),
                              "section MODUL2: key \"Slot\" holds \"3x\", no slot from 0 to 48"},
                      // A type code that is no number would leave its module out without a word.
                      BadFile{"TypeCodeThatIsNoNumber", QZ_INFO("3") QZ_UNIT(1) QZ_MODUL(2, abc, 1) QZ_LAST(3, 1101, 2),
                              "section MODUL2: key \"Device\" holds \"abc\", no type code"},
                      // Two modules in one slot: the later section is named with the slot.
                      BadFile{"TwoModulesInOneSlot",
                              QZ_INFO("4") QZ_UNIT(1) QZ_MODUL(2, 1101, 3) QZ_MODUL(3, 1102, 4) QZ_LAST(4, 1103, 3),
                              "slot 3 (section MODUL4): module 1103 in slot 3 fills slot 3, which the module at position 2 fills"},
                      BadFile{"TwoSlotModulOverlapsTheNext",
                              QZ_INFO("3") QZ_UNIT(1) QZ_MODUL(2, 3101, 4) QZ_LAST(3, 1101, 5),
                              "slot 5 (section MODUL3): module 1101 in slot 5 fills slot 5, which the module at position 2 fills"},
                      BadFile{"TwoSlotModulOverlapsTheOneBefore",
                              QZ_INFO("3") QZ_UNIT(1) QZ_MODUL(2, 1101, 5) QZ_LAST(3, 3101, 4),
                              "slot 5 (section MODUL3): module 3101 in slot 4 fills slot 5, which the module at position 2 fills"},
                      BadFile{"TwoSlotModulsOverlap",
                              QZ_INFO("3") QZ_UNIT(1) QZ_MODUL(2, 3101, 6) QZ_LAST(3, 3101, 5),
                              "slot 6 (section MODUL3): module 3101 in slot 5 fills slot 6, which the module at position 2 fills"},
                      // A file cut short names where it ends and what is missing behind.
                      BadFile{"CutAtTheEndOfASection", QZ_INFO("3") QZ_UNIT(1) QZ_MODUL(2, 1101, 1),
                              "cut short: section MODUL3 is missing"},
                      BadFile{"CutInsideASection",
                              QZ_INFO("5") QZ_UNIT(1) QZ_MODUL(2, 1101, 1) "[MODUL3]\r\nDevice=1102\r\nSl",
                              "cut short in section MODUL3: sections MODUL4 to MODUL5 are missing"},
                      BadFile{"CutInsideAValueOfTheLastSection",
                              QZ_INFO("2") QZ_UNIT(1) "[MODUL2]\r\nDevice=1101\r\nSlot=1",
                              "cut short in section MODUL2"},
                      BadFile{"CutInsideTheInformation", "[INFORMATION]\r\nNumber of Modules=2\r\nApp.-Mo",
                              "cut short: sections MODUL1 to MODUL2 are missing"},
                      BadFile{"CutBetweenTheInformationAndTheModules", QZ_INFO("2"),
                              "cut short: sections MODUL1 to MODUL2 are missing"},
                      // Data that would go without a word: a value ending at a NUL byte (and saved
                      // so), a module whose header a NUL byte breaks, a section's second copy, a
                      // module section behind the count.
                      BadFile{"NulInAValue", QZ_INFO("2") QZ_UNIT(1) "[MODUL2]\r\nDevice=1101\r\nSlot=1\r\nTagNo=AB\0CD\r\n"s,
                              "line 10 (section MODUL2) holds a NUL byte"},
                      BadFile{"NulInAHeader", QZ_INFO("3") QZ_UNIT(1) "[MOD\0UL2]\r\nDevice=1101\r\nSlot=1\r\n"s QZ_MODUL(3, 1102, 2),
                              "line 7 (a section's header) holds a NUL byte"},
                      BadFile{"ASectionTwice",
                              QZ_INFO("3") QZ_UNIT(1) QZ_MODUL(2, 1101, 1) QZ_MODUL(3, 1102, 2) QZ_MODUL(2, 1103, 3),
                              "section MODUL2 comes twice, in line 7 and line 13"},
                      BadFile{"TheInformationTwice", QZ_INFO("2") QZ_UNIT(1) QZ_MODUL(2, 1101, 1) QZ_INFO("1"),
                              "section INFORMATION comes twice, in line 1 and line 10"},
                      BadFile{"AModulSectionBehindTheCount", QZ_INFO("2") QZ_UNIT(1) QZ_MODUL(2, 1101, 1) QZ_MODUL(3, 1102, 2),
                              "section MODUL3, beyond the 2 modules of \"Number of Modules\""},
                      // Cut at a line end inside the last section, with a module section behind
                      // it that no writer puts there.
                      BadFile{"CutFollowedByAnEarlierSection",
                              QZ_WHOLE_INFO("3") QZ_UNIT(1) QZ_MODUL(3, 1101, 2) "Active=1\r\n" QZ_LAST(2, 1102, 1),
                              "cut short in section MODUL3: section MODUL2 stands behind it"},
                      // Cut at a line end right after the last section's header: every writer
                      // writes "Device" first.
                      BadFile{"CutRightAfterTheLastHeader", QZ_WHOLE_INFO("2") QZ_UNIT(1) "[MODUL2]\r\n",
                              "cut short in section MODUL2: key \"Device\" is missing"},
                      BadFile{"CutRightAfterTheInformationHeader", "[INFORMATION]\r\n",
                              "cut short in section INFORMATION: key \"Number of Modules\" and 7 more are missing"},
                      // The module sections in another order, the comm unit's last in the text.
                      BadFile{"CutRightAfterTheHeaderLastInTheText", QZ_WHOLE_INFO("2") QZ_LAST(2, 1101, 1) "[MODUL1]\r\n",
                              "cut short in section MODUL1: key \"Device\" is missing"},
                      BadFile{"CutInsideTheLineLastInTheText", QZ_WHOLE_INFO("2") QZ_LAST(2, 1101, 1) "[MODUL1]\r\nDevice=8105\r\nSl",
                              "cut short in section MODUL1"},
                      // Names the reader does not take (lower case) with the text going on behind:
                      // not cut there, but the count's last module is not in it.
                      BadFile{"LastSectionInLowerCase", QZ_INFO("3") QZ_UNIT(1) QZ_MODUL(2, 1101, 1) "[modul3]\r\nDevice=1102\r\nSlot=2\r\n",
                              "section MODUL3 is missing"},
                      BadFile{"LastSectionsKeysInLowerCase", QZ_INFO("2") QZ_UNIT(1) "[MODUL2]\r\ndevice=1101\r\nslot=1\r\n",
                              "section MODUL2: key \"Device\" is missing"},
                      // What hides sections or keys, or takes the first of two.
                      BadFile{"CrLineEnds", "[INFORMATION]\rNumber of Modules=2\r[MODUL1]\rDevice=8105\r",
                              "line 1 (a section's header) ends with a CR byte alone, not with CR LF"},
                      BadFile{"ACrAloneAmongCrLf", QZ_INFO("2") QZ_UNIT(1) "[MODUL2]\r\nDevice=1101\rSlot=1\r\n",
                              "line 8 (section MODUL2) ends with a CR byte alone, not with CR LF"},
                      BadFile{"AByteOrderMark", "\xEF\xBB\xBF" QZ_INFO("2") QZ_UNIT(1) QZ_LAST(2, 1101, 1),
                              "line 1 begins with a UTF-8 byte-order mark (bytes EF BB BF)"},
                      BadFile{"AKeyTwice", QZ_INFO("2") QZ_UNIT(1) QZ_MODUL(2, 1101, 1) "Slot=2\r\n",
                              "key \"Slot\" comes twice in section MODUL2, in line 9 and line 10"},
                      BadFile{"NulFirst", "\0"s QZ_INFO("2") QZ_UNIT(1) QZ_LAST(2, 1101, 1), "line 1 holds a NUL byte"},
                      BadFile{"NulLast", QZ_INFO("2") QZ_UNIT(1) QZ_LAST(2, 1101, 1) "\0"s,
                              "line 18 (section MODUL2) holds a NUL byte"}),
    [](const ::testing::TestParamInfo<BadFile>& info) { return std::string(info.param.what); });

// ---- what a cut at a line end leaves, against honest files ----------------------------------

const char* const kMaybeCut =
    "The file may have been cut short at a line end. What it holds is loaded; these keys take their defaults:\n";
const std::string kLeftOut =
    "Not every module section of the file holds a module. What it holds is loaded; these sections are left out:\n";

// The text without the lines of `keys` in the section `section`.
std::string WithoutKeys(const std::string& text, const std::string& section, const std::vector<std::string>& keys) {
    std::string out;
    bool inside = false;
    for (size_t line = 0; line < text.size();) {
        const size_t next = std::min(text.find('\n', line), text.size() - 1) + 1;
        const std::string content = text.substr(line, next - line);
        if (content[0] == '[') inside = content.starts_with("[" + section + "]");
        bool drop = false;
        for (const std::string& key : keys) drop = drop || (inside && content.starts_with(key + "="));
        if (!drop) out += content;
        line = next;
    }
    return out;
}

// The text with the section `section` moved behind all others.
std::string SectionMovedToTheEnd(const std::string& text, const std::string& section) {
    const size_t begin = text.find("[" + section + "]");
    const size_t end = std::min(text.find("\n[", begin), text.size() - 1) + 1;
    return text.substr(0, begin) + text.substr(end) + text.substr(begin, end - begin);
}

// Files as other writers write them: the original program (no Runswap time-outs in the comm
// unit's section), an older version (modules with their common keys only), a later one (keys
// appended), a person (a key taken out of the middle). Each loads; a last section that ends
// where this writer goes on is told, since a cut at a line end looks the same.
class HonestStationFileTest : public StationFileTest {
protected:
    // Loads the file into a new station: its modules, and the one message when one is expected.
    std::vector<std::string> Load(const std::string& text, const std::string& told = "") {
        filetest::WriteBytes(Path("honest.rsx"), text);
        if (!told.empty()) boxes.Answer(IDOK);
        const size_t before = boxes.Count();
        CModulList loaded;
        EXPECT_TRUE(loaded.LoadStationFile(Path("honest.rsx").c_str(), nullptr));
        if (told.empty()) {
            EXPECT_EQ(boxes.Count(), before);
        } else {
            EXPECT_EQ(boxes.Count(), before + 1);
            EXPECT_EQ(boxes.Last().text, kMaybeCut + Path("honest.rsx") + ", " + told);
            EXPECT_EQ(boxes.Last().type & MB_ICONMASK, UINT(MB_ICONWARNING));
        }
        return Describe(loaded);
    }
};

// The original program's station of a comm unit alone, for every comm unit of both lines.
TEST_F(HonestStationFileTest, TheOriginalsCommUnitStationLoads) {
    for (const auto& [code, zun] : {std::pair{8101, FALSE}, {8102, FALSE}, {8103, FALSE}, {8104, FALSE}, {8105, FALSE},
                                    {8107, FALSE}, {8201, TRUE}, {8202, TRUE}, {8203, TRUE}, {8204, TRUE},
                                    {8205, TRUE}, {8207, TRUE}}) {
        SCOPED_TRACE(code);
        CModulList station;
        POSITION pos = nullptr;
        ASSERT_NE(station.CreateModul(code, pos, zun), nullptr);
        const std::string saved = Saved(station, "unit.rsx");
        const std::string original =
            WithoutKeys(saved, "MODUL1", {"Runswap Timeout Output", "Runswap Timeout Param"});
        ASSERT_LT(original.size(), saved.size());
        EXPECT_EQ(Load(original), Describe(station));
    }
}

TEST_F(HonestStationFileTest, OlderLaterAndEditedFilesLoad) {
    BuildStation();
    const std::string saved = Saved(list, "station.rsx");
    const std::vector<std::string> modules = Describe(list);
    // A key taken out of the middle of the last section, or of any other.
    EXPECT_EQ(Load(WithoutKeys(saved, "MODUL5", {"Runswap Status Delete"})), modules);
    EXPECT_EQ(Load(WithoutKeys(saved, "MODUL2", {"Remark", "Map Offset In"})), modules);
    // Keys of a later writer behind the last section's, and a section of its own behind them.
    EXPECT_EQ(Load(saved + "Later Key=7\r\n"), modules);
    EXPECT_EQ(Load(saved + "Later Key=7\r\n[Notes]\r\nText=kept\r\n"), modules);
    // The modules with their common keys only (what the writer wrote before the family keys):
    // the same gaps load in every section; the last one's may be a cut and is told.
    const std::string common = WithoutKeys(WithoutKeys(saved, "MODUL2", {"Family Value"}), "MODUL5", {"Family Value"});
    EXPECT_EQ(Load(common, "section MODUL5: \"Family Value\""), modules);
    // The module sections in another order (a cut of it: EveryCutAtALineEndIsRefusedOrTold).
    EXPECT_EQ(Load(SectionMovedToTheEnd(saved, "MODUL1")), modules);
    // A blank behind a header's "]" is trimmed, as every reader of these files trims it.
    std::string blank = saved;
    blank.replace(blank.find("[MODUL3]\r\n"), 10, "[MODUL3] \r\n");
    EXPECT_EQ(Load(blank), modules);
}

TEST_F(HonestStationFileTest, TheGoldenFileLoads) {
    CModulList station;
    station.SetFw5Mode(TRUE);
    station.SetAppModeBit9(TRUE);
    ASSERT_TRUE(station.LoadStationFile(GoldenPath("station.rsx").c_str(), nullptr));
    EXPECT_EQ(station.GetCount(), 5);
}

// Every cut of a saved station at a line end, alone or with a section behind it that a reader
// passes over, also of a station whose sections stand in another order: refused naming the
// place, or loaded and told; never loaded without a word.
TEST_F(StationFileTest, EveryCutAtALineEndIsRefusedOrTold) {
    BuildStation();
    const std::string whole = Saved(list, "station.rsx");
    CModulList small;
    BuildStationInto(small);
    const auto before = Describe(small);
    int refused = 0;
    int told = 0;
    // As saved, and with a module's section moved behind the others (an order that loads): a
    // cut before it leaves its module out, and that is told.
    // The station section moved there too: a cut inside it is refused, one before it lost it.
    for (const std::string& saved :
         {whole, SectionMovedToTheEnd(whole, "MODUL2"), SectionMovedToTheEnd(whole, "INFORMATION")})
        for (size_t end = saved.find('\n'); end + 1 < saved.size(); end = saved.find('\n', end + 1)) {
            for (const char* behind : {"", "[Notes]\r\nText=x\r\n", "[MODUL0]\r\nDevice=0\r\n"}) {
                const std::string cut = saved.substr(0, end + 1) + behind;
                SCOPED_TRACE(cut);
                filetest::WriteBytes(Path("cut.rsx"), cut);
                boxes.Answer(IDOK);
                const size_t shown = boxes.Count();
                CModulList loaded;
                BuildStationInto(loaded);
                if (loaded.LoadStationFile(Path("cut.rsx").c_str(), nullptr)) {
                    ++told;
                    // A cut that took the moved section whole tells that too, in the same box.
                    ASSERT_EQ(boxes.Count(), shown + 1);
                    EXPECT_TRUE(boxes.Last().text.View().starts_with(kMaybeCut) ||
                                boxes.Last().text.View().starts_with(kLeftOut + Path("cut.rsx") + ", section MODUL2 is missing"))
                        << boxes.Last().text;
                } else {
                    ++refused;
                    ASSERT_EQ(boxes.Count(), shown + 1);
                    EXPECT_TRUE(boxes.Last().text.View().starts_with(kErrorInFile + ("\n" + Path("cut.rsx") + ", ")))
                        << boxes.Last().text;
                    EXPECT_EQ(Describe(loaded), before);
                }
            }
        }
    EXPECT_GT(told, 0);
    EXPECT_GT(refused, 0);
}

// The station section moved behind the module sections (an order that loads whole), cut at the
// line end behind each of its keys but the last, as saved, with LF line ends, with blank lines
// and with a section the reader does not take behind the cut: refused naming the first key the cut took, for a Qel station in both firmware
// modes, a Zun station whose comm unit has power supply 1, a redundant pair and a Zun file of
// the older writer ("FieldBus"). Loaded, the station's modes, redundancy and power supply would
// have become 0, the comm unit's own power supply with them. Whole, each loads them.
TEST_F(StationFileTest, AStationSectionLastInTheTextCutAtALineEndIsRefused) {
    BuildStation();
    CModulList zun;
    CModulList pair;
    {
        POSITION pos = nullptr;
        static_cast<CModul0*>(zun.CreateModul(8205, pos, TRUE))->SetPowerSupplyType(1);
        zun.CreateModul(1101, pos, TRUE)->SetSlot(2);
        pos = nullptr;
        auto* first = static_cast<CModul0*>(pair.CreateModul(8103, pos, FALSE));
        first->SetRedundant(1);
        pair.AddModulCopy(first, pos, FALSE)->SetIsRedundant(TRUE);
        pair.CreateModul(1101, pos, FALSE)->SetSlot(3);
    }
    const std::string zunText = SectionMovedToTheEnd(Saved(zun, "zun.rsx"), "INFORMATION");
    std::string older = zunText;
    older.replace(older.find("Zun Remote I/O="), 14, "FieldBus");
    const struct {
        const char* name;
        std::string text;
        const CModulList& station;
    } files[] = {
        {"Qel", SectionMovedToTheEnd(Saved(list, "qel.rsx"), "INFORMATION"), list},
        {"Zun", zunText, zun},
        {"Redundant", SectionMovedToTheEnd(Saved(pair, "pair.rsx"), "INFORMATION"), pair},
        {"OlderZun", older, zun},
    };
    const std::vector<std::string> keys = {"Number of Modules", "App.-Modes", "Zun Remote I/O", "Redundancy",
                                           "Zun-PowerSupply", "File version", "Firmware version", "PIC version"};
    CModulList target;
    BuildStationInto(target);
    const auto before = Describe(target);
    for (const auto& file : files) {
        SCOPED_TRACE(file.name);
        const size_t info = file.text.find("[INFORMATION]\r\n");
        ASSERT_NE(info, std::string::npos);
        ASSERT_GT(info, 0u);
        // Whole, the station's values come back.
        filetest::WriteBytes(Path("whole.rsx"), file.text);
        const size_t shown = boxes.Count();
        CModulList loaded;
        loaded.SetFw5Mode(file.station.IsFw5Mode());
        loaded.SetAppModeBit9(file.station.IsFw6Mode());
        ASSERT_TRUE(loaded.LoadStationFile(Path("whole.rsx").c_str(), nullptr));
        EXPECT_EQ(boxes.Count(), shown);
        EXPECT_EQ(Describe(loaded), Describe(file.station));
        EXPECT_EQ(loaded.IsFw5Mode(), file.station.IsFw5Mode());
        EXPECT_EQ(loaded.IsFw6Mode(), file.station.IsFw6Mode());
        EXPECT_EQ(loaded.GetHead()->GetRedundancy(), file.station.GetHead()->GetRedundancy());
        EXPECT_EQ(loaded.GetHead()->GetPowerSupplyType(), file.station.GetHead()->GetPowerSupplyType());
        EXPECT_EQ(loaded.IsZun(), file.station.IsZun());

        size_t end = file.text.find("\r\n", info) + 2;  // behind the header
        for (size_t k = 1; k < keys.size(); ++k) {
            end = file.text.find("\r\n", end) + 2;
            const std::string cut = file.text.substr(0, end);
            std::string lf = cut;
            for (size_t at = lf.find("\r\n"); at != std::string::npos; at = lf.find("\r\n", at)) lf.erase(at, 1);
            const size_t more = keys.size() - k - 1;
            const std::string place = "cut short in section INFORMATION: key \"" + keys[k] + "\"" +
                                      (more == 0 ? " is missing" : " and " + std::to_string(more) + " more are missing");
            for (const std::string& text : {cut, lf, cut + "\r\n  \r\n", cut + "[Notes]\r\nText=x\r\n"}) {
                SCOPED_TRACE(text.substr(text.rfind("[INFORMATION]")));
                filetest::WriteBytes(Path("cut.rsx"), text);
                boxes.Answer(IDOK);
                const size_t count = boxes.Count();
                EXPECT_FALSE(target.LoadStationFile(Path("cut.rsx").c_str(), nullptr));
                ASSERT_EQ(boxes.Count(), count + 1);
                EXPECT_EQ(boxes.Last().text, kErrorInFile + ("\n" + Path("cut.rsx") + ", " + place));
                EXPECT_EQ(Describe(target), before);
            }
        }
    }
    // A station section that ends early but strays from the writer's order was edited, not cut:
    // it loads.
    const std::string edited = files[0].text.substr(0, files[0].text.find("Zun Remote I/O=")) + "Redundancy=0\r\n";
    filetest::WriteBytes(Path("edited.rsx"), edited);
    const size_t shown = boxes.Count();
    CModulList loaded;
    EXPECT_TRUE(loaded.LoadStationFile(Path("edited.rsx").c_str(), nullptr));
    EXPECT_EQ(boxes.Count(), shown);
    EXPECT_EQ(Describe(loaded), Describe(list));
}

// A module file and the definition file cut at every line end inside their section: the module
// file is refused or told, the definition file told (its kinds behind a cut would be missing
// as kinds never saved are, so its last section is what shows a cut) and not written into, or
// refused right after the section's header.
TEST_F(StationFileTest, ModulAndDefinitionFilesCutAtALineEndAreRefusedOrTold) {
    const std::string whole = kWholeM11;
    for (size_t end = whole.find('\n'); end + 1 < whole.size(); end = whole.find('\n', end + 1)) {
        const std::string cut = whole.substr(0, end + 1);
        SCOPED_TRACE(cut);
        filetest::WriteBytes(Path("cut.m11"), cut);
        model::ScopedProfileFile file(Path("cut.m11").c_str());
        boxes.Answer(IDOK);
        const size_t shown = boxes.Count();
        const bool loaded = model::CheckModulFile(file.File(), 1101, nullptr);
        ASSERT_EQ(boxes.Count(), shown + 1);
        EXPECT_TRUE(boxes.Last().text.View().starts_with(loaded ? kMaybeCut : kErrorInFile)) << boxes.Last().text;

        filetest::WriteBytes(WinDir() + "/qnet.def", "[Other Kind]\r\nDevice=1102\r\nTagNo=X\r\n" + cut);
        model::ScopedProfileFile definitions((WinDir() + "/qnet.def").c_str());
        boxes.Answer(IDOK);
        if (end + 1 > whole.find('\n') + 1) {
            EXPECT_TRUE(model::LoadDefinitionFile(definitions.File(), nullptr));
            ASSERT_EQ(boxes.Count(), shown + 2);
            EXPECT_EQ(boxes.Last().text.View().substr(0, strlen(kMaybeCut)), kMaybeCut);
            // Not for a save: a section written behind the cut would hide it from every later load.
            const std::string told(boxes.Last().text.View().substr(strlen(kMaybeCut)));
            boxes.Answer(IDOK);
            EXPECT_FALSE(model::LoadDefinitionFile(definitions.File(), nullptr, model::DefinitionUse::Save));
            ASSERT_EQ(boxes.Count(), shown + 3);
            EXPECT_EQ(boxes.Last().text, "The file may have been cut short at a line end; these keys are missing. The "
                                         "default data were not saved into it:\n" + told);
            EXPECT_EQ(boxes.Last().type & MB_ICONMASK, UINT(MB_ICONERROR));
        } else {
            // Right after the header: without "Device", which every kind writes first.
            EXPECT_FALSE(model::LoadDefinitionFile(definitions.File(), nullptr));
            ASSERT_EQ(boxes.Count(), shown + 2);
            EXPECT_EQ(boxes.Last().text, kErrorInFile + ("\n" + WinDir() + "/qnet.def, cut short in section Switch "
                                                                           "Amplifier, Ex, 2 Ch : key \"Device\" is missing"));
        }
    }
    // Whole, both load without a word, also for a save.
    filetest::WriteBytes(WinDir() + "/qnet.def", whole);
    model::ScopedProfileFile definitions((WinDir() + "/qnet.def").c_str());
    const size_t shown = boxes.Count();
    EXPECT_TRUE(model::LoadDefinitionFile(definitions.File(), nullptr));
    EXPECT_TRUE(model::LoadDefinitionFile(definitions.File(), nullptr, model::DefinitionUse::Save));
    EXPECT_EQ(boxes.Count(), shown);
}

TEST_F(StationFileTest, ATwoSlotModuleMustFitBothSlots) {
    BuildSmallStation();
    const auto before = Objects(list);
    // The stand-ins are one slot wide until told otherwise: a module class that is two wide is
    // refused in the last slot of the station.
    model::ModulClassOps ops = model::MakeModulClassOps<CStandInModul>();
    ops.create = []() -> CModul* { return &(new CStandInModul(model::ModulClass::TransmitterA))->SetWidth(2); };
    model::RegisterModulClass(model::ModulClass::TransmitterA, ops);
    filetest::WriteBytes(Path("wide.rsx"), QZ_INFO("2") QZ_UNIT(1) QZ_LAST(2, 3101, 48));
    boxes.Answer(IDOK);
    EXPECT_FALSE(list.LoadStationFile(Path("wide.rsx").c_str(), nullptr));
    EXPECT_EQ(boxes.Last().text, kErrorInFile + ("\n" + Path("wide.rsx") +
                                                  ", section MODUL2: module 3101 in slot 48, outside the slots 1 to 48"));
    EXPECT_EQ(Objects(list), before);

    filetest::WriteBytes(Path("fits.rsx"), QZ_INFO("2") QZ_UNIT(1) QZ_LAST(2, 3101, 47));
    EXPECT_TRUE(list.LoadStationFile(Path("fits.rsx").c_str(), nullptr));
    EXPECT_EQ(Describe(list), (std::vector<std::string>{"8105/0/Qel-810X", "3101/47/"}));
}

// A section without "Device", or one missing before others, holds no module; the file is not
// cut short (nor by blanks behind its last line end). It loads without those modules, and the
// one warning names the sections left out and why, as the reader reads them (a section or key
// in lower case, blanks around "=", are not the names the reader takes).
TEST_F(StationFileTest, SectionsWithoutADeviceAreLeftOut) {
    const struct {
        const char* what;
        std::string text;
        std::vector<std::string> modules;
        std::string place;
    } cases[] = {
        {"NoDevice", QZ_INFO("3") QZ_UNIT(1) "[MODUL2]\r\nSlot=4\r\n" QZ_LAST(3, 1102, 2), {"8105/0/Qel-810X", "1102/2/"}, "section MODUL2: key \"Device\" is missing"},
        {"SectionMissing", QZ_INFO("4") QZ_UNIT(1) QZ_MODUL(3, 1102, 2) QZ_LAST(4, 1101, 3) "  ", {"8105/0/Qel-810X", "1102/2/", "1101/3/"}, "section MODUL2 is missing"},
        {"LowerCaseSection", QZ_INFO("4") QZ_UNIT(1) "[modul2]\r\nDevice=1103\r\nSlot=4\r\n" QZ_MODUL(3, 1102, 2) QZ_LAST(4, 1101, 3), {"8105/0/Qel-810X", "1102/2/", "1101/3/"}, "section MODUL2 is missing"},
        {"LowerCaseKeysAndBlanks",
         QZ_INFO("4") QZ_UNIT(1) "[MODUL2]\r\ndevice=1103\r\nslot=4\r\n[MODUL3]\r\nDevice = 1102\r\nSlot = 2\r\n" QZ_LAST(4, 1101, 3),
         {"8105/0/Qel-810X", "1101/3/"},
         "section MODUL2: key \"Device\" is missing; section MODUL3: key \"Device\" is missing"},
        {"DeviceZero", QZ_INFO("3") QZ_UNIT(1) "[MODUL2]\r\nDevice=0\r\nSlot=4\r\n" QZ_LAST(3, 1102, 2), {"8105/0/Qel-810X", "1102/2/"}, "section MODUL2: key \"Device\" holds \"0\""},
        {"FourLeftOut", QZ_INFO("6") QZ_UNIT(1) QZ_LAST(6, 1102, 2), {"8105/0/Qel-810X", "1102/2/"}, "section MODUL2 is missing; section MODUL3 is missing; section MODUL4 is missing; and 1 more"},
    };
    BuildSmallStation();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        filetest::WriteBytes(Path("gap.rsx"), c.text);
        boxes.Answer(IDOK);
        const size_t shown = boxes.Count();
        ASSERT_TRUE(list.LoadStationFile(Path("gap.rsx").c_str(), nullptr));
        EXPECT_EQ(Describe(list), c.modules);
        ASSERT_EQ(boxes.Count(), shown + 1);
        EXPECT_EQ(boxes.Last().text, kLeftOut + Path("gap.rsx") + ", " + c.place);
        EXPECT_EQ(boxes.Last().type & MB_ICONMASK, UINT(MB_ICONWARNING));
    }
}

TEST_F(StationFileTest, TheOlderFieldBusKeyBuildsAZunStation) {
    filetest::WriteBytes(Path("zun.rsx"),
                         "[INFORMATION]\r\nNumber of Modules=2\r\nFieldBus=1\r\nRedundancy=1\r\n"
                         "Zun-PowerSupply=3\r\n[MODUL1]\r\nDevice=8101\r\nSlot=0\r\nTagNo=Z\r\nBackplane Type=1\r\n"
                         QZ_LAST(2, 1201, 1));
    ASSERT_TRUE(list.LoadStationFile(Path("zun.rsx").c_str(), nullptr));
    CModul0* unit = list.GetCommUnit();
    ASSERT_NE(unit, nullptr);
    EXPECT_TRUE(unit->IsZun());
    EXPECT_TRUE(list.IsZun());
    EXPECT_EQ(unit->GetRedundancy(), 1);
    EXPECT_EQ(unit->GetPowerSupplyType(), 3);
    EXPECT_EQ(Describe(list), (std::vector<std::string>{"8201/0/Z", "1201/1/"}));
}

TEST_F(StationFileTest, AFileOfALowerFirmwareIsLoadedOnlyWhenTheUserAgrees) {
    BuildSmallStation();
    list.SetFw5Mode(TRUE);
    list.SetAppModeBit9(TRUE);
    const auto before = Objects(list);
    filetest::WriteBytes(Path("fw4.rsx"), "[INFORMATION]\r\nNumber of Modules=1\r\nApp.-Modes=0\r\n" QZ_LAST_UNIT(1));
    filetest::WriteBytes(Path("fw5.rsx"), "[INFORMATION]\r\nNumber of Modules=1\r\nApp.-Modes=256\r\n" QZ_LAST_UNIT(1));

    boxes.Answer(IDCANCEL);
    EXPECT_FALSE(list.LoadStationFile(Path("fw4.rsx").c_str(), nullptr));
    EXPECT_EQ(boxes.Last().text,
              "You are loading a lower Comm Unit with FW Version 4.xx. You can convert this to a "
              "higher version after that.");
    EXPECT_EQ(boxes.Last().type & (MB_TYPEMASK | MB_ICONMASK), MB_OKCANCEL | MB_ICONERROR);
    EXPECT_EQ(Objects(list), before);
    EXPECT_TRUE(list.IsFw5Mode());
    EXPECT_TRUE(list.IsFw6Mode());

    boxes.Answer(IDOK);
    EXPECT_TRUE(list.LoadStationFile(Path("fw5.rsx").c_str(), nullptr));
    EXPECT_NE(boxes.Last().text.Find("Version 5.xx"), -1);
    EXPECT_TRUE(list.IsFw5Mode());
    EXPECT_FALSE(list.IsFw6Mode());

    boxes.Answer(IDOK);
    EXPECT_TRUE(list.LoadStationFile(Path("fw4.rsx").c_str(), nullptr));
    EXPECT_FALSE(list.IsFw5Mode());
    EXPECT_FALSE(list.IsFw6Mode());
    // Nothing is asked when the file is not lower.
    EXPECT_TRUE(list.LoadStationFile(Path("fw5.rsx").c_str(), nullptr));
    EXPECT_EQ(boxes.Count(), 3u);
}

TEST_F(StationFileTest, AFileThatCannotBeReadChangesNothing) {
    BuildSmallStation();
    const auto before = Objects(list);
    boxes.Answer(IDOK);
    EXPECT_FALSE(list.LoadStationFile(Path("missing.rsx").c_str(), nullptr));
    EXPECT_EQ(boxes.Last().text, CString(("The file " + Path("missing.rsx") +
                                          " could not be opened because of the following error:\n" + std::strerror(ENOENT))
                                             .c_str()));
    EXPECT_EQ(Objects(list), before);
}

TEST_F(StationFileTest, AFailedSaveKeepsTheOldFileAndTheFlags) {
    BuildStation();
    list.SetUnsaved();
    const std::string target = Path("station.rsx");
    filetest::WriteBytes(target, "old content\r\n");

    // A folder that does not exist cannot take the file.
    boxes.Answer(IDOK);
    EXPECT_FALSE(list.SaveStationFile(Path("missing/station.rsx").c_str()));
    EXPECT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().text, CString(("The file " + Path("missing/station.rsx") +
                                          " could not be written: " + std::strerror(ENOENT))
                                             .c_str()));
    EXPECT_TRUE(list.IsUnsaved());
    EXPECT_TRUE(list.GetTail()->IsModified());
    EXPECT_TRUE(list.GetFileName().IsEmpty());

    // A folder in place of the file: the rename fails and the folder stays.
    std::filesystem::create_directory(Path("taken.rsx"));
    boxes.Answer(IDOK);
    EXPECT_FALSE(list.SaveStationFile(Path("taken.rsx").c_str()));
    EXPECT_TRUE(std::filesystem::is_directory(Path("taken.rsx")));
    EXPECT_TRUE(list.IsUnsaved());
    EXPECT_EQ(filetest::ReadBytes(target), "old content\r\n");

    EXPECT_TRUE(list.SaveStationFile(target.c_str()));
    EXPECT_FALSE(list.IsModified());
}

// A station file the user may not write is not replaced, though its folder takes the new file:
// a file marked read-only (whoever saves), and another user's file saved by an ordinary user.
TEST_F(StationFileTest, AWriteProtectedFileInAWritableFolderIsNotReplaced) {
    BuildStation();
    ::chmod(Path("").c_str(), 0777);
    for (const auto& [mode, unprivileged] : {std::pair{0444, false}, std::pair{0644, true}}) {
        SCOPED_TRACE(testing::Message() << std::oct << mode << (unprivileged ? " saved by an ordinary user" : ""));
        list.SetUnsaved();
        const std::string target = Path("station.rsx");
        ::chmod(target.c_str(), 0644);
        filetest::WriteBytes(target, "old content\r\n");
        ::chmod(target.c_str(), mode_t(mode));
        {
            std::optional<qz::testing::ScopedUnprivileged> user;
            if (unprivileged) {
                user.emplace();
                ASSERT_TRUE(user->Ok());
            }
            boxes.Answer(IDOK);
            EXPECT_FALSE(list.SaveStationFile(target.c_str()));
        }
        EXPECT_EQ(boxes.Last().text, "The file " + CString(target.c_str()) + " could not be written: " + std::strerror(EACCES));
        EXPECT_EQ(filetest::ReadBytes(target), "old content\r\n");
        struct stat st {};
        ASSERT_EQ(::stat(target.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, unsigned(mode));
        EXPECT_TRUE(list.IsUnsaved());
        EXPECT_TRUE(list.GetTail()->IsModified());
    }
    EXPECT_EQ(boxes.Count(), 2u);
}

// A module-data file that cannot be read is named as such, not as a file of another kind.
TEST_F(StationFileTest, AModulFileThatCannotBeReadIsReportedAsNotOpened) {
    filetest::WriteBytes(Path("good.m11"), kWholeM11);
    filetest::WriteBytes(Path("locked.m11"), "[Switch Amplifier, Ex, 2 Ch ]\r\nDevice=1101\r\n");
    ::chmod(Path("locked.m11").c_str(), 0);
    ::chmod(Path("").c_str(), 0777);
    ASSERT_EQ(::mkfifo(Path("pipe.m11").c_str(), 0666), 0);
    std::filesystem::create_symlink("/dev/zero", Path("zero.m11"));
    std::filesystem::create_directory(Path("folder.m11"));
    std::optional<qz::testing::ScopedUnprivileged> user{std::in_place};
    ASSERT_TRUE(user->Ok());
    for (const char* name : {"locked.m11", "pipe.m11", "zero.m11", "folder.m11", "missing.m11"}) {
        SCOPED_TRACE(name);
        model::ScopedProfileFile scoped(Path(name).c_str());
        boxes.Answer(IDOK);
        EXPECT_FALSE(model::CheckModulFile(scoped.File(), 1101, nullptr));
        EXPECT_EQ(boxes.Last().text.Find(("The file " + Path(name) + " could not be opened because of the following "
                                          "error:\n").c_str()),
                  0)
            << boxes.Last().text.Str();
    }
    EXPECT_EQ(boxes.Last().text, CString(("The file " + Path("missing.m11") +
                                          " could not be opened because of the following error:\n" + std::strerror(ENOENT))
                                             .c_str()));
    user.reset();
    model::ScopedProfileFile good(Path("good.m11").c_str());
    EXPECT_TRUE(model::CheckModulFile(good.File(), 1101, nullptr));
    boxes.Answer(IDOK);
    EXPECT_FALSE(model::CheckModulFile(good.File(), 1102, nullptr));
    EXPECT_NE(boxes.Last().text.Find("does not hold module parameters of this module kind (1102)"), -1);
}

// A module file cut inside its last line is refused naming it: the value there lost its end.
TEST_F(StationFileTest, AModulFileCutShortIsRefused) {
    const std::string whole = kWholeM11;
    filetest::WriteBytes(Path("cut.m11"), whole.substr(0, whole.size() - 4));
    filetest::WriteBytes(Path("whole.m11"), whole + " ");
    {
        model::ScopedProfileFile cut(Path("cut.m11").c_str());
        boxes.Answer(IDOK);
        EXPECT_FALSE(model::CheckModulFile(cut.File(), 1101, nullptr));
        ASSERT_EQ(boxes.Count(), 1u);
        EXPECT_EQ(boxes.Last().text,
                  kErrorInFile + ("\n" + Path("cut.m11") + ", cut short inside line 11 (section Switch Amplifier, Ex, 2 Ch )"));
    }
    model::ScopedProfileFile good(Path("whole.m11").c_str());
    EXPECT_TRUE(model::CheckModulFile(good.File(), 1101, nullptr));
    EXPECT_EQ(boxes.Count(), 1u);
}

// A module file with a NUL byte is refused naming the line: the value would end there.
TEST_F(StationFileTest, AModulFileWithANulByteIsRefused) {
    filetest::WriteBytes(Path("nul.m11"), "[Switch Amplifier, Ex, 2 Ch ]\r\nDevice=1101\r\nTagNo=TI\0-101\r\n"s);
    model::ScopedProfileFile nul(Path("nul.m11").c_str());
    boxes.Answer(IDOK);
    EXPECT_FALSE(model::CheckModulFile(nul.File(), 1101, nullptr));
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().text,
              kErrorInFile + ("\n" + Path("nul.m11") + ", line 3 (section Switch Amplifier, Ex, 2 Ch ) holds a NUL byte"));
}

TEST_F(StationFileTest, InFrameOperationASaveKeepsTheModulesStoreFlags) {
    BuildStation();
    app.SetStandalone(FALSE);
    list.SetUnsaved();
    EXPECT_TRUE(list.SaveStationFile(Path("station.rsx").c_str()));
    EXPECT_FALSE(list.IsUnsaved());
    EXPECT_TRUE(list.GetTail()->IsModified());
}

TEST_F(StationFileTest, DefaultsComeFromTheDefinitionFileInTheSettingsFolder) {
    CModul0* unit = AddCommUnit(8105);
    const std::string section = "[" + std::string(unit->GetKindText().Str()) + "]\r\n";
    filetest::WriteBytes(WinDir() + "/qnet.def", section + "TagNo=FROM-WIN\r\n");
    filetest::WriteBytes(ProgDir() + "/qnet.def", section + "TagNo=FROM-PROG\r\n");

    // Text written for another file and not yet saved stays pending.
    CProfileFile& current = model::g_profileFile.Get();
    current.SetFile(Path("pending.rsx").c_str());
    current.WriteFileString("INFORMATION", "Number of Modules", "1");

    EXPECT_EQ(list.LoadDefaultFile(), 0);
    EXPECT_EQ(unit->GetTagNo(), "FROM-WIN");
    EXPECT_EQ(current.GetFileName(), CString(Path("pending.rsx").c_str()));
    EXPECT_TRUE(current.GetMirexFile().IsModified());
    EXPECT_EQ(current.GetMirexFile().GetText(), "[INFORMATION]\r\nNumber of Modules=1\r\n");
    current.ResetFile();
    current.SetFile("");
}

// ---- project file ------------------------------------------------------------------------------

class ProjectFileTest : public StationFileTest {
protected:
    CModulList* AddStation(int address, const char* tag) {
        CModulList* station = project.AddNewStation();
        POSITION pos = nullptr;
        station->CreateModul(8105, pos, FALSE)->SetTagNo(tag);
        station->SetServiceBusAddress(address);
        CModul* modul = station->CreateModul(1101, pos, FALSE);
        modul->SetSlot(address);
        return station;
    }

    CStationList project;
};

TEST_F(ProjectFileTest, SavesTheProjectAndItsStationsAndReadsThemBack) {
    CModulList* first = AddStation(1, "ONE");
    CModulList* second = AddStation(2, "TWO");  // at the head of the project
    project.SetModified();
    ASSERT_TRUE(project.SaveProject(Path("Plant.prj").c_str()));

    EXPECT_EQ(filetest::ReadBytes(Path("Plant.prj")),
              "[INFORMATION]\r\nAnzahl Stationen=2\r\nStation0=PlantSlave2\r\nStation1=PlantSlave1\r\n");
    EXPECT_EQ(project.GetProjectName(), "Plant");
    EXPECT_EQ(second->GetFileName(), "PlantSlave2");
    EXPECT_FALSE(project.IsModified());

    CStringArray files;
    CStringArray refused;
    ASSERT_TRUE(project.ReadProjectFile(Path("Plant.prj").c_str(), files, &refused));
    ASSERT_EQ(files.GetSize(), 2);
    EXPECT_EQ(files[0], CString(Path("PlantSlave2.rsx").c_str()));
    EXPECT_EQ(files[1], CString(Path("PlantSlave1.rsx").c_str()));
    EXPECT_EQ(refused.GetSize(), 0);
    for (int i = 0; i < 2; ++i) {
        CModulList loaded;
        ASSERT_TRUE(loaded.LoadStationFile(files[i], nullptr));
        EXPECT_EQ(Describe(loaded), Describe(i == 0 ? *second : *first));
    }
}

TEST_F(ProjectFileTest, StationNamesAreFileNamesBesideTheProject) {
    filetest::WriteBytes(Path("p.prj"),
                         "[INFORMATION]\r\nAnzahl Stationen=6\r\nStation0=..\\evil\r\n"
                         "Station1=../evil\r\nStation2=sub/evil\r\nStation3=..\r\nStation4=\r\n"
                         "Station5=ok name\r\n");
    CStringArray files;
    CStringArray refused;
    ASSERT_TRUE(project.ReadProjectFile(Path("p.prj").c_str(), files, &refused));
    ASSERT_EQ(files.GetSize(), 1);
    EXPECT_EQ(files[0], CString(Path("ok name.rsx").c_str()));
    ASSERT_EQ(refused.GetSize(), 5);
    EXPECT_EQ(refused[0], "..\\evil");
    EXPECT_EQ(refused[4], "");  // Station4 is empty

    // A name longer than a file name can be is refused, and named cut short.
    const std::string longName(1 << 20, 'n');
    filetest::WriteBytes(Path("p.prj"), "[INFORMATION]\r\nAnzahl Stationen=2\r\nStation0=" + longName +
                                            "\r\nStation1=" + std::string(251, 'k') + "\r\n");
    refused.RemoveAll();
    ASSERT_TRUE(project.ReadProjectFile(Path("p.prj").c_str(), files, &refused));
    ASSERT_EQ(files.GetSize(), 1);
    EXPECT_EQ(files[0], CString(Path(std::string(251, 'k') + ".rsx").c_str()));
    ASSERT_EQ(refused.GetSize(), 1);
    EXPECT_EQ(refused[0], CString((std::string(80, 'n') + "...").c_str()));
}

TEST_F(ProjectFileTest, ARelativeProjectNameIsFoundInTheProgramFolder) {
    filetest::WriteBytes(ProgDir() + "/rel.prj", "[INFORMATION]\r\nAnzahl Stationen=1\r\nStation0=RelSlave1\r\n");
    CStringArray files;
    ASSERT_TRUE(project.ReadProjectFile("rel.prj", files));
    ASSERT_EQ(files.GetSize(), 1);
    EXPECT_EQ(files[0], CString((ProgDir() + "/RelSlave1.rsx").c_str()));
}

TEST_F(ProjectFileTest, RefusesABadOrMissingStationCount) {
    CStringArray files;
    files.Add("left over");
    for (const char* count : {"121", "-1", "-2", "99999999999", "abc", "3x", ""}) {
        filetest::WriteBytes(Path("p.prj"), std::string("[INFORMATION]\r\nAnzahl Stationen=") + count + "\r\n");
        CString countPlace;
        EXPECT_FALSE(project.ReadProjectFile(Path("p.prj").c_str(), files, nullptr, &countPlace)) << count;
        EXPECT_EQ(files.GetSize(), 0) << count;
        // The message names the reason.
        EXPECT_EQ(countPlace, "key \"Anzahl Stationen\" holds \"" + std::string(count) +
                                  "\", no station count from 0 to 120");
    }
    EXPECT_FALSE(project.ReadProjectFile(Path("none.prj").c_str(), files));
    // Without a count (which is always written first) the project is cut short after its header;
    // a text that goes on behind it (a count in lower case, or none) lacks the count.
    CString place;
    for (const auto& [text, missing] :
         {std::pair{"[INFORMATION]\r\n", "cut short: key \"Anzahl Stationen\" is missing"},
          {"[INFORMATION]\r\nStation0=a\r\n", "key \"Anzahl Stationen\" is missing"},
          {"[INFORMATION]\r\nanzahl stationen=1\r\nStation0=a\r\n", "key \"Anzahl Stationen\" is missing"},
          // So are station keys missing behind the count: cut short only where the text ends.
          {"[INFORMATION]\r\nAnzahl Stationen=2\r\nStation0=a\r\n", "cut short: key \"Station1\" is missing"},
          {"[INFORMATION]\r\nAnzahl Stationen=2\r\nStation0=a\r\nstation1=b\r\n", "key \"Station1\" is missing"},
          {"[INFORMATION]\r\nAnzahl Stationen=3\r\nStation0=a\r\nStation 1=b\r\n", "keys \"Station1\" to \"Station2\" are missing"}}) {
        filetest::WriteBytes(Path("p.prj"), text);
        files.Add("left over");
        EXPECT_FALSE(project.ReadProjectFile(Path("p.prj").c_str(), files, nullptr, &place)) << text;
        EXPECT_EQ(place, missing) << text;
        EXPECT_EQ(files.GetSize(), 0);
    }
    filetest::WriteBytes(Path("p.prj"), "[INFORMATION]\r\nAnzahl Stationen=0\r\n");
    EXPECT_TRUE(project.ReadProjectFile(Path("p.prj").c_str(), files));
    // A file that does not look like a project is refused: without the section, empty, or
    // without a count under another name than *.prj.
    const struct {
        const char* name;
        const char* text;
    } notProjects[] = {{"garbage.prj", "\x89PNG\r\n\x1a\n"},
                       {"empty.prj", ""},
                       {"screenshot.png", "[INFORMATION]\r\nStation0=a\r\n"},
                       {"other.pxx", "[MODUL0]\r\nAnzahl Stationen=1\r\n"}};
    for (const auto& f : notProjects) {
        filetest::WriteBytes(Path(f.name), f.text);
        CString notPlace;
        EXPECT_FALSE(project.ReadProjectFile(Path(f.name).c_str(), files, nullptr, &notPlace)) << f.name;
        EXPECT_EQ(notPlace, "no project: section INFORMATION with key \"Anzahl Stationen\" is missing") << f.name;
    }
    // A station's key with a leading zero is never read: the station would be lost without a word.
    filetest::WriteBytes(Path("zero.prj"), "[INFORMATION]\r\nAnzahl Stationen=1\r\nStation0=a\r\nStation01=b\r\n");
    EXPECT_FALSE(project.ReadProjectFile(Path("zero.prj").c_str(), files, nullptr, &place));
    EXPECT_EQ(place, "key \"Station01\" names no station (a station's key has no leading zero)");
    filetest::WriteBytes(Path("counted.png"), "[INFORMATION]\r\nAnzahl Stationen=0\r\n");
    EXPECT_TRUE(project.ReadProjectFile(Path("counted.png").c_str(), files));
}

// A project file cut inside its last line may have lost digits of its count ("1" of "12") or of
// a station's name: it is refused, and the place says so.
TEST_F(ProjectFileTest, AProjectFileCutShortIsRefused) {
    CStringArray files;
    CString place;
    const struct {
        const char* text;
        const char* place;
    } cuts[] = {{"[INFORMATION]\r\nAnzahl Stationen=1\r\nStation0=PlantSl", "cut short inside line 3 (section INFORMATION)"},
                {"[INFORMATION]\r\nAnzahl Stationen=2\r\nStation0=PlantSlave1\r\nStation1=PlantSla",
                 "cut short inside line 4 (section INFORMATION)"}};
    for (const auto& [text, cutPlace] : cuts) {
        SCOPED_TRACE(text);
        filetest::WriteBytes(Path("cut.prj"), text);
        files.Add("left over");
        EXPECT_FALSE(project.ReadProjectFile(Path("cut.prj").c_str(), files, nullptr, &place));
        EXPECT_EQ(files.GetSize(), 0);
        EXPECT_EQ(place, cutPlace);
        filetest::WriteBytes(Path("whole.prj"), text + std::string("\r\n"));
        EXPECT_TRUE(project.ReadProjectFile(Path("whole.prj").c_str(), files, nullptr, &place));
        EXPECT_TRUE(place.IsEmpty());
    }
}

// A project file with a NUL byte (here in a station's name, which would end there) is refused,
// and the place names its line.
TEST_F(ProjectFileTest, AProjectFileWithANulByteIsRefused) {
    CStringArray files;
    CString place;
    filetest::WriteBytes(Path("nul.prj"),
                         "[INFORMATION]\r\nAnzahl Stationen=2\r\nStation0=PlantSlave1\r\nStation1=Plant\0Slave2\r\n"s);
    files.Add("left over");
    EXPECT_FALSE(project.ReadProjectFile(Path("nul.prj").c_str(), files, nullptr, &place));
    EXPECT_EQ(files.GetSize(), 0);
    EXPECT_EQ(place, "line 4 (section INFORMATION) holds a NUL byte");
}

TEST_F(ProjectFileTest, AProjectSaveLeavesAWriteProtectedStationFile) {
    AddStation(1, "ONE");
    AddStation(2, "TWO");  // at the head: saved first
    project.SetModified();
    const std::string locked = Path("PlantSlave1.rsx");
    filetest::WriteBytes(locked, "kept\r\n");
    ::chmod(locked.c_str(), 0444);
    boxes.Answer(IDOK);
    EXPECT_FALSE(project.SaveProject(Path("Plant.prj").c_str()));
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().text, "The file " + CString(locked.c_str()) + " could not be written: " + std::strerror(EACCES));
    EXPECT_EQ(filetest::ReadBytes(locked), "kept\r\n");
    EXPECT_TRUE(project.IsModified());
}

TEST_F(ProjectFileTest, AFailedProjectSaveKeepsTheFlags) {
    AddStation(1, "ONE");
    project.SetModified();
    // The project file cannot be written: no station file is tried after it.
    boxes.Answer(IDOK);
    EXPECT_FALSE(project.SaveProject(Path("missing/Plant.prj").c_str()));
    EXPECT_EQ(boxes.Count(), 1u);
    EXPECT_TRUE(project.IsModified());
}

}  // namespace
}  // namespace stationfiletest

// The macros above are this file's own.
#undef QZ_INFO
#undef QZ_WHOLE_INFO
#undef QZ_UNIT
#undef QZ_MODUL
#undef QZ_LAST
#undef QZ_LAST_UNIT
