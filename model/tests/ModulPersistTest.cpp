// CModul's shared parts of the stored forms: the common keys of a station-file section (byte for
// byte through the current profile file), the common fields of a station text record, and the
// type code taken from an uploaded section 0.

#include <string>
#include <vector>

#include "model/ModFile.h"
#include "model/ProfileFile.h"
#include "model/tests/MirexFileTestSupport.h"
#include "model/tests/ModulStoreTestSupport.h"

namespace {

using filetest::ReadBytes;
using filetest::TempDir;
using filetest::WriteBytes;
using storetest::CStoreModul;

// Each test gets a temporary directory and its own profile, installed as model::g_profileFile. The
// station-file methods of the module take only a section name and reach that profile through the
// global, so a test has to call SetFile on it before it saves or loads.
class ModulPersistTest : public modultest::ModulTest {
protected:
    TempDir dir;
    CProfileFile profile;
    // Declared after profile because it refers to it. Members are destroyed in reverse order, so
    // the installation ends while the profile still exists.
    plat::ScopedInstall<CProfileFile> installProfile{model::g_profileFile, profile};
    modultest::TraceLines traces;
};

// The station-file sample: slot 3, Runswap marks delete 0x01 / insert 0x02, both Modbus offsets.
void MakeSample(CStoreModul& m) {
    // The values differ from each other and from the defaults, so a swapped or dropped key shows
    // in the comparison. Tests that load over this sample also use it to tell a value the load set
    // from one it left alone.
    m.Place(3, "TAG-3", 1101, "1101");
    m.SetRemark("links \xC3\xA4");
    m.SetRunswapStatus(0x0201);
    m.SetMapOffsetOut(10017);
    m.SetMapOffsetIn(30005);
}

TEST_F(ModulPersistTest, StationFileCommonKeys) {
    const std::string path = dir / "station.rsx";
    profile.SetFile(path.c_str());
    CStoreModul m;
    MakeSample(m);
    m.SaveCommonToStationFile("MODUL2");
    // The common part hands the section name on to the family's own save exactly once; the test
    // module records the call instead of writing keys.
    EXPECT_EQ(m.familySaves, std::vector<std::string>{"MODUL2"});
    // Saving the module only changes the profile's text. The bytes are on disk after SaveFile, so
    // it must come before ReadBytes.
    ASSERT_TRUE(profile.SaveFile());
    // The comparison fixes key order and CRLF line ends as well as the values. The remark is UTF-8
    // in memory and one byte per character in the file: C3 A4 becomes E4. The Runswap word is
    // split into its bytes: 0x0201 gives Delete = 0x01 and Insert = 0x02.
    EXPECT_EQ(ReadBytes(path),
              "[MODUL2]\r\n"
              "Device=1101\r\n"
              "Slot=3\r\n"
              "Active=1\r\n"
              "TagNo=TAG-3\r\n"
              "Remark=links \xE4\r\n"
              "Runswap Status Delete=1\r\n"
              "Runswap Status Insert=2\r\n"
              "Map Offset Out=10017\r\n"
              "Map Offset In=30005\r\n");
}

TEST_F(ModulPersistTest, StationFileWithoutRunswapMode) {
    const std::string path = dir / "station.rsx";
    profile.SetFile(path.c_str());
    // The module still holds 0x0201 from the sample. With the mode off both keys are written as 0
    // and not left out.
    app.SetRunswapEnabled(FALSE);
    CStoreModul m;
    MakeSample(m);
    m.SaveCommonToStationFile("MODUL2");
    // Read from the profile's text in memory, so no SaveFile is needed here.
    const CString text = profile.GetMirexFile().GetText();
    EXPECT_NE(text.Find("Runswap Status Delete=0\r\nRunswap Status Insert=0\r\n"), -1) << text;
}

TEST_F(ModulPersistTest, StationFileLoad) {
    const std::string path = dir / "station.rsx";
    // One section for each kind of load: MODUL2 with the full set of keys, MODUL3 with a remark
    // alone, MODUL4 with a slot number out of range.
    WriteBytes(path,
               "[MODUL2]\r\nDevice=1101\r\nSlot=5\r\nActive=0\r\nTagNo=T5\r\nRemark=r\xE4\r\n"
               "Runswap Status Delete=1\r\nRunswap Status Insert=1\r\nMap Offset Out=10001\r\nMap Offset In=30001\r\n"
               "[MODUL3]\r\nRemark=only\r\n"
               "[MODUL4]\r\nSlot=49\r\n");
    // Set after the file is written, so the sections are there whenever the profile reads them.
    profile.SetFile(path.c_str());
    {
        CStoreModul m;
        m.LoadCommonFromStationFile("MODUL2", 0);
        EXPECT_EQ(m.GetSlot(), 5);
        // The rectangle is derived from the slot, so a load that changes the slot has to recompute
        // it too.
        EXPECT_EQ(m.GetRect(), m.CalcSlotRect(5, 0));
        EXPECT_FALSE(m.IsActive());
        EXPECT_EQ(m.GetTagNo(), "T5");
        EXPECT_EQ(m.GetRemark(), "r\xC3\xA4");
        // The two keys are joined again into one word: Delete=1 in the low byte, Insert=1 in the
        // high byte, 0x0001 | 0x0100 = 0x0101.
        EXPECT_EQ(m.GetRunswapStatus(), 0x0101);
        EXPECT_EQ(m.GetModbusAdressOut(), 10001);
        EXPECT_EQ(m.GetMapOffsetIn(), 30001);
        EXPECT_EQ(m.familyLoads, std::vector<std::string>{"MODUL2/0"});
    }
    {
        // A non-zero flag reads the remark only (and what the family reads).
        CStoreModul m;
        // Slot 3, TAG-3 and 0x0201 all differ from what MODUL2 holds (5, T5, 0x0101), so a key
        // read despite the flag would show.
        MakeSample(m);
        m.LoadCommonFromStationFile("MODUL2", 1);
        EXPECT_EQ(m.GetRemark(), "r\xC3\xA4");
        EXPECT_EQ(m.GetSlot(), 3);
        EXPECT_EQ(m.GetTagNo(), "TAG-3");
        EXPECT_EQ(m.GetRunswapStatus(), 0x0201);
        EXPECT_EQ(m.familyLoads, std::vector<std::string>{"MODUL2/1"});
    }
    {
        // Missing keys give the defaults; the TAG keeps its value.
        CStoreModul m;
        MakeSample(m);
        // Switched off first: the default for a missing Active key is active, and only an inactive
        // module can show that the default was applied.
        m.SetActive(FALSE);
        m.LoadCommonFromStationFile("MODUL3", 0);
        EXPECT_EQ(m.GetRemark(), "only");
        // Slot 0 is a valid slot, so the default moves the module there from slot 3. This differs
        // from an invalid number, which leaves the slot as it was.
        EXPECT_EQ(m.GetSlot(), 0);
        EXPECT_TRUE(m.IsActive());
        EXPECT_EQ(m.GetTagNo(), "TAG-3");
        EXPECT_EQ(m.GetRunswapStatus(), 0);
        EXPECT_EQ(m.GetModbusAdressOut(), 0);
    }
    {
        // A slot no station has is refused: the module stays where it was.
        CStoreModul m;
        m.Place(7);
        m.LoadCommonFromStationFile("MODUL4", 0);
        EXPECT_EQ(m.GetSlot(), 7);
        EXPECT_EQ(traces.lines.back().second, "CModul: slot 49 from station file refused, slot 7 kept\r\n");
    }
}

// The common keys take what the module's section 0 can hold: the active bit, one Runswap mark
// bit, a 16-bit mapping offset. Any other value (out of range, no whole number) loads the key's
// default, on the station file's path and the module file's alike.
TEST_F(ModulPersistTest, StationFileValuesTheSectionCannotHoldLoadTheDefaults) {
    // The first two rows hold the limits that still load: 0 and 1 for the bits, 0 and 65535 for
    // the offsets. The other two go past them: 65536 needs a 17th bit, 4294967295 does not fit a
    // signed 32-bit int, and 1x begins with a digit but is no whole number. Insert=2 is refused
    // too, although a module holding 0x0201 saves it that way.
    const struct {
        const char* keys;
        BOOL active;
        int runswap;
        int out;
        int in;
    } cases[] = {
        {"Active=1\r\nRunswap Status Delete=1\r\nRunswap Status Insert=0\r\nMap Offset Out=65535\r\nMap Offset In=0\r\n",
         TRUE, 0x0001, 65535, 0},
        {"Active=0\r\nRunswap Status Delete=0\r\nRunswap Status Insert=1\r\nMap Offset Out=0\r\nMap Offset In=65535\r\n",
         FALSE, 0x0100, 0, 65535},
        {"Active=-1\r\nRunswap Status Delete=255\r\nRunswap Status Insert=2\r\nMap Offset Out=4294967295\r\n"
         "Map Offset In=65536\r\n",
         TRUE, 0, 0, 0},
        {"Active=2\r\nRunswap Status Delete=-1\r\nRunswap Status Insert=abc\r\nMap Offset Out=-1\r\nMap Offset In=1x\r\n",
         TRUE, 0, 0, 0},
    };
    const std::string path = dir / "station.rsx";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        WriteBytes(path, std::string("[MODUL2]\r\nDevice=1101\r\nSlot=5\r\n") + c.keys);
        profile.SetFile(path.c_str());
        CStoreModul m;
        // The sample's non-zero Runswap word and offsets make sure that an expected 0 comes from
        // the load and not from a fresh module.
        MakeSample(m);
        m.LoadCommonFromStationFile("MODUL2", 0);
        EXPECT_EQ(m.IsActive(), c.active);
        EXPECT_EQ(m.GetRunswapStatus(), c.runswap);
        EXPECT_EQ(m.GetModbusAdressOut(), c.out);
        EXPECT_EQ(m.GetMapOffsetIn(), c.in);
    }
}

TEST_F(ModulPersistTest, TextExportCommonFields) {
    CModFile file((dir / "export.txt").c_str(), CModFile::modeCreate | CModFile::modeReadWrite, ';');
    CStoreModul m(2, 0);
    m.Place(5, "T5", 1101, "1101");
    m.ExportToTextFile(&file, 0);
    CString text;
    file.ReadAll(text);
    // The record starts with the type code, and slot, active flag and TAG stand third to fifth.
    // Then come the channel count 2 and eight channel fields, here all 0. Every field ends with
    // the separator, the last one too, and no line end is written.
    EXPECT_EQ(text, "1101;0;5;1;T5;2;0;0;0;0;0;0;0;0;");
}

TEST_F(ModulPersistTest, TextExportCodeOfAnOldCommUnit) {
    struct Case {
        BOOL zun;
        bool coupler;
        int bus;
        int redundancy;
        BOOL redundantUnit;
        int code;
    };
    // The expected codes follow a sum: 8101, plus 100 on a Zun line, plus 1 if bus bit 0x02 is
    // clear, plus 2 if the coupler's redundancy is non-zero or the unit itself is redundant. Row
    // six: 8101 + 100 + 1 + 2 = 8204. Without a coupler the result is that of a bus of 0, 8102.
    const Case cases[] = {
        {FALSE, true, 0x02, 0, FALSE, 8101},
        {FALSE, true, 0x00, 0, FALSE, 8102},
        {FALSE, true, 0x03, 1, FALSE, 8103},
        {FALSE, true, 0x00, 0, TRUE, 8104},
        {TRUE, true, 0x02, 0, FALSE, 8201},
        {TRUE, true, 0x00, 2, FALSE, 8204},
        {FALSE, false, 0, 0, FALSE, 8102},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        CModFile file((dir / "export.txt").c_str(), CModFile::modeCreate | CModFile::modeReadWrite, ';');
        CStoreModul m;
        // The module is placed with type code 1, so the exported code can only come from the
        // settings made below.
        m.Place(0, "B", 1, "1");
        m.SetZunLine(c.zun);
        m.withCoupler = c.coupler ? TRUE : FALSE;
        m.coupler.SetBus(c.bus);
        m.redundancy = c.redundancy;
        m.SetIsRedundant(c.redundantUnit);
        m.ExportToTextFile(&file, 0);
        CString text;
        file.ReadAll(text);
        EXPECT_EQ(text, CString(std::to_string(c.code) + ";0;0;1;B;0;"));
    }
}

TEST_F(ModulPersistTest, TextImportCommonFields) {
    CModFile file((dir / "import.txt").c_str(), CModFile::modeCreate | CModFile::modeReadWrite, ';');
    {
        CStoreModul m(2, 0);
        // The record begins after the type code, which the caller has already read in order to
        // know which module to create.
        CString line = "0;5;0;T5;2;0;0;0;0;0;0;0;0;77;\r\n";
        m.ImportFromTextFile(&file, line, 0, nullptr);
        EXPECT_EQ(m.GetSlot(), 5);
        EXPECT_EQ(m.GetRect(), m.CalcSlotRect(5, 0));
        EXPECT_FALSE(m.IsActive());
        EXPECT_EQ(m.GetTagNo(), "T5");
        // The family's own fields follow the eight channel fields.
        int value = 0;
        // Import takes the fields it reads off the front of the line, so the next read starts at
        // the first family field.
        file.ReadInt(line, value);
        EXPECT_EQ(value, 77);
    }
    {
        CStoreModul m;
        m.Place(4);
        // Slot 99 is refused and slot 4 kept, but the field is still consumed: the TAG after it is
        // read correctly.
        CString line = "0;99;1;T;0;\r\n";
        m.ImportFromTextFile(&file, line, 0, nullptr);
        EXPECT_EQ(m.GetSlot(), 4);
        EXPECT_EQ(m.GetTagNo(), "T");
    }
    // The active flag is one bit: any other text makes the module active, traced.
    for (const char* active : {"-1", "2", "255", "x"}) {
        SCOPED_TRACE(active);
        CStoreModul m;
        m.SetActive(FALSE);
        CString line = CString("0;5;") + active + ";T;0;\r\n";
        // Cleared right before the import, so the single line counted below belongs to it.
        traces.lines.clear();
        m.ImportFromTextFile(&file, line, 0, nullptr);
        EXPECT_TRUE(m.IsActive());
        ASSERT_EQ(traces.lines.size(), 1u);
        EXPECT_NE(traces.lines[0].second.find(std::string("active flag '") + active + "' refused"), std::string::npos);
    }
}

TEST_F(ModulPersistTest, ExportedModuleImportsBack) {
    const std::string path = dir / "station.txt";
    CStoreModul written(1, 1);
    written.Place(9, "TAG 9", 3101, "3101");
    written.SetActive(FALSE);
    {
        CModFile out(path.c_str(), CModFile::modeCreate | CModFile::modeReadWrite, '\t');
        written.ExportToTextFile(&out, 0);
        // The export leaves the line open for further fields; ending the record is the caller's
        // task.
        out.WriteRaw("\r\n", 2);
        out.Close();
    }
    CModFile in(path.c_str(), CModFile::modeRead, '\t');
    CString line;
    in.ReadAll(line);
    int code = 0;
    // Takes the type code off the line first, as import expects. A tab separates the fields here,
    // so the blank inside the TAG is plain text.
    in.ReadInt(line, code);
    EXPECT_EQ(code, 3101);
    CStoreModul read(1, 1);
    read.ImportFromTextFile(&in, line, 0, nullptr);
    EXPECT_EQ(read.GetSlot(), 9);
    EXPECT_EQ(read.GetTagNo(), "TAG 9");
    EXPECT_FALSE(read.IsActive());
    // Only the line end is left, so import consumed exactly as many fields as export wrote.
    EXPECT_EQ(line, "\r\n");
}

struct SectionCase {
    BOOL zun;
    std::vector<uint8_t> tail;  // bytes 34 and 35 (fewer: a short section)
    HRESULT hr;
    WORD typ;  // the type code set; 0: none
};

// The first byte holds two decimal digits, thousands in the high half and hundreds in the low
// half; the second byte is the number 0 to 99. The hundreds digit is then matched to the line: Qel
// turns 2 into 1, Zun turns 0 into 3 and 1 into 2. So 0x32, 2 gives 3102 on Qel and 0x30, 2 gives
// 3302 on Zun. A half byte above 9, a number above 99 or a section shorter than 36 bytes is
// refused.
const SectionCase kSections[] = {
    {FALSE, {0x13, 1}, S_OK, 1001},
    {TRUE, {0x13, 1}, S_OK, 1301},
    {FALSE, {0x11, 1}, S_OK, 1101},
    {TRUE, {0x11, 1}, S_OK, 1201},
    {FALSE, {0x81, 5}, S_OK, 8105},
    {TRUE, {0x82, 5}, S_OK, 8205},
    {FALSE, {0x32, 2}, S_OK, 3102},
    {TRUE, {0x30, 2}, S_OK, 3302},
    {FALSE, {0x43, 99}, S_OK, 4099},
    // Every hundreds digit from 2 up is a Zun code: a Qel module takes 3 to 9 as 0; a Zun
    // module keeps them.
    {FALSE, {0x65, 7}, S_OK, 6007},
    {FALSE, {0x49, 3}, S_OK, 4003},
    {FALSE, {0x14, 12}, S_OK, 1012},
    {TRUE, {0x65, 7}, S_OK, 6507},
    {TRUE, {0x19, 3}, S_OK, 1903},
    {FALSE, {0x1A, 1}, E_INVALIDARG, 0},
    {FALSE, {0xA1, 1}, E_INVALIDARG, 0},
    {FALSE, {0x11, 100}, E_INVALIDARG, 0},
    {FALSE, {0x11}, E_INVALIDARG, 0},
};

TEST_F(ModulPersistTest, TypeCodeFromSection0) {
    for (const SectionCase& c : kSections) {
        // Fills bytes 0 to 33, so the tail lands at 34 and 35. 0xEE holds no decimal digit, so a
        // read from a wrong position would be refused.
        std::vector<uint8_t> bytes(34, 0xEE);
        bytes.insert(bytes.end(), c.tail.begin(), c.tail.end());
        SCOPED_TRACE(::testing::Message() << (c.zun ? "Zun " : "Qel ") << ::testing::PrintToString(c.tail));
        CStoreModul m;
        m.SetZunLine(c.zun);
        // A known code to start from: after a refusal it must still be 1101, with no type change
        // recorded.
        m.SetTypeCode(1101, "1101");
        EXPECT_EQ(m.TakeTypeCodeFromSection0(bytes.data(), int(bytes.size())), c.hr);
        EXPECT_EQ(m.typCalls, c.typ ? std::vector<WORD>{c.typ} : std::vector<WORD>{});
        EXPECT_EQ(m.GetTyp(), c.typ ? c.typ : 1101);

        // The virtual hook does the same for section 0 only.
        CStoreModul hooked;
        hooked.SetZunLine(c.zun);
        hooked.TakeUploadedSection(1, bytes.data(), int(bytes.size()));
        EXPECT_TRUE(hooked.typCalls.empty());
        hooked.TakeUploadedSection(0, bytes.data(), int(bytes.size()));
        EXPECT_EQ(hooked.typCalls, m.typCalls);
    }
    CStoreModul m;
    // A null pointer is refused even with a length that would be enough.
    EXPECT_EQ(m.TakeTypeCodeFromSection0(nullptr, 64), E_INVALIDARG);
    m.TakeUploadedSection(0, nullptr, 0);
    EXPECT_TRUE(m.typCalls.empty());
}

TEST_F(ModulPersistTest, TagFromTheFirstChannel) {
    {
        CStoreModul m(2, 0);
        m.GetChannel(0)->SetTagNo("K1");
        EXPECT_EQ(m.SetTagFromFirstChannel(), 0);
        EXPECT_EQ(m.GetTagNo(), "K1");
    }
    {
        CStoreModul m(2, 0);
        m.SetTagNo("OWN");
        m.GetChannel(0)->SetTagNo("K1");
        // A TAG the module already has wins over the channel's; only an empty one is filled.
        m.SetTagFromFirstChannel();
        EXPECT_EQ(m.GetTagNo(), "OWN");
    }
    {
        // With channels (0, 1) instead of (2, 0) the first channel's TAG is not taken over.
        CStoreModul m(0, 1);
        m.GetChannel(0)->SetTagNo("A1");
        m.SetTagFromFirstChannel();
        EXPECT_EQ(m.GetTagNo(), "");
    }
}

}  // namespace
