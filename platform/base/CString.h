#pragma once
// CString: a text string holding UTF-8, with the members our code uses of the class library's
// string. Indexes and lengths are in bytes. Embedded NUL bytes are only possible through the
// explicit-length constructor. See Format.h for the formatting rules; a CString passed to
// Format, AppendFormat or TraceMessage must be written (LPCTSTR)s (a compile-time check
// refuses the object itself).

#include <compare>
#include <cstdarg>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>

#include "platform/base/Format.h"
#include "platform/base/RuntimeClass.h"
#include "platform/base/Types.h"

namespace plat {

// atoi: leading white space, an optional sign, decimal digits up to the first other character;
// 0 when there are none or s is null. Values beyond the int range saturate.
int ToInt(const char* s);

// Case-insensitive comparison folding A-Z and the letters of Latin-1 (plus the Windows-1252
// letters Š Œ Ž Ÿ); result <0, 0 or >0 as strcmp.
int CompareNoCase(std::string_view a, std::string_view b);
std::string ToLowerText(std::string_view s);
std::string ToUpperText(std::string_view s);

}  // namespace plat

class CString {
public:
    CString() = default;
    CString(const char* s);              // nullptr gives an empty string
    CString(const char* s, int length);  // exactly `length` bytes
    CString(char ch, int repeat = 1);
    CString(const std::string& s) : m_str(s) {}
    CString(std::string&& s) : m_str(std::move(s)) {}
    explicit CString(std::string_view s) : m_str(s) {}
    CString(const char16_t* s);  // UTF-16, converted; nullptr gives ""
    CString(const char16_t* s, int length);

    CString& operator=(const char* s);
    CString& operator=(char ch);
    CString& operator=(const std::string& s);
    CString& operator=(const char16_t* s);

    operator LPCTSTR() const { return m_str.c_str(); }
    LPCTSTR GetString() const { return m_str.c_str(); }
    std::string_view View() const { return m_str; }
    const std::string& Str() const { return m_str; }

    int GetLength() const { return int(m_str.size()); }
    BOOL IsEmpty() const { return m_str.empty(); }
    void Empty() { m_str.clear(); }
    char GetAt(int index) const;
    void SetAt(int index, char ch);
    char operator[](int index) const { return GetAt(index); }

    CString& operator+=(const CString& s);
    CString& operator+=(const char* s);
    CString& operator+=(char ch);
    friend CString operator+(const CString& a, const CString& b);
    friend CString operator+(const CString& a, const char* b);
    friend CString operator+(const char* a, const CString& b);
    friend CString operator+(const CString& a, char b);
    friend CString operator+(char a, const CString& b);

    friend bool operator==(const CString& a, const CString& b) { return a.m_str == b.m_str; }
    friend bool operator==(const CString& a, const char* b) { return a.Compare(b) == 0; }
    friend std::strong_ordering operator<=>(const CString& a, const CString& b) {
        return a.m_str.compare(b.m_str) <=> 0;
    }
    friend std::strong_ordering operator<=>(const CString& a, const char* b) { return a.Compare(b) <=> 0; }

    // strcmp-like over the bytes (UTF-8 byte order is code point order).
    int Compare(const char* s) const;
    int CompareNoCase(const char* s) const;
    // Dictionary order: case-insensitive first, the exact bytes breaking ties.
    int Collate(const char* s) const;
    int CollateNoCase(const char* s) const { return CompareNoCase(s); }

    template <class... A>
    void Format(const char* format, A... args) {
        m_str = plat::FormatText(format, args...);
    }
    // Format with the format text loaded from the string table (empty when the id is unknown).
    template <class... A>
    void Format(UINT formatId, A... args) {
        CString format;
        format.LoadString(formatId);
        m_str = plat::FormatText(format.GetString(), args...);
    }
    template <class... A>
    void AppendFormat(const char* format, A... args) {
        m_str += plat::FormatText(format, args...);
    }
    void FormatV(const char* format, va_list args);
    void AppendFormatV(const char* format, va_list args);

    // Numbered placeholders %1..%9 replaced by the texts; a placeholder without a text stays as
    // it is; "%%" gives "%"; "!s!" after a number is accepted.
    template <class... A>
    void FormatMessage(const char* format, const A&... args) {
        const char* texts[] = {static_cast<const char*>(args)..., nullptr};
        m_str = FormatPlaceholders(format, texts, int(sizeof...(A)), true);
    }
    template <class... A>
    void FormatMessage(UINT formatId, const A&... args) {
        CString format;
        format.LoadString(formatId);
        FormatMessage(format.GetString(), args...);
    }
    static std::string FormatPlaceholders(const char* format, const char* const* texts, int count,
                                          bool messageSyntax);

    // Clamped to the string: never out of range.
    CString Left(int count) const;
    CString Mid(int first) const;
    CString Mid(int first, int count) const;
    CString Right(int count) const;

    // Index or -1; a start outside the string gives -1.
    int Find(char ch, int start = 0) const;
    int Find(const char* sub, int start = 0) const;
    int ReverseFind(char ch) const;
    int FindOneOf(const char* charSet) const;

    int Replace(char oldCh, char newCh);  // number replaced
    int Replace(const char* oldText, const char* newText);
    int Remove(char ch);             // number removed
    int Insert(int index, char ch);  // new length
    int Insert(int index, const char* s);
    int Delete(int index, int count = 1);  // new length

    CString& TrimLeft();  // white space
    CString& TrimLeft(char ch);
    CString& TrimLeft(const char* charSet);
    CString& TrimRight();
    CString& TrimRight(char ch);
    CString& TrimRight(const char* charSet);
    CString& Trim();
    CString& Trim(char ch);
    CString& Trim(const char* charSet);

    CString& MakeUpper();
    CString& MakeLower();
    CString& MakeReverse();  // by characters, UTF-8 stays valid

    CString SpanIncluding(const char* charSet) const;
    CString SpanExcluding(const char* charSet) const;
    // Next token after skipping delimiters from `start`; moves `start` past it. When no token
    // is left it returns "" and sets `start` to -1.
    CString Tokenize(const char* tokens, int& start) const;

    // Writable buffer of at least minLength bytes (plus the terminating NUL). Until
    // ReleaseBuffer the length is the buffer's size.
    char* GetBuffer(int minLength = 0);
    char* GetBufferSetLength(int length);
    // Fixes the length: up to the first NUL when -1, else `length` (clamped to the buffer).
    void ReleaseBuffer(int length = -1);

    // Loads the text of the string table entry; FALSE (and an empty string) when there is none.
    BOOL LoadString(UINT id);

private:
    std::string m_str;
};

std::ostream& operator<<(std::ostream& os, const CString& s);

template <>
struct std::hash<CString> {
    size_t operator()(const CString& s) const noexcept { return std::hash<std::string>()(s.Str()); }
};

class CStringArray : public plat::ArrayOf<CString> {
    DECLARE_DYNAMIC(CStringArray)
};

// Loads string `id` into `out` and replaces %1 (and %2) by the texts; other placeholders stay.
void AfxFormatString1(CString& out, UINT id, LPCTSTR s1);
void AfxFormatString2(CString& out, UINT id, LPCTSTR s1, LPCTSTR s2);
void AfxFormatStrings(CString& out, LPCTSTR format, const LPCTSTR* texts, int count);
