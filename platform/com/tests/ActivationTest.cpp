// Registration, activation by class id and ProgID through the file-backed registry, the
// table-driven IDispatch, and unloading by the module's lock count.
#include <dlfcn.h>
#include <sys/stat.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/com/ComPtr.h"
#include "platform/com/Registration.h"
#include "platform/com/tests/TestThing.h"
#include "testing/platform/TempRegistry.h"

namespace {

// Drives a COM server library through the calls an application would make, and checks what they
// leave in the registry, in memory and in their results. The library's path comes from
// QZ_COM_TEST_SERVER. For each test the fixture sets up a temporary registry and has the library's
// own DllRegisterServer fill it, so a test body starts with the classes and the type library
// registered. The bodies then activate by class id, ProgID or class factory. Teardown unloads idle
// libraries and drops the type library cache, since both belong to the process and would carry
// over into the next test.
std::string ServerPath() {
    const char* p = std::getenv("QZ_COM_TEST_SERVER");
    return p ? p : "";
}

// Resolves links and relative parts, because the tests compare with the resolved path that
// registration stores. A path that realpath cannot resolve comes back as given.
std::string RealPath(const std::string& p) {
    char buf[4096];
    return realpath(p.c_str(), buf) ? buf : p;
}

// Calls an export of the server library directly.
HRESULT CallExport(const char* name) {
    // Opening a library that is already loaded adds a reference to the same image, so the export
    // works on the state that live objects share. The dlclose below drops just that reference.
    void* h = dlopen(ServerPath().c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!h) return E_FAIL;
    auto fn = reinterpret_cast<HRESULT (*)()>(dlsym(h, name));
    // A missing export gives E_FAIL, the same as a failed load, so a caller's comparison with S_OK
    // covers both.
    HRESULT hr = fn ? fn() : E_FAIL;
    dlclose(h);
    return hr;
}

// Reads in binary so that two snapshots can be compared byte for byte. A file that cannot be
// opened yields an empty string, not an error.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class Activation : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp makes googletest skip the test body, so no body runs without a
        // server path or a completed registration.
        ASSERT_FALSE(ServerPath().empty());
        plat::com::ResetTypeLibCache();
        ASSERT_EQ(CallExport("DllRegisterServer"), S_OK);
    }
    void TearDown() override {
        // The smart pointers local to the test body are gone by now, so the objects they held no
        // longer keep the server loaded.
        CoFreeUnusedLibraries();
        plat::com::ResetTypeLibCache();
    }
    // As a member it is constructed before SetUp registers anything and destroyed after TearDown,
    // so cleanup still sees the temporary registry.
    qz::testing::TempRegistry registry;
};

TEST_F(Activation, RegistrationWritesProgIdAndClassKeys) {
    std::string v;
    EXPECT_EQ(plat::com::RegGetText("ComTest.TestThing.1", "", v), S_OK);
    EXPECT_EQ(v, "TestThing Class");
    plat::com::RegGetText("ComTest.TestThing\\CurVer", "", v);
    EXPECT_EQ(v, "ComTest.TestThing.1");
    const std::string key = "CLSID\\" + plat::com::GuidToString(CLSID_TestThing);
    plat::com::RegGetText(key + "\\InprocServer32", "", v);
    // The stored path is the resolved one. Comparing with the raw variable would fail when it
    // holds a link or a relative path.
    EXPECT_EQ(v, RealPath(ServerPath()));
    plat::com::RegGetText(key + "\\InprocServer32", "ThreadingModel", v);
    EXPECT_EQ(v, "Apartment");
    EXPECT_EQ(plat::com::RegGetText("CLSID\\" + plat::com::GuidToString(CLSID_TestBroken) + "\\InprocServer32",
                                    "ThreadingModel", v),
              REGDB_E_READREGDB)
        << "a class without threading model writes none";
    plat::com::RegGetText(key + "\\TypeLib", "", v);
    EXPECT_EQ(v, plat::com::GuidToString(kTestLib.libid));
    EXPECT_EQ(plat::com::RegSubKeyCount(key + "\\Programmable"), 0u);
    plat::com::RegGetText("TypeLib\\" + plat::com::GuidToString(kTestLib.libid) + "\\1.0", "", v);
    EXPECT_EQ(v, "ComTest 1.0 Type Library");
}

// Registering again leaves one set of keys and, when nothing changed, does not write the file
// at all (a save renames a new file into place). A class key that differs from what the
// registration writes, here by a value an older version left in it, is replaced whole.
TEST_F(Activation, RegisteringTwiceLeavesOneSetOfKeys) {
    // The registry is a plain file, so comparing its bytes covers the keys this test does not name
    // as well.
    const std::string file = registry.UserDir() + "/HKCR.reg";
    const std::string before = ReadFile(file);
    struct stat first {};
    ASSERT_EQ(stat(file.c_str(), &first), 0);
    ASSERT_EQ(CallExport("DllRegisterServer"), S_OK);
    EXPECT_EQ(ReadFile(file), before);
    struct stat second {};
    ASSERT_EQ(stat(file.c_str(), &second), 0);
    // A file renamed into place brings its own inode, so an equal number shows that no save
    // happened, which equal bytes alone would not.
    EXPECT_EQ(second.st_ino, first.st_ino) << "the file was written again";

    const std::string key = "CLSID\\" + plat::com::GuidToString(CLSID_TestThing);
    // The extra value sits inside a key that registration writes, so the class key now differs.
    // The last comparison shows both that the value is gone and that the rewrite gives the same
    // bytes as the first registration.
    ASSERT_EQ(plat::com::RegSetText(key + "\\InprocServer32", "Stale", "left by an older version"), S_OK);
    ASSERT_EQ(CallExport("DllRegisterServer"), S_OK);
    EXPECT_EQ(ReadFile(file), before);
}

TEST_F(Activation, RegsvrToolUnregistersAndRegisters) {
    const char* regsvr = std::getenv("QZ_REGSVR");
    ASSERT_NE(regsvr, nullptr);
    const std::string quiet = " >/dev/null 2>&1";
    ASSERT_EQ(std::system((std::string(regsvr) + " -u " + ServerPath() + quiet).c_str()), 0);
    // The tool changes the registry from another process. Without the reset this process could
    // still answer from what it read earlier.
    plat::ResetRegistryCache();
    CLSID c;
    EXPECT_EQ(CLSIDFromProgID(u"ComTest.TestThing", &c), REGDB_E_CLASSNOTREG);
    std::string v;
    EXPECT_EQ(plat::com::RegSubKeyCount("TypeLib"), 0u);
    ASSERT_EQ(std::system((std::string(regsvr) + " " + ServerPath() + quiet).c_str()), 0);
    plat::ResetRegistryCache();
    EXPECT_EQ(CLSIDFromProgID(u"ComTest.TestThing", &c), S_OK);
    EXPECT_EQ(c, CLSID_TestThing);
    EXPECT_NE(std::system((std::string(regsvr) + " /nonexistent/lib.so" + quiet).c_str()), 0);
}

TEST_F(Activation, CreateByProgIdAndUseThroughVtable) {
    ITestThingPtr thing;
    ASSERT_EQ(thing.CreateInstance("ComTest.TestThing"), S_OK);
    EXPECT_EQ(thing->Add(2, 40), 42);
    EXPECT_THROW(thing->Fail(static_cast<LONG>(E_ACCESSDENIED)), _com_error);
    EXPECT_EQ(thing->Fail(S_FALSE), S_FALSE) << "success codes come back from the wrapper";
    // EXPECT_THROW checks just the type of the exception, so the call is repeated here to look at
    // the code it carries.
    try {
        thing->Fail(static_cast<LONG>(E_ACCESSDENIED));
    } catch (const _com_error& e) {
        EXPECT_EQ(e.Error(), E_ACCESSDENIED);
    }
}

TEST_F(Activation, UnknownClassesAndProgIds) {
    // Starts as a non-null marker, so the null check after the call shows that a failed activation
    // clears the out pointer.
    IUnknown* p = reinterpret_cast<IUnknown*>(1);
    const CLSID unknown = plat::com::Guid("{00000000-1111-2222-3333-444444444444}");
    EXPECT_EQ(CoCreateInstance(unknown, nullptr, CLSCTX_ALL, IUnknown::iid, reinterpret_cast<void**>(&p)),
              REGDB_E_CLASSNOTREG);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(plat::com::CreateInstanceByProgId("No.Such.Class", IUnknown::iid, reinterpret_cast<void**>(&p)),
              REGDB_E_CLASSNOTREG);
    // The library itself answers for the classes it does not have.
    void* h = dlopen(ServerPath().c_str(), RTLD_NOW | RTLD_LOCAL);
    // Activation stops at the missing registry entry and does not reach the library for this class
    // id, so the export has to be called directly.
    auto get = reinterpret_cast<HRESULT (*)(REFCLSID, REFIID, void**)>(dlsym(h, "DllGetClassObject"));
    ASSERT_NE(get, nullptr);
    EXPECT_EQ(get(unknown, IClassFactory::iid, reinterpret_cast<void**>(&p)), CLASS_E_CLASSNOTAVAILABLE);
    dlclose(h);
    // A registered class whose library is missing.
    plat::com::RegSetText("CLSID\\" + plat::com::GuidToString(unknown) + "\\InprocServer32", "", "/nonexistent.so");
    // The two failures stay distinct: a class without an entry gives REGDB_E_CLASSNOTREG, while an
    // entry naming a library that cannot be found gives CO_E_DLLNOTFOUND.
    EXPECT_EQ(CoCreateInstance(unknown, nullptr, CLSCTX_ALL, IUnknown::iid, reinterpret_cast<void**>(&p)),
              CO_E_DLLNOTFOUND);
}

TEST_F(Activation, FactoryRefusesAggregationAndReportsCreationFailure) {
    IClassFactoryPtr factory;
    ASSERT_EQ(CoGetClassObject(CLSID_TestThing, CLSCTX_INPROC_SERVER, nullptr, IClassFactory::iid,
                               reinterpret_cast<void**>(&factory)),
              S_OK);
    // A non-null outer object is what asks for aggregation. The factory serves as one because the
    // request is refused.
    IUnknown* outer = factory.GetInterfacePtr();
    IUnknown* p = nullptr;
    EXPECT_EQ(factory->CreateInstance(outer, IUnknown::iid, reinterpret_cast<void**>(&p)), CLASS_E_NOAGGREGATION);
    ITestThingPtr broken;
    // This class is registered but its creation fails. The code must come through the factory and
    // the activation call unchanged, and the pointer must stay empty.
    EXPECT_EQ(broken.CreateInstance(CLSID_TestBroken), E_ACCESSDENIED);
    EXPECT_FALSE(broken);
}

TEST_F(Activation, QueryInterfaceAnswersOnlyItsInterfaces) {
    ITestThingPtr thing;
    ASSERT_EQ(thing.CreateInstance(CLSID_TestThing), S_OK);
    // Building a smart pointer from another interface runs QueryInterface. A refusal leaves the
    // new pointer empty instead of throwing, as notThere shows below.
    IDispatchPtr disp(thing.GetInterfacePtr());
    EXPECT_TRUE(disp);
    IUnknownPtr unk(thing.GetInterfacePtr());
    EXPECT_TRUE(unk);
    IClassFactoryPtr notThere(thing.GetInterfacePtr());
    EXPECT_FALSE(notThere);
    void* p = reinterpret_cast<void*>(1);
    EXPECT_EQ(thing->QueryInterface(IClassFactory::iid, &p), E_NOINTERFACE);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(thing->QueryInterface(IUnknown::iid, nullptr), E_POINTER);
}

// Invokes a member through IDispatch.
HRESULT Call(IDispatch* d, DISPID id, WORD flags, std::vector<VARIANT> args, VARIANT* result) {
    // The arguments go in as they stand, so the caller lists the last one first. The vector holds
    // plain VARIANTs, shallow copies with no destructor: a string in an argument still belongs to
    // the caller's _variant_t temporary, which lives until the whole call expression ends and
    // frees it once.
    DISPPARAMS params{args.data(), nullptr, static_cast<UINT>(args.size()), 0};
    DISPID named = DISPID_PROPERTYPUT;
    // IDispatch wants the new value of a property put passed as an argument named
    // DISPID_PROPERTYPUT. The id is a local of this function, so it outlives the Invoke call that
    // reads it.
    if (flags & DISPATCH_PROPERTYPUT) {
        params.rgdispidNamedArgs = &named;
        params.cNamedArgs = 1;
    }
    if (result) VariantClear(result);  // the caller hands an empty VARIANT for the result
    return d->Invoke(id, GUID_NULL, 0, flags, &params, result, nullptr, nullptr);
}

TEST_F(Activation, DispatchByTable) {
    ITestThingPtr thing;
    ASSERT_EQ(thing.CreateInstance("ComTest.TestThing.1"), S_OK);
    IDispatch* d = thing.GetInterfacePtr();
    UINT count = 0;
    EXPECT_EQ(d->GetTypeInfoCount(&count), S_OK);
    EXPECT_EQ(count, 1u);

    // The member is spelled m_count, so finding it in capitals shows that the lookup ignores case.
    LPOLESTR names[] = {const_cast<LPOLESTR>(u"M_COUNT")};
    DISPID id = 0;
    EXPECT_EQ(d->GetIDsOfNames(GUID_NULL, names, 1, 0, &id), S_OK);
    EXPECT_EQ(id, 2);
    LPOLESTR bad[] = {const_cast<LPOLESTR>(u"nothing")};
    EXPECT_EQ(d->GetIDsOfNames(GUID_NULL, bad, 1, 0, &id), DISP_E_UNKNOWNNAME);

    _variant_t result;
    // Id 2 is the one just looked up for m_count.
    EXPECT_EQ(Call(d, 2, DISPATCH_PROPERTYPUT, {_variant_t(LONG(17))}, nullptr), S_OK);
    EXPECT_EQ(Call(d, 2, DISPATCH_PROPERTYGET, {}, &result), S_OK);
    EXPECT_EQ(result.vt, VT_I4);
    EXPECT_EQ(result.lVal, 17);
    // A text argument is converted to the property's type.
    EXPECT_EQ(Call(d, 2, DISPATCH_PROPERTYPUT, {_variant_t("23")}, nullptr), S_OK);
    EXPECT_EQ(thing->Add(0, 0), 0);
    LONG c = 0;
    // Reads the property through the vtable to show that dispatch and direct calls reach the same
    // stored value.
    thing->get_m_count(&c);
    EXPECT_EQ(c, 23);
    EXPECT_EQ(Call(d, 2, DISPATCH_PROPERTYPUT, {_variant_t("x")}, nullptr), DISP_E_TYPEMISMATCH);

    VARIANT two;
    VariantInit(&two);
    two.vt = VT_BOOL;
    // 2 is neither VARIANT_TRUE (-1) nor VARIANT_FALSE (0), so getting it back shows that neither
    // the put nor the get normalizes it. It is set by hand because _variant_t(true) would store
    // -1.
    two.boolVal = 2;
    EXPECT_EQ(Call(d, 3, DISPATCH_PROPERTYPUT, {two}, nullptr), S_OK);
    EXPECT_EQ(Call(d, 3, DISPATCH_PROPERTYGET, {}, &result), S_OK);
    EXPECT_EQ(result.vt, VT_BOOL);
    EXPECT_EQ(result.boolVal, 2) << "a 16-bit boolean is stored as given";

    // Method arguments arrive in reverse order.
    EXPECT_EQ(Call(d, 6, DISPATCH_METHOD, {_variant_t(LONG(1)), _variant_t(LONG(100))}, &result), S_OK);
    EXPECT_EQ(result.lVal, 101);
    // Member 6 takes two arguments, as the call above shows. With one the call is refused and no
    // default is filled in.
    EXPECT_EQ(Call(d, 6, DISPATCH_METHOD, {_variant_t(LONG(1))}, &result), DISP_E_BADPARAMCOUNT);
    EXPECT_EQ(Call(d, 8, DISPATCH_METHOD, {}, &result), S_OK);
    // The result owns this array. The next Call that gets the same result clears it first, which
    // frees the array and its strings.
    EXPECT_EQ(result.vt, VT_ARRAY | VT_BSTR);
    EXPECT_EQ(plat::com::SafeArrayCount(result.parray), 2u);
    EXPECT_EQ(Call(d, 99, DISPATCH_METHOD, {}, &result), DISP_E_MEMBERNOTFOUND);

    // An interface-pointer property through IDispatch.
    ITestThingPtr child;
    child.CreateInstance(CLSID_TestThing);
    // The cast selects the _variant_t constructor for IDispatch pointers, which gives a
    // VT_DISPATCH argument.
    EXPECT_EQ(Call(d, 5, DISPATCH_PROPERTYPUT, {_variant_t(static_cast<IDispatch*>(child.GetInterfacePtr()))}, nullptr),
              S_OK);
    EXPECT_EQ(Call(d, 5, DISPATCH_PROPERTYGET, {}, &result), S_OK);
    EXPECT_EQ(result.vt, VT_DISPATCH);
    EXPECT_EQ(result.pdispVal, static_cast<IDispatch*>(child.GetInterfacePtr()));

    ITypeInfo* ti = nullptr;
    ASSERT_EQ(d->GetTypeInfo(0, 0, &ti), S_OK);
    BSTR name = nullptr, doc = nullptr;
    // Member id -1 stands for the type itself, while 1 below asks about a single member. The
    // strings belong to the caller and are freed before the two variables are used again.
    ti->GetDocumentation(-1, &name, &doc, nullptr, nullptr);
    EXPECT_EQ(plat::com::Utf8FromBstr(doc), "ITestThing Interface");
    SysFreeString(name);
    SysFreeString(doc);
    ti->GetDocumentation(1, &name, &doc, nullptr, nullptr);
    EXPECT_EQ(plat::com::Utf8FromBstr(name), "m_name");
    EXPECT_EQ(plat::com::Utf8FromBstr(doc), "property m_name");
    SysFreeString(name);
    SysFreeString(doc);
    // GetTypeInfo handed over a reference in a raw pointer, so it must be released by hand.
    ti->Release();
}

TEST_F(Activation, UnregisteredTypeLibraryStopsDispatchButNotVtable) {
    ITestThingPtr thing;
    ASSERT_EQ(thing.CreateInstance(CLSID_TestThing), S_OK);
    // The object exists before the type library goes, so the test shows a live object losing its
    // dispatch side. The vtable call needs no type description and still works.
    ASSERT_EQ(plat::com::UnRegisterTypeLibInfo(kTestLib), S_OK);
    _variant_t result;
    EXPECT_EQ(Call(thing.GetInterfacePtr(), 2, DISPATCH_PROPERTYGET, {}, &result), TYPE_E_LIBNOTREGISTERED);
    EXPECT_EQ(thing->Add(1, 1), 2);
}

TEST_F(Activation, LibraryUnloadsOnlyWhenNoObjectLives) {
    const std::string path = RealPath(ServerPath());
    {
        // The object lives just in this block. The first CoFreeUnusedLibraries runs while it is
        // alive and must keep the library; the one after the block may unload it.
        ITestThingPtr thing;
        ASSERT_EQ(thing.CreateInstance(CLSID_TestThing), S_OK);
        CoFreeUnusedLibraries();
        EXPECT_TRUE(plat::com::IsServerLoaded(path));
        // RTLD_NOLOAD gives a handle just when the library is already in the process. It still
        // adds a reference, which the dlclose below must drop or the library would stay mapped
        // after the unload.
        void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
        ASSERT_NE(h, nullptr);
        auto canUnload = reinterpret_cast<HRESULT (*)()>(dlsym(h, "DllCanUnloadNow"));
        EXPECT_EQ(canUnload(), S_FALSE);
        dlclose(h);
    }
    CoFreeUnusedLibraries();
    EXPECT_FALSE(plat::com::IsServerLoaded(path));
}

TEST_F(Activation, ServerLockKeepsLibrary) {
    const std::string path = RealPath(ServerPath());
    IClassFactoryPtr factory;
    ASSERT_EQ(CoGetClassObject(CLSID_TestThing, CLSCTX_ALL, nullptr, IClassFactory::iid,
                               reinterpret_cast<void**>(&factory)),
              S_OK);
    factory->LockServer(TRUE);
    CoFreeUnusedLibraries();
    EXPECT_TRUE(plat::com::IsServerLoaded(path));
    factory->LockServer(FALSE);
    // The factory's code lives in the library, so the pointer is released while that code is still
    // loaded. Releasing it after the unload would call into unmapped memory.
    factory = nullptr;
    CoFreeUnusedLibraries();
    EXPECT_FALSE(plat::com::IsServerLoaded(path));
}

// A registry that cannot be written: every step fails, and each call reports the code of
// the registry call that failed, not a code of its own.
TEST_F(Activation, RegistrationReportsTheFailingCallsCode) {
    // A regular file stands where a directory is needed, so the path below it cannot be created.
    // Unlike missing permissions, this stops a process running as root too.
    const std::string blocker = registry.UserDir() + "/file";
    std::ofstream(blocker) << "x";
    setenv("QZ_REGISTRY_DIR", (blocker + "/below").c_str(), 1);
    plat::ResetRegistryCache();
    // The two codes are taken from direct registry calls instead of being written as constants, so
    // the checks below hold whichever code the registry gives for this failure.
    const HRESULT writeFails = plat::com::RegSetText("Probe", "", "x");
    const HRESULT removeFails = plat::com::RegRemoveTree("Probe");
    ASSERT_TRUE(FAILED(writeFails));
    ASSERT_TRUE(FAILED(removeFails));
    EXPECT_EQ(CallExport("DllRegisterServer"), writeFails);
    EXPECT_EQ(CallExport("DllUnregisterServer"), removeFails);
    EXPECT_EQ(plat::com::RegisterTypeLibInfo(kTestLib, ServerPath()), writeFails);
    EXPECT_EQ(plat::com::UnRegisterTypeLibInfo(kTestLib), removeFails);
}

TEST_F(Activation, ProcessClassObjectsComeFirst) {
    IClassFactoryPtr factory;
    ASSERT_EQ(CoGetClassObject(CLSID_TestThing, CLSCTX_ALL, nullptr, IClassFactory::iid,
                               reinterpret_cast<void**>(&factory)),
              S_OK);
    // This class id has no registry entry, so creating it can succeed just through the class
    // object registered in the process.
    const CLSID other = plat::com::Guid("{00000000-1111-2222-3333-555555555555}");
    DWORD cookie = 0;
    ASSERT_EQ(CoRegisterClassObject(other, factory, CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE, &cookie), S_OK);
    ITestThingPtr thing;
    EXPECT_EQ(thing.CreateInstance(other), S_OK);
    EXPECT_EQ(CoRevokeClassObject(cookie), S_OK);
    // A cookie is good for one revoke. After it, activation falls back to the registry, which does
    // not know the class.
    EXPECT_EQ(CoRevokeClassObject(cookie), E_INVALIDARG);
    ITestThingPtr again;
    EXPECT_EQ(again.CreateInstance(other), REGDB_E_CLASSNOTREG);
}

}  // namespace
