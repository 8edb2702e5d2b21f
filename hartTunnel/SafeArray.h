#pragma once
// The arrays HartTunnel keeps: an owned SAFEARRAY with deep copies, byte arrays, and FDT address
// and connect lists held as their values (type and value of each entry), so that no two copies
// of a request share an FDT value object.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "fdt/FdtModel.h"

namespace hart {

// Owns one SAFEARRAY. A copy is a SafeArrayCopy; a failed copy throws _com_error.
class CSafeArray {
public:
    CSafeArray() noexcept = default;
    // Takes over the array.
    explicit CSafeArray(SAFEARRAY* psa) noexcept : m_psa(psa) {}
    CSafeArray(const CSafeArray& other);
    CSafeArray(CSafeArray&& other) noexcept : m_psa(std::exchange(other.m_psa, nullptr)) {}
    CSafeArray& operator=(CSafeArray other) noexcept {
        swap(other);
        return *this;
    }
    ~CSafeArray() { Reset(); }

    // A copy of the caller's array (null stays null); a failed copy throws _com_error.
    static CSafeArray CopyOf(SAFEARRAY* psa);

    SAFEARRAY* Get() const noexcept { return m_psa; }
    explicit operator bool() const noexcept { return m_psa != nullptr; }
    // For out and in-out arguments: the address of the held pointer.
    SAFEARRAY** Address() noexcept { return &m_psa; }
    SAFEARRAY* Detach() noexcept { return std::exchange(m_psa, nullptr); }
    void Reset(SAFEARRAY* psa = nullptr) noexcept;
    void swap(CSafeArray& other) noexcept { std::swap(m_psa, other.m_psa); }

private:
    SAFEARRAY* m_psa = nullptr;
};

// The bytes of a one-dimensional VT_UI1 array, from its lower to its upper bound; a null array
// gives none. Any other element type gives E_INVALIDARG.
HRESULT ReadBytes(SAFEARRAY* psa, std::vector<BYTE>& bytes);
// A new VT_UI1 array with lower bound 0 holding the bytes; null when out of memory.
SAFEARRAY* NewByteArray(const BYTE* bytes, size_t count);
inline SAFEARRAY* NewByteArray(const std::vector<BYTE>& bytes) { return NewByteArray(bytes.data(), bytes.size()); }

// The characters of a BSTR (empty for null), embedded NULs included.
inline std::u16string TextOf(BSTR text) { return text ? std::u16string(text, SysStringLen(text)) : std::u16string(); }

// One entry of an FDT address list (IFdtAddress: m_type, m_address) or connect list
// (IFdtConnectData: m_type, m_data).
struct FdtItem {
    BYTE type = 0;
    _variant_t value;
};
// A list as its values; empty (std::nullopt) when the caller passed none.
using FdtItemList = std::optional<std::vector<FdtItem>>;

// Reads a caller's list: a one-dimensional array of VT_DISPATCH or VT_UNKNOWN elements, each an
// FdtAddress (or FdtConnectData) object. A null array gives std::nullopt. An array of another
// element type, or an element that is null or not such an object, gives E_INVALIDARG; a failed
// property read gives its HRESULT.
HRESULT ReadAddressList(SAFEARRAY* list, FdtItemList& items);
HRESULT ReadConnectList(SAFEARRAY* list, FdtItemList& items);
// The same list's FdtAddress objects themselves, in order (none for a null array).
HRESULT ReadAddressObjects(SAFEARRAY* list, std::vector<IFdtAddressPtr>& objects);

// A new list for a call of the DP master: a one-dimensional VT_DISPATCH array of new FdtAddress
// (or FdtConnectData) objects, created by class id, one per item in order. The caller owns it.
HRESULT NewAddressList(const std::vector<FdtItem>& items, SAFEARRAY** list);
HRESULT NewConnectList(const std::vector<FdtItem>& items, SAFEARRAY** list);

}  // namespace hart
