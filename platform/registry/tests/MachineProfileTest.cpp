/*
 * Checks how CMachineProfile stores typed settings in the registry, using real registry files in
 * temporary folders. Tests put text into the machine-wide HKLM.reg, write through the profile,
 * then look at the result through the profile, through RegKey or as raw file bytes, which shows
 * the layer that was read or written. Registry contents are cached in the process, so a file put
 * in place by hand counts only after the cache is reset. The last test ties the registry key,
 * profile name and section to the path of the key used.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <string>

#include "platform/registry/MachineProfile.h"
#include "platform/base/FileIo.h"
#include "platform/registry/RegKey.h"
#include "testing/platform/TempRegistry.h"

namespace {

constexpr const char* kSection = "COM-Configuration";
// Must match the path a default-constructed CMachineProfile builds for kSection: "software", the
// registry key, the profile name and the section. The tests that open the key directly or write
// file text by hand depend on it.
constexpr const char* kSectionPath = "software\\Mirex Configuration Tools\\StationDtm\\COM-Configuration";

// A file that cannot be read gives the same empty string as an empty file, so pair it with an
// existence check where the difference matters.
std::string ReadBytes(const std::string& path) {
    std::string bytes;
    return plat::ReadWholeFile(path, bytes) ? bytes : std::string();
}

bool MachineProfileExists(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
}

class MachineProfileTest : public ::testing::Test {
protected:
    // Puts the machine-wide layer's file in place (registry file text below the header).
    void SetMachineText(const std::string& body) {
        // The stream is a temporary that is destroyed at the end of this statement, so the text is
        // flushed and the file closed before the cache is dropped.
        std::ofstream(MachineFile(), std::ios::binary | std::ios::trunc) << "QZREG 1\n\n"
                                                                         << body;
        plat::ResetRegistryCache();
    }
    std::string MachineFile() const { return registry.MachineDir() + "/HKLM.reg"; }
    std::string UserFile() const { return registry.UserDir() + "/HKLM.reg"; }

    // Declared before profile, so it is constructed first and destroyed last: the temporary
    // folders are there for the profile's whole life.
    qz::testing::TempRegistry registry;
    CMachineProfile profile;
};

TEST_F(MachineProfileTest, MissingValuesGiveTheirDefaults) {
    EXPECT_EQ(profile.GetProfileInt(kSection, "Baud Rate", 9600), 9600);
    EXPECT_EQ(profile.GetProfileString(kSection, "Name", "dflt"), "dflt");
    // A null default reads as an empty text.
    EXPECT_EQ(profile.GetProfileString(kSection, "Name", nullptr), "");
    EXPECT_EQ(profile.GetMachineProfileInt(kSection, "Baud Rate", -3), -3);
    // Reading creates nothing.
    EXPECT_FALSE(MachineProfileExists(UserFile()));
}

TEST_F(MachineProfileTest, WritesAreReadBackAndGoToThePerUserLayer) {
    EXPECT_TRUE(profile.WriteProfileInt(kSection, "Baud Rate", 19200));
    EXPECT_TRUE(profile.WriteProfileInt(kSection, "Negative", -1));
    EXPECT_TRUE(profile.WriteProfileString(kSection, "Name", "Stati\xC3\xB6n"));
    EXPECT_EQ(profile.GetProfileInt(kSection, "Baud Rate", 0), 19200);
    // Negative numbers survive the 32-bit unsigned storage: -1 is held as ffffffff and comes back
    // as -1.
    EXPECT_EQ(profile.GetProfileInt(kSection, "Negative", 0), -1);
    EXPECT_EQ(profile.GetProfileString(kSection, "Name"), "Stati\xC3\xB6n");

    // Stored typed under the application's key.
    plat::RegKey key;
    // Goes round the profile to see that the number was stored as a DWORD and the text as a
    // string, under the expected key.
    ASSERT_EQ(key.Open(HKEY_LOCAL_MACHINE, kSectionPath), ERROR_SUCCESS);
    DWORD baud = 0;
    EXPECT_EQ(key.QueryDword("Baud Rate", baud), ERROR_SUCCESS);
    EXPECT_EQ(baud, 19200u);
    std::string name;
    EXPECT_EQ(key.QueryString("Name", name), ERROR_SUCCESS);
    EXPECT_TRUE(MachineProfileExists(UserFile()));
    EXPECT_FALSE(MachineProfileExists(MachineFile()));
}

TEST_F(MachineProfileTest, NullTextDeletesTheValueAndNullEntryTheSection) {
    ASSERT_TRUE(profile.WriteProfileString(kSection, "A", "1"));
    ASSERT_TRUE(profile.WriteProfileInt(kSection, "B", 2));
    ASSERT_TRUE(profile.WriteProfileInt("Special", "Spez1", 3));

    EXPECT_TRUE(profile.WriteProfileString(kSection, "A", nullptr));
    EXPECT_EQ(profile.GetProfileString(kSection, "A", "gone"), "gone");
    EXPECT_EQ(profile.GetProfileInt(kSection, "B", 0), 2);

    // A null entry removes the whole section key, so B goes with it, while the neighbouring
    // section Special keeps its value.
    EXPECT_TRUE(profile.WriteProfileString(kSection, nullptr, nullptr));
    EXPECT_EQ(profile.GetProfileInt(kSection, "B", -1), -1);
    plat::RegKey key;
    EXPECT_EQ(key.Open(HKEY_LOCAL_MACHINE, kSectionPath), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(profile.GetProfileInt("Special", "Spez1", 0), 3);

    // Deleting what is not there leaves the profile as asked.
    EXPECT_TRUE(profile.WriteProfileString(kSection, "A", nullptr));
    EXPECT_TRUE(profile.WriteProfileString(kSection, nullptr, nullptr));
}

TEST_F(MachineProfileTest, IntegersAreReadAsFourBytesOfAnyType) {
    SetMachineText(
        "[software\\Mirex Configuration Tools\\StationDtm\\COM-Configuration]\n"
        "\"Dword\"=dword:0000002a\n"
        "\"Binary4\"=hex:01,02,00,00\n"
        "\"Binary2\"=hex:01,02\n"
        "\"Text3\"=\"abc\"\n"
        "\"Text1\"=\"5\"\n");
    // The default -7 marks values that are not four bytes long. Binary4 is read little-endian, so
    // 01,02,00,00 gives 0x0201. Text3 counts its terminating NUL: 61 62 63 00 gives 0x00636261.
    // Text1 is only 35 00, two bytes, so the default comes back.
    struct Case {
        const char* entry;
        int expected;
    } cases[] = {
        {"Dword", 42},
        {"Binary4", 0x0201},
        {"Binary2", -7},
        {"Text3", 0x00636261},
        {"Text1", -7},
        {"Missing", -7},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(profile.GetProfileInt(kSection, c.entry, -7), c.expected) << c.entry;
    }
    // A text is only read from a REG_SZ value.
    EXPECT_EQ(profile.GetProfileString(kSection, "Dword", "dflt"), "dflt");
}

TEST_F(MachineProfileTest, PerUserValuesHideMachineWideOnesExceptForMachineOnlyReads) {
    SetMachineText(
        "[software\\Mirex Configuration Tools\\StationDtm\\Special]\n"
        "\"Master\"=\"admin\"\n"
        "\"Level\"=dword:00000003\n");
    EXPECT_EQ(profile.GetProfileString("Special", "Master"), "admin");

    ASSERT_TRUE(profile.WriteProfileString("Special", "Master", "intruder"));
    ASSERT_TRUE(profile.WriteProfileInt("Special", "Level", 4));
    EXPECT_EQ(profile.GetProfileString("Special", "Master"), "intruder");
    EXPECT_EQ(profile.GetProfileInt("Special", "Level", 0), 4);
    // The GetMachineProfile calls skip the per-user layer, so the values just written do not show
    // here, and a value missing machine-wide gives the default.
    EXPECT_EQ(profile.GetMachineProfileString("Special", "Master", "none"), "admin");
    EXPECT_EQ(profile.GetMachineProfileInt("Special", "Level", 0), 3);
    EXPECT_EQ(profile.GetMachineProfileString("Special", "Missing", "none"), "none");
}

TEST_F(MachineProfileTest, WritingWhatIsAlreadyReadChangesNoFile) {
    SetMachineText(
        "[software\\Mirex Configuration Tools\\StationDtm\\COM-Configuration]\n"
        "\"Baud Rate\"=dword:00002580\n"
        "\"Name\"=\"COM1\"\n");
    const std::string machineBefore = ReadBytes(MachineFile());

    // 9600 is the 0x2580 already visible from the machine-wide file, so the write succeeds without
    // creating a per-user copy.
    EXPECT_TRUE(profile.WriteProfileInt(kSection, "Baud Rate", 9600));
    EXPECT_TRUE(profile.WriteProfileString(kSection, "Name", "COM1"));
    EXPECT_FALSE(MachineProfileExists(UserFile()));

    // A changed value lands in the per-user layer; the machine-wide file keeps its bytes.
    EXPECT_TRUE(profile.WriteProfileInt(kSection, "Baud Rate", 19200));
    EXPECT_EQ(profile.GetProfileInt(kSection, "Baud Rate", 0), 19200);
    EXPECT_EQ(profile.GetMachineProfileInt(kSection, "Baud Rate", 0), 9600);
    EXPECT_TRUE(MachineProfileExists(UserFile()));
    EXPECT_EQ(ReadBytes(MachineFile()), machineBefore);

    // What the machine-wide layer holds cannot be deleted: it stays visible.
    EXPECT_FALSE(profile.WriteProfileString(kSection, "Name", nullptr));
    EXPECT_EQ(profile.GetProfileString(kSection, "Name"), "COM1");
}

TEST_F(MachineProfileTest, RegistryKeyAndProfileNameChooseTheKey) {
    CMachineProfile other("Other Tools", "OtherApp");
    ASSERT_TRUE(other.WriteProfileInt(kSection, "Baud Rate", 1200));
    // The two profiles differ only in registry key and profile name, so a value written through
    // one must not appear in the other.
    EXPECT_EQ(profile.GetProfileInt(kSection, "Baud Rate", 0), 0);
    EXPECT_EQ(other.GetSectionPath(kSection), "software\\Other Tools\\OtherApp\\COM-Configuration");

    // Changing both names on the existing object takes effect on the next read, which now finds
    // the value that the other profile wrote.
    profile.SetRegistryKey("Other Tools");
    profile.SetProfileName("OtherApp");
    EXPECT_EQ(profile.GetProfileInt(kSection, "Baud Rate", 0), 1200);

    // Without a registry key there is no profile: defaults, and writes fail.
    profile.SetRegistryKey("");
    EXPECT_EQ(profile.GetProfileInt(kSection, "Baud Rate", 5), 5);
    EXPECT_FALSE(profile.WriteProfileInt(kSection, "Baud Rate", 1));
    EXPECT_FALSE(profile.WriteProfileString(kSection, nullptr, nullptr));
}

}  // namespace
