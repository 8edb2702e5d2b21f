// The module file kinds by type code.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "model/MirexFileKinds.h"
#include "model/StationFile.h"
#include "platform/base/StringTable.h"
#include "testing/platform/QtTestEnvironment.h"

namespace {

// One expected row, shared by the two tables below. There is no column for the file name pattern,
// because the tests build it as "*." plus the extension.
struct KindCase {
    int typeCode;
    // Without the dot. Codes ending in 10 or 13 use a hex digit here: 2110 gives m2a and 2213
    // gives m2d.
    const char* ext;
    // Compared exactly, so the blank at the end of "Switch Amplifier, Ex, 2 Ch " counts. The 6X03
    // and 6X04 kinds have an empty name.
    const char* section;
    // A file dialog's filter: label and pattern alternate, separated by '|', and "||" ends the
    // list.
    const char* filter;
};

// Several codes can share a kind: 6108, 6208 and 6308 all give m68. The filter cannot be derived
// from the extension, since 3103 has the extension m31 but the pattern *.m3x, and the last digit
// is no sure guide either, as 4004 belongs to m45.
const KindCase kKinds[] = {
    {1101, "m11", "Switch Amplifier, Ex, 2 Ch ", " Module 1X01 (*.m11) |*.m11| All Modules (*.m*) |*.m*||"},
    {1202, "m12", "Switch Amplifier, Ex, 3 Ch", " Module 1X02 (*.m12) |*.m12| All Modules (*.m*) |*.m*||"},
    {1003, "m13", "Cnt / Freq. Converter, Ex, 1 Ch", " Module 1X03 (*.m13) |*.m13| All Modules (*.m*) |*.m*||"},
    {1208, "m18", "Switch Amplifier, Ex, 8 Ch", " Module 1X08 (*.m18) |*.m18| All Modules (*.m*) |*.m*||"},
    {2201, "m21", "Sol. Valve Driver, Ex, F, Uo=22V, Ra = 315 Ohm",
     " Module 2X01 (*.m21) |*.m21| All Modules (*.m*) |*.m*||"},
    {2002, "m22", "Sol. Valve Driver, Ex, F, Uo=24V, Ra = 210 Ohm",
     " Module 2X02 (*.m22) |*.m22| All Modules (*.m*) |*.m*||"},
    {2110, "m2a", "Sol. Valve Driver, Ex, F, Uo=6.5V, Ra = 64 Ohm",
     " Module 2X10 (*.m2a) |*.m2a| All Modules (*.m*) |*.m*||"},
    {2213, "m2d", "Sol. Valve Driver, Ex, F, Uo=26.7V, Ra = 509 Ohm",
     " Module 2X13 (*.m2d) |*.m2d| All Modules (*.m*) |*.m*||"},
    {3103, "m31", "Transmitter Power Supply, Ex, min. 15V", " Module 3X01-5 (*.m3x) |*.m3x| All Modules (*.m*) |*.m*||"},
    {3302, "m31", "Transmitter Power Supply, Ex, min. 15V", " Module 3X01-5 (*.m3x) |*.m3x| All Modules (*.m*) |*.m*||"},
    {3305, "m35", "Transmitter Power Supply, Ex, HART, 4 Ch", " Module 3X05 (*.m35) |*.m35| All Modules (*.m*) |*.m*||"},
    {4201, "m41", "Output Isolator, Ex, 800 Ohm", " Module 4X01-5 (*.m4x) |*.m4x| All Modules (*.m*) |*.m*||"},
    {4302, "m41", "Output Isolator, Ex, 800 Ohm", " Module 4X01-5 (*.m4x) |*.m4x| All Modules (*.m*) |*.m*||"},
    {4004, "m45", "Output Isolator, HART, Ex, 800 Ohm, 4 Ch", " Module 4X05 (*.m45) |*.m45| All Modules (*.m*) |*.m*||"},
    {5101, "m51", "RTD - Converter, Ex", " Module 5X01 (*.m51) |*.m51| All Modules (*.m*) |*.m*||"},
    {5202, "m52", "TC/mV - Converter, Ex", " Module 5X02 (*.m52) |*.m52| All Modules (*.m*) |*.m*||"},
    {5004, "m54", "RTD - Converter, Ex, 4 Ch", " Module 5X04 (*.m54) |*.m54| All Modules (*.m*) |*.m*||"},
    {5105, "m55", "TC/mV - Converter, Ex, 4 Ch", " Module 5X05 (*.m55) |*.m55| All Modules (*.m*) |*.m*||"},
    {5206, "m56", "Voltage-Converter, Ex", " Module 5X06 (*.m56) |*.m56| All Modules (*.m*) |*.m*||"},
    {6101, "m61", "Relay, 2 Ch", " Module 6X01 (*.m61) |*.m61| All Modules (*.m*) |*.m*||"},
    {6103, "m63", "", " Module 6X03 (*.m63) |*.m63| All Modules (*.m*) |*.m*||"},
    {6203, "m63", "", " Module 6X03 (*.m63) |*.m63| All Modules (*.m*) |*.m*||"},
    {6004, "m64", "", " Module 6X04 (*.m64) |*.m64| All Modules (*.m*) |*.m*||"},
    {6204, "m64", "", " Module 6X04 (*.m64) |*.m64| All Modules (*.m*) |*.m*||"},
    {6105, "m65", "Relay, 4 Ch. 230 VAC", " Module 6X05 (*.m65) |*.m65| All Modules (*.m*) |*.m*||"},
    {6305, "m65", "Relay, 4 Ch. 230 VAC", " Module 6X05 (*.m65) |*.m65| All Modules (*.m*) |*.m*||"},
    {6006, "m66", "Relay, 8 Ch. 24 VDC", " Module 6X06 (*.m66) |*.m66| All Modules (*.m*) |*.m*||"},
    {6306, "m66", "Relay, 8 Ch. 24 VDC", " Module 6X06 (*.m66) |*.m66| All Modules (*.m*) |*.m*||"},
    {6108, "m68", "Active Output, 8 Ch", " Module 6X08 (*.m68) |*.m68| All Modules (*.m*) |*.m*||"},
    {6208, "m68", "Active Output, 8 Ch", " Module 6X08 (*.m68) |*.m68| All Modules (*.m*) |*.m*||"},
    {6308, "m68", "Active Output, 8 Ch", " Module 6X08 (*.m68) |*.m68| All Modules (*.m*) |*.m*||"},
    {6010, "m6x", "Active Output 17 VDC/185 Ohm, Ex, 4 Ch", " Module 6X1Y (*.m6x) |*.m6x| All Modules (*.m*) |*.m*||"},
    {6115, "m6x", "Active Output 17 VDC/185 Ohm, Ex, 4 Ch", " Module 6X1Y (*.m6x) |*.m6x| All Modules (*.m*) |*.m*||"},
    {6210, "m6x", "Active Output 17 VDC/185 Ohm, Ex, 4 Ch", " Module 6X1Y (*.m6x) |*.m6x| All Modules (*.m*) |*.m*||"},
    {6215, "m6x", "Active Output 17 VDC/185 Ohm, Ex, 4 Ch", " Module 6X1Y (*.m6x) |*.m6x| All Modules (*.m*) |*.m*||"},
};

// Runs every row even after a mismatch, and the streamed type code tells which row failed.
TEST(MirexFileKinds, TypeCodesGiveTheirKind) {
    for (const KindCase& c : kKinds) {
        const CModulFileInfo info = model::GetModulFileInfo(c.typeCode);
        EXPECT_EQ(info.m_strDefExt, c.ext) << c.typeCode;
        EXPECT_EQ(info.m_strFileName, CString("*.") + c.ext) << c.typeCode;
        EXPECT_EQ(info.m_strSection, c.section) << c.typeCode;
        EXPECT_EQ(info.m_strFilter, c.filter) << c.typeCode;
    }
}

// The binary outputs' module-data dialog: its own module files by the type code's last digits.
TEST(MirexFileKinds, TheBinaryOutputDialogsFiles) {
    // Codes 6103 and 6204 fall back to m61 with empty section and filter here, although
    // GetModulFileInfo gives them m63 and m64. The 6X1Y codes keep m6x but take the section
    // "Relay, 2 Ch" instead of the active output's name. The other rows match the table above.
    const KindCase cases[] = {
        {6101, "m61", "Relay, 2 Ch", " Module 6X01 (*.m61) |*.m61| All Modules (*.m*) |*.m*||"},
        {6103, "m61", "", ""},
        {6204, "m61", "", ""},
        {6305, "m65", "Relay, 4 Ch. 230 VAC", " Module 6X05 (*.m65) |*.m65| All Modules (*.m*) |*.m*||"},
        {6006, "m66", "Relay, 8 Ch. 24 VDC", " Module 6X06 (*.m66) |*.m66| All Modules (*.m*) |*.m*||"},
        {6208, "m68", "Active Output, 8 Ch", " Module 6X08 (*.m68) |*.m68| All Modules (*.m*) |*.m*||"},
        {6110, "m6x", "Relay, 2 Ch", " Module 6X1Y (*.m6x) |*.m6x| All Modules (*.m*) |*.m*||"},
        {6215, "m6x", "Relay, 2 Ch", " Module 6X1Y (*.m6x) |*.m6x| All Modules (*.m*) |*.m*||"},
    };
    for (const KindCase& c : cases) {
        // Adds the type code to any failure in this pass, so the checks below need not stream it
        // themselves.
        SCOPED_TRACE(c.typeCode);
        const CModulFileInfo info = model::GetBinOutDialogFileInfo(c.typeCode);
        EXPECT_EQ(info.m_strDefExt, c.ext);
        EXPECT_EQ(info.m_strFileName, CString("*.") + c.ext);
        EXPECT_EQ(info.m_strSection, c.section);
        EXPECT_EQ(info.m_strFilter, c.filter);
    }
}

// An unknown code is no error: the answer is simply empty in all four texts. The file name has to
// be empty as well, not a bare "*.". Several codes sit right beside valid ones, for instance 6009
// below 6010, 6116 above 6115 and 2214 above 2213.
TEST(MirexFileKinds, CodesWithoutAKindGiveFourEmptyTexts) {
    // Comm units, variants the table leaves out, the edges of the ranges, nonsense. (A module
    // never keeps such a code: the factory's 3001, say, becomes a 3101 with its kind.)
    for (int code : {0, -1, 1, 8103, 8207, 1304, 1309, 2001, 2101 - 1, 2214, 3206, 4303, 6001, 6102, 6009, 6016,
                     6116, 65535}) {
        const CModulFileInfo info = model::GetModulFileInfo(code);
        EXPECT_TRUE(info.m_strDefExt.IsEmpty() && info.m_strFileName.IsEmpty() && info.m_strFilter.IsEmpty() &&
                    info.m_strSection.IsEmpty())
            << code;
    }
}

// Which section of a module file a module of the type code loads: its kind's own, or the older
// section its kind's files carried; never another kind's.
TEST(MirexFileKinds, AFileLoadsFromItsKindsSectionOrAnOlderOne) {
    // The section name alone does not decide, because kinds share names; the Device line must fit
    // too. With an empty section, Device=6103 suits a 6103 but Device=6104 does not. Device need
    // not equal the module's own code: 6113 is accepted for a 6210 because both are of the same
    // kind.
    struct Case {
        // The complete content of the module file, written to disk as it stands. When it holds
        // both the kind's own section and the older one, the own section wins.
        const char* file;
        // The module that wants to load the file, not the one that saved it; the latter is in the
        // file's Device line.
        int typeCode;
        // An empty string is a real answer, the section "[]", and must stay distinct from a
        // refusal.
        const char* section;  // nullptr: refused
    } const cases[] = {
        {"[CModulBinOutB]\r\nDevice=6103\r\n", 6203, "CModulBinOutB"},
        {"[]\r\nDevice=6103\r\n", 6103, ""},
        {"[]\r\nDevice=6104\r\n", 6103, nullptr},
        {"[]\r\nDevice=6103\r\n", 6101, nullptr},
        {"[Valve-Driver]\r\nDevice=2101\r\n", 2101, "Valve-Driver"},
        {"[Valve-Driver]\r\nDevice=2102\r\n", 2101, nullptr},
        {"[Sol. Valve Driver, Ex, F, Uo=22V, Ra = 315 Ohm]\r\nDevice=2101\r\n[Valve-Driver]\r\nDevice=2101\r\n", 2101,
         "Sol. Valve Driver, Ex, F, Uo=22V, Ra = 315 Ohm"},
        {"[Valve-Driver]\r\nDevice=2101\r\n", 1101, nullptr},
        {"[Active Output 17 VDC/185 Ohm, Ex, 4 Ch]\r\nDevice=6113\r\n", 6210, "Active Output 17 VDC/185 Ohm, Ex, 4 Ch"},
        {"[Relay, 2 Ch]\r\nDevice=6101\r\n", 6110, nullptr},
        // The binary outputs' module-data dialog writes the groups under "Relay, 2 Ch".
        {"[Relay, 2 Ch]\r\nDevice=6113\r\n", 6110, "Relay, 2 Ch"},
        {"[Relay, 2 Ch]\r\nDevice=6113\r\n", 6101, nullptr},
        {"[CModulBinOutC]\r\nDevice=6104\r\n", 6204, "CModulBinOutC"},
        {"[Switch Amplifier, Ex, 8 Ch]\r\nDevice=0\r\n", 1108, nullptr},
        // The transmitter supplies' and output isolators' dialogs write every variant under the
        // one-channel kind's section: a four-channel variant takes it from a four-channel module.
        {"[Transmitter Power Supply, Ex, min. 15V]\r\nDevice=3105\r\n", 3304, "Transmitter Power Supply, Ex, min. 15V"},
        {"[Transmitter Power Supply, Ex, min. 15V]\r\nDevice=3102\r\n", 3105, nullptr},
        {"[Transmitter Power Supply, Ex, min. 15V]\r\nDevice=3105\r\n", 3102, nullptr},
        {"[Output Isolator, Ex, 800 Ohm]\r\nDevice=4004\r\n", 4205, "Output Isolator, Ex, 800 Ohm"},
        {"[Output Isolator, Ex, 800 Ohm]\r\nDevice=4102\r\n", 4105, nullptr},
        {"[Output Isolator, Ex, 800 Ohm]\r\nDevice=4105\r\n", 4102, nullptr},
        {"[Output Isolator, Ex, 800 Ohm]\r\nDevice=4105\r\n", 3105, nullptr},
    };
    // All cases rewrite this one file. Its extension m00 belongs to no kind in the table, so the
    // outcome has to come from the content and the type code.
    const std::filesystem::path path = qz::testing::TestOutputDir("model") / "kind.m00";
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " as " + std::to_string(c.typeCode));
        // The temporary stream is closed at the end of this statement, so the text is on disk
        // before it is loaded. Truncating removes the rest of a longer previous case, and binary
        // mode keeps the line ends as written.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << c.file;
        // Lives for one pass only, so its scope has ended before the next case replaces the file.
        model::ScopedProfileFile scoped(CString(path.string().c_str()));
        // The lookup works on the loaded text, so a failed load must not pass for a refused
        // section.
        ASSERT_TRUE(scoped.File().LoadFile());
        const std::optional<CString> section = model::FindModulFileSection(scoped.File(), c.typeCode);
        // Settles found or refused first. A mismatch ends the test here, which keeps a null
        // expectation out of the comparison below.
        ASSERT_EQ(section.has_value(), c.section != nullptr);
        // For a refused case there is no name left to compare.
        if (section) {
            EXPECT_EQ(*section, c.section);
        }
    }
}

// The string table check covers more than this module's texts, so only the problems that mention
// FileStrings fail this test; others are passed over.
TEST(MirexFileKinds, TextsAgreeWithEveryOtherTable) {
    for (const std::string& problem : plat::StringTableProblems()) {
        EXPECT_EQ(problem.find("FileStrings"), std::string::npos) << problem;
    }
    CString text;
    // Ends the test if the text is missing, as the comparison would then say nothing useful.
    ASSERT_TRUE(text.LoadString(62611));
    // Checks the raw format text: the %s is still unfilled, and the line feed at the end leaves
    // room for the error that follows.
    EXPECT_EQ(text, "The file %s could not be opened because of the following error:\n");
}

}  // namespace
