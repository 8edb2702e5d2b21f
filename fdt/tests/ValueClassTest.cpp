// The eighteen value classes, created by ProgID from the registered server: identity,
// aggregation, defaults and the copy rules of every property, the group's value list and the
// containers' sub-objects.
#include <vector>

#include "fdt/tests/FdtTestSupport.h"
#include "platform/com/Registration.h"

namespace {

using fdt::testing::Create;
using fdt::testing::MakeFake;
using fdt::testing::RefCount;
using fdt::testing::RegisteredServer;

// The classes of the server: T(class, interface).
#define TEST_CLASSES(T)                                        \
    T(FdtDtmDescriptor, IFdtDtmDescriptor)                     \
    T(FdtCommunicationDescriptor, IFdtCommunicationDescriptor) \
    T(FdtDeviceTypeDescriptor, IFdtDeviceTypeDescriptor)       \
    T(FdtInstanceDataDescriptor, IFdtInstanceDataDescriptor)   \
    T(FdtDcsDescriptor, IFdtDcsDescriptor)                     \
    T(FdtDescriptor, IFdtDescriptor)                           \
    T(FdtContext, IFdtContext)                                 \
    T(FdtCommunicationContext, IFdtCommunicationContext)       \
    T(FdtGroup, IFdtGroup)                                     \
    T(FdtParameter, IFdtParameter)                             \
    T(FdtConnectData, IFdtConnectData)                         \
    T(FdtAddress, IFdtAddress)                                 \
    T(FdtClassID, IFdtClassID)                                 \
    T(FdtInstanceDataRef, IFdtInstanceDataRef)                 \
    T(FdtMenueItem, IFdtMenueItem)                             \
    T(FdtDtmInfo, IFdtDtmInfo)                                 \
    T(FdtCommunicationInfo, IFdtCommunicationInfo)             \
    T(FdtInstanceDataInfo, IFdtInstanceDataInfo)

// The ProgID of the class implementing an interface; null for the frame's interfaces.
template <class I>
constexpr const char* kProgIdOf = nullptr;
// For the pair FdtAddress, IFdtAddress this specialises kProgIdOf<IFdtAddress> as
// "FdtModel.FdtAddress". The specialisations have to stand before MakeObject and PropertyCheck use
// the variable, because those choose their branch by whether it is null.
#define TEST_PROGID_OF(Class, Itf) template <> \
                                   constexpr const char* kProgIdOf<Itf> = "FdtModel." #Class;
TEST_CLASSES(TEST_PROGID_OF)

// An object to put into an interface property: one of the server's, or a fake frame object.
template <class I>
_com_ptr_t<I> MakeObject() {
    // The test is made at compile time inside a template, so the branch not taken is not
    // instantiated. MakeFake therefore needs to support only interfaces without a ProgID.
    if constexpr (kProgIdOf<I> != nullptr) return Create<I>(kProgIdOf<I>);
    else return MakeFake<I>();
}

// SysStringLen answers 0 for null, so null becomes an empty string. Building from the counted
// length keeps characters behind an embedded NUL, which the truncation check below depends on.
std::u16string Text(BSTR b) { return std::u16string(b ? b : u"", SysStringLen(b)); }

// Checks one property through its vtable get_/put_ pair, by kind.
template <class Itf>
struct PropertyCheck {
    // Not owned. The smart pointer in CheckPropertiesOf keeps the object alive while the checks
    // run.
    Itf* obj;

    // The types of the get and put pointers select the overload, so the property lists need no
    // kind of their own. A failed ASSERT leaves just this call, and the next property is still
    // checked.
    void operator()(HRESULT (Itf::*get)(BSTR*), HRESULT (Itf::*put)(BSTR)) const {
        BSTR out = nullptr;
        ASSERT_EQ((obj->*get)(&out), S_OK);
        EXPECT_NE(out, nullptr) << "an unset text reads as an empty string, not null";
        EXPECT_EQ(SysStringLen(out), 0u);
        SysFreeString(out);

        // The BSTR has length 3 with a NUL in the middle. A put that copied by length would read
        // back as three characters instead of the expected "A".
        BSTR in = SysAllocStringLen(u"A\0B", 3);
        EXPECT_EQ((obj->*put)(in), S_OK);
        SysFreeString(in);
        ASSERT_EQ((obj->*get)(&out), S_OK);
        EXPECT_EQ(Text(out), u"A") << "stored up to the first NUL";
        SysFreeString(out);

        // Made before allocations are set to fail, because the failure block puts the same text
        // again and must not need a new allocation for its own argument.
        _bstr_t text("Zähler 1");
        EXPECT_EQ((obj->*put)(text), S_OK);
        ASSERT_EQ((obj->*get)(&out), S_OK);
        EXPECT_EQ(Text(out), u"Zähler 1");
        EXPECT_NE(out, text.GetBSTR()) << "a get hands out a copy";
        SysFreeString(out);

        // A copy that cannot be made is reported and the stored text stays.
        plat::com::SetAllocationFailure(0);
        // The one setting of 0 covers both calls: the put fails to copy its argument, and the get
        // fails to make the copy it would hand out. The setting of -1 then lets the get below
        // succeed and show the earlier text.
        EXPECT_EQ((obj->*put)(text), E_OUTOFMEMORY);
        EXPECT_EQ((obj->*get)(&out), E_OUTOFMEMORY);
        plat::com::SetAllocationFailure(-1);
        ASSERT_EQ((obj->*get)(&out), S_OK);
        EXPECT_EQ(Text(out), u"Zähler 1");
        SysFreeString(out);

        // A null BSTR is a valid way to clear a text. It replaces "Zähler 1" and reads back like
        // the unset property, as a non-null string of length 0.
        EXPECT_EQ((obj->*put)(nullptr), S_OK);
        ASSERT_EQ((obj->*get)(&out), S_OK);
        EXPECT_NE(out, nullptr);
        EXPECT_EQ(SysStringLen(out), 0u);
        SysFreeString(out);
        EXPECT_EQ((obj->*get)(nullptr), E_POINTER);
    }

    // A VARIANT passed by value is copied only as a struct, so its BSTR still belongs to the
    // caller. The object has to make a deep copy to keep the value after the put.
    void operator()(HRESULT (Itf::*get)(VARIANT*), HRESULT (Itf::*put)(VARIANT)) const {
        _variant_t out;
        ASSERT_EQ((obj->*get)(&out), S_OK);
        EXPECT_EQ(out.vt, VT_EMPTY);

        _variant_t in("value");
        EXPECT_EQ((obj->*put)(in), S_OK);
        // An out VARIANT may be overwritten without its old content being freed, so each further
        // get starts from a cleared one.
        out.Clear();
        ASSERT_EQ((obj->*get)(&out), S_OK);
        // Fatal on a mismatch, because bstrVal is a union member and may be read as a string only
        // when the type is VT_BSTR.
        ASSERT_EQ(out.vt, VT_BSTR);
        EXPECT_EQ(Text(out.bstrVal), u"value");
        EXPECT_NE(out.bstrVal, in.bstrVal) << "stored and handed out as copies";

        // Replaces a stored string with an integer, so the stored type has to change along with
        // the value.
        EXPECT_EQ((obj->*put)(_variant_t(LONG(-7))), S_OK);
        out.Clear();
        ASSERT_EQ((obj->*get)(&out), S_OK);
        EXPECT_EQ(out.vt, VT_I4);
        EXPECT_EQ(out.lVal, -7);

        // A value that cannot be copied is stored as an error value carrying the copy's
        // HRESULT, and the put reports that HRESULT.
        plat::com::SetAllocationFailure(0);
        // The store held -7 before this call. Unlike a failed text put, which keeps the old text,
        // this one replaces the old value, so the next get succeeds and delivers VT_ERROR.
        EXPECT_EQ((obj->*put)(in), E_OUTOFMEMORY);
        plat::com::SetAllocationFailure(-1);
        out.Clear();
        ASSERT_EQ((obj->*get)(&out), S_OK);
        EXPECT_EQ(out.vt, VT_ERROR);
        EXPECT_EQ(out.scode, E_OUTOFMEMORY);

        // A plain VARIANT rather than a _variant_t, whose destructor would try to clear the
        // invalid type. It owns nothing, so it needs no clearing.
        VARIANT bad;
        VariantInit(&bad);
        bad.vt = 0x00FF;
        EXPECT_EQ((obj->*put)(bad), DISP_E_BADVARTYPE);
        out.Clear();
        ASSERT_EQ((obj->*get)(&out), S_OK);
        EXPECT_EQ(out.vt, VT_ERROR);
        EXPECT_EQ(out.scode, DISP_E_BADVARTYPE);

        EXPECT_EQ((obj->*get)(nullptr), E_POINTER);
    }

    template <class T>
    void Scalar(HRESULT (Itf::*get)(T*), HRESULT (Itf::*put)(T), std::initializer_list<T> values) const {
        // Starts at a value other than the expected default, so a get that returns S_OK without
        // writing is noticed. 99 fits all three scalar types.
        T out = 99;
        ASSERT_EQ((obj->*get)(&out), S_OK);
        EXPECT_EQ(out, 0);
        for (T v : values) {
            EXPECT_EQ((obj->*put)(v), S_OK);
            ASSERT_EQ((obj->*get)(&out), S_OK);
            EXPECT_EQ(out, v) << "stored unchanged";
        }
        EXPECT_EQ((obj->*get)(nullptr), E_POINTER);
    }
    void operator()(HRESULT (Itf::*get)(BYTE*), HRESULT (Itf::*put)(BYTE)) const {
        // 255 is the top of the BYTE range, and the final 0 shows that a set value can be put back
        // to the default.
        Scalar<BYTE>(get, put, {255, FDT_HART, 0});
    }
    void operator()(HRESULT (Itf::*get)(LONG*), HRESULT (Itf::*put)(LONG)) const {
        // The list holds a negative number, the largest LONG and two flags combined, so a put that
        // checked ranges or masked bits would fail here.
        Scalar<LONG>(get, put, {-1, 0x7FFFFFFF, FDT_CONFIGURATION | FDT_DIAGNOSIS});
    }
    void operator()(HRESULT (Itf::*get)(VARIANT_BOOL*), HRESULT (Itf::*put)(VARIANT_BOOL)) const {
        // VARIANT_TRUE is -1 and VARIANT_FALSE is 0, so 2 is neither. Reading back 2 proves that
        // the put does not normalise its argument.
        Scalar<VARIANT_BOOL>(get, put, {2, VARIANT_TRUE, VARIANT_FALSE});
    }

    // A BSTR is itself a pointer, so a text property would match this template too. The overload
    // for BSTR wins because a non-template is preferred when both match equally well.
    template <class I>
    void operator()(HRESULT (Itf::*get)(I**), HRESULT (Itf::*put)(I*)) const {
        // The containers start with their descriptors; the frame's handles start null.
        I* initial = reinterpret_cast<I*>(1);
        // The pointer starts at an invalid non-null value, so a get that succeeds without writing
        // null is caught for the frame's interfaces.
        ASSERT_EQ((obj->*get)(&initial), S_OK);
        EXPECT_EQ(initial != nullptr, kProgIdOf<I> != nullptr);
        // The get added a reference for the caller, which has to be given back here or the
        // sub-object would outlive its container.
        if (initial) initial->Release();

        _com_ptr_t<I> other = MakeObject<I>();
        ASSERT_TRUE(other);
        // Later counts are relative to this one. If it is 1, the first put makes it 2, the
        // repeated put leaves 2, the get makes 3, the Release returns to 2 and the null put to 1.
        const ULONG before = RefCount(other.GetInterfacePtr());
        EXPECT_EQ((obj->*put)(other), S_OK);
        EXPECT_EQ(RefCount(other.GetInterfacePtr()), before + 1) << "the object keeps one reference";
        // Storing the pointer already held has to add one reference and drop one, with no net
        // change.
        EXPECT_EQ((obj->*put)(other), S_OK);
        EXPECT_EQ(RefCount(other.GetInterfacePtr()), before + 1) << "putting the same pointer again";

        I* got = nullptr;
        ASSERT_EQ((obj->*get)(&got), S_OK);
        EXPECT_EQ(got, other.GetInterfacePtr());
        EXPECT_EQ(RefCount(other.GetInterfacePtr()), before + 2) << "a get adds a reference for the caller";
        got->Release();

        EXPECT_EQ((obj->*put)(nullptr), S_OK);
        EXPECT_EQ(RefCount(other.GetInterfacePtr()), before) << "null releases the held pointer";
        got = reinterpret_cast<I*>(1);
        EXPECT_EQ((obj->*get)(&got), S_OK);
        EXPECT_EQ(got, nullptr);
        EXPECT_EQ((obj->*get)(nullptr), E_POINTER);
    }
};

// Runs the check of every property of an interface, in slot order.
template <class Itf>
void CheckProperties(Itf* obj);
// The trace names the property in each failure message, which otherwise would show just a line of
// the shared checker. The braces end the trace before the next property.
#define TEST_CHECK_PROP(X, name, T)            \
    {                                          \
        SCOPED_TRACE(#name);                   \
        check(&X::get_##name, &X::put_##name); \
    }
// The member list of the interface is expanded with the property check as its first callback, and
// the other two kinds of entry are skipped. A property of a new type needs a matching
// PropertyCheck overload, or this does not compile.
#define TEST_CHECK_PROPERTIES(Class, Itf)                           \
    template <>                                                     \
    void CheckProperties<Itf>(Itf * obj) {                          \
        PropertyCheck<Itf> check{obj};                              \
        FDT_MEMBERS_##Itf(TEST_CHECK_PROP, FDT_SKIP, FDT_SKIP, Itf) \
    }
// The general CheckProperties is declared without a body, so each interface used by
// CheckPropertiesOf needs its specialisation from here.
TEST_CLASSES(TEST_CHECK_PROPERTIES)

struct ClassCase {
    // The class part of the ProgID and also the suffix of the generated test name, so it must be
    // unique and a valid identifier.
    const char* name;
    CLSID clsid;
    IID iid;
    // Takes IUnknown so that checks for different interfaces share one function type and fit into
    // one array.
    void (*checkProperties)(IUnknown* obj);
};

template <class Itf>
void CheckPropertiesOf(IUnknown* obj) {
    // Constructing from another interface's pointer calls QueryInterface. A class that lacks the
    // interface leaves this null, which the next line reports.
    _com_ptr_t<Itf> itf(obj);
    ASSERT_TRUE(itf);
    CheckProperties<Itf>(itf);
}

#define TEST_CLASS_CASE(Class, Itf) {#Class, CLSID_##Class, Itf::iid, &CheckPropertiesOf<Itf>},
const ClassCase kClasses[] = {TEST_CLASSES(TEST_CLASS_CASE)};

// Each class is asked for all of these, its own interface among them. An interface missing from
// this list would never reach the S_OK branch of the loop below.
const IID kOtherInterfaces[] = {
    IID_IFbRegisterComp,
    IID_IFbDeviceTypeMgr,
    IID_IFbInstanceData,
    IID_IFbCommunication,
    IID_IFbUI,
    IID_IFbRegistry,
    IID_IFdtGroup,
    IID_IFbType,
    IID_IFdtDtmDescriptor,
    IID_IFdtDtmInfo,
    IID_IFdtContext,
    IID_IFdtInstanceDataDescriptor,
    IID_IFdtCommunicationDescriptor,
    IID_IFdtDcsDescriptor,
    IID_IFdtDescriptor,
    IID_IFdtParameter,
    IID_IFdtInstanceDataRef,
    IID_IFdtConnectData,
    IID_IFdtAddress,
    IID_IFdtCommunicationContext,
    IID_IFdtDeviceTypeDescriptor,
    IID_IFdtMenueItem,
    IID_IFdtClassID,
    IID_IFdtCommunicationInfo,
    IID_IFdtInstanceDataInfo,
    IClassFactory::iid,
    ITypeInfo::iid,
};

class ValueClass : public RegisteredServer, public ::testing::WithParamInterface<ClassCase> {};

TEST_P(ValueClass, AnswersOnlyItsInterfacesAndRefusesAggregation) {
    const ClassCase& c = GetParam();
    // Creation goes through the ProgID with the version suffix, while the lookup below uses the
    // one without it, so both registrations are exercised.
    IUnknownPtr unk = Create<IUnknown>(std::string("FdtModel.") + c.name + ".1");
    ASSERT_TRUE(unk);
    CLSID clsid;
    ASSERT_EQ(plat::com::ClsidFromProgId(std::string("FdtModel.") + c.name, clsid), S_OK);
    EXPECT_EQ(clsid, c.clsid);

    for (const IID& iid : kOtherInterfaces) {
        void* p = reinterpret_cast<void*>(1);
        const HRESULT hr = unk->QueryInterface(iid, &p);
        if (iid == c.iid) {
            EXPECT_EQ(hr, S_OK);
            // The false takes over the reference QueryInterface already added, without adding
            // another.
            IUnknownPtr same(static_cast<IUnknown*>(p), false);
            IUnknown* identity = nullptr;
            // COM requires every interface of an object to answer the same IUnknown pointer, so
            // this is the pointer that can be compared with unk.
            ASSERT_EQ(same->QueryInterface(IUnknown::iid, reinterpret_cast<void**>(&identity)), S_OK);
            EXPECT_EQ(identity, unk.GetInterfacePtr()) << "one identity";
            identity->Release();
        } else {
            EXPECT_EQ(hr, E_NOINTERFACE) << plat::com::GuidToString(iid);
            EXPECT_EQ(p, nullptr);
        }
    }
    IDispatchPtr disp(unk.GetInterfacePtr());
    EXPECT_TRUE(disp);

    IUnknown* aggregate = nullptr;
    // Any non-null outer object makes this a request for aggregation, and the object under test
    // serves as one.
    EXPECT_EQ(CoCreateInstance(c.clsid, unk, CLSCTX_ALL, IUnknown::iid, reinterpret_cast<void**>(&aggregate)),
              CLASS_E_NOAGGREGATION);
    EXPECT_EQ(aggregate, nullptr);
}

TEST_P(ValueClass, PropertiesFollowTheCopyRules) {
    // A fresh object for this test, because each check first reads the default and then changes
    // the property.
    IUnknownPtr unk = Create<IUnknown>(std::string("FdtModel.") + GetParam().name);
    ASSERT_TRUE(unk);
    GetParam().checkProperties(unk);
}

INSTANTIATE_TEST_SUITE_P(AllClasses, ValueClass, ::testing::ValuesIn(kClasses),
                         [](const auto& info) { return std::string(info.param.name); });

using ValueObjects = RegisteredServer;

TEST_F(ValueObjects, NewParameterDefaultsAndWrappers) {
    IFdtParameterPtr p = Create<IFdtParameter>("FdtModel.FdtParameter");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->Getm_name(), _bstr_t(""));
    EXPECT_EQ(p->Getm_value().vt, VT_EMPTY);
    EXPECT_EQ(p->Getm_defaultValue().vt, VT_EMPTY);
    EXPECT_EQ(p->Getm_index(), 0);
    EXPECT_EQ(p->Getm_dataType(), 0);
    EXPECT_EQ(p->Getm_size(), 0);
    EXPECT_EQ(p->Getm_objectType(), 0);
    EXPECT_EQ(p->Getm_mandatory(), VARIANT_FALSE);
    EXPECT_EQ(p->Getm_private(), VARIANT_FALSE);
    EXPECT_EQ(p->Getm_protected(), VARIANT_FALSE);
    EXPECT_EQ(p->Getm_locked(), VARIANT_FALSE);

    EXPECT_EQ(p->Putm_name(_bstr_t("M01Typ")), S_OK);
    EXPECT_EQ(p->Putm_locked(2), S_OK);
    // The SHORT has to come back as VT_I2, not widened to a LONG.
    EXPECT_EQ(p->Putm_value(_variant_t(SHORT(-1))), S_OK);
    EXPECT_EQ(p->Getm_name(), _bstr_t("M01Typ"));
    EXPECT_EQ(p->Getm_locked(), 2);
    const _variant_t value = p->Getm_value();
    EXPECT_EQ(value.vt, VT_I2);
    EXPECT_EQ(value.iVal, -1);

    // A put that cannot copy its VARIANT throws from the wrapper and leaves the error value.
    const _variant_t text("x");
    // The text was built beforehand, so the put's own copy is what fails. The exception is caught
    // below, so allocations are restored before the stored value is read.
    plat::com::SetAllocationFailure(0);
    try {
        p->Putm_defaultValue(text);
        ADD_FAILURE() << "the wrapper throws";
    } catch (const _com_error& e) {
        EXPECT_EQ(e.Error(), E_OUTOFMEMORY);
    }
    plat::com::SetAllocationFailure(-1);
    EXPECT_EQ(p->Getm_defaultValue().vt, VT_ERROR);
}

TEST_F(ValueObjects, ContextStartsWithFourDistinctDescriptorsAndNullHandles) {
    IFdtContextPtr ctx = Create<IFdtContext>("FdtModel.FdtContext");
    ASSERT_TRUE(ctx);
    {
        // Converting to IUnknown gives each object's identity, which makes the comparison
        // meaningful. The block releases these references at its end; otherwise the count of 1
        // expected for the descriptor further down would be too high.
        const IUnknownPtr subs[] = {IUnknownPtr(ctx->Getm_dtm().GetInterfacePtr()),
                                    IUnknownPtr(ctx->Getm_instanceData().GetInterfacePtr()),
                                    IUnknownPtr(ctx->Getm_communication().GetInterfacePtr()),
                                    IUnknownPtr(ctx->Getm_dcs().GetInterfacePtr())};
        for (size_t i = 0; i < std::size(subs); ++i) {
            ASSERT_TRUE(subs[i]) << i;
            // Compares each entry with the earlier ones, which covers all six pairs of the four.
            for (size_t j = 0; j < i; ++j) EXPECT_NE(subs[i].GetInterfacePtr(), subs[j].GetInterfacePtr());
        }
    }
    EXPECT_FALSE(ctx->Getm_dtmHandle());
    EXPECT_FALSE(ctx->Getm_instanceDataHandle());
    EXPECT_FALSE(ctx->Getm_communicationHandle());
    EXPECT_FALSE(ctx->Getm_dcsHandle());

    // The descriptors are ordinary objects of their classes.
    IFdtDtmDescriptorPtr dtm = ctx->Getm_dtm();
    // Written through one pointer and read through a new get, which shows that the context hands
    // out the object it holds and not a copy.
    dtm->Putm_device(_bstr_t("Station 485"));
    EXPECT_EQ(ctx->Getm_dtm()->Getm_device(), _bstr_t("Station 485"));

    EXPECT_EQ(ctx->Putm_dtm(nullptr), S_OK);
    EXPECT_FALSE(ctx->Getm_dtm());
    EXPECT_EQ(RefCount(dtm.GetInterfacePtr()), 1u) << "the context let go of its descriptor";

    IFbUIPtr ui = MakeFake<IFbUI>();
    ctx->Putm_dcsHandle(ui);
    EXPECT_EQ(ctx->Getm_dcsHandle().GetInterfacePtr(), ui.GetInterfacePtr());
    // Drops the last reference to the context. The fake goes from 2 references to 1, the one held
    // by ui.
    ctx = nullptr;
    EXPECT_EQ(RefCount(ui.GetInterfacePtr()), 1u) << "a destroyed context releases its handles";
}

TEST_F(ValueObjects, DescriptorAndCommunicationContextCreateTheirDescriptors) {
    IFdtDescriptorPtr d = Create<IFdtDescriptor>("FdtModel.FdtDescriptor");
    ASSERT_TRUE(d);
    EXPECT_TRUE(d->Getm_dtm());
    EXPECT_TRUE(d->Getm_instanceData());
    EXPECT_TRUE(d->Getm_communication());
    IFdtCommunicationContextPtr cc = Create<IFdtCommunicationContext>("FdtModel.FdtCommunicationContext");
    ASSERT_TRUE(cc);
    EXPECT_TRUE(cc->Getm_communication());
    EXPECT_FALSE(cc->Getm_communicationHandle());
}

TEST_F(ValueObjects, ContainerFailsWithItsSubObjectsHResult) {
    // Without its registration the communication descriptor cannot be created. All three
    // containers below make one on construction, so each has to fail with that error.
    ASSERT_EQ(plat::com::RegRemoveTree("CLSID\\" + plat::com::GuidToString(CLSID_FdtCommunicationDescriptor)),
              S_OK);
    for (const char* container :
         {"FdtModel.FdtDescriptor", "FdtModel.FdtContext", "FdtModel.FdtCommunicationContext"}) {
        IUnknown* p = reinterpret_cast<IUnknown*>(1);
        EXPECT_EQ(plat::com::CreateInstanceByProgId(container, IUnknown::iid, reinterpret_cast<void**>(&p)),
                  REGDB_E_CLASSNOTREG)
            << container;
        EXPECT_EQ(p, nullptr);
    }
    // The server may unload only when no object of it is alive, so a sub-object leaked by a
    // half-built container would show here.
    EXPECT_EQ(fdt::testing::CallExport("DllCanUnloadNow"), S_OK)
        << "the failed containers and the sub-objects they had made are gone";
    IFdtDtmDescriptorPtr stillThere = Create<IFdtDtmDescriptor>("FdtModel.FdtDtmDescriptor");
    EXPECT_TRUE(stillThere);
}

// ---------------------------------------------------------------------------------------------
// FdtGroup's value list

std::vector<std::string> Values(IFdtGroup* g) {
    std::vector<std::string> out;
    // Each value is converted to text, so this serves for lists whose values have a string form.
    // Error values are read one by one in the tests instead.
    for (LONG i = 0; i < g->GetNumValues(); ++i) out.push_back(plat::com::Utf8FromBstr(_bstr_t(g->GetValue(i))));
    return out;
}

TEST_F(ValueObjects, NewGroupIsEmptyAndRefusesIndexes) {
    IFdtGroupPtr g = Create<IFdtGroup>("FdtModel.FdtGroup");
    ASSERT_TRUE(g);
    EXPECT_EQ(g->GetNumValues(), 0);
    // Starts as a LONG, so that VT_EMPTY after the failed call can come only from the call itself.
    _variant_t v(LONG(5));
    EXPECT_EQ(g->raw_GetValue(0, &v), E_INVALIDARG);
    EXPECT_EQ(v.vt, VT_EMPTY) << "the caller's VARIANT is initialised first";
    EXPECT_EQ(g->raw_RemoveValue(0), E_INVALIDARG);
    EXPECT_EQ(g->raw_SetValue(0, _variant_t(LONG(1))), E_INVALIDARG);
    EXPECT_EQ(g->raw_RemoveAllValues(), S_OK);
    EXPECT_EQ(g->raw_GetNumValues(nullptr), E_POINTER);
    EXPECT_EQ(g->raw_GetValue(0, nullptr), E_POINTER);
    // The raw_ methods return the HRESULT, while the wrapper turns the same failure into an
    // exception.
    EXPECT_THROW(g->GetValue(0), _com_error);
}

TEST_F(ValueObjects, GroupAddsSetsAndRemovesInOrder) {
    IFdtGroupPtr g = Create<IFdtGroup>("FdtModel.FdtGroup");
    ASSERT_TRUE(g);
    for (const char* s : {"a", "b", "c"}) EXPECT_EQ(g->AddValue(_variant_t(s)), S_OK);
    EXPECT_EQ(Values(g), (std::vector<std::string>{"a", "b", "c"}));
    // Removing index 1 takes out "b" and moves "c" down from 2 to 1.
    EXPECT_EQ(g->RemoveValue(1), S_OK);
    EXPECT_EQ(Values(g), (std::vector<std::string>{"a", "c"}));
    // Two values are left, so 2 is one past the end. SetValue replaces existing entries and does
    // not append.
    EXPECT_EQ(g->raw_SetValue(2, _variant_t("x")), E_INVALIDARG);
    EXPECT_EQ(g->raw_SetValue(-1, _variant_t("x")), E_INVALIDARG);
    EXPECT_EQ(g->raw_RemoveValue(-1), E_INVALIDARG);
    EXPECT_EQ(g->raw_GetValue(2, _variant_t().GetAddress()), E_INVALIDARG);
    EXPECT_EQ(g->SetValue(1, _variant_t("z")), S_OK);
    EXPECT_EQ(Values(g), (std::vector<std::string>{"a", "z"}));

    // A value that cannot be copied is kept as an error value, and the call reports it.
    const _variant_t text("made before the failures");
    plat::com::SetAllocationFailure(0);
    // The list was "a", "z". The failed add still appends an entry at index 2 and the failed set
    // overwrites index 0, giving error, "z", error and a count of 3.
    EXPECT_EQ(g->raw_AddValue(text), E_OUTOFMEMORY);
    EXPECT_EQ(g->raw_SetValue(0, text), E_OUTOFMEMORY);
    plat::com::SetAllocationFailure(-1);
    ASSERT_EQ(g->GetNumValues(), 3);
    for (LONG i : {0, 2}) {
        const _variant_t e = g->GetValue(i);
        EXPECT_EQ(e.vt, VT_ERROR) << i;
        EXPECT_EQ(e.scode, E_OUTOFMEMORY) << i;
    }
    EXPECT_EQ(_bstr_t(g->GetValue(1)), _bstr_t("z"));

    EXPECT_EQ(g->RemoveAllValues(), S_OK);
    EXPECT_EQ(g->GetNumValues(), 0);
    EXPECT_EQ(g->AddValue(_variant_t("again")), S_OK);
    EXPECT_EQ(Values(g), std::vector<std::string>{"again"});
}

TEST_F(ValueObjects, GroupGrowsForManyValues) {
    IFdtGroupPtr g = Create<IFdtGroup>("FdtModel.FdtGroup");
    ASSERT_TRUE(g);
    constexpr LONG kCount = 5000;
    for (LONG i = 0; i < kCount; ++i) ASSERT_EQ(g->AddValue(_variant_t(i)), S_OK);
    EXPECT_EQ(g->GetNumValues(), kCount);
    // Samples indexes 0, 499 and so on up to 4990, enough to notice values lost or moved while the
    // list grew.
    for (LONG i = 0; i < kCount; i += 499) EXPECT_EQ(LONG(g->GetValue(i)), i);
    EXPECT_EQ(g->RemoveValue(0), S_OK);
    EXPECT_EQ(LONG(g->GetValue(0)), 1);
    // After the removal 4999 values remain, so the last index is 4998 and holds 4999.
    EXPECT_EQ(LONG(g->GetValue(kCount - 2)), kCount - 1);

    // Values holding objects are released with the group.
    IFdtParameterPtr p = Create<IFdtParameter>("FdtModel.FdtParameter");
    // The temporary VARIANT gives up its reference at the end of this statement. The count of 2 is
    // then p and the group's own copy.
    g->AddValue(_variant_t(static_cast<IDispatch*>(p.GetInterfacePtr())));
    EXPECT_EQ(RefCount(p.GetInterfacePtr()), 2u);
    g = nullptr;
    EXPECT_EQ(RefCount(p.GetInterfacePtr()), 1u);
}

}  // namespace

// The macros above are this file's own.
#undef TEST_CLASSES
#undef TEST_PROGID_OF
#undef TEST_CHECK_PROP
#undef TEST_CHECK_PROPERTIES
#undef TEST_CLASS_CASE
