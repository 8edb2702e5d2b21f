/*
 * Keeps a frame's instance data in memory for tests: parameters, groups, locks, protection and
 * references between instances. Interface methods go through Run to RunRecorded with two steps:
 * prepare copies the arguments into a StoreCall, whose names serve as keys for scripted answers,
 * and the body then works on the store. RunOn adds the lookup of the instance, RunOnGroup that of
 * the group. The direct access methods for tests skip the journal and the protection checks and
 * take the lock on their own. Differences compares two snapshots, for example from before and
 * after a call.
 */
#include "testing/FakeInstanceStore.h"

#include <algorithm>
#include <string_view>

#include "testing/ComValues.h"

namespace qz::testing {

namespace {

// The answer for an InstanceID the store does not know.
constexpr HRESULT kUnknownInstance = FDT_E_DATA_FAIL;

std::string Utf8(BSTR b) { return plat::com::Utf8FromBstr(b); }

// ---- One property of a record: read from and put into an FdtParameter, compared, shown.

template <class T>
HRESULT GetField(IFdtParameter* p, HRESULT (IFdtParameter::*get)(T*), T& out) {
    return (p->*get)(&out);
}
// The getter's BSTR belongs to this function; it is freed on failure too, where SysFreeString
// ignores a null pointer.
HRESULT GetField(IFdtParameter* p, HRESULT (IFdtParameter::*get)(BSTR*), std::string& out) {
    BSTR b = nullptr;
    const HRESULT hr = (p->*get)(&b);
    if (SUCCEEDED(hr)) out = Utf8(b);
    SysFreeString(b);
    return hr;
}
// Attach takes over the VARIANT without a copy, so v must not be cleared afterwards; on failure
// out keeps its old value.
HRESULT GetField(IFdtParameter* p, HRESULT (IFdtParameter::*get)(VARIANT*), _variant_t& out) {
    VARIANT v;
    VariantInit(&v);
    const HRESULT hr = (p->*get)(&v);
    if (SUCCEEDED(hr)) out.Attach(v);
    return hr;
}

template <class T>
HRESULT PutField(IFdtParameter* p, HRESULT (IFdtParameter::*put)(T), const T& value) {
    return (p->*put)(value);
}
HRESULT PutField(IFdtParameter* p, HRESULT (IFdtParameter::*put)(BSTR), const std::string& value) {
    const _bstr_t b(value);
    return (p->*put)(b.GetBSTR());
}
// The argument is a shallow copy of value, which keeps the ownership of a string or array inside.
HRESULT PutField(IFdtParameter* p, HRESULT (IFdtParameter::*put)(VARIANT), const _variant_t& value) {
    return (p->*put)(value);
}

template <class T>
bool SameField(const T& a, const T& b) {
    return a == b;
}
bool SameField(const _variant_t& a, const _variant_t& b) { return VariantEquals(a, b); }

template <class T>
std::string FieldText(const T& v) {
    // The unary plus promotes small integers such as BYTE and VARIANT_BOOL to int, so VARIANT_TRUE
    // is shown as -1.
    return std::to_string(+v);
}
std::string FieldText(const std::string& v) { return QuoteText(v); }
std::string FieldText(const _variant_t& v) { return VariantText(v); }

template <class Map>
std::vector<std::string> KeysOf(const Map& map) {
    std::vector<std::string> keys;
    for (const auto& entry : map) keys.push_back(entry.first);
    return keys;
}

// "a, b, c"
std::string Joined(const std::vector<std::string>& items) {
    std::string out;
    for (const std::string& s : items) out += (out.empty() ? "" : ", ") + s;
    return out;
}

// A group with id 5 and members A and B gives "id=5 [A, B]".
std::string GroupText(const GroupRecord& g) {
    return "id=" + std::to_string(g.groupId) + " [" + Joined(g.members) + "]";
}

// The names of a list argument. A null pointer is E_POINTER, an array that is not one of BSTR
// E_INVALIDARG.
HRESULT ListNames(SAFEARRAY** list, std::vector<std::string>& names) {
    if (!list) return E_POINTER;
    // A valid pointer to a null array is refused with E_INVALIDARG as well.
    return *list && SUCCEEDED(ReadBstrArray(*list, names)) ? S_OK : E_INVALIDARG;
}

HRESULT ListValues(SAFEARRAY** list, std::vector<_variant_t>& values) {
    if (!list) return E_POINTER;
    return *list && SUCCEEDED(ReadVariantArray(*list, values)) ? S_OK : E_INVALIDARG;
}

// What Create was given: the device name and the communication descriptor.
std::string DescriptorText(IFdtDtmDescriptor* dtm, IFdtCommunicationDescriptor* communication) {
    std::string text;
    BSTR b = nullptr;
    if (dtm && SUCCEEDED(dtm->get_m_device(&b))) text += "device=" + QuoteText(Utf8(b));
    SysFreeString(b);
    // Cleared so that the last SysFreeString does not free the device name a second time when
    // there is no communication descriptor.
    b = nullptr;
    BYTE category = 0;
    // This part is added only when both name and category can be read; a name read before a
    // failing category is still freed below.
    if (communication && SUCCEEDED(communication->get_m_name(&b)) && SUCCEEDED(communication->get_m_category(&category)))
        text += std::string(text.empty() ? "" : " ") + "communication=" + QuoteText(Utf8(b)) + " category=" +
                std::to_string(category);
    SysFreeString(b);
    return text;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// ParameterRecord

ParameterRecord ParameterRecord::Of(std::string name, const _variant_t& value) {
    ParameterRecord r;
    r.m_name = std::move(name);
    r.m_value = value;
    return r;
}

// Reads into a local record first, so out changes only when every property could be read.
HRESULT ParameterRecord::From(IFdtParameter* p, ParameterRecord& out) {
    if (!p) return E_POINTER;
    ParameterRecord r;
    HRESULT hr = S_OK;
// The first failing getter leaves hr failed, which skips the getters after it.
#define QZ_GET(X, name, T) \
    if (SUCCEEDED(hr)) hr = GetField(p, &IFdtParameter::get_##name, r.name);
    // The member list expands to one statement per property, and the if below it is a separate
    // statement after the last one. To, the comparison and the texts use the same list, so a
    // property added there needs a field of the same name in ParameterRecord.
    FDT_MEMBERS_IFdtParameter(QZ_GET, FDT_SKIP, FDT_SKIP, X)
#undef QZ_GET
        if (SUCCEEDED(hr)) out = std::move(r);
    return hr;
}

// Stops at the first setter that fails. The properties before it have been put by then, so the
// caller should drop the object, as ReadParameterInfo does.
HRESULT ParameterRecord::To(IFdtParameter* p) const {
    if (!p) return E_POINTER;
    HRESULT hr = S_OK;
#define QZ_PUT(X, name, T) \
    if (SUCCEEDED(hr)) hr = PutField(p, &IFdtParameter::put_##name, name);
    FDT_MEMBERS_IFdtParameter(QZ_PUT, FDT_SKIP, FDT_SKIP, X)
#undef QZ_PUT
        return hr;
}

bool ParameterRecord::operator==(const ParameterRecord& o) const {
    bool same = true;
#define QZ_SAME(X, name, T) same = same && SameField(name, o.name);
    FDT_MEMBERS_IFdtParameter(QZ_SAME, FDT_SKIP, FDT_SKIP, X)
#undef QZ_SAME
        return same;
}

namespace {
// The properties in order as "name=value" separated by blanks; without m_name and m_value
// unless `all`.
std::string RecordText(const ParameterRecord& r, bool all) {
    std::string text;
// The name test compares characters through string_view; two bare literals would compare as
// pointers.
#define QZ_TEXT(X, name, T)                                                                   \
    if (all || (std::string_view(#name) != "m_name" && std::string_view(#name) != "m_value")) \
        text += std::string(text.empty() ? "" : " ") + #name "=" + FieldText(r.name);
    FDT_MEMBERS_IFdtParameter(QZ_TEXT, FDT_SKIP, FDT_SKIP, X)
#undef QZ_TEXT
        return text;
}
}  // namespace

std::string ParameterRecord::Text() const { return RecordText(*this, true); }

// Leaves out name and value because StoreCall::Text shows them already as "name=value".
std::string ParameterRecord::AttributeText() const { return RecordText(*this, false); }

std::vector<std::string> ParameterRecord::Differences(const ParameterRecord& o) const {
    std::vector<std::string> out;
// An integer property that is 1 here and 2 in o gives "name: 1 -> 2", so this object is the older
// side.
#define QZ_DIFF(X, name, T) \
    if (!SameField(name, o.name)) out.push_back(#name ": " + FieldText(name) + " -> " + FieldText(o.name));
    FDT_MEMBERS_IFdtParameter(QZ_DIFF, FDT_SKIP, FDT_SKIP, X)
#undef QZ_DIFF
        return out;
}

// ---------------------------------------------------------------------------------------------
// Snapshots and the journal

std::vector<std::string> Differences(const InstanceData& before, const InstanceData& after) {
    // Lines starting with "-" name what only before has, those with "+" what only after has; the
    // others show a change. If after has A in lockedParameters and a lock count of 1 instead of 0,
    // the result is "+ locked A" and "lock count 0 -> 1".
    std::vector<std::string> out;
    for (const auto& [name, rec] : before.parameters) {
        auto it = after.parameters.find(name);
        if (it == after.parameters.end()) {
            out.push_back("- " + name);
            continue;
        }
        for (const std::string& d : rec.Differences(it->second)) out.push_back(name + ": " + d);
    }
    for (const auto& [name, rec] : after.parameters)
        if (!before.parameters.count(name)) out.push_back("+ " + name + "=" + VariantText(rec.m_value));
    for (const auto& [name, g] : before.groups) {
        auto it = after.groups.find(name);
        if (it == after.groups.end()) out.push_back("- group " + name);
        else if (!(it->second == g)) out.push_back("group " + name + ": " + GroupText(g) + " -> " + GroupText(it->second));
    }
    for (const auto& [name, g] : after.groups)
        if (!before.groups.count(name)) out.push_back("+ group " + name + " " + GroupText(g));
    const auto sets = [&out](const char* what, const std::set<std::string>& a, const std::set<std::string>& b) {
        for (const std::string& n : a)
            if (!b.count(n)) out.push_back(std::string("- ") + what + " " + n);
        for (const std::string& n : b)
            if (!a.count(n)) out.push_back(std::string("+ ") + what + " " + n);
    };
    sets("locked", before.lockedParameters, after.lockedParameters);
    sets("protected", before.protectedNames, after.protectedNames);
    if (before.lockCount != after.lockCount)
        out.push_back("lock count " + std::to_string(before.lockCount) + " -> " + std::to_string(after.lockCount));
    return out;
}

std::vector<VARTYPE> StoreCall::Types() const {
    std::vector<VARTYPE> out;
    for (const _variant_t& v : values) out.push_back(v.vt);
    return out;
}

std::string StoreCall::Text() const {
    std::string text = method + " " + instanceId;
    std::vector<std::string> items;
    // Names and values are paired only when their counts match. A WriteGroup call with one group
    // name and three values lists the four items side by side in brackets instead.
    if (values.size() == names.size()) {
        for (size_t i = 0; i < names.size(); ++i) items.push_back(names[i] + "=" + VariantText(values[i]));
    } else {
        items = names;
        for (const _variant_t& v : values) items.push_back(VariantText(v));
    }
    if (items.size() == 1) text += " " + items[0];
    else if (!items.empty()) text += " [" + Joined(items) + "]";
    if (record) text += " {" + record->AttributeText() + "}";
    if (!detail.empty()) text += " " + detail;
    return text + " -> " + plat::com::HResultText(result);
}

// ---------------------------------------------------------------------------------------------
// Configuration and direct access

void FakeInstanceStore::SetMissingNameCode(HRESULT hr) {
    std::lock_guard lock(m_mutex);
    m_missingName = hr;
}

// With create on, CheckWritable no longer looks for missing names and WriteValues makes the
// records it does not find.
void FakeInstanceStore::SetCreateOnValueWrite(bool create) {
    std::lock_guard lock(m_mutex);
    m_createOnValueWrite = create;
}

void FakeInstanceStore::Answer(const std::string& method, const std::string& name, int nth, HRESULT hr) {
    AddAnswer({method, name, nth, hr});
}

// Takes effect in ReadList only; a negative count gives one value per name.
void FakeInstanceStore::SetListReadLength(int count) {
    std::lock_guard lock(m_mutex);
    m_listReadLength = count;
}

// Uses the empty name and nth 0, so that the answer holds for every list call, whatever names it
// carries.
void FakeInstanceStore::FailLists(HRESULT hr) {
    Answer("ReadList", {}, 0, hr);
    Answer("WriteList", {}, 0, hr);
}

std::string FakeInstanceStore::AddInstance() {
    std::lock_guard lock(m_mutex);
    const std::string id = NewInstanceId();
    // The subscript alone creates the empty instance.
    m_instances[id];
    // m_order keeps the order of creation for InstanceIds and GetInstanceDataList, so it must
    // change together with m_instances.
    m_order.push_back(id);
    return id;
}

bool FakeInstanceStore::HasInstance(const std::string& id) const { return Find(id) != nullptr; }

std::vector<std::string> FakeInstanceStore::InstanceIds() const {
    std::lock_guard lock(m_mutex);
    return m_order;
}

bool FakeInstanceStore::PutRecord(const std::string& id, const ParameterRecord& record) {
    std::lock_guard lock(m_mutex);
    InstanceData* d = Find(id);
    // Files the record under its own name, which keeps the map key and m_name equal, and replaces
    // an older record with all its attributes.
    if (d) d->parameters[record.m_name] = record;
    return d != nullptr;
}

std::optional<ParameterRecord> FakeInstanceStore::Record(const std::string& id, const std::string& name) const {
    std::lock_guard lock(m_mutex);
    // This picks the const Find, which locks m_mutex again, so the mutex must let the same thread
    // lock it twice.
    const InstanceData* d = Find(id);
    if (!d || !d->parameters.count(name)) return std::nullopt;
    return d->parameters.at(name);
}

bool FakeInstanceStore::PutValue(const std::string& id, const std::string& name, const _variant_t& value) {
    std::lock_guard lock(m_mutex);
    InstanceData* d = Find(id);
    if (!d) return false;
    // Creates the record when there is none; an existing one keeps its other attributes.
    ParameterRecord& rec = d->parameters[name];
    rec.m_name = name;
    rec.m_value = value;
    return true;
}

std::optional<_variant_t> FakeInstanceStore::Value(const std::string& id, const std::string& name) const {
    std::optional<ParameterRecord> r = Record(id, name);
    if (!r) return std::nullopt;
    return r->m_value;
}

// VT_EMPTY stands both for a missing parameter and for one whose value is empty; Has tells them
// apart.
VARTYPE FakeInstanceStore::Type(const std::string& id, const std::string& name) const {
    std::optional<ParameterRecord> r = Record(id, name);
    return r ? r->m_value.vt : VARTYPE(VT_EMPTY);
}

bool FakeInstanceStore::Has(const std::string& id, const std::string& name) const { return Record(id, name).has_value(); }

std::vector<std::string> FakeInstanceStore::Names(const std::string& id) const {
    std::lock_guard lock(m_mutex);
    const InstanceData* d = Find(id);
    return d ? KeysOf(d->parameters) : std::vector<std::string>{};
}

std::optional<GroupRecord> FakeInstanceStore::Group(const std::string& id, const std::string& name) const {
    std::lock_guard lock(m_mutex);
    const InstanceData* d = Find(id);
    if (!d || !d->groups.count(name)) return std::nullopt;
    return d->groups.at(name);
}

// The name need not belong to a parameter yet, so it can be protected before its record is made.
// An unknown instance is ignored.
void FakeInstanceStore::SetProtected(const std::string& id, const std::string& name, bool on) {
    std::lock_guard lock(m_mutex);
    if (InstanceData* d = Find(id)) {
        if (on) d->protectedNames.insert(name);
        else d->protectedNames.erase(name);
    }
}

bool FakeInstanceStore::IsProtected(const std::string& id, const std::string& name) const {
    return Snapshot(id).protectedNames.count(name) > 0;
}

bool FakeInstanceStore::IsParameterLocked(const std::string& id, const std::string& name) const {
    return Snapshot(id).lockedParameters.count(name) > 0;
}

int FakeInstanceStore::LockCount(const std::string& id) const { return Snapshot(id).lockCount; }

// Adds a reference once only and does not check that the instances exist; UpdateReference does
// that before it calls here.
void FakeInstanceStore::AddReference(const std::string& super, const std::string& name, const std::string& sub) {
    std::lock_guard lock(m_mutex);
    const Reference ref{super, name, sub};
    if (std::find(m_references.begin(), m_references.end(), ref) == m_references.end()) m_references.push_back(ref);
}

InstanceData FakeInstanceStore::Snapshot(const std::string& id) const {
    std::lock_guard lock(m_mutex);
    const InstanceData* d = Find(id);
    // An unknown id gives a default InstanceData, the same as a new instance has; HasInstance
    // tells the two apart.
    return d ? *d : InstanceData{};
}

// Replaces parameters, groups, locks and protection together. References between instances are
// kept outside InstanceData and stay as they are, and a deleted instance does not come back.
void FakeInstanceStore::Restore(const std::string& id, const InstanceData& data) {
    std::lock_guard lock(m_mutex);
    if (InstanceData* d = Find(id)) *d = data;
}

// ---------------------------------------------------------------------------------------------
// Helpers of the interface methods

template <class Prepare, class Body>
HRESULT FakeInstanceStore::Run(const char* method, BSTR id, Prepare&& prepare, Body&& body) {
    StoreCall call;
    call.method = method;
    call.instanceId = Utf8(id);
    return RunRecorded(
        std::move(call),
        [&](StoreCall& c, std::vector<std::string>& keys) {
            // The keys are taken after prepare has filled c.names; taken earlier they would be
            // empty and no scripted answer could match by name. The bodies count on a successful
            // prepare: that of WriteParameterInfo, for one, reads c.record without a test.
            const HRESULT hr = prepare(c);
            keys = c.names;
            return hr;
        },
        body);
}

template <class Prepare, class Body>
HRESULT FakeInstanceStore::RunOn(const char* method, BSTR id, Prepare&& prepare, Body&& body) {
    // The lookup is part of the body, so a call with an unknown id passes through prepare like the
    // others and carries its names.
    return Run(method, id, prepare, [&](StoreCall& c) -> HRESULT {
        InstanceData* d = Find(c.instanceId);
        return d ? body(c, *d) : kUnknownInstance;
    });
}

// The counter only goes up, so an id is not handed out again after Delete; m_deleted relies on
// that.
std::string FakeInstanceStore::NewInstanceId() { return "Instance" + std::to_string(m_nextId++); }

// Takes no lock, unlike the const version; the caller must hold it for as long as it uses the
// pointer.
InstanceData* FakeInstanceStore::Find(const std::string& id) {
    auto it = m_instances.find(id);
    return it == m_instances.end() ? nullptr : &it->second;
}

// Locks for the lookup alone. A caller that reads through the pointer has to hold the lock itself,
// as Record and Snapshot do.
const InstanceData* FakeInstanceStore::Find(const std::string& id) const {
    std::lock_guard lock(m_mutex);
    auto it = m_instances.find(id);
    return it == m_instances.end() ? nullptr : &it->second;
}

HRESULT FakeInstanceStore::CheckWritable(const InstanceData& data, const std::vector<std::string>& names, bool mustExist) const {
    // Every name is tested for empty and protected before the first is looked up. With X missing
    // and P protected, the list X, P answers FDT_E_DATA_PROTECTED, not m_missingName.
    for (const std::string& name : names) {
        if (name.empty()) return FDT_E_INVALID_NAME;
        if (data.protectedNames.count(name)) return FDT_E_DATA_PROTECTED;
    }
    if (mustExist && !m_createOnValueWrite)
        for (const std::string& name : names)
            if (!data.parameters.count(name)) return m_missingName;
    return S_OK;
}

// Checks everything before the first assignment, so a refused list changes nothing. When a name
// occurs twice, the later value stays.
HRESULT FakeInstanceStore::WriteValues(InstanceData& data, const std::vector<std::string>& names, const std::vector<_variant_t>& values) {
    if (names.size() != values.size()) return E_INVALIDARG;
    const HRESULT hr = CheckWritable(data, names, true);
    if (FAILED(hr)) return hr;
    for (size_t i = 0; i < names.size(); ++i) {
        // Makes a new record only when m_createOnValueWrite let a missing name through the check;
        // otherwise just the value changes.
        ParameterRecord& rec = data.parameters[names[i]];
        rec.m_name = names[i];
        rec.m_value = values[i];
    }
    return S_OK;
}

HRESULT FakeInstanceStore::ReadValues(const InstanceData& data, const std::vector<std::string>& names, SAFEARRAY** out,
                                      int count) const {
    if (!out) return E_POINTER;
    std::vector<_variant_t> values;
    bool protectedName = false;
    for (const std::string& name : names) {
        auto it = data.parameters.find(name);
        // One unknown name fails the whole read and leaves out untouched.
        if (it == data.parameters.end()) return m_missingName;
        values.push_back(it->second.m_value);
        protectedName = protectedName || data.protectedNames.count(name);
    }
    // Three names and a count of 5 give three values and two "EXTRA" strings; a count of 1 leaves
    // the first value alone. This lets a test see how a caller copes with an array of the wrong
    // length.
    if (count >= 0) values.resize(size_t(count), _variant_t("EXTRA"));
    SAFEARRAY* psa = NewVariantArray(values);
    if (!psa) return E_OUTOFMEMORY;
    *out = psa;
    // Protected names can be read; the success code just tells the caller that at least one is
    // among them.
    return protectedName ? FDT_S_DATA_PROTECTED : S_OK;
}

HRESULT FakeInstanceStore::UpdateNameSet(const char* method, BSTR id, SAFEARRAY** names,
                                         std::set<std::string> InstanceData::*set, bool add) {
    // The member pointer picks lockedParameters or protectedNames, so four interface methods share
    // this body. The names need not belong to parameters. Sets do not count: locking a name twice
    // and unlocking it once leaves it unlocked, unlike the counter of LockInstance.
    return RunOn(
        method, id, [&](StoreCall& c) { return ListNames(names, c.names); },
        [&](StoreCall& c, InstanceData& d) -> HRESULT {
            for (const std::string& name : c.names) {
                if (add) (d.*set).insert(name);
                else (d.*set).erase(name);
            }
            return S_OK;
        });
}

// Builds the object completely before it touches out. Detach then passes the reference to the
// caller; on failure the smart pointer releases the object.
HRESULT FakeInstanceStore::NewReference(const std::string& instance, const std::string& name, IFdtInstanceDataRef** out) {
    IFdtInstanceDataRefPtr ref;
    HRESULT hr = ref.CreateInstance(CLSID_FdtInstanceDataRef, nullptr, CLSCTX_INPROC_SERVER);
    if (SUCCEEDED(hr)) hr = ref->put_m_instanceID(_bstr_t(instance));
    if (SUCCEEDED(hr)) hr = ref->put_m_parameterName(_bstr_t(name));
    if (SUCCEEDED(hr)) *out = ref.Detach();
    return hr;
}

// ---------------------------------------------------------------------------------------------
// IFbInstanceData

namespace {
// Prepares a call that names one parameter or group.
auto OneName(BSTR name) {
    // Captures the pointer, not the text, so the result must be used while the caller's BSTR is
    // valid.
    return [name](StoreCall& c) {
        c.names = {Utf8(name)};
        return S_OK;
    };
}
HRESULT NoName(StoreCall&) { return S_OK; }

// Hands out a new array of names.
HRESULT HandOutNames(const std::vector<std::string>& names, SAFEARRAY** out) {
    if (!out) return E_POINTER;
    // out is written only once the array exists; from then on the caller has to free it.
    SAFEARRAY* psa = NewBstrArray(names);
    if (!psa) return E_OUTOFMEMORY;
    *out = psa;
    return S_OK;
}

// Hands out a new BSTR.
HRESULT HandOutText(const std::string& text, BSTR* out) {
    if (!out) return E_POINTER;
    BSTR b = plat::com::BstrFromUtf8(text);
    if (!b) return E_OUTOFMEMORY;
    *out = b;
    return S_OK;
}
}  // namespace

HRESULT FakeInstanceStore::raw_Create(IFdtContext*, IFdtDtmDescriptor* DtmDescriptor,
                                      IFdtCommunicationDescriptor* CommunicationDescriptor, BSTR* InstanceID) {
    return Run(
        "Create", nullptr,
        [&](StoreCall& c) {
            // The descriptors only go into the call's text; the new instance starts empty whatever
            // they say.
            c.detail = DescriptorText(DtmDescriptor, CommunicationDescriptor);
            return S_OK;
        },
        [&](StoreCall& c) -> HRESULT {
            // Makes the text from m_nextId without advancing it. With m_nextId at 3 the caller
            // gets "Instance3", and NewInstanceId below returns the same. If InstanceID is null or
            // memory runs out, no instance is made and the number stays free.
            const HRESULT hr = HandOutText("Instance" + std::to_string(m_nextId), InstanceID);
            if (FAILED(hr)) return hr;
            c.instanceId = NewInstanceId();
            m_instances[c.instanceId];
            m_order.push_back(c.instanceId);
            return S_OK;
        });
}

HRESULT FakeInstanceStore::raw_Delete(IFdtContext*, BSTR InstanceID) {
    return RunOn("Delete", InstanceID, NoName, [&](StoreCall& c, InstanceData&) -> HRESULT {
        // The InstanceData parameter is left unnamed, since this erase destroys what it refers to;
        // the id comes from the call.
        m_instances.erase(c.instanceId);
        std::erase(m_order, c.instanceId);
        // Remembered for UnlockInstance, which still answers S_OK for a deleted id.
        m_deleted.insert(c.instanceId);
        // Drops references at both ends, so GetSubInstanceData and GetSuperInstanceData do not
        // name an instance that is gone.
        std::erase_if(m_references, [&](const Reference& r) { return r.super == c.instanceId || r.sub == c.instanceId; });
        return S_OK;
    });
}

HRESULT FakeInstanceStore::raw_Duplicate(IFdtContext*, BSTR InstanceID, BSTR* InstanceIDOut) {
    return RunOn("Duplicate", InstanceID, NoName, [&](StoreCall& c, InstanceData& source) -> HRESULT {
        // As in Create, the id is handed out before anything changes, so a failure here leaves no
        // half-made copy.
        const HRESULT hr = HandOutText("Instance" + std::to_string(m_nextId), InstanceIDOut);
        if (FAILED(hr)) return hr;
        const std::string id = NewInstanceId();
        InstanceData copy = source;
        // Locks belong to whoever took them on the source, so the copy starts without them.
        // Parameters, groups and protected names are taken over; references are not, as they are
        // kept in m_references.
        copy.lockCount = 0;
        copy.lockedParameters.clear();
        m_instances[id] = std::move(copy);
        m_order.push_back(id);
        c.detail = "new=" + id;
        return S_OK;
    });
}

HRESULT FakeInstanceStore::raw_LockInstance(IFdtContext*, BSTR InstanceID) {
    return RunOn("LockInstance", InstanceID, NoName, [&](StoreCall&, InstanceData& d) -> HRESULT {
        ++d.lockCount;
        return S_OK;
    });
}

HRESULT FakeInstanceStore::raw_UnlockInstance(IFdtContext*, BSTR InstanceID) {
    // Uses Run instead of RunOn, which would refuse a deleted id before the body could look into
    // m_deleted.
    return Run("UnlockInstance", InstanceID, NoName, [&](StoreCall& c) -> HRESULT {
        InstanceData* d = Find(c.instanceId);
        if (!d) return m_deleted.count(c.instanceId) ? S_OK : kUnknownInstance;  // a deleted instance holds no lock
        // An unlock too many is answered S_OK and the count stays at 0.
        if (d->lockCount > 0) --d->lockCount;
        return S_OK;
    });
}

HRESULT FakeInstanceStore::raw_DefineGroup(IFdtContext*, BSTR InstanceID, BSTR Name, BYTE GroupID, SAFEARRAY** NameList) {
    // Lives outside both steps: prepare fills in the members and the body stores them.
    GroupRecord group{GroupID, {}};
    return RunOn(
        "DefineGroup", InstanceID,
        [&](StoreCall& c) {
            c.names = {Utf8(Name)};
            const HRESULT hr = ListNames(NameList, group.members);
            // Set before the result of ListNames is returned, so the call shows the group id even
            // when the list is refused.
            c.detail = GroupText(group);
            return hr;
        },
        [&](StoreCall& c, InstanceData& d) -> HRESULT {
            if (c.names[0].empty()) return FDT_E_INVALID_NAME;
            // Replaces a group of that name completely. Members are not checked here; one without
            // a parameter shows up when ReadGroup answers m_missingName.
            d.groups[c.names[0]] = group;
            return S_OK;
        });
}

HRESULT FakeInstanceStore::raw_DeleteGroup(IFdtContext*, BSTR InstanceID, BSTR Name) {
    return RunOn("DeleteGroup", InstanceID, OneName(Name), [&](StoreCall& c, InstanceData& d) -> HRESULT {
        return d.groups.erase(c.names[0]) ? S_OK : FDT_E_DATA_NO_GROUP;
    });
}

template <class Body>
HRESULT FakeInstanceStore::RunOnGroup(const char* method, BSTR id, BSTR name, Body&& body) {
    // Fixes the order of the answers: unknown instance first, then unknown group, and a null out
    // pointer only afterwards in the body.
    return RunOn(method, id, OneName(name), [&](StoreCall& c, InstanceData& d) -> HRESULT {
        auto it = d.groups.find(c.names[0]);
        return it == d.groups.end() ? FDT_E_DATA_NO_GROUP : body(c, d, it->second);
    });
}

HRESULT FakeInstanceStore::raw_GetGroupInfo(IFdtContext*, BSTR InstanceID, BSTR Name, BYTE* GroupID) {
    return RunOnGroup("GetGroupInfo", InstanceID, Name, [&](StoreCall&, InstanceData&, const GroupRecord& g) -> HRESULT {
        if (!GroupID) return E_POINTER;
        *GroupID = g.groupId;
        return S_OK;
    });
}

HRESULT FakeInstanceStore::raw_GetGroup(IFdtContext*, BSTR InstanceID, BSTR Name, SAFEARRAY** NameList) {
    return RunOnGroup("GetGroup", InstanceID, Name, [&](StoreCall&, InstanceData&, const GroupRecord& g) {
        return HandOutNames(g.members, NameList);
    });
}

HRESULT FakeInstanceStore::raw_GetAllGroups(IFdtContext*, BSTR InstanceID, SAFEARRAY** NameList) {
    return RunOn("GetAllGroups", InstanceID, NoName,
                 [&](StoreCall&, InstanceData& d) { return HandOutNames(KeysOf(d.groups), NameList); });
}

HRESULT FakeInstanceStore::raw_GetAllParameters(IFdtContext*, BSTR InstanceID, SAFEARRAY** NameList) {
    return RunOn("GetAllParameters", InstanceID, NoName,
                 [&](StoreCall&, InstanceData& d) { return HandOutNames(KeysOf(d.parameters), NameList); });
}

HRESULT FakeInstanceStore::raw_ReadGroup(IFdtContext*, BSTR InstanceID, BSTR Name, SAFEARRAY** ParameterValueSequence) {
    return RunOnGroup("ReadGroup", InstanceID, Name, [&](StoreCall&, InstanceData& d, const GroupRecord& g) {
        // Values come in the order in which the group's members were defined. m_listReadLength is
        // not passed, so SetListReadLength has no effect here.
        return ReadValues(d, g.members, ParameterValueSequence);
    });
}

HRESULT FakeInstanceStore::raw_WriteGroup(IFdtContext*, BSTR InstanceID, BSTR Name, SAFEARRAY** ParameterValueSequence) {
    return RunOn(
        "WriteGroup", InstanceID,
        [&](StoreCall& c) {
            // Holds the group name, not the members, so scripted answers match on the group.
            // RunOnGroup does not fit, as its prepare step reads no values.
            c.names = {Utf8(Name)};
            return ListValues(ParameterValueSequence, c.values);
        },
        [&](StoreCall& c, InstanceData& d) -> HRESULT {
            auto it = d.groups.find(c.names[0]);
            if (it == d.groups.end()) return FDT_E_DATA_NO_GROUP;
            // A copy, because WriteValues changes the same InstanceData that holds the member
            // list.
            const std::vector<std::string> members = it->second.members;
            return WriteValues(d, members, c.values);
        });
}

HRESULT FakeInstanceStore::raw_ReadList(IFdtContext*, BSTR InstanceID, SAFEARRAY** NameList, SAFEARRAY** ParameterValueSequence) {
    return RunOn(
        "ReadList", InstanceID, [&](StoreCall& c) { return ListNames(NameList, c.names); },
        [&](StoreCall& c, InstanceData& d) { return ReadValues(d, c.names, ParameterValueSequence, m_listReadLength); });
}

HRESULT FakeInstanceStore::raw_WriteList(IFdtContext*, BSTR InstanceID, SAFEARRAY** NameList, SAFEARRAY** ParameterValueSequence) {
    return RunOn(
        "WriteList", InstanceID,
        [&](StoreCall& c) {
            // When the name list is refused, the values are not read, so the error of the names is
            // the one returned.
            const HRESULT hr = ListNames(NameList, c.names);
            return FAILED(hr) ? hr : ListValues(ParameterValueSequence, c.values);
        },
        [&](StoreCall& c, InstanceData& d) { return WriteValues(d, c.names, c.values); });
}

HRESULT FakeInstanceStore::raw_ReadParameter(IFdtContext*, BSTR InstanceID, BSTR Name, VARIANT* ParameterValue) {
    return RunOn("ReadParameter", InstanceID, OneName(Name), [&](StoreCall& c, InstanceData& d) -> HRESULT {
        if (!ParameterValue) return E_POINTER;
        auto it = d.parameters.find(c.names[0]);
        if (it == d.parameters.end()) return m_missingName;
        // Copied into a local first, so that a failing VariantCopy leaves the caller's variable
        // alone. The copy owns its contents, and the caller has to clear it.
        VARIANT copy;
        VariantInit(&copy);
        const HRESULT hr = VariantCopy(&copy, &it->second.m_value);
        if (FAILED(hr)) return hr;
        *ParameterValue = copy;
        return d.protectedNames.count(c.names[0]) ? FDT_S_DATA_PROTECTED : S_OK;
    });
}

HRESULT FakeInstanceStore::raw_WriteParameter(IFdtContext*, BSTR InstanceID, BSTR Name, VARIANT ParameterValue) {
    return RunOn(
        "WriteParameter", InstanceID,
        [&](StoreCall& c) {
            c.names = {Utf8(Name)};
            // Makes a copy, as the VARIANT passed in still belongs to the caller.
            c.values = {_variant_t(ParameterValue)};
            return S_OK;
        },
        [&](StoreCall& c, InstanceData& d) { return WriteValues(d, c.names, c.values); });
}

HRESULT FakeInstanceStore::raw_ReadParameterInfo(IFdtContext*, BSTR InstanceID, BSTR Name, IFdtParameter** Parameter) {
    return RunOn("ReadParameterInfo", InstanceID, OneName(Name), [&](StoreCall& c, InstanceData& d) -> HRESULT {
        if (!Parameter) return E_POINTER;
        auto it = d.parameters.find(c.names[0]);
        if (it == d.parameters.end()) return m_missingName;
        ParameterRecord record = it->second;
        // Protection is kept in protectedNames, not in the stored record, so it is entered in this
        // copy alone. Unlike ReadParameter, the answer for a protected name is a plain S_OK.
        if (d.protectedNames.count(c.names[0])) record.m_protected = VARIANT_TRUE;
        IFdtParameterPtr p;
        HRESULT hr = p.CreateInstance(CLSID_FdtParameter, nullptr, CLSCTX_INPROC_SERVER);
        if (SUCCEEDED(hr)) hr = record.To(p);
        if (FAILED(hr)) return hr;
        *Parameter = p.Detach();
        return S_OK;
    });
}

HRESULT FakeInstanceStore::raw_WriteParameterInfo(IFdtContext*, BSTR InstanceID, IFdtParameter* Parameter) {
    return RunOn(
        "WriteParameterInfo", InstanceID,
        [&](StoreCall& c) -> HRESULT {
            ParameterRecord record;
            const HRESULT hr = ParameterRecord::From(Parameter, record);
            if (FAILED(hr)) return hr;
            c.names = {record.m_name};
            c.values = {record.m_value};
            c.record = std::move(record);
            return S_OK;
        },
        [&](StoreCall& c, InstanceData& d) -> HRESULT {
            // A name without a record is fine here, as this method may create it, hence false.
            // Empty and protected names are still refused.
            const HRESULT hr = CheckWritable(d, c.names, false);
            if (FAILED(hr)) return hr;
            // Replaces all attributes, where a value write changes only m_value in an existing
            // record.
            d.parameters[c.names[0]] = *c.record;
            return S_OK;
        });
}

HRESULT FakeInstanceStore::raw_DeleteParameter(IFdtContext*, BSTR InstanceID, BSTR Name) {
    return RunOn("DeleteParameter", InstanceID, OneName(Name), [&](StoreCall& c, InstanceData& d) -> HRESULT {
        const std::string& name = c.names[0];
        if (d.protectedNames.count(name)) return FDT_E_DATA_PROTECTED;
        if (!d.parameters.erase(name)) return m_missingName;
        // Otherwise a later parameter of the same name would start locked. Groups keep the name,
        // and reading such a group then answers m_missingName.
        d.lockedParameters.erase(name);
        return S_OK;
    });
}

// The lock is only noted, for IsParameterLocked and the snapshots. CheckWritable does not ask for
// it, so a locked parameter can still be written.
HRESULT FakeInstanceStore::raw_LockParameter(IFdtContext*, BSTR InstanceID, SAFEARRAY** NameList) {
    return UpdateNameSet("LockParameter", InstanceID, NameList, &InstanceData::lockedParameters, true);
}

HRESULT FakeInstanceStore::raw_UnlockParameter(IFdtContext*, BSTR InstanceID, SAFEARRAY** NameList) {
    return UpdateNameSet("UnlockParameter", InstanceID, NameList, &InstanceData::lockedParameters, false);
}

HRESULT FakeInstanceStore::raw_ProtectParameter(IFdtContext*, BSTR InstanceID, SAFEARRAY** NameList) {
    return UpdateNameSet("ProtectParameter", InstanceID, NameList, &InstanceData::protectedNames, true);
}

HRESULT FakeInstanceStore::raw_ReleaseParameter(IFdtContext*, BSTR InstanceID, SAFEARRAY** NameList) {
    return UpdateNameSet("ReleaseParameter", InstanceID, NameList, &InstanceData::protectedNames, false);
}

HRESULT FakeInstanceStore::UpdateReference(const char* method, BSTR super, BSTR name, BSTR sub, bool add) {
    const std::string subId = Utf8(sub);
    return RunOn(
        method, super,
        [&](StoreCall& c) {
            c.names = {Utf8(name)};
            c.detail = "sub=" + subId;
            return S_OK;
        },
        [&](StoreCall& c, InstanceData&) -> HRESULT {
            const Reference ref{c.instanceId, c.names[0], subId};
            // std::erase returns how many entries it removed, so a reference that is not there
            // answers kUnknownInstance.
            if (!add) return std::erase(m_references, ref) ? S_OK : kUnknownInstance;
            // RunOn has looked up the super instance only, so the sub is checked here. Adding a
            // reference that exists already is S_OK and makes no second entry.
            if (!Find(subId)) return kUnknownInstance;
            AddReference(ref.super, ref.name, ref.sub);
            return S_OK;
        });
}

HRESULT FakeInstanceStore::raw_AddInstanceDataReference(IFdtContext*, BSTR InstanceIDsuper, BSTR ParameterName, BSTR InstanceIDsub) {
    return UpdateReference("AddInstanceDataReference", InstanceIDsuper, ParameterName, InstanceIDsub, true);
}

HRESULT FakeInstanceStore::raw_RemoveInstanceDataReference(IFdtContext*, BSTR InstanceIDsuper, BSTR ParameterName, BSTR InstanceIDsub) {
    return UpdateReference("RemoveInstanceDataReference", InstanceIDsuper, ParameterName, InstanceIDsub, false);
}

HRESULT FakeInstanceStore::raw_GetSubInstanceData(IFdtContext*, BSTR InstanceIDsuper, SAFEARRAY** InstanceDataRefList) {
    return RunOn("GetSubInstanceData", InstanceIDsuper, NoName, [&](StoreCall& c, InstanceData&) -> HRESULT {
        if (!InstanceDataRefList) return E_POINTER;
        std::vector<IFdtInstanceDataRefPtr> refs;
        for (const Reference& r : m_references) {
            if (r.super != c.instanceId) continue;
            IFdtInstanceDataRef* ref = nullptr;
            // The object names the other end of the reference, here the sub; GetSuperInstanceData
            // passes the super instead.
            const HRESULT hr = NewReference(r.sub, r.name, &ref);
            if (FAILED(hr)) return hr;
            // The false takes over the reference that NewReference handed out instead of adding
            // one. If a later object fails, the vector releases those made so far.
            refs.emplace_back(ref, false);
        }
        SAFEARRAY* psa = NewDispatchArray(std::vector<IDispatch*>(refs.begin(), refs.end()));
        if (!psa) return E_OUTOFMEMORY;
        *InstanceDataRefList = psa;
        return S_OK;
    });
}

HRESULT FakeInstanceStore::raw_GetSuperInstanceData(IFdtContext*, BSTR InstanceIDsub, IFdtInstanceDataRef** InstanceDataRef) {
    return RunOn("GetSuperInstanceData", InstanceIDsub, NoName, [&](StoreCall& c, InstanceData&) -> HRESULT {
        if (!InstanceDataRef) return E_POINTER;
        // The first match in the order the references were added wins, so a sub with several
        // supers reports one. Without a match the answer is the same as for an unknown id.
        for (const Reference& r : m_references)
            if (r.sub == c.instanceId) return NewReference(r.super, r.name, InstanceDataRef);
        return kUnknownInstance;
    });
}

HRESULT FakeInstanceStore::raw_GetInstanceDataList(IFdtContext*, SAFEARRAY** InstanceDataIDList) {
    // Run and not RunOn, since the call names no instance. The ids come in the order of creation.
    return Run("GetInstanceDataList", nullptr, NoName, [&](StoreCall&) { return HandOutNames(m_order, InstanceDataIDList); });
}

}  // namespace qz::testing
