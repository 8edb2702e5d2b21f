// The device scan and the device list of the control, with a scripted NetScan (no packet leaves
// the process): the status texts and progress of a scan, the collections it fills, the grid and
// its icons.
#include <algorithm>
#include <functional>

#include "ipAssign/QelZunIPAdmin.h"
#include "ipAssign/Res.h"
#include "ipAssign/tests/ScanFixture.h"
#include "platform/registry/Registry.h"
#include "platform/ui/EditCtrl.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/WaitCursor.h"
#include "testing/platform/ScriptedMessageBoxes.h"

namespace {

using ipassign::testing::Ip;
using ipassign::testing::ScanTest;
using ipassign::testing::ScriptedScanner;

// With no pass scripted, the scanner reports zero devices, so Scan ends after the F6 call: it
// fetches no records and starts no F8 pass. The status must stay readable for a second before
// "Ready!" replaces it.
TEST_F(ScanTest, NoDeviceAnswersShowsNoDevicesForASecondThenReady) {
    using namespace ipassign;
    host_->language = 1033;
    ASSERT_TRUE(InitWithHost());
    std::vector<std::string> shown;
    // The clock callback samples the status while Scan lets time pass, and a text is kept only
    // when it differs from the last one. Texts that come and go without a wait do not appear,
    // which is why the list below holds a single entry.
    clock_.SetCallback([&](uint64_t) {
        if (shown.empty() || shown.back() != Status()) shown.push_back(Status());
    });
    const uint64_t before = clock_.TickMs();
    Scan();
    clock_.SetCallback(nullptr);
    EXPECT_EQ(shown, (std::vector<std::string>{"No devices found!"}));
    // The clock must have moved at least 1000 ms during Scan; this is the second for which the
    // text is shown.
    EXPECT_GE(clock_.TickMs() - before, 1000u);
    EXPECT_EQ(Status(), "Ready!");
    // The grid's heading counts as a row, so one row means an empty list.
    EXPECT_EQ(Ctl().Grid().GetRows(), 1);
    EXPECT_FALSE(Enabled(IDC_CMDASSIGN));
    EXPECT_FALSE(Enabled(IDC_CMDASSIGNBYMAC));
    EXPECT_TRUE(Enabled(IDC_CMDSCAN));
    EXPECT_EQ(scanner_->calls, (std::vector<std::string>{"CbxScanDevices F6 0"})) << "no second pass";
}

TEST_F(ScanTest, DevicesAreListedInSignedOrderWithTypeAddressMacAndFirmware) {
    using namespace ipassign;
    AddDevice("10.0.0.5", Ip(10, 0, 0, 5), "4D", 5);
    // The identification objects count from 0: object 1 ("8111") becomes the type in column 1 and
    // object 2 ("2.0") the firmware in column 4. The other device keeps the defaults "8211" and
    // "1.2".
    AddDevice("192.168.0.5", Ip(192, 168, 0, 5), "XA", 6, 1, 8, 0, {"Vendor", "8111", "2.0"});
    ASSERT_TRUE(InitWithHost());
    Scan();
    EXPECT_EQ(Column(2), (std::vector<std::string>{"192.168.0.5", "10.0.0.5"})) << "192.168.0.5 is negative";
    EXPECT_EQ(Column(1), (std::vector<std::string>{"8111", "8211"}));
    EXPECT_EQ(Column(3), (std::vector<std::string>{"00:20:4A:12:34:06", "00:20:4A:12:34:05"}));
    EXPECT_EQ(Column(4), (std::vector<std::string>{"2.0", "1.2"}));
    EXPECT_EQ(Status(), "Fertig!");
    EXPECT_TRUE(Ctl().Grid().IsWindowEnabled());
    // Row 0 is the heading, so the first device is row 1. Its selection is what fills the address
    // boxes and enables the assign button checked below.
    EXPECT_EQ(Ctl().Grid().GetRow(), 1) << "the first device is selected";
    EXPECT_EQ(Boxes(IDC_TXTIP1), "192.168.0.5");
    EXPECT_TRUE(Enabled(IDC_CMDASSIGN));
    // The scanner notes a connect as address, host and port; the scan has to pass host 0 and port
    // 502.
    const std::string tcp = "CbxTCPConnect 192.168.0.5 0 502";
    EXPECT_NE(std::find(scanner_->calls.begin(), scanner_->calls.end(), tcp), scanner_->calls.end())
        << "the Modbus TCP port of the settings";
}

// Each call into the scanner takes a snapshot of the progress bar and the status, so the list
// shows what the user sees while that call runs. Bar and text have to be set before the first call
// of a phase: 10 for the F6 pass, 40 for the F8 pass, 70 for the identification.
TEST_F(ScanTest, ProgressAndStatusFollowThePasses) {
    using namespace ipassign;
    AddDevice("10.0.0.5", Ip(10, 0, 0, 5));
    ASSERT_TRUE(InitWithHost());
    std::vector<std::string> seen;
    scanner_->onCall = [&](const std::string& call) {
        auto& bar = *static_cast<CProgressCtrl*>(Ctl().GetDlgItem(IDC_PROGBAR));
        // Only the call's name is kept, up to its first blank; the arguments are left out of the
        // comparison.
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
    // The stored configuration is the raw reply of the F8 pass, recognised by 0xF9 in byte 3; an
    // F6 reply would have 0xF7 there.
    EXPECT_EQ(col.m_colConfigData.Item(std::to_string(Ip(10, 0, 0, 2)))[3], char(0xF9));
    // The streamed text is evaluated only when the check fails, so front() is never called on an
    // empty list.
    EXPECT_TRUE(errors_.lines.empty()) << errors_.lines.front();
}

// An answer is a six-byte header whose last byte is the object count, followed by id, length and
// text for each object. A device stays listed once at least one object is complete; a type or
// firmware object that is absent or cut off leaves its column empty.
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
        // The answers are 25, 14, 18, 9 and 2 bytes long, so the size alone tells which case
        // failed.
        SCOPED_TRACE(c.answer.size());
        // AddDevice appends to the passes, so they are emptied first; otherwise the device of the
        // earlier cases would answer again in each later one.
        scanner_->passes.clear();
        AddDevice("10.0.0.9", Ip(10, 0, 0, 9));
        // This is set after AddDevice so that the case's bytes replace the default identification.
        scanner_->identifications["10.0.0.9"] = c.answer;
        // One Init serves all cases. The later scans run on a control that already holds a device
        // list, so they also show that a scan replaces the former result.
        if (!Ctl().HasCollections()) {
            ASSERT_TRUE(InitWithHost());
        }
        scanner_->calls.clear();
        Scan();
        const auto calls = [&](const char* name) {
            // rfind with position 0 tests for a prefix, because the noted calls carry their
            // arguments after the name.
            return std::count_if(scanner_->calls.begin(), scanner_->calls.end(),
                                 [&](const std::string& call) { return call.rfind(name, 0) == 0; });
        };
        EXPECT_EQ(calls("CbxTCPConnect"), 1);
        // The disconnect is expected for the unusable answers too, not just for the ones that list
        // the device.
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
    using namespace ipassign;
    AddDevice("10.0.0.5", Ip(10, 0, 0, 5), "4D", 5, 1, 8, Ip(10, 0, 0, 1));
    AddDevice("10.0.0.6", Ip(10, 0, 0, 6), "AB", 6);
    ASSERT_TRUE(InitWithHost());
    std::string afterFirstPass;
    scanner_->onCall = [&](const std::string& call) {
        // The scanner notes the F8 call on entry, before it returns any record, so the box still
        // shows the F6 pass at this moment. Later the F8 records replace them.
        if (call == "CbxScanDevices F8 0") afterFirstPass = Caption(IDC_TXTCOMMUNICATION);
    };
    Scan();
    const auto lines = [](const std::string& dump) {
        std::vector<std::string> out;
        // Splits at each CRLF and keeps empty lines, since the blank line after a record is part
        // of what is checked. Text behind the last CRLF would not be returned; the total size
        // checked at the end rules that out.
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
        // The F6 record has the firmware at bytes 6 and 7, minor first (03 05 for 5.03), and the
        // type "4D" as 34 44. The F8 record has the address 0A 00 00 05 from byte 4 and the host
        // bits 08 at byte 10.
        EXPECT_EQ(l[0], first ? "00 00 00 F7 00 00 03 05 34 44 00 00 00 00 00 00 "
                              : "00 00 00 F9 0A 00 00 05 00 00 08 00 00 00 00 00 ");
        EXPECT_EQ(l[1], first ? "00 00 00 00 00 00 00 00 00 20 4A 12 34 05 00 00 "
                              : "0A 00 00 01 14 15 16 17 18 19 1A 1B 1C 1D 1E 1F ");
        EXPECT_EQ(l[8], "");
        EXPECT_EQ(l[9].substr(0, 30), first ? "00 00 00 F7 00 00 03 05 41 42 " : "00 00 00 F9 0A 00 00 06 00 00 ")
            << "the dropped device's record is in the dump";
        EXPECT_EQ(l[17], "");
        // A record is 128 bytes of three characters, 384, plus nine line ends of two, 18, which
        // makes 402; two records give 804.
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
    // The records of Init are discarded so that the comparison starts with the scan.
    recorder_->records.clear();
    Scan();
    std::vector<std::string> scan;
    // Keeps the records of the three procedures and cuts the first 22 characters, the length of "7
    // 111 0 QelZunIPAdmin.", so that each entry starts with the procedure's name.
    for (const std::string& r : recorder_->records)
        for (const char* procedure : {"SearchDevices:", "cmdScan_Click:", "ReadMBDeviceIdent:"})
            if (r.rfind(std::string("7 111 0 QelZunIPAdmin.") + procedure, 0) == 0) scan.push_back(r.substr(22));
    // The 30 is the length of the address text, not a count: three addresses of eight characters,
    // each with a two-character separator. Device(2) appears twice because the dropped device
    // gives up its number to the next one. For the setup record with address 0 the scan falls back
    // on the sender's address, 167772163, so that device still gets its configuration.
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
    // Index 2 is right behind the device's own reply and before that of 10.0.1.3. Sender and
    // record go in at the same index because the two lists are matched by position.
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
    // Byte 7 is the last part of the address in a setup record. It would be 99 if the second reply
    // had overwritten the first.
    EXPECT_EQ(col.m_colConfigData.Item(std::to_string(Ip(10, 0, 1, 2)))[7], 2) << "the first setup record counts";
    EXPECT_EQ(col.m_colConfigData.Item(std::to_string(Ip(10, 0, 1, 3)))[7], 3) << "the next is its own";
    EXPECT_EQ(col.m_colIP.Count(), 31u) << "32 records taken, one of them the repeat";
    EXPECT_FALSE(col.m_colIP.Has(std::to_string(Ip(10, 0, 1, 33))));
    // 31 devices and the heading row.
    EXPECT_EQ(Ctl().Grid().GetRows(), 32);
    EXPECT_EQ(Status(), "Fertig!");
    EXPECT_TRUE(errors_.lines.empty()) << errors_.lines.front();
    const auto traced = [&](const std::string& record) {
        return std::count(recorder_->records.begin(), recorder_->records.end(), record);
    };
    // The count of 2 is one record for each pass.
    EXPECT_EQ(traced("2 111 0 QelZunIPAdmin.SearchDevices: Device 10.0.1.2 answered twice: the second reply is skipped"), 2);
    EXPECT_EQ(traced("2 111 0 QelZunIPAdmin.SearchDevices: 34 records given, 32 taken"), 2) << "in both passes";
}

// The scanner returns a failing result for the first pass instead of an empty list. The scan has
// to keep the two apart: a failure gets its own text and exactly one error line, and the text is
// not replaced by the ready message.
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
    EXPECT_EQ(Status(), "Kommunikationsfehler  ==>  Abbruch") << "after the posted grid fill too";
    ASSERT_EQ(errors_.lines.size(), 1u);
    EXPECT_NE(errors_.lines[0].find("QelZunIPAdmin.SearchDevices"), std::string::npos);
}

// Without NetScan's object, or without the collections of an Init the control refused, Scan
// fails as a failing NetScan call does: the failure text for a second, no device, Scan usable
// again.
TEST_F(ScanTest, ScanWithoutNetScanOrAfterARefusedInitShowsTheFailure) {
    using namespace ipassign;
    // The refused Init goes first because the other round takes the registration away and replaces
    // the control for the rest of the test.
    for (const bool initRefused : {true, false}) {
        SCOPED_TRACE(initRefused ? "Init refused" : "NetScan missing");
        if (initRefused) {
            const IDtmPtr bare(static_cast<IdleDtm*>(new ipassign::testing::BareDtm));
            ASSERT_FALSE(Init(bare));
        } else {
            // Both the registered class object and the registry key have to go before the new
            // control is created. HasScanner is checked ahead of Init, so the scanner is looked
            // for while the control is being created, and the old control would still have its
            // own.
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
        // The expected text is looked up with the control's own language offset, so the check does
        // not depend on which language is active in either round.
        const std::string failure = GetText(320 + Ctl().GetLngOffset());
        EXPECT_EQ(shown, (std::vector<std::string>{failure})) << "not the passes' texts";
        EXPECT_EQ(Status(), failure) << "after every posted message: the failure stays until the next action";
        EXPECT_EQ(Ctl().Grid().GetRows(), 1);
        EXPECT_TRUE(Enabled(IDC_CMDSCAN));
    }
}

// The window closes while Scan waits after "no devices": the handler holds the control, sees the
// window gone and ends; the control goes with the handler's end.
TEST_F(ScanTest, ClosingWhileTheScanWaitsEndsTheHandlerWithoutTheWindow) {
    using namespace ipassign;
    ASSERT_TRUE(InitWithHost());
    bool closed = false;
    clock_.SetCallback([&](uint64_t) {
        // The flag is tested first: once the window is closed control_ is null, and Status() must
        // not be read any more.
        if (closed || Status() != "Keine Geräte gefunden!") return;
        closed = true;
        host_->sink = nullptr;
        window_.DestroyWindow();
        control_ = nullptr;  // the host's last reference
    });
    // Closing sets control_ to null in the middle of the message, so a plain pointer is taken
    // beforehand. It is used only to get the window handle, before the message is sent, and it
    // holds no reference that would keep the control alive.
    IDtmActiveXControl* control = control_;
    ::SendMessage(static_cast<QelZunIPAdmin*>(control)->GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(IDC_CMDSCAN, BN_CLICKED), 0);
    clock_.SetCallback(nullptr);
    EXPECT_TRUE(closed);
    // Messages still queued are run now, so one that relied on the closed window or the released
    // control would show up within this test.
    plat::PumpMessages(0);
}

// While a pass waits for the devices' replies, and while a device is identified over Modbus TCP
// (a unit that takes the connection but never answers holds NetScan for its answer wait), the
// window goes on answering: its timers run, the language switches and the status is painted in
// it; the scan then ends as before.
TEST_F(ScanTest, TheWindowAnswersWhileNetScanWaits) {
    // Each row pairs the call that is held with the English status of its phase. Both Modbus calls
    // belong to the identification and share one text.
    const struct {
        const char* call;
        const char* english;  // the status painted after the switch to English
    } waits[] = {
        {"CbxScanDevices F6", "Query TCP device group"},
        {"CbxScanDevices F8", "Query TCP device parameter"},
        {"CbxTCPConnect", "Identify devices type"},
        {"CbxReadMBDeviceIdent", "Identify devices type"},
    };
    AddDevice("10.0.2.1", Ip(10, 0, 2, 1));
    ASSERT_TRUE(InitWithHost());
    for (const auto& w : waits) {
        SCOPED_TRACE(w.call);
        // The round before left the control in English. Going back to German (1031) first makes
        // the English text a proof that the switch took effect during the hold.
        host_->language = 1031;
        EXPECT_TRUE(Event(39, u""));
        std::string painted;
        // The action is set up before Scan, since Scan does not return until the held call is
        // over; EndHold then ends the arrangement before the locals it refers to go out of scope.
        ActWhileHeld(w.call, [&] {
            host_->language = 1033;
            EXPECT_TRUE(Event(39, u""));
            // UpdateWindow paints at once instead of waiting for a later message, so the painting
            // happens while the scanner is still held.
            Ctl().StatusBar().UpdateWindow();
            painted = Status();
        });
        Scan();
        EndHold();
        EXPECT_TRUE(held_) << "the timer fired while NetScan waited";
        EXPECT_EQ(painted, w.english);
        EXPECT_EQ(Column(2), (std::vector<std::string>{"10.0.2.1"}));
        EXPECT_EQ(Column(1), (std::vector<std::string>{"8211"}));
        EXPECT_EQ(Status(), "Ready!");
    }
}

// The window closes while a pass waits or a device is identified: the handler sees it gone once
// NetScan's exchange is over and ends, with nothing after it (the next device is not asked); the
// control goes with the handler's end.
class CloseDuringScanTest : public ScanTest, public ::testing::WithParamInterface<const char*> {};

// Two devices are needed to see that the scan stops: when the window closes during the first
// identification, a second one would still be due.
TEST_P(CloseDuringScanTest, TheHandlerEndsWithoutTheWindow) {
    using namespace ipassign;
    const std::string call = GetParam();
    AddDevice("10.0.2.1", Ip(10, 0, 2, 1));
    AddDevice("10.0.2.2", Ip(10, 0, 2, 2));
    ASSERT_TRUE(InitWithHost());
    EXPECT_TRUE(CloseWhileWaiting(call, IDC_CMDSCAN)) << "closed while NetScan waited";
    EXPECT_TRUE(NothingAfter(call)) << scanner_->calls.back();
    // Closed in the F6 pass, no identification may have started; closed during an identification,
    // exactly the one that was running is counted.
    EXPECT_EQ(std::count_if(scanner_->calls.begin(), scanner_->calls.end(),
                            [](const std::string& c) { return c.rfind("CbxReadMBDeviceIdent", 0) == 0; }),
              call == "CbxReadMBDeviceIdent" ? 1 : 0)
        << "the second device is not asked";
    plat::PumpMessages(0);
}

INSTANTIATE_TEST_SUITE_P(Calls, CloseDuringScanTest, ::testing::Values("CbxScanDevices F6", "CbxReadMBDeviceIdent"));

// The host releases the control while a pass waits or a device is identified, and closes its
// window later: the release dropped the collections, so the handler ends once NetScan's call is
// over, with no further pass or identification, no grid fill and nothing reported; the close
// then finds nothing left running.
class ReleaseDuringScanTest : public ScanTest, public ::testing::WithParamInterface<const char*> {};

// Unlike in the closing case the window is still there after the scan, so the grid can be checked
// for having stayed empty before CloseReleased ends it.
TEST_P(ReleaseDuringScanTest, TheHandlerEndsWithoutTheCollections) {
    using namespace ipassign;
    const std::string call = GetParam();
    AddDevice("10.0.2.1", Ip(10, 0, 2, 1));
    AddDevice("10.0.2.2", Ip(10, 0, 2, 2));
    ASSERT_TRUE(InitWithHost());
    EXPECT_TRUE(ReleaseWhileWaiting(call, IDC_CMDSCAN)) << "released while NetScan waited";
    // The grid is filled by a posted message, so the queue has to run before the unchanged row
    // count means anything.
    plat::PumpMessages(0);
    // This stops the test on an empty list, because the message of the next check reads the last
    // call.
    ASSERT_FALSE(scanner_->calls.empty());
    EXPECT_TRUE(NothingAfter(call)) << "nothing after the released call: " << scanner_->calls.back();
    EXPECT_EQ(Ctl().Grid().GetRows(), 1) << "no grid fill";
    EXPECT_TRUE(errors_.lines.empty()) << errors_.lines.front();
    CloseReleased();
}

// Both passes and both calls of the identification are covered, as the handler has to notice the
// missing collections after each of them.
INSTANTIATE_TEST_SUITE_P(Calls, ReleaseDuringScanTest,
                         ::testing::Values("CbxScanDevices F6", "CbxScanDevices F8", "CbxTCPConnect", "CbxReadMBDeviceIdent"));

TEST_F(ScanTest, StatusIconsMarkUnsetAddressesAndFollowTheScroll) {
    using namespace ipassign;
    // Ten devices, the odd ones without a fixed address (0.0.0.0 in their setup record).
    for (unsigned n = 1; n <= 10; ++n)
        AddDevice("10.0.2." + std::to_string(n), Ip(10, 0, 2, n), "4D", uint8_t(n), n % 2 ? 0 : 1);
    ASSERT_TRUE(InitWithHost());
    Scan();
    // Gives the eight picture controls, whose ids follow one another, as text: x for a visible
    // icon and a dot for a hidden one, from top to bottom.
    const auto icons = [&] {
        std::string shown;
        for (int i = 0; i < 8; ++i) shown += Ctl().GetDlgItem(IDC_MYPICTURE0 + i)->IsWindowVisible() ? 'x' : '.';
        return shown;
    };
    EXPECT_EQ(icons(), "x.x.x.x.") << "rows 1 to 8; rows 9 and 10 have none";
    EXPECT_FALSE(Ctl().Grid().RowIsVisible(9));
    // Moving by two rows keeps odd rows at the odd places, so the pattern stays the same; the move
    // to row 2 afterwards is the one that has to turn it round.
    Ctl().Grid().SetTopRow(3);
    // The icons are read after the queue has run, so an update posted by the scrolling is
    // included.
    plat::PumpMessages(0);
    EXPECT_EQ(icons(), "x.x.x.x.") << "rows 3 to 10";
    Ctl().Grid().SetTopRow(2);
    plat::PumpMessages(0);
    EXPECT_EQ(icons(), ".x.x.x.x") << "rows 2 to 9";
}

// At its end a scan enables its button and the grid again. A lock that arrives in between has to
// win over that, and only the unlock event may switch them back on.
TEST_F(ScanTest, ALockDuringTheScanHoldsScanAndGridOffUntilItEnds) {
    using namespace ipassign;
    ASSERT_TRUE(InitWithHost());
    bool locked = false;
    clock_.SetCallback([&](uint64_t) {
        // The event is sent until it has been accepted once; the flag then shows that the lock
        // really fell into the scan.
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

}  // namespace
