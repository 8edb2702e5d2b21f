// The device scan, the device list, the address boxes and the assignments of the control, with a
// scripted NetScan (no packet leaves the process): the status texts and progress of a scan, the
// collections it fills, the grid and its icons, the box rules, and what an assignment sends.
#include <algorithm>
#include <functional>

#include "ipAssign/QelZunIPAdmin.h"
#include "ipAssign/Res.h"
#include "ipAssign/tests/ControlFixture.h"
#include "ipAssign/tests/ScriptedScanner.h"
#include "platform/registry/Registry.h"
#include "platform/ui/EditCtrl.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/WaitCursor.h"
#include "testing/platform/ScriptedMessageBoxes.h"

namespace {

using namespace ipassign;
using ipassign::testing::ScriptedScanner;

constexpr uint32_t Ip(unsigned a, unsigned b, unsigned c, unsigned d) { return (a << 24) | (b << 16) | (c << 8) | d; }

class ScanTest : public ipassign::testing::ControlTest {
protected:
    void BeforeControl() override {
        window_.ShowWindow(SW_SHOW);  // the icons and rows on screen
        scanner_ = new ScriptedScanner;
        keepScanner_ = scanner_;
        registration_ = std::make_unique<ipassign::testing::ScannerRegistration>(scanner_);
    }
    void TearDown() override {
        ControlTest::TearDown();
        registration_.reset();
        keepScanner_ = nullptr;
    }

    // A device that answers both passes and identifies itself.
    void AddDevice(const std::string& address, uint32_t ip, const char* type = "4D", uint8_t macLast = 1,
                   uint32_t configured = 1, uint8_t hostBits = 8, uint32_t gateway = 0,
                   std::vector<std::string> ident = {"Vendor", "8211", "1.2"}) {
        scanner_->passes[0xF6].senders.push_back(address);
        scanner_->passes[0xF6].records.push_back(ScriptedScanner::IdentificationRecord(type, macLast));
        scanner_->passes[0xF8].senders.push_back(address);
        scanner_->passes[0xF8].records.push_back(ScriptedScanner::SetupRecord(configured == 1 ? ip : configured, hostBits, gateway));
        if (!ident.empty()) scanner_->identifications[address] = ScriptedScanner::Identification(ident);
    }

    // Runs the Scan button's click and the grid's fill it posts.
    void Scan() {
        plat::DialogDriver(&Ctl()).Click(IDC_CMDSCAN);
        plat::PumpMessages(0);
    }
    std::vector<std::string> Column(int col) {
        std::vector<std::string> cells;
        for (long r = 1; r < Ctl().Grid().GetRows(); ++r) cells.push_back(Ctl().Grid().GetTextMatrix(r, col).Str());
        return cells;
    }
    std::string Box(int id) { return Caption(id); }
    std::string Boxes(int first) {
        return Box(first) + "." + Box(first + 1) + "." + Box(first + 2) + "." + Box(first + 3);
    }

    ScriptedScanner* scanner_ = nullptr;
    ICoboxScanPtr keepScanner_;
    std::unique_ptr<ipassign::testing::ScannerRegistration> registration_;
};

TEST_F(ScanTest, NoDeviceAnswersShowsNoDevicesForASecondThenReady) {
    host_->language = 1033;
    ASSERT_TRUE(InitWithHost());
    std::vector<std::string> shown;
    clock_.SetCallback([&](uint64_t) {
        if (shown.empty() || shown.back() != Status()) shown.push_back(Status());
    });
    const uint64_t before = clock_.TickMs();
    Scan();
    clock_.SetCallback(nullptr);
    EXPECT_EQ(shown, (std::vector<std::string>{"No devices found!"}));
    EXPECT_GE(clock_.TickMs() - before, 1000u);
    EXPECT_EQ(Status(), "Ready!");
    EXPECT_EQ(Ctl().Grid().GetRows(), 1);
    EXPECT_FALSE(Enabled(IDC_CMDASSIGN));
    EXPECT_FALSE(Enabled(IDC_CMDASSIGNBYMAC));
    EXPECT_TRUE(Enabled(IDC_CMDSCAN));
    EXPECT_EQ(scanner_->calls, (std::vector<std::string>{"CbxScanDevices F6 0"})) << "no second pass";
}

TEST_F(ScanTest, DevicesAreListedInSignedOrderWithTypeAddressMacAndFirmware) {
    AddDevice("10.0.0.5", Ip(10, 0, 0, 5), "4D", 5);
    AddDevice("192.168.0.5", Ip(192, 168, 0, 5), "XA", 6, 1, 8, 0, {"Vendor", "8111", "2.0"});
    ASSERT_TRUE(InitWithHost());
    Scan();
    EXPECT_EQ(Column(2), (std::vector<std::string>{"192.168.0.5", "10.0.0.5"})) << "192.168.0.5 is negative";
    EXPECT_EQ(Column(1), (std::vector<std::string>{"8111", "8211"}));
    EXPECT_EQ(Column(3), (std::vector<std::string>{"00:20:4A:12:34:06", "00:20:4A:12:34:05"}));
    EXPECT_EQ(Column(4), (std::vector<std::string>{"2.0", "1.2"}));
    EXPECT_EQ(Status(), "Fertig!");
    EXPECT_TRUE(Ctl().Grid().IsWindowEnabled());
    EXPECT_EQ(Ctl().Grid().GetRow(), 1) << "the first device is selected";
    EXPECT_EQ(Boxes(IDC_TXTIP1), "192.168.0.5");
    EXPECT_TRUE(Enabled(IDC_CMDASSIGN));
    const std::string tcp = "CbxTCPConnect 192.168.0.5 0 502";
    EXPECT_NE(std::find(scanner_->calls.begin(), scanner_->calls.end(), tcp), scanner_->calls.end())
        << "the Modbus TCP port of the settings";
}

TEST_F(ScanTest, ProgressAndStatusFollowThePasses) {
    AddDevice("10.0.0.5", Ip(10, 0, 0, 5));
    ASSERT_TRUE(InitWithHost());
    std::vector<std::string> seen;
    scanner_->onCall = [&](const std::string& call) {
        auto& bar = *static_cast<CProgressCtrl*>(Ctl().GetDlgItem(IDC_PROGBAR));
        seen.push_back(call.substr(0, call.find(' ')) + " " + std::to_string(bar.GetPos()) + " " + Status());
    };
    Scan();
    EXPECT_EQ(seen, (std::vector<std::string>{
                        "CbxScanDevices 10 Suche nach TCP Geräte Gruppe",
                        "GetCbxScanDataArray 10 Suche nach TCP Geräte Gruppe",
                        "CbxScanDevices 40 Lese Geräteparameter",
                        "GetCbxScanDataArray 40 Lese Geräteparameter",
                        "CbxTCPConnect 70 Identifiziere Gerätetypen",
                        "CbxReadMBDeviceIdent 70 Identifiziere Gerätetypen",
                        "CbxTCPDisconnect 70 Identifiziere Gerätetypen",
                    }));
    EXPECT_FALSE(Ctl().GetDlgItem(IDC_PROGBAR)->IsWindowVisible()) << "hidden again at 100";
}

TEST_F(ScanTest, RepliesOfOtherTypesAndDevicesWithoutIdentificationLeaveTheList) {
    // "AB" is dropped without shifting the next device's record; 10.0.0.3 gives no identification
    // and is removed, but keeps its TCP firmware entry.
    AddDevice("10.0.0.1", Ip(10, 0, 0, 1), "AB", 1);
    AddDevice("10.0.0.2", Ip(10, 0, 0, 2), "4D", 2);
    AddDevice("10.0.0.3", Ip(10, 0, 0, 3), "4D", 3, 1, 8, 0, {});
    ASSERT_TRUE(InitWithHost());
    Scan();
    EXPECT_EQ(Column(2), (std::vector<std::string>{"10.0.0.2"}));
    EXPECT_EQ(Column(3), (std::vector<std::string>{"00:20:4A:12:34:02"})) << "its own record";
    const auto& col = *Ctl().Collections();
    EXPECT_TRUE(col.m_colTCPFirmware.Has(std::to_string(Ip(10, 0, 0, 3))));
    EXPECT_EQ(col.m_colTCPFirmware.Item(std::to_string(Ip(10, 0, 0, 3))), "5.03");
    EXPECT_FALSE(col.m_colMAC.Has(std::to_string(Ip(10, 0, 0, 3))));
    EXPECT_FALSE(col.m_colConfigData.Has(std::to_string(Ip(10, 0, 0, 3))));
    EXPECT_EQ(col.m_colConfigData.Item(std::to_string(Ip(10, 0, 0, 2)))[3], char(0xF9));
    EXPECT_TRUE(errors_.lines.empty()) << errors_.lines.front();
}

TEST_F(ScanTest, IdentificationObjectsGiveTypeAndFirmware) {
    const struct {
        std::vector<uint8_t> answer;
        bool listed;
        const char* type;
        const char* firmware;
    } cases[] = {
        {ScriptedScanner::Identification({"Vendor", "8211", "1.2"}), true, "8211", "1.2"},
        {ScriptedScanner::Identification({"Vendor"}), true, "", ""},
        // An object longer than the answer: the objects before it count, nothing beyond.
        {{0x0E, 1, 1, 0, 0, 3, 0, 6, 'V', 'e', 'n', 'd', 'o', 'r', 1, 40, '8', '2'}, true, "", ""},
        {{0x0E, 1, 1, 0, 0, 1, 0, 200, 'V'}, false, "", ""},
        {{0x0E, 1}, false, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer.size());
        scanner_->passes.clear();
        AddDevice("10.0.0.9", Ip(10, 0, 0, 9));
        scanner_->identifications["10.0.0.9"] = c.answer;
        if (!Ctl().HasCollections()) {
            ASSERT_TRUE(InitWithHost());
        }
        scanner_->calls.clear();
        Scan();
        const auto calls = [&](const char* name) {
            return std::count_if(scanner_->calls.begin(), scanner_->calls.end(),
                                 [&](const std::string& call) { return call.rfind(name, 0) == 0; });
        };
        EXPECT_EQ(calls("CbxTCPConnect"), 1);
        EXPECT_EQ(calls("CbxTCPDisconnect"), 1) << "the connection is closed";
        EXPECT_EQ(Column(2), c.listed ? std::vector<std::string>{"10.0.0.9"} : std::vector<std::string>{});
        if (c.listed) {
            EXPECT_EQ(Column(1), std::vector<std::string>{c.type});
            EXPECT_EQ(Column(4), std::vector<std::string>{c.firmware});
        }
    }
}

// txtCommunication holds each pass's records as hexadecimal text: 16 bytes a line, a blank line
// after each record.
TEST_F(ScanTest, TheHiddenTextBoxHoldsTheRecordsOfTheLastPass) {
    AddDevice("10.0.0.5", Ip(10, 0, 0, 5), "4D", 5, 1, 8, Ip(10, 0, 0, 1));
    AddDevice("10.0.0.6", Ip(10, 0, 0, 6), "AB", 6);
    ASSERT_TRUE(InitWithHost());
    std::string afterFirstPass;
    scanner_->onCall = [&](const std::string& call) {
        if (call == "CbxScanDevices F8 0") afterFirstPass = Caption(IDC_TXTCOMMUNICATION);
    };
    Scan();
    const auto lines = [](const std::string& dump) {
        std::vector<std::string> out;
        for (size_t at = 0, crlf; (crlf = dump.find("\r\n", at)) != std::string::npos; at = crlf + 2)
            out.push_back(dump.substr(at, crlf - at));
        return out;
    };
    const std::string afterLastPass = Caption(IDC_TXTCOMMUNICATION);
    for (const bool first : {true, false}) {
        SCOPED_TRACE(first ? "0xF6 pass" : "0xF8 pass");
        const std::string& dump = first ? afterFirstPass : afterLastPass;
        const std::vector<std::string> l = lines(dump);
        ASSERT_EQ(l.size(), 18u) << "two records of eight lines and a blank line each";
        EXPECT_EQ(l[0], first ? "00 00 00 F7 00 00 03 05 34 44 00 00 00 00 00 00 "
                              : "00 00 00 F9 0A 00 00 05 00 00 08 00 00 00 00 00 ");
        EXPECT_EQ(l[1], first ? "00 00 00 00 00 00 00 00 00 20 4A 12 34 05 00 00 "
                              : "0A 00 00 01 14 15 16 17 18 19 1A 1B 1C 1D 1E 1F ");
        EXPECT_EQ(l[8], "");
        EXPECT_EQ(l[9].substr(0, 30), first ? "00 00 00 F7 00 00 03 05 41 42 " : "00 00 00 F9 0A 00 00 06 00 00 ")
            << "the dropped device's record is in the dump";
        EXPECT_EQ(l[17], "");
        EXPECT_EQ(dump.size(), 2u * (128 * 3 + 9 * 2));
    }
}

// The trace follows the scan: each reply taken or dropped, each setup record, each device
// identified or removed.
TEST_F(ScanTest, TheTraceFollowsEveryReplyAndDevice) {
    AddDevice("10.0.0.1", Ip(10, 0, 0, 1), "4D", 1);
    AddDevice("10.0.0.2", Ip(10, 0, 0, 2), "AB", 2);
    AddDevice("10.0.0.3", Ip(10, 0, 0, 3), "4D", 3, 0, 8, 0, {});  // IP not set, no identification
    ASSERT_TRUE(InitWithHost());
    recorder_->records.clear();
    Scan();
    std::vector<std::string> scan;
    for (const std::string& r : recorder_->records)
        for (const char* procedure : {"SearchDevices:", "cmdScan_Click:", "ReadMBDeviceIdent:"})
            if (r.rfind(std::string("7 111 0 QelZunIPAdmin.") + procedure, 0) == 0) scan.push_back(r.substr(22));
    const std::vector<std::string> expected = {
        "SearchDevices: FunctionCode F6 started!",
        "SearchDevices: fnCbxMScanDevices finished with 30",
        "SearchDevices: Devices found: 3",
        "SearchDevices: Device(1) is Lantronix ModbusDevice!",
        "SearchDevices: TCP Firmware:5.03",
        "SearchDevices: Data added to Collection for IP 167772161",
        "SearchDevices: Device(2) is NOT Lantronix ModbusDevice! Deleting from List!",
        "SearchDevices: Device(2) is Lantronix ModbusDevice!",
        "SearchDevices: TCP Firmware:5.03",
        "SearchDevices: Data added to Collection for IP 167772163",
        "SearchDevices: Finished with result 0",
        "cmdScan_Click: Query firmware succeeded!",
        "SearchDevices: FunctionCode F8 started!",
        "SearchDevices: fnCbxMScanDevices finished with 30",
        "SearchDevices: Devices found: 3",
        "SearchDevices: Config data 0A000001",
        "SearchDevices: Config for Device with IP 167772161",
        "SearchDevices: Device in list:10.0.0.1",
        "SearchDevices: Config data added!",
        "SearchDevices: Config data 0A000002",
        "SearchDevices: Config for Device with IP 167772162",
        "SearchDevices: Device not found:167772162",
        "SearchDevices: Config data 00000000",
        "SearchDevices: IP = 0 for 167772163",
        "SearchDevices: Elements in FixIP Collection: 3",
        "SearchDevices: Config for Device with IP 167772163",
        "SearchDevices: Device in list:10.0.0.3",
        "SearchDevices: Config data added!",
        "SearchDevices: Finished with result 0",
        "cmdScan_Click: Read device Config succeeded!",
        "cmdScan_Click: 2 devices in list.",
        "cmdScan_Click: IP-address:10.0.0.1",
        "cmdScan_Click: MAC-address:00:20:4A:12:34:01",
        "ReadMBDeviceIdent: IP: 10.0.0.1 started!",
        "ReadMBDeviceIdent: ConnectResponse: 1",
        "cmdScan_Click: IP-address:10.0.0.3",
        "cmdScan_Click: MAC-address:00:20:4A:12:34:03",
        "ReadMBDeviceIdent: IP: 10.0.0.3 started!",
        "ReadMBDeviceIdent: ConnectResponse: 1",
        "cmdScan_Click: Obejct with IP-address:10.0.0.3 will be removed!",
        "cmdScan_Click: No. of IP-Collection objects:1",
        "cmdScan_Click: No. of IP-Collection objects:1",
    };
    EXPECT_EQ(scan, expected);
}

TEST_F(ScanTest, RepeatedAddressesAndMoreThan32RepliesKeepTheCollectionsWhole) {
    for (unsigned n = 1; n <= 33; ++n) AddDevice("10.0.1." + std::to_string(n), Ip(10, 0, 1, n), "4D", uint8_t(n));
    // 10.0.1.2 answers both passes twice.
    auto& first = scanner_->passes[0xF6];
    first.senders.insert(first.senders.begin() + 2, "10.0.1.2");
    first.records.insert(first.records.begin() + 2, ScriptedScanner::IdentificationRecord("4D", 99));
    auto& second = scanner_->passes[0xF8];
    second.senders.insert(second.senders.begin() + 2, "10.0.1.2");
    second.records.insert(second.records.begin() + 2, ScriptedScanner::SetupRecord(Ip(10, 0, 1, 99), 16, 0));
    ASSERT_TRUE(InitWithHost());
    Scan();
    const auto& col = *Ctl().Collections();
    EXPECT_EQ(col.m_colMAC.Item(std::to_string(Ip(10, 0, 1, 2))), "00:20:4A:12:34:02") << "the first reply counts";
    EXPECT_EQ(col.m_colMAC.Item(std::to_string(Ip(10, 0, 1, 3))), "00:20:4A:12:34:03") << "the next is its own";
    EXPECT_EQ(col.m_colConfigData.Item(std::to_string(Ip(10, 0, 1, 2)))[7], 2) << "the first setup record counts";
    EXPECT_EQ(col.m_colConfigData.Item(std::to_string(Ip(10, 0, 1, 3)))[7], 3) << "the next is its own";
    EXPECT_EQ(col.m_colIP.Count(), 31u) << "32 records taken, one of them the repeat";
    EXPECT_FALSE(col.m_colIP.Has(std::to_string(Ip(10, 0, 1, 33))));
    EXPECT_EQ(Ctl().Grid().GetRows(), 32);
    EXPECT_EQ(Status(), "Fertig!");
    EXPECT_TRUE(errors_.lines.empty()) << errors_.lines.front();
    const auto traced = [&](const std::string& record) {
        return std::count(recorder_->records.begin(), recorder_->records.end(), record);
    };
    EXPECT_EQ(traced("2 111 0 QelZunIPAdmin.SearchDevices: Device 10.0.1.2 answered twice: the second reply is skipped"), 2);
    EXPECT_EQ(traced("2 111 0 QelZunIPAdmin.SearchDevices: 34 records given, 32 taken"), 2) << "in both passes";
}

TEST_F(ScanTest, ANetScanFailureIsShownAsOne) {
    scanner_->passes[0xF6].failure = E_FAIL;
    ASSERT_TRUE(InitWithHost());
    std::vector<std::string> shown;
    clock_.SetCallback([&](uint64_t) {
        if (shown.empty() || shown.back() != Status()) shown.push_back(Status());
    });
    Scan();
    clock_.SetCallback(nullptr);
    EXPECT_EQ(shown, (std::vector<std::string>{"Kommunikationsfehler  ==>  Abbruch"})) << "not \"Keine Geräte gefunden!\"";
    ASSERT_EQ(errors_.lines.size(), 1u);
    EXPECT_NE(errors_.lines[0].find("QelZunIPAdmin.SearchDevices"), std::string::npos);
}

// Without NetScan's object, or without the collections of an Init the control refused, Scan
// fails as a failing NetScan call does: the failure text for a second, no device, Scan usable
// again.
TEST_F(ScanTest, ScanWithoutNetScanOrAfterARefusedInitShowsTheFailure) {
    for (const bool initRefused : {true, false}) {
        SCOPED_TRACE(initRefused ? "Init refused" : "NetScan missing");
        if (initRefused) {
            const IDtmPtr bare(static_cast<IdleDtm*>(new ipassign::testing::BareDtm));
            ASSERT_FALSE(Init(bare));
        } else {
            registration_.reset();
            RegDeleteTree(HKEY_CLASSES_ROOT, "NetScan.CoboxScan");  // NetScan is not registered
            Ctl().DestroyWindow();
            control_ = nullptr;
            ASSERT_EQ(CreateQelZunIPAdmin(&window_, 1, 2, &control_), S_OK);
            ASSERT_FALSE(Ctl().HasScanner());
            ASSERT_TRUE(InitWithHost());
        }
        ASSERT_TRUE(Enabled(IDC_CMDSCAN));
        std::vector<std::string> shown;
        clock_.SetCallback([&](uint64_t) {
            if (shown.empty() || shown.back() != Status()) shown.push_back(Status());
        });
        Scan();
        clock_.SetCallback(nullptr);
        const std::string failure = GetText(320 + Ctl().GetLngOffset());
        EXPECT_EQ(shown, (std::vector<std::string>{failure})) << "not the passes' texts";
        EXPECT_EQ(Ctl().Grid().GetRows(), 1);
        EXPECT_TRUE(Enabled(IDC_CMDSCAN));
    }
}

// The window closes while Scan waits after "no devices": the handler holds the control, sees the
// window gone and ends; the control goes with the handler's end.
TEST_F(ScanTest, ClosingWhileTheScanWaitsEndsTheHandlerWithoutTheWindow) {
    ASSERT_TRUE(InitWithHost());
    bool closed = false;
    clock_.SetCallback([&](uint64_t) {
        if (closed || Status() != "Keine Geräte gefunden!") return;
        closed = true;
        host_->sink = nullptr;
        window_.DestroyWindow();
        control_ = nullptr;  // the host's last reference
    });
    IDtmActiveXControl* control = control_;
    ::SendMessage(static_cast<QelZunIPAdmin*>(control)->GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(IDC_CMDSCAN, BN_CLICKED), 0);
    clock_.SetCallback(nullptr);
    EXPECT_TRUE(closed);
    plat::PumpMessages(0);
}

TEST_F(ScanTest, StatusIconsMarkUnsetAddressesAndFollowTheScroll) {
    // Ten devices, the odd ones without a fixed address (0.0.0.0 in their setup record).
    for (unsigned n = 1; n <= 10; ++n)
        AddDevice("10.0.2." + std::to_string(n), Ip(10, 0, 2, n), "4D", uint8_t(n), n % 2 ? 0 : 1);
    ASSERT_TRUE(InitWithHost());
    Scan();
    const auto icons = [&] {
        std::string shown;
        for (int i = 0; i < 8; ++i) shown += Ctl().GetDlgItem(IDC_MYPICTURE0 + i)->IsWindowVisible() ? 'x' : '.';
        return shown;
    };
    EXPECT_EQ(icons(), "x.x.x.x.") << "rows 1 to 8; rows 9 and 10 have none";
    EXPECT_FALSE(Ctl().Grid().RowIsVisible(9));
    Ctl().Grid().SetTopRow(3);
    plat::PumpMessages(0);
    EXPECT_EQ(icons(), "x.x.x.x.") << "rows 3 to 10";
    Ctl().Grid().SetTopRow(2);
    plat::PumpMessages(0);
    EXPECT_EQ(icons(), ".x.x.x.x") << "rows 2 to 9";
}

TEST_F(ScanTest, ALockDuringTheScanHoldsScanAndGridOffUntilItEnds) {
    ASSERT_TRUE(InitWithHost());
    bool locked = false;
    clock_.SetCallback([&](uint64_t) {
        if (!locked) locked = Event(3, u"StandAlone");  // during the second of "No devices found!"
    });
    Scan();
    clock_.SetCallback(nullptr);
    ASSERT_TRUE(locked);
    EXPECT_FALSE(Enabled(IDC_CMDSCAN));
    EXPECT_FALSE(Ctl().Grid().IsWindowEnabled());
    EXPECT_TRUE(Event(4, u"StandAlone"));
    EXPECT_TRUE(Enabled(IDC_CMDSCAN));
    EXPECT_TRUE(Ctl().Grid().IsWindowEnabled());
}

// ---- boxes and selection ----

class BoxTest : public ScanTest {
protected:
    // A person's entry: into the box (which selects its text), then the keys; "" deletes.
    void Type(int id, const char* text) {
        plat::DialogDriver driver(&Ctl());
        driver.Focus(id);
        static_cast<CEdit*>(Ctl().GetDlgItem(id))->SetSel(0, -1);
        if (*text == '\0') {
            driver.Key(id, VK_DELETE);
        } else {
            driver.Type(id, text);
        }
    }
    void SetBoxes(int id, const std::string& text) { Type(id, text.c_str()); }
};

TEST_F(BoxTest, NewValueBoxesKeepTheirRangeWithABeep) {
    ASSERT_TRUE(InitWithHost());
    const struct {
        int id;
        const char* typed;
        const char* shown;
        int beeps;
    } cases[] = {
        {IDC_TXTNEWIP, "300", "224", 1},      {IDC_TXTNEWIP, "224", "224", 0},    {IDC_TXTNEWIP + 1, "300", "255", 1},
        {IDC_TXTNEWIP + 3, "255", "255", 0},  {IDC_TXTNEWSNM, "256", "255", 1},   {IDC_TXTNEWGW + 2, "999", "255", 1},
        {IDC_TXTNEWIP2_0, "225", "224", 1},   {IDC_TXTNEWIP2_0 + 3, "300", "255", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.id) + " " + c.typed);
        const int before = plat::MessageBeepCount();
        Type(c.id, c.typed);
        EXPECT_EQ(Box(c.id), c.shown);
        EXPECT_EQ(plat::MessageBeepCount() - before, c.beeps);
    }
}

TEST_F(BoxTest, LeavingAMaskBoxMakesItAMaskOctet) {
    ASSERT_TRUE(InitWithHost());
    const struct {
        const char* typed;
        const char* shown;
        int beeps;
    } cases[] = {{"200", "248", 1}, {"255", "255", 0}, {"128", "128", 0}, {"0", "0", 0}, {"1", "255", 1}, {"96", "224", 1}};
    plat::DialogDriver driver(&Ctl());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        Type(IDC_TXTNEWSNM + 2, c.typed);
        const int before = plat::MessageBeepCount();
        driver.Focus(IDC_TXTNEWSNM + 2);
        driver.Focus(IDC_TXTNEWGW);
        EXPECT_EQ(Box(IDC_TXTNEWSNM + 2), c.shown);
        EXPECT_EQ(plat::MessageBeepCount() - before, c.beeps);
    }
}

TEST_F(BoxTest, MacBoxesTakeHexDigitsAndSwitchAssignByMac) {
    ASSERT_TRUE(InitWithHost());
    EXPECT_FALSE(Enabled(IDC_CMDASSIGNBYMAC));
    Type(IDC_TXTMAC0 + 4, "1g");
    EXPECT_EQ(Box(IDC_TXTMAC0 + 4), "1");
    EXPECT_TRUE(Enabled(IDC_CMDASSIGNBYMAC));
    Type(IDC_TXTMAC0 + 5, "ab");
    EXPECT_EQ(Box(IDC_TXTMAC0 + 5), "AB");
    Type(IDC_TXTMAC0 + 5, "g");
    EXPECT_EQ(Box(IDC_TXTMAC0 + 5), "");
    EXPECT_FALSE(Enabled(IDC_CMDASSIGNBYMAC));
    Type(IDC_TXTNEWIP2_0 + 1, "");
    EXPECT_FALSE(Enabled(IDC_CMDASSIGNBYMAC));
    Type(IDC_TXTNEWIP2_0 + 2, "7");
    EXPECT_TRUE(Enabled(IDC_CMDASSIGNBYMAC));
}

TEST_F(BoxTest, ASelectionFillsCurrentAndNewBoxesFromTheSetupRecord) {
    const struct {
        uint8_t hostBits;
        const char* mask;
    } cases[] = {{8, "255.255.255.0"}, {9, "255.255.254.0"}, {25, "254.0.0.0"}, {32, "0.0.0.0"}, {0, "255.255.255.255"}};
    ASSERT_TRUE(InitWithHost());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hostBits);
        scanner_->passes.clear();
        AddDevice("192.168.1.10", Ip(192, 168, 1, 10), "4D", 1, 1, c.hostBits, Ip(192, 168, 1, 1));
        Scan();
        EXPECT_EQ(Boxes(IDC_TXTSNM), c.mask);
        EXPECT_EQ(Boxes(IDC_TXTNEWSNM), c.mask);
        EXPECT_EQ(Boxes(IDC_TXTGW), "192.168.1.1");
        EXPECT_EQ(Boxes(IDC_TXTNEWGW), "192.168.1.1");
        EXPECT_EQ(Boxes(IDC_TXTNEWIP), "192.168.1.10");
    }
    // Clearing one new-address box turns Assign off; typing into another turns it on again.
    EXPECT_TRUE(Enabled(IDC_CMDASSIGN));
    Type(IDC_TXTNEWIP + 3, "");
    EXPECT_FALSE(Enabled(IDC_CMDASSIGN));
    Type(IDC_TXTNEWIP + 1, "168");
    EXPECT_TRUE(Enabled(IDC_CMDASSIGN));
}

TEST_F(BoxTest, AClickOnARowSelectsItsDeviceAndOneWithoutSetupRecordClearsTheBoxes) {
    AddDevice("10.0.0.5", Ip(10, 0, 0, 5), "4D", 5, 1, 8, Ip(10, 0, 0, 1));
    AddDevice("10.0.0.6", Ip(10, 0, 0, 6), "4D", 6);
    scanner_->passes[0xF8].senders.pop_back();  // 10.0.0.6 sends no setup record
    scanner_->passes[0xF8].records.pop_back();
    ASSERT_TRUE(InitWithHost());
    Scan();
    ASSERT_EQ(Column(2), (std::vector<std::string>{"10.0.0.5", "10.0.0.6"}));
    plat::DialogDriver driver(&Ctl());
    driver.SelectCells(IDC_CTRLGRID, 2, 2, 2, 2);
    EXPECT_EQ(Boxes(IDC_TXTIP1), "...");
    EXPECT_EQ(Boxes(IDC_TXTNEWIP), "...");
    EXPECT_FALSE(Enabled(IDC_CMDASSIGN));
    driver.SelectCells(IDC_CTRLGRID, 1, 3, 1, 3);
    EXPECT_EQ(Boxes(IDC_TXTIP1), "10.0.0.5");
    EXPECT_EQ(Boxes(IDC_TXTNEWGW), "10.0.0.1");
    EXPECT_TRUE(Enabled(IDC_CMDASSIGN));
    EXPECT_EQ(Ctl().Grid().GetColSel(), 4) << "the whole row";
}


// ---- assignments ----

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
        BoxTest::SetUp();
        AddDevice("192.168.1.10", Ip(192, 168, 1, 10), "4D", 1, 1, 8, Ip(192, 168, 1, 1));
        for (LONG r = 0; r < 4; ++r) scanner_->sections[r] = assign::Section(uint8_t(0x10 * (r + 1)));
        ASSERT_TRUE(InitWithHost());
        Scan();
        Type(IDC_TXTNEWIP + 3, "20");
        scanner_->calls.clear();
    }
    void Assign() {
        Ctl().SendMessage(WM_COMMAND, MAKEWPARAM(IDC_CMDASSIGN, BN_CLICKED), 0);
    }
    std::vector<uint8_t> Bytes36To43(LONG record) {
        const auto& s = scanner_->sections[record];
        return std::vector<uint8_t>(s.begin() + 36, s.begin() + 44);
    }
    const std::vector<uint8_t> kNewAddress = {192, 168, 1, 20, 255, 255, 255, 0};
};

TEST_F(AssignTest, TheSectionsAreWrittenInOrderThenTheSetupRecordGoesToTheDevice) {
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
    const struct {
        const char* name;
        std::function<void(ScriptedScanner&)> fault;
        std::vector<std::string> writes;
        bool sent;
        const char* status;
    } cases[] = {
        {"command 36 refused", [](ScriptedScanner& s) { s.refused = {"49:36"}; }, {}, false,
         "Setzen fehlgeschlagen: Fehler AbortRunswap!"},
        {"record 2 refused", [](ScriptedScanner& s) { s.refused = {"2"}; }, {"49:36", "49:17", "0", "1"}, false,
         "Setzen fehlgeschlagen: Fehler arSlot0Index2!"},
        {"a short read", [](ScriptedScanner& s) { s.sections[1].resize(40); }, {}, false,
         "Setzen fehlgeschlagen: Datensatz 1 konnte nicht gelesen werden"},
        {"TCP refused", [](ScriptedScanner& s) { s.refusing = {"192.168.1.10"}; }, {}, true,
         "Die neue Adresse wurde gesendet."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (LONG r = 0; r < 4; ++r) scanner_->sections[r] = assign::Section(uint8_t(0x10 * (r + 1)));
        scanner_->refused.clear();
        scanner_->refusing.clear();
        scanner_->writes.clear();
        scanner_->sent.clear();
        scanner_->calls.clear();
        c.fault(*scanner_);
        Assign();
        EXPECT_EQ(scanner_->writes, c.writes);
        EXPECT_EQ(scanner_->sent.size(), c.sent ? 1u : 0u);
        EXPECT_EQ(Status(), c.status);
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

TEST_F(AssignTest, ByMacTheIpSetupRecordIsBroadcastOnlyAfterConfirmation) {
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

}  // namespace
