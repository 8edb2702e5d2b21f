// The test frame's DPV1 channel as the station's transfer code sees it: through
// IFbCommunication, with address lists of FdtModel's FdtAddress objects.
#include <gtest/gtest.h>

#include "testing/ComValues.h"
#include "testing/FrameFixture.h"

namespace qz::testing {
namespace {

using Item = std::pair<BYTE, _variant_t>;

// Drives the fake DPV1 channel through its COM interface and checks the HRESULTs, the stored
// records and the journal. The helpers build address lists, wrap single calls with their buffers
// and run a whole connect handshake. The tests then compare what the caller got with what
// Channel() shows from the other side. Reads and writes work on the same set of records, so a
// record set by a test can be read through the interface and a written one can be inspected. In
// the request/response pairs the request must come first, because a response without one is
// refused.
class ChannelTest : public FrameFixture {
protected:
    IFbCommunication* C() const { return frame->channel.GetInterfacePtr(); }

    // An address list as the caller builds it: one FdtAddress object per item.
    static SafeArrayPtr List(const std::vector<Item>& items) {
        // Keeps the address objects alive until the array has been built from them.
        std::vector<IFdtAddressPtr> objects;
        for (const auto& [type, value] : items) {
            IFdtAddressPtr a;
            // These checks are EXPECT and not ASSERT because a fatal gtest assertion needs a
            // function that returns void.
            EXPECT_EQ(a.CreateInstance(CLSID_FdtAddress, nullptr, CLSCTX_INPROC_SERVER), S_OK);
            EXPECT_EQ(a->put_m_type(type), S_OK);
            EXPECT_EQ(a->put_m_address(value), S_OK);
            objects.push_back(a);
        }
        // The pointers passed here are borrowed from objects, which lets go of them on return, so
        // the array has to hold references of its own.
        return SafeArrayPtr(NewDispatchArray(std::vector<IDispatch*>(objects.begin(), objects.end())));
    }
    // The order slot, index, reference is part of the contract, and each number must be a LONG so
    // that it becomes a VT_I4. The default reference 0 works as long as the connection check is
    // off.
    static SafeArrayPtr RecordList(LONG slot, LONG index, LONG reference = 0) {
        return List({{FDT_SLOT, _variant_t(slot)}, {FDT_INDEX, _variant_t(index)}, {FDT_COMMUNICATION_REFERENCE, _variant_t(reference)}});
    }
    // Has three items like a record list but other address types, so the channel can tell the two
    // apart only by looking at the types. The reference must stay in element 2, where Connect
    // reads it back.
    static SafeArrayPtr ConnectionList(LONG address, LONG reference = 0) {
        return List({{FDT_NETWORKPARTICIPANTNUMBER, _variant_t(address)}, {FDT_API, _variant_t(LONG(0))}, {FDT_COMMUNICATION_REFERENCE, _variant_t(reference)}});
    }

    // Replaces data after every call, also a failed one, so bytes from an earlier read cannot be
    // mistaken for the result of this one.
    HRESULT ReadSync(SAFEARRAY* list, std::vector<uint8_t>& data) {
        SAFEARRAY* out = nullptr;
        const HRESULT hr = C()->raw_ReadSync(Context(), InstanceId(), &list, &out);
        // Takes over the array at once so that it is freed on return; Bytes copies the content out
        // before that.
        SafeArrayPtr owned(out);
        data = Bytes(out);
        return hr;
    }
    // The interface wants the address of a SAFEARRAY pointer, hence the variable d. Ownership
    // stays with data, which frees the array after the call.
    HRESULT WriteSync(SAFEARRAY* list, const std::vector<uint8_t>& bytes) {
        SafeArrayPtr data(NewByteArray(bytes));
        SAFEARRAY* d = data.get();
        return C()->raw_WriteSync(Context(), InstanceId(), &list, &d);
    }
    // Polls exactly once and returns the code as it is, so a test sees every busy answer itself.
    HRESULT ReadResponse(SAFEARRAY* list, std::vector<uint8_t>& data) {
        SAFEARRAY* out = nullptr;
        const HRESULT hr = C()->raw_ReadResponse(Context(), InstanceId(), 0, &list, &out);
        SafeArrayPtr owned(out);
        data = Bytes(out);
        return hr;
    }

    // Connects as the station does; returns the reference the channel handed out.
    LONG Connect(LONG address) {
        SafeArrayPtr list = ConnectionList(address);
        IFdtConnectDataPtr master;
        EXPECT_EQ(master.CreateInstance(CLSID_FdtConnectData, nullptr, CLSCTX_INPROC_SERVER), S_OK);
        EXPECT_EQ(master->put_m_type(FDT_MASTER), S_OK);
        // SHORT(0) makes the value a VT_I2, and the journal test expects exactly that type in the
        // connect information.
        EXPECT_EQ(master->put_m_data(_variant_t(SHORT(0))), S_OK);
        SafeArrayPtr info(NewDispatchArray({master.GetInterfacePtr()}));
        // Request and response get the same list, since the channel writes the new reference into
        // it and it is read from there below.
        SAFEARRAY* l = list.get();
        SAFEARRAY* i = info.get();
        EXPECT_EQ(C()->raw_ConnectRequest(Context(), InstanceId(), &i, &l), S_OK);
        HRESULT hr;
        int polls = 0;
        // Stops after the tenth busy answer, so a channel that stays busy fails the check below
        // instead of hanging the test. With two scripted busy answers the loop makes three calls:
        // busy, busy, S_OK.
        while ((hr = C()->raw_ConnectResponse(Context(), InstanceId(), &l)) == FDT_E_COMM_BUSY && ++polls < 10) {
        }
        EXPECT_EQ(hr, S_OK);
        // The reference comes back in element 2 of the caller's list.
        std::vector<IDispatchPtr> items;
        EXPECT_EQ(ReadDispatchArray(l, items), S_OK);
        _variant_t reference = IFdtAddressPtr(items.at(2).GetInterfacePtr())->Getm_address();
        // lVal is the right member of the variant only for VT_I4, so the type is checked before it
        // is used.
        EXPECT_EQ(reference.vt, VT_I4);
        return reference.lVal;
    }

    // The first two bytes name the record, so a read that returns another slot or index cannot
    // compare equal.
    static std::vector<uint8_t> Record64(uint8_t slot, uint8_t index) {
        std::vector<uint8_t> r(64, 0xFF);
        r[0] = slot;
        r[1] = index;
        return r;
    }
};

// ---- Records

TEST_F(ChannelTest, SyncReadServesTheRecordAndWriteStoresTheWholeArray) {
    Channel().SetRecord(141, 0, Record64(141, 0));
    std::vector<uint8_t> data;
    ASSERT_EQ(ReadSync(RecordList(141, 0).get(), data), S_OK);
    EXPECT_EQ(data, Record64(141, 0));

    // The last byte is not zero, so a write that cut the array short would fail the comparison
    // with the full 64 bytes.
    std::vector<uint8_t> section(64, 0);
    section[0] = 3;
    section[1] = 1;
    section[63] = 0x5A;
    ASSERT_EQ(WriteSync(RecordList(3, 1).get(), section), S_OK);
    EXPECT_EQ(Channel().Record(3, 1), section);
    ASSERT_EQ(ReadSync(RecordList(3, 1).get(), data), S_OK);
    EXPECT_EQ(data, section);

    // Record 3/2 was never set. The same read is made twice to show that the code for a missing
    // record is a setting and not fixed.
    EXPECT_EQ(ReadSync(RecordList(3, 2).get(), data), FDT_E_COMM_SERVICE_NOT_EXECUTABLE) << "no such record";
    Channel().SetMissingRecordCode(FDT_E_COMM_ACCESS_DENIED);
    EXPECT_EQ(ReadSync(RecordList(3, 2).get(), data), FDT_E_COMM_ACCESS_DENIED);
}

// Overwrites the first byte of the array that was handed out. If the array shared memory with the
// store, record 5/0 would turn from 1, 2, 3 into 99, 2, 3.
TEST_F(ChannelTest, ArraysHandedOutBelongToTheCaller) {
    Channel().SetRecord(5, 0, {1, 2, 3});
    SafeArrayPtr list = RecordList(5, 0);
    SAFEARRAY* l = list.get();
    SAFEARRAY* out = nullptr;
    ASSERT_EQ(C()->raw_ReadSync(Context(), InstanceId(), &l, &out), S_OK);
    SafeArrayPtr owned(out);
    BYTE* bytes = nullptr;
    ASSERT_EQ(SafeArrayAccessData(out, reinterpret_cast<void**>(&bytes)), S_OK);
    bytes[0] = 99;
    // SafeArrayAccessData locks the array, and a locked array cannot be destroyed, so it has to be
    // unlocked before owned goes out of scope.
    SafeArrayUnaccessData(out);
    EXPECT_EQ(Channel().Record(5, 0), (std::vector<uint8_t>{1, 2, 3}));
}

TEST_F(ChannelTest, InvalidAddressListsAreRefused) {
    Channel().SetRecord(3, 1, Record64(3, 1));
    IFdtParameterPtr notAnAddress;
    ASSERT_EQ(notAnAddress.CreateInstance(CLSID_FdtParameter, nullptr, CLSCTX_INPROC_SERVER), S_OK);
    const _variant_t slot(LONG(3)), index(LONG(1)), reference(LONG(0));
    // Each entry breaks the address format in its own way: number of items, order, variant type,
    // range of a number, kind of list or kind of element. The VT_I2 case still carries the right
    // number 3, so the type alone is enough for a refusal.
    const struct {
        const char* what;
        SafeArrayPtr list;
    } cases[] = {
        {"two items", List({{FDT_SLOT, slot}, {FDT_INDEX, index}})},
        {"four items", List({{FDT_SLOT, slot}, {FDT_INDEX, index}, {FDT_COMMUNICATION_REFERENCE, reference}, {FDT_API, reference}})},
        {"index first", List({{FDT_INDEX, index}, {FDT_SLOT, slot}, {FDT_COMMUNICATION_REFERENCE, reference}})},
        {"slot as VT_I2", List({{FDT_SLOT, _variant_t(SHORT(3))}, {FDT_INDEX, index}, {FDT_COMMUNICATION_REFERENCE, reference}})},
        {"slot 256", RecordList(256, 1)},
        {"negative index", RecordList(3, -1)},
        {"connection list", ConnectionList(3)},
        {"not an address object", SafeArrayPtr(NewDispatchArray({notAnAddress.GetInterfacePtr()}))},
        {"numbers, not objects", SafeArrayPtr(NewVariantArray({slot, index, reference}))},
        {"no array", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> data;
        EXPECT_EQ(ReadSync(c.list.get(), data), FDT_E_COMM_INVALID_ADDRESS);
        // A write that slipped through for slot 3, index 1 would replace the 64 bytes with a
        // single 1, which the check after the loop would notice.
        EXPECT_EQ(WriteSync(c.list.get(), {1}), FDT_E_COMM_INVALID_ADDRESS);
    }
    EXPECT_EQ(Channel().Record(3, 1), Record64(3, 1)) << "nothing written";
    // A null SAFEARRAY** gives E_POINTER, unlike the valid pointer to a null array in the table
    // above, which counts as an invalid address.
    EXPECT_EQ(C()->raw_ReadSync(Context(), InstanceId(), nullptr, nullptr), E_POINTER);
    SafeArrayPtr list = RecordList(3, 1);
    SAFEARRAY* l = list.get();
    // Here the list is valid, so only the missing data pointer can cause the error.
    EXPECT_EQ(C()->raw_ReadSync(Context(), InstanceId(), &l, nullptr), E_POINTER);
    EXPECT_EQ(C()->raw_WriteSync(Context(), InstanceId(), &l, nullptr), E_POINTER);
}

TEST_F(ChannelTest, ScriptedCommunicationFailuresByRecordAndCall) {
    Channel().SetRecord(3, 1, {1});
    Channel().SetRecord(4, 1, {2});
    // The 2 means the second ReadSync of record 3/1. That record answers S_OK, FDT_E_COMM_TIMEOUT,
    // S_OK, and the read of 4/1 in between does not move the count.
    Channel().Answer("ReadSync", 2, FDT_E_COMM_TIMEOUT, 3, 1);
    // Call number 0 stands for every call, and without a slot and index the answer is not tied to
    // one record.
    Channel().Answer("WriteSync", 0, FDT_E_COMM_NO_CONNECTION);
    std::vector<uint8_t> data;
    EXPECT_EQ(ReadSync(RecordList(3, 1).get(), data), S_OK);
    EXPECT_EQ(ReadSync(RecordList(4, 1).get(), data), S_OK) << "another record is not counted";
    EXPECT_EQ(ReadSync(RecordList(3, 1).get(), data), FDT_E_COMM_TIMEOUT);
    EXPECT_TRUE(data.empty());
    EXPECT_EQ(ReadSync(RecordList(3, 1).get(), data), S_OK);
    EXPECT_EQ(WriteSync(RecordList(4, 1).get(), {7}), FDT_E_COMM_NO_CONNECTION);
    EXPECT_EQ(WriteSync(RecordList(4, 1).get(), {7}), FDT_E_COMM_NO_CONNECTION);
    // Still the 2 from the start: a scripted failure must not store the 7 that was sent.
    EXPECT_EQ(Channel().Record(4, 1), (std::vector<uint8_t>{2}));
    Channel().ClearAnswers();
    EXPECT_EQ(WriteSync(RecordList(4, 1).get(), {7}), S_OK);
}

// ---- Connection and request/response

TEST_F(ChannelTest, ConnectHandsOutANewReferenceAndDisconnectEndsTheConnection) {
    Channel().SetBusy("ConnectResponse", 2);
    EXPECT_EQ(Connect(12), 1);
    EXPECT_TRUE(Channel().IsConnected());
    EXPECT_EQ(Channel().JournalLines("ConnectResponse").size(), 3u) << "busy twice, then connected";

    SafeArrayPtr list = ConnectionList(12, 1);
    SAFEARRAY* l = list.get();
    // Polling for a disconnect that was never requested is an error of its own, even while a
    // connection exists.
    EXPECT_EQ(C()->raw_DisconnectResponse(Context(), InstanceId(), &l), FDT_E_COMM_NO_REQUEST);
    Channel().SetBusy("DisconnectResponse", 1);
    ASSERT_EQ(C()->raw_DisconnectRequest(Context(), InstanceId(), &l), S_OK);
    EXPECT_EQ(C()->raw_DisconnectResponse(Context(), InstanceId(), &l), FDT_E_COMM_BUSY);
    EXPECT_EQ(C()->raw_DisconnectResponse(Context(), InstanceId(), &l), S_OK);
    EXPECT_FALSE(Channel().IsConnected());

    Channel().SetBusy("ConnectResponse", 0);
    // The numbering goes on after a disconnect and does not start again at 1, so an old reference
    // cannot match a later connection.
    EXPECT_EQ(Connect(12), 2) << "every connect gets a reference of its own";
    // The address is refused by the request itself, so a caller does not get as far as polling.
    // Pointing l elsewhere leaks nothing, because list still owns the first array.
    SafeArrayPtr badAddress = ConnectionList(127);
    l = badAddress.get();
    EXPECT_EQ(C()->raw_ConnectRequest(Context(), InstanceId(), nullptr, &l), FDT_E_COMM_INVALID_ADDRESS);
}

TEST_F(ChannelTest, ReadResponseIsBusyAsScriptedBeforeTheData) {
    Channel().SetRecord(141, 0, Record64(141, 0));
    // The list names reference 1 although nothing is connected; that is accepted because the
    // connection check is off unless a test turns it on.
    SafeArrayPtr list = RecordList(141, 0, 1);
    std::vector<uint8_t> data;
    EXPECT_EQ(ReadResponse(list.get(), data), FDT_E_COMM_NO_REQUEST);

    Channel().SetBusy("ReadResponse", 2);
    SAFEARRAY* l = list.get();
    ASSERT_EQ(C()->raw_ReadRequest(Context(), InstanceId(), 0, &l), S_OK);
    EXPECT_EQ(ReadResponse(list.get(), data), FDT_E_COMM_BUSY);
    EXPECT_EQ(ReadResponse(list.get(), data), FDT_E_COMM_BUSY);
    EXPECT_TRUE(data.empty());
    EXPECT_EQ(ReadResponse(list.get(), data), S_OK);
    EXPECT_EQ(data, Record64(141, 0));
    // The successful response used up the request, so a further poll needs a new one.
    EXPECT_EQ(ReadResponse(list.get(), data), FDT_E_COMM_NO_REQUEST) << "one answer per request";

    Channel().SetBusy("ReadResponse", FakeDpv1Channel::kBusyForever);
    ASSERT_EQ(C()->raw_ReadRequest(Context(), InstanceId(), 0, &l), S_OK);
    // Fifty polls stand in for an endless wait. ASSERT ends the test at the first other answer
    // instead of reporting each of them.
    for (int i = 0; i < 50; ++i) ASSERT_EQ(ReadResponse(list.get(), data), FDT_E_COMM_BUSY);
}

// The data travels with the request but becomes visible only when the response returns S_OK; after
// the request and the busy answer nothing may count as written yet.
TEST_F(ChannelTest, WriteRequestStoresTheRecordWhenItsResponseSucceeds) {
    Channel().SetBusy("WriteResponse", 1);
    SafeArrayPtr list = RecordList(250, 0);
    SafeArrayPtr record(NewByteArray({0x80, 1, 2}));
    SAFEARRAY* l = list.get();
    SAFEARRAY* r = record.get();
    ASSERT_EQ(C()->raw_WriteRequest(Context(), InstanceId(), 0, &l, &r), S_OK);
    EXPECT_FALSE(Channel().Record(250, 0));
    EXPECT_EQ(C()->raw_WriteResponse(Context(), InstanceId(), 0, &l), FDT_E_COMM_BUSY);
    EXPECT_EQ(C()->raw_WriteResponse(Context(), InstanceId(), 0, &l), S_OK);
    EXPECT_EQ(Channel().Record(250, 0), (std::vector<uint8_t>{0x80, 1, 2}));
}

TEST_F(ChannelTest, CheckedConnectionNeedsTheCurrentReference) {
    Channel().SetCheckConnection(true);
    Channel().SetRecord(3, 1, {1});
    std::vector<uint8_t> data;
    // With the check turned on, a read before any connect fails although the record exists.
    EXPECT_EQ(ReadSync(RecordList(3, 1, 0).get(), data), FDT_E_COMM_NO_CONNECTION);
    const LONG reference = Connect(7);
    // One above the reference just handed out, so there is a connection but the number does not
    // belong to it. That gives another code than having no connection.
    EXPECT_EQ(ReadSync(RecordList(3, 1, reference + 1).get(), data), FDT_E_COMM_INVALID_COMM_REF);
    EXPECT_EQ(ReadSync(RecordList(3, 1, reference).get(), data), S_OK);
    EXPECT_EQ(WriteSync(RecordList(3, 1, reference + 1).get(), {2}), FDT_E_COMM_INVALID_COMM_REF);

    SafeArrayPtr list = ConnectionList(7, reference);
    SAFEARRAY* l = list.get();
    ASSERT_EQ(C()->raw_DisconnectRequest(Context(), InstanceId(), &l), S_OK);
    ASSERT_EQ(C()->raw_DisconnectResponse(Context(), InstanceId(), &l), S_OK);
    // The reference was right a moment ago, yet the answer is the missing connection and not a bad
    // reference, so the connection state decides first.
    EXPECT_EQ(ReadSync(RecordList(3, 1, reference).get(), data), FDT_E_COMM_NO_CONNECTION);
    SafeArrayPtr readList = RecordList(3, 1, reference);
    l = readList.get();
    // An asynchronous read is refused at the request already and not only at its response.
    EXPECT_EQ(C()->raw_ReadRequest(Context(), InstanceId(), 0, &l), FDT_E_COMM_NO_CONNECTION);
}

// ---- Journal and another device

TEST_F(ChannelTest, JournalRecordsAddressesAndData) {
    Channel().SetRecord(3, 1, {0x03, 0x01, 0xAB});
    const LONG reference = Connect(12);
    std::vector<uint8_t> data;
    ASSERT_EQ(ReadSync(RecordList(3, 1, reference).get(), data), S_OK);
    ASSERT_EQ(WriteSync(RecordList(3, 2, reference).get(), {0x03, 0x02}), S_OK);
    // A malformed call has to reach the journal too. Its SHORT is printed with the type as VT_I2
    // 3, while the expected LONG values appear as plain numbers.
    EXPECT_EQ(ReadSync(List({{FDT_SLOT, _variant_t(SHORT(3))}}).get(), data), FDT_E_COMM_INVALID_ADDRESS);

    const std::string id = Id();
    // The list goes into ConnectRequest with reference 0, but the expected line shows 1, so the
    // line reflects the list after the channel has filled it in. The refused read has no data
    // part.
    EXPECT_EQ(Channel().JournalLines(),
              (std::vector<std::string>{
                  "ConnectRequest " + id + " [NETWORKPARTICIPANTNUMBER=12, API=0, COMMUNICATION_REFERENCE=1] "
                                           "connect=[MASTER=VT_I2 0] -> 0x00000000 (S_OK)",
                  "ConnectResponse " + id + " [NETWORKPARTICIPANTNUMBER=12, API=0, COMMUNICATION_REFERENCE=1] -> 0x00000000 (S_OK)",
                  "ReadSync " + id + " [SLOT=3, INDEX=1, COMMUNICATION_REFERENCE=1] -> 0x00000000 (S_OK) data=03 01 AB",
                  "WriteSync " + id + " [SLOT=3, INDEX=2, COMMUNICATION_REFERENCE=1] -> 0x00000000 (S_OK) data=03 02",
                  "ReadSync " + id + " [SLOT=VT_I2 3] -> 0x8004500A (FDT_E_COMM_INVALID_ADDRESS)",
              }));
    const Journal<ChannelCall> calls = Channel().Calls();
    // Must hold before the first element is taken, since an empty result could not be indexed.
    ASSERT_EQ(calls.Count("WriteSync"), 1u);
    const ChannelCall write = calls.Of("WriteSync")[0];
    EXPECT_EQ(write.Address(FDT_SLOT), 3);
    EXPECT_EQ(write.Address(FDT_INDEX), 2);
    // The write carried no FDT_API item, and -1 is how an absent address type is reported.
    EXPECT_EQ(write.Address(FDT_API), -1);
    EXPECT_EQ(write.data, (std::vector<uint8_t>{0x03, 0x02}));
}

TEST_F(ChannelTest, AnotherDeviceCanServeTheRecords) {
    // Stands in for the channel's own records and answers with the address it was asked for, so
    // 9/4 reads as the bytes 9, 4. Its refusal of writes must reach the caller unchanged.
    struct Echo : Dpv1Device {
        HRESULT ReadRecord(int slot, int index, std::vector<uint8_t>& data) override {
            data = {uint8_t(slot), uint8_t(index)};
            return S_OK;
        }
        HRESULT WriteRecord(int, int, const std::vector<uint8_t>&) override { return FDT_E_COMM_ACCESS_DENIED; }
    } echo;
    Channel().SetDevice(&echo);
    std::vector<uint8_t> data;
    ASSERT_EQ(ReadSync(RecordList(9, 4).get(), data), S_OK);
    EXPECT_EQ(data, (std::vector<uint8_t>{9, 4}));
    EXPECT_EQ(WriteSync(RecordList(9, 4).get(), {1}), FDT_E_COMM_ACCESS_DENIED);
    // The channel was given a plain pointer to the local echo. Passing null switches back to the
    // channel's own records, where 9/4 was never set.
    Channel().SetDevice(nullptr);
    EXPECT_EQ(ReadSync(RecordList(9, 4).get(), data), FDT_E_COMM_SERVICE_NOT_EXECUTABLE);
}

}  // namespace
}  // namespace qz::testing
