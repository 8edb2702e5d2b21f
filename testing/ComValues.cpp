/*
 * Builds SAFEARRAYs from C++ vectors, reads them back, and compares automation values or turns
 * them into text. NewArray and ReadArray hold the shared loops and error paths; the typed
 * functions pass in a lambda that moves one element and settles who frees it. VariantText and
 * VariantEquals both test the by-reference flag first, then the array flag, and look at plain
 * values last. Both recurse into arrays of VARIANT, so nested arrays are covered too.
 */
#include "testing/ComValues.h"

#include <cstdio>
#include <cstring>
#include "platform/base/NumberText.h"

namespace qz::testing {

namespace {

// A new vector of n elements of type vt, each filled by put(array, index); null on failure.
template <class Put>
SAFEARRAY* NewArray(VARTYPE vt, size_t n, Put&& put) {
    // The smart pointer destroys the half-filled array when put fails or throws, so the early
    // return below leaks nothing.
    SafeArrayPtr psa(SafeArrayCreateVector(vt, 0, static_cast<ULONG>(n)));
    if (!psa) return nullptr;
    for (size_t i = 0; i < n; ++i) {
        LONG at = static_cast<LONG>(i);
        if (FAILED(put(psa.get(), &at, i))) return nullptr;
    }
    return psa.release();
}

// Reads every element of a vector of type vt into out with get(array, index).
template <class T, class Get>
HRESULT ReadArray(SAFEARRAY* psa, VARTYPE vt, std::vector<T>& out, Get&& get) {
    // Cleared before the checks, so a caller that reuses a vector never sees old elements after a
    // failure.
    out.clear();
    if (!psa) return E_POINTER;
    VARTYPE have = VT_EMPTY;
    // The element type must match exactly, because get copies a raw element into a variable of
    // that type; a VARIANT read into a one-byte item would overrun it.
    if (FAILED(SafeArrayGetVartype(psa, &have)) || have != vt || SafeArrayGetDim(psa) != 1) return E_INVALIDARG;
    // A vector without elements has lower bound 0 and upper bound -1, so the loop does not run and
    // the result is S_OK with nothing in out.
    LONG lo = 0, hi = -1;
    HRESULT hr = SafeArrayGetLBound(psa, 1, &lo);
    if (SUCCEEDED(hr)) hr = SafeArrayGetUBound(psa, 1, &hi);
    if (FAILED(hr)) return hr;
    // Elements collect in a local vector and reach out only after the last one was read; a failure
    // halfway frees those already taken.
    std::vector<T> items;
    for (LONG i = lo; i <= hi; ++i) {
        T item{};
        hr = get(psa, &i, item);
        if (FAILED(hr)) return hr;
        items.push_back(std::move(item));
    }
    out = std::move(items);
    return S_OK;
}

// Null for a type outside the list makes VtName fall back to the number.
const char* BaseVtName(VARTYPE vt) {
    switch (vt) {
        case VT_EMPTY: return "VT_EMPTY";
        case VT_NULL: return "VT_NULL";
        case VT_I2: return "VT_I2";
        case VT_I4: return "VT_I4";
        case VT_R4: return "VT_R4";
        case VT_R8: return "VT_R8";
        case VT_CY: return "VT_CY";
        case VT_DATE: return "VT_DATE";
        case VT_BSTR: return "VT_BSTR";
        case VT_DISPATCH: return "VT_DISPATCH";
        case VT_ERROR: return "VT_ERROR";
        case VT_BOOL: return "VT_BOOL";
        case VT_VARIANT: return "VT_VARIANT";
        case VT_UNKNOWN: return "VT_UNKNOWN";
        case VT_I1: return "VT_I1";
        case VT_UI1: return "VT_UI1";
        case VT_UI2: return "VT_UI2";
        case VT_UI4: return "VT_UI4";
        case VT_I8: return "VT_I8";
        case VT_UI8: return "VT_UI8";
        case VT_INT: return "VT_INT";
        case VT_UINT: return "VT_UINT";
        default: return nullptr;
    }
}

// Element-wise comparison of two one-dimensional arrays.
bool ArrayEquals(SAFEARRAY* a, SAFEARRAY* b) {
    // Two null pointers are equal; a null pointer and an array are not, even if the array has no
    // elements.
    if (!a || !b) return a == b;
    VARTYPE va = VT_EMPTY, vb = VT_EMPTY;
    SafeArrayGetVartype(a, &va);
    SafeArrayGetVartype(b, &vb);
    // Lower bounds count as well: indexes 0..2 and 1..3 make two arrays different even when the
    // contents agree.
    if (va != vb || a->rgsabound[0].cElements != b->rgsabound[0].cElements ||
        a->rgsabound[0].lLbound != b->rgsabound[0].lLbound || a->cbElements != b->cbElements)
        return false;
    const ULONG n = a->rgsabound[0].cElements;
    for (ULONG i = 0; i < n; ++i) {
        const auto* pa = static_cast<const uint8_t*>(a->pvData) + size_t(i) * a->cbElements;
        const auto* pb = static_cast<const uint8_t*>(b->pvData) + size_t(i) * b->cbElements;
        switch (va) {
            case VT_BSTR: {
                BSTR sa = *reinterpret_cast<const BSTR*>(pa);
                BSTR sb = *reinterpret_cast<const BSTR*>(pb);
                // A null BSTR equals an empty one: its byte length is 0, and the empty literal
                // only keeps a null pointer away from memcmp. The length is stored with the BSTR,
                // so text behind an embedded zero is compared too.
                if (SysStringByteLen(sa) != SysStringByteLen(sb) || std::memcmp(sa ? sa : u"", sb ? sb : u"", SysStringByteLen(sa)) != 0)
                    return false;
                break;
            }
            case VT_VARIANT:
                if (!VariantEquals(*reinterpret_cast<const VARIANT*>(pa), *reinterpret_cast<const VARIANT*>(pb))) return false;
                break;
            default:
                // Raw bytes decide for the other types: interface elements are equal when the
                // pointers are the same, and a VT_R8 element 0.0 differs from -0.0.
                if (std::memcmp(pa, pb, a->cbElements) != 0) return false;
        }
    }
    return true;
}

}  // namespace

SAFEARRAY* NewBstrArray(const std::vector<std::string>& texts) {
    return NewArray(VT_BSTR, texts.size(), [&](SAFEARRAY* psa, LONG* at, size_t i) {
        _bstr_t text(texts[i]);
        // For a BSTR, SafeArrayPutElement takes the string pointer itself, not its address, and
        // stores a copy, so text can free its own string afterwards.
        return SafeArrayPutElement(psa, at, text.GetBSTR());
    });
}

SAFEARRAY* NewVariantArray(const std::vector<_variant_t>& values) {
    return NewArray(VT_VARIANT, values.size(), [&](SAFEARRAY* psa, LONG* at, size_t i) {
        // The cast is needed because the parameter is a non-const void pointer; the array gets a
        // copy and the source value stays unchanged.
        return SafeArrayPutElement(psa, at, const_cast<_variant_t*>(&values[i]));
    });
}

SAFEARRAY* NewByteArray(const std::vector<uint8_t>& bytes) {
    return NewArray(VT_UI1, bytes.size(), [&](SAFEARRAY* psa, LONG* at, size_t i) {
        BYTE b = bytes[i];
        return SafeArrayPutElement(psa, at, &b);
    });
}

SAFEARRAY* NewDispatchArray(const std::vector<IDispatch*>& items) {
    return NewArray(VT_DISPATCH, items.size(), [&](SAFEARRAY* psa, LONG* at, size_t i) {
        // Like a BSTR, an interface pointer is passed directly rather than by address.
        return SafeArrayPutElement(psa, at, items[i]);
    });
}

HRESULT ReadBstrArray(SAFEARRAY* psa, std::vector<std::string>& out) {
    return ReadArray(psa, VT_BSTR, out, [](SAFEARRAY* a, LONG* at, std::string& item) {
        BSTR b = nullptr;
        HRESULT hr = SafeArrayGetElement(a, at, &b);
        if (SUCCEEDED(hr)) item = plat::com::Utf8FromBstr(b);
        // The element came out as a copy that belongs to this lambda. Freeing it on both paths is
        // fine, since SysFreeString accepts null.
        SysFreeString(b);
        return hr;
    });
}

HRESULT ReadVariantArray(SAFEARRAY* psa, std::vector<_variant_t>& out) {
    return ReadArray(psa, VT_VARIANT, out, [](SAFEARRAY* a, LONG* at, _variant_t& item) {
        VARIANT v;
        VariantInit(&v);
        HRESULT hr = SafeArrayGetElement(a, at, &v);
        // Attach takes over the contents of v without copying, so v must not be cleared
        // afterwards; item owns them now.
        if (SUCCEEDED(hr)) item.Attach(v);
        return hr;
    });
}

HRESULT ReadByteArray(SAFEARRAY* psa, std::vector<uint8_t>& out) {
    return ReadArray(psa, VT_UI1, out, [](SAFEARRAY* a, LONG* at, uint8_t& item) {
        return SafeArrayGetElement(a, at, &item);
    });
}

HRESULT ReadDispatchArray(SAFEARRAY* psa, std::vector<IDispatchPtr>& out) {
    return ReadArray(psa, VT_DISPATCH, out, [](SAFEARRAY* a, LONG* at, IDispatchPtr& item) {
        IDispatch* p = nullptr;
        HRESULT hr = SafeArrayGetElement(a, at, &p);
        // SafeArrayGetElement has already added a reference for p. Attach takes that one over,
        // where an assignment would add another and leak the object.
        if (SUCCEEDED(hr)) item.Attach(p);
        return hr;
    });
}

std::vector<std::string> Strings(SAFEARRAY* psa) {
    std::vector<std::string> out;
    ReadBstrArray(psa, out);
    return out;
}

std::vector<_variant_t> Variants(SAFEARRAY* psa) {
    std::vector<_variant_t> out;
    ReadVariantArray(psa, out);
    return out;
}

std::vector<uint8_t> Bytes(SAFEARRAY* psa) {
    std::vector<uint8_t> out;
    ReadByteArray(psa, out);
    return out;
}

_variant_t ByteArrayValue(const std::vector<uint8_t>& bytes) {
    VARIANT v;
    VariantInit(&v);
    v.parray = NewByteArray(bytes);
    // The type is set only once the array exists, so a failed allocation gives VT_EMPTY instead of
    // an array type with a null pointer.
    if (v.parray) v.vt = VT_ARRAY | VT_UI1;
    // With false the new value takes v over instead of copying it, which leaves the array with a
    // single owner.
    return _variant_t(v, false);
}

std::string VtName(VARTYPE vt) {
    std::string prefix;
    if (vt & VT_BYREF) prefix += "VT_BYREF|";
    if (vt & VT_ARRAY) prefix += "VT_ARRAY|";
    // The mask strips the flag bits. 0x6008, for example, is VT_BYREF (0x4000), VT_ARRAY (0x2000)
    // and base 8, and gives "VT_BYREF|VT_ARRAY|VT_BSTR".
    const VARTYPE base = vt & VT_TYPEMASK;
    if (const char* name = BaseVtName(base)) return prefix + name;
    char buf[16];
    std::snprintf(buf, sizeof buf, "VT_0x%X", static_cast<unsigned>(base));
    return prefix + buf;
}

std::string VariantText(const VARIANT& v) {
    const std::string type = VtName(v.vt);
    // The pointer of a by-reference value is not followed; its type is the whole text.
    if (v.vt & VT_BYREF) return type;
    if (v.vt & VT_ARRAY) {
        if ((v.vt & VT_TYPEMASK) == VT_UI1) return type + " [" + HexBytes(Bytes(v.parray)) + "]";
        if ((v.vt & VT_TYPEMASK) == VT_BSTR) {
            std::string text;
            // Testing text for empty works as a first-element check because QuoteText returns at
            // least the two quotes, even for an empty string.
            for (const std::string& s : Strings(v.parray)) text += (text.empty() ? "" : ", ") + QuoteText(s);
            return type + " [" + text + "]";
        }
        if ((v.vt & VT_TYPEMASK) == VT_VARIANT) {
            std::string text;
            for (const _variant_t& e : Variants(v.parray)) text += (text.empty() ? "" : ", ") + VariantText(e);
            return type + " [" + text + "]";
        }
        return type + " (" + std::to_string(plat::com::SafeArrayCount(v.parray)) + " elements)";
    }
    switch (v.vt) {
        case VT_EMPTY:
        case VT_NULL: return type;
        case VT_I1: return type + " " + std::to_string(int(v.cVal));
        case VT_UI1: return type + " " + std::to_string(unsigned(v.bVal));
        case VT_I2: return type + " " + std::to_string(v.iVal);
        case VT_UI2: return type + " " + std::to_string(v.uiVal);
        // The raw number is shown, so VARIANT_TRUE appears as -1 and a nonstandard 1 can be told
        // apart from it.
        case VT_BOOL: return type + " " + std::to_string(v.boolVal);
        case VT_I4:
        case VT_INT: return type + " " + std::to_string(v.lVal);
        case VT_UI4:
        case VT_UINT: return type + " " + std::to_string(v.ulVal);
        case VT_I8: return type + " " + std::to_string(v.llVal);
        case VT_UI8: return type + " " + std::to_string(v.ullVal);
        case VT_ERROR: return type + " " + plat::com::HResultText(v.scode);
        case VT_R4: return type + " " + plat::FormatDouble("%g", double(v.fltVal));
        case VT_R8:
        case VT_DATE: return type + " " + plat::FormatDouble("%g", v.dblVal);
        case VT_BSTR: return type + " " + QuoteText(plat::com::Utf8FromBstr(v.bstrVal));
        case VT_DISPATCH:
        // The address itself is left out, as it would change from run to run; the text tells only
        // null from not null.
        case VT_UNKNOWN: return type + (v.punkVal ? "" : " null");
        default: return type;
    }
}

bool VariantEquals(const VARIANT& a, const VARIANT& b) {
    // No conversion takes place: VT_I2 5 and VT_I4 5 are different values.
    if (a.vt != b.vt) return false;
    // By-reference values are equal when they point to the same place, not when the values there
    // agree.
    if (a.vt & VT_BYREF) return a.byref == b.byref;
    if (a.vt & VT_ARRAY) return ArrayEquals(a.parray, b.parray);
    switch (a.vt) {
        case VT_EMPTY:
        case VT_NULL: return true;
        case VT_I1:
        // Signed and unsigned types of one size share storage in the union, so one member serves
        // both.
        case VT_UI1: return a.bVal == b.bVal;
        case VT_I2:
        case VT_UI2:
        case VT_BOOL: return a.iVal == b.iVal;
        case VT_I4:
        case VT_UI4:
        case VT_INT:
        case VT_UINT:
        case VT_ERROR: return a.lVal == b.lVal;
        case VT_R4: return a.fltVal == b.fltVal;
        case VT_BSTR:
            return SysStringByteLen(a.bstrVal) == SysStringByteLen(b.bstrVal) &&
                   std::memcmp(a.bstrVal ? a.bstrVal : u"", b.bstrVal ? b.bstrVal : u"", SysStringByteLen(a.bstrVal)) == 0;
        case VT_DISPATCH:
        case VT_UNKNOWN: return a.punkVal == b.punkVal;
        // The 8-byte types land here and are compared as 64 raw bits, VT_R8 and VT_DATE included.
        default: return a.llVal == b.llVal;
    }
}

std::string QuoteText(std::string_view text) {
    std::string out = "\"";
    // Unsigned, so that UTF-8 bytes from 0x80 up are not negative and taken for control
    // characters; they pass through unchanged.
    for (unsigned char c : text) {
        switch (c) {
            case '\r': out += "\\r"; break;
            case '\n': out += "\\n"; break;
            case '\t': out += "\\t"; break;
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            default:
                if (c < 0x20 || c == 0x7F) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\x%02X", c);
                    out += buf;
                } else {
                    out += char(c);
                }
        }
    }
    return out + "\"";
}

std::string HexBytes(const std::vector<uint8_t>& bytes) {
    std::string out;
    char buf[4];
    for (size_t i = 0; i < bytes.size(); ++i) {
        std::snprintf(buf, sizeof buf, "%02X", bytes[i]);
        if (i) out += ' ';
        out += buf;
    }
    return out;
}

}  // namespace qz::testing
