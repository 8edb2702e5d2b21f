/*
 * Strings, variants and one-dimensional arrays of OLE Automation, built on malloc and free. A BSTR
 * points just past a hidden byte count, so the allocating, measuring and freeing functions must
 * all agree on that prefix. The three kinds of value own each other: clearing or copying a VARIANT
 * goes through the BSTR and SAFEARRAY functions, and array elements may be BSTRs, interface
 * pointers or VARIANTs that are released or duplicated one by one. Conversions first make an
 * owned, dereferenced copy of the source, read it into a common number form and then range-check
 * it into the target type. String and array allocations also consult one shared countdown, with
 * which tests provoke out-of-memory results.
 */
#include "platform/com/OleAuto.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "platform/base/CodePage.h"
#include "platform/com/Unknown.h"
#include "platform/base/NumberText.h"

// ---------------------------------------------------------------------------------------------
// Allocation failures for tests

namespace plat::com {
namespace {
// Allocations that may still succeed before they start to fail; a negative value turns the
// failures off.
std::atomic<int> g_failAfter{-1};
}

void SetAllocationFailure(int failAfter) { g_failAfter = failAfter; }

// Takes one step off the countdown. Set to 2, two calls return false (2 to 1, 1 to 0), then every
// call returns true until SetAllocationFailure sets another value, because zero is never
// decremented.
bool AllocationShouldFail() {
    int n = g_failAfter.load();
    while (n >= 0) {
        if (n == 0) return true;
        // A failed exchange reloads n, so the loop tests the current value again and two threads
        // cannot use up the same step.
        if (g_failAfter.compare_exchange_weak(n, n - 1)) return false;
    }
    return false;
}
}  // namespace plat::com

// ---------------------------------------------------------------------------------------------
// BSTR

namespace {
// The byte count sits directly before the first character; SysFreeString steps back by the same
// amount to reach the pointer that malloc returned.
constexpr size_t kPrefix = sizeof(uint32_t);

// Common end of all BSTR allocations. A null src gives a zero-filled string of the wanted length;
// null is returned when the size is refused or memory runs out.
BSTR AllocBytes(const void* src, size_t bytes) {
    // The limit keeps the count within the 32-bit prefix and is tested first, so an oversized
    // request does not use up a step of the test countdown.
    if (bytes > 0x7ffffff0u || plat::com::AllocationShouldFail()) return nullptr;
    // Room for the length, the text and a NUL character (two bytes), padded so that a
    // byte-length string still ends in a full NUL character.
    auto* block = static_cast<uint8_t*>(std::malloc(kPrefix + bytes + sizeof(OLECHAR) + 1));
    if (!block) return nullptr;
    const uint32_t len = static_cast<uint32_t>(bytes);
    std::memcpy(block, &len, kPrefix);
    if (src) std::memcpy(block + kPrefix, src, bytes);
    else std::memset(block + kPrefix, 0, bytes);
    // Three zero bytes: with 3 bytes of text they fill offsets 3 to 5, so the character at offsets
    // 4 and 5 is a whole NUL although the text ends in mid-character.
    std::memset(block + kPrefix + bytes, 0, sizeof(OLECHAR) + 1);
    return reinterpret_cast<BSTR>(block + kPrefix);
}

// Needs a non-null BSTR that came from AllocBytes; the callers test for null.
uint32_t ByteLen(BSTR b) {
    uint32_t len;
    std::memcpy(&len, reinterpret_cast<uint8_t*>(b) - kPrefix, kPrefix);
    return len;
}
}  // namespace

BSTR SysAllocString(const OLECHAR* psz) {
    if (!psz) return nullptr;
    size_t n = 0;
    while (psz[n]) ++n;
    return AllocBytes(psz, n * sizeof(OLECHAR));
}

// Copies exactly cch characters, embedded NULs included, so pch must have that many unless it is
// null. Widening to size_t before multiplying keeps a huge cch from wrapping to a small size.
BSTR SysAllocStringLen(const OLECHAR* pch, UINT cch) { return AllocBytes(pch, size_t(cch) * sizeof(OLECHAR)); }

// The bytes are stored as they are, without conversion to wide characters; the copy functions
// below use this to keep odd byte lengths and embedded NULs.
BSTR SysAllocStringByteLen(const char* psz, UINT len) { return AllocBytes(psz, len); }

INT SysReAllocStringLen(BSTR* pbstr, const OLECHAR* psz, UINT cch) {
    if (!pbstr) return FALSE;
    // The new string is made before the old one is freed, so psz may point into *pbstr, and on
    // failure the old string stays valid.
    BSTR fresh = SysAllocStringLen(psz, cch);
    if (!fresh) return FALSE;
    SysFreeString(*pbstr);
    *pbstr = fresh;
    return TRUE;
}

// A null psz counts as success and leaves a null BSTR, unlike SysReAllocStringLen, where null text
// asks for a zero-filled string.
INT SysReAllocString(BSTR* pbstr, const OLECHAR* psz) {
    if (!pbstr) return FALSE;
    if (!psz) {
        SysFreeString(*pbstr);
        *pbstr = nullptr;
        return TRUE;
    }
    size_t n = 0;
    while (psz[n]) ++n;
    return SysReAllocStringLen(pbstr, psz, static_cast<UINT>(n));
}

void SysFreeString(BSTR bstr) {
    if (bstr) std::free(reinterpret_cast<uint8_t*>(bstr) - kPrefix);
}

// Whole characters only: a string of 5 bytes has length 2. Null and empty strings both give 0.
UINT SysStringLen(BSTR bstr) { return bstr ? ByteLen(bstr) / sizeof(OLECHAR) : 0; }
UINT SysStringByteLen(BSTR bstr) { return bstr ? ByteLen(bstr) : 0; }

namespace plat::com {

// Empty text gives an allocated BSTR of length 0, so a null result means that the allocation
// failed.
BSTR BstrFromUtf8(std::string_view utf8) {
    const std::u16string w = plat::Utf16FromUtf8(utf8);
    return SysAllocStringLen(w.data(), static_cast<UINT>(w.size()));
}

// Goes by the stored length rather than the first NUL; a null BSTR gives an empty string.
std::string Utf8FromBstr(BSTR bstr) {
    if (!bstr) return {};
    return plat::Utf8FromUtf16(std::u16string_view(bstr, SysStringLen(bstr)));
}

// Length up to the first NUL, which is shorter than SysStringLen when the string has an embedded
// one; the scan stays within the stored length.
UINT BstrTextLen(BSTR bstr) {
    const UINT n = SysStringLen(bstr);
    for (UINT i = 0; i < n; ++i)
        if (bstr[i] == 0) return i;
    return n;
}

}  // namespace plat::com

// ---------------------------------------------------------------------------------------------
// VARIANT

namespace {

// The types a VARIANT may hold directly. VT_VARIANT is absent because it is valid only as an array
// element or by reference, which IsValidVt adds.
bool IsValidScalar(VARTYPE vt) {
    switch (vt) {
        case VT_EMPTY:
        case VT_NULL:
        case VT_I2:
        case VT_I4:
        case VT_R4:
        case VT_R8:
        case VT_CY:
        case VT_DATE:
        case VT_BSTR:
        case VT_DISPATCH:
        case VT_ERROR:
        case VT_BOOL:
        case VT_UNKNOWN:
        case VT_I1:
        case VT_UI1:
        case VT_UI2:
        case VT_UI4:
        case VT_I8:
        case VT_UI8:
        case VT_INT:
        case VT_UINT:
            return true;
        default:
            return false;
    }
}

bool IsValidVt(VARTYPE vt) {
    // An array by reference passes whatever its element type; an array held directly needs a known
    // scalar or VT_VARIANT as its element.
    if (vt & VT_ARRAY) return (vt & VT_BYREF) || IsValidScalar(vt & VT_TYPEMASK) || (vt & VT_TYPEMASK) == VT_VARIANT;
    if (vt & VT_BYREF) return IsValidScalar(vt & VT_TYPEMASK) || (vt & VT_TYPEMASK) == VT_VARIANT;
    return IsValidScalar(vt);
}

}  // namespace

void VariantInit(VARIANTARG* pvarg) {
    if (!pvarg) return;
    std::memset(pvarg, 0, sizeof *pvarg);
    pvarg->vt = VT_EMPTY;
}

// Releases what the variant owns and leaves it VT_EMPTY. The type must be valid beforehand, so
// uninitialized memory has to go through VariantInit first.
HRESULT VariantClear(VARIANTARG* pvarg) {
    if (!pvarg) return E_INVALIDARG;
    const VARTYPE vt = pvarg->vt;
    if (!IsValidVt(vt)) return DISP_E_BADVARTYPE;
    // A by-reference variant only borrows its target, so just the reference is dropped.
    if (!(vt & VT_BYREF)) {
        if (vt & VT_ARRAY) {
            // A locked array stops the clear here, with the variant still holding it.
            HRESULT hr = SafeArrayDestroy(pvarg->parray);
            if (FAILED(hr)) return hr;
        } else if (vt == VT_BSTR) {
            SysFreeString(pvarg->bstrVal);
        } else if (vt == VT_DISPATCH || vt == VT_UNKNOWN) {
            // Serves VT_DISPATCH too: the pointers share the union's storage and IDispatch derives
            // from IUnknown.
            if (pvarg->punkVal) pvarg->punkVal->Release();
        }
    }
    std::memset(pvarg, 0, sizeof *pvarg);
    pvarg->vt = VT_EMPTY;
    return S_OK;
}

HRESULT VariantCopy(VARIANTARG* pvargDest, const VARIANTARG* pvargSrc) {
    if (!pvargDest || !pvargSrc) return E_INVALIDARG;
    if (!IsValidVt(pvargSrc->vt)) return DISP_E_BADVARTYPE;
    // Must come before the clear, which would otherwise destroy the value about to be copied.
    if (pvargDest == pvargSrc) return S_OK;
    HRESULT hr = VariantClear(pvargDest);
    if (FAILED(hr)) return hr;
    // A bitwise copy that still shares the source's pointers; the branches below replace or AddRef
    // those that are owned. A failure in them returns before the destination is written, leaving
    // it VT_EMPTY. By-reference values keep pointing at the same target.
    VARIANT tmp = *pvargSrc;
    const VARTYPE vt = pvargSrc->vt;
    if (!(vt & VT_BYREF)) {
        if (vt & VT_ARRAY) {
            hr = SafeArrayCopy(pvargSrc->parray, &tmp.parray);
            if (FAILED(hr)) return hr;
        } else if (vt == VT_BSTR) {
            if (pvargSrc->bstrVal) {
                tmp.bstrVal = SysAllocStringByteLen(reinterpret_cast<const char*>(pvargSrc->bstrVal),
                                                    SysStringByteLen(pvargSrc->bstrVal));
                if (!tmp.bstrVal) return E_OUTOFMEMORY;
            }
        } else if (vt == VT_DISPATCH || vt == VT_UNKNOWN) {
            if (tmp.punkVal) tmp.punkVal->AddRef();
        }
    }
    *pvargDest = tmp;
    return S_OK;
}

// Like VariantCopy, but follows a reference, so the destination gets a value of its own instead of
// a pointer into the caller's storage.
HRESULT VariantCopyInd(VARIANT* pvarDest, const VARIANTARG* pvargSrc) {
    if (!pvarDest || !pvargSrc) return E_INVALIDARG;
    if (!(pvargSrc->vt & VT_BYREF)) return VariantCopy(pvarDest, pvargSrc);
    const VARTYPE base = pvargSrc->vt & ~VT_BYREF;
    // A reference to a VARIANT may itself lead to a by-reference value, hence the recursion.
    if (base == VT_VARIANT) return VariantCopyInd(pvarDest, pvargSrc->pvarVal);
    // Borrows the referenced value without owning it; VariantCopy makes the real duplicate, so
    // this one must not be cleared.
    VARIANT direct;
    VariantInit(&direct);
    direct.vt = base;
    if (base & VT_ARRAY) direct.parray = *pvargSrc->pparray;
    else switch (base) {
            case VT_BSTR: direct.bstrVal = *pvargSrc->pbstrVal; break;
            case VT_DISPATCH:
            case VT_UNKNOWN: direct.punkVal = *pvargSrc->ppunkVal; break;
            case VT_I2:
            // Types of equal width share a case because only the bits are moved; direct.vt says
            // how to read them.
            case VT_BOOL: direct.iVal = *pvargSrc->piVal; break;
            case VT_UI1:
            case VT_I1: direct.bVal = *pvargSrc->pbVal; break;
            case VT_R8:
            case VT_DATE: direct.dblVal = *static_cast<double*>(pvargSrc->byref); break;
            case VT_I8:
            case VT_UI8: direct.llVal = *static_cast<LONGLONG*>(pvargSrc->byref); break;
            default: direct.lVal = *pvargSrc->plVal; break;
        }
    return VariantCopy(pvarDest, &direct);
}

namespace {

// A scalar value in a common form for conversions.
struct Num {
    // Tells which field counts: f when isFloat is set, otherwise u when isUnsigned is set,
    // otherwise i.
    bool isFloat = false;
    long double f = 0;
    long long i = 0;
    unsigned long long u = 0;
    bool isUnsigned = false;
};

// Returns false for types without a numeric reading here, such as VT_NULL, strings and interface
// pointers. VT_EMPTY reads as 0.
bool ReadNumber(const VARIANT& v, Num& n) {
    switch (v.vt) {
        case VT_EMPTY: n.i = 0; return true;
        case VT_I1: n.i = v.cVal; return true;
        case VT_UI1: n.i = v.bVal; return true;
        case VT_I2: n.i = v.iVal; return true;
        // VARIANT_TRUE is -1, so a true value reads as -1, not 1.
        case VT_BOOL: n.i = v.boolVal; return true;
        case VT_UI2: n.i = v.uiVal; return true;
        case VT_I4:
        case VT_INT: n.i = v.lVal; return true;
        case VT_ERROR: n.i = v.scode; return true;
        case VT_UI4:
        case VT_UINT: n.i = v.ulVal; return true;
        case VT_I8: n.i = v.llVal; return true;
        case VT_UI8:
            // Kept apart from the signed types because values from 2^63 upwards do not fit in i.
            n.u = v.ullVal;
            n.isUnsigned = true;
            return true;
        case VT_R4:
            n.isFloat = true;
            n.f = v.fltVal;
            return true;
        case VT_R8:
        case VT_DATE:
            n.isFloat = true;
            n.f = v.dblVal;
            return true;
        default: return false;
    }
}

// Reads a whole string as a number, ignoring spaces and tabs around it; text left over after the
// number makes it fail.
bool ParseNumber(BSTR b, Num& n) {
    std::string s = plat::com::Utf8FromBstr(b);
    size_t a = s.find_first_not_of(" \t");
    size_t e = s.find_last_not_of(" \t");
    if (a == std::string::npos) return false;
    s = s.substr(a, e - a + 1);
    if (s == "True" || s == "true" || s == "TRUE") {
        // The same value that ReadNumber gives for VARIANT_TRUE.
        n.i = -1;
        return true;
    }
    if (s == "False" || s == "false" || s == "FALSE") {
        n.i = 0;
        return true;
    }
    errno = 0;
    char* end = nullptr;
    // The integer parse goes first so that 64-bit values keep all their digits. "1.5" stops at the
    // point, and "9223372036854775808" sets ERANGE; both then go on to the floating-point parse.
    long long v = std::strtoll(s.c_str(), &end, 10);
    if (*end == 0 && errno == 0) {
        n.i = v;
        return true;
    }
    errno = 0;
    long double d = plat::ParseLongDouble(s.c_str(), &end);
    if (*end == 0 && errno == 0 && std::isfinite(d)) {
        n.isFloat = true;
        n.f = d;
        return true;
    }
    return false;
}

template <class T>
HRESULT Fit(const Num& n, T& out) {
    if (n.isFloat) {
        // Rounds before the range check, in the current rounding mode; with the default, ties go
        // to the even neighbour. For an unsigned byte 2.5 gives 2 and 255.4 gives 255, while 255.5
        // becomes 256 and overflows.
        const long double r = std::nearbyint(n.f);
        // NaN and the infinities fit no integer: refused as any value out of range.
        if (!std::isfinite(r) || r < static_cast<long double>(std::numeric_limits<T>::lowest()) ||
            r > static_cast<long double>(std::numeric_limits<T>::max()))
            return DISP_E_OVERFLOW;
        out = static_cast<T>(r);
        return S_OK;
    }
    if (n.isUnsigned) {
        if (n.u > static_cast<unsigned long long>(std::numeric_limits<T>::max())) return DISP_E_OVERFLOW;
        out = static_cast<T>(n.u);
        return S_OK;
    }
    // The upper bound is compared as unsigned so that it also works for a 64-bit unsigned T, and
    // only for positive i, since a negative one would turn into a huge value. Thus -1 fits a
    // 16-bit signed target but is refused for every unsigned one.
    if (n.i < static_cast<long long>(std::numeric_limits<T>::lowest()) ||
        (n.i > 0 && static_cast<unsigned long long>(n.i) > static_cast<unsigned long long>(std::numeric_limits<T>::max())))
        return DISP_E_OVERFLOW;
    out = static_cast<T>(n.i);
    return S_OK;
}

std::string NumberText(const VARIANT& v) {
    char buf[64];
    switch (v.vt) {
        // These are spellings that ParseNumber accepts, so the text converts back to a boolean.
        case VT_BOOL: return v.boolVal ? "True" : "False";
        case VT_R4: return plat::FormatDouble("%.7g", static_cast<double>(v.fltVal));
        case VT_R8:
        case VT_DATE: return plat::FormatDouble("%.15g", v.dblVal);
        case VT_UI8: std::snprintf(buf, sizeof buf, "%llu", static_cast<unsigned long long>(v.ullVal)); return buf;
        default: {
            Num n;
            ReadNumber(v, n);
            std::snprintf(buf, sizeof buf, "%lld", n.i);
            return buf;
        }
    }
}

}  // namespace

// Builds the result in a local variant and touches the destination only on success, so source and
// destination may be the same variant and a failed conversion leaves the destination as it was.
// The flags argument is ignored.
HRESULT VariantChangeType(VARIANTARG* pvargDest, const VARIANTARG* pvarSrc, USHORT, VARTYPE vt) {
    if (!pvargDest || !pvarSrc) return E_INVALIDARG;
    VARIANT src;
    VariantInit(&src);
    // An owned copy with references resolved; after a failure it holds nothing that needs freeing.
    HRESULT hr = VariantCopyInd(&src, pvarSrc);
    if (FAILED(hr)) return hr;

    VARIANT out;
    VariantInit(&out);
    out.vt = vt;
    if (src.vt == vt) {
        // Moves the value: re-initializing src keeps the VariantClear below from freeing what out
        // now owns.
        out = src;
        VariantInit(&src);
    } else if (vt == VT_BSTR) {
        if (src.vt == VT_BSTR || (src.vt & VT_ARRAY) || src.vt == VT_DISPATCH || src.vt == VT_UNKNOWN ||
            src.vt == VT_NULL)
            hr = DISP_E_TYPEMISMATCH;
        else if (src.vt == VT_EMPTY)
            out.bstrVal = SysAllocStringLen(nullptr, 0), hr = out.bstrVal ? S_OK : E_OUTOFMEMORY;
        else {
            // An allocation failure is reported as E_OUTOFMEMORY, with a null string that needs no
            // freeing.
            out.bstrVal = plat::com::BstrFromUtf8(NumberText(src));
            hr = out.bstrVal ? S_OK : E_OUTOFMEMORY;
        }
    } else if (vt == VT_DISPATCH || vt == VT_UNKNOWN) {
        if (src.vt == VT_DISPATCH || src.vt == VT_UNKNOWN) {
            // A null pointer converts to a null pointer of the other type. Otherwise
            // QueryInterface supplies the reference that out owns, and any failure of it is
            // reported as a type mismatch.
            if (!src.punkVal) out.punkVal = nullptr;
            else hr = src.punkVal->QueryInterface(vt == VT_DISPATCH ? IDispatch::iid : IUnknown::iid,
                                                  reinterpret_cast<void**>(&out.punkVal));
            if (FAILED(hr)) hr = DISP_E_TYPEMISMATCH;
        } else {
            hr = DISP_E_TYPEMISMATCH;
        }
    } else {
        Num n;
        bool ok = src.vt == VT_BSTR ? ParseNumber(src.bstrVal, n) : ReadNumber(src, n);
        if (!ok) hr = DISP_E_TYPEMISMATCH;
        else switch (vt) {
                // Reached only when the source could be read as a number; the value is dropped.
                case VT_EMPTY: break;
                case VT_I1: hr = Fit(n, out.cVal); break;
                case VT_UI1: hr = Fit(n, out.bVal); break;
                case VT_I2: hr = Fit(n, out.iVal); break;
                case VT_UI2: hr = Fit(n, out.uiVal); break;
                case VT_I4:
                case VT_INT: hr = Fit(n, out.lVal); break;
                case VT_UI4:
                case VT_UINT: hr = Fit(n, out.ulVal); break;
                case VT_I8: hr = Fit(n, out.llVal); break;
                case VT_UI8: hr = Fit(n, out.ullVal); break;
                case VT_ERROR: hr = Fit(n, out.scode); break;
                // Tests the unrounded value, so 0.4 becomes true although it would round to 0 as
                // an integer.
                case VT_BOOL: out.boolVal = (n.isFloat ? n.f != 0 : (n.isUnsigned ? n.u != 0 : n.i != 0)) ? VARIANT_TRUE : VARIANT_FALSE; break;
                case VT_R4: out.fltVal = static_cast<float>(n.isFloat ? n.f : (n.isUnsigned ? n.u : n.i)); break;
                case VT_R8:
                case VT_DATE: out.dblVal = static_cast<double>(n.isFloat ? n.f : (n.isUnsigned ? n.u : n.i)); break;
                default: hr = DISP_E_TYPEMISMATCH; break;
            }
    }
    VariantClear(&src);
    if (FAILED(hr)) return hr;
    // Safe for a destination that is also the source, because the conversion worked on its own
    // copy.
    VariantClear(pvargDest);
    *pvargDest = out;
    return S_OK;
}

// ---------------------------------------------------------------------------------------------
// SAFEARRAY

namespace {

// Size of one array element; 0 marks a type that cannot be one, and SafeArrayCreate refuses it.
ULONG ElementSize(VARTYPE vt) {
    switch (vt) {
        case VT_I1:
        case VT_UI1: return 1;
        case VT_I2:
        case VT_UI2:
        case VT_BOOL: return 2;
        case VT_I4:
        case VT_UI4:
        case VT_INT:
        case VT_UINT:
        case VT_ERROR:
        case VT_R4: return 4;
        case VT_I8:
        case VT_UI8:
        case VT_R8:
        case VT_DATE:
        case VT_CY: return 8;
        case VT_BSTR: return sizeof(BSTR);
        case VT_DISPATCH:
        case VT_UNKNOWN: return sizeof(IUnknown*);
        case VT_VARIANT: return sizeof(VARIANT);
        default: return 0;
    }
}

// Flags that describe the elements to readers of the descriptor; the functions here choose their
// clean-up by psa->vt instead.
USHORT Features(VARTYPE vt) {
    switch (vt) {
        case VT_BSTR: return FADF_BSTR | FADF_HAVEVARTYPE;
        case VT_DISPATCH: return FADF_DISPATCH | FADF_HAVEVARTYPE;
        case VT_UNKNOWN: return FADF_UNKNOWN | FADF_HAVEVARTYPE;
        case VT_VARIANT: return FADF_VARIANT | FADF_HAVEVARTYPE;
        default: return FADF_HAVEVARTYPE;
    }
}

// Frees what the elements own but leaves the slots unchanged, so the caller must discard or
// overwrite them afterwards. It goes only by pvData and the element count, which lets callers pass
// a shortened or shifted range.
void ReleaseElements(SAFEARRAY* psa) {
    const ULONG n = psa->rgsabound[0].cElements;
    if (!psa->pvData) return;
    for (ULONG i = 0; i < n; ++i) {
        switch (psa->vt) {
            case VT_BSTR: SysFreeString(static_cast<BSTR*>(psa->pvData)[i]); break;
            case VT_DISPATCH:
            case VT_UNKNOWN: {
                IUnknown* p = static_cast<IUnknown**>(psa->pvData)[i];
                if (p) p->Release();
                break;
            }
            case VT_VARIANT: VariantClear(&static_cast<VARIANT*>(psa->pvData)[i]); break;
            default: break;
        }
    }
}

HRESULT ElementAddress(SAFEARRAY* psa, LONG* rgIndices, void** where) {
    if (!psa || !rgIndices) return E_INVALIDARG;
    // Indices count from the lower bound: with bound 1 and 3 elements, 1 to 3 are valid and index
    // 3 gives offset 2. The 64-bit difference cannot overflow for extreme bounds.
    const long long off = static_cast<long long>(rgIndices[0]) - psa->rgsabound[0].lLbound;
    if (off < 0 || off >= static_cast<long long>(psa->rgsabound[0].cElements)) return DISP_E_BADINDEX;
    *where = static_cast<uint8_t*>(psa->pvData) + off * psa->cbElements;
    return S_OK;
}

// Copies one element in the COM way (duplicate, copy or AddRef) from src to dst; dst is raw.
HRESULT CopyElement(VARTYPE vt, ULONG size, const void* src, void* dst) {
    switch (vt) {
        case VT_BSTR: {
            BSTR s = *static_cast<const BSTR*>(src);
            BSTR d = nullptr;
            if (s) {
                d = SysAllocStringByteLen(reinterpret_cast<const char*>(s), SysStringByteLen(s));
                if (!d) return E_OUTOFMEMORY;
            }
            *static_cast<BSTR*>(dst) = d;
            return S_OK;
        }
        case VT_DISPATCH:
        case VT_UNKNOWN: {
            IUnknown* p = *static_cast<IUnknown* const*>(src);
            if (p) p->AddRef();
            *static_cast<IUnknown**>(dst) = p;
            return S_OK;
        }
        case VT_VARIANT:
            // VariantCopy clears its destination first, and raw bytes there would be taken for an
            // owned value.
            VariantInit(static_cast<VARIANT*>(dst));
            return VariantCopy(static_cast<VARIANT*>(dst), static_cast<const VARIANT*>(src));
        default:
            std::memcpy(dst, src, size);
            return S_OK;
    }
}

}  // namespace

// Makes a one-dimensional array with zeroed elements; other dimension counts, unsupported types
// and too large sizes give null.
SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT cDims, SAFEARRAYBOUND* rgsabound) {
    if (cDims != 1 || !rgsabound) return nullptr;
    const ULONG size = ElementSize(vt);
    if (size == 0) return nullptr;
    if (plat::com::AllocationShouldFail()) return nullptr;
    const ULONG n = rgsabound[0].cElements;
    // Limits the data to less than 2 GB without a multiplication that could wrap: for 8-byte
    // elements, at most 268435455 of them.
    if (n > 0x7fffffffu / size) return nullptr;
    auto* psa = static_cast<SAFEARRAY*>(std::calloc(1, sizeof(SAFEARRAY)));
    if (!psa) return nullptr;
    psa->cDims = 1;
    psa->fFeatures = Features(vt);
    psa->cbElements = size;
    psa->rgsabound[0] = rgsabound[0];
    psa->vt = vt;
    // An empty array keeps a null pvData. Zeroed memory reads as null strings, null pointers or
    // VT_EMPTY variants, so the array can be destroyed at once.
    if (n > 0) {
        psa->pvData = std::calloc(n, size);
        if (!psa->pvData) {
            std::free(psa);
            return nullptr;
        }
    }
    return psa;
}

SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lLbound, ULONG cElements) {
    SAFEARRAYBOUND b{cElements, lLbound};
    return SafeArrayCreate(vt, 1, &b);
}

HRESULT SafeArrayDestroy(SAFEARRAY* psa) {
    // Success for null lets VariantClear handle an array variant without an array.
    if (!psa) return S_OK;
    // A lock means that someone may still hold the data pointer, so nothing is freed until the
    // count is back at zero.
    if (psa->cLocks > 0) return DISP_E_ARRAYISLOCKED;
    ReleaseElements(psa);
    std::free(psa->pvData);
    std::free(psa);
    return S_OK;
}

UINT SafeArrayGetDim(SAFEARRAY* psa) { return psa ? psa->cDims : 0; }
UINT SafeArrayGetElemsize(SAFEARRAY* psa) { return psa ? psa->cbElements : 0; }

HRESULT SafeArrayGetLBound(SAFEARRAY* psa, UINT nDim, LONG* plLbound) {
    if (!psa || !plLbound) return E_INVALIDARG;
    if (nDim != 1) return DISP_E_BADINDEX;
    *plLbound = psa->rgsabound[0].lLbound;
    return S_OK;
}

// The last valid index; an empty array gives one less than its lower bound, such as -1 for bound
// 0.
HRESULT SafeArrayGetUBound(SAFEARRAY* psa, UINT nDim, LONG* plUbound) {
    if (!psa || !plUbound) return E_INVALIDARG;
    if (nDim != 1) return DISP_E_BADINDEX;
    *plUbound = static_cast<LONG>(psa->rgsabound[0].lLbound + static_cast<long long>(psa->rgsabound[0].cElements) - 1);
    return S_OK;
}

HRESULT SafeArrayGetVartype(SAFEARRAY* psa, VARTYPE* pvt) {
    if (!psa || !pvt) return E_INVALIDARG;
    *pvt = psa->vt;
    return S_OK;
}

// Locks nest, and each needs its own SafeArrayUnlock. They hold off destroying and resizing only;
// reading and writing elements does not check them.
HRESULT SafeArrayLock(SAFEARRAY* psa) {
    if (!psa) return E_INVALIDARG;
    ++psa->cLocks;
    return S_OK;
}

HRESULT SafeArrayUnlock(SAFEARRAY* psa) {
    if (!psa) return E_INVALIDARG;
    if (psa->cLocks == 0) return E_UNEXPECTED;
    --psa->cLocks;
    return S_OK;
}

// Takes a lock along with the pointer, so SafeArrayRedim cannot move the data before
// SafeArrayUnaccessData. For an empty array the pointer is null and the call still succeeds.
HRESULT SafeArrayAccessData(SAFEARRAY* psa, void** ppvData) {
    if (!psa || !ppvData) return E_INVALIDARG;
    ++psa->cLocks;
    *ppvData = psa->pvData;
    return S_OK;
}

HRESULT SafeArrayUnaccessData(SAFEARRAY* psa) { return SafeArrayUnlock(psa); }

// The caller owns the result and must free the string, release the pointer or clear the variant.
// pv is overwritten as raw storage, so an old value in it is not released.
HRESULT SafeArrayGetElement(SAFEARRAY* psa, LONG* rgIndices, void* pv) {
    if (!pv) return E_INVALIDARG;
    void* where = nullptr;
    HRESULT hr = ElementAddress(psa, rgIndices, &where);
    if (FAILED(hr)) return hr;
    return CopyElement(psa->vt, psa->cbElements, where, pv);
}

HRESULT SafeArrayPutElement(SAFEARRAY* psa, LONG* rgIndices, void* pv) {
    void* where = nullptr;
    HRESULT hr = ElementAddress(psa, rgIndices, &where);
    if (FAILED(hr)) return hr;
    // For strings and interface pointers a null pv is itself the value and stores null in the
    // element; other types need data to copy from.
    if (!pv && psa->vt != VT_BSTR && psa->vt != VT_DISPATCH && psa->vt != VT_UNKNOWN) return E_INVALIDARG;
    // A BSTR or interface element is given by value: pv is the BSTR or the pointer itself.
    alignas(VARIANT) uint8_t fresh[sizeof(VARIANT)];
    // CopyElement expects the address of a value, so for by-value types src is pointed at a local
    // that holds pv.
    const void* src = pv;
    BSTR b = static_cast<BSTR>(pv);
    IUnknown* u = static_cast<IUnknown*>(pv);
    if (psa->vt == VT_BSTR) src = &b;
    else if (psa->vt == VT_DISPATCH || psa->vt == VT_UNKNOWN) src = &u;
    // The copy is made before the old element is released, so a failure leaves the element intact
    // and an element can be stored over itself.
    hr = CopyElement(psa->vt, psa->cbElements, src, fresh);
    if (FAILED(hr)) return hr;
    switch (psa->vt) {
        case VT_BSTR: SysFreeString(*static_cast<BSTR*>(where)); break;
        case VT_DISPATCH:
        case VT_UNKNOWN: {
            IUnknown* old = *static_cast<IUnknown**>(where);
            if (old) old->Release();
            break;
        }
        case VT_VARIANT: VariantClear(static_cast<VARIANT*>(where)); break;
        default: break;
    }
    // A plain move: ownership passes from fresh to the slot, so fresh must not be cleared.
    std::memcpy(where, fresh, psa->cbElements);
    return S_OK;
}

HRESULT SafeArrayCopy(SAFEARRAY* psa, SAFEARRAY** ppsaOut) {
    if (!ppsaOut) return E_INVALIDARG;
    *ppsaOut = nullptr;
    // A null array copies to a null array, which VariantCopy relies on for a variant without one.
    if (!psa) return S_OK;
    SAFEARRAY* copy = SafeArrayCreate(psa->vt, 1, psa->rgsabound);
    if (!copy) return E_OUTOFMEMORY;
    const ULONG n = psa->rgsabound[0].cElements;
    for (ULONG i = 0; i < n; ++i) {
        HRESULT hr = CopyElement(psa->vt, psa->cbElements, static_cast<uint8_t*>(psa->pvData) + i * psa->cbElements,
                                 static_cast<uint8_t*>(copy->pvData) + i * psa->cbElements);
        if (FAILED(hr)) {
            // Element i holds no copy when its step fails, so the count becomes i.
            copy->rgsabound[0].cElements = i;  // release only what was copied
            SafeArrayDestroy(copy);
            return hr;
        }
    }
    *ppsaOut = copy;
    return S_OK;
}

// Changes the bounds while keeping elements by position from the front; a new lower bound alone
// only renumbers them.
HRESULT SafeArrayRedim(SAFEARRAY* psa, SAFEARRAYBOUND* psaboundNew) {
    if (!psa || !psaboundNew) return E_INVALIDARG;
    if (psa->cLocks > 0) return DISP_E_ARRAYISLOCKED;
    const ULONG oldN = psa->rgsabound[0].cElements;
    const ULONG newN = psaboundNew->cElements;
    if (newN > 0x7fffffffu / psa->cbElements) return E_OUTOFMEMORY;
    if (newN < oldN) {
        // A temporary descriptor over the elements to be cut off: going from 5 to 3, it starts at
        // element 3 and counts 2. It shares the data block and must never be destroyed itself.
        SAFEARRAY tail = *psa;
        tail.pvData = static_cast<uint8_t*>(psa->pvData) + size_t(newN) * psa->cbElements;
        tail.rgsabound[0].cElements = oldN - newN;
        ReleaseElements(&tail);
    }
    void* data = nullptr;
    if (newN > 0) {
        data = std::realloc(psa->pvData, size_t(newN) * psa->cbElements);
        if (!data) return E_OUTOFMEMORY;
        // realloc leaves added memory undefined; zeros make the new elements empty, as
        // SafeArrayCreate does.
        if (newN > oldN) std::memset(static_cast<uint8_t*>(data) + size_t(oldN) * psa->cbElements, 0, size_t(newN - oldN) * psa->cbElements);
    } else {
        // Freed explicitly because realloc with size zero does not behave the same everywhere;
        // pvData then becomes null, as in an array created empty.
        std::free(psa->pvData);
    }
    psa->pvData = data;
    psa->rgsabound[0] = *psaboundNew;
    return S_OK;
}

namespace plat::com {
ULONG SafeArrayCount(SAFEARRAY* psa) { return psa ? psa->rgsabound[0].cElements : 0; }
}  // namespace plat::com
