// The library as an in-process server: what registration writes and removes, activation by
// class id and ProgID, IDispatch from the registered type library, and unloading.
#include <fstream>
#include <sstream>

#include "fdt/tests/FdtTestSupport.h"
#include "platform/com/Registration.h"

namespace {

using fdt::testing::CallExport;
using fdt::testing::Create;
using fdt::testing::ReadFile;
using fdt::testing::RegisteredPath;
using fdt::testing::RegisteredServer;
using fdt::testing::ServerPath;

// The type library id as text, shared by the expected TypeLib value of each class and by the path
// under which the library itself is looked up.
const std::string kLibid = plat::com::GuidToString(LIBID_FdtModel);

// A key of HKEY_CLASSES_ROOT and everything below it as text: a line per key, then its values
// ("@" is the default value), then its subkeys, in the registry's order.
void DumpKey(HKEY root, const std::string& path, const std::string& shown, std::ostringstream& out) {
    // A key that cannot be opened adds no text, so a missing key shows up as missing lines in the
    // comparison, not as an error here.
    HKEY key = nullptr;
    if (RegOpenKeyEx(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return;
    out << shown << "\n";
    char name[512];
    BYTE data[4096];
    for (DWORD i = 0;; ++i) {
        // The lengths are in-out: the call replaces the buffer size with the size of what it read.
        // Without a reset in each round, a short name would leave too small a limit for a longer
        // one after it.
        DWORD nameLen = sizeof name, dataLen = sizeof data, type = 0;
        if (RegEnumValue(key, i, name, &nameLen, nullptr, &type, data, &dataLen) != ERROR_SUCCESS) break;
        // A key's default value is enumerated under an empty name, which would be invisible in the
        // text, hence the "@".
        out << "  " << (*name ? name : "@") << " = " << reinterpret_cast<const char*>(data) << "\n";
    }
    for (DWORD i = 0;; ++i) {
        DWORD nameLen = sizeof name;
        if (RegEnumKeyEx(key, i, name, &nameLen, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        // Subkeys are opened again from the root by their longer path, and the shown path grows in
        // step. The parent's handle stays open meanwhile, since its enumeration goes on after the
        // recursion returns.
        DumpKey(root, path + "\\" + name, shown + "\\" + name, out);
    }
    RegCloseKey(key);
}

// The keys appear in the order given, each shown under its full path, so the caller's order is
// part of the text that gets compared.
std::string Dump(std::initializer_list<std::string> keys) {
    std::ostringstream out;
    for (const std::string& k : keys) DumpKey(HKEY_CLASSES_ROOT, k, k, out);
    return out.str();
}

using Registration = RegisteredServer;

// What registration writes for one class, in the form of Dump.
std::string ExpectedKeys(const std::string& name, const CLSID& clsid, const char* threadingModel) {
    // For "FdtParameter" this gives "FdtModel.FdtParameter", the version-independent ProgID; the
    // versioned one adds ".1". CurVer leads from the first to the second, and both have a CLSID
    // subkey with the same id.
    const std::string progId = "FdtModel." + name;
    const std::string id = plat::com::GuidToString(clsid);
    const std::string key = "CLSID\\" + id;
    // The text must match Dump to the character, so the order counts: versioned ProgID, plain
    // ProgID, then the class key with its subkeys in alphabetical order. Programmable has no value
    // and gives only its key line. A null threadingModel drops the whole ThreadingModel line.
    return progId +
           ".1\n"
           "  @ = " +
           name + " Class\n" +
           progId +
           ".1\\CLSID\n"
           "  @ = " +
           id + "\n" +
           progId +
           "\n"
           "  @ = " +
           name + " Class\n" +
           progId +
           "\\CLSID\n"
           "  @ = " +
           id + "\n" +
           progId +
           "\\CurVer\n"
           "  @ = " +
           progId + ".1\n" +
           key +
           "\n"
           "  @ = " +
           name + " Class\n" +
           key +
           "\\InprocServer32\n"
           "  @ = " +
           RegisteredPath() + "\n" +
           (threadingModel ? std::string("  ThreadingModel = ") + threadingModel + "\n" : std::string()) +
           key +
           "\\ProgID\n"
           "  @ = " +
           progId + ".1\n" +
           key + "\\Programmable\n" +
           key +
           "\\TypeLib\n"
           "  @ = " +
           kLibid + "\n" +
           key +
           "\\VersionIndependentProgID\n"
           "  @ = " +
           progId + "\n";
}

// Lists the three keys in the same order as ExpectedKeys; changing one without the other breaks
// each comparison.
std::string RegisteredKeys(const std::string& name, const CLSID& clsid) {
    return Dump({"FdtModel." + name + ".1", "FdtModel." + name, "CLSID\\" + plat::com::GuidToString(clsid)});
}

// Compares whole subtrees as text, so a surplus value or subkey fails as surely as a missing one.
TEST_F(Registration, WritesTheKeysOfEachClass) {
    EXPECT_EQ(RegisteredKeys("FdtParameter", CLSID_FdtParameter),
              ExpectedKeys("FdtParameter", CLSID_FdtParameter, "Apartment"));
    EXPECT_EQ(RegisteredKeys("FdtInstanceDataDescriptor", CLSID_FdtInstanceDataDescriptor),
              ExpectedKeys("FdtInstanceDataDescriptor", CLSID_FdtInstanceDataDescriptor, nullptr))
        << "registered without a threading model";
    EXPECT_EQ(RegisteredKeys("FdtGroup", CLSID_FdtGroup), ExpectedKeys("FdtGroup", CLSID_FdtGroup, "Apartment"));
}

TEST_F(Registration, WritesEighteenClassesAndTheTypeLibrary) {
    // The count catches surplus class keys; the loop below catches a class whose ProgID is missing
    // or leads to another class id.
    EXPECT_EQ(plat::com::RegSubKeyCount("CLSID"), 18u);
    const plat::com::TypeLibInfo& lib = fdt::TypeLib();
    for (size_t i = 0; i < lib.classCount; ++i) {
        const std::string name = lib.classes[i].name;
        CLSID clsid;
        EXPECT_EQ(plat::com::ClsidFromProgId("FdtModel." + name + ".1", clsid), S_OK) << name;
        EXPECT_EQ(clsid, lib.classes[i].clsid) << name;
    }
    std::string text;
    // An empty value name reads the key's default value, here the library's title under its
    // version key 1.0.
    EXPECT_EQ(plat::com::RegGetText("TypeLib\\" + kLibid + "\\1.0", "", text), S_OK);
    EXPECT_EQ(text, "FdtModel 0.98-1 Type Library");
    EXPECT_EQ(plat::com::RegSubKeyCount("Interface"), 25u);
    EXPECT_EQ(plat::com::RegGetText("Interface\\" + plat::com::GuidToString(IID_IFbUI), "", text), S_OK);
    EXPECT_EQ(text, "IFbUI");
}

TEST_F(Registration, RegisteringTwiceLeavesOneSetOfKeys) {
    // The file itself is compared, so a second registration must also reproduce the order and form
    // of the entries, not just their contents.
    const std::string before = ReadFile(registry.UserDir() + "/HKCR.reg");
    // A stray key below a class key goes: the class key is replaced whole.
    const std::string stray = "CLSID\\" + plat::com::GuidToString(CLSID_FdtParameter) + "\\Stray";
    ASSERT_EQ(plat::com::RegSetText(stray, "", "x"), S_OK);
    ASSERT_EQ(CallExport("DllRegisterServer"), S_OK);
    EXPECT_EQ(ReadFile(registry.UserDir() + "/HKCR.reg"), before);
}

TEST_F(Registration, UnregistrationRemovesClassesProgIdsAndTypeLibrary) {
    // The checks below tell shared parents from own entries: CLSID must still open but have no
    // subkeys.
    ASSERT_EQ(CallExport("DllUnregisterServer"), S_OK);
    EXPECT_EQ(plat::com::RegSubKeyCount("CLSID"), 0u);
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyEx(HKEY_CLASSES_ROOT, "CLSID", 0, KEY_READ, &key), ERROR_SUCCESS) << "the shared key stays";
    RegCloseKey(key);
    CLSID clsid;
    EXPECT_EQ(plat::com::ClsidFromProgId("FdtModel.FdtParameter", clsid), REGDB_E_CLASSNOTREG);
    EXPECT_EQ(plat::com::ClsidFromProgId("FdtModel.FdtGroup.1", clsid), REGDB_E_CLASSNOTREG);
    EXPECT_EQ(plat::com::RegSubKeyCount("TypeLib"), 0u);
    EXPECT_EQ(plat::com::RegSubKeyCount("Interface"), 0u);
    // fdt::TypeLib() still describes the library in memory; what fails is finding it through the
    // registry.
    EXPECT_EQ(plat::com::LoadRegTypeLibInfo(fdt::TypeLib()), TYPE_E_LIBNOTREGISTERED);
}

// Unregistration goes on past a key it cannot remove and reports the first failure.
TEST_F(Registration, UnregistrationReportsTheFirstFailure) {
    // The machine-wide layer (read only) holds the keys of the first class.
    setenv("QZ_REGISTRY_DIR", registry.MachineDir().c_str(), 1);
    // The registry location is read from the environment and its contents are cached, so each
    // switch of the folder needs a reset after it. Pointing the writable layer at the machine
    // folder for a moment is what lets RegSetText put a key there.
    plat::ResetRegistryCache();
    ASSERT_EQ(plat::com::RegSetText("CLSID\\" + plat::com::GuidToString(CLSID_FdtDtmDescriptor), "", "kept"), S_OK);
    // Back to the user folder: the key just written is now seen through the read-only layer, where
    // removal is refused.
    setenv("QZ_REGISTRY_DIR", registry.UserDir().c_str(), 1);
    plat::ResetRegistryCache();

    EXPECT_EQ(CallExport("DllUnregisterServer"), HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED))
        << "the HRESULT of the removal that failed";
    CLSID clsid;
    // The ProgIDs of the class are gone although its CLSID key could not be removed, so the
    // failure does not even skip the rest of that class.
    EXPECT_EQ(plat::com::ClsidFromProgId("FdtModel.FdtDtmDescriptor", clsid), REGDB_E_CLASSNOTREG);
    EXPECT_EQ(plat::com::ClsidFromProgId("FdtModel.FdtParameter", clsid), REGDB_E_CLASSNOTREG)
        << "the later classes are removed all the same";
    // The one key left is the one in the machine layer.
    EXPECT_EQ(plat::com::RegSubKeyCount("CLSID"), 1u);
    EXPECT_EQ(plat::com::RegSubKeyCount("TypeLib"), 0u);
}

// The first failing step ends registration with that step's own HRESULT; what was written
// before stays, nothing after it is written.
TEST(RegistrationFailure, AFailingStepEndsItWithItsOwnCode) {
    // Uses a bare temporary registry instead of the fixture, because the test needs a registry in
    // which the library has not been registered yet.
    qz::testing::TempRegistry registry;
    // The machine-wide layer (read only) holds the first class's key, so replacing it fails.
    const std::string firstClass = "CLSID\\" + plat::com::GuidToString(CLSID_FdtDtmDescriptor);
    setenv("QZ_REGISTRY_DIR", registry.MachineDir().c_str(), 1);
    plat::ResetRegistryCache();
    ASSERT_EQ(plat::com::RegSetText(firstClass, "", "kept"), S_OK);
    setenv("QZ_REGISTRY_DIR", registry.UserDir().c_str(), 1);
    plat::ResetRegistryCache();

    EXPECT_EQ(CallExport("DllRegisterServer"), HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED));
    std::string text;
    // The ProgID keys come before the class key, so they exist by the time replacing the class key
    // fails.
    EXPECT_EQ(plat::com::RegGetText("FdtModel.FdtDtmDescriptor\\CurVer", "", text), S_OK) << "written before";
    EXPECT_EQ(text, "FdtModel.FdtDtmDescriptor.1");
    EXPECT_EQ(plat::com::RegGetText(firstClass, "", text), S_OK);
    EXPECT_EQ(text, "kept");
    // InprocServer32 and the other subkeys would sit below this key; a count of 0 shows that none
    // was written after the failure.
    EXPECT_EQ(plat::com::RegSubKeyCount(firstClass), 0u) << "no step after the failing one";
    CLSID clsid;
    // A later class has no ProgID, and the type library is missing too: registration stops here,
    // whereas unregistration carries on past a failure.
    EXPECT_EQ(plat::com::ClsidFromProgId("FdtModel.FdtCommunicationDescriptor", clsid), REGDB_E_CLASSNOTREG);
    EXPECT_EQ(plat::com::RegSubKeyCount("TypeLib"), 0u);
}

TEST(RegistrationFailure, RegistryThatCannotBeWritten) {
    qz::testing::TempRegistry registry;
    // A plain file stands where a parent folder is needed, so the registry folder below it can be
    // neither opened nor created.
    const std::string file = registry.UserDir() + "/plain-file";
    std::ofstream(file) << "not a folder";
    setenv("QZ_REGISTRY_DIR", (file + "/registry").c_str(), 1);
    plat::ResetRegistryCache();
    // What any write answers in this state is what registration and unregistration report.
    const HRESULT writeFails = plat::com::RegSetText("Probe", "", "x");
    const HRESULT removeFails = plat::com::RegRemoveTree("Probe");
    // Without these two checks the comparisons below could pass with success on both sides and
    // prove nothing.
    ASSERT_TRUE(FAILED(writeFails));
    ASSERT_TRUE(FAILED(removeFails));
    const HRESULT registered = CallExport("DllRegisterServer");
    EXPECT_EQ(registered, writeFails) << plat::com::HResultText(registered);
    const HRESULT unregistered = CallExport("DllUnregisterServer");
    EXPECT_EQ(unregistered, removeFails) << plat::com::HResultText(unregistered);
}

TEST(RegsvrTool, RegistersAndUnregistersTheLibrary) {
    qz::testing::TempRegistry registry;
    // The path of the tool comes from the environment; the test fails at once when it is not set.
    const char* regsvr = std::getenv("QZ_REGSVR");
    ASSERT_NE(regsvr, nullptr);
    const std::string quiet = " >/dev/null 2>&1";
    ASSERT_EQ(std::system((std::string(regsvr) + " " + ServerPath() + quiet).c_str()), 0);
    // The tool runs as a separate process, so this process does not notice what it wrote. Both
    // caches are dropped to make the next lookups read the registry afresh.
    plat::ResetRegistryCache();
    plat::com::ResetTypeLibCache();
    {
        // The inner block releases the object and its IDispatch before the library is unregistered
        // and unloaded below.
        IFdtParameterPtr p = Create<IFdtParameter>("FdtModel.FdtParameter");
        ASSERT_TRUE(p);
        EXPECT_EQ(p->Putm_name(_bstr_t("B01Typ")), S_OK);
        IDispatchPtr disp(p.GetInterfacePtr());
        UINT count = 0;
        ITypeInfo* info = nullptr;
        EXPECT_EQ(disp->GetTypeInfoCount(&count), S_OK);
        EXPECT_EQ(count, 1u);
        EXPECT_EQ(disp->GetTypeInfo(0, 0, &info), S_OK) << "the type library is registered";
        // GetTypeInfo hands over a reference that the caller must release; the check covers the
        // case where the expectation above failed.
        if (info) info->Release();
    }
    ASSERT_EQ(std::system((std::string(regsvr) + " -u " + ServerPath() + quiet).c_str()), 0);
    plat::ResetRegistryCache();
    CLSID clsid;
    EXPECT_EQ(CLSIDFromProgID(u"FdtModel.FdtParameter", &clsid), REGDB_E_CLASSNOTREG);
    // With the objects gone, COM may now let go of the library.
    CoFreeUnusedLibraries();
    plat::com::ResetTypeLibCache();
}

// ---------------------------------------------------------------------------------------------
// Activation and unloading

using Activation = RegisteredServer;

TEST_F(Activation, UnknownClassesAndProgIds) {
    const CLSID unknown = plat::com::Guid("{6F1E2D3C-4B5A-4978-8695-A4B3C2D1E0F9}");
    // Starts from a non-null value, so the null check below proves that a failed activation clears
    // the out pointer rather than leaving it alone.
    IUnknown* p = reinterpret_cast<IUnknown*>(1);
    EXPECT_EQ(CoCreateInstance(unknown, nullptr, CLSCTX_ALL, IUnknown::iid, reinterpret_cast<void**>(&p)),
              REGDB_E_CLASSNOTREG);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(plat::com::CreateInstanceByProgId("FdtModel.FdtNothing", IUnknown::iid, reinterpret_cast<void**>(&p)),
              REGDB_E_CLASSNOTREG);
    CLSID clsid;
    // Only version 1 is registered; an unknown version is refused and does not fall back to the
    // existing one.
    EXPECT_EQ(CLSIDFromProgID(u"FdtModel.FdtParameter.2", &clsid), REGDB_E_CLASSNOTREG);

    // Loading the library directly reaches DllGetClassObject without COM's registry lookup, so the
    // answer for an unknown class comes from the library itself.
    void* h = dlopen(ServerPath().c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(h, nullptr);
    auto get = reinterpret_cast<HRESULT (*)(REFCLSID, REFIID, void**)>(dlsym(h, "DllGetClassObject"));
    ASSERT_NE(get, nullptr);
    EXPECT_EQ(get(unknown, IClassFactory::iid, reinterpret_cast<void**>(&p)), CLASS_E_CLASSNOTAVAILABLE);
    // The type library's id is known to the library but names no class, so it must be refused like
    // an unknown one.
    EXPECT_EQ(get(LIBID_FdtModel, IClassFactory::iid, reinterpret_cast<void**>(&p)), CLASS_E_CLASSNOTAVAILABLE);
    IClassFactory* factory = nullptr;
    EXPECT_EQ(get(CLSID_FdtGroup, IClassFactory::iid, reinterpret_cast<void**>(&factory)), S_OK);
    ASSERT_NE(factory, nullptr);
    // The factory's code lies in the library, so it has to be released before dlclose.
    factory->Release();
    EXPECT_EQ(dlsym(h, "_ZN3fdt7TypeLibEv"), nullptr) << "only the four entry points are exported";
    dlclose(h);
}

TEST_F(Activation, LibraryUnloadsOnlyWhenNoObjectLives) {
    const std::string path = RegisteredPath();
    {
        IFdtContextPtr ctx = Create<IFdtContext>("FdtModel.FdtContext");
        ASSERT_TRUE(ctx);
        EXPECT_TRUE(plat::com::IsServerLoaded(path));
        // The context is dropped while this descriptor is still held, which leaves the descriptor
        // as the only object keeping the library loaded.
        IFdtDtmDescriptorPtr dtm = ctx->Getm_dtm();
        ctx = nullptr;
        EXPECT_EQ(CallExport("DllCanUnloadNow"), S_FALSE) << "a descriptor outlives its context";
        CoFreeUnusedLibraries();
        EXPECT_TRUE(plat::com::IsServerLoaded(path));
    }
    // The block has ended and released the descriptor, so no object is left.
    EXPECT_EQ(CallExport("DllCanUnloadNow"), S_OK);
    CoFreeUnusedLibraries();
    EXPECT_FALSE(plat::com::IsServerLoaded(path));

    // A server lock keeps it too.
    auto lockServer = [](BOOL lock) {
        IClassFactoryPtr factory;
        ASSERT_EQ(CoGetClassObject(CLSID_FdtAddress, CLSCTX_INPROC_SERVER, nullptr, IClassFactory::iid,
                                   reinterpret_cast<void**>(&factory)),
                  S_OK);
        EXPECT_EQ(factory->LockServer(lock), S_OK);
        // The factory is released before the unload attempt, so that only the server lock can
        // still hold the library.
        factory = nullptr;
        CoFreeUnusedLibraries();
    };
    lockServer(TRUE);
    EXPECT_TRUE(plat::com::IsServerLoaded(path));
    // The unlock goes through a newly fetched factory: the lock belongs to the server, not to the
    // factory object that set it.
    lockServer(FALSE);
    EXPECT_FALSE(plat::com::IsServerLoaded(path));
}

// ---------------------------------------------------------------------------------------------
// IDispatch

HRESULT Invoke(IDispatch* d, DISPID id, WORD flags, VARIANT* arg, VARIANT* result) {
    // A property put must pass its new value as an argument named DISPID_PROPERTYPUT; gets and
    // methods pass theirs unnamed. A null arg means no arguments. No exception details are
    // requested, so the HRESULT is all a caller learns.
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS params{arg, nullptr, arg ? 1u : 0u, 0};
    if (flags & DISPATCH_PROPERTYPUT) {
        params.rgdispidNamedArgs = &named;
        params.cNamedArgs = 1;
    }
    return d->Invoke(id, GUID_NULL, 0, flags, &params, result, nullptr, nullptr);
}

// Takes ownership of the BSTR and frees it, so a string may be passed in only once.
std::string Utf8(BSTR b) {
    const std::string s = plat::com::Utf8FromBstr(b);
    SysFreeString(b);
    return s;
}

using Dispatch = RegisteredServer;

TEST_F(Dispatch, DispatchIdThreeOfParameterIsTheDefaultValue) {
    IFdtParameterPtr p = Create<IFdtParameter>("FdtModel.FdtParameter");
    ASSERT_TRUE(p);
    IDispatchPtr d(p.GetInterfacePtr());
    _variant_t value(LONG(42));
    // Writes through IDispatch and reads through the vtable; further down it goes the other way
    // round. Together they show that both routes reach the same property.
    ASSERT_EQ(Invoke(d, 3, DISPATCH_PROPERTYPUT, &value, nullptr), S_OK);
    EXPECT_EQ(LONG(p->Getm_defaultValue()), 42);
    EXPECT_EQ(p->Getm_value().vt, VT_EMPTY) << "not the third slot's neighbour";

    p->Putm_defaultValue(_variant_t("from the vtable"));
    _variant_t result;
    ASSERT_EQ(Invoke(d, 3, DISPATCH_PROPERTYGET, nullptr, &result), S_OK);
    EXPECT_EQ(_bstr_t(result), _bstr_t("from the vtable"));

    LPOLESTR names[] = {const_cast<LPOLESTR>(u"m_name")};
    DISPID id = 0;
    ASSERT_EQ(d->GetIDsOfNames(GUID_NULL, names, 1, 0, &id), S_OK);
    EXPECT_EQ(id, 1);
    _variant_t name("M03Kanal");
    ASSERT_EQ(Invoke(d, id, DISPATCH_PROPERTYPUT, &name, nullptr), S_OK);
    EXPECT_EQ(p->Getm_name(), _bstr_t("M03Kanal"));
    VARIANT locked;
    VariantInit(&locked);
    locked.vt = VT_BOOL;
    // 2 is neither VARIANT_TRUE (-1) nor VARIANT_FALSE (0). Reading it back as 2 shows that the
    // value passes through without being normalised, which is why the VARIANT is filled by hand.
    locked.boolVal = 2;
    ASSERT_EQ(Invoke(d, 11, DISPATCH_PROPERTYPUT, &locked, nullptr), S_OK);
    EXPECT_EQ(p->Getm_locked(), 2);
}

TEST_F(Dispatch, GroupListOperationsAndContextObjects) {
    IFdtGroupPtr g = Create<IFdtGroup>("FdtModel.FdtGroup");
    ASSERT_TRUE(g);
    IDispatchPtr d(g.GetInterfacePtr());
    _variant_t value("first");
    ASSERT_EQ(Invoke(d, 4, DISPATCH_METHOD, &value, nullptr), S_OK);  // AddValue
    _variant_t count;
    ASSERT_EQ(Invoke(d, 3, DISPATCH_METHOD, nullptr, &count), S_OK);  // GetNumValues
    EXPECT_EQ(LONG(count), 1);
    _variant_t index(LONG(7));
    // The list holds one value, so index 7 is out of range, and the method's own failure code
    // comes back as the result of Invoke.
    EXPECT_EQ(Invoke(d, 7, DISPATCH_METHOD, &index, nullptr), E_INVALIDARG);  // RemoveValue

    IFdtContextPtr ctx = Create<IFdtContext>("FdtModel.FdtContext");
    IDispatchPtr cd(ctx.GetInterfacePtr());
    _variant_t dtm;
    ASSERT_EQ(Invoke(cd, 1, DISPATCH_PROPERTYGET, nullptr, &dtm), S_OK);
    EXPECT_EQ(dtm.vt, VT_DISPATCH);
    // COM identity is defined only for IUnknown: pointers to other interfaces of one object may
    // differ. Both routes are therefore reduced to IUnknown before they are compared.
    const IUnknownPtr viaDispatch(dtm.pdispVal);
    const IUnknownPtr viaVtable(ctx->Getm_dtm().GetInterfacePtr());
    EXPECT_EQ(viaDispatch.GetInterfacePtr(), viaVtable.GetInterfacePtr());
}

TEST_F(Dispatch, TypeInformationNamesInterfaceAndMembers) {
    IFdtGroupPtr g = Create<IFdtGroup>("FdtModel.FdtGroup");
    ASSERT_TRUE(g);
    IDispatchPtr d(g.GetInterfacePtr());
    ITypeInfo* info = nullptr;
    ASSERT_EQ(d->GetTypeInfo(0, 0, &info), S_OK);
    GUID guid{};
    EXPECT_EQ(info->GetGuid(&guid), S_OK);
    EXPECT_EQ(guid, IID_IFdtGroup);
    BSTR name = nullptr, doc = nullptr;
    // Member id -1 (MEMBERID_NIL) asks for the interface itself; 1 and 4 below ask for single
    // members by dispatch id.
    ASSERT_EQ(info->GetDocumentation(-1, &name, &doc, nullptr, nullptr), S_OK);
    EXPECT_EQ(Utf8(name), "IFdtGroup");
    EXPECT_EQ(Utf8(doc), "IFdtGroup Interface");
    ASSERT_EQ(info->GetDocumentation(1, &name, &doc, nullptr, nullptr), S_OK);
    EXPECT_EQ(Utf8(name), "m_name");
    EXPECT_EQ(Utf8(doc), "property m_name");
    ASSERT_EQ(info->GetDocumentation(4, &name, &doc, nullptr, nullptr), S_OK);
    EXPECT_EQ(Utf8(name), "AddValue");
    EXPECT_EQ(Utf8(doc), "method AddValue");
    info->Release();
}

TEST_F(Dispatch, UnregisteredTypeLibraryFailsDispatchButNotTheVtable) {
    IFdtParameterPtr p = Create<IFdtParameter>("FdtModel.FdtParameter");
    ASSERT_TRUE(p);
    IDispatchPtr d(p.GetInterfacePtr());
    ASSERT_EQ(plat::com::UnRegisterTypeLibInfo(fdt::TypeLib()), S_OK);
    // Type information that is already loaded could otherwise go on answering after the
    // registration is gone.
    plat::com::ResetTypeLibCache();

    _variant_t value(LONG(1));
    EXPECT_EQ(Invoke(d, 3, DISPATCH_PROPERTYPUT, &value, nullptr), TYPE_E_LIBNOTREGISTERED);
    ITypeInfo* info = nullptr;
    EXPECT_EQ(d->GetTypeInfo(0, 0, &info), TYPE_E_LIBNOTREGISTERED);
    LPOLESTR names[] = {const_cast<LPOLESTR>(u"m_name")};
    DISPID id = 0;
    EXPECT_EQ(d->GetIDsOfNames(GUID_NULL, names, 1, 0, &id), TYPE_E_LIBNOTREGISTERED);

    // Vtable calls need no type information, so the same object and the same value that failed
    // through IDispatch work here.
    EXPECT_EQ(p->Putm_defaultValue(value), S_OK);
    EXPECT_EQ(LONG(p->Getm_defaultValue()), 1);
    // Only the type library was unregistered; the class and ProgID keys that activation needs are
    // still there.
    IFdtParameterPtr another = Create<IFdtParameter>("FdtModel.FdtParameter");
    EXPECT_TRUE(another) << "creation does not need the type library";
}

}  // namespace
