// Dispatch tables of the FDT interfaces, the FdtModel type library and the names of the FDT
// error codes.
#include "fdt/FdtModel.h"

#include <array>
#include <mutex>
#include <type_traits>

namespace {

using plat::com::DispMember;
using plat::com::InterfaceInfo;

// The member table of an interface; dispatch ids are 1, 2, 3 ... in member order, and a
// property's get and put share one. The leading nullptr lets a list expand to nothing.
template <class... Members>
constexpr std::array<DispMember, sizeof...(Members)> Table(std::nullptr_t, Members... members) {
    std::array<DispMember, sizeof...(Members)> table{members...};
    for (size_t i = 0; i < table.size(); ++i) table[i].dispid = static_cast<DISPID>(i + 1);
    return table;
}

// Only the list operations of IFdtGroup carry a help string; the IFb methods have none.
template <class Itf>
constexpr const char* MethodHelp(const char* text) {
    return std::is_same_v<Itf, IFdtGroup> ? text : nullptr;
}

// The VARTYPE a property's value travels as through IDispatch.
template <class T>
constexpr VARTYPE VtOf() {
    if constexpr (std::is_same_v<T, BSTR>) return VT_BSTR;
    else if constexpr (std::is_same_v<T, VARIANT>) return VT_EMPTY;  // the VARIANT as it is
    else if constexpr (std::is_same_v<T, BYTE>) return VT_UI1;
    else if constexpr (std::is_same_v<T, VARIANT_BOOL>) return VT_BOOL;
    else if constexpr (std::is_same_v<T, LONG>) return VT_I4;
    else return VT_DISPATCH;  // interface pointers
}

#define FDT_DISP_PROP(X, name, T) , QZ_DISP_PROP(X, 0, T, VtOf<T>(), name)
#define FDT_DISP_METHOD(X, name, params) , QZ_DISP_METHOD(X, 0, name, false, MethodHelp<X>("method " #name))
#define FDT_DISP_RETVAL(X, name, T, result, params) \
    , QZ_DISP_METHOD(X, 0, name, true, MethodHelp<X>("method " #name))
}  // namespace

// The tables are constant data that refer to each other, so none depends on the order of
// start-up.
namespace fdt {
extern const plat::com::TypeLibInfo kTypeLib;
}

namespace {

#define FDT_INTERFACE_INFO(Itf, iidText)                                                                 \
    constexpr auto kMembers_##Itf =                                                                      \
        Table(nullptr FDT_MEMBERS_##Itf(FDT_DISP_PROP, FDT_DISP_METHOD, FDT_DISP_RETVAL, Itf));          \
    constinit const InterfaceInfo kInfo_##Itf{#Itf, IID_##Itf, #Itf " Interface", kMembers_##Itf.data(), \
                                              kMembers_##Itf.size(), &fdt::kTypeLib};
FDT_INTERFACES(FDT_INTERFACE_INFO)

#define FDT_INTERFACE_REF(Itf, iidText) &kInfo_##Itf,
constinit const InterfaceInfo* const kInterfaces[] = {FDT_INTERFACES(FDT_INTERFACE_REF)};

#define FDT_CLASS_INFO(Class, Itf, threading) {#Class, CLSID_##Class, #Class " Class"},
constinit const plat::com::CoClassInfo kClasses[] = {FDT_CLASSES(FDT_CLASS_INFO)};

}  // namespace

#define FDT_TYPE_INFO(Itf, iidText) \
    const InterfaceInfo& Itf::TypeInfo() { return kInfo_##Itf; }
FDT_INTERFACES(FDT_TYPE_INFO)

namespace fdt {

constinit const plat::com::TypeLibInfo kTypeLib{
    "FdtModel", LIBID_FdtModel, 1, 0, "FdtModel 0.98-1 Type Library", kInterfaces, std::size(kInterfaces),
    kClasses, std::size(kClasses)};

const plat::com::TypeLibInfo& TypeLib() { return kTypeLib; }

bool RegisterErrorNames() {
    static std::once_flag once;
    std::call_once(once, [] {
#define FDT_REGISTER_NAME(name, value) plat::com::RegisterHResultName(name, #name);
        FDT_ERROR_CODES(FDT_REGISTER_NAME)
#undef FDT_REGISTER_NAME
    });
    return true;
}

}  // namespace fdt

// The macros above are this file's own.
#undef FDT_DISP_PROP
#undef FDT_DISP_METHOD
#undef FDT_DISP_RETVAL
#undef FDT_INTERFACE_INFO
#undef FDT_INTERFACE_REF
#undef FDT_CLASS_INFO
#undef FDT_TYPE_INFO
