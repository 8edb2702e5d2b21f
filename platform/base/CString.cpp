/*
 * Implements CString on top of one std::string, m_str, that holds UTF-8, so lengths and positions
 * count bytes, not characters. UTF-16 input is converted on the way in, and null C strings are
 * mostly turned into empty text by plat::Safe. Extraction and editing clamp their positions
 * instead of failing, while searches answer -1. Case conversion and case-blind comparison share
 * MapCase, and the trim methods share TrimEnds. GetBuffer lends out the storage itself and has to
 * be followed by ReleaseBuffer before the length can be relied on again.
 */
#include "platform/base/CString.h"

#include <algorithm>
#include <cassert>
#include <climits>
#include <cstring>
#include <ostream>

#include "platform/base/CodePage.h"
#include "platform/base/StringTable.h"

namespace plat {
namespace {

// Space and the control characters from tab to carriage return, independent of the locale. Bytes
// of multi-byte characters never match, whether char is signed or not, so trimming cannot cut into
// one.
bool IsBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Case mapping of the letters that have a partner of the same UTF-8 length: A-Z, Latin-1
// (C3 80..9E <-> C3 A0..BE, without the multiplication and division signs) and the
// Windows-1252 letters Š Œ Ž (C5 xx) and Ÿ (C5 B8 <-> ÿ C3 BF).
std::string MapCase(std::string_view s, bool upper) {
    // The mapping swaps bytes in place and never changes the length, so byte positions found in
    // the original also hold in the result.
    std::string out(s);
    for (size_t i = 0; i < out.size(); ++i) {
        auto c = static_cast<unsigned char>(out[i]);
        if (c < 0x80) {
            if (upper && c >= 'a' && c <= 'z') out[i] = char(c - 32);
            if (!upper && c >= 'A' && c <= 'Z') out[i] = char(c + 32);
            continue;
        }
        // A lead byte at the very end has no second byte to map and is left as it is.
        if (i + 1 >= out.size()) {
            break;
        }
        auto& next = reinterpret_cast<unsigned char&>(out[i + 1]);
        // Within this block the two cases are 0x20 apart: é (C3 A9) becomes É (C3 89). ß (C3 9F)
        // lies outside both ranges and stays. Only ÿ needs a new lead byte, because its capital is
        // in the C5 block.
        if (c == 0xC3) {
            if (!upper && next >= 0x80 && next <= 0x9E && next != 0x97) {
                next += 0x20;
            } else if (upper && next >= 0xA0 && next <= 0xBE && next != 0xB7) {
                next -= 0x20;
            } else if (upper && next == 0xBF) {
                out[i] = char(0xC5);
                next = 0xB8;
            }
            // Steps over the second byte, which has been dealt with. Characters with other lead
            // bytes need no such step: their following bytes lie in 80..BF and match neither
            // branch.
            ++i;
        } else if (c == 0xC5) {
            // Second bytes as {capital, small}. The index chosen by upper picks the form to look
            // for, and the opposite index its replacement.
            static constexpr unsigned char kPairs[][2] = {{0xA0, 0xA1}, {0x92, 0x93}, {0xBD, 0xBE}};
            for (const auto& pair : kPairs) {
                if (next == pair[upper ? 1 : 0]) {
                    next = pair[upper ? 0 : 1];
                    break;
                }
            }
            if (!upper && next == 0xB8) {
                out[i] = char(0xC3);
                next = 0xBF;
            }
            ++i;
        }
    }
    return out;
}

int Sign(int v) { return v < 0 ? -1 : v > 0 ? 1
                                            : 0; }

// Lets callers treat null as empty text. The view does not own its characters, so the source has
// to outlive its use.
std::string_view Safe(const char* s) { return s != nullptr ? std::string_view(s) : std::string_view(); }

int Clamp(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi
                                                               : v; }

}  // namespace

// Reads a decimal number as atoi does: leading blanks, one optional sign, then digits up to the
// first other character. Null or text without digits gives 0, and values out of range stop at
// INT_MAX or INT_MIN.
int ToInt(const char* s) {
    if (s == nullptr) {
        return 0;
    }
    while (IsBlank(*s)) {
        ++s;
    }
    bool negative = false;
    if (*s == '+' || *s == '-') {
        negative = *s++ == '-';
    }
    long long v = 0;
    for (; *s >= '0' && *s <= '9'; ++s) {
        // Once v has passed INT_MAX further digits are read but not added, so the long long cannot
        // overflow. "99999999999" stops growing at 9999999999 and is returned as INT_MAX, while
        // "-2147483648" still comes out exactly.
        if (v <= INT_MAX) {
            v = v * 10 + (*s - '0');
        }
    }
    if (negative) {
        v = -v;
    }
    return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN
                                               : int(v);
}

std::string ToLowerText(std::string_view s) { return MapCase(s, false); }

std::string ToUpperText(std::string_view s) { return MapCase(s, true); }

// Compares the lower-case forms byte by byte, without locale rules, and reduces the result to -1,
// 0 or 1. Folding to lower case also fixes the order against punctuation: '_' sorts before every
// letter.
int CompareNoCase(std::string_view a, std::string_view b) {
    return Sign(ToLowerText(a).compare(ToLowerText(b)));
}

}  // namespace plat

// ---- construction and assignment ----

CString::CString(const char* s) : m_str(plat::Safe(s)) {}

// Takes exactly length bytes, including any zero bytes among them, so that many must be readable.
// Null or a length of zero or less leaves the string empty.
CString::CString(const char* s, int length) {
    if (s != nullptr && length > 0) {
        m_str.assign(s, size_t(length));
    }
}

// A negative repeat count has to become 0 first; converted straight to size_t it would ask for an
// enormous string.
CString::CString(char ch, int repeat) : m_str(size_t(std::max(repeat, 0)), ch) {}

CString::CString(const char16_t* s) {
    if (s != nullptr) {
        m_str = plat::Utf8FromUtf16(s);
    }
}

CString::CString(const char16_t* s, int length) {
    if (s != nullptr && length > 0) {
        m_str = plat::Utf8FromUtf16(std::u16string_view(s, size_t(length)));
    }
}

CString& CString::operator=(const char* s) {
    m_str = plat::Safe(s);  // s may point into this string
    return *this;
}

CString& CString::operator=(char ch) {
    m_str.assign(1, ch);
    return *this;
}

CString& CString::operator=(const std::string& s) {
    m_str = s;
    return *this;
}

CString& CString::operator=(const char16_t* s) {
    m_str = s != nullptr ? plat::Utf8FromUtf16(s) : std::string();
    return *this;
}

// The caller must keep index below GetLength(); the terminating zero is not accessible here. The
// assert checks this only in builds without NDEBUG.
char CString::GetAt(int index) const {
    assert(index >= 0 && index < GetLength());
    return m_str[size_t(index)];
}

void CString::SetAt(int index, char ch) {
    assert(index >= 0 && index < GetLength());
    m_str[size_t(index)] = ch;
}

// ---- concatenation and comparison ----

CString& CString::operator+=(const CString& s) {
    m_str += s.m_str;
    return *this;
}

CString& CString::operator+=(const char* s) {
    m_str += plat::Safe(s);
    return *this;
}

CString& CString::operator+=(char ch) {
    m_str += ch;
    return *this;
}

CString operator+(const CString& a, const CString& b) { return CString(a.m_str + b.m_str); }

CString operator+(const CString& a, const char* b) {
    CString r(a);
    r += b;
    return r;
}

CString operator+(const char* a, const CString& b) {
    CString r(a);
    r += b;
    return r;
}

CString operator+(const CString& a, char b) { return CString(a.m_str + b); }

CString operator+(char a, const CString& b) { return CString(a + b.m_str); }

int CString::Compare(const char* s) const { return plat::Sign(m_str.compare(plat::Safe(s))); }

int CString::CompareNoCase(const char* s) const { return plat::CompareNoCase(m_str, plat::Safe(s)); }

// Orders without regard to case first and uses the exact bytes to break ties, so 0 is returned
// only for identical strings. "a" comes before "B", and "A" before "a".
int CString::Collate(const char* s) const {
    const int folded = CompareNoCase(s);
    return folded != 0 ? folded : Compare(s);
}

// ---- formatting ----

void CString::FormatV(const char* format, va_list args) { m_str = plat::FormatVa(format, args); }

// The new text is complete before the append starts, so the arguments may point into this string.
void CString::AppendFormatV(const char* format, va_list args) { m_str += plat::FormatVa(format, args); }

// Replaces %1 to %9 in a single pass; inserted texts are not searched for placeholders again. Just
// one digit is read, so "%12" gives the first text followed by "2". With messageSyntax, "%%"
// stands for a percent sign and a format specification after the digit is dropped.
std::string CString::FormatPlaceholders(const char* format, const char* const* texts, int count,
                                        bool messageSyntax) {
    std::string out;
    for (const char* p = format != nullptr ? format : ""; *p != 0; ++p) {
        if (*p != '%') {
            out += *p;
            continue;
        }
        if (messageSyntax && p[1] == '%') {
            out += '%';
            ++p;
            continue;
        }
        // At the end of the text p[1] is the terminating zero, which makes n negative, so a lone
        // trailing '%' is kept and nothing beyond the end is read.
        const int n = p[1] - '0';
        if (n < 1 || n > 9 || n > count) {
            out += *p;  // not a placeholder we have a text for: kept as it is
            continue;
        }
        out += plat::Safe(texts[n - 1]);
        p += 1;
        // Skips a specification such as the "!s!" in "%1!s! ok", which with "A" becomes "A ok".
        // The text goes in unformatted whatever the specification says. Without a closing '!' the
        // rest is copied as ordinary text.
        if (messageSyntax && p[1] == '!') {
            const char* close = std::strchr(p + 2, '!');
            if (close != nullptr) {
                p = close;
            }
        }
    }
    return out;
}

// ---- extraction ----

CString CString::Left(int count) const { return CString(m_str.substr(0, size_t(plat::Clamp(count, 0, GetLength())))); }

CString CString::Mid(int first) const { return Mid(first, INT_MAX); }

// The start has to be clamped first, because the limit for count depends on it. On "abcdef",
// Mid(4, 10) gives "ef" and Mid(9, 1) an empty string.
CString CString::Mid(int first, int count) const {
    first = plat::Clamp(first, 0, GetLength());
    count = plat::Clamp(count, 0, GetLength() - first);
    return CString(m_str.substr(size_t(first), size_t(count)));
}

CString CString::Right(int count) const {
    count = plat::Clamp(count, 0, GetLength());
    return CString(m_str.substr(size_t(GetLength() - count)));
}

// ---- search ----

int CString::Find(char ch, int start) const {
    if (start < 0 || start >= GetLength()) {
        return -1;
    }
    const size_t at = m_str.find(ch, size_t(start));
    return at == std::string::npos ? -1 : int(at);
}

int CString::Find(const char* sub, int start) const {
    // Unlike the search for a single character, a start equal to the length is allowed, so an
    // empty sub is found at the very end.
    if (sub == nullptr || start < 0 || start > GetLength()) {
        return -1;
    }
    const size_t at = m_str.find(sub, size_t(start));
    return at == std::string::npos ? -1 : int(at);
}

int CString::ReverseFind(char ch) const {
    const size_t at = m_str.rfind(ch);
    return at == std::string::npos ? -1 : int(at);
}

int CString::FindOneOf(const char* charSet) const {
    const std::string_view set = plat::Safe(charSet);
    if (set.empty()) {
        return -1;
    }
    const size_t at = m_str.find_first_of(set);
    return at == std::string::npos ? -1 : int(at);
}

// ---- modification ----

int CString::Replace(char oldCh, char newCh) {
    int count = 0;
    for (char& c : m_str) {
        if (c == oldCh) {
            c = newCh;
            ++count;
        }
    }
    return count;
}

// Works from left to right without overlaps and does not search the inserted text again: replacing
// "aa" by "a" in "aaaa" gives "aa" and returns 2.
int CString::Replace(const char* oldText, const char* newText) {
    const std::string from(plat::Safe(oldText));
    const std::string to(plat::Safe(newText));  // copies: either may point into this string
    if (from.empty()) {
        return 0;
    }
    int count = 0;
    std::string out;
    size_t pos = 0;
    for (size_t at; (at = m_str.find(from, pos)) != std::string::npos; pos = at + from.size()) {
        out.append(m_str, pos, at - pos);
        out += to;
        ++count;
    }
    // Without a match out is still empty, so m_str may only be replaced when something was found.
    // The text after the last match has to be added first.
    if (count > 0) {
        out.append(m_str, pos, std::string::npos);
        m_str = std::move(out);
    }
    return count;
}

int CString::Remove(char ch) {
    const size_t before = m_str.size();
    m_str.erase(std::remove(m_str.begin(), m_str.end(), ch), m_str.end());
    return int(before - m_str.size());
}

// Positions outside the string are pulled to the nearest end: a negative index inserts at the
// front, one that is too large appends. The new length is returned.
int CString::Insert(int index, char ch) {
    m_str.insert(size_t(plat::Clamp(index, 0, GetLength())), 1, ch);
    return GetLength();
}

int CString::Insert(int index, const char* s) {
    const std::string text(plat::Safe(s));
    m_str.insert(size_t(plat::Clamp(index, 0, GetLength())), text);
    return GetLength();
}

int CString::Delete(int index, int count) {
    index = plat::Clamp(index, 0, GetLength());
    count = plat::Clamp(count, 0, GetLength() - index);
    m_str.erase(size_t(index), size_t(count));
    return GetLength();
}

namespace {

// Shared by all the trim methods; trimmed decides which bytes go. The right end is found first and
// bounds the left scan, so a string made up only of trimmed characters ends up empty and the two
// never cross. s is not changed until the last step, so the predicate may look at characters
// inside s.
template <class IsTrimmed>
void TrimEnds(std::string& s, bool left, bool right, IsTrimmed&& trimmed) {
    size_t end = s.size();
    if (right) {
        while (end > 0 && trimmed(s[end - 1])) --end;
    }
    size_t begin = 0;
    if (left) {
        while (begin < end && trimmed(s[begin])) ++begin;
    }
    s = s.substr(begin, end - begin);
}

// The returned predicate holds a view, not a copy, so charSet has to stay valid until trimming is
// done. A null or empty set trims nothing.
auto InSet(const char* charSet) {
    const std::string_view set = plat::Safe(charSet);
    return [set](char c) { return set.find(c) != std::string_view::npos; };
}

auto Is(char ch) {
    return [ch](char c) { return c == ch; };
}

}  // namespace

CString& CString::TrimLeft() {
    TrimEnds(m_str, true, false, plat::IsBlank);
    return *this;
}
CString& CString::TrimLeft(char ch) {
    TrimEnds(m_str, true, false, Is(ch));
    return *this;
}
CString& CString::TrimLeft(const char* set) {
    TrimEnds(m_str, true, false, InSet(set));
    return *this;
}
CString& CString::TrimRight() {
    TrimEnds(m_str, false, true, plat::IsBlank);
    return *this;
}
CString& CString::TrimRight(char ch) {
    TrimEnds(m_str, false, true, Is(ch));
    return *this;
}
CString& CString::TrimRight(const char* set) {
    TrimEnds(m_str, false, true, InSet(set));
    return *this;
}
CString& CString::Trim() {
    TrimEnds(m_str, true, true, plat::IsBlank);
    return *this;
}
CString& CString::Trim(char ch) {
    TrimEnds(m_str, true, true, Is(ch));
    return *this;
}
CString& CString::Trim(const char* set) {
    TrimEnds(m_str, true, true, InSet(set));
    return *this;
}

CString& CString::MakeUpper() {
    m_str = plat::ToUpperText(m_str);
    return *this;
}

CString& CString::MakeLower() {
    m_str = plat::ToLowerText(m_str);
    return *this;
}

CString& CString::MakeReverse() {
    std::string out(m_str.size(), '\0');
    size_t pos = 0;
    while (pos < m_str.size()) {
        const size_t start = pos;
        // Called only to move pos past one character; the decoded value is not used.
        plat::DecodeUtf8(m_str, pos);
        // Copies the character's bytes in their old order to the mirrored position, so multi-byte
        // characters survive. For "aé", 61 C3 A9, the first byte goes to the last place and the
        // pair C3 A9 to the front.
        std::copy(m_str.begin() + long(start), m_str.begin() + long(pos),
                  out.end() - long(pos));
    }
    m_str = std::move(out);
    return *this;
}

// With an empty set the first character already fails to match and the result is empty;
// SpanExcluding returns the whole string in that case.
CString CString::SpanIncluding(const char* charSet) const {
    const size_t end = m_str.find_first_not_of(plat::Safe(charSet));
    return CString(m_str.substr(0, end));
}

CString CString::SpanExcluding(const char* charSet) const {
    const std::string_view set = plat::Safe(charSet);
    const size_t end = set.empty() ? std::string::npos : m_str.find_first_of(set);
    return CString(m_str.substr(0, end));
}

// start is the cursor between calls: begin with 0 and stop when it becomes -1. Runs of delimiters
// count as one, so there are no empty tokens: "a,,b" gives "a" with start 2, then "b" with start
// 5, then an empty string with start -1. An empty token list returns the rest in one piece.
CString CString::Tokenize(const char* tokens, int& start) const {
    if (start < 0 || start >= GetLength()) {
        start = -1;
        return CString();
    }
    const std::string_view delims = plat::Safe(tokens);
    if (delims.empty()) {
        CString rest(m_str.substr(size_t(start)));
        start = GetLength();
        return rest;
    }
    const size_t first = m_str.find_first_not_of(delims, size_t(start));
    if (first == std::string::npos) {
        start = -1;
        return CString();
    }
    size_t end = m_str.find_first_of(delims, first);
    if (end == std::string::npos) {
        end = m_str.size();
    }
    start = int(end) + 1;
    return CString(m_str.substr(first, end - first));
}

// ---- buffer access ----

char* CString::GetBuffer(int minLength) {
    if (minLength > GetLength()) {
        m_str.resize(size_t(minLength));
    }
    return m_str.data();
}

char* CString::GetBufferSetLength(int length) {
    m_str.resize(size_t(std::max(length, 0)));
    return m_str.data();
}

void CString::ReleaseBuffer(int length) {
    // A negative length means that the text ends at its first zero byte, or keeps its full size if
    // there is none. An explicit length can only shorten the string, never extend it.
    if (length < 0) {
        m_str.resize(strnlen(m_str.c_str(), m_str.size()));
    } else {
        m_str.resize(std::min(size_t(length), m_str.size()));
    }
}

BOOL CString::LoadString(UINT id) { return plat::LoadResourceString(id, *this) ? TRUE : FALSE; }

std::ostream& operator<<(std::ostream& os, const CString& s) { return os << s.Str(); }

IMPLEMENT_DYNAMIC(CStringArray, CObject)

void AfxFormatStrings(CString& out, LPCTSTR format, const LPCTSTR* texts, int count) {
    // Uses the plain syntax, in which "%%" and "!...!" have no special meaning. The result is
    // finished before out is assigned, so the texts may point into out.
    out = CString::FormatPlaceholders(format, texts, count, false);
}

void AfxFormatString1(CString& out, UINT id, LPCTSTR s1) {
    const LPCTSTR texts[] = {s1};
    CString format;
    format.LoadString(id);
    // With a count of 1, a "%2" in the loaded format stays in the output as it is.
    AfxFormatStrings(out, format, texts, 1);
}

void AfxFormatString2(CString& out, UINT id, LPCTSTR s1, LPCTSTR s2) {
    const LPCTSTR texts[] = {s1, s2};
    CString format;
    format.LoadString(id);
    AfxFormatStrings(out, format, texts, 2);
}
