// The Modbus TCP client against the fake Modbus TCP server: the bytes of every request, the
// reference ids and transaction ids, and answers that are split, late, wrong or exceptions.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "netScan/tests/ScanFixture.h"
#include "testing/net/FakeModbusTcpServer.h"
#include "testing/net/PrivateNetwork.h"

namespace netscan::testing {
namespace {

using qz::testing::FakeModbusTcpServer;
using qz::testing::ModbusReply;

const uint32_t kDevice = Ipv4(127, 0, 0, 1);

// A device that serves file records: a read hands back registers 0x0100 + index, a write is
// echoed; device identification and raw requests are answered as a device would.
ModbusReply Serve(const Bytes& request) {
    // Byte 7 is the function code: six header bytes and the unit id come before it.
    switch (request[7]) {
        case 20: {
            const size_t registers = (size_t(request[14]) << 8) | request[15];
            // The two length bytes nest: for 2 registers the outer one is 6 and the inner one 5,
            // which covers the reference type 6 and 4 data bytes. Both are one byte wide, so they
            // hold for up to 126 registers.
            Bytes pdu = {20, static_cast<uint8_t>(2 + 2 * registers), static_cast<uint8_t>(1 + 2 * registers), 6};
            for (size_t i = 0; i < registers; ++i) pdu.insert(pdu.end(), {1, static_cast<uint8_t>(i)});
            return ModbusReply::Whole(ModbusReply::Frame(request, pdu));
        }
        case 21: return ModbusReply::Whole(request);
        case 0x2B: return ModbusReply::Whole(ModbusReply::Frame(request, {0x2B, 0x0E, 1, 0x01, 0, 0, 1, 0, 3, 'A', 'B', 'C'}));
        case 3: return ModbusReply::Whole(ModbusReply::Frame(request, {3, 2, 0x12, 0x34}));
        default: return ModbusReply::Exception(request, 1);
    }
}

// Runs the scanner of the base fixture against a server inside the test. The server records the
// requests, so tests check both what the caller got and what was, or was not, sent. Serve is the
// script until a test sets its own.
class ModbusTcp : public ScanFixture {
protected:
    ModbusTcp() {
        EXPECT_TRUE(server.ok());
        server.SetScript(&Serve);
    }
    // The id starts at 0, so a connect that succeeds without writing a RefID hands back 0.
    SHORT Connect() {
        SHORT id = 0;
        EXPECT_EQ(scan->raw_CbxTCPConnect(static_cast<LONG>(kDevice), 0, server.Port(), &id), S_OK);
        return id;
    }
    // A file-record transaction in the array form; the caller's array is `data` (null: none).
    struct Result {
        HRESULT hr;
        // Stays -1 where the call leaves its count alone, which tells that apart from a written 0.
        SHORT n;
        Bytes data;
        LONG lbound;
    };
    // Takes over `data`: the call may put another array in its place, and whichever is there at
    // the end is copied into the result and destroyed. A caller must not use the array it passed
    // again.
    Result Array(SHORT ref, LONG fc, LONG registers, SAFEARRAY* data = nullptr, LONG rec = 0) {
        SHORT n = -1;
        const HRESULT hr = scan->raw_CbxModbusTCPTransactionArray(ref, fc, 0x3001, rec, &data, registers, &n);
        Result r{hr, n, BytesOf(data), data ? LowerBoundOf(data) : -99};
        SafeArrayDestroy(data);
        return r;
    }
    // The id is the first two bytes of the last request, high byte first; 0 means that nothing was
    // sent yet.
    uint16_t LastTid() {
        const auto requests = server.Requests();
        return requests.empty() ? 0 : static_cast<uint16_t>((requests.back()[0] << 8) | requests.back()[1]);
    }

    FakeModbusTcpServer server{kDevice};
};

TEST_F(ModbusTcp, RequestsAreByteExact) {
    const SHORT ref = Connect();
    ASSERT_EQ(ref, 1);
    // Function 20, record 2, 32 registers.
    Result r = Array(ref, 20, 32, nullptr, 2);
    EXPECT_EQ(r.hr, S_OK);
    EXPECT_EQ(r.n, 64);
    // Function 21, record 1, 3 registers from an array with lower bound 1.
    r = Array(ref, 21, 3, MakeArray({0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xEE}, 1), 1);
    EXPECT_EQ(r.hr, S_OK);
    // The echo is 22 bytes and the first 11 are cut off, which leaves 11. The seventh array byte,
    // 0xEE, is past the 3 registers and must not be sent.
    EXPECT_EQ(r.n, 11);
    EXPECT_EQ(r.lbound, 1) << "the caller's lower bound";
    // Byte 11 is the low half of file number 0x3001, so the result opens with 0x01, then the
    // record, the count and the data.
    EXPECT_EQ(r.data, (Bytes{0x01, 0, 1, 0, 3, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6})) << "the echo from byte 11 on";
    // The string form of function 21, one register.
    BSTR s = MakeBstr(Bytes{0xB1, 0xB2});
    SHORT n = -1;
    EXPECT_EQ(scan->raw_CbxModbusTCPTransaction(ref, 21, 0x3001, 5, &s, 1, &n), S_OK);
    EXPECT_EQ(n, 7);
    SysFreeString(s);
    // A raw request: unit, function 3, address 0x0010, 1 register.
    s = MakeBstr(Bytes{0x11, 3, 0, 0x10, 0, 1});
    EXPECT_EQ(scan->raw_CbxSendModbusTCPData(ref, &s, 6, &n), S_OK);
    SysFreeString(s);
    // Device identification, basic, object 0.
    SAFEARRAY* ident = nullptr;
    EXPECT_EQ(scan->raw_CbxReadMBDeviceIdent(ref, 1, 0, &ident), S_OK);
    EXPECT_EQ(BytesOf(ident), (Bytes{0x0E, 1, 0x01, 0, 0, 1, 0, 3, 'A', 'B', 'C'}));
    SafeArrayDestroy(ident);

    // Bytes 4 and 5 count what follows them: 10 for the read (unit, function, byte count, 7 of
    // sub-request), 16 for the first write, whose 3 registers add 6. The ids run on from 1 to 5
    // through the different kinds of call.
    const std::vector<Bytes> expected = {
        {0, 1, 0, 0, 0, 10, 0xFF, 20, 7, 6, 0x30, 0x01, 0, 2, 0, 32},
        {0, 2, 0, 0, 0, 16, 0xFF, 21, 13, 6, 0x30, 0x01, 0, 1, 0, 3, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6},
        {0, 3, 0, 0, 0, 12, 0xFF, 21, 9, 6, 0x30, 0x01, 0, 5, 0, 1, 0xB1, 0xB2},
        {0, 4, 0, 0, 0, 6, 0x11, 3, 0, 0x10, 0, 1},
        {0, 5, 0, 0, 0, 5, 0xFF, 0x2B, 0x0E, 1, 0},
    };
    EXPECT_EQ(server.Requests(), expected);
}

// Answers that are valid whatever their size: reads of 1 to 5 registers and a one-register write
// hand back their data (before, anything of 21 bytes or less gave 0).
TEST_F(ModbusTcp, ShortValidAnswersHandBackTheirData) {
    const SHORT ref = Connect();
    // One register makes a 13-byte answer (7 up to the unit, 4 before the data, 2 of data), five
    // make 21.
    for (LONG registers = 1; registers <= 5; ++registers) {
        const Result r = Array(ref, 20, registers, MakeArray({7}));
        EXPECT_EQ(r.hr, S_OK) << registers;
        EXPECT_EQ(r.n, 2 * registers);
        Bytes expected;
        for (LONG i = 0; i < registers; ++i) expected.insert(expected.end(), {1, static_cast<uint8_t>(i)});
        EXPECT_EQ(r.data, expected);
    }
    const Result w = Array(ref, 21, 1, MakeArray({0x12, 0x34}));
    EXPECT_EQ(w.hr, S_OK);
    EXPECT_EQ(w.n, 7) << "the 18-byte echo";
    EXPECT_EQ(w.data, (Bytes{0x01, 0, 0, 0, 1, 0x12, 0x34}));
    BSTR s = MakeBstr(std::string("old"));
    SHORT n = -1;
    // The string goes in and out: three characters are passed and a string of four comes back, so
    // `s` is freed only after the call.
    EXPECT_EQ(scan->raw_CbxModbusTCPTransaction(ref, 20, 0x3001, 0, &s, 2, &n), S_OK);
    EXPECT_EQ(n, 4);
    EXPECT_EQ(BytesOf(s), (Bytes{1, 0, 1, 1}));
    SysFreeString(s);
}

TEST_F(ModbusTcp, ReferenceIds) {
    EXPECT_EQ(Connect(), 1);
    SHORT again = 0;
    EXPECT_EQ(scan->raw_CbxTCPConnect(static_cast<LONG>(kDevice), 0, server.Port(), &again), S_OK);
    EXPECT_EQ(again, 0) << "a second connect leaves its result";
    EXPECT_EQ(Array(1, 20, 1).n, 2) << "the first connection still serves";
    EXPECT_EQ(server.Connections(), 1);

    const size_t sent = server.Requests().size();
    const Result stale = Array(2, 20, 1, MakeArray({9}));
    // A RefID without a connection is no failure: S_OK, a count of 0, the array as it was.
    EXPECT_EQ(stale.hr, S_OK);
    EXPECT_EQ(stale.n, 0);
    EXPECT_EQ(stale.data, Bytes{9});
    EXPECT_EQ(server.Requests().size(), sent) << "RefID 2 names no connection: nothing sent";

    SHORT r = 0;
    EXPECT_EQ(scan->raw_CbxTCPDisconnect(1, &r), S_OK);
    EXPECT_EQ(Array(0, 20, 1).n, 0) << "after a disconnect RefID 0 names nothing";
    EXPECT_EQ(server.Requests().size(), sent);
    EXPECT_EQ(Connect(), 1) << "connect after disconnect gives 1 again";

    SAFEARRAY* ident = nullptr;
    // Unlike the transactions, this call makes an array even for a stale RefID, and the caller has
    // to free it.
    EXPECT_EQ(scan->raw_CbxReadMBDeviceIdent(7, 1, 0, &ident), S_OK);
    EXPECT_EQ(BytesOf(ident), Bytes{0}) << "a stale RefID: one element holding 0";
    SafeArrayDestroy(ident);
    EXPECT_EQ(server.Requests().size(), sent);
}

TEST_F(ModbusTcp, TransactionIdsCountAcrossConnectionsAndRefusedArrays) {
    SHORT ref = Connect();
    Array(ref, 20, 1);
    EXPECT_EQ(LastTid(), 1);
    SHORT r = 0;
    scan->raw_CbxTCPDisconnect(ref, &r);
    ref = Connect();
    Array(ref, 20, 1);
    EXPECT_EQ(LastTid(), 2) << "the counter is the object's, not the connection's";

    // The id is taken before the array is checked, so a refused array costs one although nothing
    // is sent; an unsupported function is turned away earlier.
    const Result refused = Array(ref, 21, 4, MakeArray({1, 2, 3}));
    EXPECT_EQ(refused.hr, E_INVALIDARG) << "8 bytes asked of an array of 3";
    EXPECT_EQ(refused.data, (Bytes{1, 2, 3}));
    EXPECT_EQ(Array(ref, 21, 1, nullptr).hr, E_FAIL) << "no array";
    SAFEARRAY* words = SafeArrayCreateVector(VT_I2, 0, 4);
    EXPECT_EQ(Array(ref, 21, 1, words).hr, E_INVALIDARG) << "not bytes";
    // The array holds all 130 bytes, so the limit of 64 registers is what refuses it, not a short
    // array.
    EXPECT_EQ(Array(ref, 21, 65, MakeArray(Bytes(130, 0))).hr, E_INVALIDARG) << "more than 64 registers";
    EXPECT_EQ(Array(ref, 3, 1).n, -1) << "another function: result left";
    EXPECT_EQ(server.Requests().size(), 2u) << "nothing sent for the refusals";
    Array(ref, 20, 1);
    EXPECT_EQ(LastTid(), 7) << "the four refused arrays used up ids 3 to 6; the other function none";
    // The last count is the odd one: -2147483647 doubled in 32 bits wraps to 2, exactly the size
    // of the array passed, so a check of the byte count alone would let it through.
    for (const LONG registers : {0L, -1L, -2147483647L}) {
        SCOPED_TRACE(registers);
        EXPECT_EQ(Array(ref, 21, registers, MakeArray({1, 2})).hr, E_INVALIDARG) << "a count outside the record";
    }
    EXPECT_EQ(server.Requests().size(), 3u) << "nothing sent for them";
}

TEST_F(ModbusTcp, ASplitAnswerIsJoined) {
    server.SetScript([](const Bytes& request) {
        ModbusReply r = Serve(request);
        r.kind = ModbusReply::Kind::Split;
        // The cut falls after the byte count, so the first piece holds the length field but only 9
        // of the 75 bytes; the client has to go on reading until that length is met.
        r.splitAt = 9;
        r.delayMs = 30;
        return r;
    });
    const Result r = Array(Connect(), 20, 32);
    EXPECT_EQ(r.hr, S_OK);
    EXPECT_EQ(r.n, 64);
    ASSERT_EQ(r.data.size(), 64u);
    EXPECT_EQ(r.data[63], 31);
}

TEST_F(ModbusTcp, ALateAnswerIsDroppedWithTheConnection) {
    settings.settings.answerWaitMs = 100;
    bool late = true;
    server.SetScript([&late](const Bytes& request) {
        ModbusReply r = Serve(request);
        if (std::exchange(late, false)) {
            r.kind = ModbusReply::Kind::Late;
            r.delayMs = 250;
        }
        return r;
    });
    const SHORT ref = Connect();
    const Result timedOut = Array(ref, 20, 2, MakeArray({5}));
    EXPECT_EQ(timedOut.hr, netscan::NETSCAN_E_TIMEOUT);
    EXPECT_EQ(timedOut.data, Bytes{5}) << "the caller's array stays";
    EXPECT_TRUE(trace.Contains("127.0.0.1:" + std::to_string(server.Port())));
    EXPECT_EQ(Array(ref, 20, 1).n, 0) << "the connection was closed: the RefID names nothing";
    EXPECT_EQ(server.Requests().size(), 1u);

    settings.settings.answerWaitMs = 2000;  // the device is still busy with the late answer
    // A new connection keeps the late answer away from the next request, because that answer
    // belongs to the old socket.
    const SHORT again = Connect();
    EXPECT_EQ(again, 1);
    const Result r = Array(again, 20, 3);
    EXPECT_EQ(r.hr, S_OK);
    EXPECT_EQ(r.data, (Bytes{1, 0, 1, 1, 1, 2})) << "the answer to this request, not the late one";
}

TEST_F(ModbusTcp, AnswersThatDoNotFitAreRefused) {
    struct Case {
        const char* what;
        std::function<Bytes(Bytes)> spoil;  // turns the good answer into a bad one
    };
    // The good answer has 15 bytes: length field 9, byte counts 6 and 5. "Fewer registers" lowers
    // all three by 2, to 7, 4 and 3, so the answer agrees with itself and only the count asked for
    // gives it away. For the long one, 1 * 256 + 251 is 507, one more than the bound, and the
    // bytes are really sent.
    const Case cases[] = {
        {"another transaction id", [](Bytes a) { a[1] ^= 0x40; return a; }},
        {"another protocol", [](Bytes a) { a[3] = 1; return a; }},
        {"another unit", [](Bytes a) { a[6] = 1; return a; }},
        {"another function", [](Bytes a) { a[7] = 21; return a; }},
        {"length field 1", [](Bytes a) { a[4] = 0; a[5] = 1; a.resize(7); return a; }},
        {"length field beyond 506", [](Bytes a) { a[4] = 1; a[5] = 251; a.resize(6 + 507, 0); return a; }},
        {"fewer registers", [](Bytes a) { a[5] -= 2; a[8] -= 2; a[9] -= 2; a.resize(a.size() - 2); return a; }},
        {"byte count off", [](Bytes a) { a[8] += 1; return a; }},
        {"another reference type", [](Bytes a) { a[10] = 7; return a; }},
    };
    for (const Case& c : cases) {
        server.SetScript([&c](const Bytes& request) { return ModbusReply::Whole(c.spoil(Serve(request).bytes)); });
        trace.lines.clear();
        // The rounds rely on a malformed answer ending the connection: while one is open, Connect
        // would give 0 and no new RefID.
        const Result r = Array(Connect(), 20, 2, MakeArray({5}));
        EXPECT_EQ(r.hr, netscan::NETSCAN_E_MALFORMED) << c.what;
        EXPECT_EQ(r.data, Bytes{5}) << c.what;
        EXPECT_TRUE(trace.Contains("127.0.0.1:")) << c.what;
    }
    // A write that is not echoed exactly.
    server.SetScript([](const Bytes& request) {
        Bytes echo = request;
        // Turns the last data byte from 2 into 3; header and lengths still fit, so only a
        // comparison of the data finds it.
        echo.back() ^= 1;
        return ModbusReply::Whole(echo);
    });
    const Result w = Array(Connect(), 21, 1, MakeArray({1, 2}));
    EXPECT_EQ(w.hr, netscan::NETSCAN_E_MALFORMED);
    // An identification whose object runs past the answer.
    server.SetScript([](const Bytes& request) {
        return ModbusReply::Whole(ModbusReply::Frame(request, {0x2B, 0x0E, 1, 0x01, 0, 0, 1, 0, 9, 'A'}));
    });
    SAFEARRAY* ident = MakeArray({4});
    EXPECT_EQ(scan->raw_CbxReadMBDeviceIdent(Connect(), 1, 0, &ident), netscan::NETSCAN_E_MALFORMED);
    EXPECT_EQ(BytesOf(ident), Bytes{4});
    SafeArrayDestroy(ident);
}

TEST_F(ModbusTcp, ExceptionsHaveResultsOfTheirOwn) {
    // Byte 13 is the low byte of the record number: record 2 gets exception 2, anything else 4.
    // The size check covers shorter requests, such as the 11-byte identification.
    server.SetScript([](const Bytes& request) { return ModbusReply::Exception(request, request.size() > 13 && request[13] == 2 ? 2 : 4);
    });
    const SHORT ref = Connect();
    Result r = Array(ref, 20, 1, MakeArray({5}), 2);
    EXPECT_EQ(r.hr, netscan::ModbusExceptionResult(2));
    EXPECT_EQ(r.data, Bytes{5});
    r = Array(ref, 20, 1, nullptr, 3);
    EXPECT_EQ(r.hr, netscan::ModbusExceptionResult(4)) << "the connection stays open after an exception";
    EXPECT_EQ(netscan::NetScanErrorText(netscan::ModbusExceptionResult(4)), "Modbus exception 4");
    EXPECT_EQ(netscan::NetScanErrorText(netscan::NETSCAN_E_TIMEOUT), "no answer within the answer wait");
    EXPECT_NE(netscan::ModbusExceptionResult(2), netscan::ModbusExceptionResult(4));

    SAFEARRAY* ident = nullptr;
    EXPECT_EQ(scan->raw_CbxReadMBDeviceIdent(ref, 1, 0, &ident), netscan::ModbusExceptionResult(4));
    EXPECT_EQ(ident, nullptr);
    BSTR s = MakeBstr(Bytes{0xFF, 0x10, 0, 0});
    SHORT n = -1;
    EXPECT_EQ(scan->raw_CbxSendModbusTCPData(ref, &s, 4, &n), netscan::ModbusExceptionResult(4));
    EXPECT_EQ(BytesOf(s), (Bytes{0xFF, 0x10, 0, 0}));
    SysFreeString(s);
}

TEST_F(ModbusTcp, RawRequests) {
    const SHORT ref = Connect();
    SAFEARRAY* a = MakeArray({0x11, 3, 0, 0x10, 0, 1, 0x99}, 2);
    SHORT n = -1;
    ASSERT_EQ(scan->raw_CbxSendModbusTCPDataArray(ref, &a, 6, &n), S_OK);
    EXPECT_EQ(n, 5);
    EXPECT_EQ(BytesOf(a), (Bytes{0x11, 3, 2, 0x12, 0x34}));
    EXPECT_EQ(LowerBoundOf(a), 2);
    SafeArrayDestroy(a);

    // The array really has 139 bytes, so it is the count that is refused and not a short argument.
    a = MakeArray(Bytes(139, 0x11));
    EXPECT_EQ(scan->raw_CbxSendModbusTCPDataArray(ref, &a, 139, &n), E_INVALIDARG);
    SafeArrayDestroy(a);
    a = nullptr;
    EXPECT_EQ(scan->raw_CbxSendModbusTCPDataArray(ref, &a, 4, &n), E_FAIL);
    BSTR s = MakeBstr(Bytes(139, 0x11));
    EXPECT_EQ(scan->raw_CbxSendModbusTCPData(ref, &s, 139, &n), E_INVALIDARG);
    EXPECT_EQ(scan->raw_CbxSendModbusTCPData(ref, &s, 0, &n), S_OK);
    EXPECT_EQ(n, 0);
    SysFreeString(s);
    EXPECT_EQ(server.Requests().size(), 1u);
}

TEST_F(ModbusTcp, CloseRefusalAndBadTargets) {
    server.SetScript([](const Bytes&) { return ModbusReply{ModbusReply::Kind::Close}; });
    const Result r = Array(Connect(), 20, 1);
    EXPECT_EQ(r.hr, netscan::NETSCAN_E_CLOSED);

    SHORT id = 9;
    plat::net::Socket unused;
    // Port 0 lets the system pick a free port; once the socket is closed nobody listens there and
    // a connect is refused.
    ASSERT_EQ(unused.Listen(kDevice, 0), 0);
    const uint16_t closedPort = unused.LocalPort();
    unused.Close();
    EXPECT_EQ(scan->raw_CbxTCPConnect(static_cast<LONG>(kDevice), 0, closedPort, &id), netscan::NETSCAN_E_REFUSED);
    EXPECT_EQ(id, 9);
    EXPECT_EQ(scan->raw_CbxTCPConnect(0, 0, server.Port(), &id), E_INVALIDARG) << "no broadcast connect";
    EXPECT_EQ(scan->raw_CbxTCPConnect(static_cast<LONG>(kDevice), 0, 0, &id), E_INVALIDARG);
    // An address off loopback: the guard refuses it before anything is sent. The address lies on
    // a link of a network namespace the test makes (in a child), so nothing could leave anyway.
    const std::string offLoopback = qz::testing::RunInPrivateNetwork(
        {{"link", "add", "qz0", "type", "dummy"}, {"addr", "add", "10.78.0.1/24", "dev", "qz0"}, {"link", "set", "qz0", "up"}},
        [&] {
            ::setenv("QZ_NET_LOOPBACK_ONLY", "1", 1);  // PrivateNetwork turns it off inside
            // This runs in the child, where a failed expectation would not reach the parent's
            // test; the outcome travels back as text.
            SHORT ref = 9;
            const HRESULT hr = scan->raw_CbxTCPConnect(Ip(10, 78, 0, 2), 0, 502, &ref);
            return std::string(hr == netscan::NETSCAN_E_NETWORK ? "refused" : "not refused") +
                   (trace.Contains("10.78.0.2:502") ? ", traced" : "");
        });
    // Without user namespaces only this check is passed over; the rest of the test still runs.
    if (offLoopback.rfind("SKIP: ", 0) != 0) {
        EXPECT_EQ(offLoopback, "refused, traced");
    }
    // Here the id does change, from 9 to 0, and with S_OK: a host address that no listed interface
    // has is not reported as an error.
    EXPECT_EQ(scan->raw_CbxTCPConnect(static_cast<LONG>(kDevice), Ip(127, 0, 0, 99), server.Port(), &id), S_OK);
    EXPECT_EQ(id, 0) << "no interface has the host address";
    EXPECT_EQ(server.Connections(), 1);
}

// A device whose queue of connections is full drops the connect: the attempt ends with the
// answer wait.
TEST_F(ModbusTcp, ConnectIsBoundedByTheAnswerWait) {
    settings.settings.answerWaitMs = 100;
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(kDevice);
    socklen_t len = sizeof a;
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(listen(listener, 0), 0);
    ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len), 0);
    // Four attempts are more than the queue takes. Their results are ignored, since the later ones
    // time out after 50 ms, and the sockets stay in the vector to keep their places.
    std::vector<plat::net::Socket> queued(4);
    for (plat::net::Socket& s : queued) s.Connect(kDevice, ntohs(a.sin_port), plat::net::DeadlineIn(50));
    SHORT id = 7;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(scan->raw_CbxTCPConnect(static_cast<LONG>(kDevice), 0, ntohs(a.sin_port), &id), netscan::NETSCAN_E_TIMEOUT);
    const auto took = std::chrono::steady_clock::now() - start;
    // A little under the 100 ms set above, for timer rounding. The upper bound lies below the
    // fixture's usual 2000 ms, so it also shows that the changed setting is used.
    EXPECT_GE(took, std::chrono::milliseconds(90));
    EXPECT_LT(took, std::chrono::milliseconds(1000));
    EXPECT_EQ(id, 7);
    close(listener);
}

}  // namespace
}  // namespace netscan::testing
