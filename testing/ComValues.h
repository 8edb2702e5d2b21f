// Test support: automation values made, read, compared and shown as text. The fakes of the
// test frame use these, and so may tests that build names, values and records for the frame.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/ComPtr.h"

namespace qz::testing {

// Owns a SAFEARRAY and destroys it.
struct SafeArrayDeleter {
    void operator()(SAFEARRAY* psa) const { SafeArrayDestroy(psa); }
};
using SafeArrayPtr = std::unique_ptr<SAFEARRAY, SafeArrayDeleter>;

// New one-dimensional arrays with lower bound 0 that the caller owns; null when out of memory.
// Interface elements get a reference of their own.
SAFEARRAY* NewBstrArray(const std::vector<std::string>& texts);
SAFEARRAY* NewVariantArray(const std::vector<_variant_t>& values);
SAFEARRAY* NewByteArray(const std::vector<uint8_t>& bytes);
SAFEARRAY* NewDispatchArray(const std::vector<IDispatch*>& items);

// The elements of a one-dimensional array, from its lower to its upper bound. An array of
// another element type gives E_INVALIDARG, a null array E_POINTER; out is then left empty.
HRESULT ReadBstrArray(SAFEARRAY* psa, std::vector<std::string>& out);
HRESULT ReadVariantArray(SAFEARRAY* psa, std::vector<_variant_t>& out);
HRESULT ReadByteArray(SAFEARRAY* psa, std::vector<uint8_t>& out);
HRESULT ReadDispatchArray(SAFEARRAY* psa, std::vector<IDispatchPtr>& out);

// The same for tests: empty when the array cannot be read.
std::vector<std::string> Strings(SAFEARRAY* psa);
std::vector<_variant_t> Variants(SAFEARRAY* psa);
std::vector<uint8_t> Bytes(SAFEARRAY* psa);

// A VT_ARRAY | VT_UI1 value holding the bytes.
_variant_t ByteArrayValue(const std::vector<uint8_t>& bytes);

// "VT_I2", "VT_ARRAY|VT_UI1", "VT_0x4A" for a type without a name.
std::string VtName(VARTYPE vt);
// The type and the value: "VT_I2 5", "VT_BSTR \"M03\"", "VT_ARRAY|VT_UI1 [00 FF]", "VT_EMPTY".
std::string VariantText(const VARIANT& v);
// Same type and same value; arrays compare their bounds and every element.
bool VariantEquals(const VARIANT& a, const VARIANT& b);

// A text in double quotes with \r, \n, \t, \", \\ and other control characters escaped.
std::string QuoteText(std::string_view text);
// Bytes as upper-case hex pairs separated by blanks: "03 01 FF".
std::string HexBytes(const std::vector<uint8_t>& bytes);

// A new object of one of our COM classes; the pointer holds its first reference.
template <class T>
_com_ptr_t<T> NewObject() {
    return _com_ptr_t<T>(new T());
}

}  // namespace qz::testing
