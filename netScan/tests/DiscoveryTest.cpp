// UDP discovery, the interface list and configuration records, against the fake device server
// on loopback addresses.
#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>

#include "netScan/tests/ScanFixture.h"
#include "platform/com/Object.h"
#include "testing/net/FakeDeviceServer.h"

namespace netscan::testing {
namespace {

using qz::testing::FakeDevice;
using qz::testing::FakeDeviceServer;
using Fault = FakeDevice::Fault;

const uint32_t kBroadcast = Ipv4(127, 255, 255, 255);

// Order matters in the tests below: Start comes before a scan or send, because it gives the
// scanner its UDP port. Interface entries are read by the call under test, so a test may replace
// them between two scans.
class Discovery : public ScanFixture {
protected:
    // Starts the device server and points the scanner's UDP port at it.
    FakeDeviceServer& Start(std::vector<FakeDevice> devices) {
        // A second Start replaces the server and destroys the previous one, so a reference
        // returned earlier must not be used after it. The new server begins with an empty journal.
        server = std::make_unique<FakeDeviceServer>(kBroadcast, std::move(devices));
        EXPECT_TRUE(server->ok());
        // The port is taken from the running server and differs from one server to the next, so it
        // has to be copied again on each Start.
        settings.settings.udpPort = server->Port();
        return *server;
    }
    std::vector<FakeDevice> Devices(unsigned count, unsigned first = 2) {
        std::vector<FakeDevice> d;
        for (unsigned i = 0; i < count; ++i) d.push_back(FakeDevice::Standard(Ipv4(127, 0, 0, first + i), uint8_t(i + 1)));
        return d;
    }
    // A scan through the string form; the caller's string starts as "old".
    struct Result {
        HRESULT hr;
        SHORT count;
        std::string list;
    };
    // Both outputs start with values a scan does not produce, "old" and -1, so a test can tell an
    // output that was left alone from one set to empty or 0. A hostIp of 0 means no restriction to
    // one interface.
    Result Scan(LONG code, LONG hostIp = 0) {
        BSTR s = MakeBstr(std::string("old"));
        SHORT n = -1;
        const HRESULT hr = scan->raw_CbxScanDevices(code, hostIp, &s, &n);
        // The text is copied into the Result before the string is freed. The call may have
        // replaced s, so the pointer freed is the one it left there.
        Result r{hr, n, TextOf(s)};
        SysFreeString(s);
        return r;
    }
    // Reads back the records kept by the last scan. The count is in records of 128 bytes, so two
    // devices give 256 bytes; if the call failed, n would stay -1 and the size check would fail
    // too.
    Bytes Stored() {
        BSTR s = nullptr;
        SHORT n = -1;
        EXPECT_EQ(scan->raw_GetCbxScanData(&s, &n), S_OK);
        const Bytes b = BytesOf(s);
        SysFreeString(s);
        EXPECT_EQ(b.size(), size_t(n) * 128);
        return b;
    }

    std::unique_ptr<FakeDeviceServer> server;
};

TEST_F(Discovery, QueryIsEighteenBytesToTheDirectedBroadcast) {
    // Both accepted query codes must give the same datagram apart from the code byte. Each round
    // has a server without devices, so the query itself is the only journal entry.
    for (const LONG code : {0xF6, 0xF8}) {
        FakeDeviceServer& s = Start({});
        const Result r = Scan(code);
        EXPECT_EQ(r.hr, S_OK);
        EXPECT_EQ(r.count, 0);
        EXPECT_EQ(r.list, "old") << "nobody answered: the caller's string stays";
        const auto journal = s.Journal();
        ASSERT_EQ(journal.size(), 1u);
        EXPECT_EQ(journal[0].device, -1) << "sent to 127.255.255.255";
        // Eighteen zero bytes with the query code at offset 3, the same offset at which the
        // configuration records carry their code.
        Bytes query(18, 0);
        query[3] = static_cast<uint8_t>(code);
        EXPECT_EQ(journal[0].bytes, query);

        // The array goes in with three elements, so a count of 0 afterwards shows that it was
        // really replaced. The string form of the scan, by contrast, leaves the caller's string
        // when nobody answers.
        SAFEARRAY* a = MakeArray({1, 2, 3});
        SHORT n = -1;
        ASSERT_EQ(scan->raw_GetCbxScanDataArray(&a, &n), S_OK);
        EXPECT_EQ(n, 0);
        EXPECT_EQ(plat::com::SafeArrayCount(a), 0u) << "an empty vector";
        SafeArrayDestroy(a);
    }
}

TEST_F(Discovery, TwoDevicesAreListedInOrderOfArrival) {
    std::vector<FakeDevice> devices = {FakeDevice::Standard(Ipv4(127, 0, 10, 55), 1),
                                       FakeDevice::Standard(Ipv4(127, 0, 10, 57), 2)};
    Start(devices);
    const Result r = Scan(0xF6);
    EXPECT_EQ(r.hr, S_OK);
    EXPECT_EQ(r.list, "127.0.10.55\n\r127.0.10.57\n\r");
    EXPECT_EQ(r.count, 26);
    Bytes expected;
    for (const FakeDevice& d : devices) {
        Bytes record = d.identification;
        // The store keeps fixed slots of 128 bytes, so a shorter identification is filled up with
        // zeros before it is compared.
        record.resize(128, 0);
        expected.insert(expected.end(), record.begin(), record.end());
    }
    EXPECT_EQ(Stored(), expected) << "record n belongs to line n";
    EXPECT_EQ(Stored(), expected) << "reading again gives the same records";

    // The array forms: the list's characters, and the stored records.
    SAFEARRAY* list = MakeArray({9}, 3);
    SHORT n = -1;
    ASSERT_EQ(scan->raw_CbxScanDevicesArray(0xF6, 0, &list, &n), S_OK);
    EXPECT_EQ(n, 26);
    EXPECT_EQ(LowerBoundOf(list), 0);
    const Bytes listBytes = BytesOf(list);
    EXPECT_EQ(std::string(listBytes.begin(), listBytes.end()), r.list);
    SafeArrayDestroy(list);
    SAFEARRAY* records = nullptr;
    ASSERT_EQ(scan->raw_GetCbxScanDataArray(&records, &n), S_OK);
    // Here the count is 2, the number of records, while the list call above returned 26, the
    // number of characters. The two results must not be mixed up.
    EXPECT_EQ(n, 2);
    EXPECT_EQ(BytesOf(records), expected);
    SafeArrayDestroy(records);
}

TEST_F(Discovery, ThirtyThreeDevicesKeepTheFirstThirtyTwo) {
    Start(Devices(33));
    const Result r = Scan(0xF8);
    EXPECT_EQ(r.hr, S_OK);
    std::string expected;
    for (unsigned i = 0; i < 32; ++i) expected += "127.0.0." + std::to_string(2 + i) + "\n\r";
    EXPECT_EQ(r.list, expected);
    EXPECT_EQ(r.count, static_cast<SHORT>(expected.size()));
    const Bytes stored = Stored();
    ASSERT_EQ(stored.size(), 32u * 128);
    // Byte 7 of the setup record carries the device number. Record 31 starts at 31 * 128 = 3968,
    // and its device was created with i = 31, hence number 32.
    EXPECT_EQ(stored[31 * 128 + 7], 32) << "the last record kept is the 32nd device's";
    EXPECT_TRUE(trace.Contains("127.0.0.34")) << "the 33rd reply is traced with its sender";
}

// Replies that do not count, each from a device of its own; the good ones stay.
TEST_F(Discovery, RepliesThatDoNotFitAreDropped) {
    // One device's behaviour for one query code, and whether its address should appear in the
    // list.
    struct Case {
        LONG code;
        Fault fault;
        bool listed;
    };
    const Case cases[] = {
        {0xF6, Fault::None, true},       {0xF6, Fault::OtherPort, false}, {0xF6, Fault::Short, false},
        {0xF6, Fault::WrongCode, false}, {0xF6, Fault::Twice, true},      {0xF6, Fault::Silent, false},
        {0xF8, Fault::None, true},       {0xF8, Fault::OtherPort, false}, {0xF8, Fault::Short, false},
        {0xF8, Fault::WrongCode, false}, {0xF8, Fault::Twice, true},      {0xF8, Fault::Silent, false},
    };
    for (const LONG code : {0xF6, 0xF8}) {
        std::vector<FakeDevice> devices;
        std::string expected;
        for (const Case& c : cases) {
            if (c.code != code) continue;
            FakeDevice d = FakeDevice::Standard(Ipv4(127, 0, 0, unsigned(2 + devices.size())), uint8_t(devices.size()));
            d.fault = c.fault;
            if (code == 0xF8) d.setupRecord.resize(20);  // the shortest setup record that counts
            // This must run before the push_back below, while devices.size() still gives this
            // device's address.
            if (c.listed) expected += "127.0.0." + std::to_string(2 + devices.size()) + "\n\r";
            devices.push_back(d);
        }
        Start(devices);
        // Without this the second round could find the peers in the traces of the first.
        trace.lines.clear();
        const Result r = Scan(code);
        EXPECT_EQ(r.list, expected) << std::hex << code;
        // Two of the six count: the faultless device at .2 and the one at .6 that answers twice
        // but is stored once.
        EXPECT_EQ(Stored().size(), 2u * 128);
        // The peers are the wrong port, the short reply, the wrong code and the repeated reply.
        // The silent device at .7 is left out because it sends nothing that could be dropped.
        for (const char* peer : {"127.0.0.3", "127.0.0.4", "127.0.0.5", "127.0.0.6"})
            EXPECT_TRUE(trace.Contains(std::string("reply of ") + peer)) << peer << " traced";
    }
}

// A peer that sends a datagram every 40 ms from another port during the scan: the wait ends one
// scan wait after the last reply taken, however long the stream goes on.
TEST_F(Discovery, DroppedDatagramsDoNotProlongTheScan) {
    // The wait must be longer than the 40 ms between junk datagrams. If a dropped datagram
    // restarted it, the scan would run on until the chatter stops after 2000 ms, far beyond the
    // 1000 ms allowed below.
    settings.settings.scanWaitMs = 150;
    FakeDeviceServer& devices = Start(Devices(1));
    std::atomic<bool> done{false};
    std::thread chatter([&] {
        plat::net::Socket socket;
        if (socket.OpenUdp(Ipv4(127, 0, 0, 50)) != 0) return;
        // The thread has its own time limit, so a scan that waited for silence would still return
        // and fail the check instead of hanging.
        const auto stop = std::chrono::steady_clock::now() + std::chrono::milliseconds(2000);
        const uint8_t junk[1] = {0};
        while (!done && std::chrono::steady_clock::now() < stop) {
            // The scanner's address and port are learned from its broadcast query in the journal.
            // Until that has arrived there is no target and nothing is sent.
            for (const auto& e : devices.Journal())
                if (e.device == -1) socket.SendTo(e.from, e.fromPort, junk);
            std::this_thread::sleep_for(std::chrono::milliseconds(40));
        }
    });
    const auto start = std::chrono::steady_clock::now();
    const Result r = Scan(0xF6);
    // Measured before the join, which may take another sleep of the thread.
    const auto took = std::chrono::steady_clock::now() - start;
    done = true;
    // The thread uses locals of this test by reference, so it has to end before they go out of
    // scope. Destroying a std::thread that was not joined would also terminate the program.
    chatter.join();
    EXPECT_EQ(r.list, "127.0.0.2\n\r");
    EXPECT_LT(took, std::chrono::milliseconds(1000));
}

TEST_F(Discovery, ShortReplyIsStoredPaddedTo128) {
    FakeDevice d = FakeDevice::Standard(Ipv4(127, 0, 0, 2), 1);
    d.identification.resize(60);
    // Values other than zero up to the last byte make a reply cut before its 60th byte
    // distinguishable from the zero padding.
    for (size_t i = 30; i < 60; ++i) d.identification[i] = static_cast<uint8_t>(i);
    Start({d});
    ASSERT_EQ(Scan(0xF6).count, 11);
    Bytes expected = d.identification;
    expected.resize(128, 0);
    EXPECT_EQ(Stored(), expected);
}

TEST_F(Discovery, HostIpSelectsOneEntryOrNone) {
    // Two interfaces with different addresses but the same directed broadcast, so the number of
    // queries shows how many entries were used.
    interfaces.entries = {qz::testing::LoopbackAsEthernet(Ipv4(127, 0, 0, 1)),
                          qz::testing::LoopbackAsEthernet(Ipv4(127, 0, 0, 9))};
    FakeDeviceServer& s = Start(Devices(1));
    Result r = Scan(0xF6, Ip(127, 0, 0, 9));
    EXPECT_EQ(r.list, "127.0.0.2\n\r");
    EXPECT_EQ(s.Journal().size(), 1u) << "one query, on the entry named";

    // A fresh server, so its journal holds nothing from the scan before; from here on s refers to
    // a destroyed server.
    FakeDeviceServer& none = Start(Devices(1));
    r = Scan(0xF6, Ip(127, 0, 0, 77));
    EXPECT_EQ(r.count, 0);
    EXPECT_TRUE(none.Journal().empty()) << "no interface has that address";

    FakeDeviceServer& both = Start(Devices(1));
    r = Scan(0xF6);
    EXPECT_EQ(both.Journal().size(), 2u) << "two interfaces on one subnet send the query twice";
    EXPECT_EQ(r.list, "127.0.0.2\n\r") << "the device that answers both is listed once";
    EXPECT_EQ(Stored().size(), 128u);
}

TEST_F(Discovery, EntriesWithoutADirectedBroadcastSendNothing) {
    using namespace plat::net;
    const NetInterface base = qz::testing::LoopbackAsEthernet();
    // Each of the four entries fails a different condition: marked as loopback, not able to
    // broadcast, not up, or without an address. A single one that slipped through would put a
    // query in the journal.
    NetInterface loopback = base, noBroadcast = base, down = base, noAddress = base;
    loopback.flags |= IFACE_LOOPBACK;
    noBroadcast.flags = IFACE_UP;
    down.flags = IFACE_BROADCAST;
    noAddress.address = 0;
    interfaces.entries = {loopback, noBroadcast, down, noAddress};
    FakeDeviceServer& s = Start(Devices(1));
    const Result r = Scan(0xF6);
    // Having no usable interface is a successful scan with no devices. Only a list that cannot be
    // read or a query that cannot be sent is reported as an error.
    EXPECT_EQ(r.hr, S_OK);
    EXPECT_EQ(r.count, 0);
    EXPECT_TRUE(s.Journal().empty());
    EXPECT_EQ(DirectedBroadcast(base), Ipv4(127, 255, 255, 255));
    NetInterface lan{Ipv4(10, 1, 2, 3), 0, Ipv4(255, 255, 252, 0), IFACE_UP | IFACE_BROADCAST};
    EXPECT_EQ(DirectedBroadcast(lan), Ipv4(10, 1, 3, 255));
}

TEST_F(Discovery, OtherQueryCodesAreRefused) {
    FakeDeviceServer& s = Start(Devices(1));
    // The code is compared as a whole LONG. Both 0x1F6 and -10 (0xFFFFFFF6) have the low byte 0xF6
    // and would pass if it were cut to a byte first; 0xFD and 0xFC are codes of configuration
    // records, not queries.
    for (const LONG code : {0xFD, 0xFC, 0xF7, 0, 0x1F6, -10}) {
        const Result r = Scan(code);
        EXPECT_EQ(r.hr, E_INVALIDARG) << code;
        EXPECT_EQ(r.list, "old");
        SAFEARRAY* a = nullptr;
        SHORT n = 0;
        EXPECT_EQ(scan->raw_CbxScanDevicesArray(code, 0, &a, &n), E_INVALIDARG) << code;
        EXPECT_EQ(a, nullptr);
    }
    EXPECT_TRUE(s.Journal().empty());
}

TEST_F(Discovery, AnInterfaceListThatCannotBeReadFailsTheScan) {
    Start(Devices(1));
    // A good scan first fills the store, so the checks below can show that a failure does not
    // clear it.
    ASSERT_EQ(Scan(0xF6).count, 11);
    interfaces.error = EIO;
    const Result r = Scan(0xF6);
    EXPECT_EQ(r.hr, netscan::NETSCAN_E_NETWORK) << "not \"no devices\"";
    EXPECT_EQ(r.count, -1) << "the result is left";
    EXPECT_EQ(r.list, "old");
    EXPECT_EQ(Stored().size(), 128u) << "the last scan's records stay";
    BSTR s = MakeBstr(std::string("x"));
    SHORT n = 0;
    EXPECT_EQ(scan->raw_GetNetworkInterfaces(&s, &n), netscan::NETSCAN_E_NETWORK);
    EXPECT_EQ(TextOf(s), "x");
    SysFreeString(s);
    // A failed interface query leaves the records too; a successful one empties the store, as the
    // next test shows.
    EXPECT_EQ(Stored().size(), 128u);
}

TEST_F(Discovery, NetworkInterfacesAsTextEmptyTheStore) {
    using namespace plat::net;
    Start(Devices(1));
    ASSERT_EQ(Scan(0xF6).count, 11);
    // Unlike a scan, the text leaves out no entry: the loopback one and the one that is down are
    // listed as well.
    interfaces.entries = {qz::testing::LoopbackAsEthernet(),
                          {Ipv4(10, 77, 0, 1), Ipv4(10, 77, 0, 255), Ipv4(255, 255, 255, 0), IFACE_UP | IFACE_BROADCAST},
                          {Ipv4(127, 0, 0, 1), 0, Ipv4(255, 0, 0, 0), IFACE_UP | IFACE_LOOPBACK},
                          {Ipv4(192, 168, 10, 20), Ipv4(192, 168, 10, 255), Ipv4(255, 255, 255, 0), 0}};
    BSTR s = MakeBstr(std::string("old"));
    SHORT n = 0;
    ASSERT_EQ(scan->raw_GetNetworkInterfaces(&s, &n), S_OK);
    // The result is a plain 1 for success, neither the number of entries nor that of characters.
    EXPECT_EQ(n, 1);
    // Each line holds address, broadcast, mask and the flags as a decimal number: up with
    // broadcast gives 3, up with loopback 5, no flags 0. An unset broadcast address is printed as
    // 0.0.0.0.
    EXPECT_EQ(TextOf(s),
              "127.0.0.1;127.255.255.255;255.0.0.0;3;\n\r"
              "10.77.0.1;10.77.0.255;255.255.255.0;3;\n\r"
              "127.0.0.1;0.0.0.0;255.0.0.0;5;\n\r"
              "192.168.10.20;192.168.10.255;255.255.255.0;0;\n\r");
    EXPECT_TRUE(Stored().empty());

    // The string s is not freed in between; it goes back in with the earlier text, which the
    // second call must leave alone.
    interfaces.entries.clear();
    ASSERT_EQ(scan->raw_GetNetworkInterfaces(&s, &n), S_OK);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(TextOf(s), "127.0.0.1;127.255.255.255;255.0.0.0;3;\n\r"
                         "10.77.0.1;10.77.0.255;255.255.255.0;3;\n\r"
                         "127.0.0.1;0.0.0.0;255.0.0.0;5;\n\r"
                         "192.168.10.20;192.168.10.255;255.255.255.0;0;\n\r")
        << "an empty list leaves the string";
    SysFreeString(s);
}

// ---------------------------------------------------------------------------------------------
// Configuration records

Bytes SetupRecord(uint8_t code, size_t size) {
    // Because 7 is odd, i * 7 + 1 does not repeat within 256 bytes, so a lost or shifted byte
    // shows in a comparison. The code then overwrites offset 3, which means size must be at least
    // 4.
    Bytes r(size, 0);
    for (size_t i = 0; i < size; ++i) r[i] = static_cast<uint8_t>(i * 7 + 1);
    r[3] = code;
    return r;
}

TEST_F(Discovery, RecordsGoOutAsGiven) {
    // The 124 bytes are spelled out here without kDefaultRecordTag, so a change to that constant
    // alone makes this test fail.
    const Bytes defaultRecord = [] {
        Bytes r(124, 0);
        r[3] = 0xFD;
        r[10] = 8;
        const uint8_t settingsBytes[] = {0x4C, 0x00, 0xC0, 0xFF, 0x26, 0x00, 0x00, 0x08};
        std::copy(std::begin(settingsBytes), std::end(settingsBytes), r.begin() + 20);
        r[101] = 0x0A;
        r[106] = '8';
        r[107] = 'X';
        r[108] = '1';
        r[109] = '1';
        return r;
    }();
    const Bytes byMac = SetupRecord(0xFC, 20);
    const Bytes setIp = SetupRecord(0xFD, 128);

    // The by-MAC record is broadcast; the others go to the device.
    FakeDeviceServer& s = Start(Devices(2));
    BSTR b = MakeBstr(byMac);
    SHORT n = 0;
    // Device address 0 means broadcast, which is allowed for a record with code 0xFC. A result of
    // 1 means that the record went out.
    ASSERT_EQ(scan->raw_CbxSendConfigData(0, 0, &b, 20, &n), S_OK);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(BytesOf(b), byMac) << "the caller's data is not changed";
    SysFreeString(b);
    n = 0;
    ASSERT_EQ(scan->raw_CbxSend8X11DefaultConfigData(Ip(127, 0, 0, 2), 0, &n), S_OK);
    EXPECT_EQ(n, 1);
    SAFEARRAY* a = MakeArray(setIp, 1);
    n = 0;
    ASSERT_EQ(scan->raw_CbxSendConfigDataArray(Ip(127, 0, 0, 3), 0, &a, 128, &n), S_OK);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(BytesOf(a), setIp);
    SafeArrayDestroy(a);

    const auto journal = s.Journal();
    ASSERT_EQ(journal.size(), 3u);
    EXPECT_EQ(journal[0].device, -1);
    EXPECT_EQ(journal[0].bytes, byMac);
    EXPECT_EQ(journal[1].device, 0);
    EXPECT_EQ(journal[1].bytes, defaultRecord);
    EXPECT_EQ(journal[2].device, 1);
    EXPECT_EQ(journal[2].bytes, setIp);
    EXPECT_EQ(s.StateOf(0), defaultRecord);
    EXPECT_EQ(s.StateOf(1), setIp);
}

TEST_F(Discovery, AUnicastRecordGoesOutOnce) {
    interfaces.entries = {qz::testing::LoopbackAsEthernet(Ipv4(127, 0, 0, 1)),
                          qz::testing::LoopbackAsEthernet(Ipv4(127, 0, 0, 9))};
    FakeDeviceServer& s = Start(Devices(1));
    BSTR b = MakeBstr(SetupRecord(0xFD, 128));
    SHORT n = 0;
    ASSERT_EQ(scan->raw_CbxSendConfigData(Ip(127, 0, 0, 2), 0, &b, 128, &n), S_OK);
    SysFreeString(b);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(s.Journal().size(), 1u) << "once, not once per interface";

    // Started at 7, so that the 0 below is known to be written by the call. An unmatched host
    // address is thus S_OK with result 0, not an error.
    n = 7;
    ASSERT_EQ(scan->raw_CbxSend8X11DefaultConfigData(Ip(127, 0, 0, 2), Ip(127, 0, 0, 66), &n), S_OK);
    EXPECT_EQ(n, 0) << "no interface has the host address: nothing went out";
    EXPECT_EQ(s.Journal().size(), 1u);
}

TEST_F(Discovery, RefusedRecordsSendNothing) {
    FakeDeviceServer& s = Start(Devices(1));
    const LONG device = Ip(127, 0, 0, 2);
    // Each call builds and frees its own data and passes on only the HRESULT; the result pointer
    // comes from the loop, which checks that it was not written.
    struct Case {
        const char* what;
        HRESULT expected;
        std::function<HRESULT(SHORT*)> call;
    };
    const Case cases[] = {
        {"setup record broadcast", E_INVALIDARG,
         [&](SHORT* n) {
             // The same record is accepted when sent to one device. With address 0 it would reach
             // all devices at once, so code 0xFD is refused there while 0xFC is let through.
             BSTR b = MakeBstr(SetupRecord(0xFD, 128));
             const HRESULT hr = scan->raw_CbxSendConfigData(0, 0, &b, 128, n);
             SysFreeString(b);
             return hr;
         }},
        {"setup record array broadcast", E_INVALIDARG,
         [&](SHORT* n) {
             SAFEARRAY* a = MakeArray(SetupRecord(0xFD, 128));
             const HRESULT hr = scan->raw_CbxSendConfigDataArray(0, 0, &a, 128, n);
             SafeArrayDestroy(a);
             return hr;
         }},
        {"default record broadcast", E_INVALIDARG, [&](SHORT* n) { return scan->raw_CbxSend8X11DefaultConfigData(0, 0, n); }},
        {"record of 145 bytes", E_INVALIDARG,
         [&](SHORT* n) {
             // The string really holds 145 bytes, so the refusal comes from the size of the record
             // and not from a length that exceeds the data.
             BSTR b = MakeBstr(SetupRecord(0xFC, 145));
             const HRESULT hr = scan->raw_CbxSendConfigData(device, 0, &b, 145, n);
             SysFreeString(b);
             return hr;
         }},
        {"array record of 145 bytes", E_INVALIDARG,
         [&](SHORT* n) {
             SAFEARRAY* a = MakeArray(SetupRecord(0xFC, 145));
             const HRESULT hr = scan->raw_CbxSendConfigDataArray(device, 0, &a, 145, n);
             SafeArrayDestroy(a);
             return hr;
         }},
        {"length beyond the string", E_INVALIDARG,
         [&](SHORT* n) {
             // One byte more is asked for than the string holds; sending it would read past the
             // end.
             BSTR b = MakeBstr(SetupRecord(0xFC, 20));
             const HRESULT hr = scan->raw_CbxSendConfigData(device, 0, &b, 21, n);
             SysFreeString(b);
             return hr;
         }},
        {"length beyond the array", E_INVALIDARG,
         [&](SHORT* n) {
             SAFEARRAY* a = MakeArray(SetupRecord(0xFC, 20));
             const HRESULT hr = scan->raw_CbxSendConfigDataArray(device, 0, &a, 21, n);
             SafeArrayDestroy(a);
             return hr;
         }},
        {"no array", E_FAIL,
         [&](SHORT* n) {
             // A missing array is reported as E_FAIL, unlike the other bad arguments in this
             // table.
             SAFEARRAY* a = nullptr;
             return scan->raw_CbxSendConfigDataArray(device, 0, &a, 20, n);
         }},
        {"array of another type", E_INVALIDARG,
         [&](SHORT* n) {
             // Forty 4-byte elements are more than the 20 bytes asked for, so only the element
             // type can be the reason for the refusal.
             SAFEARRAY* a = SafeArrayCreateVector(VT_I4, 0, 40);
             const HRESULT hr = scan->raw_CbxSendConfigDataArray(device, 0, &a, 20, n);
             SafeArrayDestroy(a);
             return hr;
         }},
        {"no bytes", S_OK,
         [&](SHORT* n) {
             // Length 0 succeeds without sending, but the result stays untouched. This differs
             // from an unmatched host address, which sets it to 0.
             BSTR b = MakeBstr(SetupRecord(0xFC, 20));
             const HRESULT hr = scan->raw_CbxSendConfigData(device, 0, &b, 0, n);
             SysFreeString(b);
             return hr;
         }},
    };
    for (const Case& c : cases) {
        SHORT n = 5;
        EXPECT_EQ(c.call(&n), c.expected) << c.what;
        EXPECT_EQ(n, 5) << c.what << ": the result is left";
    }
    EXPECT_TRUE(s.Journal().empty());
}

TEST_F(Discovery, TheGuardKeepsSendsOnLoopback) {
    ASSERT_TRUE(plat::net::LoopbackOnly()) << "the tests run with QZ_NET_LOOPBACK_ONLY=1";
    interfaces.entries = {{Ipv4(10, 1, 2, 3), Ipv4(10, 1, 2, 255), Ipv4(255, 255, 255, 0),
                           plat::net::IFACE_UP | plat::net::IFACE_BROADCAST}};
    const Result r = Scan(0xF6);
    // With one interface, its failed send means that no query went out at all, and this is an
    // error rather than an empty list.
    EXPECT_EQ(r.hr, netscan::NETSCAN_E_NETWORK) << "the only query could not go out";
    EXPECT_TRUE(trace.Contains("10.1.2.255")) << "the refused address is traced";
    SHORT n = 3;
    // The guard covers records sent to a single device as well as broadcasts.
    EXPECT_EQ(scan->raw_CbxSend8X11DefaultConfigData(Ip(10, 1, 2, 9), 0, &n), netscan::NETSCAN_E_NETWORK);
    EXPECT_TRUE(trace.Contains("10.1.2.9"));
}

}  // namespace
}  // namespace netscan::testing

namespace {
// A module without classes or type library: the test program serves no objects of its own. The
// macro below refers to it by name, so it must be defined first.
plat::com::ComModule g_testModule(nullptr, 0, nullptr);
}
QZ_COM_MODULE(g_testModule)
