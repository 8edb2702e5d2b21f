/*
 * Turns a printf-style format and its arguments into a string. Walk copies the literal text,
 * parses each conversion into a Directive and pulls its value through two callbacks: FormatArgs
 * serves them from an array of packed arguments, FormatVa from a va_list. AppendConversion then
 * writes the value by the conversion letter and the kind stored in the FormatArg; numbers that
 * need more than plain decimal digits go to snprintf with a rebuilt directive. Arguments are
 * consumed strictly in order: a star width, a star precision, then the value.
 */
#include "platform/base/Format.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "platform/base/CodePage.h"
#include "platform/base/NumberText.h"

namespace plat {
namespace {

// Length modifiers as the format spells them; q has no entry of its own and is stored as ll.
enum class Length { None,
                    hh,
                    h,
                    l,
                    ll,
                    L,
                    j,
                    z,
                    t,
                    w };

// One parsed conversion without its percent sign. Walk replaces a -2 in width or precision before
// the value is formatted, so AppendConversion sees -1 or a real number.
struct Directive {
    std::string flags;
    int width = -1;      // -1: none; -2: taken from the arguments
    int precision = -1;  // -1: none; -2: taken from the arguments
    Length length = Length::None;
    char conv = 0;
};

// Reads decimal digits and returns the first character that is none. Without a digit the value is
// 0, so "%.f" has precision 0 as in printf. Once value has reached INT_MAX / 10, further digits
// are consumed but not added, so it cannot overflow: 2147483647 is read as 214748364.
const char* ParseNumber(const char* p, int& value) {
    value = 0;
    while (*p >= '0' && *p <= '9') {
        if (value < INT_MAX / 10) {
            value = value * 10 + (*p - '0');
        }
        ++p;
    }
    return p;
}

// Parses the conversion after '%'; returns the character after it, or nullptr when the
// format ends inside the conversion.
const char* ParseDirective(const char* p, Directive& directive) {
    // The test for 0 is needed because strchr also finds the null that ends its string. A zero in
    // front of a width is taken here as a flag: "%05d" gives flag 0 and width 5.
    while (*p != 0 && std::strchr("-+ #0", *p) != nullptr) {
        directive.flags += *p++;
    }
    if (*p == '*') {
        directive.width = -2;
        ++p;
    } else if (*p >= '0' && *p <= '9') {
        p = ParseNumber(p, directive.width);
    }
    if (*p == '.') {
        ++p;
        if (*p == '*') {
            directive.precision = -2;
            ++p;
        } else {
            p = ParseNumber(p, directive.precision);
        }
    }
    // A second letter belongs to the modifier only if it repeats the first. In "%hld" the l
    // therefore becomes the conversion, which Walk does not know, so the text is copied.
    if (*p == 'h' || *p == 'l') {
        const char c = *p++;
        const bool twice = *p == c;
        p += twice ? 1 : 0;
        directive.length = c == 'h' ? (twice ? Length::hh : Length::h) : (twice ? Length::ll : Length::l);
    } else {
        // The two arrays run in parallel: the position of a letter in kLetters picks its entry in
        // kLengths, so both must change together.
        static constexpr char kLetters[] = "Lqjztw";
        static constexpr Length kLengths[] = {Length::L, Length::ll, Length::j, Length::z, Length::t, Length::w};
        const char* at = *p != 0 ? std::strchr(kLetters, *p) : nullptr;
        if (at != nullptr) {
            directive.length = kLengths[at - kLetters];
            ++p;
        }
    }
    if (*p == 0) {
        return nullptr;
    }
    directive.conv = *p++;
    return p;
}

// Tells FormatVa which pointer type to take from the list; packed arguments carry their own kind
// and do not need it. An h makes S narrow.
bool IsWideText(const Directive& s) {
    return (s.conv == 's' && (s.length == Length::l || s.length == Length::w)) ||
           (s.conv == 'S' && s.length != Length::h);
}

// Unlike S, a C stays wide whatever the length modifier.
bool IsWideChar(const Directive& s) {
    return s.conv == 'C' || (s.conv == 'c' && (s.length == Length::l || s.length == Length::w));
}

// Reads an argument of whatever kind as a signed 64-bit number, for %d and for a star; a pointer
// gives its address.
long long SignedValue(const FormatArg& a) {
    switch (a.kind) {
        case FormatArg::Kind::Signed: return a.i;
        // A 4-byte 4294967295 comes out as -1, an 8-byte one stays 4294967295.
        case FormatArg::Kind::Unsigned:
            // Reinterpreted at the argument's own width, as printf does with %d.
            return a.size >= sizeof(long long) ? static_cast<long long>(a.u)
                                               : static_cast<long long>(static_cast<int32_t>(a.u));
        // Casting a floating value that does not fit is undefined, so NaN becomes 0 and values
        // from 9.2e18 in magnitude, just inside the 64-bit range, become the limit itself.
        // Otherwise the fraction is dropped: 2.9 gives 2.
        case FormatArg::Kind::Double:
        case FormatArg::Kind::LongDouble: {
            const long double v = a.kind == FormatArg::Kind::Double ? a.d : a.ld;
            if (!(v == v)) return 0;
            if (v >= 9.2e18L) return LLONG_MAX;
            if (v <= -9.2e18L) return LLONG_MIN;
            return static_cast<long long>(v);
        }
        default: return static_cast<long long>(reinterpret_cast<intptr_t>(a.p));
    }
}

// A narrow signed value is cut to 32 bits before it is widened; widening -1 directly would give
// 18446744073709551615.
unsigned long long UnsignedValue(const FormatArg& a) {
    if (a.kind == FormatArg::Kind::Signed && a.size < sizeof(long long)) {
        return static_cast<uint32_t>(a.i);  // -1 as an int prints as 4294967295
    }
    if (a.kind == FormatArg::Kind::Unsigned) {
        return a.u;
    }
    return static_cast<unsigned long long>(SignedValue(a));
}

// Formats one value with a directive whose length modifier must match T, since snprintf reads the
// argument by it. The first call tries the stack buffer and reports the full length; a longer
// result, as from "%200d", is formatted again into a string of the right size.
template <class T>
void AppendPrintf(std::string& out, const std::string& directive, T value) {
    const ClassicNumbers classic;  // the decimal point, whatever the user's locale
    char buf[128];
    const int n = std::snprintf(buf, sizeof buf, directive.c_str(), value);
    // A negative count is an error, such as a result longer than INT_MAX; nothing is appended.
    if (n < 0) {
        return;
    }
    // The count leaves out the closing null, so a count equal to the buffer size already means a
    // cut text.
    if (size_t(n) < sizeof buf) {
        out.append(buf, size_t(n));
        return;
    }
    std::string big(size_t(n) + 1, '\0');
    std::snprintf(big.data(), big.size(), directive.c_str(), value);
    out.append(big.data(), size_t(n));
}

// printf conversion text for one value: flags, width, precision, the given length and conv.
std::string PrintfDirective(const Directive& s, const char* length, char conv) {
    std::string directive = "%" + s.flags;
    if (s.width >= 0) directive += std::to_string(s.width);
    // Appended: g++ 12 warns falsely (-Wrestrict) of "literal" + std::string at -O2.
    if (s.precision >= 0) directive.append(".").append(std::to_string(s.precision));
    return directive + length + conv;
}

// Text padded to the width; width and precision count characters.
void AppendText(std::string& out, std::string_view text, const Directive& s) {
    // The end moves on by whole UTF-8 characters, so a precision never splits one. An "ä" is two
    // bytes but one character, and width 5 adds four blanks to it.
    size_t end = 0;
    int chars = 0;
    while (end < text.size() && (s.precision < 0 || chars < s.precision)) {
        DecodeUtf8(text, end);
        ++chars;
    }
    // Comparing first keeps the difference from going negative; width -1, for none, also ends up
    // with no padding.
    const size_t pad = s.width > chars ? size_t(s.width - chars) : 0;
    const bool left = s.flags.find('-') != std::string::npos;
    if (!left) out.append(pad, ' ');
    out.append(text.substr(0, end));
    if (left) out.append(pad, ' ');
}

// A number without flags, width or precision: its decimal digits as printf writes them, without
// the detour through a printf directive (key names and values of every file go this way).
bool IsPlain(const Directive& s) { return s.flags.empty() && s.width < 0 && s.precision < 0; }

// No error check is needed: the longest 64-bit number, -9223372036854775808, has 20 characters and
// fits the buffer.
template <class T>
void AppendDecimal(std::string& out, T value) {
    char buf[24];
    const auto result = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, result.ptr);
}

// Writes one value. The letter picks the branch, and the argument's kind decides how the union is
// read, so a mismatch is converted and not misread.
void AppendConversion(std::string& out, const Directive& s, const FormatArg& a) {
    switch (s.conv) {
        case 'd':
        case 'i': {
            // The directive is rebuilt with ll for every integer, so hh and h must cut the value
            // here: "%hhd" of 300 prints 44.
            long long v = SignedValue(a);
            if (s.length == Length::hh) v = static_cast<signed char>(v);
            if (s.length == Length::h) v = static_cast<short>(v);
            if (IsPlain(s)) AppendDecimal(out, v);
            else AppendPrintf(out, PrintfDirective(s, "ll", 'd'), v);
            break;
        }
        case 'u':
        case 'o':
        case 'x':
        case 'X': {
            // The same cut without a sign: "%hhx" of -1 prints ff.
            unsigned long long v = UnsignedValue(a);
            if (s.length == Length::hh) v = static_cast<unsigned char>(v);
            if (s.length == Length::h) v = static_cast<unsigned short>(v);
            // Octal and hexadecimal always go through printf, since AppendDecimal knows only base
            // ten.
            if (s.conv == 'u' && IsPlain(s)) AppendDecimal(out, v);
            else AppendPrintf(out, PrintfDirective(s, "ll", s.conv), v);
            break;
        }
        case 'f':
        case 'F':
        case 'e':
        case 'E':
        case 'g':
        case 'G':
        case 'a':
        case 'A': {
            // All numeric kinds meet in long double and are narrowed to double unless the format
            // says L. A pointer or text leaves the 0.
            long double v = 0;
            if (a.kind == FormatArg::Kind::Double) v = a.d;
            else if (a.kind == FormatArg::Kind::LongDouble) v = a.ld;
            else if (a.kind == FormatArg::Kind::Unsigned) v = static_cast<long double>(a.u);
            else if (a.kind == FormatArg::Kind::Signed) v = static_cast<long double>(a.i);
            if (s.length == Length::L) {
                AppendPrintf(out, PrintfDirective(s, "L", s.conv), v);
            } else {
                AppendPrintf(out, PrintfDirective(s, "", s.conv), static_cast<double>(v));
            }
            break;
        }
        case 'p': {
            const void* p = a.p;
            // An integer given to %p is shown as the address of that value.
            if (a.kind == FormatArg::Kind::Signed || a.kind == FormatArg::Kind::Unsigned) {
                p = reinterpret_cast<const void*>(static_cast<uintptr_t>(a.u));
            }
            AppendPrintf(out, PrintfDirective(s, "", 'p'), p);
            break;
        }
        case 'c':
        case 'C': {
            std::string ch;
            // A wide conversion keeps one 16-bit unit, a narrow one the low byte, which is mapped
            // from Windows-1252: 0x80 gives the euro sign.
            const unsigned long long v = UnsignedValue(a);
            AppendUtf8(ch, IsWideChar(s) ? char32_t(v & 0xFFFF)
                                         : CodePointFromCp1252(static_cast<unsigned char>(v)));
            // A precision must not reach AppendText, where "%.0c" would drop the character.
            Directive noPrecision = s;
            noPrecision.precision = -1;
            AppendText(out, ch, noPrecision);
            break;
        }
        case 's':
        case 'S': {
            // The packed kind decides how text is read, not the letter: UTF-16 given to %s is
            // converted as well. Numbers are written out as text, so 42 under "%5s" is padded like
            // a word.
            if (a.kind == FormatArg::Kind::Text16 || a.kind == FormatArg::Kind::Text ||
                a.kind == FormatArg::Kind::Pointer) {
                if (a.p == nullptr) {
                    AppendText(out, "(null)", s);
                } else if (a.kind == FormatArg::Kind::Text16) {
                    AppendText(out, Utf8FromUtf16(a.s16), s);
                } else if (a.kind == FormatArg::Kind::Text) {
                    AppendText(out, a.s, s);
                } else {
                    AppendPrintf(out, PrintfDirective(Directive{}, "", 'p'), a.p);  // not text: show the address
                }
            } else if (a.kind == FormatArg::Kind::Unsigned) {
                AppendText(out, std::to_string(a.u), s);
            } else if (a.kind == FormatArg::Kind::Signed) {
                AppendText(out, std::to_string(a.i), s);
            } else {
                AppendText(out, FormatDouble("%f", a.kind == FormatArg::Kind::Double ? a.d : double(a.ld)), s);
            }
            break;
        }
        default: break;  // %n: the argument is skipped, nothing is written
    }
}

// The n is listed so that Walk takes its argument; otherwise the next conversion would receive it.
bool KnownConversion(char c) { return c != 0 && std::strchr("diuoxXcCfFeEgGaApsSn", c) != nullptr; }

// Walks the format; `next(directive, arg)` fills the argument for a conversion and returns false
// when it is missing, `star` gives the int for a '*' width or precision.
template <class NextArg, class StarArg>
std::string Walk(const char* format, NextArg&& next, StarArg&& star) {
    std::string out;
    if (format == nullptr) {
        return out;
    }
    const char* p = format;
    while (*p != 0) {
        const char* pct = std::strchr(p, '%');
        if (pct == nullptr) {
            out.append(p);
            break;
        }
        out.append(p, size_t(pct - p));
        // Only two adjacent percent signs make one. "%5%" goes on to the parser and is copied
        // unchanged as an unknown conversion.
        if (pct[1] == '%') {
            out += '%';
            p = pct + 2;
            continue;
        }
        Directive directive;
        const char* after = ParseDirective(pct + 1, directive);
        // No argument is taken here, not even for a star inside the conversion: after "%*y" the
        // next conversion gets the argument the star would have used.
        if (after == nullptr || !KnownConversion(directive.conv)) {
            const char* stop = after == nullptr ? pct + std::strlen(pct) : after;
            out.append(pct, size_t(stop - pct));  // copied as it stands
            p = stop;
            continue;
        }
        p = after;
        // The star values stand before the converted value in the argument list, width first, so
        // this order must stay.
        if (directive.width == -2) {
            directive.width = star();
            // A negative star width means left-aligned: -8 becomes the flag '-' and width 8.
            // INT_MIN has no positive counterpart and becomes INT_MAX.
            if (directive.width < 0) {
                directive.flags += '-';
                directive.width = directive.width == INT_MIN ? INT_MAX : -directive.width;
            }
        }
        if (directive.precision == -2) {
            directive.precision = star();
            // A negative star precision counts as none given.
            if (directive.precision < 0) directive.precision = -1;
        }
        FormatArg arg;
        if (next(directive, arg)) {
            AppendConversion(out, directive, arg);
        }
    }
    return out;
}

}  // namespace

// Both callbacks advance the same index, which keeps stars and values in step; arguments left over
// at the end are ignored.
std::string FormatArgs(const char* format, const FormatArg* args, size_t count) {
    size_t index = 0;
    auto next = [&](const Directive&, FormatArg& arg) {
        if (index >= count) return false;
        arg = args[index++];
        return true;
    };
    auto star = [&]() -> int {
        // When a star finds no argument, the value after it is missing too, so the conversion
        // prints nothing whatever is returned here.
        if (index >= count) return -1;
        const long long v = SignedValue(args[index++]);
        // A star argument may be wider than int and is clamped: 3000000000 becomes 2147483647.
        return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN
                                                   : int(v);
    };
    return Walk(format, next, star);
}

// Works on a copy, so the caller's list is not advanced and the caller still ends it. Both
// callbacks hold the copy by reference and must take exactly the types that were passed, since a
// wrong va_arg type is undefined behaviour.
std::string FormatVa(const char* format, va_list args) {
    va_list ap;
    va_copy(ap, args);
    auto next = [&ap](const Directive& s, FormatArg& a) {
        auto setSigned = [&a](long long v, size_t size) {
            a.kind = FormatArg::Kind::Signed;
            a.size = static_cast<unsigned char>(size);
            a.i = v;
        };
        auto setUnsigned = [&a](unsigned long long v, size_t size) {
            a.kind = FormatArg::Kind::Unsigned;
            a.size = static_cast<unsigned char>(size);
            a.u = v;
        };
        switch (s.conv) {
            case 'd':
            case 'i':
                switch (s.length) {
                    case Length::l: setSigned(va_arg(ap, long), sizeof(long)); break;
                    case Length::ll: setSigned(va_arg(ap, long long), sizeof(long long)); break;
                    case Length::j: setSigned(va_arg(ap, intmax_t), sizeof(intmax_t)); break;
                    case Length::z: setSigned(va_arg(ap, ptrdiff_t), sizeof(ptrdiff_t)); break;
                    case Length::t: setSigned(va_arg(ap, ptrdiff_t), sizeof(ptrdiff_t)); break;
                    // Callers promote char and short to int, so hh and h are read as int and cut
                    // later in AppendConversion.
                    default: setSigned(va_arg(ap, int), sizeof(int)); break;
                }
                break;
            case 'u':
            case 'o':
            case 'x':
            case 'X':
                switch (s.length) {
                    case Length::l: setUnsigned(va_arg(ap, unsigned long), sizeof(long)); break;
                    case Length::ll: setUnsigned(va_arg(ap, unsigned long long), sizeof(long long)); break;
                    case Length::j: setUnsigned(va_arg(ap, uintmax_t), sizeof(uintmax_t)); break;
                    case Length::z: setUnsigned(va_arg(ap, size_t), sizeof(size_t)); break;
                    case Length::t: setUnsigned(va_arg(ap, size_t), sizeof(size_t)); break;
                    default: setUnsigned(va_arg(ap, unsigned int), sizeof(int)); break;
                }
                break;
            case 'c':
            case 'C': setSigned(va_arg(ap, int), sizeof(int)); break;
            case 'f':
            case 'F':
            case 'e':
            case 'E':
            case 'g':
            case 'G':
            case 'a':
            case 'A':
                if (s.length == Length::L) {
                    a.kind = FormatArg::Kind::LongDouble;
                    a.ld = va_arg(ap, long double);
                } else {
                    // A float arrives here as double through the same promotion.
                    a.kind = FormatArg::Kind::Double;
                    a.d = va_arg(ap, double);
                }
                break;
            case 's':
            case 'S':
                if (IsWideText(s)) {
                    a.kind = FormatArg::Kind::Text16;
                    a.s16 = va_arg(ap, const char16_t*);
                } else {
                    a.kind = FormatArg::Kind::Text;
                    a.s = va_arg(ap, const char*);
                }
                break;
            default:  // p and n
                a.kind = FormatArg::Kind::Pointer;
                // For n too the pointer must be taken, or the arguments after it would shift.
                a.p = va_arg(ap, const void*);
                break;
        }
        return true;
    };
    auto star = [&ap]() -> int { return va_arg(ap, int); };
    std::string out = Walk(format, next, star);
    va_end(ap);
    return out;
}

}  // namespace plat
