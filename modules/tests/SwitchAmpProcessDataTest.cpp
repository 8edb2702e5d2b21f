// The switch amplifiers' cyclic data: process-data items in the store, frame-description rows and
// Modbus entries, all from one bit layout.

#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>

#include "model/ModFile.h"
#include "model/ModulListModbus.h"
#include "modules/tests/SwitchAmpTestSupport.h"

namespace {

using switchamp::CBinaryModul;

// Each test gets a scratch directory of its own. Items runs the module's process-data write and
// reads the result from the store's journal, Rows writes a frame description and splits it into
// fields, so a test can compare the two views of one bit layout.
class SwitchAmpProcessDataTest : public switchamp::SwitchAmpFixture {
protected:
    void SetUp() override {
        SwitchAmpFixture::SetUp();
        // mkdtemp replaces the X's in place, so the pattern has to be a writable array. The
        // pointer it returns leads into that array, which is why the path is copied into folder
        // before SetUp ends.
        char pattern[] = "/tmp/qz-frame-XXXXXX";
        const char* dir = mkdtemp(pattern);
        ASSERT_NE(dir, nullptr);
        folder = dir;
    }
    void TearDown() override {
        std::filesystem::remove_all(folder);
        SwitchAmpFixture::TearDown();
    }

    // The items' indexes by name, as the module writes them at the offsets.
    std::map<std::string, LONG> Items(CBinaryModul& m, IoLength& offsets, HRESULT* result = nullptr) {
        // Clearing first limits the map below to the writes of this one call, so Items can be
        // called repeatedly in a test. The module advances offsets through the reference, and the
        // caller checks it afterwards.
        Store().ClearJournal();
        IFbInstanceDataPtr store(&Store());
        const HRESULT hr = m.DTMWriteCfgDataInDatabase(InstanceId(), store, offsets);
        if (result != nullptr) *result = hr;
        std::map<std::string, LONG> items;
        // Calls without a record are skipped, and a name journaled more than once keeps the index
        // of its later entry.
        for (const auto& call : Store().Calls().Of("WriteParameterInfo"))
            if (call.record) items[call.record->m_name] = call.record->m_index;
        return items;
    }

    // The rows of one layout, fields split at ';' (the trailing separator dropped).
    std::vector<std::vector<std::string>> Rows(CBinaryModul& m, int position, int layout, int* result) {
        // Every call reuses this name; modeCreate starts the file afresh, so rows of an earlier
        // call do not mix in. Unlike in Items, result must not be null.
        const std::string path = folder + "/rows.csv";
        CModFile file(path.c_str(), CModFile::modeCreate | CModFile::modeWrite, ';');
        *result = m.WriteFrameDescription(&file, position, layout);
        CString text;
        file.ReadAll(text);
        file.Close();
        std::vector<std::vector<std::string>> rows;
        std::istringstream lines(text.Str());
        std::string line;
        while (std::getline(lines, line)) {
            // getline removes only the line feed, so the carriage return of the line end is still
            // there and must go before the fields are split.
            EXPECT_EQ(line.back(), '\r');
            line.pop_back();
            std::vector<std::string> fields;
            std::string field;
            // A field is stored only when its separator arrives. Text after the last separator
            // stays in field, where the check after the loop reports it.
            for (char ch : line) {
                if (ch == ';') {
                    fields.push_back(field);
                    field.clear();
                } else {
                    field += ch;
                }
            }
            EXPECT_TRUE(field.empty()) << line;  // every field ends with the separator
            rows.push_back(fields);
        }
        return rows;
    }

    std::string folder;
};

TEST_F(SwitchAmpProcessDataTest, ItemsAtTheRunningOffsets) {
    auto three = Build(1102, 3);
    IoLength offsets{4, 0};
    HRESULT hr = E_FAIL;
    const auto items = Items(*three, offsets, &hr);
    EXPECT_EQ(hr, S_OK);
    // Three channels at two bits each take 6 bits, which is one whole byte: the input offset goes
    // from 4 to 5.
    EXPECT_EQ(offsets, (IoLength{5, 0}));
    // The index is a bit number: start byte × 8, plus 2 per channel, plus 1 for the LF item.
    // Channel 1 from byte 4 gives 32 + 2 = 34 and 35. The INV item shares the LF bit; the NUM
    // items have index 0 because they carry the channel in their value.
    const std::map<std::string, LONG> expected = {
        {"M03_DI_0", 32}, {"M03_DI_1", 34}, {"M03_DI_2", 36}, {"M03_DI_LF0", 33}, {"M03_DI_LF1", 35}, {"M03_DI_LF2", 37}, {"M03Ch_0_INV", 33}, {"M03Ch_1_INV", 35}, {"M03Ch_2_INV", 37}, {"M03Ch_0_NUM", 0}, {"M03Ch_1_NUM", 0}, {"M03Ch_2_NUM", 0}};
    EXPECT_EQ(items, expected);
    const auto value = Rec("M03_DI_1");
    EXPECT_EQ(value->m_objectType, FDT_INPUT_SIGNAL);
    EXPECT_EQ(value->m_dataType, VT_BOOL);
    EXPECT_EQ(value->m_size, 1);
    EXPECT_EQ(value->m_mandatory, VARIANT_TRUE);
    EXPECT_EQ(Rec("M03_DI_LF1")->m_mandatory, VARIANT_FALSE);
    EXPECT_EQ(Rec("M03Ch_1_INV")->m_objectType, FDT_INVALID_BIT);
    const auto number = Rec("M03Ch_2_NUM");
    EXPECT_EQ(number->m_objectType, FDT_CHANNELNUMBER);
    EXPECT_EQ(number->m_dataType, VT_UINT);
    EXPECT_EQ(number->m_size, 16);
    EXPECT_EQ(qz::testing::VariantText(number->m_value), "VT_I2 2");

    auto eight = Build(1108, 7);
    IoLength eightOffsets{5, 0};
    const auto eightItems = Items(*eight, eightOffsets);
    // With eight channels the two bytes are swapped: channels 0 to 3 lie in the second byte (6 × 8
    // = 48) and channels 4 to 7 in the first (5 × 8 = 40). LF7 is therefore 40 + 3 × 2 + 1 = 47.
    EXPECT_EQ(eightItems.at("M07_DI_0"), 48);
    EXPECT_EQ(eightItems.at("M07_DI_3"), 54);
    EXPECT_EQ(eightItems.at("M07_DI_LF3"), 55);
    EXPECT_EQ(eightItems.at("M07_DI_4"), 40);
    EXPECT_EQ(eightItems.at("M07_DI_LF7"), 47);
    EXPECT_EQ(eightOffsets.input, 7);

    // Written with the shared items, the positions are those inside the module's own area.
    Store().ClearJournal();
    ASSERT_EQ(three->DTMWriteSharedDataAndGroupsInDatabase(nullptr, InstanceId(), Context(), 0), S_OK);
    // The start byte drops out here: M03_DI_0 moves from 32 to 0 and M03Ch_2_INV from 37 to 5.
    EXPECT_EQ(Rec("M03_DI_0")->m_index, 0);
    EXPECT_EQ(Rec("M03_DI_2")->m_index, 4);
    EXPECT_EQ(Rec("M03Ch_2_INV")->m_index, 5);
}

TEST_F(SwitchAmpProcessDataTest, ARefusedItemIsRewrittenOnceAndASecondRefusalEndsTheWrite) {
    auto m = Build(1101, 2);
    // Only the first write of this item is refused. The module deletes the item and writes it
    // again, so the call still succeeds and the offset advances from 1 to 2.
    Store().Answer("WriteParameterInfo", "M02_DI_1", 1, FDT_E_DATA_FAIL);
    IoLength offsets{1, 0};
    HRESULT hr = E_FAIL;
    Items(*m, offsets, &hr);
    EXPECT_EQ(hr, S_OK);
    EXPECT_EQ(Store().JournalLines("DeleteParameter").size(), 1u);
    EXPECT_EQ(offsets.input, 2);

    Store().ClearAnswers();
    // This refusal meets the rewrite as well. The write stops there: the INV item is never reached
    // and the offset stays at 1, so a failed module claims no bytes.
    Store().Answer("WriteParameterInfo", "M02_DI_LF0", 0, FDT_E_DATA_FAIL);
    offsets = IoLength{1, 0};
    const auto items = Items(*m, offsets, &hr);
    EXPECT_EQ(hr, FDT_E_DATA_FAIL);
    EXPECT_EQ(offsets.input, 1);
    EXPECT_FALSE(items.contains("M02Ch_0_INV"));
}

// A frame that protects an item refuses the module's description of it and its deletion, but
// takes its own stored record back with the new bit: the item keeps what was stored, carries the
// module's bit, and the refusal ends the write.
TEST_F(SwitchAmpProcessDataTest, AProtectedItemKeepsItsRecordTakesTheNewBitAndEndsTheWrite) {
    auto m = Build(1102, 3);
    // The stored record differs from the module's own description in both index (99, not 34) and
    // mandatory flag (false, not true), so the checks below can tell which of the two supplied
    // each field.
    auto stored = qz::testing::ParameterRecord::Of("M03_DI_1", _variant_t(SHORT(1)));
    stored.m_index = 99;
    stored.m_mandatory = VARIANT_FALSE;
    stored.m_protected = VARIANT_TRUE;
    Store().PutRecord(Id(), stored);
    // The numbers pick the calls to refuse. The first write and the deletion fail, the second
    // write, with the stored record, passes, and the third fails and ends the run.
    Store().Answer("WriteParameterInfo", "M03_DI_1", 1, FDT_E_DATA_PROTECTED);
    Store().Answer("WriteParameterInfo", "M03_DI_1", 3, FDT_E_DATA_PROTECTED);
    Store().Answer("DeleteParameter", "M03_DI_1", 0, FDT_E_DATA_PROTECTED);
    IoLength offsets{4, 0};
    HRESULT hr = S_OK;
    Items(*m, offsets, &hr);
    EXPECT_EQ(hr, FDT_E_DATA_PROTECTED);
    const auto item = Rec("M03_DI_1");
    ASSERT_TRUE(item.has_value());
    EXPECT_EQ(item->m_index, 34);
    EXPECT_EQ(item->m_mandatory, VARIANT_FALSE);
    EXPECT_EQ(item->m_protected, VARIANT_TRUE);
    EXPECT_EQ(Store().JournalLines("ReadParameterInfo").size(), 2u);
    EXPECT_FALSE(Store().Has(Id(), "M03_DI_2"));
    EXPECT_EQ(offsets.input, 4);
}

TEST_F(SwitchAmpProcessDataTest, RunswapDeletedModuleHasNoCyclicData) {
    auto m = Build(1102, 3);
    m->SetRunswapDeleteBit(1, 0);
    IoLength offsets{4, 0};
    HRESULT hr = E_FAIL;
    EXPECT_TRUE(Items(*m, offsets, &hr).empty());
    // S_FALSE is still a success code in COM, so a caller testing only for failure goes on to the
    // next module with the offsets unchanged.
    EXPECT_EQ(hr, S_FALSE);
    EXPECT_EQ(offsets, (IoLength{4, 0}));
    EXPECT_EQ(m->GetIoLength(), IoLength{});
    int result = -1;
    EXPECT_TRUE(Rows(*m, 4, 0, &result).empty());
    EXPECT_EQ(result, 0);
    // With the Runswap mode off the marks do not count.
    app.SetRunswapEnabled(FALSE);
    EXPECT_EQ(Items(*m, offsets, &hr).size(), 12u);
    EXPECT_EQ(m->GetIoLength(), (IoLength{1, 0}));
}

TEST_F(SwitchAmpProcessDataTest, FrameRowsOfTheThreeChannelModule) {
    auto m = Build(1102, 3);
    int result = -1;
    const auto rows = Rows(*m, 4, 0, &result);
    // For layout 0 the result is the number of input bytes, 1 here and 2 for the 8-channel module,
    // not the number of rows.
    EXPECT_EQ(result, 1);
    // After the header row, fields 2 and 3 are byte and bit of the item. In a value row, fields 5
    // and 6 are byte and bit of its INV item: DI_3_1 is at 4/2 and points to 4/3. LF rows have 255
    // and 0 there. The last field is 0 for value rows and 1 for LF rows.
    const std::vector<std::vector<std::string>> expected = {
        {"Module:", "\"\"\"3\"\"\"", "\"\"\"EP03\"\"\"", "1X02 Digital Input 3-channel", "", "", "", "", "", ""},
        {"\"\"\"DI_3_0\"\"\"", "READ-B", "4", "0", "1", "4", "1", "255", "0", "0"},
        {"\"\"\"DI_3_LF0\"\"\"", "READ-B", "4", "1", "1", "255", "0", "255", "0", "1"},
        {"\"\"\"DI_3_1\"\"\"", "READ-B", "4", "2", "1", "4", "3", "255", "0", "0"},
        {"\"\"\"DI_3_LF1\"\"\"", "READ-B", "4", "3", "1", "255", "0", "255", "0", "1"},
        {"\"\"\"DI_3_2\"\"\"", "READ-B", "4", "4", "1", "4", "5", "255", "0", "0"},
        {"\"\"\"DI_3_LF2\"\"\"", "READ-B", "4", "5", "1", "255", "0", "255", "0", "1"},
    };
    EXPECT_EQ(rows, expected);
    EXPECT_TRUE(Rows(*m, 0, 1, &result).empty());
    EXPECT_EQ(result, 0);
    // Layout 2 returns 0 although it writes a row. Its second field follows the input length: 0x10
    // for one byte, 0x11 for two.
    EXPECT_EQ(Rows(*m, 0, 2, &result), (std::vector<std::vector<std::string>>{{"1X02 Digital Input 3-channel", "0x10"}}));
    EXPECT_EQ(result, 0);
    auto twelve = Build(1101, 12);
    EXPECT_EQ(Rows(*twelve, 0, 0, &result)[0][2], "\"\"\"EP12\"\"\"");
    EXPECT_EQ(Rows(*twelve, 0, 2, &result)[0], (std::vector<std::string>{"1X01 Digital Input 2-channel", "0x10"}));
    auto nine = Build(1108, 9);
    EXPECT_EQ(Rows(*nine, 0, 0, &result)[0][2], "\"\"\"EP09\"\"\"");
    EXPECT_EQ(result, 2);
    EXPECT_EQ(Rows(*nine, 0, 2, &result)[0], (std::vector<std::string>{"1X08 Digital Input 8-channel", "0x11"}));
}

TEST_F(SwitchAmpProcessDataTest, FrameRowsPointAtTheBitsOfTheProcessItems) {
    for (int code : {1101, 1102, 1108}) {
        SCOPED_TRACE(code);
        auto m = Build(code, 7);
        IoLength offsets{6, 0};
        const auto items = Items(*m, offsets);
        int result = -1;
        const auto rows = Rows(*m, 6, 0, &result);
        EXPECT_EQ(result, m->GetIoLength().input);
        // One header row and two rows per channel: 7 rows for three channels, 17 for eight.
        ASSERT_EQ(rows.size(), size_t(1 + 2 * m->GetBinChannelCount()));
        for (size_t r = 1; r < rows.size(); ++r) {
            const auto& row = rows[r];
            // """DI_7_3""" or """DI_7_LF3""": the item "M07_DI_3" or "M07_DI_LF3".
            const std::string name = row[0].substr(3, row[0].size() - 6);
            // The first three characters are kept and the slot with its underscore is dropped:
            // DI_7_LF3 becomes DI_ plus LF3, giving M07_DI_LF3. The fixed position 5 works only
            // for a slot of one digit.
            const std::string item = "M07_" + name.substr(0, 3) + name.substr(5);
            const LONG bit = std::stol(row[2]) * 8 + std::stol(row[3]);
            EXPECT_EQ(items.at(item), bit) << item;
            if (row[9] == "0") {
                const std::string channel = name.substr(5);
                EXPECT_EQ(items.at("M07Ch_" + channel + "_INV"), std::stol(row[5]) * 8 + std::stol(row[6])) << item;
            }
        }
    }
    // The 8-channel module: channel 0 in the second byte, channel 4 in the first.
    auto eight = Build(1108, 7);
    int result = -1;
    const auto rows = Rows(*eight, 6, 0, &result);
    // Row 1 + 2 × channel holds the value and the next row the LF bit, so rows 1, 8 and 9 are
    // channel 0, LF3 and channel 4.
    EXPECT_EQ(rows[1], (std::vector<std::string>{"\"\"\"DI_7_0\"\"\"", "READ-B", "7", "0", "1", "7", "1", "255", "0", "0"}));
    EXPECT_EQ(rows[8], (std::vector<std::string>{"\"\"\"DI_7_LF3\"\"\"", "READ-B", "7", "7", "1", "255", "0", "255", "0", "1"}));
    EXPECT_EQ(rows[9][2], "6");
    EXPECT_EQ(rows[9][3], "0");
}

TEST_F(SwitchAmpProcessDataTest, ModbusEntries) {
    auto m = Build(1102, 4);
    m->SetMapOffsetIn(3);
    std::vector<CModbusMapEntry> table(model::kModbusMapCapacity);
    int count = 0;
    // Only kind 3 adds entries for this input module; the other kinds must leave count alone,
    // since it is also the index of the next free entry.
    for (int kind : {1, 2, 4}) m->AddModbusMapping(kind, table.data(), count, 5);
    EXPECT_EQ(count, 0);
    m->AddModbusMapping(3, table.data(), count, 5);
    ASSERT_EQ(count, 3);
    for (int k = 0; k < 3; ++k) {
        // The map offset 3 gives bit address 3 × 8 = 24 for all three entries; only the channel
        // number tells them apart.
        EXPECT_EQ(table[size_t(k)].m_nBitAddress, 24);
        EXPECT_EQ(table[size_t(k)].m_nSubAddress, 0);
        EXPECT_EQ(table[size_t(k)].m_nSlot, 4);
        EXPECT_EQ(table[size_t(k)].m_nChannel, k);
        EXPECT_EQ(table[size_t(k)].m_nValue, 5);
    }
    // A module marked for deletion still lists its entries; a full table takes no more.
    m->SetRunswapDeleteBit(1, 0);
    // One free entry remains for three channels. The module has to stop at the capacity, because a
    // further entry would be written past the end of the table.
    count = model::kModbusMapCapacity - 1;
    m->AddModbusMapping(3, table.data(), count, 6);
    EXPECT_EQ(count, model::kModbusMapCapacity);
    EXPECT_EQ(table.back().m_nValue, 6);
}

}  // namespace
