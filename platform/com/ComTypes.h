// Core COM value types: HRESULT and its codes, GUIDs, OLE strings and the handful of scalar
// typedefs that interface declarations use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/base/Types.h"

typedef int32_t HRESULT;
typedef int32_t SCODE;
// UTF-16 code units are 16 bits on every platform, unlike wchar_t, which is 32 bits on Linux. Code
// that computes byte sizes from sizeof(OLECHAR) relies on this.
typedef char16_t OLECHAR;
typedef OLECHAR* LPOLESTR;
typedef const OLECHAR* LPCOLESTR;
// The same type as LPOLESTR, so the compiler cannot catch a mix-up between a BSTR, freed with
// SysFreeString, and a task-memory string, freed with CoTaskMemFree.
typedef OLECHAR* BSTR;
typedef int16_t VARIANT_BOOL;
typedef uint16_t VARTYPE;
typedef int32_t DISPID;
typedef int32_t MEMBERID;
typedef double DATE;
typedef float FLOAT;
typedef double DOUBLE;

#define OLESTR(s) u##s

// True has all bits set, so it is not equal to 1 or to a C++ true converted to an integer; test
// against VARIANT_FALSE instead.
constexpr VARIANT_BOOL VARIANT_TRUE = -1;
constexpr VARIANT_BOOL VARIANT_FALSE = 0;

// The top bit marks failure and is also the sign bit, so a sign test is enough. S_FALSE (1)
// therefore counts as success, and a comparison with S_OK is stricter than this test.
constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
constexpr bool FAILED(HRESULT hr) { return hr < 0; }
constexpr bool IS_ERROR(HRESULT hr) { return (static_cast<uint32_t>(hr) >> 31) == 1; }
// Example: E_INVALIDARG, 0x80070057, has facility 7 and code 0x57 (87).
constexpr uint32_t HRESULT_FACILITY(HRESULT hr) { return (static_cast<uint32_t>(hr) >> 16) & 0x1fff; }
constexpr uint32_t HRESULT_CODE(HRESULT hr) { return static_cast<uint32_t>(hr) & 0xffff; }
// The parts are combined without masking, so a code above 0xFFFF would spill into the facility
// bits, and sev must be 0 or 1.
constexpr HRESULT MAKE_HRESULT(uint32_t sev, uint32_t fac, uint32_t code) {
    return static_cast<HRESULT>((sev << 31) | (fac << 16) | code);
}
// Zero stays S_OK. Otherwise the low 16 bits are kept under the Win32 facility with the failure
// bit set: 5 becomes 0x80070005, which is E_ACCESSDENIED. Higher bits of err are dropped.
constexpr HRESULT HRESULT_FROM_WIN32(uint32_t err) {
    return err == 0 ? 0 : static_cast<HRESULT>((err & 0xffff) | (7u << 16) | 0x80000000u);
}

constexpr uint32_t FACILITY_ITF = 4;
constexpr uint32_t FACILITY_DISPATCH = 2;
constexpr uint32_t FACILITY_WIN32 = 7;

// Going through uint32_t keeps the bit pattern while making the value negative, which SUCCEEDED
// and FAILED depend on: 0x80004001 becomes -2147467263.
#define QZ_HR(v) static_cast<HRESULT>(static_cast<uint32_t>(v))
constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = QZ_HR(0x80004001);
constexpr HRESULT E_NOINTERFACE = QZ_HR(0x80004002);
constexpr HRESULT E_POINTER = QZ_HR(0x80004003);
constexpr HRESULT E_ABORT = QZ_HR(0x80004004);
constexpr HRESULT E_FAIL = QZ_HR(0x80004005);
constexpr HRESULT E_UNEXPECTED = QZ_HR(0x8000FFFF);
constexpr HRESULT E_ACCESSDENIED = QZ_HR(0x80070005);
constexpr HRESULT E_HANDLE = QZ_HR(0x80070006);
constexpr HRESULT E_OUTOFMEMORY = QZ_HR(0x8007000E);
constexpr HRESULT E_INVALIDARG = QZ_HR(0x80070057);
constexpr HRESULT CLASS_E_NOAGGREGATION = QZ_HR(0x80040110);
constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = QZ_HR(0x80040111);
constexpr HRESULT REGDB_E_READREGDB = QZ_HR(0x80040150);
constexpr HRESULT REGDB_E_WRITEREGDB = QZ_HR(0x80040151);
constexpr HRESULT REGDB_E_CLASSNOTREG = QZ_HR(0x80040154);
constexpr HRESULT REGDB_E_IIDNOTREG = QZ_HR(0x80040155);
constexpr HRESULT SELFREG_E_TYPELIB = QZ_HR(0x80040200);
constexpr HRESULT SELFREG_E_CLASS = QZ_HR(0x80040201);
constexpr HRESULT CO_E_NOTINITIALIZED = QZ_HR(0x800401F0);
constexpr HRESULT CO_E_CLASSSTRING = QZ_HR(0x800401F3);
constexpr HRESULT CO_E_DLLNOTFOUND = QZ_HR(0x800401F8);
constexpr HRESULT CO_E_ERRORINDLL = QZ_HR(0x800401F9);
constexpr HRESULT CO_E_OBJNOTCONNECTED = QZ_HR(0x800401FD);
constexpr HRESULT RPC_E_CANTCALLOUT_INEXTERNALCALL = QZ_HR(0x80010005);
constexpr HRESULT DISP_E_UNKNOWNINTERFACE = QZ_HR(0x80020001);
constexpr HRESULT DISP_E_MEMBERNOTFOUND = QZ_HR(0x80020003);
constexpr HRESULT DISP_E_PARAMNOTFOUND = QZ_HR(0x80020004);
constexpr HRESULT DISP_E_TYPEMISMATCH = QZ_HR(0x80020005);
constexpr HRESULT DISP_E_UNKNOWNNAME = QZ_HR(0x80020006);
constexpr HRESULT DISP_E_NONAMEDARGS = QZ_HR(0x80020007);
constexpr HRESULT DISP_E_BADVARTYPE = QZ_HR(0x80020008);
constexpr HRESULT DISP_E_EXCEPTION = QZ_HR(0x80020009);
constexpr HRESULT DISP_E_OVERFLOW = QZ_HR(0x8002000A);
constexpr HRESULT DISP_E_BADINDEX = QZ_HR(0x8002000B);
constexpr HRESULT DISP_E_ARRAYISLOCKED = QZ_HR(0x8002000D);
constexpr HRESULT DISP_E_BADPARAMCOUNT = QZ_HR(0x8002000E);
constexpr HRESULT DISP_E_PARAMNOTOPTIONAL = QZ_HR(0x8002000F);
constexpr HRESULT TYPE_E_ELEMENTNOTFOUND = QZ_HR(0x8002802B);
constexpr HRESULT TYPE_E_LIBNOTREGISTERED = QZ_HR(0x8002801D);
constexpr HRESULT TYPE_E_CANTLOADLIBRARY = QZ_HR(0x80029C4A);
constexpr HRESULT TYPE_E_REGISTRYACCESS = QZ_HR(0x8002801C);
#undef QZ_HR

// Text for an HRESULT, e.g. "0x80004005 (E_FAIL)"; used by messages and traces.
namespace plat::com {
std::string HResultText(HRESULT hr);
// Registers a name for a code so that HResultText can name it (FDT codes register themselves).
void RegisterHResultName(HRESULT hr, const char* name);
}  // namespace plat::com

// ---------------------------------------------------------------------------------------------
// GUIDs

struct GUID {
    // The first three fields are numbers in host byte order, while Data4 is a plain byte sequence.
    // Copying the 16 bytes raw on a little-endian machine therefore does not give them in the
    // order of the text form.
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
};
// Aliases of one struct, so an IID can be passed where a CLSID is expected; StringFromIID and
// IIDFromString rely on that. Overloads cannot tell them apart.
typedef GUID IID;
typedef GUID CLSID;
typedef const GUID& REFGUID;
typedef const IID& REFIID;
typedef const CLSID& REFCLSID;

constexpr bool operator==(const GUID& a, const GUID& b) {
    if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
    for (int i = 0; i < 8; ++i)
        if (a.Data4[i] != b.Data4[i]) return false;
    return true;
}
constexpr bool operator!=(const GUID& a, const GUID& b) { return !(a == b); }
inline bool IsEqualGUID(REFGUID a, REFGUID b) { return a == b; }
inline bool IsEqualIID(REFIID a, REFIID b) { return a == b; }
inline bool IsEqualCLSID(REFCLSID a, REFCLSID b) { return a == b; }

constexpr GUID GUID_NULL = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};

namespace plat::com {

// Returns 0 to 15, or -1 for any other character, which ParseGuid uses to reject stray characters
// and misplaced hyphens.
constexpr int HexDigit(char c) {
    return (c >= '0' && c <= '9')   ? c - '0'
           : (c >= 'a' && c <= 'f') ? c - 'a' + 10
           : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                    : -1;
}

// Parses "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (braces optional); false on any other form.
constexpr bool ParseGuid(std::string_view s, GUID& g) {
    // Braces must come as a pair: 38 characters are cut to the inner 36, and 37 fail the length
    // test below.
    if (s.size() == 38) {
        if (s.front() != '{' || s.back() != '}') return false;
        s = s.substr(1, 36);
    }
    // The length is tested first, so the fixed hyphen positions are in range.
    if (s.size() != 36 || s[8] != '-' || s[13] != '-' || s[18] != '-' || s[23] != '-') return false;
    uint8_t b[16] = {};
    int n = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        if (i == 8 || i == 13 || i == 18 || i == 23) continue;
        const int hi = HexDigit(s[i]);
        // The groups have 8, 4, 4, 4 and 12 digits, all even, so a pair starting at i neither
        // crosses a hyphen nor runs past the end.
        const int lo = HexDigit(s[i + 1]);
        if (hi < 0 || lo < 0) return false;
        b[n++] = static_cast<uint8_t>(hi * 16 + lo);
        ++i;
    }
    // Bytes are joined most significant first, as written: text starting 12345678 gives Data1 =
    // 0x12345678 on any host. g is first written here, so a failed parse leaves it unchanged.
    g.Data1 = (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | b[3];
    g.Data2 = static_cast<uint16_t>((b[4] << 8) | b[5]);
    g.Data3 = static_cast<uint16_t>((b[6] << 8) | b[7]);
    for (int i = 0; i < 8; ++i) g.Data4[i] = b[8 + i];
    return true;
}

// A GUID from its text at compile time; a malformed text does not compile.
consteval GUID Guid(const char* text) {
    GUID g{};
    std::string_view s(text);
    // A throw cannot be evaluated in a constant expression, and that is what turns bad text into a
    // compile error.
    if (!ParseGuid(s, g)) throw "malformed GUID literal";
    return g;
}

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" in upper case, the registry form.
std::string GuidToString(const GUID& g);

}  // namespace plat::com

// Win32-named GUID text conversions (UTF-16 texts).
int StringFromGUID2(REFGUID rguid, LPOLESTR lpsz, int cchMax);
HRESULT StringFromCLSID(REFCLSID rclsid, LPOLESTR* lplpsz);  // CoTaskMemFree the result
HRESULT StringFromIID(REFIID riid, LPOLESTR* lplpsz);
HRESULT CLSIDFromString(LPCOLESTR lpsz, CLSID* pclsid);
// Like CLSIDFromString, but malformed text gives E_INVALIDARG instead of CO_E_CLASSSTRING.
HRESULT IIDFromString(LPCOLESTR lpsz, IID* piid);

// Blocks from these functions must be released with CoTaskMemFree, not with delete or
// SysFreeString.
void* CoTaskMemAlloc(size_t cb);
void* CoTaskMemRealloc(void* pv, size_t cb);
void CoTaskMemFree(void* pv);
