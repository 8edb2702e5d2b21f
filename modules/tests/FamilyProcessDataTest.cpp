// The family framework's process data on the test kind: CfgData of one or three bytes by mode,
// I/O lengths, the item table (word and float items, data types, placeholders, object types,
// indexes per channel and per HART variable), groups, Modbus register entries and frame rows; and
// for every registered kind, the CfgData and I/O lengths the station's configuration puts.

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "model/ModFile.h"
#include "model/Modul0.h"
#include "model/ModulList.h"
#include "model/ModulListModbus.h"
#include "model/ModulTypes.h"
#include "modules/tests/FamilyTestKind.h"
#include "modules/tests/SwitchAmpTestSupport.h"

namespace {

using familytest::CModulFamilyTestKind;
using qz::testing::HexBytes;

// Puts the two-channel test kind into mode 0, two words in, or mode 1, two floats out and a HART
// word in, and checks that configuration bytes, I/O lengths, items, groups, register entries and
// frame rows follow the mode. Results are read back from the store or its journal under the prefix
// "M04" of slot 4, or from a file. An IoLength holds bytes in, then bytes out. The last test
// compares the registered kinds with the configuration that a station builds for them.
class FamilyProcessDataTest : public storetest::StoreFixture {
protected:
    // As a member it is constructed before each test's body and lives until the test ends. The
    // test over the registered kinds skips classes that are not registered, so it depends on this.
    modules::ScopedModulFamilies families;

    // The measurement method of channel 0 goes with the mode and is set by hand. A test that
    // builds in mode 0 and moves to mode 1 has to set it again to get the HART variable.
    std::unique_ptr<CModulFamilyTestKind> Build(int mode) {
        auto m = std::make_unique<CModulFamilyTestKind>();
        m->SetSlot(4);
        m->SetRunswapStatus(0);
        m->SetMode(mode);
        m->Channel(0).SetMeasurementMethode(mode);  // one HART variable in mode 1
        return m;
    }

    // A missing value or one that is not a byte array gives "none", so a comparison fails with a
    // readable text instead of reading a wrong variant.
    std::string CfgData(const std::string& prefix) {
        const auto value = Store().Value(Id(), prefix + "CfgData");
        if (!value || value->vt != (VT_ARRAY | VT_UI1)) return "none";
        return HexBytes(qz::testing::Bytes(value->parray));
    }

    // Index, data type, size, object type, mandatory flag and value (type and number) of each item.
    static std::map<std::string, std::string> Described(const std::map<std::string, qz::testing::ParameterRecord>& items) {
        std::map<std::string, std::string> out;
        for (const auto& [name, r] : items) {
            // The conversion goes into a separate variant so that the record keeps its own type: a
            // float zero is described as "VT 4 0".
            _variant_t number;
            number.ChangeType(VT_I4, &r.m_value);
            out[name] = "index " + std::to_string(r.m_index) + ", type " + std::to_string(r.m_dataType) + ", " +
                        std::to_string(r.m_size) + " bits, object " + std::to_string(r.m_objectType) +
                        (r.m_mandatory ? ", mandatory" : "") + ", VT " + std::to_string(r.m_value.vt) + " " +
                        std::to_string(number.lVal);
        }
        return out;
    }

    // The records the module's item write put into the store, by name.
    std::map<std::string, qz::testing::ParameterRecord> Items(CModul& m, IoLength& offsets) {
        // Without this, records of an earlier write, perhaps in the other mode, would be counted
        // as items of this one.
        Store().ClearJournal();
        IFbInstanceDataPtr store(&Store());
        EXPECT_EQ(m.DTMWriteCfgDataInDatabase(InstanceId(), store, offsets), S_OK);
        std::map<std::string, qz::testing::ParameterRecord> items;
        // Calls without a record are passed over, and a name written twice keeps its last record.
        for (const auto& call : Store().Calls().Of("WriteParameterInfo"))
            if (call.record) items[call.record->m_name] = *call.record;
        return items;
    }
};

TEST_F(FamilyProcessDataTest, CfgDataOfOneOrThreeBytesByModeInTheJournal) {
    auto m = Build(1);
    EXPECT_EQ(m->DTMWriteSharedDataAndGroupsInDatabase(nullptr, InstanceId(), Context(), 1), S_OK);
    // 0xC0 announces both directions and the two bytes after it their lengths: 0x43 is four words
    // out and 0x40 one word in, which agrees with the 8 and 2 bytes checked below.
    EXPECT_EQ(CfgData("M04"), "C0 43 40");
    const auto call = Store().Calls().Of("WriteParameterInfo");
    // The journal holds other writes too. The record is tested before its name is read, and the
    // assertion after the search guards the use of the iterator.
    const auto cfg = std::find_if(call.begin(), call.end(), [](const auto& c) { return c.record && c.record->m_name == "M04CfgData"; });
    ASSERT_NE(cfg, call.end());
    EXPECT_EQ(cfg->record->m_objectType, FDT_MODULE_CFG_DATA);
    EXPECT_EQ(m->GetIoLength(), (IoLength{2, 8}));

    m->SetMode(0);
    // Writing again after the mode change replaces the stored value. 0x51 is two words in and
    // nothing out, hence 4 and 0 bytes.
    EXPECT_EQ(m->DTMWriteSharedDataAndGroupsInDatabase(nullptr, InstanceId(), Context(), 1), S_OK);
    EXPECT_EQ(CfgData("M04"), "51");
    EXPECT_EQ(m->GetIoLength(), (IoLength{4, 0}));
}

TEST_F(FamilyProcessDataTest, ModeChangeMovesIoItemsAndGroups) {
    auto m = Build(0);
    // The offsets are bytes already taken by modules before this one, 3 in and 5 out, while item
    // indexes are bits: 3 * 8 = 24 and 5 * 8 = 40.
    IoLength offsets{3, 5};
    // Words of the channels at input bits 24 and 40, their numbers and categories without a place.
    EXPECT_EQ(Described(Items(*m, offsets)),
              (std::map<std::string, std::string>{
                  {"M04_AI_0", "index 24, type 18, 16 bits, object 43, mandatory, VT 2 0"},
                  {"M04_AI_1", "index 40, type 18, 16 bits, object 43, mandatory, VT 2 0"},
                  {"M04Ch_0_NUM", "index 0, type 23, 16 bits, object 46, VT 18 0"},
                  {"M04Ch_1_NUM", "index 0, type 23, 16 bits, object 46, VT 18 1"},
                  {"M04CAT_0", "index 0, type 17, 8 bits, object 51, VT 17 0"},
                  {"M04CAT_1", "index 0, type 17, 8 bits, object 51, VT 17 0"},
              }));
    // The write moves the offsets on for the next module: 3 + 4 bytes in, with the output offset
    // unchanged.
    EXPECT_EQ(offsets, (IoLength{7, 5}));

    // Mode 1: floats out at output bits 40 and 72, the HART variable's word in at input bit 24.
    m->SetMode(1);
    m->Channel(0).SetMeasurementMethode(1);
    // The previous write moved the offsets, so they are set back to start from the same place.
    offsets = {3, 5};
    EXPECT_EQ(Described(Items(*m, offsets)),
              (std::map<std::string, std::string>{
                  {"M04_AO_0", "index 40, type 4, 32 bits, object 44, mandatory, VT 4 0"},
                  {"M04_AO_1", "index 72, type 4, 32 bits, object 44, mandatory, VT 4 0"},
                  {"M04_HV_0", "index 24, type 18, 16 bits, object 43, VT 2 0"},
                  {"M04Ch_0_NUM", "index 0, type 23, 16 bits, object 46, VT 18 0"},
                  {"M04Ch_1_NUM", "index 0, type 23, 16 bits, object 46, VT 18 1"},
              }));
    // One word in gives 3 + 2 = 5, two floats out give 5 + 8 = 13.
    EXPECT_EQ(offsets, (IoLength{5, 13}));

    // Groups: the mode's channel groups in the module group; the other mode's groups and items go.
    m->SetMode(0);
    // The same module is written in mode 0 and then in mode 1, so the second write meets the rows
    // of the first and has to remove them.
    ASSERT_EQ(m->DTMWriteSharedDataAndGroupsInDatabase(nullptr, InstanceId(), Context(), 0), S_OK);
    const auto ai = Store().Group(Id(), "M04_AI_1_GR");
    ASSERT_TRUE(ai);
    EXPECT_EQ(ai->groupId, FDT_GROUP_CHANNEL);
    // A channel's group lists its value first, then its number and its category.
    EXPECT_EQ(ai->members, (std::vector<std::string>{"M04_AI_1", "M04Ch_1_NUM", "M04CAT_1"}));
    m->SetMode(1);
    ASSERT_EQ(m->DTMWriteSharedDataAndGroupsInDatabase(nullptr, InstanceId(), Context(), 0), S_OK);
    EXPECT_FALSE(Store().Group(Id(), "M04_AI_1_GR"));
    EXPECT_FALSE(Store().Has(Id(), "M04_AI_1"));
    EXPECT_FALSE(Store().Has(Id(), "M04CAT_1"));
    const auto ao0 = Store().Group(Id(), "M04_AO_0_GR");
    ASSERT_TRUE(ao0);
    // The HART variable joins the group of the channel it belongs to. The category is gone, as
    // mode 1 has none.
    EXPECT_EQ(ao0->members, (std::vector<std::string>{"M04_AO_0", "M04_HV_0", "M04Ch_0_NUM"}));
    const auto module = Store().Group(Id(), "M04Module_GR");
    ASSERT_TRUE(module);
    EXPECT_EQ(module->groupId, FDT_GROUP_MODULE);
    // Counting shows more than finding would: the group is listed exactly once after repeated
    // writes, and the other mode's not at all.
    EXPECT_EQ(std::count(module->members.begin(), module->members.end(), "M04_AO_1_GR"), 1);
    EXPECT_EQ(std::count(module->members.begin(), module->members.end(), "M04_AI_1_GR"), 0);

    // The delete takes every row of every mode.
    ASSERT_EQ(m->DTMDeleteModulFromDatabase(InstanceId(), Context(), 0), S_OK);
    // The output names are searched for anywhere in the remaining rows, so items and other rows
    // named after them are covered alike.
    for (const std::string& name : Store().Names(Id())) EXPECT_EQ(name.find("_AO_"), std::string::npos) << name;
    EXPECT_FALSE(Store().Group(Id(), "M04_AO_0_GR"));
}

// Of the four kinds of table, inputs enter only kind 1 and outputs only kind 2; the other kinds
// must stay empty in both modes.
TEST_F(FamilyProcessDataTest, RegisterEntriesForAnalogInputsAndOutputs) {
    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        auto m = Build(mode);
        m->SetMapOffsetIn(101);
        m->SetMapOffsetOut(201);
        for (int kind = 1; kind <= 4; ++kind) {
            // Table and count start afresh for each kind, so entries of one kind cannot be taken
            // for those of the next.
            CModbusMapEntry table[model::kModbusMapCapacity] = {};
            int count = 0;
            m->AddModbusMapping(kind, table, count, 7);
            const bool registers = (mode == 0 && kind == 1) || (mode == 1 && kind == 2);
            // An assertion, because the loop below indexes the table up to this count.
            ASSERT_EQ(count, registers ? 2 : 0) << kind;
            for (int c = 0; c < count; ++c) {
                // Both channels carry the module's address, 101 - 65 = 36 for inputs or 201 - 65 =
                // 136 for outputs, and differ only in the channel number.
                EXPECT_EQ(table[c].m_nBitAddress, (kind == 1 ? 101 : 201) - 65);
                EXPECT_EQ(table[c].m_nSubAddress, 0);
                EXPECT_EQ(table[c].m_nSlot, 4);
                EXPECT_EQ(table[c].m_nChannel, c);
                EXPECT_EQ(table[c].m_nValue, 7);
            }
        }
    }
}

TEST_F(FamilyProcessDataTest, FrameRowsFromTheItemTable) {
    // mkdtemp writes the folder's name over the X characters, so this has to be a writable array
    // and not a pointer to a literal.
    char pattern[] = "/tmp/qz-family-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string path = std::string(pattern) + "/rows.csv";
    // Writes one pass of rows into a new file and reads it back. The old file is removed first so
    // that rows of an earlier call cannot mix in; the method's answer comes back through `result`.
    auto rows = [&](CModul& m, int position, int layout, int& result) {
        std::filesystem::remove(path);
        CModFile file(path.c_str(), CModFile::modeCreate | CModFile::modeWrite, ';');
        result = m.WriteFrameDescription(&file, position, layout);
        CString text;
        file.ReadAll(text);
        file.Close();
        return text.Str();
    };
    // The header row as every family writes it.
    const std::string kHeader = "Module:;\"\"\"4\"\"\";\"\"\"EP04\"\"\";9901 Test Kind;;;;;;;\r\n";
    int result = 0;
    auto m = Build(0);
    // Pass 0 describes inputs. Starting at byte 10, the two words stand at 10 and 12, and the
    // answer is the 4 bytes they take.
    EXPECT_EQ(rows(*m, 10, 0, result),
              kHeader +
              "\"AI_4_0\";READ-W;10;0;2;255;0;255;0;0;\r\n"
              "\"AI_4_1\";READ-W;12;0;2;255;0;255;0;0;\r\n");
    EXPECT_EQ(result, 4);
    // Pass 1 describes outputs. Mode 0 has none, so not even the header row is written and the
    // answer is 0.
    EXPECT_EQ(rows(*m, 0, 1, result), "");
    EXPECT_EQ(result, 0);
    EXPECT_EQ(rows(*m, 0, 2, result), "9901 Test Kind;0x51;\r\n");
    m->SetMode(1);
    m->Channel(0).SetMeasurementMethode(1);
    // The floats take four bytes each: 20 and 24, with 8 as the answer.
    EXPECT_EQ(rows(*m, 20, 1, result),
              kHeader +
              "\"AO_4_0\";WRITE-F;20;0;4;255;0;255;0;0;\r\n"
              "\"AO_4_1\";WRITE-F;24;0;4;255;0;255;0;0;\r\n");
    EXPECT_EQ(result, 8);
    // The HART word is the only input of mode 1, so pass 0 now gives a single row at the position
    // passed in.
    EXPECT_EQ(rows(*m, 3, 0, result),
              kHeader +
              "\"HV_4_0\";READ-W;3;0;2;255;0;255;0;0;\r\n");
    EXPECT_EQ(rows(*m, 0, 2, result), "9901 Test Kind;0xC0 0x43 0x40;\r\n");
    // The expectations above do not end the test when they fail, so the folder is removed in that
    // case too.
    std::filesystem::remove_all(pattern);
}

// Every registered kind writes the CfgData and declares the I/O lengths that the station's
// configuration (CModulList::BuildCfgData) puts for it.
TEST_F(FamilyProcessDataTest, EachRegisteredKindAgreesWithTheStationConfiguration) {
    // Counts the kinds that reach the end of the loop, as skipped ones would otherwise go
    // unnoticed.
    int checked = 0;
    for (const model::ModulTypeInfo& row : model::AllModulTypes()) {
        // The comm unit is the head of the station that each round builds, not a module to be
        // checked in it.
        if (row.cls == model::ModulClass::CommUnit || !model::IsModulClassRegistered(row.cls)) continue;
        SCOPED_TRACE(row.code);
        CModulList list;
        POSITION pos = nullptr;
        // Each round has its own list with the comm unit and one module. The unit's parameter
        // block receives the configuration, so the unit must exist before BuildCfgData runs.
        auto* unit = static_cast<CModul0*>(list.CreateModul(8105, pos, FALSE));
        ASSERT_NE(unit, nullptr);
        unit->GetBkParameter1()->SetDpMode(0);
        list.SetAppModeBit9(FALSE);
        CModul* m = list.CreateModul(row.code, pos, FALSE);
        ASSERT_NE(m, nullptr);
        // Slot 1 is why the stored value is looked up under "M01" below.
        m->SetSlot(1);
        m->SetRunswapStatus(0);
        const int length = list.BuildCfgData();
        int bufferLength = 0;
        const BYTE* buffer = unit->GetBkParameter1()->GetBuffer(bufferLength);
        // The length is asserted before that many bytes are copied from the unit's buffer.
        ASSERT_EQ(bufferLength, length);
        // Copied before the module's own write, so the reference cannot change under the
        // comparison.
        const std::vector<uint8_t> expected(buffer, buffer + length);

        Store().ClearJournal();
        ASSERT_EQ(m->DTMWriteSharedDataAndGroupsInDatabase(nullptr, InstanceId(), Context(), 1), S_OK);
        EXPECT_EQ(CfgData("M01"), HexBytes(expected));
        // With a single module beside the unit, the station's totals of input and output bytes are
        // taken as that module's lengths.
        EXPECT_EQ(m->GetIoLength(), (IoLength{unit->GetBkParameter1()->GetInputBytes(),
                                               unit->GetBkParameter1()->GetOutputBytes()}));
        ++checked;
    }
    // Without a lower bound the test would pass with no kind registered, having compared nothing.
    EXPECT_GE(checked, 12);
}

}  // namespace
