// FdtModel, the in-process server of the FDT value classes: eighteen small objects that hold
// what is put into them and hand out copies, and the four exports of the library.
#include <cstdlib>
#include <cstring>
#include <limits>

#include "fdt/FdtModel.h"

namespace {

using plat::com::ComObject;
using plat::com::DispatchImpl;

// Stores a copy of value in slot (an initialised VARIANT), releasing what slot held. A value
// that cannot be copied is stored as VT_ERROR carrying the copy's HRESULT, which is returned.
HRESULT StoreCopy(VARIANT& slot, const VARIANT& value) {
    VARIANT copy;
    VariantInit(&copy);
    const HRESULT hr = VariantCopy(&copy, &value);
    VariantClear(&slot);
    if (FAILED(hr)) {
        slot.vt = VT_ERROR;
        slot.scode = hr;
        return hr;
    }
    slot = copy;
    return S_OK;
}

// One property with the copy rules all classes share. Numbers and VARIANT_BOOLs are stored
// unchanged (no range check).
template <class T>
class Field {
public:
    HRESULT Get(T* out) const {
        if (!out) return E_POINTER;
        *out = m_value;
        return S_OK;
    }
    HRESULT Put(T value) {
        m_value = value;
        return S_OK;
    }
    void Clear() {}

private:
    T m_value{};
};

template <>
class Field<BSTR> {
public:
    ~Field() { Clear(); }
    // A copy with the stored length; a text never set (or set to null) reads as "".
    HRESULT Get(BSTR* out) const {
        if (!out) return E_POINTER;
        *out = m_value ? SysAllocStringLen(m_value, SysStringLen(m_value)) : SysAllocString(u"");
        return *out ? S_OK : E_OUTOFMEMORY;
    }
    // Stores a copy made up to the first NUL character; null stores null.
    HRESULT Put(BSTR value) {
        BSTR copy = nullptr;
        if (value && !(copy = SysAllocStringLen(value, plat::com::BstrTextLen(value)))) return E_OUTOFMEMORY;
        SysFreeString(m_value);
        m_value = copy;
        return S_OK;
    }
    void Clear() {
        SysFreeString(m_value);
        m_value = nullptr;
    }

private:
    BSTR m_value = nullptr;
};

template <>
class Field<VARIANT> {
public:
    Field() { VariantInit(&m_value); }
    ~Field() { Clear(); }
    HRESULT Get(VARIANT* out) const {
        if (!out) return E_POINTER;
        VariantInit(out);
        return VariantCopy(out, &m_value);
    }
    HRESULT Put(VARIANT value) { return StoreCopy(m_value, value); }
    void Clear() { VariantClear(&m_value); }

private:
    VARIANT m_value;
};

template <class I>
class Field<I*> {
public:
    ~Field() { Clear(); }
    // The held pointer with a reference for the caller, or null.
    HRESULT Get(I** out) const {
        if (!out) return E_POINTER;
        *out = m_p;
        if (m_p) m_p->AddRef();
        return S_OK;
    }
    HRESULT Put(I* p) {
        if (p) p->AddRef();
        I* old = std::exchange(m_p, p);
        if (old) old->Release();
        return S_OK;
    }
    void Clear() {
        if (I* old = std::exchange(m_p, nullptr)) old->Release();
    }
    // Takes over the caller's reference.
    void Adopt(I* p) {
        Clear();
        m_p = p;
    }

private:
    I* m_p = nullptr;
};

// The class of this library that implements an interface, for the interfaces that have one.
template <class Itf>
constexpr const CLSID* kClassOf = nullptr;
// Read only by `if constexpr` below, which clang does not count as a use.
#define FDT_CLASS_OF(Class, Itf, threading) template <> \
                                            [[maybe_unused]] constexpr const CLSID* kClassOf<Itf> = &CLSID_##Class;
FDT_CLASSES(FDT_CLASS_OF)
#undef FDT_CLASS_OF

// The containers start with a new object in every property whose interface is one of this
// library's classes (the descriptors), created by class id as any client would; the frame's
// handles start null.
template <class T>
HRESULT CreateDefault(Field<T>&) {
    return S_OK;
}
template <class I>
HRESULT CreateDefault(Field<I*>& field) {
    if constexpr (kClassOf<I> == nullptr) {
        return S_OK;
    } else {
        I* p = nullptr;
        const HRESULT hr = CoCreateInstance(*kClassOf<I>, nullptr, CLSCTX_ALL, I::iid, reinterpret_cast<void**>(&p));
        if (SUCCEEDED(hr)) field.Adopt(p);
        return hr;
    }
}

// The properties of an interface, one Field each, with its get_ and put_ methods. At
// destruction they are released in their order (the descriptors before the handles).
template <class Itf>
class Properties;

#define FDT_IMPL_PROP(X, name, T)                                      \
public:                                                                \
    HRESULT get_##name(T* pVal) override { return name.Get(pVal); }    \
    HRESULT put_##name(T newVal) override { return name.Put(newVal); } \
                                                                       \
protected:                                                             \
    Field<T> name;
#define FDT_CLEAR_PROP(X, name, T) name.Clear();
#define FDT_CREATE_PROP(X, name, T) \
    if (SUCCEEDED(hr)) hr = CreateDefault(name);

#define FDT_PROPERTIES(Class, Itf, threading)                                                                                  \
    template <>                                                                                                                \
    class Properties<Itf> : public DispatchImpl<Itf> {                                                                         \
        FDT_MEMBERS_##Itf(FDT_IMPL_PROP, FDT_SKIP, FDT_SKIP, Itf)                                                              \
                                                                                                                               \
            protected : ~Properties(){FDT_MEMBERS_##Itf(FDT_CLEAR_PROP, FDT_SKIP, FDT_SKIP, Itf)} HRESULT CreateSubObjects() { \
            HRESULT hr = S_OK;                                                                                                 \
            FDT_MEMBERS_##Itf(FDT_CREATE_PROP, FDT_SKIP, FDT_SKIP, Itf) return hr;                                             \
        }                                                                                                                      \
    };
FDT_CLASSES(FDT_PROPERTIES)
#undef FDT_PROPERTIES
#undef FDT_IMPL_PROP
#undef FDT_CLEAR_PROP
#undef FDT_CREATE_PROP

// Seventeen of the classes are their properties and nothing else. A sub-object that cannot
// be created fails the creation with its HRESULT; the container is destroyed again.
template <class Itf>
class ValueObject final : public ComObject<ValueObject<Itf>, Properties<Itf>> {
public:
    HRESULT FinalConstruct() { return this->CreateSubObjects(); }
};

// FdtGroup adds an ordered list of VARIANTs, a growable array that doubles its capacity.
class FdtGroup final : public ComObject<FdtGroup, Properties<IFdtGroup>> {
public:
    ~FdtGroup() override { raw_RemoveAllValues(); }

    HRESULT raw_GetNumValues(LONG* numValues) override {
        if (!numValues) return E_POINTER;
        *numValues = m_count;
        return S_OK;
    }
    HRESULT raw_AddValue(VARIANT value) override {
        if (m_count == m_capacity && !Grow()) return E_FAIL;
        VARIANT& slot = m_values[m_count++];
        VariantInit(&slot);
        return StoreCopy(slot, value);
    }
    HRESULT raw_SetValue(LONG index, VARIANT value) override {
        if (!InRange(index)) return E_INVALIDARG;
        return StoreCopy(m_values[index], value);
    }
    HRESULT raw_GetValue(LONG index, VARIANT* value) override {
        if (!value) return E_POINTER;
        VariantInit(value);
        if (!InRange(index)) return E_INVALIDARG;
        return VariantCopy(value, &m_values[index]);
    }
    HRESULT raw_RemoveValue(LONG index) override {
        if (!InRange(index)) return E_INVALIDARG;
        VariantClear(&m_values[index]);
        std::memmove(&m_values[index], &m_values[index + 1], sizeof(VARIANT) * (m_count - index - 1));
        --m_count;
        return S_OK;
    }
    HRESULT raw_RemoveAllValues() override {
        for (LONG i = 0; i < m_count; ++i) VariantClear(&m_values[i]);
        std::free(m_values);
        m_values = nullptr;
        m_count = m_capacity = 0;
        return S_OK;
    }

private:
    bool InRange(LONG index) const { return index >= 0 && index < m_count; }
    // Twice the capacity (one element when empty); false leaves the list unchanged.
    bool Grow() {
        constexpr LONG kMax = std::numeric_limits<LONG>::max() / static_cast<LONG>(sizeof(VARIANT));
        if (m_capacity > kMax / 2) return false;
        const LONG capacity = m_capacity == 0 ? 1 : m_capacity * 2;
        void* p = std::realloc(m_values, sizeof(VARIANT) * static_cast<size_t>(capacity));
        if (!p) return false;
        m_values = static_cast<VARIANT*>(p);
        m_capacity = capacity;
        return true;
    }

    VARIANT* m_values = nullptr;
    LONG m_count = 0;
    LONG m_capacity = 0;
};

template <class Itf>
struct Implementation {
    using type = ValueObject<Itf>;
};
template <>
struct Implementation<IFdtGroup> {
    using type = FdtGroup;
};

enum ClassIndex {
#define FDT_CLASS_INDEX(Class, Itf, threading) kIndex_##Class,
    FDT_CLASSES(FDT_CLASS_INDEX)
#undef FDT_CLASS_INDEX
};

const plat::com::ClassEntry kEntries[] = {
#define FDT_CLASS_ENTRY(Class, Itf, threading)                                                        \
    {&fdt::TypeLib().classes[kIndex_##Class], "FdtModel." #Class ".1", "FdtModel." #Class, threading, \
     &Implementation<Itf>::type::CreateInstance},
    FDT_CLASSES(FDT_CLASS_ENTRY)
#undef FDT_CLASS_ENTRY
};

plat::com::ComModule g_module(kEntries, std::size(kEntries), &fdt::TypeLib());

}  // namespace

QZ_COM_MODULE(g_module)
QZ_COM_SERVER_EXPORTS(g_module)
