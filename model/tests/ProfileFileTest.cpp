// The current profile file: typed reads and writes, the calling order of a save and a load, and
// the program-wide accessor.

#include "model/ProfileFile.h"
#include "model/tests/MirexFileTestSupport.h"

namespace {

using filetest::FileFixture;
using filetest::ReadBytes;
using filetest::WriteBytes;

class ProfileFileTest : public FileFixture {};

struct IntCase {
    const char* text;  // nullptr: the key is missing
    int asInt;         // GetFileInt with default 77
    LONG asLong;       // GetFileLong with default 77
};

const IntCase kIntCases[] = {
    {"-1", -1, -1},
    {"abc", 0, 0},
    {"", 0, 0},
    {nullptr, 77, 77},
    {"  42x", 42, 42},
    {"+7", 7, 7},
    {"2147483647", 2147483647, 2147483647},
    {"2147483648", INT32_MAX, INT32_MAX},  // saturates, never wraps to the other sign
    {"4294967295", INT32_MAX, INT32_MAX},
    {"4294967296", INT32_MAX, INT32_MAX},
    {"99999999999", INT32_MAX, INT32_MAX},  // beyond 32 bits
    {"-2147483648", INT32_MIN, INT32_MIN},
    {"-2147483649", INT32_MIN, INT32_MIN},
    {"-99999999999", INT32_MIN, INT32_MIN},
};

TEST_F(ProfileFileTest, IntegerReads) {
    const std::string path = dir / "values.rsx";
    std::string bytes = "[S]\r\n";
    for (size_t i = 0; i < std::size(kIntCases); ++i) {
        if (kIntCases[i].text) {
            bytes += "K" + std::to_string(i) + "=" + kIntCases[i].text + "\r\n";
        }
    }
    WriteBytes(path, bytes);
    CProfileFile p;
    p.SetFile(path.c_str());
    for (size_t i = 0; i < std::size(kIntCases); ++i) {
        const std::string key = "K" + std::to_string(i);
        EXPECT_EQ(p.GetFileInt("S", key.c_str(), 77), kIntCases[i].asInt) << key << " " << kIntCases[i].text;
        EXPECT_EQ(p.GetFileLong("S", key.c_str(), 77), kIntCases[i].asLong) << key;
    }
    // Negative defaults survive their trip through text; a missing section gives them too.
    EXPECT_EQ(p.GetFileInt("Missing", "K0", -5), -5);
    EXPECT_EQ(p.GetFileLong("Missing", "K0", INT32_MIN), INT32_MIN);
    EXPECT_EQ(p.GetFileString("Missing", "K0", "dflt"), "dflt");
}

TEST_F(ProfileFileTest, WritesFormatNumbersAndReplaceInPlace) {
    const std::string path = dir / "m.m11";
    CProfileFile p;
    p.SetFile(path.c_str());
    EXPECT_TRUE(p.WriteFileInt("S", "Int", -5));
    EXPECT_TRUE(p.WriteFileUInt("S", "UInt", 4294967295u));
    EXPECT_TRUE(p.WriteFileLong("S", "Long", INT32_MIN));
    EXPECT_TRUE(p.WriteFileString("S", "Text", "first"));
    EXPECT_TRUE(p.WriteFileString("S", "Text", "second"));  // two writes, one line
    EXPECT_EQ(p.GetFileInt("S", "Int", 0), -5);             // mixed with reads of the same file
    ASSERT_TRUE(p.SaveFile());
    EXPECT_EQ(ReadBytes(path), "[S]\r\nInt=-5\r\nUInt=4294967295\r\nLong=-2147483648\r\nText=second\r\n");
}

TEST_F(ProfileFileTest, SaveThenLoadByBareName) {
    // A bare name not found anywhere is saved relative to the current folder; a file of that
    // name in the program folder is where reads and saves go.
    WriteBytes(ProgDir() + "/qnet.def", "[Switch Amplifier, Ex, 2 Ch ]\r\nDevice=1101\r\n");
    CProfileFile p;
    p.SetFile("qnet.def");
    ASSERT_TRUE(p.LoadFile());
    EXPECT_EQ(p.GetFileName(), (ProgDir() + "/qnet.def").c_str());
    EXPECT_EQ(p.GetFileInt("Switch Amplifier, Ex, 2 Ch ", "Device", 0), 1101);
    EXPECT_TRUE(p.WriteFileInt("Switch Amplifier, Ex, 2 Ch ", "Slot", 4));
    ASSERT_TRUE(p.SaveFile());
    EXPECT_EQ(ReadBytes(ProgDir() + "/qnet.def"), "[Switch Amplifier, Ex, 2 Ch ]\r\nDevice=1101\r\nSlot=4\r\n");

    // SetFile discards what was not saved; ResetFile too.
    p.SetFile("qnet.def");
    EXPECT_TRUE(p.WriteFileInt("X", "Y", 1));
    EXPECT_TRUE(p.ResetFile());
    EXPECT_EQ(p.GetFileInt("X", "Y", 9), 9);
    EXPECT_EQ(p.GetFileInt("Switch Amplifier, Ex, 2 Ch ", "Slot", 0), 4);
}

TEST_F(ProfileFileTest, FailedSaveAnswersFalse) {
    WriteBytes(dir / "plain", "");
    CProfileFile p;
    p.SetFile((dir / "plain/s.rsx").c_str());
    p.WriteFileInt("S", "K", 1);
    boxes.Answer(IDOK);
    EXPECT_FALSE(p.SaveFile());
    EXPECT_EQ(boxes.Count(), 1u);
}

TEST_F(ProfileFileTest, ProgramWideAccessor) {
    CProfileFile& program = model::g_profileFile.Get();
    EXPECT_EQ(&program, &model::g_profileFile.Get());
    CProfileFile own;
    EXPECT_EQ(model::g_profileFile.Install(&own), nullptr);
    EXPECT_EQ(&model::g_profileFile.Get(), &own);
    EXPECT_EQ(model::g_profileFile.Install(nullptr), &own);
    EXPECT_EQ(&model::g_profileFile.Get(), &program);
}

}  // namespace
