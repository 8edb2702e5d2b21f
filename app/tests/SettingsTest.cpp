/*
 * Checks how the application settings are read from and written back to a two-layer registry, a
 * machine-wide file below a per-user one. Each test fills the machine layer with registry text or
 * writes values through a profile, lets CAppSettings read them, and compares the fields.
 * Write-back tests then change fields and look at both layers, because changes must land in the
 * user layer while the machine file stays untouched. The temporary registry is shared by the
 * profiles and settings of one test, so values written through one profile are seen through
 * another.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <climits>
#include <fstream>
#include <string>

#include "app/Settings.h"
#include "platform/base/FileIo.h"
#include "testing/platform/TempRegistry.h"

namespace {

// Opens the bracket of a section header; SetMachineSettings appends the section name and the
// closing bracket.
constexpr const char* kKeyPrefix = "[software\\Mirex Configuration Tools\\StationDtm\\";

// A file that cannot be read gives an empty string, the same result as an empty file.
std::string SettingsReadBytes(const std::string& path) {
    std::string bytes;
    return plat::ReadWholeFile(path, bytes) ? bytes : std::string();
}

// The registry member comes first, so the temporary layers exist before the profile and settings
// are built and are removed after them.
class SettingsTest : public ::testing::Test {
protected:
    // The machine-wide layer: one registry section of the application per (section, lines).
    void SetMachineSettings(std::initializer_list<std::pair<const char*, const char*>> sections) {
        // The text is built from scratch on each call, so sections of an earlier call are gone.
        // Each lines string has to end in a newline, or the next section header would be glued to
        // its last value.
        std::string text = "QZREG 1\n\n";
        for (const auto& [section, lines] : sections) text += kKeyPrefix + std::string(section) + "]\n" + lines;
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the cache is reset and the new content can be read.
        std::ofstream(MachineFile(), std::ios::binary | std::ios::trunc) << text;
        plat::ResetRegistryCache();
    }
    std::string MachineFile() const { return registry.MachineDir() + "/HKLM.reg"; }
    std::string UserFile() const { return registry.UserDir() + "/HKLM.reg"; }

    qz::testing::TempRegistry registry;
    CMachineProfile profile;
    CAppSettings settings;
};

// Used on settings that were never read as well as on ones read from an empty registry; both must
// agree. The COM protocol is left out because it differs between the two states.
void ExpectDefaults(const CAppSettings& s) {
    EXPECT_EQ(s.m_comParam.m_nPort, 0);
    EXPECT_EQ(s.m_comParam.m_nComMode, kComModeRs232);
    EXPECT_EQ(s.m_comParam.m_nBaud, 9600);
    EXPECT_EQ(s.m_comParam.m_nParity, 0);
    EXPECT_EQ(s.m_comParam.m_strSettings, "9600,N,8,1");
    EXPECT_EQ(s.m_nComResponseTime, 130);
    EXPECT_EQ(s.m_nDpv1Retry, 2);
    EXPECT_EQ(s.m_nDpv1Timeout, 20000);
    EXPECT_EQ(s.m_nTimerSaStatus, 2000);
    EXPECT_EQ(s.m_nTimerSaId, 3000);
    EXPECT_EQ(s.m_nTimerDtmStatus, 5000);
    EXPECT_EQ(s.m_nTimerDtmId, 10000);
    EXPECT_EQ(s.m_bShowAnalogValues, 0);
    EXPECT_EQ(s.m_bEnableDump, 1);
    EXPECT_EQ(s.m_nDumpPrio, 4);
    EXPECT_EQ(s.m_nAppModes, 0);
    EXPECT_EQ(s.m_nRunswapGroupValue, 0);
    EXPECT_EQ(s.m_nTest, 0);
    for (int spez : s.m_nSpez) EXPECT_EQ(spez, 0);
    EXPECT_EQ(s.m_byDpCfgImpuls32, 0x51);
    EXPECT_EQ(s.m_nDumpFiles, 10);
    EXPECT_EQ(s.m_strDumpFileName, "StationDtm.txt");
}

TEST_F(SettingsTest, MissingSettingsGiveTheDefaults) {
    ExpectDefaults(settings);
    EXPECT_EQ(settings.m_comParam.m_nComProtocol, 0);  // not filled before the settings are read

    settings.Read(profile);
    ExpectDefaults(settings);
    // Reading sets the protocol to 1 even though nothing is stored.
    EXPECT_EQ(settings.m_comParam.m_nComProtocol, 1);
}

TEST_F(SettingsTest, StoredValuesFillEveryField) {
    // The dwords are hexadecimal: 4b00 is 19200 baud and c8 is 200. The values differ from the
    // defaults, so a field that was not read would show up.
    SetMachineSettings({
        {"COM-Configuration",
         "\"PortNo.\"=dword:00000002\n\"COM Mode (RS232/0, RS485/1)\"=dword:00000001\n"
         "\"Baud Rate\"=dword:00004b00\n\"Parity\"=dword:00000002\n\"COM Protocol\"=dword:00000007\n"
         "\"COM Response Time\"=dword:000000c8\n\"DPV1 Retry\"=dword:00000005\n"
         "\"DPV1 Response Timeout\"=dword:00000028\n\"Timer SA Status (ms)\"=dword:00000064\n"
         "\"Timer SA ID (ms)\"=dword:000000c8\n\"Timer Dtm Status (ms)\"=dword:0000012c\n"
         "\"Timer Dtm ID (ms)\"=dword:00000190\n\"Show Analog Values\"=dword:00000001\n"
         "\"Port Device\"=\"/dev/ttyUSB1\"\n"},
        {"Application Mode",
         "\"EnableDump\"=dword:00000000\n\"DumpPrio\"=dword:00000001\n\"App.-Modes\"=dword:00000088\n"
         "\"Runswap Group Value\"=dword:00000003\n\"Test\"=dword:000000ff\n"},
        {"Special",
         "\"Spez1\"=dword:00000001\n\"Spez8\"=dword:00000008\n\"Dp-Cfg Impuls32\"=\"5f\"\n"
         "\"Dump Files\"=dword:00000001\n\"Dump File Name\"=\"trace/my.txt\"\n"},
    });
    settings.Read(profile);

    const CComParamBlock& com = settings.m_comParam;
    EXPECT_EQ(com.m_nPort, 2);
    EXPECT_EQ(com.m_strDevice, "/dev/ttyUSB1");
    EXPECT_EQ(com.m_nComMode, kComModeRs485);
    EXPECT_EQ(com.m_nBaud, 19200);
    EXPECT_EQ(com.m_nParity, kComParityOdd);
    EXPECT_EQ(com.m_strSettings, "19200,O,8,1");
    EXPECT_EQ(com.m_nComProtocol, 1);  // never read
    EXPECT_EQ(settings.m_nComResponseTime, 200);
    EXPECT_EQ(settings.m_nDpv1Retry, 5);
    // Stored as 0x28, that is 40 seconds, and held as 40000 ms. The timers below are stored in ms
    // already and are taken over unscaled.
    EXPECT_EQ(settings.m_nDpv1Timeout, 40000);
    EXPECT_EQ(settings.m_nTimerSaStatus, 100);
    EXPECT_EQ(settings.m_nTimerSaId, 200);
    EXPECT_EQ(settings.m_nTimerDtmStatus, 300);
    EXPECT_EQ(settings.m_nTimerDtmId, 400);
    EXPECT_EQ(settings.m_bShowAnalogValues, 1);
    EXPECT_EQ(settings.m_bEnableDump, 0);
    EXPECT_EQ(settings.m_nDumpPrio, 1);
    EXPECT_EQ(settings.m_nAppModes, 0x88);
    EXPECT_TRUE(settings.IsRunswapFromAppModes());
    EXPECT_EQ(settings.m_nRunswapGroupValue, 3);
    // Test is stored as 0xff, but only the bits of 0x32 come through.
    EXPECT_EQ(settings.TestModeBits(), 0x32);
    EXPECT_EQ(settings.m_nSpez[0], 1);
    // Index n holds the value named Spez n+1. Spez2 is not stored, so it keeps 0 between its
    // neighbours.
    EXPECT_EQ(settings.m_nSpez[1], 0);
    EXPECT_EQ(settings.m_nSpez[7], 8);
    EXPECT_EQ(settings.m_byDpCfgImpuls32, 0x5F);
    EXPECT_EQ(settings.m_nDumpFiles, 1);
    EXPECT_EQ(settings.m_strDumpFileName, "trace/my.txt");
}

// The stored number is in seconds: 21 gives 21000 ms, while 20, 5, 0 and -1 all end at the lower
// limit of 20000. 3000000 s would be 3000000000 ms, beyond INT_MAX, and is held at 2147483 full
// seconds, or 2147483000 ms.
TEST_F(SettingsTest, Dpv1ResponseTimeoutIsHeldInMsAndAtLeast20000) {
    struct Case {
        const char* stored;  // registry line, or nullptr for a missing value
        int expectedMs;
    } cases[] = {
        {nullptr, 20000},
        {"dword:00000005", 20000},
        {"dword:00000014", 20000},
        {"dword:00000015", 21000},
        {"dword:0000001e", 30000},
        {"dword:00000000", 20000},
        {"dword:ffffffff", 20000},                  // -1
        {"dword:002dc6c0", INT_MAX / 1000 * 1000},  // 3000000 s cannot overflow
    };
    for (const Case& c : cases) {
        // A null entry leaves the section without any line, which tests a missing value and not a
        // stored zero.
        const std::string line = c.stored ? std::string("\"DPV1 Response Timeout\"=") + c.stored + "\n" : "";
        SetMachineSettings({{"COM-Configuration", line.c_str()}});
        // A new object per case, so that no time-out of the previous case can remain in the field.
        CAppSettings s;
        s.ReadComSettings(profile);
        EXPECT_EQ(s.m_nDpv1Timeout, c.expectedMs) << (c.stored ? c.stored : "missing");
    }
}

// Parity 1 and 2 give E and O; values outside the known range, such as 7 or -1, fall back to N.
TEST_F(SettingsTest, ComSettingsTextFollowsBaudAndParity) {
    struct Case {
        int baud;
        int parity;
        const char* text;
        char letter;
    } cases[] = {
        {9600, 0, "9600,N,8,1", 'N'},
        {9600, 1, "9600,E,8,1", 'E'},
        {9600, 2, "9600,O,8,1", 'O'},
        {9600, 7, "9600,N,8,1", 'N'},
        {19200, -1, "19200,N,8,1", 'N'},
        {1200, 1, "1200,E,8,1", 'E'},
    };
    for (const Case& c : cases) {
        // Written through a second profile object and read through the fixture's one. Both keys
        // are overwritten in each round, so nothing carries over from the case before.
        CMachineProfile writer;
        ASSERT_TRUE(writer.WriteProfileInt("COM-Configuration", "Baud Rate", c.baud));
        ASSERT_TRUE(writer.WriteProfileInt("COM-Configuration", "Parity", c.parity));
        CAppSettings s;
        s.ReadComSettings(profile);
        EXPECT_EQ(s.m_comParam.m_strSettings, c.text);
        // The letter is taken on a copy, which leaves the block inside the settings as it was
        // read.
        CComParamBlock taken = s.m_comParam;
        taken.TakeParityLetter();
        EXPECT_EQ(taken.m_cParity, c.letter) << c.text;
    }
}

// Leading blanks, a 0x prefix and both letter cases are accepted. Parsing stops at the first
// character that is no hex digit, so 4g gives 4. Without any digit the default 0x51 results. A
// larger number keeps its low byte: 0x151 becomes 0x51.
TEST_F(SettingsTest, DpCfgImpuls32IsAHexadecimalByte) {
    struct Case {
        const char* text;
        int expected;
    } cases[] = {
        {"51", 0x51},
        {"1f", 0x1F},
        {"1F", 0x1F},
        {" 0x20", 0x20},
        {"7", 0x07},
        {"151", 0x51},
        {"zz", 0x51},
        {"", 0x51},
        {"4g", 0x04},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CAppSettings::ParseDpCfgImpuls32(c.text), c.expected) << '"' << c.text << '"';
    }
}

TEST_F(SettingsTest, WriteBackAtExitLeavesTheMachineWideFileAlone) {
    SetMachineSettings({{"COM-Configuration",
                         "\"Baud Rate\"=dword:00002580\n\"Parity\"=dword:00000001\n"
                         "\"DPV1 Response Timeout\"=dword:00000005\n\"COM Protocol\"=dword:00000001\n"}});
    // Time stamp and content are noted before the write-backs and compared afterwards.
    struct stat before {};
    ASSERT_EQ(stat(MachineFile().c_str(), &before), 0);
    const std::string machineBytes = SettingsReadBytes(MachineFile());

    // An exit that changed nothing writes nothing: not even the DPV1 time-out, which still
    // reads as 20000 ms, nor the defaults of the missing values.
    settings.Read(profile);
    EXPECT_TRUE(settings.WriteBack(profile));
    EXPECT_TRUE(settings.WriteBackViewSettings(profile));
    // The per-user file must not even be created when there is nothing to store.
    EXPECT_FALSE(std::ifstream(UserFile()).good());

    // Changed values go to the per-user layer only.
    settings.m_comParam.m_nBaud = 19200;
    // Must come back as 45 seconds, 0x2d in the user file; the 1234 ms below is stored unscaled as
    // 0x4d2.
    settings.m_nDpv1Timeout = 45000;
    settings.m_nTimerDtmId = 1234;
    EXPECT_TRUE(settings.WriteBack(profile));

    struct stat after {};
    ASSERT_EQ(stat(MachineFile().c_str(), &after), 0);
    EXPECT_EQ(SettingsReadBytes(MachineFile()), machineBytes);
    // Equal bytes alone would not reveal that the file had been rewritten with the same content;
    // the time stamp, down to nanoseconds, does.
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);

    const std::string user = SettingsReadBytes(UserFile());
    EXPECT_NE(user.find("\"Baud Rate\"=dword:00004b00"), std::string::npos) << user;
    EXPECT_NE(user.find("\"DPV1 Response Timeout\"=dword:0000002d"), std::string::npos) << user;
    EXPECT_NE(user.find("\"Timer Dtm ID (ms)\"=dword:000004d2"), std::string::npos) << user;
    // Parity was read from the machine file and the port is a default. Neither was changed, so
    // neither may be copied to the user layer, where it would hide later machine-wide changes.
    EXPECT_EQ(user.find("Parity"), std::string::npos) << user;
    EXPECT_EQ(user.find("PortNo."), std::string::npos) << user;

    CAppSettings reread;
    reread.Read(profile);
    // The two layers are merged: 19200 comes from the user file, and E from the parity 1 that is
    // still in the machine file.
    EXPECT_EQ(reread.m_comParam.m_strSettings, "19200,E,8,1");
    EXPECT_EQ(reread.m_nDpv1Timeout, 45000);
    EXPECT_EQ(reread.m_nTimerDtmId, 1234);
}

TEST_F(SettingsTest, WriteBackStoresTheTimeoutInSeconds) {
    SetMachineSettings({{"COM-Configuration", "\"DPV1 Response Timeout\"=dword:0000001e\n"}});
    settings.Read(profile);
    ASSERT_EQ(settings.m_nDpv1Timeout, 30000);
    // 20000 is also the default and the lower limit, yet it has to be written, because it differs
    // from the 30000 that was read.
    settings.m_nDpv1Timeout = 20000;
    EXPECT_TRUE(settings.WriteBack(profile));
    // GetProfileInt sees the user value 20 on top of the machine's 30; GetMachineProfileInt looks
    // past the user layer.
    EXPECT_EQ(profile.GetProfileInt("COM-Configuration", "DPV1 Response Timeout", 0), 20);
    EXPECT_EQ(profile.GetMachineProfileInt("COM-Configuration", "DPV1 Response Timeout", 0), 30);
}

// The registry starts empty and the lookups use -1 as their default, so -1 means that the key was
// not written, while a stored 0 is still told apart.
TEST_F(SettingsTest, ViewWriteBackWritesOnlyItsKeys) {
    settings.Read(profile);
    settings.m_bEnableDump = 0;
    settings.m_nAppModes = 0x80;
    // Index 2 must arrive under the name Spez3. Spez1 is unchanged and must stay absent.
    settings.m_nSpez[2] = 9;
    settings.m_nDumpPrio = 0;  // read by the view, not written back
    settings.m_nRunswapGroupValue = 5;
    settings.m_byDpCfgImpuls32 = 0xAB;
    settings.m_comParam.m_nBaud = 1200;  // written only at exit
    EXPECT_TRUE(settings.WriteBackViewSettings(profile));

    EXPECT_EQ(profile.GetProfileInt("Application Mode", "EnableDump", -1), 0);
    EXPECT_EQ(profile.GetProfileInt("Application Mode", "App.-Modes", -1), 0x80);
    EXPECT_EQ(profile.GetProfileInt("Special", "Spez3", -1), 9);
    EXPECT_EQ(profile.GetProfileInt("Application Mode", "DumpPrio", -1), -1);
    EXPECT_EQ(profile.GetProfileInt("Application Mode", "Runswap Group Value", -1), 5);
    EXPECT_EQ(profile.GetProfileString("Special", "Dp-Cfg Impuls32", ""), "ab") << "lower-case hexadecimal";
    EXPECT_EQ(profile.GetProfileInt("COM-Configuration", "Baud Rate", -1), -1);
    EXPECT_EQ(profile.GetProfileInt("Special", "Spez1", -1), -1);
}

}  // namespace
