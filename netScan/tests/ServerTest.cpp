// libNetScan.so as an in-process server: its registration, activation by ProgID, calls by name
// through IDispatch (the [in, out] string written back into the caller's variable) and
// unloading after the last release.
#include <dlfcn.h>

#include "netScan/tests/ScanFixture.h"
#include "platform/com/Activation.h"
#include "platform/com/Registration.h"
#include "testing/platform/TempRegistry.h"

namespace netscan::testing {
namespace {

// An unset variable becomes an empty string, because building a std::string from a null pointer is
// undefined. SetUp turns that empty path into a clear failure.
std::string ServerPath() {
    const char* p = std::getenv("QZ_NETSCAN");
    return p ? p : "";
}

// Loads the library just for one parameterless export and reports a load failure and a missing
// export with different codes, so a failed assertion shows which step broke. RTLD_NOW makes an
// unresolved symbol fail here in dlopen instead of later, in the middle of a call.
HRESULT CallExport(const char* name) {
    void* h = dlopen(ServerPath().c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!h) return CO_E_DLLNOTFOUND;
    auto fn = reinterpret_cast<HRESULT (*)()>(dlsym(h, name));
    const HRESULT hr = fn ? fn() : CO_E_ERRORINDLL;
    // Gives back only the reference taken above; a library that something else still holds stays
    // mapped.
    dlclose(h);
    return hr;
}

// Each test starts with a registered server. The registry member is constructed before SetUp
// registers anything and destroyed only after TearDown, so it spans the whole registration.
class Server : public ScanFixture {
protected:
    void SetUp() override {
        ASSERT_FALSE(ServerPath().empty()) << "QZ_NETSCAN is not set";
        ASSERT_EQ(CallExport("DllRegisterServer"), S_OK);
        plat::com::ResetTypeLibCache();
    }
    // Runs even when an assertion in SetUp has failed, so nothing here may rely on the server
    // having been registered.
    void TearDown() override {
        CoFreeUnusedLibraries();
        plat::com::ResetTypeLibCache();
    }
    // Reads one registry value. The check is an EXPECT because ASSERT needs a function returning
    // void; a missing value is reported with its key, and the remaining comparisons still run.
    std::string Text(const std::string& key, const std::string& name = "") {
        std::string v;
        EXPECT_EQ(plat::com::RegGetText(key, name, v), S_OK) << key << " " << name;
        return v;
    }

    qz::testing::TempRegistry registry;
};

TEST_F(Server, RegistersTheClassItsProgIdsAndTheTypeLibrary) {
    const std::string clsid = plat::com::GuidToString(CLSID_CoboxScan);
    const std::string libid = plat::com::GuidToString(LIBID_NETSCANLib);
    const std::string key = "CLSID\\" + clsid;
    char real[4096];
    // The registered path is compared in its resolved form, without symbolic links. If realpath
    // fails, the path as given is the expectation.
    const std::string path = realpath(ServerPath().c_str(), real) ? real : ServerPath();
    EXPECT_EQ(Text("NetScan.CoboxScan.1"), "CoboxScan Class");
    EXPECT_EQ(Text("NetScan.CoboxScan.1\\CLSID"), clsid);
    EXPECT_EQ(Text("NetScan.CoboxScan"), "CoboxScan Class");
    EXPECT_EQ(Text("NetScan.CoboxScan\\CLSID"), clsid);
    EXPECT_EQ(Text("NetScan.CoboxScan\\CurVer"), "NetScan.CoboxScan.1");
    EXPECT_EQ(Text(key), "CoboxScan Class");
    EXPECT_EQ(Text(key + "\\InprocServer32"), path);
    EXPECT_EQ(Text(key + "\\InprocServer32", "ThreadingModel"), "Apartment");
    EXPECT_EQ(Text(key + "\\ProgID"), "NetScan.CoboxScan.1");
    EXPECT_EQ(Text(key + "\\VersionIndependentProgID"), "NetScan.CoboxScan");
    EXPECT_EQ(Text(key + "\\TypeLib"), libid);
    // A count of zero does not show that the key exists, so the key is also opened below.
    EXPECT_EQ(plat::com::RegSubKeyCount(key + "\\Programmable"), 0u);
    HKEY programmable = nullptr;
    EXPECT_EQ(RegOpenKeyEx(HKEY_CLASSES_ROOT, (key + "\\Programmable").c_str(), 0, KEY_READ, &programmable), ERROR_SUCCESS);
    RegCloseKey(programmable);
    EXPECT_EQ(Text("TypeLib\\" + libid + "\\1.0"), "NetScan 1.0 Typbibliothek");
    EXPECT_EQ(Text("Interface\\" + plat::com::GuidToString(ICoboxScan::iid)), "ICoboxScan");

    // The checks below mean something only after a successful unregistration, hence the ASSERT.
    // The last one counts the subkeys of the whole TypeLib branch, so it also relies on no other
    // type library being registered there.
    ASSERT_EQ(CallExport("DllUnregisterServer"), S_OK);
    CLSID found;
    EXPECT_EQ(plat::com::ClsidFromProgId("NetScan.CoboxScan", found), REGDB_E_CLASSNOTREG);
    EXPECT_EQ(plat::com::RegSubKeyCount("TypeLib"), 0u);
}

// One object serves all the calls, and result is reused from call to call, so it has to be cleared
// after any call that leaves owned memory in it.
TEST_F(Server, CallsByNameWriteTheStringBack) {
    IDispatch* disp = nullptr;
    // An ASSERT, since disp is dereferenced from here on.
    ASSERT_EQ(plat::com::CreateInstanceByProgId("NetScan.CoboxScan", IDispatch::iid, reinterpret_cast<void**>(&disp)),
              S_OK);
    EXPECT_TRUE(plat::com::IsServerLoaded(ServerPath()));

    // The names in dispatch-id order.
    const char16_t* names[] = {u"GetCbxScanData", u"GetNetworkInterfaces", u"CbxScanDevices", u"CbxSendConfigData",
                               u"CbxSend8X11DefaultConfigData", u"CbxTCPConnect", u"CbxTCPDisconnect",
                               u"CbxModbusTCPTransaction", u"CbxSendModbusTCPData", u"CbxModbusTCPTransactionArray",
                               u"CbxReadMBDeviceIdent", u"GetCbxScanDataArray", u"CbxScanDevicesArray",
                               u"CbxSendConfigDataArray", u"CbxSendModbusTCPDataArray"};
    // The counter starts at 1 and advances with each comparison, which ties the names to the ids 1
    // to 15. The Invoke calls below use these ids as plain numbers: 2, 11, 3 and 12.
    for (DISPID expected = 1; const char16_t* name : names) {
        // GetIDsOfNames takes non-const string pointers, hence the cast.
        LPOLESTR n = const_cast<LPOLESTR>(name);
        DISPID id = 0;
        EXPECT_EQ(disp->GetIDsOfNames(GUID_NULL, &n, 1, LOCALE_USER_DEFAULT, &id), S_OK);
        EXPECT_EQ(id, expected++);
    }

    // GetNetworkInterfaces(bstrData [in, out]) with the seam's entry: the text comes back in
    // the caller's string, the result as a 16-bit number.
    BSTR text = SysAllocString(u"old");
    VARIANT arg;
    VariantInit(&arg);
    arg.vt = VT_BYREF | VT_BSTR;
    // The variant carries the address of the variable, not the string, so the server can put
    // another string in its place. After the call text may be a different pointer, and that one is
    // read and freed.
    arg.pbstrVal = &text;
    DISPPARAMS params{&arg, nullptr, 1, 0};
    VARIANT result;
    VariantInit(&result);
    EXPECT_EQ(disp->Invoke(2, GUID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, &result, nullptr, nullptr), S_OK);
    EXPECT_EQ(result.vt, VT_I2);
    EXPECT_EQ(result.iVal, 1);
    EXPECT_EQ(TextOf(text), "127.0.0.1;127.255.255.255;255.0.0.0;3;\n\r");
    SysFreeString(text);

    // CbxTCPDisconnect(RefID) and CbxReadMBDeviceIdent(RefID, code, object) with 16-bit numbers:
    // without a connection the identification is one element holding 0.
    VARIANT args[3];
    for (VARIANT& v : args) {
        VariantInit(&v);
        v.vt = VT_I2;
    }
    args[2].iVal = 5;  // RefID (arguments come in reverse order)
    args[1].iVal = 1;
    args[0].iVal = 0;
    DISPPARAMS identParams{args, nullptr, 3, 0};
    // result needs no clearing before this call, because the 16-bit number it still holds owns no
    // memory. Afterwards it owns the returned array, which VariantClear frees.
    EXPECT_EQ(disp->Invoke(11, GUID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &identParams, &result, nullptr, nullptr),
              S_OK);
    EXPECT_EQ(result.vt, VT_ARRAY | VT_UI1);
    EXPECT_EQ(BytesOf(result.parray), Bytes{0});
    VariantClear(&result);

    // A refused scan reaches the caller as its HRESULT.
    VARIANT scanArgs[3];
    for (VARIANT& v : scanArgs) VariantInit(&v);
    BSTR list = SysAllocString(u"kept");
    scanArgs[2].vt = VT_I4;
    // Index 2 of three reversed arguments is the first parameter, so 0xFD (253) arrives there and
    // the string, at index 0, arrives last.
    scanArgs[2].lVal = 0xFD;
    scanArgs[1].vt = VT_I4;
    scanArgs[0].vt = VT_BYREF | VT_BSTR;
    scanArgs[0].pbstrVal = &list;
    DISPPARAMS scanParams{scanArgs, nullptr, 3, 0};
    EXPECT_EQ(disp->Invoke(3, GUID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &scanParams, &result, nullptr, nullptr),
              E_INVALIDARG);
    // A refused call must leave the [in, out] string as it was.
    EXPECT_EQ(TextOf(list), "kept");
    SysFreeString(list);

    // GetCbxScanDataArray with the caller's array passed by value: the scanner replaces its copy,
    // the caller's array stays whole (and is the caller's to free).
    SAFEARRAY* mine = MakeArray({1, 2, 3});
    VARIANT byValue;
    VariantInit(&byValue);
    byValue.vt = VT_ARRAY | VT_UI1;
    // From here byValue owns the array; it is freed once, by the VariantClear below, and never
    // through mine.
    byValue.parray = mine;
    DISPPARAMS arrayParams{&byValue, nullptr, 1, 0};
    EXPECT_EQ(disp->Invoke(12, GUID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &arrayParams, &result, nullptr,
                           nullptr),
              S_OK);
    EXPECT_EQ(result.vt, VT_I2);
    EXPECT_EQ(result.iVal, 0);
    EXPECT_EQ(BytesOf(byValue.parray), (Bytes{1, 2, 3}));
    VariantClear(&byValue);

    // The order matters: CoFreeUnusedLibraries unloads only servers without living objects, so the
    // last reference has to go first.
    disp->Release();
    CoFreeUnusedLibraries();
    EXPECT_FALSE(plat::com::IsServerLoaded(ServerPath())) << "unloaded after the last release";
}

}  // namespace
}  // namespace netscan::testing
