// The comm unit in its files: its station-file section (save and reload, the load rules, values
// out of range), its station text record (layouts 0 and 2, the import rules and refusals) and
// its frame description rows.
#include <string>
#include <vector>

#include "model/BkParameter.h"
#include "model/ModFile.h"
#include "model/Modul0.h"
#include "model/StationFile.h"
#include "model/tests/StationFileTestSupport.h"

namespace stationfiletest {
namespace {

// Runs a CModul0 through its file formats and compares values, bytes and message boxes with
// literal expectations. Station-file tests pass a section to LoadSection, often one that
// SaveSection has just written, then read the getters. Text-record tests go through ExportRecord
// and ImportRecord, or through the import of a whole station when the refusal itself is at stake.
// The fixture's `boxes` hold the prepared answers and count the messages shown, so a test queues
// an answer before a load that is expected to complain. The helpers work on fixed file names, so a
// second call in one test replaces the file of the first.
class Modul0FilesTest : public StationFileFixture {
protected:
    // The section's bytes as SaveCommonToStationFile writes them into a file of their own.
    std::string SaveSection(CModul0& unit, const char* section = "MODUL1") {
        {
            // The inner block ends the profile file's life before the bytes are read back, so the
            // comparison sees the finished file and not one still held open.
            model::ScopedProfileFile file(Path("unit.rsx").c_str());
            unit.SaveCommonToStationFile(section);
            EXPECT_TRUE(file.File().SaveFile());
        }
        return filetest::ReadBytes(Path("unit.rsx"));
    }
    // The caller sets the unit's type first. It is not taken from the Device key: a unit set to
    // 8107 keeps its own defaults although the section says 8105. Flag 1 asks for the engineering
    // parameters. ASSERT_TRUE leaves only this helper, which is why it returns void; the calling
    // test goes on after a failure.
    void LoadSection(CModul0& unit, const std::string& bytes, const char* section = "MODUL1", int flag = 0) {
        filetest::WriteBytes(Path("in.rsx"), bytes);
        model::ScopedProfileFile file(Path("in.rsx").c_str());
        ASSERT_TRUE(file.File().LoadFile());
        unit.LoadCommonFromStationFile(section, flag);
    }
    // A section with the keys given and a backplane type (so no message about it is shown).
    static std::string Section(const std::string& keys, const char* backplane = "Backplane Type=2\r\n") {
        // The keys follow the backplane text directly, so a caller's own backplane text must bring
        // its line end with it. A Zun unit needs such a text, since the preset type 2 counts as
        // missing there.
        return "[MODUL1]\r\nDevice=8105\r\n" + std::string(backplane) + keys;
    }
    std::string ExportRecord(CModul0& unit, int layout, char separator = ';') {
        {
            // The file is closed and its object gone before the bytes are read, so the record is
            // complete on disk.
            CModFile file(Path("unit.txt").c_str(), CModFile::modeCreate | CModFile::modeReadWrite, separator);
            unit.ExportToTextFile(&file, layout);
            file.Close();
        }
        return filetest::ReadBytes(Path("unit.txt"));
    }
    void ImportRecord(CModul0& unit, const std::string& record, int layout) {
        filetest::WriteBytes(Path("in.txt"), record);
        CModFile file(Path("in.txt").c_str(), CModFile::modeRead, ';');
        CString buffer;
        // ReadAll fills the buffer from which the field readers then take their values one after
        // another. The type code must be taken off first, or the import would see each field one
        // place too early.
        file.ReadAll(buffer);
        file.ReadInt(buffer, nullptr);  // the type code, which the station reads
        unit.ImportFromTextFile(&file, buffer, layout, nullptr);
    }
    // Every setting of a PROFIBUS comm unit away from its default.
    static void SetEverything(CModul0& unit) {
        // Values differ from the defaults and mostly from each other, so a key that is lost or
        // swapped shows in a comparison. Several tests compare whole records with literals, so a
        // change here has to be carried into those texts.
        unit.SetTyp(8105);
        unit.SetTagNo("CU-7");
        unit.SetProjectName("Plant 7");
        unit.SetCable("2-wire");
        unit.SetIsRedundant(FALSE);
        unit.SetPowerSupplyType(0);
        unit.SetBackplaneType(4);
        // In the station file this appears as Screen=4, and Screen=1795 (0x0703) gives 24 slots:
        // for a Qel unit the low byte counts groups of eight slots.
        unit.SetSlotCount(32);
        unit.SetPowerCode(0x09);
        unit.SetAlarm(3);
        unit.SetMapOffsetIn(67);
        unit.SetMapOffsetOut(71);
        unit.SetPcBusAddress(17);
        // The text record holds this time in tens, so 3000 is exported as 300, and 250 is read
        // back as 2500. A value that is no multiple of ten could not make the round trip.
        unit.SetBusTimeOut(3000);
        unit.SetBusTimeRed(700);
        unit.SetPcBaud(2);
        unit.SetPcParity(1);
        unit.SetMinFwRevision(19);
        unit.SetFwSpecFunctions(0x800C);
        unit.SetRunswapTimeoutOutput(30);
        unit.SetRunswapTimeoutParam(400);
        CBkParameter& c1 = *unit.GetBkParameter1();
        c1.SetStatus(0);
        c1.SetBusAddress(9);
        c1.SetBaud(7);
        c1.SetParity(2);
        // The high byte is the first part of the address: 0xC0A80102 is saved as 192.168.1.2.
        c1.SetIpAddress(0xC0A80102);
        c1.SetBus(3);
        c1.SetPbMode(2);
        c1.SetDpMode(0xE3);
        c1.SetDpDiag(5);
        c1.SetDiagModulOffset(1);
        c1.SetAddModulDiag(1);
        c1.SetDpIdent(0x8101);
        c1.SetAddBusCheck(1);
        c1.SetSpsInputOffset(4);
        c1.SetSpsInputLength(6);
        c1.SetSpsOutputOffset(12);
        c1.SetSpsOutputLength(8);
        CBkParameter& c2 = *unit.GetBkParameter2();
        c2.SetBusAddress(11);
        c2.SetBaud(3);
        c2.SetParity(1);
        CDpBusParameter& dp = *unit.GetDpBusParameter();
        dp.SetIndicationCount(4);
        dp.SetIndicationSize(80);
        dp.SetMaxSap(40);
        // Consecutive values make an entry stored under the wrong rate visible. Index 0 gives 11
        // for the 9.6k key and index 9 gives 20 for the IEC key, the two ends checked in the saved
        // file.
        for (int i = 0; i < CDpBusParameter::kMinTsdrCount; ++i) dp.SetMinTsdr(i, BYTE(11 + i));
    }
};

// ---- station file ------------------------------------------------------------------------------

TEST_F(Modul0FilesTest, SaveAndReloadKeepEverySavedValue) {
    CModul0 unit;
    SetEverything(unit);
    const std::string bytes = SaveSection(unit);
    // The keys as the file format has them, odd blanks included.
    for (const char* line : {"\r\nStatus FBC1 =0\r\n", "\r\nDP-MinTSDR  9.6k=11\r\n", "\r\nDP-MinTSDR  IEC=20\r\n",
                             "\r\nPB-DP ID=8101\r\n", "\r\nFBC1-IP-Adr=192.168.1.2\r\n", "\r\nScreen=4\r\n",
                             "\r\nRunswap Timeout Output=30\r\n", "\r\nRunswap Timeout Param=400\r\n"}) {
        EXPECT_NE(bytes.find(line), std::string::npos) << line;
    }
    EXPECT_EQ(bytes.find("\r\nSlot="), std::string::npos) << "the comm unit keeps no slot key";

    CModul0 loaded;
    loaded.SetTyp(8105);
    LoadSection(loaded, bytes);
    // Saving the loaded unit again checks the keys without naming them. A value the load dropped
    // would be saved as its default and change the bytes.
    EXPECT_EQ(SaveSection(loaded), bytes);
    EXPECT_EQ(loaded.GetRunswapTimeoutParam(), 400);
    EXPECT_EQ(loaded.GetBkParameter1()->GetDpIdent(), 0x8101);
    EXPECT_EQ(loaded.GetBkParameter1()->GetExtDiag(), 1) << "FW spec functions 0x800C";
}

TEST_F(Modul0FilesTest, TheModeWordTakesOnlyTheRedundancyKindFromTheFile) {
    CModul0 unit;
    unit.SetTyp(8107);  // Modbus: bit 1 clear
    // 7 is binary 111. The expected mode is 1: bit 0 comes from the file, bit 1 stays clear for
    // this Modbus type and bit 2 is dropped.
    LoadSection(unit, Section("Bus=7\r\n"));
    EXPECT_EQ(unit.GetBkParameter1()->GetBusMode(), 1);
}

struct Modul0FilesIdentCase {
    WORD typ;
    const char* key;  // the whole "PB-DP ID" line or ""
    int ident;
};

// The text is read as hexadecimal with or without a prefix: 0x1710, ZN8101 and plain abc all give
// numbers. With the key missing, the default depends on the unit's type, 0 for 8107, 0x710 for
// 8103 and 0x1710 for 8105. Those three cases have an empty trace text, so the failure message
// adds the type.
TEST_F(Modul0FilesTest, IdentTextsAndTheirDefaults) {
    const Modul0FilesIdentCase cases[] = {
        {8105, "PB-DP ID=0x1710\r\n", 0x1710},
        {8105, "PB-DP ID=ZN8101\r\n", 0x8101},
        {8105, "PB-DP ID=abc\r\n", 0xABC},
        {8107, "", 0},
        {8103, "", 0x710},
        {8105, "", 0x1710},
    };
    for (const Modul0FilesIdentCase& c : cases) {
        SCOPED_TRACE(c.key);
        CModul0 unit;
        unit.SetTyp(c.typ);
        LoadSection(unit, Section(c.key));
        EXPECT_EQ(unit.GetBkParameter1()->GetDpIdent(), c.ident) << "type " << c.typ;
    }
}

// 1795 is 0x0703. On the Qel unit the low byte 3 gives 24 slots and the whole word is kept as the
// layout. The Zun unit answers the same number with 10 slots and a low byte of 1, so its slot
// count does not follow the file.
TEST_F(Modul0FilesTest, ScreenGivesSlotsAndLayout) {
    CModul0 qel;
    qel.SetTyp(8105);
    LoadSection(qel, Section("Screen=1795\r\n"));
    EXPECT_EQ(qel.GetSlotCount(), 24);
    EXPECT_EQ(qel.GetLayout(), 0x0703);

    CModul0 zun(TRUE);
    zun.SetTyp(8205);
    LoadSection(zun, Section("Screen=1795\r\n", "Backplane Type=0\r\n"));
    EXPECT_EQ(zun.GetSlotCount(), 10);
    EXPECT_EQ(zun.GetLayout() & 0xFF, 1);

    CModul0 fresh;
    fresh.SetTyp(8105);
    LoadSection(fresh, Section(""));
    EXPECT_EQ(fresh.GetLayout(), 0x8206) << "a missing key gives the default layout";
    EXPECT_EQ(fresh.GetRunswapTimeoutOutput(), 10);
    EXPECT_EQ(fresh.GetRunswapTimeoutParam(), 1200);
}

// The box count runs through the whole test: one message for each of the first two loads, then
// still 2 after the redundant unit and the prototype. A message from either of the last two would
// raise it.
TEST_F(Modul0FilesTest, AMissingBackplaneTypeIsReportedAndDefaulted) {
    CModul0 qel;
    qel.SetTyp(8105);
    boxes.Answer(IDOK);
    LoadSection(qel, "[MODUL1]\r\nDevice=8105\r\n");
    EXPECT_NE(boxes.Last().text.Find("backplane type"), -1);
    EXPECT_EQ(qel.GetBackplaneType(), 2);

    CModul0 zun(TRUE);
    zun.SetTyp(8205);
    boxes.Answer(IDOK);
    LoadSection(zun, "[MODUL1]\r\nDevice=8205\r\n");
    EXPECT_EQ(zun.GetBackplaneType(), 1);
    EXPECT_EQ(boxes.Count(), 2u);

    // No message for the redundant unit, nor for the definition file's section of the kind.
    CModul0 second;
    second.SetTyp(8103);
    LoadSection(second, "[MODUL2]\r\nDevice=8103\r\nIs redundant=1\r\n", "MODUL2");
    EXPECT_TRUE(second.IsRedundant());
    CModul0 prototype;
    // The section name is the unit's own kind text, which is what marks it as the definition
    // file's section. With an ordinary name such as MODUL1, the missing backplane type would be
    // reported.
    const std::string kind = prototype.GetKindText().Str();
    LoadSection(prototype, "[" + kind + "]\r\nDevice=8101\r\n", kind.c_str());
    EXPECT_EQ(boxes.Count(), 2u);
}

TEST_F(Modul0FilesTest, ValuesOutOfRangeCountAsMissingAndAreReported) {
    CModul0 unit;
    unit.SetTyp(8105);
    // Two answers are needed because the load shows two messages. The backplane type 9 counts as
    // missing and has a message of its own, which is why the list in the second one does not name
    // it.
    boxes.Answer(IDOK).Answer(IDOK);
    LoadSection(unit,
                "[MODUL1]\r\nDevice=8105\r\nBackplane Type=9\r\nPC-Baud=12\r\nFBC1-Bus Address=300\r\n"
                "PC-Parity=-1\r\nPB Mode=4\r\nScreen=7\r\nPC-Bus Address=0\r\nStatus FBC1 =-1\r\n"
                "Status FBC2=2\r\nMap Offset Out=4294967295\r\nMap Offset In=65536\r\n");
    EXPECT_EQ(unit.GetBkParameter1()->GetStatus(), 1);
    EXPECT_EQ(unit.GetBkParameter2()->GetStatus(), 1);
    EXPECT_EQ(unit.GetModbusAdressOut(), 0);
    EXPECT_EQ(unit.GetMapOffsetIn(), 0);
    EXPECT_EQ(unit.GetBackplaneType(), 2);
    EXPECT_EQ(unit.GetPcBaud(), 4);
    EXPECT_EQ(unit.GetBkParameter1()->GetBusAddress(), 126);
    EXPECT_EQ(unit.GetPcParity(), 0);
    EXPECT_EQ(unit.GetBkParameter1()->GetPbMode(), 0);
    EXPECT_EQ(unit.GetPcBusAddress(), 1);
    EXPECT_EQ(unit.GetLayout(), 0x8206);
    ASSERT_EQ(boxes.Count(), 2u);
    // The names are expected in the order of the load's checks, not in the order of the keys in
    // the file, and without the trailing blank of the key "Status FBC1 ". Reordering the checks
    // changes this text.
    EXPECT_EQ(boxes.Last().text,
              "Your file holds values of the comm unit that are out of range (Map Offset Out, Map Offset In, "
              "Status FBC1, Status FBC2, PC-Bus Address, "
              "FBC1-Bus Address, PC-Baud, PC-Parity, PB Mode, Screen).\nThe software is using the "
              "default values instead. Please check the settings afterwards through the Comm "
              "Units data window.");
}

// A number beyond 32 bits reads as the end of the int range it lies beyond, never wrapped into
// the range of the key: refused and reported like any value out of range.
TEST_F(Modul0FilesTest, NumbersBeyond32BitsDoNotWrapIntoRange) {
    CModul0 unit;
    unit.SetTyp(8105);
    boxes.Answer(IDOK);
    // Cut to 32 bits, these numbers would become 1, 6 and 1. For Status FBC2 that equals the
    // default, so the getter alone could not show the wrap; the message does. The timeout is held
    // at 2147483647 and accepted, so it is not among the reported names.
    LoadSection(unit, Section("Status FBC2=-4294967295\r\nPC-Baud=-4294967290\r\nRunswap Timeout Param=4294967297\r\n"));
    EXPECT_EQ(unit.GetBkParameter2()->GetStatus(), 1);
    EXPECT_EQ(unit.GetPcBaud(), 4);
    EXPECT_EQ(unit.GetRunswapTimeoutParam(), 2147483647);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_NE(boxes.Last().text.Find("out of range (Status FBC2, PC-Baud)."), -1) << boxes.Last().text;
}

// The Zun line has two backplanes (0 and 1): a Qel backplane type on a Zun comm unit counts as
// missing, so the dialog has a backplane to show and the file gets a type the unit can have.
TEST_F(Modul0FilesTest, AZunCommUnitTakesOnlyTheZunBackplanes) {
    for (const char* type : {"2", "5"}) {
        SCOPED_TRACE(type);
        CModul0 zun(TRUE);
        zun.SetTyp(8205);
        boxes.Answer(IDOK);
        LoadSection(zun, Section("", (std::string("Backplane Type=") + type + "\r\n").c_str()));
        EXPECT_EQ(zun.GetBackplaneType(), 1) << "the Zun default";
    }
    CModul0 zun(TRUE);
    zun.SetTyp(8205);
    // The loop above has already shown boxes, so the count is taken here and compared with itself
    // after the load.
    const size_t before = boxes.Count();
    LoadSection(zun, Section("", "Backplane Type=0\r\n"));
    EXPECT_EQ(zun.GetBackplaneType(), 0);
    EXPECT_EQ(boxes.Count(), before) << "a Zun backplane is no fault";
}

// Values real stations have: odd parity (code 3, as the Modbus parameter dialog stores it) and
// the second unit's service-bus address, which carries bit 7.
struct KeptValues {
    const char* what;
    BOOL redundant;
    int address;
    int parity;
};

TEST_F(Modul0FilesTest, OddParityAndTheSecondUnitsAddressComeBackFromTheStationFile) {
    // The redundant addresses are 128 plus the first unit's: 133 is 128 + 5, 253 is 128 + 125 and
    // 255 is 128 + 127. A range check that ended at 127 would refuse them and put the default in
    // their place.
    const KeptValues cases[] = {
        {"odd parity", FALSE, 17, 3},
        {"second unit of 5", TRUE, 133, 3},
        {"second unit of 125", TRUE, 253, 1},
        {"second unit of 127", TRUE, 255, 0},
    };
    for (const KeptValues& c : cases) {
        SCOPED_TRACE(c.what);
        CModul0 unit;
        unit.SetTyp(8107);
        unit.SetIsRedundant(c.redundant);
        unit.SetPcBusAddress(c.address);
        unit.SetPcParity(c.parity);
        unit.GetBkParameter1()->SetParity(c.parity);
        unit.GetBkParameter2()->SetParity(c.parity);
        // The new unit is given its type and nothing else, so the redundancy flag, the address and
        // the parities it shows must come from the section.
        CModul0 loaded;
        loaded.SetTyp(8107);
        LoadSection(loaded, SaveSection(unit));
        EXPECT_EQ(loaded.IsRedundant(), c.redundant);
        EXPECT_EQ(loaded.GetPcBusAddress(), c.address);
        EXPECT_EQ(loaded.GetPcParity(), c.parity);
        EXPECT_EQ(loaded.GetBkParameter1()->GetParity(), c.parity);
        EXPECT_EQ(loaded.GetBkParameter2()->GetParity(), c.parity);
    }
    EXPECT_EQ(boxes.Count(), 0u) << "no value counted as out of range";
}

TEST_F(Modul0FilesTest, EngineeringParametersReadTheirSubsetOnly) {
    CModul0 unit;
    SetEverything(unit);
    const std::string bytes = SaveSection(unit);
    CModul0 target;
    target.SetTyp(8105);
    // Flag 1 limits the load. The section holds CU-7, address 17 and ident 8101, yet the target
    // still shows the values of a fresh 8105: Qel-810X, 1 and 0x1710.
    LoadSection(target, bytes, "MODUL1", 1);
    EXPECT_EQ(target.GetProjectName(), "Plant 7");
    EXPECT_EQ(target.GetBackplaneType(), 4);
    EXPECT_EQ(target.GetSlotCount(), 32);
    EXPECT_EQ(target.GetMapOffsetIn(), 67);
    EXPECT_EQ(target.GetTagNo(), "Qel-810X") << "the TAG is not an engineering parameter";
    EXPECT_EQ(target.GetPcBusAddress(), 1);
    EXPECT_EQ(target.GetBkParameter1()->GetDpIdent(), 0x1710);
}

// ---- station text record -------------------------------------------------------------------

TEST_F(Modul0FilesTest, TextRecordOfBothLayoutsIsReadBackByPythonsCsv) {
    QZ_REQUIRE_PYTHON();
    CModul0 unit;
    SetEverything(unit);
    // With the redundancy set and the unit marked as the redundant one, layout 2 writes the
    // address 17 as 145, which is 17 + 128, while layout 0 writes 17. Layout 2 also moves the
    // project name, the cable and the module text to a second line.
    unit.SetRedundant(1);
    unit.SetIsRedundant(TRUE);
    const std::string standard = ExportRecord(unit, 0);
    const std::string extended = ExportRecord(unit, 2);
    EXPECT_EQ(standard,
              "8105;0;0;1;CU-7;0;Plant 7;0;0;17;9;0;0;2-wire;Qel Comm. Module PROFIBUS;2;7;0;1;2;0;300;3;2;227;1.;0;"
              "1.;0;3;3;0;1;4;6;12;8;\r\n");
    EXPECT_EQ(extended,
              "8105;0;0;1;CU-7;0;0;0;145;9;0;0;2;7;0;1;2;0;300;3;2;227;1.;0;1.;0;3;3;0;1;4;6;12;8;\r\n"
              "Plant 7;2-wire;Qel Comm. Module PROFIBUS;\r\n");
    filetest::WriteBytes(Path("record.csv"), extended);
    const filetest::PythonResult result = filetest::RunPython(dir, R"(import csv, sys
with open(sys.argv[1], newline='', encoding='cp1252') as f:
    rows = list(csv.reader(f, delimiter=';', quoting=csv.QUOTE_NONE))
print(len(rows), len(rows[0]), rows[0][8], rows[1][:3])
)",
                                                              {Path("record.csv")});
    ASSERT_EQ(result.status, 0) << result.output;
    // The first line has 34 values, and its closing separator makes the reader count an empty
    // 35th. Field 8 is the address with bit 7 set.
    EXPECT_EQ(result.output, "2 35 145 ['Plant 7', '2-wire', 'Qel Comm. Module PROFIBUS']\n");
}

TEST_F(Modul0FilesTest, TheSecondUnitsAddressKeepsItsOneBit7InLayoutTwo) {
    CModul0 unit;
    SetEverything(unit);
    unit.SetRedundant(1);
    unit.SetIsRedundant(TRUE);
    // The address already carries bit 7 here. Adding 128 again would give 261, so the export has
    // to set the bit rather than add it; both layouts show 133.
    unit.SetPcBusAddress(0x80 | 5);
    EXPECT_EQ(ExportRecord(unit, 2).substr(0, 30), "8105;0;0;1;CU-7;0;0;0;133;9;0;");
    EXPECT_EQ(ExportRecord(unit, 0).substr(0, 40), "8105;0;0;1;CU-7;0;Plant 7;0;0;133;9;0;0;");
}

struct ImportCase {
    const char* what;
    const char* scaling;  // field 20
    const char* sps;      // fields 28-31
    int factor, inOffset, inLength, outOffset, outLength;
};

// Unlike fields that are no numbers, these values are corrected and the import goes on. A factor
// of 1 is stored as 0x8000, so 0.5 gives 16384 and 0.25 gives 8192; 2.5 and 0.001 fall back to
// 0x8000. The PLC area ends at 40: offset 30 with length 16 is cut to 10, and the output offset 0,
// which would overlap that input, moves to 40. Length 17 and offset 40 are refused and become 0.
TEST_F(Modul0FilesTest, ImportKeepsFactorsAndThePlcAreaInTheirRanges) {
    const ImportCase cases[] = {
        {"factor too large", "2.5", "0;4;4;4", 0x8000, 0, 4, 4, 4},
        {"half", "0.5", "0;4;4;4", 16384, 0, 4, 4, 4},
        {"too small", "0.001", "0;4;4;4", 0x8000, 0, 4, 4, 4},
        {"input beyond the area", "1.", "30;16;0;0", 0x8000, 30, 10, 40, 0},
        {"bad offsets", "1.", "39;17;40;16", 0x8000, 0, 0, 0, 16},
        {"output too long", "1.", "0;0;30;16", 0x8000, 0, 0, 30, 10},
    };
    for (const ImportCase& c : cases) {
        SCOPED_TRACE(c.what);
        CModul0 unit;
        unit.SetTyp(8105);
        ImportRecord(unit,
                     std::string("8105;0;0;1;CU;0;P;1;1;5;9;126;0;C;D;4;4;4;0;0;0;250;2;0;1;") + c.scaling +
                         ";0;0.25;0;0;0;0;0;" + c.sps + ";\r\n",
                     0);
        EXPECT_TRUE(unit.GetImportProblem().IsEmpty()) << unit.GetImportProblem().Str();
        const CBkParameter& c1 = *unit.GetBkParameter1();
        EXPECT_EQ(c1.GetIoScalingFactor(), c.factor);
        EXPECT_EQ(c1.GetOutputScalingFactor(), 8192);
        EXPECT_EQ(c1.GetSpsInputOffset(), c.inOffset);
        EXPECT_EQ(c1.GetSpsInputLength(), c.inLength);
        EXPECT_EQ(c1.GetSpsOutputOffset(), c.outOffset);
        EXPECT_EQ(c1.GetSpsOutputLength(), c.outLength);
        EXPECT_EQ(c1.GetDpMode(), 0xC1) << "bits 6 and 7 are always set";
        EXPECT_EQ(unit.GetBusTimeOut(), 2500);
        EXPECT_EQ(unit.GetPcBusAddress(), 5);
    }
}

// A field of the comm unit's record replaced by a value that is no number of its kind or lies
// outside its range.
struct BadField {
    int index;  // in the record, the type code being 0
    const char* value;
    const char* name;
};

TEST_F(Modul0FilesTest, ARecordWithAFieldThatIsNoNumberOrOutOfRangeRefusesTheImport) {
    // A complete layout 0 record of 37 fields. Each case below changes one of them, so the refusal
    // can come from that field alone.
    const std::vector<std::string> good = {"8105", "0", "0", "1", "NEW", "0", "P", "1", "1", "5", "9", "126",
                                           "0", "C", "D", "4", "4", "4", "0", "0", "0", "250", "2", "0",
                                           "1", "1.", "0", "1.", "0", "0", "0", "0", "0", "0", "0", "0", "0"};
    // The cases sit on the edges of the checks. A text of 33 characters is one too long, and 6554
    // stands for 65540, just above what 16 bits hold. An integer field takes neither 1e3 nor 1.5,
    // and a factor must be finite, which rules out nan, inf and 1e999.
    const BadField cases[] = {
        // The TAG and the project name hold 32 characters.
        {4, "TTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTT", "TagNo"},
        {6, "PPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPP", "Project Name"},
        {7, "", "Status FBC1"},
        {8, "1e3", "Status FBC2"},
        {9, "x5", "PC-Bus Address"},
        {9, "250", "PC-Bus Address"},
        {15, "12", "PC-Baud"},
        {19, "4", "FBC1-Parity"},
        {20, "-1", "FBC2-Parity"},
        {21, "999999999", "Bus Time Out"},
        {21, "6554", "Bus Time Out"},
        {21, "-1", "Bus Time Out"},
        {24, "256", "PB-DP Mode"},
        {25, "nan", "PB-DP I/O scaling fact"},
        {27, "inf", "PB-DP Output scaling fact"},
        {27, "1e999", "PB-DP Output scaling fact"},
        {26, "1.5", "PB-DP I/O offset"},
        {29, "4", "Redundancy"},
        {30, "99999999999", "Alarm"},
        {33, "abc", "SPS Input Offset Integer"},
    };
    // The station text of the header and the one record.
    auto writeText = [&](const std::vector<std::string>& fields) {
        std::string text = ";;Exportiert von Qel/Zun Remote I/O Konfigurationssoftware Version:;S6.8;\r\n";
        for (const std::string& f : fields) text += f + ";";
        filetest::WriteBytes(Path("station.txt"), text + "\r\n");
    };
    CModul0* unit = AddCommUnit(8105);
    unit->SetTagNo("KEEP");
    // Setting the unit up may count as a change, so the flags are cleared first. After that,
    // IsModified tells only whether a refused import touched the list.
    list.ClearUnsavedFlags();
    for (const BadField& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " = \"" + c.value + "\"");
        std::vector<std::string> fields = good;
        fields[size_t(c.index)] = c.value;
        writeText(fields);
        boxes.Answer(IDOK);
        EXPECT_EQ(model::ImportStationText(list, nullptr, Path("station.txt").c_str(), ';', 0), E_FAIL);
        EXPECT_EQ(boxes.Last().text, CString(("The comm unit in slot 0 holds an invalid value in the field \"" +
                                              std::string(c.name) + "\".\nThe import will be interrupted !\n" +
                                              Path("station.txt") + ", line 2")
                                                 .c_str()));
        EXPECT_EQ(list.GetCommUnit(), unit);
        // A refusal must leave the unit as it was, even when the bad field comes late. With field
        // 33 wrong, the earlier NEW, 5 and 250 were readable, yet none of them may have reached
        // the unit.
        EXPECT_EQ(unit->GetTagNo(), "KEEP");
        EXPECT_EQ(unit->GetPcBusAddress(), 1);
        EXPECT_EQ(unit->GetBusTimeOut(), 2000);
        EXPECT_EQ(unit->GetBkParameter1()->GetIoScalingFactor(), 0x8000);
        EXPECT_FALSE(list.IsModified());
    }
    // The good record is taken.
    writeText(good);
    // The same pointer is read after the import, so the record has to be written into the existing
    // unit and not into a replacement.
    EXPECT_EQ(model::ImportStationText(list, nullptr, Path("station.txt").c_str(), ';', 0), S_OK);
    EXPECT_EQ(unit->GetTagNo(), "NEW");
    EXPECT_EQ(unit->GetBusTimeOut(), 2500);
}

TEST_F(Modul0FilesTest, AShortRecordOfAnOlderExportKeepsTheRest) {
    CModul0 unit;
    unit.SetTyp(8105);
    unit.SetPcBusAddress(33);
    // The record stops after six fields and another module's record follows. Reading must end at
    // the line break, or 1101 and its fields would be taken for the comm unit's. The address 33 is
    // not the default 1, so it shows that missing fields keep their value instead of being reset.
    ImportRecord(unit, "8105;0;0;1;CU;0;\r\n1101;0;1;1;A;0;\r\n", 0);
    EXPECT_TRUE(unit.GetImportProblem().IsEmpty());
    EXPECT_EQ(unit.GetTagNo(), "CU");
    EXPECT_EQ(unit.GetPcBusAddress(), 33);
}

// ---- frame description -----------------------------------------------------------------------

struct FrameCase {
    BYTE dpMode;
    int layout;
    int result;
    const char* rows;
};

// Bit 0 of the mode brings the module status, bit 1 the global status and command. For 0xE3 the
// global status takes bytes 0 and 1, so the module status starts at 2 and 6, and the result 8 is
// the number of bytes described. For 0xE1 the same rows start at 0 and 4 and the result is 6.
// Layout 1 describes the output side, and layout 2 writes identifier rows and answers 0.
TEST_F(Modul0FilesTest, FrameRowsFollowTheDpMode) {
    const FrameCase cases[] = {
        {0xE3, 0, 8,
         "Module:;\"G_Stat\";\"Intern\";\"global status\";;;;;;;\r\n"
         "\"Glob_Stat\";READ-PB;0;0;16;255;0;255;0;1;\r\n"
         "Module:;\"M_Stat\";\"Intern\";\"Modul Status\";;;;;;;\r\n"
         "\"Mod_Stat_0\";READ-PB;2;0;32;255;0;255;0;1;\r\n"
         "\"Mod_Stat_1\";READ-PB;6;0;16;255;0;255;0;1;\r\n"},
        {0xE3, 1, 2,
         "Module:;\"G_Com\";\"Intern\";\"global command\";;;;;;;\r\n"
         "\"Glob_Com\";WRITE-PB;0;0;16;255;0;255;0;0;\r\n"},
        {0xE3, 2, 0, "Global Status + Command Register;0x31;\r\nModule Status (1 Bit per Module);0x15;\r\n"},
        {0xE1, 0, 6,
         "Module:;\"M_Stat\";\"Intern\";\"Modul Status\";;;;;;;\r\n"
         "\"Mod_Stat_0\";READ-PB;0;0;32;255;0;255;0;1;\r\n"
         "\"Mod_Stat_1\";READ-PB;4;0;16;255;0;255;0;1;\r\n"},
        {0xE1, 1, 0, ""},
        {0xE0, 2, 0, ""},
    };
    for (const FrameCase& c : cases) {
        // The cast makes the mode print as a number, since a BYTE would be streamed as a
        // character.
        SCOPED_TRACE(testing::Message() << std::hex << int(c.dpMode) << " layout " << c.layout);
        CModul0 unit;
        unit.SetTyp(8105);
        unit.GetBkParameter1()->SetDpMode(c.dpMode);
        std::string rows;
        {
            CModFile file(Path("rows.csv").c_str(), CModFile::modeCreate | CModFile::modeReadWrite, ';');
            EXPECT_EQ(unit.WriteFrameDescription(&file, 99, c.layout), c.result);
            file.Close();
        }
        EXPECT_EQ(filetest::ReadBytes(Path("rows.csv")), c.rows);
    }
}

}  // namespace
}  // namespace stationfiletest
