/*
 * Checks the container that carries one request through the tunnel: how it ages, when two
 * containers count as the same request, and what copying, moving and failing do to its arrays,
 * strings and context reference. DataContainerRequest holds the ingredients with usable defaults;
 * a test changes some fields and then calls Make, so changes made afterwards do not reach a
 * container already built. Time comes from a virtual clock installed by the fixture and moves when
 * a test advances it. Traces are read back from the shared debug output and the dump file, which
 * tests clear before comparing whole contents.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "hartTunnel/DataContainer.h"
#include "hartTunnel/Timing.h"
#include "hartTunnel/tests/HartTestSupport.h"
#include "testing/platform/VirtualClock.h"

namespace {

using hart::testing::HartTunnelTest;
using hart::testing::NewItemList;
using qz::testing::NewByteArray;
using qz::testing::SafeArrayPtr;

// What a request is made of; every field can be changed before the container is built.
struct DataContainerRequest {
    // Zero means that the request does not expire.
    uint32_t lifetimeMs = hart::timing::kRequestLifetimeMs;
    FdtOperation method = foDataExchangeRequest;
    IFdtContext* context = nullptr;
    std::string instanceId = "HartDevice1";
    std::string rioInstanceId = "Station1";
    std::string referenceName = "M03_AI_1_GR";
    BYTE invokeId = 48;
    // The default list names HART command 3 and communication reference 7, which AddressTexts
    // shows as "3=VT_I4 3" and "11=VT_I4 7".
    std::vector<std::pair<BYTE, _variant_t>> addresses = {{FDT_COMMANDNUMBER, _variant_t(LONG(3))},
                                                          {FDT_COMMUNICATION_REFERENCE, _variant_t(LONG(7))}};
    // False passes a null array, whereas an empty addresses vector passes a list without entries.
    // The container keeps the two apart.
    bool withAddresses = true;
    std::vector<BYTE> data = {0x01, 0x02};
    bool withData = true;

    // The strings and arrays made here end with the function, so the container must have copied
    // what it needs by then. Each call builds an independent container with the clock's current
    // time as its creation time.
    CDataContainer Make() const {
        _bstr_t instance(instanceId), rio(rioInstanceId), reference(referenceName);
        SafeArrayPtr addressList(withAddresses ? NewItemList(addresses) : nullptr);
        SafeArrayPtr bytes(withData ? NewByteArray(data) : nullptr);
        SAFEARRAY* addressPtr = addressList.get();
        SAFEARRAY* dataPtr = bytes.get();
        return CDataContainer(lifetimeMs, method, mdAsynchron, context, instance, rio, reference, invokeId, nullptr,
                              &addressPtr, &dataPtr, nullptr);
    }
};

std::string Utf8(const std::u16string& text) { return plat::Utf8FromUtf16(text); }

// The 32-bit values of the address list, "TYPE=value" each.
std::vector<std::string> AddressTexts(const CDataContainer& c) {
    std::vector<std::string> texts;
    // A marker of its own, so that a missing list cannot pass for an empty one.
    if (!c.GetAddressInformation()) return {"(none)"};
    for (const hart::FdtItem& item : *c.GetAddressInformation())
        texts.push_back(std::to_string(item.type) + "=" + qz::testing::VariantText(item.value));
    return texts;
}

class DataContainerTest : public HartTunnelTest {
protected:
    plat::VirtualClock clock{1000};
    // Declared after clock and therefore destroyed before it, so the global pointer does not
    // outlast the clock it points to.
    plat::ScopedInstall<plat::IClock> useClock{plat::g_clock, clock};
};

TEST_F(DataContainerTest, OutdatedOnlyWhenOlderThanItsLifetime) {
    DataContainerRequest request;
    const CDataContainer timed = request.Make();
    request.lifetimeMs = 0;
    const CDataContainer forever = request.Make();
    // Takes the age to exactly the lifetime, which still counts as valid; one more millisecond
    // makes the request outdated.
    clock.Advance(hart::timing::kRequestLifetimeMs);
    EXPECT_FALSE(timed.IsOutdated());
    const CDataContainer copy(timed);  // a copy keeps the age of its source
    clock.Advance(1);
    EXPECT_TRUE(timed.IsOutdated());
    EXPECT_TRUE(copy.IsOutdated());
    // About 35 years in milliseconds, well past 32 bits, so a tick counter cut to 32 bits would
    // show in the trace below.
    clock.Advance(uint64_t(1) << 40);
    EXPECT_FALSE(forever.IsOutdated());

    // The remaining lifetime of a container without one is minus its age.
    ASSERT_EQ(forever.GetCreationTick(), 1000u);
    output.Clear();
    forever.TraceData();
    // Remaining lifetime is lifetime minus age. Here that is 0 minus the three advances:
    // kRequestLifetimeMs, 1 and 2^40.
    const std::string expected = plat::FormatText(
        "CDC-DATA: \n Method: foDataExchangeRequest,\n InstanceID: HartDevice1,\n RioInstanceID: Station1,\n "
        "Description: mdAsynchron,\n ConstructionTime: %llu,\n Remaining lifetime: %lld \n",
        static_cast<unsigned long long>(forever.GetCreationTime()),
        -static_cast<long long>(hart::timing::kRequestLifetimeMs + 1 + (uint64_t(1) << 40)));
    EXPECT_EQ(output.Lines(), (std::vector<std::pair<unsigned, std::string>>{{1, expected}}));
}

TEST_F(DataContainerTest, SameRequestComparesMethodStationReferenceAndComRef) {
    const DataContainerRequest base;
    struct Case {
        const char* name;
        // Changes the ingredients before the container is built; changeContainer acts on the
        // finished one. An empty function means no change.
        std::function<void(DataContainerRequest&)> change;
        std::function<void(CDataContainer&)> changeContainer;
        bool same;
    };
    // Instance, invoke ID, data and age may differ within the same request. Method, station,
    // reference name and communication reference must agree, and names are compared with regard to
    // case.
    const Case cases[] = {
        {"identical", nullptr, nullptr, true},
        {"other InstanceID", [](DataContainerRequest& r) { r.instanceId = "HartDevice2"; }, nullptr, true},
        {"other InvokeID", [](DataContainerRequest& r) { r.invokeId = 0; }, nullptr, true},
        {"other data", [](DataContainerRequest& r) { r.data = {0x7F}; }, nullptr, true},
        {"no data", [](DataContainerRequest& r) { r.withData = false; }, nullptr, true},
        {"created later", nullptr, nullptr, true},
        {"other method", [](DataContainerRequest& r) { r.method = foDisconnectRequest; }, nullptr, false},
        {"other station", [](DataContainerRequest& r) { r.rioInstanceId = "Station2"; }, nullptr, false},
        {"reference name in lower case", [](DataContainerRequest& r) { r.referenceName = "m03_ai_1_gr"; }, nullptr, false},
        {"other communication reference", nullptr, [](CDataContainer& c) { c.SetComRef(8); }, false},
    };
    StartDump();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(ResetDumpFile());
        CDataContainer a = base.Make();
        // Both containers get reference 7, so the last row differs in this value alone.
        a.SetComRef(7);
        // Every second container is made 10 ms after the first, which is all that the "created
        // later" row needs.
        clock.Advance(10);
        DataContainerRequest other = base;
        if (c.change) c.change(other);
        CDataContainer b = other.Make();
        b.SetComRef(7);
        if (c.changeContainer) c.changeContainer(b);
        EXPECT_EQ(a.IsSameRequest(b), c.same);
        EXPECT_EQ(b.IsSameRequest(a), c.same);
        // Two lines because the comparison runs in both directions and each match writes one. A
        // mismatch writes nothing.
        EXPECT_EQ(DumpText(), c.same ? "== Container ident.\r\n== Container ident.\r\n" : "");
    }
}

TEST_F(DataContainerTest, CopiesAreDeepAndKeepNullArraysNull) {
    DataContainerRequest full;
    const CDataContainer withArrays = full.Make();
    DataContainerRequest empty;
    empty.withAddresses = false;
    empty.withData = false;
    const CDataContainer withoutArrays = empty.Make();
    EXPECT_FALSE(withoutArrays.GetAddressInformation());
    EXPECT_FALSE(withoutArrays.GetConnectInformation());
    EXPECT_FALSE(withoutArrays.CommunicationData());

    const CDataContainer copyOfEmpty(withoutArrays);
    EXPECT_FALSE(copyOfEmpty.GetAddressInformation());
    EXPECT_FALSE(copyOfEmpty.CommunicationData());

    CDataContainer target = full.Make();
    const CDataContainer copy(withArrays);
    // Different array pointers with equal contents prove a deep copy; a shared array would be
    // freed by both owners.
    EXPECT_NE(copy.CommunicationData().Get(), withArrays.CommunicationData().Get());
    EXPECT_EQ(qz::testing::Bytes(copy.CommunicationData().Get()), (std::vector<uint8_t>{0x01, 0x02}));
    EXPECT_EQ(AddressTexts(copy), (std::vector<std::string>{"3=VT_I4 3", "11=VT_I4 7"}));

    // Assigning a container without arrays over one with them leaves none.
    target = withoutArrays;
    EXPECT_FALSE(target.GetAddressInformation());
    EXPECT_FALSE(target.CommunicationData());

    // Self-assignment keeps everything, null arrays included.
    CDataContainer nullSelf = empty.Make();
    CDataContainer& nullAlias = nullSelf;
    // Assignment that frees its own arrays before copying the source would lose everything here,
    // as both are the same object.
    nullSelf = nullAlias;
    EXPECT_FALSE(nullSelf.GetAddressInformation());
    EXPECT_FALSE(nullSelf.CommunicationData());
    EXPECT_EQ(Utf8(nullSelf.GetRioInstanceID()), "Station1");
    CDataContainer self = full.Make();
    CDataContainer& alias = self;
    self = alias;
    EXPECT_EQ(qz::testing::Bytes(self.CommunicationData().Get()), (std::vector<uint8_t>{0x01, 0x02}));
    EXPECT_EQ(AddressTexts(self), (std::vector<std::string>{"3=VT_I4 3", "11=VT_I4 7"}));
    EXPECT_EQ(Utf8(self.GetReferenceName()), "M03_AI_1_GR");
    // Assign reports through its result where the operator throws, and must handle the same object
    // equally well.
    EXPECT_EQ(self.Assign(alias), S_OK);
    EXPECT_EQ(Utf8(self.GetInstanceID()), "HartDevice1");
}

TEST_F(DataContainerTest, AssignmentCarriesTheCreationTime) {
    DataContainerRequest request;
    const CDataContainer older = request.Make();
    clock.Advance(5000);
    CDataContainer newer = request.Make();
    ASSERT_NE(newer.GetCreationTick(), older.GetCreationTick());
    // A failure is set first so that the S_OK below can only come from the source.
    newer.SetResult(FDT_E_COMM_FAIL);
    newer = older;
    EXPECT_EQ(newer.GetCreationTick(), older.GetCreationTick());
    EXPECT_EQ(newer.GetCreationTime(), older.GetCreationTime());
    EXPECT_EQ(newer.GetResult(), S_OK);
    // The older container is now 5000 + (lifetime - 5000 + 1) = lifetime + 1 ms old. By its former
    // creation time the target would be 5000 ms younger and still valid, so the check shows whose
    // time counts.
    clock.Advance(hart::timing::kRequestLifetimeMs - 5000 + 1);
    EXPECT_TRUE(newer.IsOutdated());
}

TEST_F(DataContainerTest, AddressListIsHeldAsItsValues) {
    DataContainerRequest request;
    IFdtAddressPtr address;
    ASSERT_EQ(address.CreateInstance(CLSID_FdtAddress), S_OK);
    address->put_m_type(FDT_COMMANDNUMBER);
    address->put_m_address(_variant_t(LONG(13)));
    SafeArrayPtr list(qz::testing::NewDispatchArray({address.GetInterfacePtr()}));
    SAFEARRAY* listPtr = list.get();
    const CDataContainer c(0, foDataExchangeRequest, mdAsynchron, nullptr, nullptr, nullptr, nullptr, 0, nullptr,
                           &listPtr, nullptr, nullptr);
    // The container took 13 out of the address object when it was built. Had it kept the object,
    // the command would now read 99; had it kept the array, the reset below would leave it
    // dangling.
    address->put_m_address(_variant_t(LONG(99)));  // the caller changes its object afterwards
    list.reset();
    BYTE command = 0;
    EXPECT_EQ(c.GetHartCommand(&command), S_OK);
    EXPECT_EQ(command, 13);
    EXPECT_EQ(Utf8(c.GetInstanceID()), "");
}

TEST_F(DataContainerTest, ContextReferencesEndAtTheirStartCount) {
    IFdtContextPtr context;
    ASSERT_EQ(context.CreateInstance(CLSID_FdtContext), S_OK);
    // Release returns the count that remains, so an AddRef and Release pair reads it without
    // changing it.
    auto count = [&] {
        context->AddRef();
        return context->Release();
    };
    const ULONG start = count();
    {
        DataContainerRequest request;
        request.context = context;
        CDataContainer a = request.Make();
        EXPECT_EQ(count(), start + 1);
        CDataContainer b(a);
        CDataContainer c;
        c = a;
        CDataContainer& alias = c;
        c = alias;
        // One reference each for a, b and c. The self-assignment adds none and, just as important,
        // drops none.
        EXPECT_EQ(count(), start + 3);
        // The reference passes from b to moved, so the total stays at three.
        CDataContainer moved(std::move(b));
        EXPECT_EQ(count(), start + 3);
        // Assigning an empty container has to release the context that c held.
        c = CDataContainer();
        EXPECT_EQ(count(), start + 2);
        EXPECT_EQ(a.GetContext(), context.GetInterfacePtr());
    }
    EXPECT_EQ(count(), start);
}

TEST_F(DataContainerTest, FailedCopyLeavesTheTargetAsItWas) {
    DataContainerRequest request;
    const CDataContainer source = request.Make();
    DataContainerRequest other;
    other.data = {0xAA, 0xBB, 0xCC};
    other.instanceId = "Target";
    CDataContainer target = other.Make();

    plat::com::SetAllocationFailure(0);  // the copy of the data array fails
    // Assign and the copy constructor both run while allocation fails: one must return the error,
    // the other throw it.
    const HRESULT hr = target.Assign(source);
    bool copyThrew = false;
    try {
        CDataContainer copy(source);
    } catch (const _com_error& e) {
        copyThrew = e.Error() == E_OUTOFMEMORY;
    }
    // Switched off before the checks, which need allocations themselves. Left on, it would also
    // spoil the tests that follow.
    plat::com::SetAllocationFailure(-1);

    EXPECT_EQ(hr, E_OUTOFMEMORY);
    EXPECT_TRUE(copyThrew);
    // The copies have to be complete before the target gives up its own data; otherwise it would
    // now be empty or half changed.
    EXPECT_EQ(qz::testing::Bytes(target.CommunicationData().Get()), (std::vector<uint8_t>{0xAA, 0xBB, 0xCC}));
    EXPECT_EQ(Utf8(target.GetInstanceID()), "Target");
    const std::vector<std::pair<unsigned, std::string>> lines = output.Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].first, 4u);
    EXPECT_EQ(lines[0].second.rfind("*** COM-Error: Function 'CDataContainer::Operator='\n HRESULT=8007000e: ", 0), 0u)
        << lines[0].second;
    EXPECT_EQ(lines[1].second.rfind("*** COM-Error: Function 'CDataContainer::CDataContainer(...)'\n", 0), 0u)
        << lines[1].second;
    EXPECT_NE(lines[1].second.find("Location 'CDContainer', Line "), std::string::npos);
}

TEST_F(DataContainerTest, RefusesAListOfTheWrongKind) {
    SafeArrayPtr bytes(NewByteArray({1, 2, 3}));
    SAFEARRAY* notAList = bytes.get();
    // Starts as S_OK, so a constructor that does not throw fails the check below.
    HRESULT hr = S_OK;
    try {
        CDataContainer c(0, foDataExchangeRequest, mdAsynchron, nullptr, nullptr, nullptr, nullptr, 0, nullptr,
                         &notAList, nullptr, nullptr);
    } catch (const _com_error& e) {
        hr = e.Error();
    }
    EXPECT_EQ(hr, E_INVALIDARG);
    ASSERT_EQ(output.Lines().size(), 1u);
    EXPECT_EQ(output.Lines()[0].second.rfind("*** COM-Error: Function 'CDataContainer::CDataContainer'\n", 0), 0u);
}

TEST_F(DataContainerTest, HartCommandComesFromTheFirstCommandNumber) {
    struct Case {
        const char* name;
        std::vector<std::pair<BYTE, _variant_t>> addresses;
        HRESULT hr;
        BYTE command;
    };
    // A command is one byte, so 0x10B gives 0x0B. Numbers may arrive as other types, even as
    // decimal text. The first command number decides, and text that is no number keeps its
    // conversion error.
    const Case cases[] = {
        {"VT_I4", {{FDT_SLOT, _variant_t(LONG(4))}, {FDT_COMMANDNUMBER, _variant_t(LONG(0x10B))}}, S_OK, 0x0B},
        {"VT_UI1", {{FDT_COMMANDNUMBER, _variant_t(BYTE(3))}}, S_OK, 3},
        {"decimal text", {{FDT_COMMANDNUMBER, _variant_t("48")}}, S_OK, 48},
        {"first wins", {{FDT_COMMANDNUMBER, _variant_t(LONG(1))}, {FDT_COMMANDNUMBER, _variant_t(LONG(2))}}, S_OK, 1},
        {"no command number", {{FDT_SLOT, _variant_t(LONG(4))}}, E_INVALIDARG, 0},
        {"empty list", {}, E_INVALIDARG, 0},
        {"no number", {{FDT_COMMANDNUMBER, _variant_t("abc")}}, DISP_E_TYPEMISMATCH, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        output.Clear();
        DataContainerRequest request;
        request.addresses = c.addresses;
        const CDataContainer container = request.Make();
        // The failing rows expect 0 as well, so an output value written despite an error is
        // noticed.
        BYTE command = 0;
        EXPECT_EQ(container.GetHartCommand(&command), c.hr);
        EXPECT_EQ(command, c.command);
        // Each failure writes one line to the debug output, a success none.
        EXPECT_EQ(output.Lines().size(), SUCCEEDED(c.hr) ? 0u : 1u);
    }
    DataContainerRequest none;
    none.withAddresses = false;
    BYTE command = 0;
    // A missing list gives the same error as a list without a command number.
    EXPECT_EQ(none.Make().GetHartCommand(&command), E_INVALIDARG);
}

TEST_F(DataContainerTest, NamesOfMethodsAndStates) {
    EXPECT_STREQ(OperationName(foRegister), "foRegister");
    EXPECT_STREQ(OperationName(foDataExchangeRequest), "foDataExchangeRequest");
    EXPECT_STREQ(OperationName(foSequenceEnd), "foSequenceEnd");
    // Values outside the enumeration must give a fixed text and not read past the table of names.
    EXPECT_STREQ(OperationName(FdtOperation(21)), "unknown");
    EXPECT_STREQ(StateName(mdTimeouted), "mdTimeouted");
    EXPECT_STREQ(StateName(mdDataExchangeFailed), "mdDataExchangeFailed");
    EXPECT_STREQ(StateName(ContainerState(-1)), "unknown");
}

}  // namespace
