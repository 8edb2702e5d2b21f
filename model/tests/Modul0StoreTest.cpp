// The comm unit in the frame's store, as the test frame's journal and records show it: the list
// write and its one-by-one fallback with the station parameter group, reads strict and loose,
// parameters created for older instance data, deletion, the Runswap group, the cyclic I/O
// length, and the DP slave parameter set "FDT_BUS_MASTER_CONFIGURATION_PART".
#include <memory>
#include <string>
#include <vector>

#include "model/BkParameter.h"
#include "model/Modul0.h"
#include "model/tests/ModulStoreTestSupport.h"

namespace storetest {
namespace {

using qz::testing::ByteArrayValue;
using qz::testing::Bytes;
using qz::testing::ParameterRecord;

// The tests plant, fetch and protect the set under this name. The error text expected in the
// corrupt-set test spells the same name out, so the two have to change together.
constexpr const char* kSet = "FDT_BUS_MASTER_CONFIGURATION_PART";

// A set: the 16 header bytes (bytes 2 to 15 all `fill`) with the total in bytes 0 and 1, then the
// data of the Prm, Cfg, Add_Tab and user blocks, each behind its length word.
std::vector<uint8_t> MakeSet(const std::vector<std::vector<uint8_t>>& blocks, uint8_t fill = 0) {
    // Bytes 0 and 1 start as `fill` too. The total is known only once the blocks stand behind the
    // header, so it overwrites them at the end.
    std::vector<uint8_t> set(16, fill);
    for (const auto& data : blocks) {
        // The length word is big-endian and counts its own two bytes: 8 data bytes give 00 0A, and
        // an empty block is still present as 00 02.
        set.push_back(uint8_t((data.size() + 2) >> 8));
        set.push_back(uint8_t(data.size() + 2));
        set.insert(set.end(), data.begin(), data.end());
    }
    // The total covers the header as well. Blocks of 8, 0, 0 and 0 data bytes make 16 + 10 + 2 + 2
    // + 2 = 32, stored as 00 20.
    set[0] = uint8_t(set.size() >> 8);
    set[1] = uint8_t(set.size());
    return set;
}

// Holds a first and a redundant unit that share one instance in the store and are told apart there
// by the prefix of their names, B01 or B02. The helpers fill in the fixture's ids and context, so
// a test states just the unit and the flag it varies.
class Modul0StoreTest : public StoreFixture {
protected:
    void SetUp() override {
        StoreFixture::SetUp();
        primary = std::make_unique<CModul0>();
        redundant = std::make_unique<CModul0>();
        primary->SetTyp(8105);
        primary->GetBkParameter1()->SetBusAddress(12);
        // The ident has to follow SetTyp, because a PROFIBUS type code moves an ident outside its
        // own family to 0x1710. Bit 15 is set, so the value also exercises the signed 16-bit
        // storage.
        primary->GetBkParameter1()->SetDpIdent(0x8101);
        redundant->SetTyp(8105);
        redundant->SetIsRedundant(TRUE);
    }
    // The first write of a unit creates its names and a later one finds them, so tests that need
    // the list path to succeed call this twice. With `omit` 1 the project name stays out of the
    // list.
    HRESULT Write(CModul0& unit, int omit = 0) { return unit.DTMWriteModulInDatabase(nullptr, InstanceId(), Context(), 0, omit); }
    // The prefix has to match the unit: the default serves the first unit, and a reader marked
    // redundant needs "B02".
    HRESULT Read(CModul0& unit, int strict, const char* prefix = "B01") {
        return unit.DTMReadModulFromDatabase(InstanceId(), Context(), prefix, strict);
    }
    HRESULT WriteSet(CModul0& unit) {
        // Start values other than zero, so that a reset would show as well as an advance. The
        // check does not end the helper, and the result of the write still reaches the test.
        IoLength offsets{3, 4};
        const HRESULT hr = unit.DTMWriteCfgDataInDatabase(InstanceId(), &Store(), offsets);
        EXPECT_EQ(offsets, (IoLength{3, 4})) << "the module list advances the offsets";
        return hr;
    }
    // A missing parameter gives an empty vector, just like a stored array without bytes. Tests
    // that mean "absent" therefore ask the store with Has.
    std::vector<uint8_t> StoredSet() const {
        const auto value = Store().Value(Id(), kSet);
        return value ? Bytes(value->parray) : std::vector<uint8_t>{};
    }
    // The names of the calls of one method, each call's names joined by blanks.
    std::vector<std::string> Names(const std::string& method) const {
        std::vector<std::string> out;
        for (const auto& call : Store().Calls().Of(method)) {
            std::string line;
            for (const auto& name : call.names) line += (line.empty() ? "" : " ") + name;
            out.push_back(line);
        }
        return out;
    }

    // Made after the fixture registered FdtModel.
    std::unique_ptr<CModul0> primary;
    std::unique_ptr<CModul0> redundant;
};

// ---- writing -------------------------------------------------------------------------------

TEST_F(Modul0StoreTest, TheFirstWriteCreatesEveryParameterAndTheStationParameterGroup) {
    // The unit first tries all 45 names in one list. The store refuses that list, and the unit
    // then creates the parameters one by one; the records checked below come from this fallback.
    EXPECT_EQ(Write(*primary), S_OK);
    const auto journal = Store().Calls();
    ASSERT_EQ(journal.Count("WriteList"), 1u);
    EXPECT_EQ(journal.Of("WriteList")[0].names.size(), 45u);
    EXPECT_TRUE(FAILED(journal.Of("WriteList")[0].result)) << "the names do not exist yet";

    const auto group = Store().Group(Id(), "B01StationParameter");
    ASSERT_TRUE(group.has_value());
    EXPECT_EQ(group->groupId, 21);
    EXPECT_EQ(group->members,
              (std::vector<std::string>{"B01StationType", "B01PB-DP ID", "FDT_NETWORK_PARTICIPANT_NUMBER"}));
    EXPECT_EQ(ValueText("FDT_NETWORK_PARTICIPANT_NUMBER"), "VT_UI1 12");
    EXPECT_EQ(Rec("FDT_NETWORK_PARTICIPANT_NUMBER")->m_objectType, 21);
    EXPECT_EQ(ValueText("B01StationType"), "VT_I2 0");
    EXPECT_EQ(Rec("B01StationType")->m_objectType, 8);
    EXPECT_EQ(Rec("B01PB-DP ID")->m_objectType, 20);
    EXPECT_EQ(Rec("B01DP-MinTSDR  1.5M")->m_objectType, 11);
    EXPECT_EQ(Rec("B01DP-MinTSDR  3M")->m_objectType, 0x10000);
    EXPECT_EQ(Rec("B01PC-Bus Address")->m_private, VARIANT_FALSE);
    EXPECT_EQ(Rec("B01PC-Baud")->m_private, VARIANT_TRUE);
    EXPECT_EQ(Store().Type(Id(), "B01Screen"), VT_I4);
    EXPECT_EQ(ValueText("B01Runswap Timeout Param"), "VT_I4 20");
    for (const char* name : {"B01PB-DP Mode", "B01Redundancy", "B01Project Name", "B01Backplane Type"}) {
        EXPECT_TRUE(Store().Has(Id(), name)) << name;
    }

    // Later writes go through the list and leave the station parameters alone.
    Store().ClearJournal();
    // Two names hold the bus address, and after creation they part ways: B01FBC1-Bus Address
    // follows to 13, while FDT_NETWORK_PARTICIPANT_NUMBER keeps the 12 of the first write.
    primary->GetBkParameter1()->SetBusAddress(13);
    EXPECT_EQ(Write(*primary), S_OK);
    for (const std::string& name : Names("WriteParameterInfo")) {
        EXPECT_TRUE(name != "FDT_NETWORK_PARTICIPANT_NUMBER" && name != "B01StationType") << name;
    }
    EXPECT_EQ(Store().Calls().Count("DefineGroup"), 0u);
    EXPECT_EQ(ValueText("B01FBC1-Bus Address"), "VT_UI1 13");
    EXPECT_EQ(ValueText("FDT_NETWORK_PARTICIPANT_NUMBER"), "VT_UI1 12");
}

// The first write creates the names, so the journal is cleared and the second one is watched. Its
// list has seven names. The read asks for six of them, leaving out B02FBC1-Bus Address.
TEST_F(Modul0StoreTest, TheRedundantUnitWritesSevenAndReadsSix) {
    ASSERT_EQ(Write(*redundant), S_OK);
    Store().ClearJournal();
    redundant->SetTagNo("CU-B");
    ASSERT_EQ(Write(*redundant), S_OK);
    const auto lists = Store().Calls().Of("WriteList");
    ASSERT_EQ(lists.size(), 1u);
    EXPECT_EQ(Names("WriteList")[0],
              "B02TagNo B02PC-Bus Address B02FBC1-Bus Address B02PC-Baud B02FBC1-Baud "
              "B02PC-Parity B02FBC1-Parity");
    EXPECT_EQ(lists[0].Types(), (std::vector<VARTYPE>{VT_BSTR, VT_UI1, VT_UI1, VT_I2, VT_I2, VT_I2, VT_I2}));
    EXPECT_FALSE(Store().Has(Id(), "B02StationParameter"));
    EXPECT_FALSE(Store().Has(Id(), "B02PB-DP ID"));

    // A separate object does the reading, so "CU-B" can reach it through the store alone and not
    // from the writer's memory.
    CModul0 back;
    back.SetTyp(8105);
    back.SetIsRedundant(TRUE);
    Store().ClearJournal();
    EXPECT_EQ(Read(back, 1, "B02"), S_OK);
    EXPECT_EQ(Names("ReadList"), (std::vector<std::string>{"B02TagNo B02PC-Bus Address B02PC-Baud B02FBC1-Baud "
                                                           "B02PC-Parity B02FBC1-Parity"}));
    EXPECT_EQ(back.GetTagNo(), "CU-B");
    EXPECT_EQ(Store().Calls().Count("LockParameter"), 0u) << "the redundant unit owns no DP slave set";
}

TEST_F(Modul0StoreTest, TheOmitFlagLeavesTheProjectNameAsStored) {
    primary->SetProjectName("Stored");
    ASSERT_EQ(Write(*primary), S_OK);
    primary->SetProjectName("Changed");
    Store().ClearJournal();
    ASSERT_EQ(Write(*primary, 1), S_OK);
    // One name fewer than the 45 of a full list. The unit already holds "Changed" at this point,
    // so finding "Stored" shows that the parameter was not touched.
    EXPECT_EQ(Store().Calls().Of("WriteList").back().names.size(), 44u);
    EXPECT_EQ(ValueText("B01Project Name"), "VT_BSTR \"Stored\"");
}

TEST_F(Modul0StoreTest, OneByOneWritesGoOnButAnswerTheFirstFailure) {
    // Refusing the lists forces the one-by-one path, where two failures are planted. The group is
    // defined before B01PC-Bus Address is written, so its E_OUTOFMEMORY is the answer and the
    // later E_ACCESSDENIED does not replace it.
    Store().FailLists();
    Store().Answer("WriteParameterInfo", "B01PC-Bus Address", 0, E_ACCESSDENIED);
    Store().Answer("DefineGroup", "", 0, E_OUTOFMEMORY);
    EXPECT_EQ(Write(*primary), E_OUTOFMEMORY) << "the group's failure came first";
    EXPECT_TRUE(Store().Has(Id(), "B01FBC1-Parity")) << "the writes went on";
    EXPECT_FALSE(Store().Has(Id(), "B01PC-Bus Address"));
}

// ---- reading -------------------------------------------------------------------------------

TEST_F(Modul0StoreTest, WhatIsWrittenIsReadBack) {
    CModul0 source(TRUE);
    source.SetTyp(8205);
    source.SetTagNo("ZN-1");
    source.SetProjectName("Field");
    // The backplane goes before the slot count, because SetSlotCount looks at the line and the
    // backplane: a Zun unit on backplane 0 stores 10 whatever count is asked for.
    source.SetBackplaneType(0);
    source.SetSlotCount(10);
    source.SetPcBaud(3);
    source.SetBusTimeOut(4000);
    source.GetBkParameter1()->SetDpIdent(0x8101);
    source.GetBkParameter1()->SetDpMode(0xE1);
    source.GetBkParameter1()->SetAddBusCheck(1);
    source.GetBkParameter1()->SetBusAddress(21);
    source.GetDpBusParameter()->SetMinTsdr(9, 77);
    source.SetRunswapTimeoutParam(900);
    ASSERT_EQ(Write(source), S_OK);
    // The first write creates the parameters one by one and the second sends the same values
    // through the list, so both ways of writing lie behind the values read back.
    ASSERT_EQ(Write(source), S_OK);
    ASSERT_EQ(WriteSet(source), S_OK);
    // 0x8101 is 33025, too large for a signed 16-bit value, so VT_I2 shows 33025 - 65536 = -32511.
    // Without the mask in the read the ident would come back negative.
    EXPECT_EQ(ValueText("B01PB-DP ID"), "VT_I2 -32511");
    // The mode and the bus check share one word: 0xE1 is 225 and the check adds 0x100, which gives
    // 256 + 225 = 481. The read has to split them again, as the two getters below show.
    EXPECT_EQ(ValueText("B01PB-DP Mode"), "VT_I2 481");

    CModul0 back(TRUE);
    back.SetTyp(8205);
    Store().ClearJournal();
    EXPECT_EQ(Read(back, 1), S_OK);
    EXPECT_EQ(Store().Calls().Count("ReadList"), 1u);
    // The set is the 35th name of the one list and has no read call of its own. Inserting a name
    // before it shifts this index.
    EXPECT_EQ(Store().Calls().Of("ReadList")[0].names[34], kSet);
    EXPECT_EQ(back.GetTagNo(), "ZN-1");
    EXPECT_EQ(back.GetProjectName(), "Field");
    EXPECT_EQ(back.GetBackplaneType(), 0);
    EXPECT_EQ(back.GetSlotCount(), 10) << "Screen 1 on a Zun backplane 0";
    EXPECT_EQ(back.GetPcBaud(), 3);
    EXPECT_EQ(back.GetBusTimeOut(), 4000);
    EXPECT_EQ(back.GetBkParameter1()->GetDpIdent(), 0x8101) << "masked to 16 bits";
    EXPECT_EQ(back.GetBkParameter1()->GetDpMode(), 0xE1);
    EXPECT_EQ(back.GetBkParameter1()->GetAddBusCheck(), 1);
    EXPECT_EQ(back.GetBkParameter1()->GetBusAddress(), 21);
    EXPECT_EQ(back.GetDpBusParameter()->GetMinTsdr(9), 77);
    EXPECT_EQ(back.GetRunswapTimeoutParam(), 900);
    EXPECT_EQ(back.GetDpSlaveBlock(DpSlaveBlock::Cfg), source.GetDpSlaveBlock(DpSlaveBlock::Cfg));
    EXPECT_TRUE(Store().IsParameterLocked(Id(), kSet));
}

// Odd parity (code 3) of a Modbus coupler and the second unit's address with bit 7 are values a
// real pair has: both units read them back.
TEST_F(Modul0StoreTest, OddParityAndTheSecondUnitsAddressAreReadBack) {
    primary->SetPcBusAddress(125);
    // 0x80 | 125 is 253, which still fits an unsigned byte. Taken as a signed one it would come
    // back as -3.
    redundant->SetPcBusAddress(0x80 | 125);
    for (CModul0* unit : {primary.get(), redundant.get()}) {
        unit->SetPcParity(3);
        unit->GetBkParameter1()->SetParity(3);
        ASSERT_EQ(Write(*unit), S_OK);
    }
    // The first unit's strict read covers the set, so one has to be stored. The redundant unit has
    // no set and needs no such write.
    ASSERT_EQ(WriteSet(*primary), S_OK);
    for (CModul0* unit : {primary.get(), redundant.get()}) {
        SCOPED_TRACE(unit->IsRedundant() ? "second unit" : "first unit");
        CModul0 back;
        back.SetTyp(8105);
        back.SetIsRedundant(unit->IsRedundant());
        EXPECT_EQ(Read(back, 1, unit->IsRedundant() ? "B02" : "B01"), S_OK);
        EXPECT_EQ(back.GetPcBusAddress(), unit->GetPcBusAddress());
        EXPECT_EQ(back.GetPcParity(), 3);
        EXPECT_EQ(back.GetBkParameter1()->GetParity(), 3);
    }
}

TEST_F(Modul0StoreTest, AStrictReadEndsAtAValueOfAnotherTypeALooseOnePassesOver) {
    ASSERT_EQ(Write(*primary), S_OK);
    // A SHORT makes the variant VT_I2, where the unit expects a byte. The lists are refused as
    // well, so that the journal shows name by name how far each read gets.
    Put("B01PC-Bus Address", _variant_t(SHORT(5)));
    Store().FailLists();
    for (int strict : {1, 0}) {
        SCOPED_TRACE(strict);
        Store().ClearJournal();
        CModul0 back;
        back.SetTyp(8105);
        // The strict read stops quietly after the second name and answers S_OK. The loose read
        // goes on through the rest and reports E_INVALIDARG. In both cases the address keeps its
        // default of 1.
        EXPECT_EQ(Read(back, strict), strict ? S_OK : E_INVALIDARG);
        const auto reads = Names("ReadParameterInfo");
        ASSERT_GE(reads.size(), 2u);
        EXPECT_EQ(reads[1], "B01PC-Bus Address");
        EXPECT_EQ(reads.size() == 2, strict == 1) << "strict: nothing after the bad type";
        EXPECT_EQ(back.GetPcBusAddress(), 1);
    }
}

TEST_F(Modul0StoreTest, MissingParametersOfOlderInstanceDataAreCreated) {
    ASSERT_EQ(Write(*primary), S_OK);
    for (const char* name : {"B01DP-Diag", "B01Runswap Timeout Output", "B01Min FW revision"}) {
        // Takes the parameter out of a copy of the instance data and puts the copy back, which
        // gives the state of an instance stored before the name existed, without using the unit's
        // own deletion.
        Store().Restore(Id(), [&] {
            auto data = Store().Snapshot(Id());
            data.parameters.erase(name);
            return data;
        }());
    }
    Store().FailLists();
    // The strict read has to come first. It adds B01DP-Diag and then fails on the next missing
    // name, whereas the loose read adds the remaining ones too and would leave nothing to tell the
    // two apart.
    CModul0 strict;
    strict.SetTyp(8105);
    EXPECT_EQ(Read(strict, 1), FDT_E_INVALID_NAME) << "a strict read creates DP-Diag only";
    EXPECT_TRUE(Store().Has(Id(), "B01DP-Diag"));
    EXPECT_FALSE(Store().Has(Id(), "B01Runswap Timeout Output"));

    CModul0 loose;
    loose.SetTyp(8105);
    Read(loose, 0);
    // A parameter created by a read gets the unit's default, here the 10 of a new CModul0, and not
    // a value from the store.
    EXPECT_EQ(ValueText("B01Runswap Timeout Output"), "VT_I4 10");
    EXPECT_EQ(ValueText("B01Min FW revision"), "VT_I2 0");
    EXPECT_EQ(Rec("B01DP-Diag")->m_private, VARIANT_TRUE);
}

TEST_F(Modul0StoreTest, DeletionRemovesTheComUnitsParametersAndItsGroupByName) {
    ASSERT_EQ(Write(*primary), S_OK);
    ASSERT_EQ(WriteSet(*primary), S_OK);
    Store().ClearJournal();
    EXPECT_EQ(primary->DTMDeleteModulFromDatabase(InstanceId(), Context(), 0), S_OK)
        << "App.-Modes, never written, is no failure";
    EXPECT_EQ(Names("DeleteGroup"), (std::vector<std::string>{"B01StationParameter"}));
    EXPECT_FALSE(Store().Group(Id(), "B01StationParameter").has_value());
    for (const char* gone : {"B01TagNo", "B01StationType", "B01Backplane Type", "B01PC-Parity", "B01DP-MinTSDR  IEC"}) {
        EXPECT_FALSE(Store().Has(Id(), gone)) << gone;
    }
    // These survive because the unit's deletion covers just its own list of names. The participant
    // number stays even though the group it belonged to is gone.
    for (const char* kept : {"FDT_NETWORK_PARTICIPANT_NUMBER", kSet, "B01DP-Diag", "B01Runswap Timeout Param"}) {
        EXPECT_TRUE(Store().Has(Id(), kept)) << kept;
    }
}

// One protected parameter must not stop the rest: B01Cable stays, B01FBC1-Parity is still removed,
// and the caller learns of the refusal from the result.
TEST_F(Modul0StoreTest, AFailedDeletionIsAnsweredAndTheOthersGoOn) {
    ASSERT_EQ(Write(*primary), S_OK);
    Store().SetProtected(Id(), "B01Cable", true);
    EXPECT_EQ(primary->DTMDeleteModulFromDatabase(InstanceId(), Context(), 0), FDT_E_DATA_PROTECTED);
    EXPECT_TRUE(Store().Has(Id(), "B01Cable"));
    EXPECT_FALSE(Store().Has(Id(), "B01FBC1-Parity"));
}

// A comm unit whose deletion the store refuses part-way is written back whole: its group, the
// parameters deleted before and after the refusal, for the primary and the redundant unit.
TEST_F(Modul0StoreTest, ARefusedDeletionWritesTheCommUnitBack) {
    struct Case {
        bool redundantUnit;
        const char* refused;
    };
    for (const Case& c : {Case{false, "B01Cable"}, Case{false, "B01TagNo"}, Case{true, "B02Active"}}) {
        SCOPED_TRACE(c.refused);
        CModul0& unit = c.redundantUnit ? *redundant : *primary;
        ASSERT_EQ(Write(unit), S_OK);
        // Taken after the write and before the refusal is planted, so it is exactly the state that
        // the write-back has to restore.
        const auto written = Store().Snapshot(Id());
        Store().Answer("DeleteParameter", c.refused, 1, FDT_E_DATA_LOCKED);
        EXPECT_EQ(unit.DTMDeleteModulOrWriteBack(InstanceId(), Context()), FDT_E_DATA_LOCKED);
        EXPECT_EQ(qz::testing::Differences(written, Store().Snapshot(Id())), std::vector<std::string>{});
        // Drops the planted refusal so that it cannot reach the next round, which begins with a
        // write to the same instance.
        Store().ClearAnswers();
    }
    EXPECT_TRUE(Store().Group(Id(), "B01StationParameter").has_value());
}

// ---- Runswap group, single parameters, I/O length ------------------------------------------

TEST_F(Modul0StoreTest, TheRunswapGroupTakesItsIdFromTheSetting) {
    // The second round runs over the group left by the first, so it also shows that an existing
    // group takes the new id, 9 in place of 7. The id follows the group value, while
    // FDT_RUNSWAP_SUPPORTED follows the switch: -1 is TRUE in a VT_I2, 0 is FALSE.
    for (BOOL enabled : {TRUE, FALSE}) {
        app.SetRunswapEnabled(enabled);
        app.SetRunswapGroupValue(enabled ? 7 : 9);
        EXPECT_EQ(primary->DTMWriteRunswapInDatabase(InstanceId(), &Store()), S_OK);
        const auto group = Store().Group(Id(), "FDT_RUNSWAP");
        ASSERT_TRUE(group.has_value());
        EXPECT_EQ(group->groupId, enabled ? 7 : 9);
        EXPECT_EQ(group->members, (std::vector<std::string>{"FDT_RUNSWAP_SUPPORTED", "FDT_RUNSWAP_DPV1",
                                                            "FDT_RUNSWAP_DELTA", "FDT_RUNSWAP_OFFSET"}));
        EXPECT_EQ(ValueText("FDT_RUNSWAP_SUPPORTED"), enabled ? "VT_I2 -1" : "VT_I2 0");
    }
    // Read after the round with Runswap disabled: this flag stays TRUE and does not follow the
    // switch.
    EXPECT_EQ(ValueText("FDT_RUNSWAP_DPV1"), "VT_I2 -1");
    EXPECT_EQ(Rec("FDT_RUNSWAP_OFFSET")->m_dataType, 22);
    EXPECT_EQ(Rec("FDT_RUNSWAP_DELTA")->m_dataType, 11);
    EXPECT_EQ(Rec("FDT_RUNSWAP_DELTA")->m_objectType, 45);
    EXPECT_EQ(Rec("FDT_RUNSWAP_DELTA")->m_private, VARIANT_TRUE);

    Store().Answer("WriteParameterInfo", "FDT_RUNSWAP_DPV1", 0, E_ACCESSDENIED);
    EXPECT_EQ(primary->DTMWriteRunswapInDatabase(InstanceId(), &Store()), E_ACCESSDENIED);
}

TEST_F(Modul0StoreTest, SingleParametersByStringId) {
    primary->GetBkParameter1()->SetDpDiag(3);
    EXPECT_EQ(primary->DTMWriteParameterInDatabase(InstanceId(), Context(), 1, 63720), S_OK);
    EXPECT_EQ(ValueText("B01DP-Diag"), "VT_I2 3");
    // With 1 as the third argument the parameter is created. The later call with 0 finds it there
    // and goes through a single WriteParameter, changing 44 to 45.
    primary->SetRunswapTimeoutOutput(44);
    EXPECT_EQ(primary->DTMWriteParameterInDatabase(InstanceId(), Context(), 1, 63700), S_OK);
    primary->SetRunswapTimeoutOutput(45);
    Store().ClearJournal();
    EXPECT_EQ(primary->DTMWriteParameterInDatabase(InstanceId(), Context(), 0, 63700), S_OK);
    EXPECT_EQ(Store().Calls().Count("WriteParameter"), 1u);
    EXPECT_EQ(ValueText("B01Runswap Timeout Output"), "VT_I4 45");
    // Ids without a single-parameter write are answered with E_INVALIDARG, whether they look like
    // a string id (63210) or not (1).
    EXPECT_EQ(primary->DTMWriteParameterInDatabase(InstanceId(), Context(), 1, 63210), E_INVALIDARG);
    EXPECT_EQ(primary->DTMWriteParameterInDatabase(InstanceId(), Context(), 1, 1), E_INVALIDARG);
}

struct IoCase {
    WORD typ;
    BOOL redundant;
    BYTE dpMode;
    IoLength io;
};

TEST_F(Modul0StoreTest, IoLengthByBusAndDpMode) {
    // On the 8105 the two low mode bits add up: bit 1 gives {2, 2}, bit 0 gives {6, 0}, and 0xE3
    // with both gives {8, 2}. The redundant unit counts nothing, and the two MODBUS types have {2,
    // 2} whatever the mode says.
    const IoCase cases[] = {
        {8105, FALSE, 0xE0, {0, 0}},
        {8105, FALSE, 0xE2, {2, 2}},
        {8105, FALSE, 0xE1, {6, 0}},
        {8105, FALSE, 0xE3, {8, 2}},
        {8105, TRUE, 0xE3, {0, 0}},
        {8107, FALSE, 0xE0, {2, 2}},
        {8211, FALSE, 0xE3, {2, 2}},
    };
    for (const IoCase& c : cases) {
        CModul0 unit;
        unit.SetTyp(c.typ);
        unit.SetIsRedundant(c.redundant);
        unit.GetBkParameter1()->SetDpMode(c.dpMode);
        EXPECT_EQ(unit.GetIoLength(), c.io) << c.typ << " " << std::hex << int(c.dpMode);
    }
}

// ---- DP slave parameter set ----------------------------------------------------------------

TEST_F(Modul0StoreTest, ANewSetHas32PlusNBytes) {
    const BYTE cfg[] = {0xC0, 0x01, 0x01};
    primary->GetBkParameter1()->SetBufferData(cfg, 3);
    EXPECT_EQ(WriteSet(*primary), S_OK);
    // With N = 3 configuration bytes the set is 16 + 10 + 5 + 2 + 2 = 35 bytes, so the total reads
    // 00 23. The Prm block is 8 zero bytes behind its length word.
    EXPECT_EQ(qz::testing::HexBytes(StoredSet()),
              "00 23 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
              "00 0A 00 00 00 00 00 00 00 00 "
              "00 05 C0 01 01 "
              "00 02 00 02");
    const auto record = Rec(kSet);
    EXPECT_EQ(record->m_mandatory, VARIANT_TRUE);
    EXPECT_EQ(record->m_locked, VARIANT_TRUE);
    EXPECT_EQ(record->m_private, VARIANT_FALSE);
    EXPECT_EQ(record->m_objectType, 47);

    // Without configuration bytes the Cfg block still holds one.
    primary->GetBkParameter1()->SetBufferData(nullptr, 0);
    EXPECT_EQ(WriteSet(*primary), S_OK);
    const std::vector<uint8_t> set = StoredSet();
    ASSERT_EQ(set.size(), 33u);
    // The Cfg block starts at 16 + 10 = 26. Its length 3 covers the word and one zero byte, which
    // brings the set to 33 bytes.
    EXPECT_EQ(std::vector<uint8_t>(set.begin() + 26, set.begin() + 29), (std::vector<uint8_t>{0x00, 0x03, 0x00}));
}

TEST_F(Modul0StoreTest, HeaderBytesOfAStoredSetComeBackUnchanged) {
    // The fill 0x5A and the Prm bytes 9 differ from the zeros of a new set, so a write that
    // rebuilt these parts would show.
    const std::vector<uint8_t> set = MakeSet({{9, 9, 9, 9, 9, 9, 9, 9}, {}, {}, {}}, 0x5A);
    Store().PutRecord(Id(), ParameterRecord::Of(kSet, ByteArrayValue(set)));
    ASSERT_EQ(Write(*primary), S_OK);
    ASSERT_EQ(Write(*primary), S_OK);
    Store().PutRecord(Id(), ParameterRecord::Of(kSet, ByteArrayValue(set)));
    ASSERT_EQ(Read(*primary, 1), S_OK);
    ASSERT_EQ(WriteSet(*primary), S_OK);
    const auto written = StoredSet();
    ASSERT_EQ(written.size(), 33u) << "the Cfg block rebuilt with one byte";
    // The comparison leaves out bytes 0 and 1, since the total grows from 32 to 33 with the
    // rebuilt Cfg block. Bytes 2 to 25 are the rest of the header and the whole Prm block.
    EXPECT_EQ(std::vector<uint8_t>(written.begin() + 2, written.begin() + 26),
              std::vector<uint8_t>(set.begin() + 2, set.begin() + 26));
}

// Starts each test with all parameters stored and a 31-byte set (16 + 8 + 3 + 2 + 2) whose Prm
// block is two bytes short of the 10 that the unit wants. What the read does with it depends on
// the application setting and on the protection.
class Modul0ShortPrmTest : public Modul0StoreTest {
protected:
    // A set whose Prm block has 8 bytes and whose Cfg block holds 0x42.
    const std::vector<uint8_t> shortSet = MakeSet({{1, 2, 3, 4, 5, 6}, {0x42}, {}, {}});
    void SetUp() override {
        Modul0StoreTest::SetUp();
        ASSERT_EQ(Write(*primary), S_OK);
        ASSERT_EQ(Write(*primary), S_OK);
        Store().PutRecord(Id(), ParameterRecord::Of(kSet, ByteArrayValue(shortSet)));
        Store().ClearJournal();
    }
};

// Two zero bytes behind 01 to 06 raise the Prm length from 8 to 10 and the total from 31 to 33 (00
// 21). The Cfg byte 42 moves back by two but keeps its value.
TEST_F(Modul0ShortPrmTest, IsPaddedAndWrittenBackUnderRunswap) {
    app.SetFdtApplication(0x20000);
    EXPECT_EQ(Read(*primary, 1), S_OK);
    EXPECT_EQ(qz::testing::HexBytes(StoredSet()),
              "00 21 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 0A 01 02 03 04 05 06 00 00 00 03 42 00 02 00 02");
    EXPECT_TRUE(Store().IsParameterLocked(Id(), kSet));
    EXPECT_FALSE(primary->IsKeepCfgData());
}

// Without the application value set in the test above, the read leaves the store alone: the 31
// bytes stay there while the block in memory already has 10.
TEST_F(Modul0ShortPrmTest, IsPaddedInMemoryOnlyOutsideRunswap) {
    EXPECT_EQ(Read(*primary, 1), S_OK);
    EXPECT_EQ(StoredSet(), shortSet);
    EXPECT_EQ(primary->GetDpSlaveBlock(DpSlaveBlock::Param).size(), 10u);
}

// Padding needs a write-back, and the protection refuses it. The read passes that failure on and
// marks the data locked, which makes the later WriteSet fail with E_FAIL.
TEST_F(Modul0ShortPrmTest, ProtectedItAnswersDataProtected) {
    app.SetFdtApplication(0x20000);
    Store().SetProtected(Id(), kSet, true);
    EXPECT_EQ(Read(*primary, 1), FDT_E_DATA_PROTECTED);
    EXPECT_EQ(StoredSet(), shortSet);
    EXPECT_NE(primary->GetDataLocked(), 0);
    EXPECT_EQ(WriteSet(*primary), E_FAIL) << "locked data are never written";
}

struct CorruptCase {
    const char* what;
    std::vector<uint8_t> set;
    const char* trace;
};

TEST_F(Modul0StoreTest, CorruptSetsAreRefusedAndTheNextWriteAsks) {
    // A well-formed set of 32 bytes to damage: the total is at 0 and 1, the Prm length at 16 and
    // 17, the Cfg length at 26 and 27. `with` changes one byte of a copy, so the cases do not
    // affect each other.
    const std::vector<uint8_t> good = MakeSet({{0, 0, 0, 0, 0, 0, 0, 0}, {}, {}, {}});
    auto with = [&](size_t at, uint8_t value) {
        std::vector<uint8_t> set = good;
        set[at] = value;
        return set;
    };
    // The expected traces show the order of the checks: the bare array size, then the total
    // against the size, then the block lengths. A walk that stops at a bad length leaves the later
    // ones at 0, as with Cfg=1 followed by AddTab=0 and User=0.
    const CorruptCase cases[] = {
        {"A: two bytes", {0x00, 0x02}, "CModul0::DTMSetSlaveBusPrm Array=2 \r\n"},
        {"B: total differs", with(1, 0x21), "CModul0::DTMSetSlaveBusPrm Gesamt=33 Array=32 \r\n"},
        {"C: blocks do not add up", [&] {
             // Total and array size agree at 34 here, so the second check passes. The blocks reach
             // just 16 + 10 + 2 + 2 + 2 = 32, and the two bytes left over make the set corrupt.
             std::vector<uint8_t> set = with(1, 0x22);
             set.insert(set.end(), {0, 0});
             return set;
         }(),
         "CModul0::DTMSetSlaveBusPrm Gesamt=34 Param=10 Cfg=2 AddTab=2 User=2\r\n"},
        {"C: block length 1", with(27, 0x01), "CModul0::DTMSetSlaveBusPrm Gesamt=32 Param=10 Cfg=1 AddTab=0 User=0\r\n"},
        {"C: Prm past the end", with(17, 0x40), "CModul0::DTMSetSlaveBusPrm Gesamt=32 Param=64 Cfg=0 AddTab=0 User=0\r\n"},
        {"C: Cfg of length 0", with(27, 0x00), "CModul0::DTMSetSlaveBusPrm Gesamt=32 Param=10 Cfg=0 AddTab=0 User=0\r\n"},
        {"C: too short for a block", {0x00, 0x10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "CModul0::DTMSetSlaveBusPrm Gesamt=16 Param=0 Cfg=0 AddTab=0 User=0\r\n"},
    };
    for (const CorruptCase& c : cases) {
        SCOPED_TRACE(c.what);
        CModul0 unit;
        unit.SetTyp(8105);
        ASSERT_EQ(WriteSet(unit), S_OK);  // blocks present before the split
        // Removes what the write above may have traced, so that the first line found later belongs
        // to the split.
        traces.lines.clear();
        qz::testing::SafeArrayPtr array(qz::testing::NewByteArray(c.set));
        boxes.Answer(IDOK);
        try {
            unit.DTMSetSlaveBusPrm(array.get());
            ADD_FAILURE() << "no exception";
        } catch (const _com_error& e) {
            EXPECT_EQ(e.Error(), CModul0::kDpSetCorrupt);
        }
        EXPECT_EQ(boxes.Last().text,
                  "An Error occurs during reading FDT_BUS_MASTER_CONFIGURATION_PART parameter.\n"
                  "The array size was corrupted. Please correct the data first.");
        const auto lines = TraceAt(5);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines[0], c.trace);
        // A refused set must leave no half-filled state: all five blocks are empty, and the mark
        // checked below is what makes the next write ask first.
        for (DpSlaveBlock b : {DpSlaveBlock::Header, DpSlaveBlock::Param, DpSlaveBlock::Cfg, DpSlaveBlock::AddTab,
                               DpSlaveBlock::User}) {
            EXPECT_TRUE(unit.GetDpSlaveBlock(b).empty());
        }
        EXPECT_TRUE(unit.IsDpSetUnreadable());
    }
}

TEST_F(Modul0StoreTest, ACorruptStoredSetIsReplacedOnlyWhenTheUserAgrees) {
    ASSERT_EQ(Write(*primary), S_OK);
    ASSERT_EQ(Write(*primary), S_OK);
    // The total says 9 but the array has 5 bytes, so the read refuses the set and shows the first
    // message box.
    const std::vector<uint8_t> corrupt = {0x00, 0x09, 1, 2, 3};
    Store().PutRecord(Id(), ParameterRecord::Of(kSet, ByteArrayValue(corrupt)));
    boxes.Answer(IDOK);
    EXPECT_EQ(Read(*primary, 1), CModul0::kDpSetCorrupt);

    // After a No the stored bytes stay and the unit remains marked, so the next write asks again.
    // After the Yes it writes without asking, which makes three boxes in all: one from the read
    // and two questions.
    boxes.Answer(IDNO);
    EXPECT_EQ(WriteSet(*primary), CModul0::kDpSetCorrupt);
    EXPECT_EQ(boxes.Last().type & MB_TYPEMASK, UINT(MB_YESNO));
    EXPECT_EQ(StoredSet(), corrupt);

    boxes.Answer(IDYES);
    EXPECT_EQ(WriteSet(*primary), S_OK);
    EXPECT_EQ(StoredSet().size(), 33u);
    EXPECT_EQ(WriteSet(*primary), S_OK) << "asked once";
    EXPECT_EQ(boxes.Count(), 3u);
}

TEST_F(Modul0StoreTest, ARefusedRewritePutsTheStoredSetBack) {
    const std::vector<uint8_t> stored = MakeSet({{1, 1, 1, 1, 1, 1, 1, 1}, {}, {}, {}}, 7);
    Store().PutRecord(Id(), ParameterRecord::Of(kSet, ByteArrayValue(stored)));
    // The third argument picks the call: the first write is refused, so the unit deletes the set
    // and tries again. That try fails too, and a third write puts the old bytes back. The answer
    // is the second failure, not the first.
    Store().Answer("WriteParameterInfo", kSet, 1, E_ACCESSDENIED);
    Store().Answer("WriteParameterInfo", kSet, 2, E_OUTOFMEMORY);
    EXPECT_EQ(WriteSet(*primary), E_OUTOFMEMORY);
    EXPECT_EQ(Names("DeleteParameter"), (std::vector<std::string>{kSet}));
    EXPECT_EQ(StoredSet(), stored);

    // A rewrite that works replaces it.
    Store().ClearAnswers();
    // This time just the first write is refused. The retry after the deletion succeeds, and 33
    // bytes in place of the stored 32 show that the new set is there.
    Store().Answer("WriteParameterInfo", kSet, 1, E_ACCESSDENIED);
    EXPECT_EQ(WriteSet(*primary), S_OK);
    EXPECT_EQ(StoredSet().size(), 33u);
}

TEST_F(Modul0StoreTest, ARefusedLockMarksTheDataLocked) {
    ASSERT_EQ(Write(*primary), S_OK);
    ASSERT_EQ(Write(*primary), S_OK);
    ASSERT_EQ(WriteSet(*primary), S_OK);
    // The set itself is readable, but the unit may not go on with a set it cannot lock: the read
    // passes the refusal on, and a later write is turned down before it changes anything.
    Store().Answer("LockParameter", kSet, 0, FDT_E_DATA_LOCKED);
    EXPECT_EQ(Read(*primary, 1), FDT_E_DATA_LOCKED);
    EXPECT_NE(primary->GetDataLocked(), 0);
    EXPECT_EQ(WriteSet(*primary), E_FAIL);
}

TEST_F(Modul0StoreTest, TheRedundantUnitHasNoSet) {
    IoLength offsets;
    // The redundant unit answers E_NOTIMPL, so a caller that writes both units has to expect this
    // result and not take it for a store error.
    EXPECT_EQ(redundant->DTMWriteCfgDataInDatabase(InstanceId(), &Store(), offsets), E_NOTIMPL);
    EXPECT_FALSE(Store().Has(Id(), kSet));
}

}  // namespace
}  // namespace storetest
