// The client against an outside Modbus TCP implementation: pymodbus serving file 0x3001 and its
// device identification on 127.0.0.1 (netScan/tests/pymodbus_tcp_peer.py).
#include "netScan/tests/ScanFixture.h"
#include "testing/net/PymodbusPeer.h"

namespace netscan::testing {
namespace {

class PymodbusPeer : public ScanFixture {
protected:
    // In SetUp and not the constructor, because ASSERT_GT returns from the function and a fatal
    // failure here keeps the test body from running.
    void SetUp() override {
        m_port = m_peer.Port();
        ASSERT_GT(m_port, 0) << "the peer did not start";
        settings.settings.answerWaitMs = 5000;  // a bound for a slow machine; answers come at once
    }

    SHORT Connect() {
        SHORT id = 0;
        EXPECT_EQ(scan->raw_CbxTCPConnect(Ip(127, 0, 0, 1), 0, m_port, &id), S_OK);
        return id;
    }
    // Starts from no array at all, so the call has to create one, which is freed here once copied.
    Bytes Read(SHORT ref, LONG record, LONG registers) {
        SAFEARRAY* a = nullptr;
        SHORT n = -1;
        EXPECT_EQ(scan->raw_CbxModbusTCPTransactionArray(ref, 20, 0x3001, record, &a, registers, &n), S_OK);
        const Bytes b = BytesOf(a);
        EXPECT_EQ(size_t(n), b.size());
        SafeArrayDestroy(a);
        return b;
    }

    qz::testing::PymodbusPeer m_peer;
    int m_port = 0;
};

// The steps share one connection and the peer's file: the reads after the writes see what was
// written.
TEST_F(PymodbusPeer, FileRecordsAndIdentification) {
    const SHORT ref = Connect();
    ASSERT_EQ(ref, 1);

    Bytes table;
    for (unsigned i = 0; i < 32; ++i) table.insert(table.end(), {0x00, static_cast<uint8_t>(i)});
    EXPECT_EQ(Read(ref, 0, 32), table) << "32 registers read as 64 bytes";

    SAFEARRAY* a = MakeArray({0xA1, 0xA2, 0xB1, 0xB2, 0xC1, 0xC2});
    SHORT n = -1;
    ASSERT_EQ(scan->raw_CbxModbusTCPTransactionArray(ref, 21, 0x3001, 1, &a, 3, &n), S_OK);
    EXPECT_EQ(n, 11);
    EXPECT_EQ(BytesOf(a), (Bytes{0x01, 0, 1, 0, 3, 0xA1, 0xA2, 0xB1, 0xB2, 0xC1, 0xC2}));
    SafeArrayDestroy(a);
    // Three registers were written and four are read: the fourth, 0x0103, is the peer's own value
    // and shows that the write stopped in time.
    EXPECT_EQ(Read(ref, 1, 4), (Bytes{0xA1, 0xA2, 0xB1, 0xB2, 0xC1, 0xC2, 0x01, 0x03}));

    BSTR s = MakeBstr(Bytes{0x5A, 0x5B});
    ASSERT_EQ(scan->raw_CbxModbusTCPTransaction(ref, 21, 0x3001, 2, &s, 1, &n), S_OK);
    EXPECT_EQ(n, 7) << "a one-register write is echoed in 18 bytes";
    SysFreeString(s);
    EXPECT_EQ(Read(ref, 2, 2), (Bytes{0x5A, 0x5B, 0x02, 0x01}));

    SAFEARRAY* ident = nullptr;
    ASSERT_EQ(scan->raw_CbxReadMBDeviceIdent(ref, 1, 0, &ident), S_OK);
    const Bytes id = BytesOf(ident);
    SafeArrayDestroy(ident);
    // Six bytes precede the objects, and the loop below starts at 6.
    ASSERT_GE(id.size(), 6u);
    EXPECT_EQ(id[0], 0x0E);
    EXPECT_EQ(id[1], 1);
    ASSERT_EQ(id[5], 3) << "three basic objects";
    std::vector<std::string> objects;
    // Each object is an id, a length and its text, so the step is 2 plus the length: texts of 7, 4
    // and 3 put the objects at 6, 15 and 21, and 26 ends the loop. The ids must run from 0, like
    // the count of objects so far.
    for (size_t at = 6; at + 2 <= id.size(); at += 2 + id[at + 1]) {
        EXPECT_EQ(id[at], objects.size());
        objects.emplace_back(id.begin() + at + 2, id.begin() + at + 2 + id[at + 1]);
    }
    EXPECT_EQ(objects, (std::vector<std::string>{"Halvern", "8111", "5.3"}));

    SAFEARRAY* missing = nullptr;
    EXPECT_EQ(scan->raw_CbxModbusTCPTransactionArray(ref, 20, 0x3002, 0, &missing, 1, &n), netscan::ModbusExceptionResult(2))
        << "an unknown file: illegal data address";
    EXPECT_EQ(scan->raw_CbxTCPDisconnect(ref, &n), S_OK);
}

}  // namespace
}  // namespace netscan::testing
