// The support modules of the control: the conversions, the wait on the virtual clock, the texts
// of ScanTexts with their fallback, and the trace forwarding.
#include "ipAssign/DtmGlobal.h"
#include "ipAssign/GolbalFunctions.h"
#include "ipAssign/MirexInternalDump.h"
#include "ipAssign/Res.h"
#include "ipAssign/tests/IpAssignFixture.h"
#include "platform/ui/Wnd.h"

namespace {

using ipassign::testing::IpAssignTest;

// Each address is converted both ways, so the text and LONG forms must be exact inverses.
TEST(Conversions, IpValuesHexAndWords) {
    using namespace ipassign;
    const struct {
        const char* text;
        LONG ip;
    } ips[] = {
        {"192.168.1.10", -1062731510}, {"10.0.0.1", 167772161}, {"255.255.255.255", -1},
        {"0.0.0.0", 0},                {"127.0.0.1", 2130706433}, {"128.0.0.0", LONG(0x80000000u)},
    };
    for (const auto& c : ips) {
        EXPECT_EQ(IPStringToLong(c.text), c.ip) << c.text;
        EXPECT_EQ(LongToIPString(c.ip), c.text) << c.ip;
    }
    // The last part is the lowest byte, so "1.2" gives 1 * 256 + 2 = 258.
    EXPECT_EQ(IPStringToLong("1.2"), 258) << "fewer parts count from the right";

    const struct {
        LONG value;
        const char* hex;
    } bytes[] = {{0, "00"}, {74, "4A"}, {10, "0A"}, {255, "FF"}};
    for (const auto& c : bytes) EXPECT_EQ(ByteToHex(c.value), c.hex) << c.value;

    // The digits are the bit pattern of a signed 16-bit word: "FFFF" gives -1 and "8000" gives
    // -32768, while the two digits "ff" stay 255. Lower case is accepted.
    const struct {
        const char* hex;
        SHORT value;
    } words[] = {{"4A", 74}, {"FFFF", -1}, {"ff", 255}, {"7FFF", 32767}, {"8000", -32768}, {"0", 0}};
    for (const auto& c : words) EXPECT_EQ(HexToInt(c.hex), c.value) << c.hex;

    EXPECT_EQ(hiWord(-1062731510), SHORT(0xC0A8));
    EXPECT_EQ(loWord(-1062731510), SHORT(0x010A));
    // The word is negative as a SHORT, yet its high byte must come back as 192, not sign-extended
    // to -64.
    EXPECT_EQ(HiByte(SHORT(0xC0A8)), 192);
    EXPECT_EQ(LoByte(SHORT(0xC0A8)), 168);
}

TEST(Conversions, RefusedArgumentsAreErrorsNotWrappedValues) {
    using namespace ipassign;
    // The message quotes the offending part and then the whole input. 300 is read as a number and
    // fails the range check, whereas 99999 is already refused as not a number. An empty input
    // counts as one empty part.
    const struct {
        const char* text;
        const char* error;
    } ips[] = {
        {"192.168.1.300", "IP address part above 255: 300 in '192.168.1.300'"},
        {"256.0.0.1", "IP address part above 255: 256 in '256.0.0.1'"},
        {"10.0.x.1", "IP address part is not a number: 'x' in '10.0.x.1'"},
        {"10..0.1", "IP address part is not a number: '' in '10..0.1'"},
        {"", "IP address part is not a number: '' in ''"},
        {"10.0.0.-1", "IP address part is not a number: '-1' in '10.0.0.-1'"},
        {"1.2.3.99999", "IP address part is not a number: '99999' in '1.2.3.99999'"},
    };
    for (const auto& c : ips) {
        // Caught by hand because the message is compared too; a normal return is recorded as a
        // failure and the loop goes on to the next input.
        try {
            const LONG v = IPStringToLong(c.text);
            ADD_FAILURE() << c.text << " gave " << v;
        } catch (const IpAdminError& e) {
            EXPECT_STREQ(e.what(), c.error);
        }
    }
    // In turn: more than four digits, no digits, a character that is not hexadecimal, and a sign.
    for (const char* hex : {"12345", "", "4G", "-1"}) EXPECT_THROW(HexToInt(hex), IpAdminError) << hex;
}

// The wait: posted work runs meanwhile, and a wait inside a wait ends at its own time.
struct WaitLog {
    std::vector<std::string> lines;
    // Must be set before the first Note, which reads the time through it.
    plat::VirtualClock* clock = nullptr;
    void Note(const std::string& what) { lines.push_back(what + " at " + std::to_string(clock->TickMs())); }
};
// A timer callback has no parameter for user data, so the callbacks reach the running test's log
// through this pointer.
WaitLog* g_log = nullptr;

void InnerWaitTimer(HWND, UINT, UINT_PTR id, DWORD) {
    using namespace ipassign;
    // The timer repeats and the nested Wait runs timers, so it is stopped first; otherwise it
    // could fire again and start yet another wait.
    KillTimer(nullptr, id);
    g_log->Note("inner wait begins");
    LONG one = 1;
    Wait(one);
    g_log->Note("inner wait ends");
}

void TickTimer(HWND, UINT, UINT_PTR, DWORD) { g_log->Note("tick"); }

class WaitTest : public IpAssignTest {
protected:
    void SetUp() override {
        IpAssignTest::SetUp();
        log_.clock = &clock_;
        g_log = &log_;
    }
    void TearDown() override {
        // The log is a member of the fixture object, which ends with the test, so the pointer must
        // not outlast it.
        g_log = nullptr;
        IpAssignTest::TearDown();
    }
    WaitLog log_;
};

TEST_F(WaitTest, RunsTimersUntilItsSecondsHavePassed) {
    using namespace ipassign;
    ::SetTimer(nullptr, 7, 400, &TickTimer);
    LONG seconds = 1;
    Wait(seconds);
    log_.Note("wait ends");
    // The clock starts at 1000, so the 400 ms timer fires at 1400 and 1800. Its next tick, 2200,
    // lies beyond the end of the wait at 2000.
    EXPECT_EQ(log_.lines, (std::vector<std::string>{"tick at 1400", "tick at 1800", "wait ends at 2000"}));
    // Wait must leave the caller's variable as it was.
    EXPECT_EQ(seconds, 1);
    ::KillTimer(nullptr, 7);
}

TEST_F(WaitTest, WaitInsideAWaitLeavesTheOuterOneRunning) {
    using namespace ipassign;
    ::SetTimer(nullptr, 8, 1000, &InnerWaitTimer);
    LONG three = 3;
    Wait(three);
    log_.Note("outer wait ends");
    // The outer wait runs from 1000 to 4000 and the inner one from 2000 to 3000. An inner wait
    // that also ended the outer one would show 3000 in the last line.
    EXPECT_EQ(log_.lines, (std::vector<std::string>{"inner wait begins at 2000", "inner wait ends at 3000",
                                                    "outer wait ends at 4000"}));
}

// Texts of ScanTexts.
class TextsTest : public IpAssignTest {};

TEST_F(TextsTest, TextsWithBothOffsets) {
    using namespace ipassign;
    // An id as it stands gives the German text, and the same id plus 1000 the English one.
    RegisterServer("QZ_SCANTEXTS");
    EXPECT_EQ(GetText(330), "Suche nach TCP Geräte Gruppe");
    EXPECT_EQ(GetText(330 + 1000), "Query TCP device group");
    EXPECT_EQ(GetText(303), "Schließen");
    EXPECT_EQ(GetText(1303), "Close");
    EXPECT_TRUE(errors_.lines.empty());
}

TEST_F(TextsTest, WithoutScanTextsEveryTextIsTheFallbackAndCreationIsTriedAgain) {
    using namespace ipassign;
    // The fallback is a fixed text with the requested id appended, offset included: 1444 stays
    // 1444. The check at the end shows that using it reports no error.
    EXPECT_EQ(GetText(330), "Error: No Data330");
    EXPECT_EQ(GetText(1444), "Error: No Data1444");
    RegisterServer("QZ_SCANTEXTS");
    EXPECT_EQ(GetText(329), "Fertig!") << "registered later: the next text finds it";
    EXPECT_TRUE(errors_.lines.empty());
}

TEST_F(TextsTest, AnIdWithoutTextIsReportedWithIdAndProcedure) {
    using namespace ipassign;
    RegisterServer("QZ_SCANTEXTS");
    // With the server present, a missing text gives an empty string and one error line, not the
    // fallback used when the server itself is absent.
    EXPECT_EQ(GetText(308), "");
    EXPECT_EQ(errors_.lines,
              std::vector<std::string>{"QelZunIPAdmin.GetText: GetResString 308: No text with the id 308"});
    EXPECT_EQ(GetText(1329), "Ready!") << "the next text is served";
}

// Trace forwarding.
class DumpTest : public IpAssignTest {};

TEST_F(DumpTest, WithoutTheOutsideComponentRecordsAreDropped) {
    using namespace ipassign;
    IMirexDumpPtr dump;
    ASSERT_EQ(CreateMirexInternalDump(&dump), S_OK);
    BSTR id = SysAllocString(u"QelZunIPAdmin.Init");
    // Success is expected although nothing receives the record, so a caller need not know whether
    // the component is there. One string serves as both source and text, and the test frees it
    // itself.
    EXPECT_EQ(dump->raw_Dump(5, 120, 0, id, id), S_OK);
    SysFreeString(id);
}

TEST_F(DumpTest, RecordsGoUnchangedToTheOutsideComponent) {
    using namespace ipassign;
    auto* recorder = new ipassign::testing::RecordingDump;
    // Holds a reference so that the recorder can still be read at the end. Being declared before
    // the registration, it is released after the registration has been undone.
    IMirexDumpPtr keep(recorder);
    ipassign::testing::DumpRegistration registration(recorder);
    IMirexDumpPtr dump;
    ASSERT_EQ(CreateMirexInternalDump(&dump), S_OK);
    // The helper puts "QelZunIPAdmin." before the procedure name and passes 0 as the third number;
    // the direct call below shows that raw_Dump itself changes nothing.
    Dump(dump, 2, 110, "Init", "a text");
    BSTR id = SysAllocString(u"any source");
    BSTR text = SysAllocString(u"any text");
    EXPECT_EQ(dump->raw_Dump(7, 111, 42, id, text), S_OK);
    SysFreeString(id);
    SysFreeString(text);
    EXPECT_EQ(recorder->records,
              (std::vector<std::string>{"2 110 0 QelZunIPAdmin.Init: a text", "7 111 42 any source: any text"}));
}

}  // namespace
