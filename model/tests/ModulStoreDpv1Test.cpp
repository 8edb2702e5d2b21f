// CModul and the frame's DPV1 channel, against the test frame: a data section written whole and
// read back for decoding, with its three-part address; and the byte-array helpers.

#include <vector>

#include "model/tests/ModulStoreTestSupport.h"

namespace {

using qz::testing::ChannelCall;
using storetest::CStoreModul;
using storetest::StoreFixture;

class ModulStoreDpv1Test : public StoreFixture {
protected:
    // The section bytes of slot 3, index 1: 0x40 + i from byte 2 on.
    static std::vector<uint8_t> Section(uint8_t slot, uint8_t index, size_t size = 64) {
        std::vector<uint8_t> bytes(size);
        for (size_t i = 0; i < size; ++i) bytes[i] = uint8_t(0x40 + i);
        bytes[0] = slot;
        if (size > 1) bytes[1] = index;
        return bytes;
    }
    static void ExpectAddress(const ChannelCall& call, long slot, long index) {
        ASSERT_EQ(call.addresses.size(), 3u);
        EXPECT_EQ(call.addresses[0].type, FDT_SLOT);
        EXPECT_EQ(call.addresses[1].type, FDT_INDEX);
        EXPECT_EQ(call.addresses[2].type, FDT_COMMUNICATION_REFERENCE);
        for (const auto& item : call.addresses) EXPECT_EQ(item.address.vt, VT_I4);
        EXPECT_EQ(call.Address(FDT_SLOT), slot);
        EXPECT_EQ(call.Address(FDT_INDEX), index);
        EXPECT_EQ(call.Address(FDT_COMMUNICATION_REFERENCE), kComRef);
    }
};

TEST_F(ModulStoreDpv1Test, DownloadSendsTheWholeSection) {
    CStoreModul m;
    m.Place(3);
    const std::vector<uint8_t> bytes = Section(3, 1);
    qz::testing::SafeArrayPtr data(qz::testing::NewByteArray(bytes));

    EXPECT_EQ(m.DTMDownLoadDataSection(data.get()), S_OK);
    const auto calls = Channel().Calls().All();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].method, "WriteSync");
    EXPECT_EQ(calls[0].instanceId, Id());
    ExpectAddress(calls[0], 3, 1);
    EXPECT_EQ(calls[0].data, bytes);
    EXPECT_EQ(Channel().Record(3, 1), bytes);
    // The caller's array is untouched and still the caller's.
    EXPECT_EQ(qz::testing::Bytes(data.get()), bytes);
}

TEST_F(ModulStoreDpv1Test, DownloadFailures) {
    CStoreModul m;
    Channel().Answer("WriteSync", 0, FDT_E_COMM_TIMEOUT);
    qz::testing::SafeArrayPtr data(qz::testing::NewByteArray(Section(7, 2)));
    EXPECT_EQ(m.DTMDownLoadDataSection(data.get()), FDT_E_COMM_TIMEOUT);
    EXPECT_EQ(TraceAt(5).back(), "CModul::DTMDownLoadDataSection: Slot 7; Index 2 ; hr = 80045003\r\n");

    // A section without slot and index bytes, or no byte array at all, reaches no channel.
    Channel().ClearJournal();
    qz::testing::SafeArrayPtr shortData(qz::testing::NewByteArray({7}));
    EXPECT_EQ(m.DTMDownLoadDataSection(shortData.get()), E_INVALIDARG);
    qz::testing::SafeArrayPtr texts(qz::testing::NewBstrArray({"7", "2"}));
    EXPECT_EQ(m.DTMDownLoadDataSection(texts.get()), E_INVALIDARG);
    EXPECT_EQ(m.DTMDownLoadDataSection(nullptr), E_INVALIDARG);
    EXPECT_TRUE(Channel().Calls().All().empty());
}

TEST_F(ModulStoreDpv1Test, ReadSectionDecodesAndFreesTheBytes) {
    CStoreModul m;
    m.Place(3);
    const std::vector<uint8_t> bytes = Section(3, 2);
    Channel().SetRecord(3, 2, bytes);

    // The channel's array is the module's to free: the leak checker sees it if it is not.
    EXPECT_EQ(m.DTMReadSectionSync(3, 2), S_OK);
    ASSERT_EQ(m.decoded.size(), 1u);
    EXPECT_EQ(m.decoded[0].section, 2);
    EXPECT_EQ(m.decoded[0].bytes, bytes);
    const auto calls = Channel().Calls().All();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].method, "ReadSync");
    ExpectAddress(calls[0], 3, 2);

    // A failed read decodes nothing and answers the channel's code.
    EXPECT_EQ(m.DTMReadSectionSync(3, 5), FDT_E_COMM_SERVICE_NOT_EXECUTABLE);
    EXPECT_EQ(m.decoded.size(), 1u);
}

TEST_F(ModulStoreDpv1Test, NoChannelNoTransfer) {
    CStoreModul m;
    app.SetFdtContext(nullptr);
    qz::testing::SafeArrayPtr data(qz::testing::NewByteArray(Section(3, 1)));
    EXPECT_EQ(m.DTMDownLoadDataSection(data.get()), E_POINTER);
    EXPECT_EQ(m.DTMReadSectionSync(3, 1), E_POINTER);
    EXPECT_TRUE(Channel().Calls().All().empty());
}

TEST_F(ModulStoreDpv1Test, ByteFillers) {
    qz::testing::SafeArrayPtr data(qz::testing::NewByteArray(std::vector<uint8_t>(64, 0)));
    EXPECT_EQ(CModul::FillSafeArray(0x1FF, data.get()), 0);
    EXPECT_EQ(qz::testing::Bytes(data.get()), std::vector<uint8_t>(64, 0xFF));
    qz::testing::SafeArrayPtr texts(qz::testing::NewBstrArray({"a"}));
    EXPECT_EQ(CModul::FillSafeArray(0, texts.get()), 0);
    EXPECT_EQ(qz::testing::Strings(texts.get()), std::vector<std::string>{"a"});

    BYTE buffer[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    CModul::FillBytes(buffer, 0xAB, 2, 3);
    EXPECT_EQ(std::vector<BYTE>(buffer, buffer + 8), (std::vector<BYTE>{1, 1, 0xAB, 0xAB, 0xAB, 1, 1, 1}));
    CModul::FillBytes(buffer, 0, 0, 0);
    CModul::FillBytes(buffer, 0, -1, 2);
    EXPECT_EQ(buffer[0], 1);
}

}  // namespace
