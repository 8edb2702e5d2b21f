// The commands a person reaches while a scan pass waits for the devices' replies or a device is
// identified (the window answers meanwhile): none of them starts NetScan's traffic inside the
// scan, and the scan ends with its own records and its usual status.
#include <algorithm>
#include <optional>

#include "ipAssign/QelZunIPAdmin.h"
#include "ipAssign/tests/ScanFixture.h"
#include "platform/ui/TestDriver.h"
#include "testing/platform/ScriptedMessageBoxes.h"

namespace {

using ipassign::testing::BoxTest;
using ipassign::testing::Ip;

class ScanPassTest : public BoxTest {
protected:
    void SetUp() override {
        BoxTest::SetUp();
        AddDevice("192.168.1.10", Ip(192, 168, 1, 10), "4D", 1, 1, 8, Ip(192, 168, 1, 1));
        for (LONG r = 0; r < 4; ++r) scanner_->sections[r] = std::vector<uint8_t>(64, 0);
        ASSERT_TRUE(InitWithHost());
        Scan();
    }
    // A control bound to the same host, listing the device, after the last one was closed.
    void MakeControl() {
        using namespace ipassign;
        ASSERT_EQ(CreateQelZunIPAdmin(&window_, 1, 2, &control_), S_OK);
        host_->sink = nullptr;
        ASSERT_TRUE(InitWithHost());
        Scan();
    }
    long Count(const std::string& prefix) const {
        return long(std::count_if(scanner_->calls.begin(), scanner_->calls.end(),
                                  [&](const std::string& call) { return call.rfind(prefix, 0) == 0; }));
    }
    // What the window shows during the pass, right after the person's command.
    struct During {
        std::string status;
        bool scan, assign, assignByMac;
    };
};

TEST_F(ScanPassTest, NoCommandStartsTrafficWhileAPassWaits) {
    using namespace ipassign;
    enum Command { kByIp, kByMac, kScan, kLanguage, kClose };
    const struct {
        const char* name;
        Command command;
    } commands[] = {
        {"by IP", kByIp}, {"by MAC", kByMac}, {"Scan", kScan}, {"language", kLanguage}, {"close", kClose},
    };
    const struct {
        const char* call;
        const char* german;  // the status while the pass waits
        const char* english;
    } passes[] = {
        {"CbxScanDevices F6", "Suche nach TCP Geräte Gruppe", "Query TCP device group"},
        {"CbxScanDevices F8", "Lese Geräteparameter", "Query TCP device parameter"},
        {"CbxReadMBDeviceIdent", "Identifiziere Gerätetypen", "Identify devices type"},
    };
    const char* const kNewAddress[4] = {"192", "168", "1", "20"};
    plat::ScriptedMessageBoxes boxes([](const std::string& m) { ADD_FAILURE() << m; });
    for (const auto& pass : passes) {
        for (const auto& c : commands) {
            SCOPED_TRACE(std::string(c.name) + " during " + pass.call);
            if (!control_) MakeControl();
            host_->language = 1031;
            EXPECT_TRUE(Event(39, u""));
            plat::DialogDriver(&Ctl()).Select(IDC_SSTAB, 0);
            scanner_->calls.clear();
            scanner_->sent.clear();
            host_->calls.clear();
            boxes.ClearRequests();
            std::optional<During> during;
            ActWhileHeld(pass.call, [&] {
                plat::DialogDriver driver(&Ctl());
                const auto command = [&](int id) {
                    driver.Click(id);
                    // The command itself, as an accelerator or a click already on its way
                    // reaches it.
                    Ctl().SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
                };
                switch (c.command) {
                    case kByIp:
                        Type(IDC_TXTNEWIP + 3, "20");
                        command(IDC_CMDASSIGN);
                        break;
                    case kByMac:
                        driver.Select(IDC_SSTAB, 1);
                        Type(IDC_TXTMAC0 + 4, "34");
                        Type(IDC_TXTMAC0 + 5, "01");
                        for (int k = 0; k < 4; ++k) Type(IDC_TXTNEWIP2_0 + k, kNewAddress[k]);
                        // A question asked now is a failure, answered with its default: yes.
                        command(IDC_CMDASSIGNBYMAC);
                        break;
                    case kScan:
                        command(IDC_CMDSCAN);
                        break;
                    case kLanguage:
                        host_->language = 1033;
                        EXPECT_TRUE(Event(39, u""));
                        break;
                    case kClose:
                        // Close, and the host's answer: it releases the control and closes.
                        driver.Click(IDC_CMDCANCEL);
                        EXPECT_EQ(host_->calls, (std::vector<std::string>{"OnActiveXCancel StandAlone True"}));
                        EXPECT_TRUE(PrepareToRelease());
                        host_->sink = nullptr;
                        Ctl().DestroyWindow();
                        control_ = nullptr;
                        break;
                }
                if (c.command != kClose)
                    during = During{Status(), Enabled(IDC_CMDSCAN), Enabled(IDC_CMDASSIGN), Enabled(IDC_CMDASSIGNBYMAC)};
            });
            HWND window = Ctl().GetSafeHwnd();
            ::SendMessage(window, WM_COMMAND, MAKEWPARAM(IDC_CMDSCAN, BN_CLICKED), 0);
            EndHold();
            plat::PumpMessages(0);
            ASSERT_TRUE(held_) << "the command came while the pass waited";
            EXPECT_EQ(boxes.Count(), 0u) << "no question during the pass";
            boxes.ClearRequests();
            EXPECT_TRUE(scanner_->sent.empty()) << "nothing was sent";
            EXPECT_EQ(Count("CbxSendConfigDataArray") + Count("CbxModbusTCPTransactionArray"), 0);
            EXPECT_TRUE(errors_.lines.empty()) << errors_.lines.front();
            errors_.lines.clear();
            if (c.command == kClose) {
                // The pass ends without the window: nothing follows it.
                ASSERT_FALSE(scanner_->calls.empty());
                EXPECT_TRUE(NothingAfter(pass.call)) << scanner_->calls.back();
                plat::PumpMessages(0);
                continue;
            }
            EXPECT_EQ(Count("CbxScanDevices"), 2) << "one scan: its two passes";
            const bool english = c.command == kLanguage;
            ASSERT_TRUE(during.has_value());
            EXPECT_EQ(during->status, english ? pass.english : pass.german) << "the pass's own status";
            EXPECT_FALSE(during->scan);
            EXPECT_FALSE(during->assign);
            EXPECT_FALSE(during->assignByMac);
            // The scan's own records, its usual end.
            EXPECT_EQ(Column(2), (std::vector<std::string>{"192.168.1.10"}));
            EXPECT_EQ(Column(1), (std::vector<std::string>{"8211"}));
            EXPECT_EQ(Status(), english ? "Ready!" : "Fertig!");
            EXPECT_TRUE(Enabled(IDC_CMDSCAN));
            EXPECT_TRUE(Enabled(IDC_CMDASSIGN)) << "the first device is selected";
            if (c.command == kByMac) {
                // The entry made during the pass stands: Assign by MAC now sends it, once.
                ASSERT_TRUE(Enabled(IDC_CMDASSIGNBYMAC));
                boxes.Answer(IDYES);
                plat::DialogDriver(&Ctl()).Click(IDC_CMDASSIGNBYMAC);
                plat::PumpMessages(0);
                ASSERT_EQ(scanner_->sent.size(), 1u);
                EXPECT_EQ(scanner_->sent[0].second[19], 20);
                EXPECT_EQ(Count("CbxScanDevices"), 4) << "one rescan after it";
                EXPECT_EQ(Status(), "Fertig!");
                boxes.ClearRequests();
            }
        }
    }
}

}  // namespace
