#pragma once
// printf-style formatting used by CString::Format and TraceMessage.
//
// The variadic front ends (CString::Format, AppendFormat, TraceMessage) are templates that pack
// each argument with its real type, so a mismatch between a conversion and its argument can
// never read the wrong bytes: %d with a long prints the long, %u with a negative int prints it
// modulo 2^32, %s with a null pointer prints "(null)", a missing argument prints nothing.
// Only numbers and pointers may be passed; a CString must be passed as (LPCTSTR)s.
//
// Conversions: d i u o x X c f F e E g G a A p s S %%, with the flags - + space # 0, a width
// and a precision (either may be *), and the length modifiers hh h l ll L j z t.
//  - %s takes UTF-8 text; %S, %ls and %ws take UTF-16 text (const char16_t*, e.g. a BSTR).
//    Width and precision of %s and %S count characters, not bytes, so a column is as wide as it
//    was in the single-byte code page of the files.
//  - %c writes one character; a value 0x80-0xFF is taken as a Windows-1252 character.
//    %C and %lc take a UTF-16 code unit.
//  - %n writes nothing (its argument is skipped); an unknown conversion is copied as it stands.

#include <cstdarg>
#include <cstddef>
#include <string>
#include <type_traits>

namespace plat {

struct FormatArg {
    enum class Kind : unsigned char { Signed,
                                      Unsigned,
                                      Double,
                                      LongDouble,
                                      Pointer,
                                      Text,
                                      Text16 };
    Kind kind = Kind::Pointer;
    unsigned char size = 0;  // bytes of an integer argument after promotion
    union {
        long long i;
        unsigned long long u;
        double d;
        long double ld;
        const void* p = nullptr;
        const char* s;
        const char16_t* s16;
    };
};

template <class>
inline constexpr bool kAlwaysFalse = false;

// Packs one argument into `f`. FormatArg is filled in place, never passed or returned by value:
// its union holds a long double, whose by-value passing the x86-64 ABI changed in GCC 4.4.
template <class A>
void PackFormatArg(FormatArg& f, A a) {
    if constexpr (std::is_enum_v<A>) {
        PackFormatArg(f, static_cast<std::underlying_type_t<A>>(a));
    } else if constexpr (std::is_integral_v<A>) {
        if constexpr (sizeof(A) < sizeof(int)) {  // the usual promotion to int
            f.kind = FormatArg::Kind::Signed;
            f.size = sizeof(int);
            f.i = static_cast<int>(a);
        } else if constexpr (std::is_signed_v<A>) {
            f.kind = FormatArg::Kind::Signed;
            f.size = sizeof(A);
            f.i = a;
        } else {
            f.kind = FormatArg::Kind::Unsigned;
            f.size = sizeof(A);
            f.u = a;
        }
    } else if constexpr (std::is_same_v<A, long double>) {
        f.kind = FormatArg::Kind::LongDouble;
        f.ld = a;
    } else if constexpr (std::is_floating_point_v<A>) {
        f.kind = FormatArg::Kind::Double;
        f.d = a;
    } else if constexpr (std::is_null_pointer_v<A>) {
        f.kind = FormatArg::Kind::Pointer;
        f.p = nullptr;
    } else if constexpr (std::is_pointer_v<A>) {
        using Pointee = std::remove_cv_t<std::remove_pointer_t<A>>;
        if constexpr (std::is_same_v<Pointee, char> || std::is_same_v<Pointee, unsigned char> ||
                      std::is_same_v<Pointee, signed char>) {
            f.kind = FormatArg::Kind::Text;
            f.s = reinterpret_cast<const char*>(a);
        } else if constexpr (std::is_same_v<Pointee, char16_t>) {
            f.kind = FormatArg::Kind::Text16;
            f.s16 = a;
        } else if constexpr (std::is_function_v<Pointee>) {
            f.kind = FormatArg::Kind::Pointer;
            f.p = reinterpret_cast<const void*>(a);
        } else {
            f.kind = FormatArg::Kind::Pointer;
            f.p = const_cast<const void*>(static_cast<const volatile void*>(a));
        }
    } else {
        static_assert(kAlwaysFalse<A>,
                      "format arguments are numbers and pointers; pass a CString as (LPCTSTR)s");
    }
}

// Formats with packed arguments (see PackFormatArg).
std::string FormatArgs(const char* format, const FormatArg* args, size_t count);
// Formats from a C argument list; here each conversion must match its argument as for printf.
std::string FormatVa(const char* format, va_list args);

template <class... A>
std::string FormatText(const char* format, A... args) {
    FormatArg packed[sizeof...(A) + 1];
    [[maybe_unused]] size_t i = 0;
    (PackFormatArg(packed[i++], args), ...);
    return FormatArgs(format, packed, sizeof...(A));
}

}  // namespace plat
