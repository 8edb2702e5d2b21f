// CModul and the frame's instance-data store, against the test frame: the naming scheme, the
// single and list access with their protection and failure rules, the common parameters of a
// module written and read back, emptying a slot, and the single-parameter writers.

#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "model/ModulStringIds.h"
#include "model/tests/ModulStoreTestSupport.h"

namespace {

using qz::testing::ParameterRecord;
using qz::testing::VariantText;
using storetest::CStoreModul;
using storetest::StoreFixture;
namespace ids = model::ids;

// Passed where a name takes no number, so that a real number, including 0, can be told apart from
// an absent one.
constexpr int kNo = CModul::kNoNumber;

// Adds nothing to the shared fixture and just gives these tests a suite name of their own.
class ModulStoreTest : public StoreFixture {};

// ---- names ---------------------------------------------------------------------------------

struct NameCase {
    int slot;
    BOOL redundant;
    UINT id;
    // Holds kStationWideName to leave out the slot prefix, or 0 to keep it.
    int flags;
    int first;
    int second;
    const char* name;
};

// Slots become a two-digit prefix, so 7 gives "M07". Slot 0 has its own form: "B01", or "B02" when
// redundant. The numbers fill the placeholders in order: 2 and 3 turn the AI group into
// "M04_AI_2_HART_NV3". A station-wide name keeps its numbers and loses the prefix, as in "Ch_2".
const NameCase kNames[] = {
    {7, FALSE, ids::kKeyTagNo, 0, kNo, kNo, "M07TagNo"},
    {12, FALSE, ids::kKeySlot, 0, kNo, kNo, "M12Slot"},
    {48, FALSE, ids::kKeyRunswapParam, 0, kNo, kNo, "M48Runswap Param"},
    {0, FALSE, ids::kKeySlot, 0, kNo, kNo, "B01Slot"},
    {0, TRUE, ids::kKeySlot, 0, kNo, kNo, "B02Slot"},
    {5, FALSE, ids::kFdtChN, 0, 2, kNo, "M05Ch_2"},
    {5, FALSE, ids::kFdtChN, CModul::kStationWideName, 2, kNo, "Ch_2"},
    {5, FALSE, ids::kFdtChN, 0, kNo, 3, "M05Ch_%1"},  // first number unused: the plain text
    {4, FALSE, ids::kGroupAiHartNv, 0, 2, 3, "M04_AI_2_HART_NV3"},
    {3, FALSE, ids::kGroupDi, 0, 1, kNo, "M03_DI_1"},
    {9, FALSE, ids::kFdtBusMasterConfigurationPart, CModul::kStationWideName, kNo, kNo,
     "FDT_BUS_MASTER_CONFIGURATION_PART"},
    {9, FALSE, ids::kFdtCfgData, 0, kNo, kNo, "M09CfgData"},
};

TEST_F(ModulStoreTest, NamesAndPrefixes) {
    for (const NameCase& c : kNames) {
        SCOPED_TRACE(c.name);
        // A new module for each case keeps the slot and the redundancy flag of one row from
        // reaching the next.
        CStoreModul m;
        m.SetSlot(c.slot);
        m.SetIsRedundant(c.redundant);
        EXPECT_EQ(m.BuildParameterName(c.id, c.flags, c.first, c.second), c.name);
        // DTMRead asks the store for exactly that name.
        Store().ClearJournal();
        // Nothing was put into the store, so the read must fail. The journal still records the
        // requested name, which proves that DTMRead and BuildParameterName agree.
        EXPECT_EQ(m.DTMRead(InstanceId(), Context(), c.id, 0, c.flags, c.first, c.second), FDT_E_INVALID_NAME);
        EXPECT_EQ(StoreCalls(), std::vector<std::string>{std::string("ReadParameterInfo ") + c.name});
    }
    CStoreModul m;
    m.SetSlot(7);
    EXPECT_EQ(m.GetParameterPrefix(), "M07");
    m.SetSlot(0);
    EXPECT_EQ(m.GetParameterPrefix(), "B01");
}

TEST_F(ModulStoreTest, DeleteParameterOrGroup) {
    CStoreModul m;
    m.SetSlot(3);
    Put("M03TagNo", _variant_t("T"));
    Put("FDT_RUNSWAP_DELTA", _variant_t(SHORT(0)));
    // The last value selects what is deleted: 1 means a parameter, 2 a group. The station-wide
    // flag is combined with it by OR, as in the next call.
    EXPECT_EQ(m.DTMDelete(Context(), InstanceId(), ids::kKeyTagNo, 1), S_OK);
    EXPECT_EQ(m.DTMDelete(Context(), InstanceId(), ids::kFdtRunswapDelta, CModul::kStationWideName | 1), S_OK);
    // Kind 2: the group name ends in "_GR"; the store's refusal is the answer.
    EXPECT_EQ(m.DTMDelete(Context(), InstanceId(), ids::kGroupDi, 2, 1), FDT_E_DATA_NO_GROUP);
    // The refused group deletion is in the journal as well, so the name with its number and the
    // "_GR" ending can be checked although no such group exists.
    EXPECT_EQ(StoreCalls(), (std::vector<std::string>{"DeleteParameter M03TagNo", "DeleteParameter FDT_RUNSWAP_DELTA",
                                                      "DeleteGroup M03_DI_1_GR"}));
    EXPECT_FALSE(Store().Has(Id(), "M03TagNo"));
    EXPECT_FALSE(Store().Has(Id(), "FDT_RUNSWAP_DELTA"));
}

// ---- single read and write -----------------------------------------------------------------

TEST_F(ModulStoreTest, ReadTakesACopyOfTheRecordAndMarksProtection) {
    CStoreModul m;
    m.SetSlot(3);
    ParameterRecord stored = ParameterRecord::Of("M03TagNo", _variant_t("TAG-3"));
    // Index, object type and the private flag get distinctive values, so the comparison of whole
    // records would reveal a property that the read fails to carry over.
    stored.m_index = 12;
    stored.m_objectType = 0x10000;
    stored.m_private = VARIANT_TRUE;
    Store().PutRecord(Id(), stored);

    ASSERT_EQ(m.DTMRead(InstanceId(), Context(), ids::kKeyTagNo), S_OK);
    ParameterRecord read;
    ASSERT_EQ(ParameterRecord::From(m.GetParameterObject(), read), S_OK);
    EXPECT_EQ(read, stored) << read.Text();
    EXPECT_EQ(m.GetDataLocked(), 0);

    // A protected record marks the module's data locked, unless the check is off.
    Store().SetProtected(Id(), "M03TagNo", true);
    // The trailing 1 switches the protection check off. This read has to come before the checked
    // one: once the lock mark is set, a result of 0 could no longer be shown.
    ASSERT_EQ(m.DTMRead(InstanceId(), Context(), ids::kKeyTagNo, 1), S_OK);
    EXPECT_EQ(m.GetDataLocked(), 0);
    ASSERT_EQ(m.DTMRead(InstanceId(), Context(), ids::kKeyTagNo), S_OK);
    EXPECT_EQ(m.GetDataLocked(), CModul::kDataProtected);
    // The -1 is VARIANT_TRUE printed as a signed number.
    EXPECT_EQ(TraceAt(5).back(), "CModul::DTMRead: Slot = 3 ,Protected = -1\r\n");
}

// One parameter object serves successive reads. A successful read fills it first, so that the
// failing read has an old value to clear.
TEST_F(ModulStoreTest, FailedReadLeavesNoStaleValue) {
    CStoreModul m;
    m.SetSlot(3);
    Put("M03TagNo", _variant_t("TAG-3"));
    ASSERT_EQ(m.DTMRead(InstanceId(), Context(), ids::kKeyTagNo), S_OK);
    ASSERT_EQ(VariantText(m.GetParameterObject()->Getm_value()), "VT_BSTR \"TAG-3\"");

    EXPECT_EQ(m.DTMRead(InstanceId(), Context(), ids::kKeyRemark), FDT_E_INVALID_NAME);
    IFdtParameter* p = m.GetParameterObject();
    EXPECT_EQ(p->Getm_value().vt, VT_EMPTY);
    // The object keeps the name that was asked for, while value and index are back to empty and 0.
    // A caller must go by the return code and not by the name.
    EXPECT_EQ(p->Getm_name().Utf8(), "M03Remark");
    EXPECT_EQ(p->Getm_index(), 0);
    EXPECT_EQ(TraceAt(5).back(), "!!DTMRead raw_ReadParameterInfo: Slot = 3 ,Parametername = M03Remark\r\n");
}

// Puts name, value and index into the module's parameter object as a family writer does.
void Describe(CModul& m, const char* name, const _variant_t& value, LONG index) {
    // Resetting first matters because the object is reused: properties not set here would
    // otherwise keep what an earlier read or write left in them.
    m.ResetParameterObject();
    m.GetParameterObject()->Putm_name(_bstr_t(name));
    m.GetParameterObject()->Putm_value(value);
    m.GetParameterObject()->Putm_index(index);
}

// A refused full write runs in three steps: write the new record, read the stored one, then write
// that one back with only its index changed. Even when the last step succeeds, the caller gets the
// refusal, since the new value was not stored.
TEST_F(ModulStoreTest, ProtectedFullWriteIsReportedAndRewritesOnlyTheIndex) {
    CStoreModul m;
    m.SetSlot(3);
    ParameterRecord stored = ParameterRecord::Of("M03Remark", _variant_t("old"));
    stored.m_index = 4;
    Store().PutRecord(Id(), stored);
    // The frame refuses the first full write only.
    Store().Answer("WriteParameterInfo", "M03Remark", 1, FDT_E_DATA_PROTECTED);

    Describe(m, "M03Remark", _variant_t("new"), 9);
    // The last argument chooses the form: 0 writes the full record, 1 the value only.
    EXPECT_EQ(m.DTMWrite(InstanceId(), Context(), 0), FDT_E_DATA_PROTECTED);
    EXPECT_EQ(ValueText("M03Remark"), "VT_BSTR \"old\"");
    // The index went from the stored 4 to the requested 9, while the value stayed "old".
    EXPECT_EQ(Rec("M03Remark")->m_index, 9);
    EXPECT_EQ(StoreCalls(), (std::vector<std::string>{"WriteParameterInfo M03Remark", "ReadParameterInfo M03Remark",
                                                      "WriteParameterInfo M03Remark"}));
    EXPECT_EQ(TraceAt(5).front(), "!!WriteParameterInfo: Slot = 3 ,Parametername = M03Remark, hr = 80043003\r\n");

    // A store that protects the name for good refuses the rewrite as well: nothing changes.
    Store().ClearAnswers();
    Store().SetProtected(Id(), "M03Remark", true);
    Describe(m, "M03Remark", _variant_t("newer"), 11);
    EXPECT_EQ(m.DTMWrite(InstanceId(), Context(), 0), FDT_E_DATA_PROTECTED);
    EXPECT_EQ(ValueText("M03Remark"), "VT_BSTR \"old\"");
    // Index 11 was asked for and 9 is still there, so the second attempt was refused together with
    // the first.
    EXPECT_EQ(Rec("M03Remark")->m_index, 9);

    // A value-only write of a protected name reports the refusal too.
    EXPECT_EQ(m.DTMWrite(InstanceId(), Context(), 1), FDT_E_DATA_PROTECTED);
    EXPECT_EQ(ValueText("M03Remark"), "VT_BSTR \"old\"");
}

TEST_F(ModulStoreTest, ProtectedWriteWhoseRereadFailsAnswersTheRead) {
    CStoreModul m;
    m.SetSlot(3);
    Put("M03Remark", _variant_t("old"));
    // Both answers are limited to one use by the 1: the write is refused, and then the read of the
    // stored record fails.
    Store().Answer("WriteParameterInfo", "M03Remark", 1, FDT_E_DATA_PROTECTED);
    Store().Answer("ReadParameterInfo", "M03Remark", 1, FDT_E_DATA_FAIL);
    Describe(m, "M03Remark", _variant_t("new"), 9);
    // The failure of the read replaces the original refusal as the return value, so
    // FDT_E_DATA_PROTECTED is not seen by the caller here.
    EXPECT_EQ(m.DTMWrite(InstanceId(), Context(), 0), FDT_E_DATA_FAIL);
    EXPECT_EQ(TraceAt(5).back(), "!!DTMRead Write: ReadParameterInfo: Slot = 3 ,Parametername = M03Remark\r\n");
    // The first write and the read are the only calls. Without the stored record there is nothing
    // to write back.
    EXPECT_EQ(StoreCalls().size(), 2u);
}

TEST_F(ModulStoreTest, WriteWithoutAStoreFails) {
    CStoreModul m;
    // The application's context is removed and null is passed as well, so no store can be reached
    // by either way.
    app.SetFdtContext(nullptr);
    Describe(m, "B01Remark", _variant_t("x"), 0);
    EXPECT_EQ(m.DTMWrite(InstanceId(), nullptr, 0), E_POINTER);
    // Searching backwards from position 0 tests for a prefix. The rest of the line is left open.
    EXPECT_EQ(TraceAt(5).back().rfind("Catch COM_ERROR: ", 0), 0u);
    EXPECT_EQ(m.DTMRead(InstanceId(), nullptr, ids::kKeyRemark), E_POINTER);
}

// The list calls raise _com_error, whereas DTMRead and DTMWrite return their code. A caller of the
// list calls therefore needs its own handler.
TEST_F(ModulStoreTest, ListsPassFailuresToTheCaller) {
    CStoreModul m;
    m.SetSlot(2);
    Put("M02Slot", _variant_t(LONG(2)));
    // One existing and one missing name are enough to fail the whole list. No partial result is
    // handed out, so values stays null and needs no freeing.
    SAFEARRAY* names = qz::testing::NewBstrArray({"M02Slot", "M02Missing"});
    SAFEARRAY* values = nullptr;
    try {
        m.DTMReadList(InstanceId(), Context(), &names, &values);
        // Reached only if the call returns normally, which would otherwise let the test pass
        // without checking the code.
        ADD_FAILURE() << "no exception";
    } catch (const _com_error& e) {
        EXPECT_EQ(e.Error(), FDT_E_INVALID_NAME);
    }
    EXPECT_EQ(values, nullptr);
    SAFEARRAY* written = qz::testing::NewVariantArray({_variant_t(LONG(3)), _variant_t(LONG(4))});
    try {
        m.DTMWriteList(InstanceId(), Context(), &names, &written);
        ADD_FAILURE() << "no exception";
    } catch (const _com_error& e) {
        EXPECT_EQ(e.Error(), FDT_E_INVALID_NAME);
    }
    EXPECT_EQ(TraceAt(5).back(), "!!DTMRead raw_WriteList: Slot = 2, HRESULT hr = 80043008\r\n");
    // The arrays go in by address but remain the caller's, also after an exception, so they are
    // destroyed here.
    SafeArrayDestroy(names);
    SafeArrayDestroy(written);
}

// ---- the common parameters -----------------------------------------------------------------

struct CommonCase {
    const char* name;
    VARTYPE vt;
    const char* value;
    VARIANT_BOOL isPrivate;
};

// The module of the round trips: slot 3, type 1101, inactive, Runswap marks 0x01 / 0x02.
void MakeStoreSample(CStoreModul& m) {
    // The slot given here decides the "M03" prefix of the names expected below.
    m.Place(3, "TAG-3", 1101, "1101");
    m.SetActive(FALSE);
    // The two escaped bytes are one non-ASCII character in UTF-8, so the round trips also cover
    // the text conversion.
    m.SetRemark("left \xC3\xA4");
    // The delete mark is in the low byte and the insert mark in the high byte: 2 * 256 + 1 gives
    // the 513 expected in the store.
    m.SetRunswapStatus(0x0201);
}

// The order is the order of writing, and several tests compare call sequences against it. "Runswap
// Param" has to stay last, because tests drop the final entry, or take the first five, to describe
// a write without it.
const CommonCase kCommon[] = {
    {"M03TagNo", VT_BSTR, "VT_BSTR \"TAG-3\"", VARIANT_FALSE},
    {"M03Device", VT_I2, "VT_I2 1101", VARIANT_TRUE},
    {"M03Slot", VT_I4, "VT_I4 3", VARIANT_TRUE},
    {"M03Active", VT_I4, "VT_I4 0", VARIANT_TRUE},
    {"M03Remark", VT_BSTR, "VT_BSTR \"left \xC3\xA4\"", VARIANT_TRUE},
    {"M03Runswap Param", VT_I4, "VT_I4 513", VARIANT_TRUE},
};

TEST_F(ModulStoreTest, CommonParametersAsFullRecords) {
    CStoreModul m;
    MakeStoreSample(m);
    EXPECT_EQ(m.DTMWriteModul(InstanceId(), Context()), S_OK);
    std::vector<std::string> expectedCalls;
    for (const CommonCase& c : kCommon) {
        SCOPED_TRACE(c.name);
        expectedCalls.push_back(std::string("WriteParameterInfo ") + c.name);
        const auto rec = Rec(c.name);
        // An assertion, because the lines below dereference the record and a name that was never
        // written has none.
        ASSERT_TRUE(rec);
        EXPECT_EQ(rec->m_value.vt, c.vt);
        EXPECT_EQ(VariantText(rec->m_value), c.value);
        EXPECT_EQ(rec->m_objectType, 0x10000);
        EXPECT_EQ(rec->m_private, c.isPrivate);
    }
    EXPECT_EQ(StoreCalls(), expectedCalls);

    // With Runswap mode off the Runswap parameter holds 0.
    app.SetRunswapEnabled(FALSE);
    // The last two arguments are 0, 0: single full records instead of a list, and the Runswap
    // parameter is included.
    EXPECT_EQ(m.DTMWriteModulInDatabase(nullptr, InstanceId(), Context(), 0, 0), S_OK);
    // The module still holds 0x0201, so the 0 comes from the disabled mode and not from the
    // module's state.
    EXPECT_EQ(ValueText("M03Runswap Param"), "VT_I4 0");
}

TEST_F(ModulStoreTest, CommonParametersAsOneList) {
    CStoreModul m;
    MakeStoreSample(m);
    // The full records come first, since a list write passes only names and values and fails for a
    // name the store does not have.
    ASSERT_EQ(m.DTMWriteModul(InstanceId(), Context()), S_OK);
    // A changed tag makes the effect of the list write visible. Otherwise the earlier records
    // would already satisfy the value check.
    m.SetTagNo("TAG-3b");
    Store().ClearJournal();

    EXPECT_EQ(m.DTMWriteModulInDatabase(nullptr, InstanceId(), Context(), 1, 0), S_OK);
    const auto calls = Store().Calls().All();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].method, "WriteList");
    std::vector<std::string> names;
    for (const CommonCase& c : kCommon) names.push_back(c.name);
    EXPECT_EQ(calls[0].names, names);
    // The types differ by parameter and follow the order of the names: the device type goes out as
    // VT_I2, while slot, active flag and Runswap word are VT_I4.
    EXPECT_EQ(calls[0].Types(), (std::vector<VARTYPE>{VT_BSTR, VT_I2, VT_I4, VT_I4, VT_BSTR, VT_I4}));
    EXPECT_EQ(ValueText("M03TagNo"), "VT_BSTR \"TAG-3b\"");

    // Without Runswap: the first five.
    Store().ClearJournal();
    EXPECT_EQ(m.DTMWriteModulInDatabase(nullptr, InstanceId(), Context(), 1, 1), S_OK);
    names.pop_back();
    EXPECT_EQ(Store().Calls().All().at(0).names, names);
}

TEST_F(ModulStoreTest, RefusedListFallsBackToValueWrites) {
    CStoreModul m;
    MakeStoreSample(m);
    ASSERT_EQ(m.DTMWriteModul(InstanceId(), Context()), S_OK);
    Store().ClearJournal();
    Store().FailLists();

    // The refused list does not surface: S_OK is the answer once the single writes have succeeded.
    EXPECT_EQ(m.DTMWriteModulInDatabase(nullptr, InstanceId(), Context(), 1, 0), S_OK);
    std::vector<std::string> expected{"WriteList M03TagNo M03Device M03Slot M03Active M03Remark M03Runswap Param"};
    // The fallback writes values only. Full records are used when the caller asks for no list at
    // all, as the second part shows.
    for (const CommonCase& c : kCommon) expected.push_back(std::string("WriteParameter ") + c.name);
    EXPECT_EQ(StoreCalls(), expected);

    // After a whole-station upload the single writes leave "Runswap Param" out as the list does,
    // in both forms.
    for (const int listMode : {1, 0}) {
        SCOPED_TRACE(listMode);
        Store().ClearJournal();
        EXPECT_EQ(m.DTMWriteModulInDatabase(nullptr, InstanceId(), Context(), listMode, 1), S_OK);
        expected.clear();
        if (listMode) expected.push_back("WriteList M03TagNo M03Device M03Slot M03Active M03Remark");
        for (const CommonCase& c : std::span(kCommon).first(5))
            expected.push_back(std::string(listMode ? "WriteParameter " : "WriteParameterInfo ") + c.name);
        EXPECT_EQ(StoreCalls(), expected);
    }
}

// Single writes stop at the first refusal in both forms, which leaves the parameters before it
// written and those after it untouched. The expected count is the position of the refused name,
// for example 4 for the active flag.
TEST_F(ModulStoreTest, FirstRefusedWriteEndsTheSequence) {
    struct Case {
        int listMode;
        const char* refused;
        const char* method;
        size_t callsAfterList;  // the single writes made, the refused one included
    };
    const Case cases[] = {
        {0, "M03TagNo", "WriteParameterInfo", 1},
        {0, "M03Slot", "WriteParameterInfo", 3},
        {0, "M03Runswap Param", "WriteParameterInfo", 6},
        {1, "M03Active", "WriteParameter", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refused);
        CStoreModul m;
        MakeStoreSample(m);
        // Done before the preparing write, which would otherwise meet the refusal scripted by the
        // preceding case.
        Store().ClearAnswers();
        ASSERT_EQ(m.DTMWriteModul(InstanceId(), Context()), S_OK);
        Store().ClearJournal();
        if (c.listMode) Store().FailLists();
        // With 0 the refusal is not limited to a number of uses, unlike the 1 used for a single
        // refusal.
        Store().Answer(c.method, c.refused, 0, FDT_E_DATA_FAIL);

        EXPECT_EQ(m.DTMWriteModulInDatabase(nullptr, InstanceId(), Context(), c.listMode, 0), FDT_E_DATA_FAIL);
        std::vector<std::string> calls = StoreCalls();
        // The refused list call comes first in the journal. Removing it leaves just the single
        // writes, so the same count rule fits both forms.
        if (c.listMode) calls.erase(calls.begin());
        ASSERT_EQ(calls.size(), c.callsAfterList);
        EXPECT_EQ(calls.back(), std::string(c.method) + " " + c.refused);
    }
}

TEST_F(ModulStoreTest, WrittenModuleReadsBackIntoAFreshOne) {
    struct Case {
        bool failLists;
        int strict;
    };
    for (const Case c : {Case{false, 1}, Case{false, 0}, Case{true, 1}, Case{true, 0}}) {
        SCOPED_TRACE(std::string(c.failLists ? "single reads" : "list read") + (c.strict ? ", strict" : ", lenient"));
        Store().ClearAnswers();
        CStoreModul written;
        MakeStoreSample(written);
        // The sample's 0x0201 would not survive the read, because bit 9 is refused for an I/O
        // module. 0x0101 sets bits 0 and 8, which are both accepted.
        written.SetRunswapStatus(0x0101);  // an I/O module's marks: one bit of each
        ASSERT_EQ(written.DTMWriteModul(InstanceId(), Context()), S_OK);
        if (c.failLists) Store().FailLists();

        CStoreModul read;
        // The prefix is passed in because the new module is still at slot 0 and cannot derive
        // "M03" by itself.
        EXPECT_EQ(read.DTMReadModulFromDatabase(InstanceId(), Context(), "M03", c.strict), S_OK);
        EXPECT_EQ(read.GetSlot(), 3);
        EXPECT_EQ(read.GetTagNo(), "TAG-3");
        EXPECT_FALSE(read.IsActive());
        EXPECT_EQ(read.GetRemark(), written.GetRemark());
        EXPECT_EQ(read.GetRunswapStatus(), 0x0101);
        // The rectangle is not among the stored parameters, so equality shows that reading also
        // puts the module in its place.
        EXPECT_EQ(read.GetRect(), written.GetRect());
        EXPECT_EQ(read.GetDataLocked(), 0);
    }
}

TEST_F(ModulStoreTest, ProtectedListReadMarksTheModuleAndTakesTheValues) {
    CStoreModul written;
    MakeStoreSample(written);
    ASSERT_EQ(written.DTMWriteModul(InstanceId(), Context()), S_OK);
    // Protection stops writes but not reads: the list still delivers the remark, and the module is
    // only marked as protected.
    Store().SetProtected(Id(), "M03Remark", true);
    CStoreModul read;
    EXPECT_EQ(read.DTMReadModulFromDatabase(InstanceId(), Context(), "M03", 1), S_OK);
    EXPECT_EQ(read.GetDataLocked(), CModul::kDataProtected);
    EXPECT_EQ(read.GetRemark(), written.GetRemark());
}

TEST_F(ModulStoreTest, StrictAndLenientReadOfAPositionWithoutSlot) {
    Put("M04TagNo", _variant_t("T4"));
    Put("M04Active", _variant_t(LONG(1)));
    {
        CStoreModul m;
        EXPECT_EQ(m.DTMReadModulFromDatabase(InstanceId(), Context(), "M04", 1), FDT_E_INVALID_NAME);
        // Strict reading asks for the slot on its own first. If that fails, the position is given
        // up before any list read, and the module remains unfilled.
        EXPECT_EQ(StoreCalls(), std::vector<std::string>{"ReadParameterInfo M04Slot"});
        EXPECT_EQ(m.GetTagNo(), "");
    }
    Store().ClearJournal();
    {
        CStoreModul m;
        // Lenient reading treats missing names as skipped: the tag is taken, the slot stays 0, and
        // the answer is S_OK.
        EXPECT_EQ(m.DTMReadModulFromDatabase(InstanceId(), Context(), "M04", 0), S_OK);
        EXPECT_EQ(m.GetTagNo(), "T4");
        EXPECT_EQ(m.GetSlot(), 0);
        // The list read failed on the missing names, then each name was read on its own.
        const std::vector<std::string> calls = StoreCalls();
        // Guards the index accesses below, which would run past the end of a shorter journal.
        ASSERT_GE(calls.size(), 3u);
        EXPECT_EQ(calls[1], "ReadList M04TagNo M04Slot M04Active M04Remark M04Runswap Param");
        EXPECT_EQ(calls[2], "ReadParameterInfo M04TagNo");
    }
}

TEST_F(ModulStoreTest, StrictSingleReadStopsAtTheFirstFailure) {
    Put("M04Slot", _variant_t(LONG(4)));
    Put("M04TagNo", _variant_t("T4"));
    Store().FailLists();
    CStoreModul m;
    EXPECT_EQ(m.DTMReadModulFromDatabase(InstanceId(), Context(), "M04", 1), FDT_E_INVALID_NAME);
    EXPECT_EQ(StoreCalls().back(), "ReadParameterInfo M04Active");
    // Values read before the failure stay in the module. After a failed strict read it may be
    // partly filled, so the return code has to be checked before it is used.
    EXPECT_EQ(m.GetTagNo(), "T4");
}

TEST_F(ModulStoreTest, MissingRunswapParamIsCreated) {
    // Stores differ in the code for an unknown name, and both must lead to the parameter being
    // created.
    for (HRESULT missing : {FDT_E_INVALID_NAME, E_INVALIDARG}) {
        SCOPED_TRACE(missing);
        // Empties the store, so the parameter created for the first code does not count as present
        // for the second.
        Store().Restore(Id(), {});
        Store().SetMissingNameCode(missing);
        Put("M04Slot", _variant_t(LONG(4)));
        Put("M04TagNo", _variant_t("T4"));
        Put("M04Active", _variant_t(LONG(1)));
        Put("M04Remark", _variant_t("r"));
        Store().FailLists();
        CStoreModul m;
        m.SetRunswapStatus(0x0301);  // insert bits 0 and 1, delete bit 0

        EXPECT_EQ(m.DTMReadModulFromDatabase(InstanceId(), Context(), "M04", 1), S_OK);
        // The marks are settled before the word is stored. The insert byte 0x03 loses bit 0, which
        // the delete byte 0x01 names, and the delete byte is cleared. That leaves 0x0200, or 512.
        EXPECT_EQ(m.GetRunswapStatus(), 0x0200);
        const auto rec = Rec("M04Runswap Param");
        ASSERT_TRUE(rec);
        EXPECT_EQ(VariantText(rec->m_value), "VT_I4 512");
        EXPECT_EQ(rec->m_objectType, 0x10000);
        EXPECT_EQ(rec->m_private, VARIANT_TRUE);
        EXPECT_EQ(StoreCalls().back(), "WriteParameterInfo M04Runswap Param");
        Store().ClearJournal();
    }
}

// A family that stores more beside its Runswap parameter (the counter modules keep their last
// mode with it) overrides the writer; creating a missing parameter goes through that override.
class CLastModeModul : public CStoreModul {
public:
    // The base class writes its record first, and a failure there ends the call, so the additional
    // value is never stored without the Runswap parameter.
    HRESULT DTMWriteRunswapParamInDatabase(BSTR instanceId, IFdtContext* pContext, int mode) override {
        modes.push_back(mode);
        const HRESULT hr = CStoreModul::DTMWriteRunswapParamInDatabase(instanceId, pContext, mode);
        if (FAILED(hr)) return hr;
        // The module's parameter object is reused without a reset. Name and value are replaced,
        // and properties not set here keep what the base call left.
        GetParameterObject()->Putm_name(_bstr_t((GetParameterPrefix() + "Runswap Last Mode").GetString()));
        GetParameterObject()->Putm_value(_variant_t(LONG(7)));
        // The two calls count in opposite ways: mode 1 here means a full record, which DTMWrite
        // expects as 0. The comparison makes the conversion.
        return DTMWrite(instanceId, pContext, mode != 1);
    }
    std::vector<int> modes;
};

TEST_F(ModulStoreTest, AMissingRunswapParamIsCreatedByTheFamilysWriter) {
    Put("M04Slot", _variant_t(LONG(4)));
    Store().FailLists();
    CLastModeModul m;
    m.SetRunswapStatus(0x0301);

    // Read leniently, since tag, active flag and remark are absent from the store and a strict
    // read would stop at the tag.
    EXPECT_EQ(m.DTMReadModulFromDatabase(InstanceId(), Context(), "M04", 0), S_OK);
    EXPECT_EQ(m.modes, std::vector<int>{1}) << "one full-record write";
    EXPECT_EQ(ValueText("M04Runswap Param"), "VT_I4 512");
    EXPECT_EQ(ValueText("M04Runswap Last Mode"), "VT_I4 7");
}

TEST_F(ModulStoreTest, OtherRunswapParamReadFailuresFollowTheStrictRule) {
    Put("M04Slot", _variant_t(LONG(4)));
    Put("M04TagNo", _variant_t("T4"));
    Put("M04Active", _variant_t(LONG(1)));
    Put("M04Remark", _variant_t("r"));
    Put("M04Runswap Param", _variant_t(LONG(0x0100)));
    Store().FailLists();
    // This code does not mean a missing name, so nothing may be created: the parameter exists and
    // just could not be read.
    Store().Answer("ReadParameterInfo", "M04Runswap Param", 0, FDT_E_DATA_FAIL);
    {
        CStoreModul m;
        EXPECT_EQ(m.DTMReadModulFromDatabase(InstanceId(), Context(), "M04", 1), FDT_E_DATA_FAIL);
    }
    {
        CStoreModul m;
        m.SetRunswapStatus(0x0101);
        EXPECT_EQ(m.DTMReadModulFromDatabase(InstanceId(), Context(), "M04", 0), S_OK);
        EXPECT_EQ(m.GetRunswapStatus(), 0x0101);  // skipped, not created
        // The stored 0x0100 is unchanged. Writing the module's 0x0101 here would have overwritten
        // a value that nobody had been able to read.
        EXPECT_EQ(ValueText("M04Runswap Param"), "VT_I4 256");
    }
}

TEST_F(ModulStoreTest, SlotValuesOfTheStore) {
    struct Case {
        _variant_t slot;
        bool viaList;
        int expected;  // -1: the slot stays 0
    };
    // Slots up to 48 are accepted as 16-bit or 32-bit integers, while the text "6" is not. 0x10006
    // would become 6 if it were cut to 16 bits, so refusing it shows that the whole number is
    // checked.
    const Case cases[] = {
        {_variant_t(LONG(6)), true, 6},
        {_variant_t(SHORT(6)), true, 6},  // the empty-slot writer's type
        {_variant_t("6"), true, -1},
        {_variant_t(LONG(49)), true, -1},
        {_variant_t(LONG(-1)), true, -1},
        {_variant_t(LONG(0x10006)), true, -1},
        {_variant_t(LONG(48)), false, 48},
        {_variant_t(SHORT(7)), false, 7},
        {_variant_t(LONG(49)), false, -1},
        {_variant_t(LONG(0x10006)), false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(VariantText(c.slot) + (c.viaList ? " list" : " single"));
        Store().Restore(Id(), {});
        Store().ClearAnswers();
        Put("M06Slot", c.slot);
        Put("M06TagNo", _variant_t("T6"));
        Put("M06Active", _variant_t(LONG(1)));
        Put("M06Remark", _variant_t(""));
        Put("M06Runswap Param", _variant_t(LONG(0)));
        if (!c.viaList) Store().FailLists();
        CStoreModul m;
        // A refused slot value is no read failure, not even in strict mode: the slot stays 0 and
        // the other parameters are still taken.
        EXPECT_EQ(m.DTMReadModulFromDatabase(InstanceId(), Context(), "M06", 1), S_OK);
        EXPECT_EQ(m.GetSlot(), c.expected < 0 ? 0 : c.expected);
        EXPECT_EQ(m.GetTagNo(), "T6");
    }
}

// The active flag is the one bit section 0 has: any other value of the store leaves the flag.
TEST_F(ModulStoreTest, ActiveValuesOfTheStore) {
    for (const bool viaList : {true, false}) {
        // Only 0 and 1 are meaningful. -1, the COM form of true, does not switch the module on,
        // and neither does 65537, whose low 16 bits are 1.
        for (const auto& [active, expected] : {std::pair{0L, FALSE}, std::pair{1L, TRUE}, std::pair{-1L, FALSE},
                                               std::pair{2L, FALSE}, std::pair{65537L, FALSE}}) {
            SCOPED_TRACE(std::to_string(active) + (viaList ? " list" : " single"));
            Store().Restore(Id(), {});
            Store().ClearAnswers();
            Put("M06Slot", _variant_t(LONG(6)));
            Put("M06TagNo", _variant_t("T6"));
            Put("M06Active", _variant_t(LONG(active)));
            Put("M06Remark", _variant_t(""));
            Put("M06Runswap Param", _variant_t(LONG(0)));
            if (!viaList) Store().FailLists();
            CStoreModul m;
            // Starting from FALSE means that a TRUE afterwards can only have come from the store.
            m.SetActive(FALSE);
            EXPECT_EQ(m.DTMReadModulFromDatabase(InstanceId(), Context(), "M06", 1), S_OK);
            EXPECT_EQ(m.IsActive(), expected);
            EXPECT_EQ(m.GetSlot(), 6);
        }
    }
}

// The stored Runswap status word of an I/O module holds its one delete and one insert mark
// (bits 0 and 8); any other bit keeps the module's marks, traced, through the list read and the
// single reads.
TEST_F(ModulStoreTest, RunswapValuesOfTheStore) {
    for (const bool viaList : {true, false}) {
        // Any bit other than 0 and 8 refuses the whole word, and the valid bits are not picked
        // out. 0x201 contains the permitted bit 0, but because of bit 9 the module keeps its
        // 0x100.
        for (const auto& [stored, expected] : {std::pair{0L, 0}, std::pair{1L, 1}, std::pair{0x100L, 0x100},
                                               std::pair{0x101L, 0x101}, std::pair{0x201L, 0x100}, std::pair{2L, 0x100},
                                               std::pair{0xFFL, 0x100}, std::pair{-1L, 0x100}, std::pair{0x10001L, 0x100}}) {
            SCOPED_TRACE(std::to_string(stored) + (viaList ? " list" : " single"));
            Store().Restore(Id(), {});
            Store().ClearAnswers();
            Put("M06Slot", _variant_t(LONG(6)));
            Put("M06TagNo", _variant_t("T6"));
            Put("M06Active", _variant_t(LONG(1)));
            Put("M06Remark", _variant_t(""));
            Put("M06Runswap Param", _variant_t(LONG(stored)));
            if (!viaList) Store().FailLists();
            CStoreModul m;
            m.SetRunswapStatus(0x100);
            // Lines of an earlier case would otherwise be found by the search below.
            traces.lines.clear();
            EXPECT_EQ(m.DTMReadModulFromDatabase(InstanceId(), Context(), "M06", 1), S_OK);
            EXPECT_EQ(m.GetHeldRunswapMarks(), expected);
            bool traced = false;
            for (const auto& [level, line] : traces.lines)
                traced = traced || line.find("Runswap status " + std::to_string(stored) + " from store refused") != std::string::npos;
            // A refusal shows as a difference between the stored and the held word. This works
            // because each refused value in the table differs from the preset 0x100.
            EXPECT_EQ(traced, expected != stored);
        }
    }
}

TEST_F(ModulStoreTest, EmptyingASlot) {
    // Emptying writes the configuration data and the module type as values only, and neither name
    // exists yet. The store has to create them.
    Store().SetCreateOnValueWrite(true);
    CStoreModul m;
    MakeStoreSample(m);
    ASSERT_EQ(m.DTMWriteModul(InstanceId(), Context()), S_OK);
    Store().ClearJournal();

    // With Runswap off the common parameters are really deleted. With it on, the same call leaves
    // them in place, as shown further down.
    app.SetRunswapEnabled(FALSE);
    const std::vector<std::string> emptied = {
        "DeleteParameter M03TagNo", "DeleteParameter M03Remark", "DeleteParameter M03Active",
        "DeleteParameter M03Device", "DeleteParameter M03Runswap Param",
        "WriteParameter M03CfgData", "WriteParameter M03ModuleType"};
    // The slot parameter is neither deleted nor written, so it is what remains of the common
    // parameters.
    const std::vector<std::string> emptyNames = {"M03CfgData", "M03ModuleType", "M03Slot"};
    EXPECT_EQ(m.DTMDeleteModulFromDatabase(InstanceId(), Context(), 1), S_OK);
    EXPECT_EQ(StoreCalls(), emptied);
    // The configuration of an empty slot is a byte array with a single zero, not an empty array.
    EXPECT_EQ(ValueText("M03CfgData"), "VT_ARRAY|VT_UI1 [00]");
    EXPECT_EQ(ValueText("M03ModuleType"), "VT_BSTR \"Empty Slot / Dummy\"");
    EXPECT_EQ(Store().Names(Id()), emptyNames);

    // Through DTMDeleteModulOrWriteBack a whole deletion is the same: nothing is written back.
    ASSERT_EQ(m.DTMWriteModul(InstanceId(), Context()), S_OK);
    Store().ClearJournal();
    EXPECT_EQ(m.DTMDeleteModulOrWriteBack(InstanceId(), Context()), S_OK);
    EXPECT_EQ(StoreCalls(), emptied);
    EXPECT_EQ(Store().Names(Id()), emptyNames);

    // In Runswap mode with mode 1 the common parameters stay.
    ASSERT_EQ(m.DTMWriteModul(InstanceId(), Context()), S_OK);
    app.SetRunswapEnabled(TRUE);
    Store().ClearJournal();
    EXPECT_EQ(m.DTMDeleteModulFromDatabase(InstanceId(), Context(), 1), S_OK);
    EXPECT_EQ(StoreCalls(), (std::vector<std::string>{"WriteParameter M03CfgData", "WriteParameter M03ModuleType"}));
    EXPECT_TRUE(Store().Has(Id(), "M03TagNo"));

    // A refused write is the answer and nothing after it is written.
    Store().Answer("WriteParameter", "M03CfgData", 0, FDT_E_DATA_FAIL);
    Store().ClearJournal();
    // The module type would be next, but the refused configuration data ends the call.
    EXPECT_EQ(m.DTMDeleteModulFromDatabase(InstanceId(), Context(), 1), FDT_E_DATA_FAIL);
    EXPECT_EQ(StoreCalls(), (std::vector<std::string>{"WriteParameter M03CfgData"}));
    Store().ClearAnswers();

    // A missing parameter is no failure; a refused delete stops the emptying and is reported.
    app.SetRunswapEnabled(FALSE);
    Store().ClearJournal();
    EXPECT_EQ(m.DTMDeleteModulFromDatabase(InstanceId(), Context(), 1), S_OK) << "the common parameters are gone";
    // Puts the common parameters back, so that the following deletion has something to remove
    // before it meets the refusal.
    ASSERT_EQ(m.DTMWriteModul(InstanceId(), Context()), S_OK);
    Store().Answer("DeleteParameter", "M03Active", 0, FDT_E_DATA_PROTECTED);
    Store().ClearJournal();
    EXPECT_EQ(m.DTMDeleteModulFromDatabase(InstanceId(), Context(), 1), FDT_E_DATA_PROTECTED);
    // Deleting follows its own order, tag, remark, active flag. The refusal at the third name also
    // prevents the writes that mark the slot as empty.
    EXPECT_EQ(StoreCalls(), (std::vector<std::string>{"DeleteParameter M03TagNo", "DeleteParameter M03Remark",
                                                      "DeleteParameter M03Active"}));
}

// A deletion the store refuses part-way writes the module back: the store holds every common
// parameter of the module with its values again, whatever refused and wherever it stopped; the
// deletion's code is the answer.
TEST_F(ModulStoreTest, ARefusedDeletionWritesTheModuleBack) {
    struct Case {
        const char* refused;
        bool scripted;  // a scripted refusal of the deletion only; else the name is protected
        std::vector<std::string> deletes;
    };
    const Case cases[] = {
        {"M03Active", true, {"M03TagNo", "M03Remark", "M03Active"}},
        {"M03TagNo", true, {"M03TagNo"}},
        // Protected for good: the write-back is refused there too and goes on past it.
        {"M03Active", false, {"M03TagNo", "M03Remark", "M03Active"}},
        {"M03Device", false, {"M03TagNo", "M03Remark", "M03Active", "M03Device"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.refused) + (c.scripted ? " scripted" : " protected"));
        Store().Restore(Id(), {});
        Store().ClearAnswers();
        traces.lines.clear();
        CStoreModul m;
        MakeStoreSample(m);
        ASSERT_EQ(m.DTMWriteModul(InstanceId(), Context()), S_OK);
        // The scripted refusal touches deletions only, so the write-back succeeds completely.
        // Protection also refuses the write-back of that one name, which was never deleted and so
        // still has its value.
        if (c.scripted) {
            Store().Answer("DeleteParameter", c.refused, 0, FDT_E_DATA_LOCKED);
        } else {
            Store().SetProtected(Id(), c.refused, true);
        }
        // Taken after the protection is set, so the comparison shows just what the refused
        // deletion and the write-back leave behind.
        const auto written = Store().Snapshot(Id());
        Store().ClearJournal();

        // The scripted case uses a code of its own, which makes it visible that the deletion's
        // answer is returned and not a result of the write-back.
        EXPECT_EQ(m.DTMDeleteModulOrWriteBack(InstanceId(), Context()),
                  c.scripted ? FDT_E_DATA_LOCKED : FDT_E_DATA_PROTECTED);
        EXPECT_EQ(qz::testing::Differences(written, Store().Snapshot(Id())), std::vector<std::string>{});
        for (const CommonCase& common : kCommon) EXPECT_EQ(ValueText(common.name), common.value) << common.name;

        std::vector<std::string> expected;
        for (const std::string& name : c.deletes) expected.push_back("DeleteParameter " + name);
        // The write-back sends the whole set in writing order, including parameters the deletion
        // never reached. For a refusal at the tag, one delete is followed by six writes.
        for (const CommonCase& common : kCommon) {
            expected.push_back(std::string("WriteParameterInfo ") + common.name);
            // A protected name is read and its record offered again (refused as well).
            if (!c.scripted && std::string(common.name) == c.refused) {
                expected.push_back(std::string("ReadParameterInfo ") + common.name);
                expected.push_back(std::string("WriteParameterInfo ") + common.name);
            }
        }
        EXPECT_EQ(StoreCalls(), expected);
        const std::string failed = "!!CModul::DTMDeleteModulOrWriteBack: Slot = 3, write-back hr = 80043003\r\n";
        const std::vector<std::string> level5 = TraceAt(5);
        // A trace line is due only where the write-back itself was refused, and then once, not
        // once per parameter.
        EXPECT_EQ(std::count(level5.begin(), level5.end(), failed), c.scripted ? 0 : 1);
    }
}

// A write-back the store refuses too is traced; the deletion's code is still the answer, and the
// other parameters are written back.
TEST_F(ModulStoreTest, AFailedWriteBackIsTracedAndTheDeletionAnswered) {
    CStoreModul m;
    MakeStoreSample(m);
    ASSERT_EQ(m.DTMWriteModul(InstanceId(), Context()), S_OK);
    // The deletion has already removed tag and remark when it stops at the active flag, so both
    // depend on the write-back.
    Store().Answer("DeleteParameter", "M03Active", 0, FDT_E_DATA_PROTECTED);
    Store().Answer("WriteParameterInfo", "M03TagNo", 0, FDT_E_DATA_FAIL);
    EXPECT_EQ(m.DTMDeleteModulOrWriteBack(InstanceId(), Context()), FDT_E_DATA_PROTECTED);
    // The tag is lost, because it was deleted and its write-back was refused. The remark that
    // follows it is restored all the same.
    EXPECT_FALSE(Store().Has(Id(), "M03TagNo"));
    EXPECT_EQ(ValueText("M03Remark"), "VT_BSTR \"left \xC3\xA4\"");
    // The write-back's code appears only in this line: the caller was given the protection refusal
    // of the deletion instead.
    EXPECT_EQ(TraceAt(5).back(), "!!CModul::DTMDeleteModulOrWriteBack: Slot = 3, write-back hr = 80043001\r\n");

    // The next ordinary write stops at the first refusal again.
    Store().ClearJournal();
    // Passing over refusals belongs to the write-back alone. An ordinary write by the same module
    // gives up at its first name.
    EXPECT_EQ(m.DTMWriteModul(InstanceId(), Context()), FDT_E_DATA_FAIL);
    EXPECT_EQ(StoreCalls(), std::vector<std::string>{"WriteParameterInfo M03TagNo"});
}

TEST_F(ModulStoreTest, RunswapParamValueOrRecord) {
    // The value write comes first and the parameter does not exist yet, so the store must be told
    // to create it.
    Store().SetCreateOnValueWrite(true);
    CStoreModul m;
    m.Place(8);
    m.SetRunswapStatus(0x0100);
    // Mode 0 sends only the value, mode 1 the full record. The stored number is the same both
    // times, 0x0100 or 256.
    EXPECT_EQ(m.DTMWriteRunswapParamInDatabase(InstanceId(), Context(), 0), S_OK);
    EXPECT_EQ(m.DTMWriteRunswapParamInDatabase(InstanceId(), Context(), 1), S_OK);
    EXPECT_EQ(StoreCalls(),
              (std::vector<std::string>{"WriteParameter M08Runswap Param", "WriteParameterInfo M08Runswap Param"}));
    EXPECT_EQ(ValueText("M08Runswap Param"), "VT_I4 256");
    EXPECT_EQ(Rec("M08Runswap Param")->m_private, VARIANT_TRUE);
}

// ---- single-parameter writers --------------------------------------------------------------

TEST_F(ModulStoreTest, SingleParameterWriters) {
    Store().SetCreateOnValueWrite(true);
    CStoreModul m;  // the comm unit: slot 0
    m.tClass = 4;
    m.cable = "Cable 7";
    m.powerSupply = 2;
    // Set once before the loop and not per case: the App.-Modes writer sends this 33 along, while
    // the language writer sends 0. The cases therefore depend on their order.
    m.GetParameterObject()->Putm_index(33);  // what an earlier write left

    struct Case {
        const char* what;
        // A plain function pointer is enough because the lambdas capture nothing. Writers that
        // find the instance through the application ignore the second argument.
        HRESULT(*write)
        (CStoreModul&, BSTR);
        const char* call;
        const char* value;
        LONG objectType;  // full records only
        LONG index;
    };
    // The two delta rows show the stored numbers: mode 1 writes -1 and mode 2 writes 0. An object
    // type of 0 marks a value-only write, for which no record is checked.
    const Case cases[] = {
        {"T-Class", [](CStoreModul& c, BSTR) { return c.DTMWriteTClass(); }, "WriteParameter B01T-Class",
         "VT_I2 4", 0, 0},
        {"Cable", [](CStoreModul& c, BSTR) { return c.DTMWriteCable(); }, "WriteParameter B01Cable",
         "VT_BSTR \"Cable 7\"", 0, 0},
        {"Power supply", [](CStoreModul& c, BSTR) { return c.DTMWritePowerSupply(); },
         "WriteParameter B01Zun-Power-Supply", "VT_I2 2", 0, 0},
        {"App.-Modes", [](CStoreModul& c, BSTR) { return c.DTMWriteAppModes(0x300); },
         "WriteParameterInfo B01App.-Modes", "VT_I4 768", 0x10000, 33},
        {"Language", [](CStoreModul& c, BSTR id) { return c.DTMWriteLanguage(id, 49, 0); },
         "WriteParameterInfo MIREX_LANGUAGE", "VT_I4 49", 0x10000, 0},
        {"Delta 1", [](CStoreModul& c, BSTR id) { return c.DTMWriteRunswapDelta(id, 1); },
         "WriteParameter FDT_RUNSWAP_DELTA", "VT_I2 -1", 0, 0},
        {"Delta 2", [](CStoreModul& c, BSTR id) { return c.DTMWriteRunswapDelta(id, 2); },
         "WriteParameter FDT_RUNSWAP_DELTA", "VT_I2 0", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Store().ClearJournal();
        EXPECT_EQ(c.write(m, InstanceId()), S_OK);
        const std::vector<std::string> calls = StoreCalls();
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0], c.call);
        // The parameter name is whatever follows the first blank of the call text, so
        // "WriteParameter B01Cable" gives "B01Cable".
        const std::string name = std::string(c.call).substr(std::string(c.call).find(' ') + 1);
        EXPECT_EQ(ValueText(name), c.value);
        if (c.objectType != 0) {
            const auto record = Store().Calls().All().at(0).record;
            ASSERT_TRUE(record);
            EXPECT_EQ(record->m_objectType, c.objectType);
            EXPECT_EQ(record->m_private, VARIANT_TRUE);
            EXPECT_EQ(record->m_index, c.index);
        }
    }
    // The language case is not the last one, so the delta writers after it leave no line at this
    // level.
    EXPECT_EQ(TraceAt(7).back(), "CModul::DTMWriteLanguage: ->WriteParameterInfo  hr = 0\r\n");

    // The application's InstanceID and context are the ones used.
    app.SetInstanceID("unknown");
    // The writer takes no instance argument, so the failure can only come from the application's
    // changed InstanceID.
    EXPECT_EQ(m.DTMWriteTClass(), FDT_E_DATA_FAIL);
}

TEST_F(ModulStoreTest, LockOneParameter) {
    Put("FDT_BUS_MASTER_CONFIGURATION_PART", qz::testing::ByteArrayValue({1, 2}));
    CStoreModul m;
    m.Place(4);
    // The last argument is 1 to lock and 0 to unlock. The name has no "M04" prefix although the
    // module is at slot 4 and no station-wide flag is passed.
    EXPECT_EQ(m.DTMLockParameter(InstanceId(), Context(), ids::kFdtBusMasterConfigurationPart, 1), S_OK);
    EXPECT_TRUE(Store().IsParameterLocked(Id(), "FDT_BUS_MASTER_CONFIGURATION_PART"));
    EXPECT_EQ(m.DTMLockParameter(InstanceId(), Context(), ids::kFdtBusMasterConfigurationPart, 0), S_OK);
    EXPECT_FALSE(Store().IsParameterLocked(Id(), "FDT_BUS_MASTER_CONFIGURATION_PART"));
    EXPECT_EQ(StoreCalls(), (std::vector<std::string>{"LockParameter FDT_BUS_MASTER_CONFIGURATION_PART",
                                                      "UnlockParameter FDT_BUS_MASTER_CONFIGURATION_PART"}));
    Store().Answer("LockParameter", "", 0, FDT_E_DATA_LOCKED);
    // The store's refusal is handed on unchanged and raises no exception.
    EXPECT_EQ(m.DTMLockParameter(InstanceId(), Context(), ids::kFdtBusMasterConfigurationPart, 1), FDT_E_DATA_LOCKED);
}

TEST_F(ModulStoreTest, CopyFdtParameterCopiesEveryProperty) {
    ParameterRecord source = ParameterRecord::Of("M03X", qz::testing::ByteArrayValue({7, 8}));
    // The properties get values that differ from one another where their type allows it, so a
    // property left out or taken from the wrong place makes the records unequal.
    source.m_defaultValue = _variant_t(SHORT(-5));
    source.m_index = 17;
    source.m_dataType = 11;
    source.m_size = 4;
    source.m_objectType = 41;
    source.m_mandatory = VARIANT_TRUE;
    source.m_private = VARIANT_TRUE;
    source.m_protected = VARIANT_TRUE;
    source.m_locked = VARIANT_TRUE;
    IFdtParameterPtr p;
    ASSERT_EQ(p.CreateInstance(CLSID_FdtParameter, nullptr, CLSCTX_INPROC_SERVER), S_OK);
    ASSERT_EQ(source.To(p), S_OK);

    IFdtParameterPtr copy = CopyFdtParameter(p);
    ASSERT_TRUE(copy);
    // A second object is required: the same pointer with an added reference would pass the
    // comparison of the properties too.
    EXPECT_NE(copy.GetInterfacePtr(), p.GetInterfacePtr());
    ParameterRecord copied;
    ASSERT_EQ(ParameterRecord::From(copy, copied), S_OK);
    EXPECT_EQ(copied, source) << copied.Text();
    // A null source raises an exception and does not give an empty pointer, so callers need not
    // test the result for that case.
    EXPECT_THROW(CopyFdtParameter(nullptr), _com_error);
}

}  // namespace
