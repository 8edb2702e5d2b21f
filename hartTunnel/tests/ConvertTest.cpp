// The records are checked against bytes computed by hand from the HART rules: long frame
// delimiter 0x82 (master to device) and 0x86 (answer), five address bytes, command, byte count,
// data; the checksum of a HART-mode-1 record is the XOR of the HART part (bytes 2 to L-2).
#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

#include "hartTunnel/Convert.h"
#include "hartTunnel/DispatchAsy.h"
#include "hartTunnel/tests/HartTestSupport.h"

namespace {

using Bytes = std::vector<uint8_t>;
using hart::testing::HartTunnelTest;
using hart::testing::NewItemList;
using qz::testing::NewByteArray;
using qz::testing::SafeArrayPtr;

// These five bytes return in kIdentityData further down: 0x26 as the manufacturer, 0x4E as the
// device type and 12 34 56 as the device identification. Records and good answers therefore belong
// to the same device.
constexpr std::array<BYTE, 5> kAddress = {0x26, 0x4E, 0x12, 0x34, 0x56};

// The 5 is what the mode 1 records below carry in byte 1, ahead of the delimiter. Mode 0 records
// do not show it.
CHartLink Link(int mode) { return CHartLink{mode, 5, kAddress}; }

// A data-exchange request with that HART command.
CDataContainer Request(BYTE command) {
    SafeArrayPtr list(NewItemList({{FDT_COMMANDNUMBER, _variant_t(LONG(command))}}));
    // The constructor takes the address of a SAFEARRAY pointer, hence the local variable. The list
    // may be freed on return, because the container keeps the values and not the caller's array.
    SAFEARRAY* listPtr = list.get();
    return CDataContainer(0, foDataExchangeRequest, mdAsynchron, nullptr, nullptr, nullptr, nullptr, 0, nullptr,
                          &listPtr, nullptr, nullptr);
}

// Gives 0, 1, 2 and so on, so a shifted or lost byte shows up in a comparison. The XOR is easy to
// do by hand: 0 to 52 gives 0x34, which the two 53-byte checksums in this test rely on.
Bytes Range(size_t count) {
    Bytes bytes(count);
    std::iota(bytes.begin(), bytes.end(), 0);
    return bytes;
}

// The first argument is taken by value and serves as the result, so calls can be nested and the
// shared constants stay unchanged.
Bytes Join(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Puts the two steps of building a record behind one call. ConvertFrame lays out the record around
// the data; the header fill then writes the parts that depend on the connection and the command,
// and in mode 1 the checksum over them.
class ConvertTest : public HartTunnelTest {
protected:
    // ConvertFrame, then the header fill: the record as the comm unit receives it.
    HRESULT BuildRecord(int mode, BYTE command, const Bytes* data, Bytes& record) {
        // A null pointer stands for a request without an array, which is a different input from an
        // array of zero length.
        SAFEARRAY* requestData = data ? NewByteArray(*data) : nullptr;
        SAFEARRAY* out = nullptr;
        HRESULT hr = CConvert::ConvertFrame(CConvert::kHeaderWord, Link(mode), &requestData, &out);
        // Both arrays get their owners only after the call, because ConvertFrame changes the two
        // pointers. Had requestData been wrapped earlier, a consumed array would be freed twice;
        // on a refusal it is still set and is freed here.
        SafeArrayPtr keepRequest(requestData);
        SafeArrayPtr keepRecord(out);
        if (SUCCEEDED(hr)) {
            EXPECT_EQ(requestData, nullptr);  // consumed
            hr = CDispatchAsy::FillCommunicationDataHeaderWithHartSpecificHeader(out, Link(mode), Request(command));
        }
        // Copied out while keepRecord still owns the array, which ends with this function.
        record = qz::testing::Bytes(out);
        return hr;
    }
};

struct RecordCase {
    const char* name;
    int mode;
    BYTE command;
    Bytes data;
    Bytes record;
};

// In mode 1 a record is 2 + 8 + n + 1 bytes, with the byte count at index 9. In mode 0 it is 8 + 8
// + n bytes: byte 3 is the whole length, byte 7 that length less 8, and the count is at index 15.
// For one data byte in mode 0 this gives 17 = 0x11, 9 and 1.
TEST_F(ConvertTest, RequestRecordsOfBothModes) {
    // The largest rows fill exactly 64 bytes: 11 + 53 in mode 1 and 16 + 48 in mode 0. The
    // checksum of the first row is 82^26^4E^12^34^56^03^00 = 99; with 53 bytes it becomes 99^35^34
    // = 98.
    const RecordCase cases[] = {
        {"mode 1, no data", 1, 3, {}, {0x00, 0x05, 0x82, 0x26, 0x4E, 0x12, 0x34, 0x56, 0x03, 0x00, 0x99}},
        {"mode 1, one byte", 1, 1, {0x7F}, {0x00, 0x05, 0x82, 0x26, 0x4E, 0x12, 0x34, 0x56, 0x01, 0x01, 0x7F, 0xE5}},
        {"mode 1, 53 bytes", 1, 3, Range(53),
         Join(Join({0x00, 0x05, 0x82, 0x26, 0x4E, 0x12, 0x34, 0x56, 0x03, 0x35}, Range(53)), {0x98})},
        {"mode 0, no data", 0, 3, {}, {0x03, 0x01, 0x00, 0x10, 0x00, 0x00, 0x00, 0x08, 0x82, 0x26, 0x4E, 0x12, 0x34, 0x56, 0x03, 0x00}},
        {"mode 0, one byte", 0, 1, {0x7F},
         {0x03, 0x01, 0x00, 0x11, 0x00, 0x00, 0x00, 0x09, 0x82, 0x26, 0x4E, 0x12, 0x34, 0x56, 0x01, 0x01, 0x7F}},
        {"mode 0, 48 bytes", 0, 3, Range(48),
         Join({0x03, 0x01, 0x00, 0x40, 0x00, 0x00, 0x00, 0x38, 0x82, 0x26, 0x4E, 0x12, 0x34, 0x56, 0x03, 0x30}, Range(48))},
    };
    for (const RecordCase& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes record;
        EXPECT_EQ(BuildRecord(c.mode, c.command, &c.data, record), S_OK);
        // Compared as hex text, so a failure prints both records in readable form.
        EXPECT_EQ(qz::testing::HexBytes(record), qz::testing::HexBytes(c.record));
    }
}

TEST_F(ConvertTest, NoDataArrayCountsAsEmpty) {
    for (int mode : {1, 0}) {
        Bytes withNull;
        Bytes withEmpty;
        const Bytes empty;
        EXPECT_EQ(BuildRecord(mode, 3, nullptr, withNull), S_OK);
        EXPECT_EQ(BuildRecord(mode, 3, &empty, withEmpty), S_OK);
        EXPECT_EQ(withNull, withEmpty);
        // These are the smallest records: 2 bytes, 8 HART bytes and the checksum in mode 1, or 8
        // bytes and 8 HART bytes in mode 0.
        EXPECT_EQ(withNull.size(), mode == 1 ? 11u : 16u);
    }
}

TEST_F(ConvertTest, MoreDataThanOneRecordIsRefused) {
    StartDump();
    for (int mode : {1, 0}) {
        SCOPED_TRACE(mode);
        ASSERT_TRUE(ResetDumpFile());
        // One byte more than fits: 11 + 54 and 16 + 49 both come to 65, past the 64 bytes of a
        // full record.
        const Bytes data = Range(mode == 1 ? 54 : 49);
        SAFEARRAY* requestData = NewByteArray(data);
        // Owning the array before the call is right here because a refused request is not
        // consumed. If ConvertFrame began to take it on failure, this owner would free it a second
        // time.
        SafeArrayPtr keep(requestData);
        SAFEARRAY* record = nullptr;
        EXPECT_EQ(CConvert::ConvertFrame(CConvert::kHeaderWord, Link(mode), &requestData, &record), E_INVALIDARG);
        EXPECT_EQ(record, nullptr);
        EXPECT_EQ(qz::testing::Bytes(requestData), data);  // the request stays as it was
        // The dump must hold this one line and nothing else, which is why it is reset for each
        // mode.
        EXPECT_EQ(DumpText(), plat::FormatText("'CConvert::ConvertFrame' refused %u bytes: %s\r\n", unsigned(data.size()),
                                               hart::HexBytes(data.data(), data.size()).c_str()));
    }
    // An array that holds no bytes is refused as well.
    SafeArrayPtr texts(qz::testing::NewBstrArray({"x"}));
    SAFEARRAY* requestData = texts.get();
    SAFEARRAY* record = nullptr;
    EXPECT_EQ(CConvert::ConvertFrame(CConvert::kHeaderWord, Link(1), &requestData, &record), E_INVALIDARG);
    // The pointer itself must be unchanged, as texts still owns the array.
    EXPECT_EQ(requestData, texts.get());
}

TEST_F(ConvertTest, HeaderFillNeedsACommandAndAnAddress) {
    StartDump();
    // No command number: refused, the record left as it was.
    const Bytes converted = {0x00, 0x05, 0, 0, 0, 0, 0, 0, 0, 0, 0x00};
    // A mode 1 record without data, before its header is filled: 11 bytes with the delimiter,
    // address, command and checksum still zero.
    SafeArrayPtr record(NewByteArray(converted));
    SafeArrayPtr noCommandList(NewItemList({{FDT_SLOT, _variant_t(LONG(3))}}));
    SAFEARRAY* listPtr = noCommandList.get();
    const CDataContainer noCommand(0, foDataExchangeRequest, mdAsynchron, nullptr, nullptr, nullptr, nullptr, 0,
                                   nullptr, &listPtr, nullptr, nullptr);
    // The command is looked up before anything is written. If the delimiter or address went in
    // first, the refusal would leave a half-filled record and the comparison below would fail.
    EXPECT_EQ(CDispatchAsy::FillCommunicationDataHeaderWithHartSpecificHeader(record.get(), Link(1), noCommand),
              E_INVALIDARG);
    EXPECT_EQ(qz::testing::Bytes(record.get()), converted);

    // A connection without a long address: the record is filled, and the request ends.
    CHartLink unidentified = Link(1);
    unidentified.longAddress = {};
    // E_FAIL comes back although the record has been completed, so a caller has to go by the
    // result and not by the contents of the record.
    EXPECT_EQ(CDispatchAsy::FillCommunicationDataHeaderWithHartSpecificHeader(record.get(), unidentified, Request(3)),
              E_FAIL);
    // With a zero address the checksum comes down to delimiter and command: 82^03 = 81.
    EXPECT_EQ(qz::testing::HexBytes(qz::testing::Bytes(record.get())), "00 05 82 00 00 00 00 00 03 00 81");
    // The dump has been open since the start of the test, so this also shows that the missing
    // command left no line in it.
    EXPECT_EQ(DumpText(), "CDispatchAsy::FillCommunicationDataHeaderWithHartSpecificHeader LongAdr = 0 \r\n");

    // A record too short for the header is refused, not written past.
    for (int mode : {1, 0}) {
        // One byte below the smallest records, which have 11 and 16 bytes.
        SafeArrayPtr shortRecord(NewByteArray(Bytes(mode == 1 ? 10 : 15, 0)));
        EXPECT_EQ(CDispatchAsy::FillCommunicationDataHeaderWithHartSpecificHeader(shortRecord.get(), Link(mode), Request(3)),
                  E_INVALIDARG);
        EXPECT_EQ(qz::testing::Bytes(shortRecord.get()), Bytes(mode == 1 ? 10 : 15, 0));
    }
}

TEST_F(ConvertTest, IdentificationRecords) {
    // "PT101" packed: "PT10" = 41 4C 70, "1   " = C6 08 20.
    EXPECT_EQ(qz::testing::HexBytes(CConvert::IdentificationRecord(Link(1), "PT101")),
              "00 05 82 00 00 00 00 00 0B 06 41 4C 70 C6 08 20 1C");
    EXPECT_EQ(qz::testing::HexBytes(CConvert::IdentificationRecord(Link(0), "PT101")),
              "03 01 00 16 00 00 00 0E 82 00 00 00 00 00 0B 06 41 4C 70 C6 08 20");
}

TEST_F(ConvertTest, AnswerStatusOfHartModeOne) {
    // The codes go in pairs that differ in bit 0, and that bit makes no difference to the result.
    // Bits 1 and 2 decide here: 10 (0C, 0D) is success, 01 (0A, 0B) is busy, while 00 and 11 are
    // failures.
    const std::pair<BYTE, HRESULT> cases[] = {
        {0x08, FDT_E_COMM_FAIL}, {0x09, FDT_E_COMM_FAIL}, {0x0A, FDT_E_COMM_BUSY}, {0x0B, FDT_E_COMM_BUSY},
        {0x0C, S_OK},            {0x0D, S_OK},            {0x0E, FDT_E_COMM_FAIL}, {0x0F, FDT_E_COMM_FAIL},
    };
    for (const auto& [status, hr] : cases) {
        SafeArrayPtr answer(NewByteArray({status, 0x05}));
        // Cast to int because a BYTE would be printed as a character.
        EXPECT_EQ(CDispatchAsy::GetHResult(answer.get()), hr) << int(status);
    }
    // A good status byte on its own still fails: an answer needs at least two bytes before its
    // status counts.
    SafeArrayPtr oneByte(NewByteArray({0x0C}));
    EXPECT_EQ(CDispatchAsy::GetHResult(oneByte.get()), FDT_E_COMM_FAIL);
    EXPECT_EQ(CDispatchAsy::GetHResult(nullptr), FDT_E_COMM_FAIL);
}

// Good answers as a comm unit sends them.
const Bytes kMode1Empty = {0x0C, 0x05, 0x86, 0x26, 0x4E, 0x12, 0x34, 0x56, 0x03, 0x00, 0x9D};
// Byte 3 is the length 17, byte 7 the 9 bytes from the delimiter on, and byte 15 the count of 1.
const Bytes kMode0OneByte = {0x00, 0x01, 0x00, 0x11, 0x00, 0x00, 0x00, 0x09, 0x86, 0x26, 0x4E, 0x12, 0x34, 0x56, 0x03, 0x01, 0x00};
// Command 11: response code, device status, 254, manufacturer 0x26, device type 0x4E, preambles 5,
// revisions 7, 1, 2, 9, flags 0, device identification 12 34 56.
const Bytes kIdentityData = {0x00, 0x00, 0xFE, 0x26, 0x4E, 0x05, 0x07, 0x01, 0x02, 0x09, 0x00, 0x12, 0x34, 0x56};
// Built from kIdentityData, which has to stay above it: objects at namespace scope in one source
// file are initialised from top to bottom. The 14 data bytes give the count 0x0E, and the XOR from
// the delimiter on is 6D.
const Bytes kMode1Identity = Join(Join({0x04, 0x05, 0x86, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0B, 0x0E}, kIdentityData), {0x6D});
const Bytes kMode0Identity = Join({0x00, 0x01, 0x00, 0x1E, 0x00, 0x00, 0x00, 0x16, 0x86, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0B, 0x0E},
                                  kIdentityData);

// Works on a copy and does not check the index, so it must lie inside the array.
Bytes With(Bytes bytes, size_t at, BYTE value) {
    bytes[at] = value;
    return bytes;
}

struct AnswerCase {
    const char* name;
    int mode;
    Bytes answer;
    HRESULT hr;  // of CutHeader
    Bytes kept;
};

// Each row gives an answer, the result of CutHeader and the data field left on success. An answer
// of fewer than two bytes is E_FAIL; longer ones that do not hold together are FDT_E_COMM_FAIL.
TEST_F(ConvertTest, CutHeaderAndCheckHartFrameJudgeAnswers) {
    const Bytes max1 = Join(Join({0x0C, 0x05, 0x86, 0x26, 0x4E, 0x12, 0x34, 0x56, 0x03, 0x35}, Range(53)), {0x9C});
    // Bad rows are changed so that one rule is hit at a time. For the wrong byte count in mode 1
    // the checksum is adjusted too, 9D^01 = 9C; otherwise the XOR check could refuse the answer
    // and hide a missing count check. The 65-byte row of mode 0 has the matching count 49 = 65 -
    // 16.
    const AnswerCase cases[] = {
        {"mode 1, 11 bytes", 1, kMode1Empty, S_OK, {}},
        {"mode 1, identity", 1, kMode1Identity, S_OK, kIdentityData},
        {"mode 1, 64 bytes", 1, max1, S_OK, Range(53)},
        {"mode 1, none", 1, {}, E_FAIL, {}},
        {"mode 1, 1 byte", 1, {0x0C}, E_FAIL, {}},
        {"mode 1, 2 bytes", 1, {0x0C, 0x05}, FDT_E_COMM_FAIL, {}},
        {"mode 1, 10 bytes", 1, Bytes(kMode1Empty.begin(), kMode1Empty.end() - 1), FDT_E_COMM_FAIL, {}},
        {"mode 1, 65 bytes", 1, Join(max1, {0x00}), FDT_E_COMM_FAIL, {}},
        {"mode 1, wrong byte count", 1, With(With(kMode1Empty, 9, 0x01), 10, 0x9C), FDT_E_COMM_FAIL, {}},
        {"mode 1, wrong XOR", 1, With(kMode1Empty, 10, 0x9E), FDT_E_COMM_FAIL, {}},
        {"mode 0, 17 bytes", 0, kMode0OneByte, S_OK, {0x00}},
        {"mode 0, identity", 0, kMode0Identity, S_OK, kIdentityData},
        {"mode 0, none", 0, {}, E_FAIL, {}},
        {"mode 0, 1 byte", 0, {0x00}, E_FAIL, {}},
        {"mode 0, 2 bytes", 0, {0x00, 0x01}, FDT_E_COMM_FAIL, {}},
        {"mode 0, 16 bytes", 0, Bytes(kMode0OneByte.begin(), kMode0OneByte.end() - 1), FDT_E_COMM_FAIL, {}},
        {"mode 0, 65 bytes", 0, Join(With(kMode0OneByte, 15, 49), Bytes(48, 0)), FDT_E_COMM_FAIL, {}},
        {"mode 0, byte 0 = 0x80", 0, With(kMode0OneByte, 0, 0x80), FDT_E_COMM_FAIL, {}},
        {"mode 0, wrong byte count", 0, With(kMode0OneByte, 15, 0x02), FDT_E_COMM_FAIL, {}},
    };
    for (const AnswerCase& c : cases) {
        SCOPED_TRACE(c.name);
        SafeArrayPtr answer(NewByteArray(c.answer));
        EXPECT_EQ(CConvert::CutHeader(Link(c.mode), answer.get()), c.hr);
        // CutHeader works in place: on success the same array holds just the data field, on
        // failure it still has every byte it came with.
        EXPECT_EQ(qz::testing::Bytes(answer.get()), SUCCEEDED(c.hr) ? c.kept : c.answer);
        if (c.mode == 0) {
            // Needs a fresh array, since CutHeader may have cut the first one down. Both functions
            // have to reach the same verdict on mode 0 answers.
            SafeArrayPtr again(NewByteArray(c.answer));
            EXPECT_EQ(CDispatchAsy::CheckHartFrame(again.get()), SUCCEEDED(c.hr));
        }
    }
    EXPECT_FALSE(CDispatchAsy::CheckHartFrame(nullptr));
}

TEST_F(ConvertTest, RefusalsAreTracedWithTheirBytes) {
    StartDump();
    SafeArrayPtr shortAnswer(NewByteArray({0x00, 0x01, 0xFF}));
    EXPECT_FALSE(CDispatchAsy::CheckHartFrame(shortAnswer.get()));
    EXPECT_EQ(DumpText(),
              "'CDispatchAsy::CheckHartFrame' Exception von BK\r\n"
              "'CDispatchAsy::CheckHartFrame' refused 3 bytes (error report of the comm unit): 00 01 FF \r\n");

    ASSERT_TRUE(ResetDumpFile());
    SafeArrayPtr badXor(NewByteArray(With(kMode1Empty, 10, 0x00)));
    EXPECT_EQ(CConvert::CutHeader(Link(1), badXor.get()), FDT_E_COMM_FAIL);
    EXPECT_EQ(DumpText(),
              "CConvert::CutHeader: 1.Byte = C , Telegrammlänge = 10 \r\n"
              "0C 05 86 26 4E 12 34 56 03 00 00 \r\n"
              "'CConvert::CutHeader' refused 11 bytes (checksum): 0C 05 86 26 4E 12 34 56 03 00 00 \r\n");

    ASSERT_TRUE(ResetDumpFile());
    SafeArrayPtr oneByte(NewByteArray({0x0C}));
    EXPECT_EQ(CDispatchAsy::GetHResult(oneByte.get()), FDT_E_COMM_FAIL);
    EXPECT_EQ(DumpText(), "'CDispatchAsy::GetHResult' refused 1 bytes (no status): 0C \r\n");

    // The error goes to the debug output and not to the dump, so this buffer is cleared instead.
    output.Clear();
    SafeArrayPtr empty(NewByteArray({}));
    EXPECT_EQ(CConvert::CutHeader(Link(0), empty.get()), E_FAIL);
    const auto lines = output.Lines();
    ASSERT_EQ(lines.size(), 2u);  // the entry line and the error
    EXPECT_EQ(lines[1].first, 4u);
    // rfind with position 0 tests for a prefix. The text after it holds the source line number,
    // which moves with each edit of the converter.
    EXPECT_EQ(lines[1].second.rfind("*** Error: Function 'CConvert::CutHeader': No data in array!\n\r\nLocation 'Convert', Line ", 0),
              0u)
        << lines[1].second;
}

// Every good answer cut short at every length is refused whole, and nothing is read past its end
// (the arrays are exactly as long as their bytes, so the sanitizers see any read beyond).
TEST_F(ConvertTest, EveryShortenedGoodAnswerIsRefused) {
    const Bytes max0 = Join({0x00, 0x01, 0x00, 0x40, 0x00, 0x00, 0x00, 0x38, 0x86, 0x26, 0x4E, 0x12, 0x34, 0x56, 0x03, 0x30},
                            Range(48));
    const std::pair<int, Bytes> good[] = {{1, kMode1Empty}, {1, kMode1Identity}, {0, kMode0OneByte}, {0, kMode0Identity},
                                          {0, max0}};
    for (const auto& [mode, answer] : good) {
        // Stops one short of the full length, so the uncut answer is left out. FAILED is used
        // instead of a fixed code because lengths 0 and 1 give another error than the rest.
        for (size_t length = 0; length < answer.size(); ++length) {
            const Bytes cut(answer.begin(), answer.begin() + std::ptrdiff_t(length));
            SafeArrayPtr array(NewByteArray(cut));
            EXPECT_TRUE(FAILED(CConvert::CutHeader(Link(mode), array.get()))) << mode << " " << length;
            EXPECT_EQ(qz::testing::Bytes(array.get()), cut);
            if (mode == 0) {
                EXPECT_FALSE(CDispatchAsy::CheckHartFrame(array.get())) << length;
            }
        }
    }
}

TEST_F(ConvertTest, ConcatenateJoinsAnswers) {
    SAFEARRAY* joined = nullptr;
    SafeArrayPtr first(NewByteArray({1, 2}));
    SafeArrayPtr second(NewByteArray({3}));
    CConvert::Concatenate(&joined, first.get());
    CConvert::Concatenate(&joined, nullptr);
    CConvert::Concatenate(&joined, second.get());
    // Takes ownership after the last call that may replace the array. The throwing call below has
    // to leave joined as it is, or keep would hold a stale pointer.
    SafeArrayPtr keep(joined);
    EXPECT_EQ(qz::testing::Bytes(joined), (Bytes{1, 2, 3}));
    SafeArrayPtr texts(qz::testing::NewBstrArray({"x"}));
    EXPECT_THROW(CConvert::Concatenate(&joined, texts.get()), _com_error);
    // Skips the two leading bytes and covers the eight from delimiter to byte count, the same span
    // the answer's own checksum 9D is made of.
    EXPECT_EQ(CConvert::XorChecksum(kMode1Empty.data() + 2, 8, 0), 0x9D);
    // With no bytes the start value comes back, and the null pointer is not read.
    EXPECT_EQ(CConvert::XorChecksum(nullptr, 0, 0x5A), 0x5A);
}

TEST_F(ConvertTest, PackedAsciiTags) {
    auto packed = [](std::string_view tag) {
        Bytes out(6);
        EXPECT_TRUE(PackAscii(tag, out.size(), out.data()));
        return qz::testing::HexBytes(out);
    };
    // Each character keeps its low six bits, and four of them fill three bytes. P, T, 1, 0 are 10,
    // 14, 31, 30 in hex: 010000 010100 110001 110000 becomes 41 4C 70.
    EXPECT_EQ(packed("PT101"), "41 4C 70 C6 08 20");
    EXPECT_EQ(packed("PT101"), packed("PT101   "));     // five characters and three blanks
    EXPECT_EQ(packed("PT101ABC"), "41 4C 70 C4 10 83");
    EXPECT_EQ(packed("PT101ABCD"), packed("PT101ABC"));  // cut to eight
    EXPECT_EQ(packed("pt101abc"), packed("PT101ABC"));   // upper-cased first
    // The explicit length keeps the zero byte inside the view. Packing ends there, so X and Y are
    // dropped and blanks take their place.
    EXPECT_EQ(packed(std::string_view("PT\0XY", 5)), packed("PT"));
    // Five bytes give four question marks: C3 A4 is one character in UTF-8 and is replaced as one.
    EXPECT_EQ(packed("{}\xC3\xA4~"), packed("????"));    // outside 0x20..0x5F
    EXPECT_EQ(packed("TAG-1234"), "50 11 ED C7 2C F4");

    Bytes twelve(12);
    EXPECT_TRUE(PackAscii("ABCDEFGHIJKLMNOP", 12, twelve.data()));
    EXPECT_EQ(UnpackAscii(twelve.data(), 16, false), "ABCDEFGHIJKLMNOP");
    Bytes tooMany(15);
    // Refused because of its size, although 15 is a whole number of three-byte groups.
    EXPECT_FALSE(PackAscii("ABC", 15, tooMany.data()));

    Bytes tag(6);
    PackAscii("pt101", 6, tag.data());
    // The last argument removes the blanks that packing added; without it all eight characters
    // come back.
    EXPECT_EQ(UnpackAscii(tag.data(), 8, true), "PT101");
    EXPECT_EQ(UnpackAscii(tag.data(), 8, false), "PT101   ");
    // Six-bit values 00 01 02 03 1F 20 3F 21: below 0x20 they gain bit 6, the others stay.
    const Bytes values = {0x00, 0x10, 0x83, 0x7E, 0x0F, 0xE1};
    EXPECT_EQ(UnpackAscii(values.data(), 8, false), "@ABC_ ?!");
}

}  // namespace
