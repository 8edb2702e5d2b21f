// The test frame's instance-data store as its callers see it: through IFbInstanceData, with
// FdtParameter objects of FdtModel.
#include <gtest/gtest.h>

#include "testing/ComValues.h"
#include "testing/FrameFixture.h"

namespace qz::testing {
namespace {

// Checks the fake instance-data store by calling it through its COM interface and looking at the
// result through Store(). The helpers turn C++ values into BSTRs, variants, SafeArrays and
// parameter objects and back, free what the calls hand out and return the store's HRESULT
// unchanged. The tests cover records, value-only writes, protection, lists, groups, locks,
// references between instances, scripted failures, the journal and snapshots. They depend on
// settings such as creating names on a value write, so a setting has to be made before the call it
// should affect.
class StoreTest : public FrameFixture {
protected:
    IFbInstanceData* S() const { return frame->store.GetInterfacePtr(); }

    // A full record with every property away from its default.
    static ParameterRecord FullRecord(const std::string& name, const _variant_t& value) {
        ParameterRecord r = ParameterRecord::Of(name, value);
        r.m_defaultValue = _variant_t(SHORT(-5));
        r.m_index = 17;
        r.m_dataType = 11;
        r.m_size = 4;
        r.m_objectType = 0x10000;
        r.m_mandatory = VARIANT_TRUE;
        r.m_private = 1;
        // Stays false because protection is set by separate calls. The protection test relies on
        // this: it expects a read to report true although the record was written with false.
        r.m_protected = VARIANT_FALSE;
        r.m_locked = VARIANT_TRUE;
        return r;
    }

    // Copies the record into a fresh FdtParameter object for each call. Trouble while building the
    // object shows as a failed expectation, so the returned code comes from the store alone.
    HRESULT WriteInfo(const ParameterRecord& record) {
        IFdtParameterPtr p;
        EXPECT_EQ(p.CreateInstance(CLSID_FdtParameter, nullptr, CLSCTX_INPROC_SERVER), S_OK);
        EXPECT_EQ(record.To(p), S_OK);
        return S()->raw_WriteParameterInfo(Context(), InstanceId(), p);
    }

    // Fills out only when the call succeeds; after a failure it still holds whatever the caller
    // had in it.
    HRESULT ReadInfo(const std::string& name, ParameterRecord& out) {
        IFdtParameterPtr p;
        const HRESULT hr = S()->raw_ReadParameterInfo(Context(), InstanceId(), _bstr_t(name), &p);
        // SUCCEEDED and not a comparison with S_OK, because a success code other than S_OK can
        // come with data as well.
        if (SUCCEEDED(hr)) {
            EXPECT_EQ(ParameterRecord::From(p, out), S_OK);
        }
        return hr;
    }

    // Replaces values after every call, whatever the code. The array from the store is owned here
    // and freed once its elements have been copied.
    HRESULT ReadList(const std::vector<std::string>& names, std::vector<_variant_t>& values) {
        SafeArrayPtr list(NewBstrArray(names));
        SAFEARRAY* list_ = list.get();
        SAFEARRAY* out = nullptr;
        const HRESULT hr = S()->raw_ReadList(Context(), InstanceId(), &list_, &out);
        SafeArrayPtr owned(out);
        values = Variants(out);
        return hr;
    }

    // Does not compare the two lengths, so a test can send lists that do not match and see how the
    // store reacts.
    HRESULT WriteList(const std::vector<std::string>& names, const std::vector<_variant_t>& values) {
        SafeArrayPtr list(NewBstrArray(names));
        SafeArrayPtr vals(NewVariantArray(values));
        SAFEARRAY* l = list.get();
        SAFEARRAY* v = vals.get();
        return S()->raw_WriteList(Context(), InstanceId(), &l, &v);
    }

    // Locking, unlocking, protecting and releasing parameters take the same arguments, a context,
    // an instance and a list of names, so the method to call is passed as a member pointer.
    HRESULT NameListCall(HRESULT (IFbInstanceData::*method)(IFdtContext*, BSTR, SAFEARRAY**),
                         const std::vector<std::string>& names) {
        SafeArrayPtr list(NewBstrArray(names));
        SAFEARRAY* l = list.get();
        return (S()->*method)(Context(), InstanceId(), &l);
    }

    HRESULT ReadValue(const std::string& name, _variant_t& value) {
        VARIANT v;
        // The store gets a properly empty VARIANT to fill. A failed read leaves it alone, so the
        // caller then sees VT_EMPTY and not an old value.
        VariantInit(&v);
        const HRESULT hr = S()->raw_ReadParameter(Context(), InstanceId(), _bstr_t(name), &v);
        // Attach moves the content into value without a copy, which makes value responsible for
        // freeing a string or array.
        value.Attach(v);
        return hr;
    }
};

// ---- Full records

TEST_F(StoreTest, FullRecordRoundTripKeepsEveryPropertyAndTheValueType) {
    // One case per variant type that has to survive: VT_I2, VT_I4, string, byte array and boolean.
    // The string ends in a two-byte UTF-8 character and the byte array begins with zero, so a
    // lossy text conversion or a stop at the zero byte would show.
    const struct {
        const char* name;
        _variant_t value;
    } cases[] = {
        {"M03Device", _variant_t(SHORT(3101))},
        {"M03Slot", _variant_t(LONG(3))},
        {"M03TagNo", _variant_t("TT-301 \xC3\xA4")},
        {"M03CfgData", ByteArrayValue({0x00, 0x13, 0xFF})},
        {"M03Flag", _variant_t(true)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ParameterRecord written = FullRecord(c.name, c.value);
        ASSERT_EQ(WriteInfo(written), S_OK);

        ParameterRecord read;
        ASSERT_EQ(ReadInfo(c.name, read), S_OK);
        EXPECT_EQ(read, written) << read.Text();
        // Checks the type separately, so the test does not depend on how the record comparison
        // treats equal numbers of different types.
        EXPECT_EQ(read.m_value.vt, c.value.vt);

        _variant_t value;
        ASSERT_EQ(ReadValue(c.name, value), S_OK);
        EXPECT_TRUE(VariantEquals(value, c.value)) << VariantText(value);

        // A list of one name must give the same type as the record and the single value read
        // above.
        std::vector<_variant_t> values;
        ASSERT_EQ(ReadList({c.name}, values), S_OK);
        ASSERT_EQ(values.size(), 1u);
        EXPECT_EQ(values[0].vt, c.value.vt);
    }
    // Names come back sorted and not in the order of writing: M03Device was written first, but
    // M03CfgData leads.
    EXPECT_EQ(Store().Names(Id()), (std::vector<std::string>{"M03CfgData", "M03Device", "M03Flag", "M03Slot", "M03TagNo"}));
}

// The object that was read is changed from 0 to 9. The store must still answer 0, because a caller
// may edit its object without meaning to write it.
TEST_F(StoreTest, RecordsReadOutAreTheCallersOwnObjects) {
    ASSERT_EQ(WriteInfo(FullRecord("B01Slot", _variant_t(LONG(0)))), S_OK);
    IFdtParameterPtr p;
    ASSERT_EQ(S()->raw_ReadParameterInfo(Context(), InstanceId(), _bstr_t("B01Slot"), &p), S_OK);
    ASSERT_EQ(p->put_m_value(_variant_t(LONG(9))), S_OK);
    EXPECT_EQ(LONG(*Store().Value(Id(), "B01Slot")), 0) << "changing the object handed out changes nothing stored";
}

// ---- Value-only writes

TEST_F(StoreTest, ValueOnlyWriteReplacesTheValueWithItsTypeAndKeepsTheOtherProperties) {
    ParameterRecord record = FullRecord("M04Active", _variant_t(LONG(1)));
    ASSERT_EQ(WriteInfo(record), S_OK);
    ASSERT_EQ(S()->raw_WriteParameter(Context(), InstanceId(), _bstr_t("M04Active"), _variant_t(SHORT(0))), S_OK);

    // The expected record is the original with only the value exchanged, so one comparison covers
    // all properties that must stay. The type follows the new value, from VT_I4 to VT_I2.
    record.m_value = _variant_t(SHORT(0));
    EXPECT_EQ(*Store().Record(Id(), "M04Active"), record);
    EXPECT_EQ(Store().Type(Id(), "M04Active"), VT_I2);
}

// Runs the same two writes to unknown names under each setting. With creation off they fail with
// whatever code was configured; with creation on that code no longer matters and they succeed.
TEST_F(StoreTest, ValueOnlyWriteOfANameNeverDescribedFailsOrCreatesBySwitch) {
    const struct {
        bool create;
        HRESULT missingCode;
        HRESULT expected;
    } cases[] = {
        {false, FDT_E_INVALID_NAME, FDT_E_INVALID_NAME},
        {false, E_INVALIDARG, E_INVALIDARG},
        {true, FDT_E_INVALID_NAME, S_OK},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.create);
        // Empties the instance so that each case starts without names. Otherwise a name created in
        // one case would be known in the next and its write would succeed for the wrong reason.
        Store().Restore(Id(), {});
        Store().SetCreateOnValueWrite(c.create);
        Store().SetMissingNameCode(c.missingCode);
        EXPECT_EQ(S()->raw_WriteParameter(Context(), InstanceId(), _bstr_t("FDT_RUNSWAP_DELTA"), _variant_t(SHORT(-1))),
                  c.expected);
        EXPECT_EQ(WriteList({"M05Slot"}, {_variant_t(LONG(5))}), c.expected);
        if (c.create) {
            ParameterRecord created;
            ASSERT_EQ(ReadInfo("FDT_RUNSWAP_DELTA", created), S_OK);
            // A name created by a value write gets the same properties as a record made from just
            // a name and a value.
            EXPECT_EQ(created, ParameterRecord::Of("FDT_RUNSWAP_DELTA", _variant_t(SHORT(-1))));
            EXPECT_EQ(Store().Type(Id(), "M05Slot"), VT_I4);
        } else {
            // The refused writes must not leave an entry behind, neither from the single call nor
            // from the list. The read below then reports the same configured code.
            EXPECT_TRUE(Store().Names(Id()).empty());
            _variant_t value;
            EXPECT_EQ(ReadValue("FDT_RUNSWAP_DELTA", value), c.missingCode);
        }
    }
}

// ---- Protection

TEST_F(StoreTest, ProtectedNamesReadWithTheirFlagAndRefuseEveryChange) {
    // Follows one parameter through protection and release. While it is protected, reads deliver
    // the value and each of the four ways to change or delete it is refused; after the release the
    // same change goes through.
    const ParameterRecord stored = FullRecord("FDT_BUS_MASTER_CONFIGURATION_PART", ByteArrayValue({1, 2, 3}));
    ASSERT_EQ(WriteInfo(stored), S_OK);
    ASSERT_EQ(NameListCall(&IFbInstanceData::raw_ProtectParameter, {"FDT_BUS_MASTER_CONFIGURATION_PART"}), S_OK);
    EXPECT_TRUE(Store().IsProtected(Id(), "FDT_BUS_MASTER_CONFIGURATION_PART"));

    ParameterRecord read;
    ASSERT_EQ(ReadInfo("FDT_BUS_MASTER_CONFIGURATION_PART", read), S_OK);
    // The record was written with false, so this true is added from the protection state when the
    // record is read.
    EXPECT_EQ(read.m_protected, VARIANT_TRUE);

    _variant_t value;
    // This is a success code and the value is delivered with it, so a caller that compares with
    // S_OK would wrongly treat the read as failed.
    EXPECT_EQ(ReadValue("FDT_BUS_MASTER_CONFIGURATION_PART", value), FDT_S_DATA_PROTECTED);
    EXPECT_TRUE(VariantEquals(value, stored.m_value));

    ParameterRecord changed = stored;
    changed.m_value = ByteArrayValue({9});
    EXPECT_EQ(WriteInfo(changed), FDT_E_DATA_PROTECTED);
    EXPECT_EQ(S()->raw_WriteParameter(Context(), InstanceId(), _bstr_t("FDT_BUS_MASTER_CONFIGURATION_PART"), changed.m_value),
              FDT_E_DATA_PROTECTED);
    EXPECT_EQ(WriteList({"FDT_BUS_MASTER_CONFIGURATION_PART"}, {changed.m_value}), FDT_E_DATA_PROTECTED);
    EXPECT_EQ(S()->raw_DeleteParameter(Context(), InstanceId(), _bstr_t("FDT_BUS_MASTER_CONFIGURATION_PART")),
              FDT_E_DATA_PROTECTED);
    // Equal to the record as first written, including its false protection flag: protection is
    // kept beside the stored record and does not alter it.
    EXPECT_EQ(*Store().Record(Id(), "FDT_BUS_MASTER_CONFIGURATION_PART"), stored);

    ASSERT_EQ(NameListCall(&IFbInstanceData::raw_ReleaseParameter, {"FDT_BUS_MASTER_CONFIGURATION_PART"}), S_OK);
    EXPECT_EQ(WriteInfo(changed), S_OK);
    ASSERT_EQ(ReadInfo("FDT_BUS_MASTER_CONFIGURATION_PART", read), S_OK);
    // The flag must read as false again after the release, otherwise this comparison would fail.
    EXPECT_EQ(read, changed);
}

// ---- Lists

TEST_F(StoreTest, ListReadAnswersInTheOrderOfTheNamesAndSaysWhenOneIsProtected) {
    // None of the three names exists, yet the answer is E_INVALIDARG and not the code for a
    // missing name, so the lengths are compared before the names are looked up.
    ASSERT_EQ(WriteList({"B", "A", "C"}, {}), E_INVALIDARG) << "names and values of different length";
    Store().SetCreateOnValueWrite(true);
    ASSERT_EQ(WriteList({"M01TagNo", "M01Slot", "M01Active"}, {_variant_t("K1"), _variant_t(LONG(1)), _variant_t(SHORT(1))}),
              S_OK);

    std::vector<_variant_t> values;
    // Asks in another order than the names were written and asks for M01Slot twice. The answer
    // follows the request position by position, so the duplicate yields a value of its own and
    // four come back.
    ASSERT_EQ(ReadList({"M01Slot", "M01TagNo", "M01Active", "M01Slot"}, values), S_OK);
    ASSERT_EQ(values.size(), 4u);
    EXPECT_EQ(VariantText(values[0]), "VT_I4 1");
    EXPECT_EQ(VariantText(values[1]), "VT_BSTR \"K1\"");
    EXPECT_EQ(VariantText(values[2]), "VT_I2 1");
    EXPECT_EQ(VariantText(values[3]), "VT_I4 1");

    Store().SetProtected(Id(), "M01TagNo", true);
    // One protected name changes the code for the whole list, but the values of both names still
    // arrive.
    EXPECT_EQ(ReadList({"M01Slot", "M01TagNo"}, values), FDT_S_DATA_PROTECTED);
    EXPECT_EQ(values.size(), 2u);

    SAFEARRAY* names = nullptr;
    ASSERT_EQ(S()->raw_GetAllParameters(Context(), InstanceId(), &names), S_OK);
    SafeArrayPtr owned(names);
    // Sorted by name, and the protected M01TagNo is included.
    EXPECT_EQ(Strings(names), (std::vector<std::string>{"M01Active", "M01Slot", "M01TagNo"}));
}

TEST_F(StoreTest, ListWithAMissingNameFailsWholeAndSingleCallsStillWork) {
    // Puts the values in directly, so these names exist although value writes through the
    // interface may not create any.
    Store().PutValue(Id(), "M02TagNo", _variant_t("old"));
    Store().PutValue(Id(), "M02Slot", _variant_t(LONG(2)));

    // The unknown name stands in the middle, so the store has already met a valid one when it
    // finds the gap.
    SafeArrayPtr names(NewBstrArray({"M02TagNo", "M02Remark", "M02Slot"}));
    SAFEARRAY* list = names.get();
    // Calls the interface directly because the ReadList helper hides the pointer that must stay
    // null.
    SAFEARRAY* out = nullptr;
    EXPECT_EQ(S()->raw_ReadList(Context(), InstanceId(), &list, &out), FDT_E_INVALID_NAME);
    EXPECT_EQ(out, nullptr) << "nothing handed out";

    // M02TagNo alone could be written. All names therefore have to be checked before the first
    // value is stored, or it would hold the new text when the call fails.
    EXPECT_EQ(WriteList({"M02TagNo", "M02Remark"}, {_variant_t("new"), _variant_t("r")}), FDT_E_INVALID_NAME);
    EXPECT_EQ(VariantText(*Store().Value(Id(), "M02TagNo")), "VT_BSTR \"old\"") << "nothing written";

    // From here list calls fail even for names that exist, while the single read and write below
    // still work on the same parameters.
    Store().FailLists();
    std::vector<_variant_t> values;
    EXPECT_EQ(ReadList({"M02TagNo", "M02Slot"}, values), FDT_E_DATA_FAIL);
    EXPECT_EQ(WriteList({"M02TagNo"}, {_variant_t("new")}), FDT_E_DATA_FAIL);
    _variant_t value;
    EXPECT_EQ(ReadValue("M02Slot", value), S_OK);
    EXPECT_EQ(S()->raw_WriteParameter(Context(), InstanceId(), _bstr_t("M02TagNo"), _variant_t("new")), S_OK);

    Store().ClearAnswers();
    // ClearAnswers lifts the list failure as well. The text read now was stored by the single
    // write, since the list write before it was refused.
    EXPECT_EQ(ReadList({"M02TagNo", "M02Slot"}, values), S_OK);
    EXPECT_EQ(VariantText(values[0]), "VT_BSTR \"new\"");
}

// ---- Groups

TEST_F(StoreTest, GroupsKeepTheirIdAndMembersAndReadAndWriteInMemberOrder) {
    Store().PutValue(Id(), "M03Ch_1", _variant_t(SHORT(1)));
    Store().PutValue(Id(), "M03Ch_1_LF", _variant_t(LONG(0)));
    // The members are not in alphabetical order on purpose: an implementation that sorted them
    // would be caught by the checks below.
    SafeArrayPtr members(NewBstrArray({"M03Ch_1_LF", "M03Ch_1"}));
    SAFEARRAY* m = members.get();
    ASSERT_EQ(S()->raw_DefineGroup(Context(), InstanceId(), _bstr_t("M03_DI_1_GR"), FDT_GROUP_CHANNEL, &m), S_OK);
    // The same parameters may belong to more than one group.
    ASSERT_EQ(S()->raw_DefineGroup(Context(), InstanceId(), _bstr_t("M03_GR"), FDT_GROUP_MODULE, &m), S_OK);

    BYTE id = 0;
    ASSERT_EQ(S()->raw_GetGroupInfo(Context(), InstanceId(), _bstr_t("M03_DI_1_GR"), &id), S_OK);
    EXPECT_EQ(id, FDT_GROUP_CHANNEL);

    // This pointer is reused by several calls. Each result is wrapped in a SafeArrayPtr that frees
    // it, so out must not be read again until the next call has set it.
    SAFEARRAY* out = nullptr;
    ASSERT_EQ(S()->raw_GetGroup(Context(), InstanceId(), _bstr_t("M03_DI_1_GR"), &out), S_OK);
    EXPECT_EQ(Strings(SafeArrayPtr(out).get()), (std::vector<std::string>{"M03Ch_1_LF", "M03Ch_1"}));
    ASSERT_EQ(S()->raw_GetAllGroups(Context(), InstanceId(), &out), S_OK);
    EXPECT_EQ(Strings(SafeArrayPtr(out).get()), (std::vector<std::string>{"M03_DI_1_GR", "M03_GR"}));

    ASSERT_EQ(S()->raw_ReadGroup(Context(), InstanceId(), _bstr_t("M03_DI_1_GR"), &out), S_OK);
    {
        // Owns the array until the end of the block, after its values have been copied into v.
        SafeArrayPtr values(out);
        const std::vector<_variant_t> v = Variants(out);
        ASSERT_EQ(v.size(), 2u);
        // The values follow the member list, so the first one belongs to M03Ch_1_LF.
        EXPECT_EQ(VariantText(v[0]), "VT_I4 0");
        EXPECT_EQ(VariantText(v[1]), "VT_I2 1");
    }

    // Matched to the members by position: M03Ch_1_LF changes from 0 to 1 and M03Ch_1 from 1 to 0,
    // each keeping its type.
    SafeArrayPtr newValues(NewVariantArray({_variant_t(LONG(1)), _variant_t(SHORT(0))}));
    SAFEARRAY* nv = newValues.get();
    ASSERT_EQ(S()->raw_WriteGroup(Context(), InstanceId(), _bstr_t("M03_DI_1_GR"), &nv), S_OK);
    EXPECT_EQ(VariantText(*Store().Value(Id(), "M03Ch_1_LF")), "VT_I4 1");
    EXPECT_EQ(VariantText(*Store().Value(Id(), "M03Ch_1")), "VT_I2 0");

    EXPECT_EQ(Store().Group(Id(), "M03_GR"), (GroupRecord{FDT_GROUP_MODULE, {"M03Ch_1_LF", "M03Ch_1"}}));
    ASSERT_EQ(S()->raw_DeleteGroup(Context(), InstanceId(), _bstr_t("M03_DI_1_GR")), S_OK);
    // A second delete is an error and not a silent success, and other calls on the deleted group
    // give the same code.
    EXPECT_EQ(S()->raw_DeleteGroup(Context(), InstanceId(), _bstr_t("M03_DI_1_GR")), FDT_E_DATA_NO_GROUP);
    EXPECT_EQ(S()->raw_GetGroupInfo(Context(), InstanceId(), _bstr_t("M03_DI_1_GR"), &id), FDT_E_DATA_NO_GROUP);
    EXPECT_EQ(S()->raw_ReadGroup(Context(), InstanceId(), _bstr_t("M03_DI_1_GR"), &out), FDT_E_DATA_NO_GROUP);
    EXPECT_TRUE(Store().Has(Id(), "M03Ch_1")) << "deleting a group keeps its parameters";
}

// ---- Locks, instances and references

TEST_F(StoreTest, LocksAreCountedPerInstanceAndPerName) {
    // Two locks and one unlock leave a count of 1, so an instance stays locked until each lock has
    // been matched by an unlock.
    ASSERT_EQ(S()->raw_LockInstance(Context(), InstanceId()), S_OK);
    ASSERT_EQ(S()->raw_LockInstance(Context(), InstanceId()), S_OK);
    EXPECT_EQ(Store().LockCount(Id()), 2);
    ASSERT_EQ(S()->raw_UnlockInstance(Context(), InstanceId()), S_OK);
    EXPECT_EQ(Store().LockCount(Id()), 1);

    // Locks two names in one call and unlocks one of them; the other must stay locked, which shows
    // that the state is kept for each name.
    ASSERT_EQ(NameListCall(&IFbInstanceData::raw_LockParameter, {"FDT_BUS_MASTER_CONFIGURATION_PART", "MIREX_LANGUAGE"}), S_OK);
    EXPECT_TRUE(Store().IsParameterLocked(Id(), "MIREX_LANGUAGE"));
    ASSERT_EQ(NameListCall(&IFbInstanceData::raw_UnlockParameter, {"MIREX_LANGUAGE"}), S_OK);
    EXPECT_FALSE(Store().IsParameterLocked(Id(), "MIREX_LANGUAGE"));
    EXPECT_TRUE(Store().IsParameterLocked(Id(), "FDT_BUS_MASTER_CONFIGURATION_PART"));

    // Scripts the answer to LockInstance as if the lock were taken elsewhere. The count must stay
    // at 1, since a refused lock may not be counted.
    Store().Answer("LockInstance", "", 0, FDT_E_DATA_LOCKED);
    EXPECT_EQ(S()->raw_LockInstance(Context(), InstanceId()), FDT_E_DATA_LOCKED) << "another user holds the lock";
    EXPECT_EQ(Store().LockCount(Id()), 1);
}

TEST_F(StoreTest, InstancesAreCreatedDuplicatedDeletedAndReferenced) {
    Store().PutValue(Id(), "B01Slot", _variant_t(LONG(0)));
    // Locks the original so that the zero lock count of its copy further down means something.
    ASSERT_EQ(S()->raw_LockInstance(Context(), InstanceId()), S_OK);

    BSTR copy = nullptr;
    ASSERT_EQ(S()->raw_Duplicate(Context(), InstanceId(), &copy), S_OK);
    // The false makes the wrapper take over the BSTR without copying it, so the string handed out
    // is freed exactly once.
    const _bstr_t copyId(copy, false);
    EXPECT_NE(copyId.Utf8(), Id());
    // Only the parameters are compared. Whole snapshots would differ, because the original has a
    // lock count of 1 and the copy has 0.
    EXPECT_EQ(Store().Snapshot(copyId.Utf8()).parameters, Store().Snapshot(Id()).parameters);
    EXPECT_EQ(Store().LockCount(copyId.Utf8()), 0) << "locks stay with the original";

    BSTR hart = nullptr;
    ASSERT_EQ(S()->raw_Create(Context(), nullptr, nullptr, &hart), S_OK);
    const _bstr_t hartId(hart, false);
    // Links the new instance below the original under a parameter name. The checks that follow
    // read the link from both ends: upwards it gives the original and the name, downwards the new
    // instance.
    ASSERT_EQ(S()->raw_AddInstanceDataReference(Context(), InstanceId(), _bstr_t("M03Ch_1_HART"), hartId), S_OK);

    IFdtInstanceDataRefPtr super;
    ASSERT_EQ(S()->raw_GetSuperInstanceData(Context(), hartId, &super), S_OK);
    EXPECT_EQ(super->Getm_instanceID().Utf8(), Id());
    EXPECT_EQ(super->Getm_parameterName().Utf8(), "M03Ch_1_HART");
    SAFEARRAY* subs = nullptr;
    ASSERT_EQ(S()->raw_GetSubInstanceData(Context(), InstanceId(), &subs), S_OK);
    std::vector<IDispatchPtr> refs;
    // The temporary frees the array at the end of this statement, so the references in refs have
    // to keep the objects alive for the lines below.
    ASSERT_EQ(ReadDispatchArray(SafeArrayPtr(subs).get(), refs), S_OK);
    ASSERT_EQ(refs.size(), 1u);
    EXPECT_EQ(IFdtInstanceDataRefPtr(refs[0].GetInterfacePtr())->Getm_instanceID(), hartId);
    EXPECT_EQ(S()->raw_GetSuperInstanceData(Context(), InstanceId(), &super), FDT_E_DATA_FAIL) << "a station has no super instance";
    ASSERT_EQ(S()->raw_RemoveInstanceDataReference(Context(), InstanceId(), _bstr_t("M03Ch_1_HART"), hartId), S_OK);
    EXPECT_EQ(S()->raw_GetSuperInstanceData(Context(), hartId, &super), FDT_E_DATA_FAIL);
    // The link is already gone, so removing it again is an error.
    EXPECT_EQ(S()->raw_RemoveInstanceDataReference(Context(), InstanceId(), _bstr_t("M03Ch_1_HART"), hartId), FDT_E_DATA_FAIL);
    // Restores the link, so that the last check of this test shows the effect of deleting the
    // instance and not of the earlier removal.
    ASSERT_EQ(S()->raw_AddInstanceDataReference(Context(), InstanceId(), _bstr_t("M03Ch_1_HART"), hartId), S_OK);

    SAFEARRAY* ids = nullptr;
    ASSERT_EQ(S()->raw_GetInstanceDataList(Context(), &ids), S_OK);
    EXPECT_EQ(Strings(SafeArrayPtr(ids).get()), (std::vector<std::string>{Id(), copyId.Utf8(), hartId.Utf8()}));

    ASSERT_EQ(S()->raw_Delete(Context(), InstanceId()), S_OK);
    EXPECT_FALSE(Store().HasInstance(Id()));
    // Unlocking an instance that no longer exists still succeeds, so a caller that deletes first
    // and unlocks afterwards gets no error. Locking it or reading from it fails.
    EXPECT_EQ(S()->raw_UnlockInstance(Context(), InstanceId()), S_OK) << "the lock went with the instance";
    EXPECT_EQ(S()->raw_LockInstance(Context(), InstanceId()), FDT_E_DATA_FAIL);
    _variant_t value;
    EXPECT_EQ(ReadValue("B01Slot", value), FDT_E_DATA_FAIL);
    EXPECT_EQ(S()->raw_GetSuperInstanceData(Context(), hartId, &super), FDT_E_DATA_FAIL) << "references go with it";
}

TEST_F(StoreTest, BadArgumentsAndUnsupportedMethods) {
    // The name x does not exist either, but E_POINTER wins: the output pointer is checked before
    // the name.
    EXPECT_EQ(S()->raw_ReadParameter(Context(), InstanceId(), _bstr_t("x"), nullptr), E_POINTER);
    EXPECT_EQ(S()->raw_ReadParameterInfo(Context(), InstanceId(), _bstr_t("x"), nullptr), E_POINTER);
    EXPECT_EQ(S()->raw_WriteParameterInfo(Context(), InstanceId(), nullptr), E_POINTER);
    EXPECT_EQ(S()->raw_ReadList(Context(), InstanceId(), nullptr, nullptr), E_POINTER);
    EXPECT_EQ(S()->raw_Create(Context(), nullptr, nullptr, nullptr), E_POINTER);
    EXPECT_EQ(WriteInfo(ParameterRecord::Of("", _variant_t(LONG(1)))), FDT_E_INVALID_NAME);

    // A valid array with elements of the wrong kind. The list of names has to hold BSTRs, so it is
    // refused as an argument and not as an unknown name.
    SafeArrayPtr numbers(NewVariantArray({_variant_t(LONG(1))}));
    SAFEARRAY* n = numbers.get();
    SAFEARRAY* out = nullptr;
    EXPECT_EQ(S()->raw_ReadList(Context(), InstanceId(), &n, &out), E_INVALIDARG) << "names must be BSTRs";

    _variant_t value(LONG(42));
    // Refers to the same object as value, so anything the call wrote through it would show there.
    // The 42 is a marker that must survive the failed read.
    VARIANT& raw = value;
    EXPECT_EQ(S()->raw_ReadParameter(Context(), _bstr_t("NoSuchInstance"), _bstr_t("x"), &raw), FDT_E_DATA_FAIL);
    EXPECT_EQ(VariantText(value), "VT_I4 42") << "a failed read leaves the caller's value as it was";

    // The direct accessors have no HRESULT; for an unknown instance they report failure through a
    // result that tests as false.
    EXPECT_FALSE(Store().PutValue("NoSuchInstance", "x", _variant_t(LONG(1))));
    EXPECT_FALSE(Store().Record("NoSuchInstance", "x"));

    EXPECT_EQ(S()->raw_Register(), E_NOTIMPL);
    IFdtDescriptor* descriptor = nullptr;
    EXPECT_EQ(S()->raw_ReadIdentification(Context(), InstanceId(), &descriptor), E_NOTIMPL);
}

// ---- Scripted answers, journal, snapshots

TEST_F(StoreTest, ScriptedAnswerOnTheNthCallOfANameOrOnEveryCall) {
    // The 2 counts only calls for M03Slot. Its writes answer S_OK, FDT_E_DATA_FAIL, S_OK with the
    // values 1, 2 and 3, and the write to M03TagNo in between is not counted.
    Store().Answer("WriteParameterInfo", "M03Slot", 2, FDT_E_DATA_FAIL);
    EXPECT_EQ(WriteInfo(ParameterRecord::Of("M03Slot", _variant_t(LONG(1)))), S_OK);
    EXPECT_EQ(WriteInfo(ParameterRecord::Of("M03TagNo", _variant_t("a"))), S_OK) << "another name is not counted";
    EXPECT_EQ(WriteInfo(ParameterRecord::Of("M03Slot", _variant_t(LONG(2)))), FDT_E_DATA_FAIL);
    EXPECT_EQ(LONG(*Store().Value(Id(), "M03Slot")), 1) << "a scripted failure changes nothing";
    EXPECT_EQ(WriteInfo(ParameterRecord::Of("M03Slot", _variant_t(LONG(3)))), S_OK);

    // Call number 0 makes the answer permanent, and it is not bound to one parameter: both reads
    // below fail although both names exist.
    Store().Answer("ReadParameterInfo", "", 0, E_INVALIDARG);
    ParameterRecord r;
    EXPECT_EQ(ReadInfo("M03Slot", r), E_INVALIDARG);
    EXPECT_EQ(ReadInfo("M03TagNo", r), E_INVALIDARG);

    // For a list call the name matches when it is among the names asked for. Number 1 limits the
    // answer to the first such call, so the second read returns plain S_OK.
    Store().Answer("ReadList", "M03TagNo", 1, FDT_S_DATA_PROTECTED);
    std::vector<_variant_t> values;
    EXPECT_EQ(ReadList({"M03Slot", "M03TagNo"}, values), FDT_S_DATA_PROTECTED) << "a success code comes with the values";
    EXPECT_EQ(values.size(), 2u);
    EXPECT_EQ(ReadList({"M03Slot", "M03TagNo"}, values), S_OK);
}

TEST_F(StoreTest, JournalShowsEveryCallAsStructAndAsTextLine) {
    ParameterRecord tag = ParameterRecord::Of("M03TagNo", _variant_t("TT-1"));
    // Given in hex here, but expected as the decimal 65536 in the journal text.
    tag.m_objectType = 0x10000;
    tag.m_private = 0;
    ASSERT_EQ(WriteInfo(tag), S_OK);
    Store().SetCreateOnValueWrite(true);
    ASSERT_EQ(WriteList({"M03Device", "M03Slot"}, {_variant_t(SHORT(3101)), _variant_t(LONG(3))}), S_OK);
    ParameterRecord r;
    // The read of an unknown name is made on purpose, because a failed call has to appear in the
    // journal with its code.
    EXPECT_EQ(ReadInfo("M03Remark", r), FDT_E_INVALID_NAME);
    // Nothing was locked before, and unlocking still returns S_OK.
    ASSERT_EQ(S()->raw_UnlockInstance(Context(), InstanceId()), S_OK);

    const std::string id = Id();
    // A record write lists its properties, a value list only names, types and values in the order
    // given. These are exact strings, so a change to the journal format has to be made here too.
    EXPECT_EQ(Store().JournalLines(),
              (std::vector<std::string>{
                  "WriteParameterInfo " + id +
                      " M03TagNo=VT_BSTR \"TT-1\" {m_defaultValue=VT_EMPTY m_index=0 m_dataType=0 m_size=0 "
                      "m_objectType=65536 m_mandatory=0 m_private=0 m_protected=0 m_locked=0} -> 0x00000000 (S_OK)",
                  "WriteList " + id + " [M03Device=VT_I2 3101, M03Slot=VT_I4 3] -> 0x00000000 (S_OK)",
                  "ReadParameterInfo " + id + " M03Remark -> 0x80043008 (FDT_E_INVALID_NAME)",
                  "UnlockInstance " + id + " -> 0x00000000 (S_OK)",
              }));

    const Journal<StoreCall> calls = Store().Calls();
    // Checked first because the record write is taken from position 0 and the list write from
    // position 1 below.
    ASSERT_EQ(calls.Count("WriteParameterInfo"), 1u);
    const StoreCall& write = calls.All()[0];
    EXPECT_EQ(write.instanceId, id);
    // The record is dereferenced next, so the test has to stop here if the entry holds none.
    ASSERT_TRUE(write.record);
    EXPECT_EQ(write.record->m_objectType, 0x10000);
    EXPECT_EQ(write.record->m_private, 0);
    EXPECT_EQ(calls.All()[1].Types(), (std::vector<VARTYPE>{VT_I2, VT_I4}));
    EXPECT_EQ(Store().JournalLines("UnlockInstance").size(), 1u);

    Store().ClearJournal();
    EXPECT_TRUE(Store().JournalLines().empty());
}

TEST_F(StoreTest, SnapshotsCopyCompareAndRestoreAnInstance) {
    Store().SetCreateOnValueWrite(true);
    ASSERT_EQ(WriteList({"M01Slot", "M01TagNo"}, {_variant_t(LONG(1)), _variant_t("K1")}), S_OK);
    // A copy of the state at this point: the changes made below must not reach it, or the
    // comparison would find nothing.
    const InstanceData before = Store().Snapshot(Id());

    // Writes the same number 1 with another type, so the difference reported later rests on the
    // type alone.
    ASSERT_EQ(S()->raw_WriteParameter(Context(), InstanceId(), _bstr_t("M01Slot"), _variant_t(SHORT(1))), S_OK);
    ASSERT_EQ(S()->raw_DeleteParameter(Context(), InstanceId(), _bstr_t("M01TagNo")), S_OK);
    ASSERT_EQ(WriteInfo(ParameterRecord::Of("M02Slot", _variant_t(LONG(2)))), S_OK);
    ASSERT_EQ(S()->raw_LockInstance(Context(), InstanceId()), S_OK);
    Store().SetProtected(Id(), "M02Slot", true);

    const InstanceData after = Store().Snapshot(Id());
    EXPECT_FALSE(before == after);
    // One line for each of the five changes above: first the changed, removed and added
    // parameters, then the protection and last the lock count.
    EXPECT_EQ(Differences(before, after), (std::vector<std::string>{
                                              "M01Slot: m_value: VT_I4 1 -> VT_I2 1",
                                              "- M01TagNo",
                                              "+ M02Slot=VT_I4 2",
                                              "+ protected M02Slot",
                                              "lock count 0 -> 1",
                                          }));

    // Has to undo all five changes, including the protection and the lock, since the comparison
    // that follows would report any that remained.
    Store().Restore(Id(), before);
    EXPECT_TRUE(Differences(before, Store().Snapshot(Id())).empty());
    EXPECT_EQ(VariantText(*Store().Value(Id(), "M01Slot")), "VT_I4 1");
}

}  // namespace
}  // namespace qz::testing
