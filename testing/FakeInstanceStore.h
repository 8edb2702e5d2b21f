// Test frame: the frame's instance-data store (IFbInstanceData) as a fake that tests configure
// and inspect. Per InstanceID it keeps a flat, name-keyed set of full parameter records (the
// eleven FdtParameter properties; a value keeps its VARIANT type exactly), groups, the instance
// lock count, locked and protected parameter names. Instance references (super and sub
// instances) are kept for the whole store.
//
// What it answers:
// - a name the instance does not hold: the missing-name code (FDT_E_INVALID_NAME, or
//   E_INVALIDARG by SetMissingNameCode); an InstanceID it does not know: FDT_E_DATA_FAIL; a group
//   it does not hold: FDT_E_DATA_NO_GROUP; a null pointer argument: E_POINTER;
// - a protected name: ReadParameterInfo gives the record with m_protected VARIANT_TRUE; value
//   reads (ReadParameter, ReadList, ReadGroup) give the values with FDT_S_DATA_PROTECTED; every
//   write or deletion of it fails with FDT_E_DATA_PROTECTED;
// - ReadList, WriteList, ReadGroup and WriteGroup work on the whole list or nothing: one
//   missing or protected name fails the whole call (so callers fall back to single calls);
// - WriteParameterInfo stores the whole record, new or not; value-only writes (WriteParameter,
//   WriteList, WriteGroup) replace the value of an existing record and keep its other
//   properties; a name never described fails, or is created with default properties after
//   SetCreateOnValueWrite(true);
// - LockInstance and UnlockInstance count the instance's locks (they do not guard writes; an
//   instance locked by another user is an Answer of FDT_E_DATA_LOCKED); LockParameter and
//   ProtectParameter take any names. Delete removes the instance with its references; unlocking
//   a deleted instance succeeds, every other call on it fails as for an unknown one;
// - out arguments are written only when the call succeeds;
// - Register, Unregister and ReadIdentification: E_NOTIMPL.
// Scripted answers (Answer, FailLists) come before all of this; every call is journaled.
// Calls may come from several threads (the state is guarded by one lock).
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "fdt/FdtModel.h"
#include "testing/CallScript.h"

namespace qz::testing {

namespace detail {
template <class T>
struct RecordField {
    using type = T;
};
template <>
struct RecordField<BSTR> {
    using type = std::string;
};
template <>
struct RecordField<VARIANT> {
    using type = _variant_t;
};
}  // namespace detail

// The eleven properties of an FdtParameter, under their property names; texts in UTF-8.
struct ParameterRecord {
#define QZ_RECORD_FIELD(X, name, T) typename detail::RecordField<T>::type name{};
    FDT_MEMBERS_IFdtParameter(QZ_RECORD_FIELD, FDT_SKIP, FDT_SKIP, X)
#undef QZ_RECORD_FIELD

        // A record with a name and a value and every other property at its default.
        static ParameterRecord Of(std::string name, const _variant_t& value);

    // Reads all eleven properties of p; puts all eleven into p.
    static HRESULT From(IFdtParameter* p, ParameterRecord& out);
    HRESULT To(IFdtParameter* p) const;

    bool operator==(const ParameterRecord& o) const;
    // "m_name=..., m_value=VT_I2 5, m_defaultValue=VT_EMPTY, m_index=0, ..." in property order.
    std::string Text() const;
    // The properties after the name and the value: "m_defaultValue=VT_EMPTY m_index=0 ...".
    std::string AttributeText() const;
    // One line per property that differs from o: "m_value: VT_I4 3 -> VT_I2 3".
    std::vector<std::string> Differences(const ParameterRecord& o) const;
};

struct GroupRecord {
    BYTE groupId = 0;
    std::vector<std::string> members;
    bool operator==(const GroupRecord&) const = default;
};

// Everything the store holds for one instance. A snapshot is a copy of it.
struct InstanceData {
    std::map<std::string, ParameterRecord> parameters;
    std::map<std::string, GroupRecord> groups;
    std::set<std::string> lockedParameters;
    std::set<std::string> protectedNames;
    int lockCount = 0;

    bool operator==(const InstanceData& o) const = default;
};

// What changed from `before` to `after`, one line per difference ("+ M03Slot=VT_I4 3",
// "- M03Slot", "M03Slot: m_value VT_I4 3 -> VT_I2 3", "group M03_DI_1_GR ...", ...); empty when
// the two are equal.
std::vector<std::string> Differences(const InstanceData& before, const InstanceData& after);

// One call the store received.
struct StoreCall {
    std::string method;
    std::string instanceId;                 // the InstanceID (the super instance for references; the new one for Create)
    std::vector<std::string> names;         // parameter or group names, in the order given
    std::vector<_variant_t> values;         // values written, in the order of the names
    std::optional<ParameterRecord> record;  // the record handed to WriteParameterInfo
    std::string detail;                     // group id and members, sub instance, descriptors ...
    HRESULT result = S_OK;

    std::vector<VARTYPE> Types() const;
    // "WriteList Instance1 [M03Slot=VT_I4 3, M03Active=VT_I4 1] -> 0x00000000 (S_OK)"
    std::string Text() const;
};

class FakeInstanceStore final
    : public plat::com::ComObject<FakeInstanceStore, fdt::NotImplemented<IFbInstanceData>>,
      public CallRecorder<StoreCall> {
public:
    // ---- Configuration
    void SetMissingNameCode(HRESULT hr);
    void SetCreateOnValueWrite(bool create);
    // Scripted answer for calls of `method` that name `name` (a parameter or group name; empty:
    // any), on the nth such call or every one (nth 0).
    void Answer(const std::string& method, const std::string& name, int nth, HRESULT hr);
    // Every ReadList and WriteList fails whole with hr.
    void FailLists(HRESULT hr = FDT_E_DATA_FAIL);
    // A successful ReadList answers `count` values whatever the number of names, as a frame that
    // miscounts may: the first ones, then texts "EXTRA"; -1 (the default) one per name.
    void SetListReadLength(int count);
    // ClearAnswers, Calls, JournalLines and ClearJournal: see CallRecorder.

    // ---- Direct access for tests (not journaled, no scripted answers, no checks). Puts into an
    // unknown instance return false.
    std::string AddInstance();
    bool HasInstance(const std::string& id) const;
    std::vector<std::string> InstanceIds() const;
    bool PutRecord(const std::string& id, const ParameterRecord& record);
    std::optional<ParameterRecord> Record(const std::string& id, const std::string& name) const;
    // Puts a value; a name not held gets a record with default properties.
    bool PutValue(const std::string& id, const std::string& name, const _variant_t& value);
    std::optional<_variant_t> Value(const std::string& id, const std::string& name) const;
    // The type of a value; VT_EMPTY also for a name not held (Has tells them apart).
    VARTYPE Type(const std::string& id, const std::string& name) const;
    bool Has(const std::string& id, const std::string& name) const;
    std::vector<std::string> Names(const std::string& id) const;
    std::optional<GroupRecord> Group(const std::string& id, const std::string& name) const;
    void SetProtected(const std::string& id, const std::string& name, bool on);
    bool IsProtected(const std::string& id, const std::string& name) const;
    bool IsParameterLocked(const std::string& id, const std::string& name) const;
    int LockCount(const std::string& id) const;
    // Instance references: the super instance refers to the sub instance by a parameter name.
    void AddReference(const std::string& super, const std::string& name, const std::string& sub);

    InstanceData Snapshot(const std::string& id) const;
    void Restore(const std::string& id, const InstanceData& data);

    // ---- IFbInstanceData
    HRESULT raw_Create(IFdtContext* Context, IFdtDtmDescriptor* DtmDescriptor,
                       IFdtCommunicationDescriptor* CommunicationDescriptor, BSTR* InstanceID) override;
    HRESULT raw_Delete(FDT_CTX_ID) override;
    HRESULT raw_Duplicate(FDT_CTX_ID, BSTR* InstanceIDOut) override;
    HRESULT raw_LockInstance(FDT_CTX_ID) override;
    HRESULT raw_UnlockInstance(FDT_CTX_ID) override;
    HRESULT raw_DefineGroup(FDT_CTX_ID_NAME, BYTE GroupID, SAFEARRAY** NameList) override;
    HRESULT raw_DeleteGroup(FDT_CTX_ID_NAME) override;
    HRESULT raw_GetGroupInfo(FDT_CTX_ID_NAME, BYTE* GroupID) override;
    HRESULT raw_GetGroup(FDT_CTX_ID_NAME, SAFEARRAY** NameList) override;
    HRESULT raw_GetAllGroups(FDT_CTX_ID, SAFEARRAY** NameList) override;
    HRESULT raw_GetAllParameters(FDT_CTX_ID, SAFEARRAY** NameList) override;
    HRESULT raw_ReadGroup(FDT_CTX_ID_NAME, SAFEARRAY** ParameterValueSequence) override;
    HRESULT raw_WriteGroup(FDT_CTX_ID_NAME, SAFEARRAY** ParameterValueSequence) override;
    HRESULT raw_ReadList(FDT_CTX_ID_NAMES, SAFEARRAY** ParameterValueSequence) override;
    HRESULT raw_WriteList(FDT_CTX_ID_NAMES, SAFEARRAY** ParameterValueSequence) override;
    HRESULT raw_ReadParameter(FDT_CTX_ID_NAME, VARIANT* ParameterValue) override;
    HRESULT raw_WriteParameter(FDT_CTX_ID_NAME, VARIANT ParameterValue) override;
    HRESULT raw_ReadParameterInfo(FDT_CTX_ID_NAME, IFdtParameter** Parameter) override;
    HRESULT raw_WriteParameterInfo(FDT_CTX_ID, IFdtParameter* Parameter) override;
    HRESULT raw_DeleteParameter(FDT_CTX_ID_NAME) override;
    HRESULT raw_LockParameter(FDT_CTX_ID_NAMES) override;
    HRESULT raw_UnlockParameter(FDT_CTX_ID_NAMES) override;
    HRESULT raw_ProtectParameter(FDT_CTX_ID_NAMES) override;
    HRESULT raw_ReleaseParameter(FDT_CTX_ID_NAMES) override;
    HRESULT raw_AddInstanceDataReference(FDT_CTX_REF) override;
    HRESULT raw_RemoveInstanceDataReference(FDT_CTX_REF) override;
    HRESULT raw_GetSubInstanceData(IFdtContext* Context, BSTR InstanceIDsuper, SAFEARRAY** InstanceDataRefList) override;
    HRESULT raw_GetSuperInstanceData(IFdtContext* Context, BSTR InstanceIDsub, IFdtInstanceDataRef** InstanceDataRef) override;
    HRESULT raw_GetInstanceDataList(IFdtContext* Context, SAFEARRAY** InstanceDataIDList) override;

private:
    struct Reference {
        std::string super, name, sub;
        bool operator==(const Reference&) const = default;
    };

    // Runs one journaled call under the lock: prepare(call) takes the names and values of the
    // arguments (its failure is the result unless an answer is scripted), then the scripted
    // answers, then body(call). RunOn gives body the instance (FDT_E_DATA_FAIL when unknown),
    // RunOnGroup also the group (FDT_E_DATA_NO_GROUP).
    template <class Prepare, class Body>
    HRESULT Run(const char* method, BSTR id, Prepare&& prepare, Body&& body);
    template <class Prepare, class Body>
    HRESULT RunOn(const char* method, BSTR id, Prepare&& prepare, Body&& body);
    template <class Body>
    HRESULT RunOnGroup(const char* method, BSTR id, BSTR name, Body&& body);
    std::string NewInstanceId();
    InstanceData* Find(const std::string& id);
    const InstanceData* Find(const std::string& id) const;
    // Whether every name may be written: not empty, not protected and, when it must exist,
    // held (or creatable by SetCreateOnValueWrite).
    HRESULT CheckWritable(const InstanceData& data, const std::vector<std::string>& names, bool mustExist) const;
    // A value-only write of the whole list, or nothing.
    HRESULT WriteValues(InstanceData& data, const std::vector<std::string>& names, const std::vector<_variant_t>& values);
    HRESULT ReadValues(const InstanceData& data, const std::vector<std::string>& names, SAFEARRAY** out,
                       int count = -1) const;
    // Adds or removes the names of a list call to one of the name sets.
    HRESULT UpdateNameSet(const char* method, BSTR id, SAFEARRAY** names, std::set<std::string> InstanceData::*set, bool add);
    HRESULT UpdateReference(const char* method, BSTR super, BSTR name, BSTR sub, bool add);
    static HRESULT NewReference(const std::string& instance, const std::string& name, IFdtInstanceDataRef** out);

    std::map<std::string, InstanceData> m_instances;
    std::vector<std::string> m_order;  // InstanceIDs in creation order
    std::set<std::string> m_deleted;   // InstanceIDs deleted through the interface
    std::vector<Reference> m_references;
    int m_nextId = 1;
    HRESULT m_missingName = FDT_E_INVALID_NAME;
    bool m_createOnValueWrite = false;
    int m_listReadLength = -1;
};

using FakeInstanceStorePtr = _com_ptr_t<FakeInstanceStore>;

}  // namespace qz::testing
