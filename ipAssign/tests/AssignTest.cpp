// The assignments of the control: what an assignment sends to the scripted NetScan, in which
// order, and what it shows when a step fails or a value is refused.
#include <algorithm>
#include <functional>
#include <map>

#include "ipAssign/QelZunIPAdmin.h"
#include "ipAssign/tests/ScanFixture.h"
#include "platform/ui/EditCtrl.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/WaitCursor.h"
#include "testing/platform/ScriptedMessageBoxes.h"

namespace {

using ipassign::testing::BoxTest;
using ipassign::testing::Ip;
using ipassign::testing::ScriptedScanner;

namespace assign {

std::vector<uint8_t> Section(uint8_t fill, uint8_t byte36 = 0) {
    std::vector<uint8_t> s(64, fill);
    s[36] = byte36;
    return s;
}

}  // namespace assign

class AssignTest : public BoxTest {
protected:
    void SetUp() override {
        using namespace ipassign;
        BoxTest::SetUp();
        AddDevice("192.168.1.10", Ip(192, 168, 1, 10), "4D", 1, 1, 8, Ip(192, 168, 1, 1));
        for (LONG r = 0; r < 4; ++r) scanner_->sections[r] = assign::Section(uint8_t(0x10 * (r + 1)));
        ASSERT_TRUE(InitWithHost());
        Scan();
        Type(IDC_TXTNEWIP + 3, "20");
        scanner_->calls.clear();
    }
    void Assign() {
        using namespace ipassign;
        Ctl().SendMessage(WM_COMMAND, MAKEWPARAM(IDC_CMDASSIGN, BN_CLICKED), 0);
    }
    std::vector<uint8_t> Bytes36To43(LONG record) {
        const auto& s = scanner_->sections[record];
        return std::vector<uint8_t>(s.begin() + 36, s.begin() + 44);
    }
    const std::vector<uint8_t> kNewAddress = {192, 168, 1, 20, 255, 255, 255, 0};
};

TEST_F(AssignTest, TheSectionsAreWrittenInOrderThenTheSetupRecordGoesToTheDevice) {
    using namespace ipassign;
    const struct {
        const char* name;
        uint8_t redundant;
        int gatewayStatus;  // byte 44 of record 0x8F01; -1: unreadable
        bool changes2, changes3;
    } cases[] = {
        {"not redundant", 0, -1, true, true},
        {"redundant, status 0x40", 2, 0x40, true, false},
        {"redundant, other status", 2, 0x00, false, true},
        {"redundant, status unreadable", 2, -1, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (LONG r = 0; r < 4; ++r) scanner_->sections[r] = assign::Section(uint8_t(0x10 * (r + 1)));
        scanner_->sections[0][36] = c.redundant;
        scanner_->sections.erase(0x8F01);
        if (c.gatewayStatus >= 0) {
            scanner_->sections[0x8F01] = assign::Section(0);
            scanner_->sections[0x8F01][44] = uint8_t(c.gatewayStatus);
        }
        scanner_->writes.clear();
        scanner_->sent.clear();
        const auto before2 = Bytes36To43(2), before3 = Bytes36To43(3);
        Assign();
        EXPECT_EQ(scanner_->writes, (std::vector<std::string>{"49:36", "49:17", "0", "1", "2", "3", "49:18"}));
        EXPECT_EQ(Bytes36To43(2), c.changes2 ? kNewAddress : before2);
        EXPECT_EQ(Bytes36To43(3), c.changes3 ? kNewAddress : before3);
        ASSERT_EQ(scanner_->sent.size(), 1u);
        EXPECT_EQ(scanner_->sent[0].first, "192.168.1.10") << "to the device's current address";
        std::vector<uint8_t> expected = ScriptedScanner::SetupRecord(Ip(192, 168, 1, 10), 8, Ip(192, 168, 1, 1));
        expected[3] = 0xFD;
        expected[7] = 0x14;  // C0 A8 01 14
        EXPECT_EQ(scanner_->sent[0].second, expected);
        EXPECT_EQ(Status(), "Die neue Adresse wurde gesendet.");
        plat::PumpMessages(0);
        EXPECT_EQ(Status(), "Fertig!") << "the rescan has run";
        Type(IDC_TXTNEWIP + 3, "20");
    }
}

// The new mask goes out as the number of host bits (byte 10 of the setup record); the device that
// takes the record reports them, and the rescan shows the same mask again.
TEST_F(AssignTest, TheMaskGoesOutAsHostBitsAndComesBackAsTheMask) {
    using namespace ipassign;
    const struct {
        const char* mask[4];
        uint8_t hostBits;
    } cases[] = {
        {{"255", "255", "255", "128"}, 7},
        {{"255", "0", "0", "0"}, 24},
        {{"255", "255", "254", "0"}, 9},
        {{"254", "0", "0", "0"}, 25},
        {{"255", "255", "255", "0"}, 8},
    };
    scanner_->onCall = [&](const std::string& call) {
        if (call != "CbxScanDevices F6 0" || scanner_->sent.empty()) return;
        std::vector<uint8_t> taken = scanner_->sent.back().second;  // the device now reports it
        taken[3] = 0xF9;
        scanner_->passes[0xF8].records[0] = taken;
    };
    for (const auto& c : cases) {
        const std::string mask = std::string(c.mask[0]) + "." + c.mask[1] + "." + c.mask[2] + "." + c.mask[3];
        SCOPED_TRACE(mask);
        for (int k = 0; k < 4; ++k) Type(IDC_TXTNEWSNM + k, c.mask[k]);
        Type(IDC_TXTNEWIP + 3, "20");
        scanner_->sent.clear();
        Assign();
        ASSERT_EQ(scanner_->sent.size(), 1u) << Status();
        EXPECT_EQ(scanner_->sent[0].second[10], c.hostBits);
        plat::PumpMessages(0);  // the rescan
        EXPECT_EQ(Boxes(IDC_TXTSNM), mask);
        EXPECT_EQ(Boxes(IDC_TXTNEWSNM), mask);
    }
}

TEST_F(AssignTest, AFailedStepEndsTheAssignmentBeforeTheSetupRecordAndIsShown) {
    using namespace ipassign;
    const struct {
        const char* name;
        std::function<void(ScriptedScanner&)> fault;
        std::vector<std::string> writes;
        bool sent;
        const char* status;
        const char* english;  // the same status after a switch to English
    } cases[] = {
        {"command 36 refused", [](ScriptedScanner& s) { s.refused = {"49:36"}; }, {}, false,
         "Setzen fehlgeschlagen: Fehler AbortRunswap!", "Assignment failed: Error AbortRunswap!"},
        {"record 2 refused", [](ScriptedScanner& s) { s.refused = {"2"}; }, {"49:36", "49:17", "0", "1"}, false,
         "Setzen fehlgeschlagen: Fehler arSlot0Index2!", "Assignment failed: Error arSlot0Index2!"},
        {"a short read", [](ScriptedScanner& s) { s.sections[1].resize(40); }, {}, false,
         "Setzen fehlgeschlagen: Datensatz 1 konnte nicht gelesen werden", "Assignment failed: record 1 could not be read"},
        // A redundant unit that does not answer the read of its gateway status: NetScan closed
        // the connection, nothing can be written; the read is named, not a step never sent.
        {"redundant, record 0x8F01 unanswered",
         [](ScriptedScanner& s) {
             s.sections[0][36] = 2;
             s.silent = {0x8F01};
         },
         {}, false, "Setzen fehlgeschlagen: Datensatz 0x8F01 konnte nicht gelesen werden",
         "Assignment failed: record 0x8F01 could not be read"},
        {"TCP refused", [](ScriptedScanner& s) { s.refusing = {"192.168.1.10"}; }, {}, true,
         "Die neue Adresse wurde gesendet.", "The new address has been sent."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (LONG r = 0; r < 4; ++r) scanner_->sections[r] = assign::Section(uint8_t(0x10 * (r + 1)));
        scanner_->refused.clear();
        scanner_->refusing.clear();
        scanner_->silent.clear();
        scanner_->writes.clear();
        scanner_->sent.clear();
        scanner_->calls.clear();
        c.fault(*scanner_);
        Assign();
        EXPECT_EQ(scanner_->writes, c.writes);
        EXPECT_EQ(scanner_->sent.size(), c.sent ? 1u : 0u);
        EXPECT_EQ(Status(), c.status);
        host_->language = 1033;
        EXPECT_TRUE(Event(39, u""));
        EXPECT_EQ(Status(), c.english);
        host_->language = 1031;
        EXPECT_TRUE(Event(39, u""));
        const bool connected = std::find(scanner_->refusing.begin(), scanner_->refusing.end(), "192.168.1.10") ==
                               scanner_->refusing.end();
        EXPECT_EQ(std::count_if(scanner_->calls.begin(), scanner_->calls.end(),
                                [](const std::string& call) { return call.rfind("CbxTCPDisconnect", 0) == 0; }),
                  connected ? 1 : 0)
            << "the connection is closed";
        EXPECT_TRUE(Ctl().Tab().IsWindowEnabled());
        EXPECT_EQ(plat::WaitCursorCount(), 0) << "the pointer is restored";
        EXPECT_TRUE(Enabled(IDC_CMDSCAN));
        EXPECT_TRUE(Enabled(IDC_CMDCANCEL));
        plat::PumpMessages(0);
        if (c.sent) Type(IDC_TXTNEWIP + 3, "20");
    }
}

TEST_F(AssignTest, RefusedValuesSendNothing) {
    using namespace ipassign;
    const struct {
        int box;
        const char* typed;
        const char* status;
    } cases[] = {
        {IDC_TXTNEWIP, "127", "Die neue IP-Adresse ist keine gültige Geräteadresse!"},
        {IDC_TXTNEWIP + 3, "0", "Die neue IP-Adresse ist keine gültige Geräteadresse!"},
        {IDC_TXTNEWIP + 3, "255", "Die neue IP-Adresse ist keine gültige Geräteadresse!"},
        {IDC_TXTNEWIP, "224", "Die neue IP-Adresse ist keine gültige Geräteadresse!"},
        {IDC_TXTNEWSNM + 1, "0", "Die neue Subnetzmaske ist ungültig!"},
        {IDC_TXTNEWSNM + 3, "254", "Die neue Subnetzmaske ist ungültig!"},  // /31
        {IDC_TXTNEWSNM + 3, "255", "Die neue Subnetzmaske ist ungültig!"},  // /32
        {IDC_TXTNEWGW + 2, "2", "Das neue Std.-gateway liegt nicht im Subnetz!"},
        {IDC_TXTNEWGW + 1, "", "Bitte jedes Feld mit einer Zahl füllen!"},
        {IDC_TXTNEWSNM + 3, "x", "Bitte jedes Feld mit einer Zahl füllen!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.box) + " " + c.typed);
        const std::string before = Box(c.box);
        Type(c.box, c.typed);
        scanner_->calls.clear();
        Assign();
        EXPECT_TRUE(scanner_->calls.empty()) << scanner_->calls.front();
        EXPECT_EQ(Status(), c.status);
        SetBoxes(c.box, before);
    }
}

TEST_F(AssignTest, WithoutASelectionNothingIsSent) {
    scanner_->passes.clear();
    Scan();  // no device: nothing selected
    scanner_->calls.clear();
    Assign();
    EXPECT_TRUE(scanner_->calls.empty());
    EXPECT_TRUE(Ctl().Tab().IsWindowEnabled());
}

// The window closes while the setup record's send waits for the replies: the handler ends
// without the window once the send is over, and no rescan follows.
TEST_F(AssignTest, ClosingWhileTheRecordSendWaitsEndsTheHandlerWithoutTheWindow) {
    using namespace ipassign;
    EXPECT_TRUE(CloseWhileWaiting("CbxSendConfigDataArray", IDC_CMDASSIGN)) << "closed while the send waited";
    EXPECT_EQ(scanner_->sent.size(), 1u);
    plat::PumpMessages(0);
    EXPECT_EQ(std::count_if(scanner_->calls.begin(), scanner_->calls.end(),
                            [](const std::string& call) { return call.rfind("CbxScanDevices", 0) == 0; }),
              0)
        << "no rescan";
}

// The host releases the control while the setup record's send waits, and closes the window
// later: the handler ends once the send is over; no rescan, nothing reported.
TEST_F(AssignTest, ReleasedWhileTheRecordSendWaitsTheHandlerEnds) {
    using namespace ipassign;
    EXPECT_TRUE(ReleaseWhileWaiting("CbxSendConfigDataArray", IDC_CMDASSIGN)) << "released while the send waited";
    EXPECT_EQ(scanner_->sent.size(), 1u);
    plat::PumpMessages(0);
    EXPECT_EQ(scanner_->calls.back().rfind("CbxSendConfigDataArray", 0), 0u) << "no rescan: " << scanner_->calls.back();
    EXPECT_TRUE(errors_.lines.empty()) << errors_.lines.front();
    CloseReleased();
}

// While the Modbus stage waits for the unit (a unit that takes the connection but never answers
// holds NetScan for its answer wait at each request) the window goes on answering: its timer
// runs and the language switches; the assignment then ends as before.
TEST_F(AssignTest, TheWindowAnswersWhileTheModbusStageWaits) {
    using namespace ipassign;
    for (const char* call : {"CbxTCPConnect", "CbxModbusTCPTransactionArray"}) {
        SCOPED_TRACE(call);
        host_->language = 1031;
        EXPECT_TRUE(Event(39, u""));
        Type(IDC_TXTNEWIP + 3, "20");
        scanner_->writes.clear();
        scanner_->sent.clear();
        ActWhileHeld(call, [&] {
            host_->language = 1033;
            EXPECT_TRUE(Event(39, u""));
        });
        Assign();
        EndHold();
        EXPECT_TRUE(held_) << "the timer fired while the stage waited";
        EXPECT_EQ(Caption(IDC_CMDSCAN), "Start scan");
        EXPECT_EQ(scanner_->writes, (std::vector<std::string>{"49:36", "49:17", "0", "1", "2", "3", "49:18"}));
        EXPECT_EQ(scanner_->sent.size(), 1u);
        EXPECT_EQ(Status(), "The new address has been sent.");
        plat::PumpMessages(0);  // the rescan
        EXPECT_EQ(Status(), "Ready!");
    }
}

// The window closes while the Modbus stage waits: the stage ends, and the unit, whose sections
// now hold the new address, still gets its setup record; the handler then ends without the
// window and no rescan follows.
TEST_F(AssignTest, ClosingWhileTheModbusStageWaitsEndsTheAssignmentWithoutTheWindow) {
    using namespace ipassign;
    EXPECT_TRUE(CloseWhileWaiting("CbxModbusTCPTransactionArray", IDC_CMDASSIGN)) << "closed while the stage waited";
    EXPECT_EQ(scanner_->writes, (std::vector<std::string>{"49:36", "49:17", "0", "1", "2", "3", "49:18"}));
    ASSERT_EQ(scanner_->sent.size(), 1u);
    EXPECT_EQ(scanner_->sent[0].second[7], 20);
    plat::PumpMessages(0);
    EXPECT_EQ(std::count_if(scanner_->calls.begin(), scanner_->calls.end(),
                            [](const std::string& call) { return call.rfind("CbxScanDevices", 0) == 0; }),
              0)
        << "no rescan";
    EXPECT_TRUE(errors_.lines.empty()) << errors_.lines.front();
}

// Answers every box after running `during` (as a host's release arriving while the box is open).
class BoxThen : public plat::IMessageBoxService {
public:
    BoxThen(int answer, std::function<void()> during) : answer_(answer), during_(std::move(during)) {}
    int Show(const plat::MessageBoxRequest&) override {
        ++shown;
        if (during_) during_();
        return answer_;
    }
    int shown = 0;

private:
    int answer_;
    std::function<void()> during_;
    plat::ScopedInstall<plat::IMessageBoxService> install_{plat::g_messageBoxes, this};
};

// The host releases the control during each wait of the assignments (the 2 s after a record by
// IP and by MAC, the by-MAC question) and closes the window later: the handler ends at the wait's
// end without a rescan and without a report of the dropped collections.
TEST_F(AssignTest, ReleasedDuringAnAssignmentsWaitTheHandlerEnds) {
    using namespace ipassign;
    enum Wait { kAfterIp, kAfterMac, kQuestion };
    for (const Wait wait : {kAfterIp, kAfterMac, kQuestion}) {
        SCOPED_TRACE(wait == kAfterIp ? "2 s after by IP" : wait == kAfterMac ? "2 s after by MAC" : "by-MAC question");
        if (!control_) {
            ASSERT_EQ(CreateQelZunIPAdmin(&window_, 1, 2, &control_), S_OK);
            host_->sink = nullptr;
            ASSERT_TRUE(InitWithHost());
            Scan();
            Type(IDC_TXTNEWIP + 3, "20");
        }
        scanner_->calls.clear();
        scanner_->sent.clear();
        bool released = false;
        const auto release = [&] {
            if (released) return;
            released = true;
            EXPECT_TRUE(PrepareToRelease());
        };
        BoxThen boxes(IDYES, wait == kQuestion ? std::function<void()>(release) : nullptr);
        if (wait != kQuestion) {
            clock_.SetCallback([&](uint64_t) {
                if (!scanner_->sent.empty()) release();
            });
        }
        if (wait == kAfterIp) {
            Assign();
        } else {
            plat::DialogDriver(&Ctl()).Select(IDC_SSTAB, 1);
            const char* ip[4] = {"192", "168", "1", "20"};
            for (int k = 0; k < 4; ++k) Type(IDC_TXTNEWIP2_0 + k, ip[k]);
            Ctl().SendMessage(WM_COMMAND, MAKEWPARAM(IDC_CMDASSIGNBYMAC, BN_CLICKED), 0);
        }
        clock_.SetCallback(nullptr);
        plat::PumpMessages(0);
        EXPECT_TRUE(released);
        EXPECT_EQ(scanner_->sent.size(), wait == kQuestion ? 0u : 1u) << "a question answered after the release sends nothing";
        EXPECT_EQ(std::count_if(scanner_->calls.begin(), scanner_->calls.end(),
                                [](const std::string& call) { return call.rfind("CbxScanDevices", 0) == 0; }),
                  0)
            << "no rescan";
        EXPECT_TRUE(errors_.lines.empty()) << errors_.lines.front();
        errors_.lines.clear();
        // The host closes its window: the next round gets a fresh control on the same host.
        Ctl().DestroyWindow();
        control_ = nullptr;
        plat::PumpMessages(0);
    }
}

// By MAC, Start scan is off as both Assign buttons are for the whole assignment: while the
// question is open, while the record's send waits for the replies and in the two seconds after
// it; it comes back once the assignment has ended (after a No at once), and the rescan the
// assignment posts is the only scan.
TEST_F(AssignTest, ByMacStartScanIsOffUntilTheAssignmentHasEnded) {
    using namespace ipassign;
    plat::DialogDriver driver(&Ctl());
    driver.Select(IDC_SSTAB, 1);
    Type(IDC_TXTMAC0 + 4, "34");
    const char* ip[4] = {"192", "168", "1", "20"};
    for (int k = 0; k < 4; ++k) Type(IDC_TXTNEWIP2_0 + k, ip[k]);
    const char* const kSentText = "Die neue Adresse wurde gesendet.";
    for (const int answer : {IDNO, IDYES}) {
        SCOPED_TRACE(answer == IDYES ? "yes" : "no");
        Type(IDC_TXTMAC0 + 5, "01");
        ASSERT_TRUE(Enabled(IDC_CMDASSIGNBYMAC));
        scanner_->calls.clear();
        scanner_->sent.clear();
        // What the window shows at each wait: Start scan, Assign, Assign by MAC; a person's click
        // on Start scan meanwhile.
        std::map<std::string, std::vector<bool>> seen;
        const auto look = [&](const std::string& when) {
            if (seen.count(when)) return;
            seen[when] = {Enabled(IDC_CMDSCAN), Enabled(IDC_CMDASSIGN), Enabled(IDC_CMDASSIGNBYMAC)};
            driver.Click(IDC_CMDSCAN);
        };
        BoxThen boxes(answer, [&] { look("question"); });
        bool looked = false;
        ActWhileHeld("CbxSendConfigDataArray", [&] {
            look("send");
            looked = true;
        });
        bool handlerRuns = true;
        clock_.SetCallback([&](uint64_t) {
            if (handlerRuns && looked && Status() == kSentText) look("the 2 s after it");
        });
        Ctl().SendMessage(WM_COMMAND, MAKEWPARAM(IDC_CMDASSIGNBYMAC, BN_CLICKED), 0);
        handlerRuns = false;
        clock_.SetCallback(nullptr);
        EndHold();
        const std::vector<std::string> waits =
            answer == IDYES ? std::vector<std::string>{"question", "send", "the 2 s after it"} : std::vector<std::string>{"question"};
        for (const std::string& when : waits) {
            SCOPED_TRACE(when);
            ASSERT_TRUE(seen.count(when));
            EXPECT_EQ(seen[when], (std::vector<bool>{false, false, false})) << "Start scan, Assign, Assign by MAC";
        }
        EXPECT_EQ(std::count_if(scanner_->calls.begin(), scanner_->calls.end(),
                                [](const std::string& call) { return call.rfind("CbxScanDevices", 0) == 0; }),
                  0)
            << "no scan inside the assignment";
        EXPECT_TRUE(Enabled(IDC_CMDSCAN)) << "back once the assignment has ended";
        plat::PumpMessages(0);  // the rescan after a yes
        EXPECT_EQ(std::count_if(scanner_->calls.begin(), scanner_->calls.end(),
                                [](const std::string& call) { return call == "CbxScanDevices F6 0"; }),
                  answer == IDYES ? 1 : 0);
        EXPECT_EQ(scanner_->sent.size(), answer == IDYES ? 1u : 0u);
        EXPECT_TRUE(Enabled(IDC_CMDSCAN));
    }
}

TEST_F(AssignTest, ByMacTheIpSetupRecordIsBroadcastOnlyAfterConfirmation) {
    using namespace ipassign;
    plat::ScriptedMessageBoxes boxes([](const std::string& m) { ADD_FAILURE() << m; });
    plat::DialogDriver(&Ctl()).Select(IDC_SSTAB, 1);
    Type(IDC_TXTMAC0 + 4, "0a");
    Type(IDC_TXTMAC0 + 5, "FF");
    const char* ip[4] = {"192", "168", "1", "20"};
    for (int k = 0; k < 4; ++k) Type(IDC_TXTNEWIP2_0 + k, ip[k]);
    const auto click = [&] { Ctl().SendMessage(WM_COMMAND, MAKEWPARAM(IDC_CMDASSIGNBYMAC, BN_CLICKED), 0); };
    boxes.Answer(IDNO);
    click();
    EXPECT_TRUE(scanner_->sent.empty());
    EXPECT_NE(boxes.Last().text.Str().find("00:20:4A:XX:0A:FF"), std::string::npos) << boxes.Last().text.Str();
    EXPECT_NE(boxes.Last().text.Str().find("192.168.1.20"), std::string::npos);
    EXPECT_EQ(Status(), "Setzen abgebrochen.");
    EXPECT_TRUE(Ctl().Tab().IsWindowEnabled());
    EXPECT_EQ(plat::WaitCursorCount(), 0);
    boxes.Answer(IDYES);
    Type(IDC_TXTMAC0 + 5, "FF");
    click();
    ASSERT_EQ(scanner_->sent.size(), 1u);
    EXPECT_EQ(scanner_->sent[0].first, "0.0.0.0") << "the directed broadcasts";
    const std::vector<uint8_t> expected = {0, 0, 0, 0xFC, 'I', 'P', '-', 'S', 'E', 'T', 'U', 'P', 0, 0, 0x0A, 0xFF,
                                           0xC0, 0xA8, 0x01, 0x14};
    EXPECT_EQ(scanner_->sent[0].second, expected);
    plat::PumpMessages(0);
    EXPECT_EQ(Status(), "Fertig!") << "the rescan has run";
    // Empty MAC boxes give 0; an address outside 1 to 223 or in 127 is refused unsent.
    boxes.Answer(IDYES);
    Type(IDC_TXTMAC0 + 4, "");
    Type(IDC_TXTMAC0 + 5, "");
    click();
    ASSERT_EQ(scanner_->sent.size(), 2u);
    EXPECT_EQ(scanner_->sent[1].second[14], 0);
    EXPECT_EQ(scanner_->sent[1].second[15], 0);
    plat::PumpMessages(0);
    Type(IDC_TXTNEWIP2_0, "127");
    click();
    EXPECT_EQ(scanner_->sent.size(), 2u);
    EXPECT_EQ(Status(), "Die neue IP-Adresse ist keine gültige Geräteadresse!");
}

// Only the subnet's own address and its broadcast are refused, under the mask typed (by IP) or
// the mask the device keeps, its setup record's host bits (by MAC, which sets no mask); 172.16.1.0
// and 172.16.1.255 are hosts of a /16. A /31 or /32 mask is refused by IP (no room for a device
// beside others in its subnet); by MAC the device keeps it and each of its addresses is a host.
// By MAC to a device the scan did not list, the mask is not known and no host part is refused.
TEST_F(AssignTest, OnlyTheSubnetAndBroadcastAddressesOfTheMaskAreRefused) {
    using namespace ipassign;
    const char* const kBadAddress = "Die neue IP-Adresse ist keine gültige Geräteadresse!";
    const char* const kBadMask = "Die neue Subnetzmaske ist ungültig!";
    const struct {
        const char* mask[4];
        uint8_t hostBits;
        struct {
            const char* octets[4];
            bool host;  // under this mask
        } addresses[4];
    } masks[] = {
        {{"255", "0", "0", "0"}, 24,
         {{{"10", "0", "0", "0"}, false}, {{"10", "255", "255", "255"}, false}, {{"10", "1", "2", "0"}, true},
          {{"10", "1", "2", "255"}, true}}},
        {{"255", "255", "0", "0"}, 16,
         {{{"172", "16", "0", "0"}, false}, {{"172", "16", "255", "255"}, false}, {{"172", "16", "1", "0"}, true},
          {{"172", "16", "1", "255"}, true}}},
        {{"255", "255", "254", "0"}, 9,
         {{{"192", "168", "0", "0"}, false}, {{"192", "168", "1", "255"}, false}, {{"192", "168", "1", "0"}, true},
          {{"192", "168", "0", "255"}, true}}},
        {{"255", "255", "255", "0"}, 8,
         {{{"192", "168", "1", "0"}, false}, {{"192", "168", "1", "255"}, false}, {{"192", "168", "1", "1"}, true},
          {{"192", "168", "1", "254"}, true}}},
        {{"255", "255", "255", "252"}, 2,
         {{{"192", "168", "1", "4"}, false}, {{"192", "168", "1", "7"}, false}, {{"192", "168", "1", "5"}, true},
          {{"192", "168", "1", "6"}, true}}},
        {{"255", "255", "255", "254"}, 1,
         {{{"192", "168", "1", "4"}, true}, {{"192", "168", "1", "5"}, true}, {{"192", "168", "1", "0"}, true},
          {{"192", "168", "1", "255"}, true}}},
        {{"255", "255", "255", "255"}, 0,
         {{{"192", "168", "1", "0"}, true}, {{"192", "168", "1", "255"}, true}, {{"192", "168", "1", "4"}, true},
          {{"192", "168", "1", "5"}, true}}},
    };
    plat::ScriptedMessageBoxes boxes([](const std::string& m) { ADD_FAILURE() << m; });
    plat::DialogDriver driver(&Ctl());
    const auto typeAll = [&](int first, const char* const octets[4]) {
        for (int k = 0; k < 4; ++k) Type(first + k, octets[k]);
    };
    const auto octetValues = [](const char* const octets[4]) {
        std::vector<uint8_t> values;
        for (int k = 0; k < 4; ++k) values.push_back(uint8_t(std::stoi(octets[k])));
        return values;
    };
    const char* const kNoGateway[4] = {"0", "0", "0", "0"};
    for (const auto& m : masks) {
        const std::string mask = std::string(m.mask[0]) + "." + m.mask[1] + "." + m.mask[2] + "." + m.mask[3];
        // The device now keeps this mask (the by-MAC path reads it from the scan).
        scanner_->passes[0xF8].records[0][10] = m.hostBits;
        Scan();
        for (const auto& a : m.addresses) {
            const std::string address =
                std::string(a.octets[0]) + "." + a.octets[1] + "." + a.octets[2] + "." + a.octets[3];
            const std::vector<uint8_t> value = octetValues(a.octets);
            {
                SCOPED_TRACE("by IP, " + address + " mask " + mask);
                const bool maskTaken = m.hostBits >= 2;
                driver.Select(IDC_SSTAB, 0);
                typeAll(IDC_TXTNEWSNM, m.mask);
                typeAll(IDC_TXTNEWGW, kNoGateway);
                typeAll(IDC_TXTNEWIP, a.octets);
                scanner_->sent.clear();
                scanner_->calls.clear();
                driver.Click(IDC_CMDASSIGN);
                if (maskTaken && a.host) {
                    ASSERT_EQ(scanner_->sent.size(), 1u) << Status();
                    EXPECT_EQ(std::vector<uint8_t>(scanner_->sent[0].second.begin() + 4, scanner_->sent[0].second.begin() + 8),
                              value);
                    EXPECT_EQ(scanner_->sent[0].second[10], m.hostBits);
                    plat::PumpMessages(0);  // the rescan
                } else {
                    EXPECT_TRUE(scanner_->calls.empty()) << scanner_->calls.front();
                    EXPECT_EQ(Status(), maskTaken ? kBadAddress : kBadMask);
                }
            }
            // By MAC: to the listed device (00:20:4A:12:34:01) and to one the scan did not list.
            for (const char* last : {"01", "02"}) {
                const bool listed = std::string(last) == "01";
                SCOPED_TRACE(std::string("by MAC ") + (listed ? "to the listed device, " : "to an unlisted one, ") +
                             address + " mask " + mask);
                const bool taken = a.host || !listed;
                driver.Select(IDC_SSTAB, 1);
                Type(IDC_TXTMAC0 + 4, "34");
                Type(IDC_TXTMAC0 + 5, last);
                typeAll(IDC_TXTNEWIP2_0, a.octets);
                scanner_->sent.clear();
                if (taken) boxes.Answer(IDYES);
                driver.Click(IDC_CMDASSIGNBYMAC);
                if (taken) {
                    ASSERT_EQ(scanner_->sent.size(), 1u) << Status();
                    EXPECT_EQ(std::vector<uint8_t>(scanner_->sent[0].second.begin() + 16, scanner_->sent[0].second.end()),
                              value);
                    plat::PumpMessages(0);  // the rescan
                } else {
                    EXPECT_TRUE(scanner_->sent.empty());
                    EXPECT_EQ(Status(), kBadAddress);
                }
            }
        }
    }
}

}  // namespace
