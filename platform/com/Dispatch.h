// IDispatch served from tables: each interface describes its members (dispatch id, name, help
// string and an invoker that calls the vtable method), and a type library groups the interfaces.
#pragma once

#include <string>
#include <tuple>
#include <type_traits>

#include "platform/com/Unknown.h"

namespace plat::com {

struct TypeLibInfo;

// Calls one member on `self` (a pointer to the interface the table describes).
using DispInvoker = HRESULT (*)(void* self, WORD flags, DISPPARAMS* params, VARIANT* result,
                                UINT* argErr);

struct DispMember {
    DISPID dispid;
    const char* name;
    const char* helpString;
    DispInvoker invoke;
};

struct InterfaceInfo {
    const char* name;  // "IFdtParameter"
    IID iid;
    const char* helpString;     // "IFdtParameter Interface"
    const DispMember* members;  // in dispatch-id order
    size_t memberCount;
    const TypeLibInfo* lib;  // the library that publishes the interface
};

struct CoClassInfo {
    const char* name;  // "FdtParameter"
    CLSID clsid;
    const char* helpString;  // "FdtParameter Class"
};

struct TypeLibInfo {
    const char* name;  // "FdtModel"
    GUID libid;
    WORD major;
    WORD minor;
    const char* helpString;
    const InterfaceInfo* const* interfaces;
    size_t interfaceCount;
    const CoClassInfo* classes;
    size_t classCount;
};

// Looks a member up by dispatch id or by name (case-insensitive); null when absent.
const DispMember* FindMember(const InterfaceInfo& info, DISPID id);
const DispMember* FindMember(const InterfaceInfo& info, std::u16string_view name);

// The table-driven IDispatch methods. They load (and cache) the registration of the
// interface's type library first: an unregistered library makes them fail with that HRESULT.
HRESULT DispGetTypeInfo(const InterfaceInfo& info, UINT iTInfo, ITypeInfo** ppTInfo);
HRESULT DispGetIDsOfNames(const InterfaceInfo& info, LPOLESTR* names, UINT cNames, DISPID* ids);
HRESULT DispInvoke(const InterfaceInfo& info, void* self, DISPID id, WORD flags, DISPPARAMS* params,
                   VARIANT* result, EXCEPINFO* excep, UINT* argErr);

// Type library registration in HKEY_CLASSES_ROOT: "TypeLib\{libid}\<major>.<minor>" with the help
// string, the library file below "0\linux", and "Interface\{iid}" for each interface. A failing
// registry call ends registration with its HRESULT; unregistration goes on and returns the first.
HRESULT RegisterTypeLibInfo(const TypeLibInfo& lib, const std::string& path);
HRESULT UnRegisterTypeLibInfo(const TypeLibInfo& lib);
// S_OK when the library is registered, TYPE_E_LIBNOTREGISTERED otherwise.
HRESULT LoadRegTypeLibInfo(const TypeLibInfo& lib);
// Forgets the cached result of LoadRegTypeLibInfo (after a registration changed).
void ResetTypeLibCache();

// ---------------------------------------------------------------------------------------------
// Argument conversion for the invokers.

template <class T>
struct IsInterfacePtr : std::false_type {};
template <class T>
struct IsInterfacePtr<T*> : std::bool_constant<std::is_base_of_v<IUnknown, T>> {};

// The VARTYPE a scalar travels as: the one given, else by size (16-bit values are booleans).
template <class T, VARTYPE VT>
constexpr VARTYPE ScalarVt() {
    if constexpr (VT != VT_EMPTY) return VT;
    else if constexpr (sizeof(T) == 1) return VT_UI1;
    else if constexpr (sizeof(T) == 2) return VT_BOOL;
    else return VT_I4;
}

// Converts one incoming VARIANT into the C++ argument type; the holder owns what it converted.
template <class T, VARTYPE VT = VT_EMPTY>
struct InArg;

HRESULT CoerceTo(const VARIANT& src, VARTYPE vt, VARIANT& dst);  // VariantChangeType on byref-free src

template <VARTYPE VT>
struct InArg<BSTR, VT> {
    VARIANT v{};
    HRESULT From(const VARIANT& src) { return CoerceTo(src, VT_BSTR, v); }
    BSTR Get() { return v.bstrVal; }
    ~InArg() { VariantClear(&v); }
};

template <class T, VARTYPE VT>
requires std::is_arithmetic_v<T>
struct InArg<T, VT> {
    T value{};
    HRESULT From(const VARIANT& src) {
        constexpr VARTYPE target = ScalarVt<T, VT>();
        VARIANT v{};
        HRESULT hr = CoerceTo(src, target, v);
        if (FAILED(hr)) return hr;
        switch (target) {
            case VT_UI1: value = static_cast<T>(v.bVal); break;
            case VT_I2: value = static_cast<T>(v.iVal); break;
            case VT_BOOL: value = static_cast<T>(v.boolVal); break;
            case VT_R8: value = static_cast<T>(v.dblVal); break;
            default: value = static_cast<T>(v.lVal); break;
        }
        return S_OK;
    }
    T Get() { return value; }
};

template <VARTYPE VT>
struct InArg<VARIANT, VT> {
    const VARIANT* p = nullptr;
    HRESULT From(const VARIANT& src) {
        p = (src.vt == (VT_BYREF | VT_VARIANT)) ? src.pvarVal : &src;
        return S_OK;
    }
    VARIANT Get() { return *p; }
};

template <class I, VARTYPE VT>
requires std::is_base_of_v<IUnknown, I>
struct InArg<I*, VT> {
    I* p = nullptr;
    HRESULT From(const VARIANT& src) {
        const VARIANT& s = (src.vt == (VT_BYREF | VT_VARIANT)) ? *src.pvarVal : src;
        IUnknown* unk = nullptr;
        if (s.vt == VT_DISPATCH) unk = s.pdispVal;
        else if (s.vt == VT_UNKNOWN) unk = s.punkVal;
        else if (s.vt == (VT_BYREF | VT_DISPATCH)) unk = *s.ppdispVal;
        else if (s.vt == (VT_BYREF | VT_UNKNOWN)) unk = *s.ppunkVal;
        else if (s.vt == VT_EMPTY || s.vt == VT_NULL) return S_OK;
        else return DISP_E_TYPEMISMATCH;
        if (!unk) return S_OK;
        return unk->QueryInterface(I::iid, reinterpret_cast<void**>(&p)) == S_OK ? S_OK : DISP_E_TYPEMISMATCH;
    }
    I* Get() { return p; }
    ~InArg() {
        if (p) p->Release();
    }
};

// In/out arrays: a byref array is handed through (the callee may replace it in the caller's
// VARIANT); an array passed by value is handed as a copy that the callee may free or replace
// and that is freed after the call, so the caller's array stays whole.
template <VARTYPE VT>
struct InArg<SAFEARRAY**, VT> {
    SAFEARRAY* local = nullptr;
    SAFEARRAY** pp = nullptr;
    HRESULT From(const VARIANT& src) {
        const VARIANT& s = (src.vt == (VT_BYREF | VT_VARIANT)) ? *src.pvarVal : src;
        if ((s.vt & VT_ARRAY) == 0) {
            if (s.vt == VT_EMPTY || s.vt == VT_NULL) {
                pp = &local;
                return S_OK;
            }
            return DISP_E_TYPEMISMATCH;
        }
        if (s.vt & VT_BYREF) pp = s.pparray;
        else {
            if (s.parray) {
                const HRESULT hr = SafeArrayCopy(s.parray, &local);
                if (FAILED(hr)) return hr;
            }
            pp = &local;
        }
        return S_OK;
    }
    SAFEARRAY** Get() { return pp; }
    ~InArg() { SafeArrayDestroy(local); }
};

// In/out strings: a byref string is handed through, so the string the callee puts in its place
// reaches the caller (VT_BYREF|VT_BSTR, or a byref VARIANT holding a string); a string passed by
// value is handed as a copy that the callee may replace and that is freed after the call.
template <VARTYPE VT>
struct InArg<BSTR*, VT> {
    BSTR local = nullptr;
    BSTR* pp = nullptr;
    HRESULT From(const VARIANT& src) {
        if (src.vt == (VT_BYREF | VT_BSTR)) {
            pp = src.pbstrVal;
            return S_OK;
        }
        if (src.vt == (VT_BYREF | VT_VARIANT) && src.pvarVal->vt == VT_BSTR) {
            pp = &src.pvarVal->bstrVal;
            return S_OK;
        }
        if (src.vt == (VT_BYREF | VT_VARIANT) && src.pvarVal->vt == (VT_BYREF | VT_BSTR)) {
            pp = src.pvarVal->pbstrVal;
            return S_OK;
        }
        const VARIANT& s = (src.vt == (VT_BYREF | VT_VARIANT)) ? *src.pvarVal : src;
        pp = &local;
        if (s.vt == VT_EMPTY || s.vt == VT_NULL) return S_OK;
        VARIANT v{};
        const HRESULT hr = CoerceTo(s, VT_BSTR, v);
        if (FAILED(hr)) return hr;
        local = v.bstrVal;
        return S_OK;
    }
    BSTR* Get() { return pp; }
    ~InArg() { SysFreeString(local); }
};

// In/out numbers: a byref number of the method's own type is handed through, so what the callee
// writes reaches the caller; a number passed by value (or of another type) is converted into a
// copy that the callee may change and that is dropped after the call.
template <class T, VARTYPE VT>
requires std::is_arithmetic_v<T>
struct InArg<T*, VT> {
    T local{};
    T* pp = &local;
    static T* Direct(const VARIANT& s) {
        constexpr VARTYPE target = ScalarVt<T, VT>();
        if (s.vt != (VT_BYREF | target)) return nullptr;
        if constexpr (target == VT_I4 && sizeof(T) == sizeof(LONG)) return reinterpret_cast<T*>(s.plVal);
        else if constexpr (target == VT_I2 && sizeof(T) == sizeof(SHORT)) return reinterpret_cast<T*>(s.piVal);
        else return nullptr;
    }
    HRESULT From(const VARIANT& src) {
        if (T* p = Direct(src)) {
            pp = p;
            return S_OK;
        }
        if (src.vt == (VT_BYREF | VT_VARIANT)) {
            if (T* p = Direct(*src.pvarVal)) {
                pp = p;
                return S_OK;
            }
        }
        InArg<T, VT> value;
        const HRESULT hr = value.From(src);
        if (SUCCEEDED(hr)) local = value.Get();
        return hr;
    }
    T* Get() { return pp; }
};

// Result holders for out, retval parameters; Move() hands the value to the caller's VARIANT.
template <class T, VARTYPE VT = VT_EMPTY>
struct OutArg;

template <VARTYPE VT>
struct OutArg<BSTR, VT> {
    BSTR value = nullptr;
    BSTR* Ptr() { return &value; }
    void Move(VARIANT* r) {
        r->vt = VT_BSTR;
        r->bstrVal = value;
        value = nullptr;
    }
    ~OutArg() { SysFreeString(value); }
};

template <class T, VARTYPE VT>
requires std::is_arithmetic_v<T>
struct OutArg<T, VT> {
    T value{};
    T* Ptr() { return &value; }
    void Move(VARIANT* r) {
        constexpr VARTYPE target = ScalarVt<T, VT>();
        r->vt = target;
        switch (target) {
            case VT_UI1: r->bVal = static_cast<BYTE>(value); break;
            case VT_I2: r->iVal = static_cast<SHORT>(value); break;
            case VT_BOOL: r->boolVal = static_cast<VARIANT_BOOL>(value); break;
            case VT_R8: r->dblVal = static_cast<double>(value); break;
            default: r->lVal = static_cast<LONG>(value); break;
        }
    }
};

template <VARTYPE VT>
struct OutArg<VARIANT, VT> {
    VARIANT value{};
    VARIANT* Ptr() { return &value; }
    void Move(VARIANT* r) {
        *r = value;
        value.vt = VT_EMPTY;
    }
    ~OutArg() { VariantClear(&value); }
};

template <class I, VARTYPE VT>
requires std::is_base_of_v<IUnknown, I>
struct OutArg<I*, VT> {
    I* value = nullptr;
    I** Ptr() { return &value; }
    void Move(VARIANT* r) {
        if constexpr (std::is_base_of_v<IDispatch, I>) {
            r->vt = VT_DISPATCH;
            r->pdispVal = value;
        } else {
            r->vt = VT_UNKNOWN;
            r->punkVal = value;
        }
        value = nullptr;
    }
    ~OutArg() {
        if (value) value->Release();
    }
};

template <VARTYPE VT>
struct OutArg<SAFEARRAY*, VT> {
    SAFEARRAY* value = nullptr;
    SAFEARRAY** Ptr() { return &value; }
    void Move(VARIANT* r) {
        VARTYPE et = VT_EMPTY;
        if (value) SafeArrayGetVartype(value, &et);
        r->vt = static_cast<VARTYPE>(VT_ARRAY | et);
        r->parray = value;
        value = nullptr;
    }
    ~OutArg() { SafeArrayDestroy(value); }
};

// ---------------------------------------------------------------------------------------------
// Invokers built from member-function pointers.

template <class Itf, class T, VARTYPE VT, HRESULT (Itf::*Get)(T*), HRESULT (Itf::*Put)(T)>
HRESULT PropInvoke(void* self, WORD flags, DISPPARAMS* p, VARIANT* result, UINT* argErr) {
    Itf* obj = static_cast<Itf*>(self);
    const UINT argc = p ? p->cArgs : 0;
    if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
        if (argc != 1) return DISP_E_BADPARAMCOUNT;
        InArg<T, VT> arg;
        HRESULT hr = arg.From(p->rgvarg[0]);
        if (FAILED(hr)) {
            if (argErr) *argErr = 0;
            return hr;
        }
        return (obj->*Put)(arg.Get());
    }
    if (flags & (DISPATCH_PROPERTYGET | DISPATCH_METHOD)) {
        if (argc != 0) return DISP_E_BADPARAMCOUNT;
        using Base = std::remove_cv_t<T>;
        OutArg<Base, VT> out;
        HRESULT hr = (obj->*Get)(out.Ptr());
        if (SUCCEEDED(hr) && result) out.Move(result);
        return hr;
    }
    return DISP_E_MEMBERNOTFOUND;
}

template <class Sig>
struct MemFnTraits;
template <class C, class... A>
struct MemFnTraits<HRESULT (C::*)(A...)> {
    using Class = C;
    using Args = std::tuple<A...>;
    static constexpr size_t count = sizeof...(A);
};

template <class T>
struct RetvalBase;
template <class T>
struct RetvalBase<T*> {
    using type = T;
};

// The VARTYPE a method's argument or result of type T travels as: 16-bit integers as Vt16
// (VT_BOOL unless the table says VT_I2), everything else by its own type.
template <class T, VARTYPE Vt16>
constexpr VARTYPE ArgVt() {
    if constexpr (std::is_integral_v<T> && sizeof(T) == 2) return Vt16;
    else return VT_EMPTY;
}

template <auto Fn, bool Retval, VARTYPE Vt16, size_t... I>
HRESULT MethodInvokeImpl(void* self, DISPPARAMS* p, VARIANT* result, UINT* argErr,
                         std::index_sequence<I...>) {
    using Tr = MemFnTraits<decltype(Fn)>;
    using Itf = typename Tr::Class;
    constexpr size_t nIn = sizeof...(I);
    const UINT argc = p ? p->cArgs : 0;
    if (argc != nIn) return DISP_E_BADPARAMCOUNT;
    std::tuple<InArg<std::remove_cv_t<std::tuple_element_t<I, typename Tr::Args>>,
                     ArgVt<std::remove_cv_t<std::tuple_element_t<I, typename Tr::Args>>, Vt16>()>...>
        in;
    HRESULT hr = S_OK;
    // Arguments come in reverse order; the first one that cannot be converted stops the call.
    auto convert = [&](auto& holder, size_t i) {
        if (FAILED(hr)) return;
        hr = holder.From(p->rgvarg[nIn - 1 - i]);
        if (FAILED(hr) && argErr) *argErr = static_cast<UINT>(nIn - 1 - i);
    };
    (convert(std::get<I>(in), I), ...);
    (void)convert;
    if (FAILED(hr)) return hr;
    Itf* obj = static_cast<Itf*>(self);
    if constexpr (Retval) {
        using R = typename RetvalBase<std::tuple_element_t<Tr::count - 1, typename Tr::Args>>::type;
        OutArg<R, ArgVt<R, Vt16>()> out;
        hr = (obj->*Fn)(std::get<I>(in).Get()..., out.Ptr());
        if (SUCCEEDED(hr) && result) out.Move(result);
        return hr;
    } else {
        return (obj->*Fn)(std::get<I>(in).Get()...);
    }
}

template <auto Fn, bool Retval, VARTYPE Vt16 = VT_BOOL>
HRESULT MethodInvoke(void* self, WORD flags, DISPPARAMS* p, VARIANT* result, UINT* argErr) {
    if (!(flags & DISPATCH_METHOD)) return DISP_E_MEMBERNOTFOUND;
    using Tr = MemFnTraits<decltype(Fn)>;
    constexpr size_t nIn = Retval ? Tr::count - 1 : Tr::count;
    return MethodInvokeImpl<Fn, Retval, Vt16>(self, p, result, argErr, std::make_index_sequence<nIn>{});
}

}  // namespace plat::com

// Table entries: a property with its get_/put_ pair, a method with or without an out, retval.
#define QZ_DISP_PROP(Itf, id, T, vt, name)                                           \
    ::plat::com::DispMember {                                                        \
        id, #name, "property " #name,                                                \
            &::plat::com::PropInvoke<Itf, T, vt, &Itf::get_##name, &Itf::put_##name> \
    }
#define QZ_DISP_METHOD(Itf, id, name, retval, help) \
    ::plat::com::DispMember { id, #name, help, &::plat::com::MethodInvoke<&Itf::raw_##name, retval> }
// A method whose 16-bit integers are numbers (VT_I2), not booleans.
#define QZ_DISP_METHOD_I2(Itf, id, name, retval, help) \
    ::plat::com::DispMember { id, #name, help, &::plat::com::MethodInvoke<&Itf::raw_##name, retval, VT_I2> }
