/*
 * Implements the parts of _bstr_t and _variant_t that allocate, convert or hand over ownership.
 * Copies of a _bstr_t share one block with the BSTR and a UTF-8 form made on demand; appending
 * builds a new block, so other holders never see a change. A _variant_t is itself the VARIANT, and
 * ownership moves by copying its bits and then calling VariantInit on the source, which leaves
 * exactly one owner. CheckHr turns failed HRESULTs into _com_error.
 */
#include "platform/com/ComPtr.h"

#include <cstring>

// ---------------------------------------------------------------------------------------------
// _bstr_t

_bstr_t::_bstr_t(const char* utf8) {
    // Null leaves the wrapper without a block, so GetBSTR gives null, while "" gets a block with
    // an empty BSTR.
    if (!utf8) return;
    m_data = std::make_shared<Data>();
    m_data->bstr = plat::com::BstrFromUtf8(utf8);
    if (!m_data->bstr) _com_issue_error(E_OUTOFMEMORY);
}

_bstr_t::_bstr_t(const char16_t* text) {
    if (!text) return;
    m_data = std::make_shared<Data>();
    m_data->bstr = SysAllocString(text);
    if (!m_data->bstr) _com_issue_error(E_OUTOFMEMORY);
}

_bstr_t::_bstr_t(BSTR bstr, bool fCopy) {
    if (!bstr) return;
    m_data = std::make_shared<Data>();
    if (fCopy) {
        // Copies by length and not up to a NUL, so embedded NUL characters survive.
        m_data->bstr = SysAllocStringLen(bstr, SysStringLen(bstr));
        if (!m_data->bstr) _com_issue_error(E_OUTOFMEMORY);
    } else {
        // From here the block frees the BSTR; the caller must not free it as well.
        m_data->bstr = bstr;
    }
}

_bstr_t::operator const char*() const {
    if (!m_data) return nullptr;
    // Converted once for all copies that share the block. The returned pointer lives only as long
    // as that block, so it must not outlast the last _bstr_t holding it.
    if (!m_data->haveUtf8) {
        m_data->utf8 = plat::com::Utf8FromBstr(m_data->bstr);
        m_data->haveUtf8 = true;
    }
    return m_data->utf8.c_str();
}

BSTR _bstr_t::copy(bool fCopy) const {
    BSTR b = GetBSTR();
    // Without a copy the shared BSTR itself goes out; it still belongs to the block and must not
    // be freed by the caller.
    if (!fCopy || !b) return b;
    BSTR c = SysAllocStringLen(b, SysStringLen(b));
    if (!c) _com_issue_error(E_OUTOFMEMORY);
    return c;
}

BSTR _bstr_t::Detach() {
    if (!m_data) return nullptr;
    // A sole holder can give its BSTR away, and the block then has nothing left to free. With
    // other holders the caller gets a copy, as theirs must stay intact.
    BSTR b = m_data.use_count() == 1 ? std::exchange(m_data->bstr, nullptr) : copy(true);
    m_data.reset();
    return b;
}

_bstr_t& _bstr_t::operator+=(const _bstr_t& o) {
    const UINT a = length();
    const UINT b = o.length();
    // The new string is complete before the old block is let go, so appending a string to itself
    // works. For "ab" and "cde" 5 units are allocated and the second part starts at unit 2. The
    // length checks keep null strings out of memcpy.
    BSTR joined = SysAllocStringLen(nullptr, a + b);
    if (!joined) _com_issue_error(E_OUTOFMEMORY);
    if (a) std::memcpy(joined, GetBSTR(), a * sizeof(OLECHAR));
    if (b) std::memcpy(joined + a, o.GetBSTR(), b * sizeof(OLECHAR));
    *this = _bstr_t(joined, false);
    return *this;
}

bool operator==(const _bstr_t& a, const _bstr_t& b) {
    const UINT n = a.length();
    if (n != b.length()) return false;
    // Null and empty strings count as equal, both having length 0. Others are compared unit by
    // unit, case included.
    return n == 0 || std::memcmp(a.GetBSTR(), b.GetBSTR(), n * sizeof(OLECHAR)) == 0;
}

// ---------------------------------------------------------------------------------------------
// _variant_t

namespace {
void CheckHr(HRESULT hr) {
    if (FAILED(hr)) _com_issue_error(hr);
}
}  // namespace

_variant_t::_variant_t(const VARIANT& v) {
    VariantInit(this);
    CheckHr(VariantCopy(this, &v));
}

_variant_t::_variant_t(_variant_t&& v) noexcept {
    static_cast<VARIANT&>(*this) = v;
    // Without this both variants would free the same string or release the same object.
    VariantInit(&v);
}

_variant_t::_variant_t(VARIANT& v, bool fCopy) {
    VariantInit(this);
    if (fCopy) {
        CheckHr(VariantCopy(this, &v));
    } else {
        static_cast<VARIANT&>(*this) = v;
        VariantInit(&v);
    }
}

_variant_t::_variant_t(SHORT s, VARTYPE vt) {
    VariantInit(this);
    // Only VT_BOOL is treated specially; any other type asked for gives VT_I2. As a boolean, 5
    // becomes VARIANT_TRUE and is not stored as 5.
    if (vt == VT_BOOL) {
        this->vt = VT_BOOL;
        boolVal = s ? VARIANT_TRUE : VARIANT_FALSE;
    } else {
        this->vt = VT_I2;
        iVal = s;
    }
}

_variant_t::_variant_t(LONG l, VARTYPE vt) {
    VariantInit(this);
    // VT_ERROR stores the number as an scode; any other type asked for gives VT_I4.
    if (vt == VT_ERROR) {
        this->vt = VT_ERROR;
        scode = l;
    } else {
        this->vt = VT_I4;
        lVal = l;
    }
}

_variant_t::_variant_t(BYTE b) {
    VariantInit(this);
    vt = VT_UI1;
    bVal = b;
}

_variant_t::_variant_t(bool b) {
    VariantInit(this);
    vt = VT_BOOL;
    boolVal = b ? VARIANT_TRUE : VARIANT_FALSE;
}

_variant_t::_variant_t(double d) {
    VariantInit(this);
    vt = VT_R8;
    dblVal = d;
}

_variant_t::_variant_t(const char* utf8) {
    VariantInit(this);
    vt = VT_BSTR;
    // Null text becomes an empty string, not an empty variant, so the type is VT_BSTR either way.
    bstrVal = plat::com::BstrFromUtf8(utf8 ? utf8 : "");
    if (!bstrVal) {
        vt = VT_EMPTY;
        _com_issue_error(E_OUTOFMEMORY);
    }
}

_variant_t::_variant_t(const char16_t* text) {
    VariantInit(this);
    vt = VT_BSTR;
    bstrVal = text ? SysAllocString(text) : SysAllocStringLen(nullptr, 0);
    if (!bstrVal) {
        vt = VT_EMPTY;
        _com_issue_error(E_OUTOFMEMORY);
    }
}

_variant_t::_variant_t(const _bstr_t& b) {
    VariantInit(this);
    vt = VT_BSTR;
    // A null _bstr_t likewise turns into a zero-length BSTR.
    bstrVal = b.GetBSTR() ? b.copy() : SysAllocStringLen(nullptr, 0);
}

_variant_t::_variant_t(IDispatch* p, bool fAddRef) {
    VariantInit(this);
    vt = VT_DISPATCH;
    pdispVal = p;
    // With fAddRef false the caller's reference is adopted, and the destructor will release it.
    if (p && fAddRef) p->AddRef();
}

_variant_t::_variant_t(IUnknown* p, bool fAddRef) {
    VariantInit(this);
    vt = VT_UNKNOWN;
    punkVal = p;
    if (p && fAddRef) p->AddRef();
}

// The cast selects the VARIANT overload; without it this operator would call itself endlessly.
_variant_t& _variant_t::operator=(const _variant_t& v) { return *this = static_cast<const VARIANT&>(v); }

_variant_t& _variant_t::operator=(_variant_t&& v) noexcept {
    // Moving onto itself would otherwise clear the value before it is taken over.
    if (this != &v) {
        VariantClear(this);
        static_cast<VARIANT&>(*this) = v;
        VariantInit(&v);
    }
    return *this;
}

_variant_t& _variant_t::operator=(const VARIANT& v) {
    CheckHr(VariantCopy(this, &v));
    return *this;
}

namespace {
// The result is a plain VARIANT that frees nothing, so whoever calls this owns what it holds. The
// numeric conversions have nothing to free.
VARIANT Converted(const VARIANT& v, VARTYPE vt) {
    VARIANT out;
    VariantInit(&out);
    CheckHr(VariantChangeType(&out, &v, 0, vt));
    return out;
}
}  // namespace

_variant_t::operator SHORT() const { return Converted(*this, VT_I2).iVal; }
_variant_t::operator LONG() const { return Converted(*this, VT_I4).lVal; }
_variant_t::operator BYTE() const { return Converted(*this, VT_UI1).bVal; }
_variant_t::operator bool() const { return Converted(*this, VT_BOOL).boolVal != VARIANT_FALSE; }
_variant_t::operator double() const { return Converted(*this, VT_R8).dblVal; }

_variant_t::operator _bstr_t() const {
    VARIANT v = Converted(*this, VT_BSTR);
    // Adopts the converted BSTR, so it is neither copied nor leaked.
    return _bstr_t(v.bstrVal, false);
}

_variant_t::operator IDispatch*() const { return Converted(*this, VT_DISPATCH).pdispVal; }

void _variant_t::Clear() { CheckHr(VariantClear(this)); }

void _variant_t::Attach(VARIANT& v) {
    // Frees the old value first, as the bitwise copy below would overwrite its only pointer.
    Clear();
    static_cast<VARIANT&>(*this) = v;
    VariantInit(&v);
}

VARIANT _variant_t::Detach() {
    VARIANT v = *this;
    // Empties this variant so that its destructor leaves the value alone; the caller now has to
    // clear it.
    VariantInit(this);
    return v;
}

void _variant_t::ChangeType(VARTYPE vt, const VARIANT* src) {
    // Without a source the value is converted in place.
    CheckHr(VariantChangeType(this, src ? src : this, 0, vt));
}

VARIANT* _variant_t::GetAddress() {
    // The address is meant for writing, and a callee would overwrite a held string or object
    // without freeing it.
    Clear();
    return this;
}
