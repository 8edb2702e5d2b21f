/*
 * Converts text between UTF-8, Windows-1252 and UTF-16 one code point at a time. DecodeUtf8 and
 * AppendUtf8 do the UTF-8 side for all the conversions, while a 32-entry table and its reverse
 * search cover the Windows-1252 bytes that differ from Latin-1. Malformed input never stops a
 * conversion: the decoder reports it, moves on by at least one byte, and the caller substitutes a
 * character. The Windows-1252 functions copy or skip runs of ASCII whole, as those bytes need no
 * mapping.
 */
#include "platform/base/CodePage.h"

#include <array>
#include <cstdio>

namespace plat {
namespace {

// Characters of the bytes 0x80-0x9F; the undefined bytes stand for themselves.
constexpr std::array<char16_t, 32> kCp1252High = {
    0x20AC,
    0x0081,
    0x201A,
    0x0192,
    0x201E,
    0x2026,
    0x2020,
    0x2021,
    0x02C6,
    0x2030,
    0x0160,
    0x2039,
    0x0152,
    0x008D,
    0x017D,
    0x008F,
    0x0090,
    0x2018,
    0x2019,
    0x201C,
    0x201D,
    0x2022,
    0x2013,
    0x2014,
    0x02DC,
    0x2122,
    0x0161,
    0x203A,
    0x0153,
    0x009D,
    0x017E,
    0x0178,
};

bool IsSurrogate(char32_t cp) { return cp >= 0xD800 && cp <= 0xDFFF; }

// Byte for a code point, or -1 when Windows-1252 has none.
int Cp1252Byte(char32_t cp) {
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
        return int(cp);
    }
    // Searches the table backwards, from character to byte: U+20AC is entry 0 and gives 0x80.
    // kInvalidCodePoint matches nothing and ends as -1, which Cp1252FromUtf8 relies on.
    for (size_t i = 0; i < kCp1252High.size(); ++i) {
        if (kCp1252High[i] == cp) {
            return int(0x80 + i);
        }
    }
    return -1;
}

}  // namespace

// The caller must make sure that pos is below s.size(), since the first byte is read without a
// check.
char32_t DecodeUtf8(std::string_view s, size_t& pos) {
    const auto b0 = static_cast<unsigned char>(s[pos]);
    ++pos;
    if (b0 < 0x80) {
        return b0;
    }
    int more = 0;
    // The range allowed for the second byte; some lead bytes narrow it below. Later bytes always
    // use 0x80 to 0xBF.
    unsigned char lo = 0x80;
    unsigned char hi = 0xBF;
    char32_t cp = 0;
    // 0xC0 and 0xC1 are left out because they could only start overlong forms of ASCII. They fall
    // to the last branch, together with stray continuation bytes.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        more = 1;
        cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        more = 2;
        cp = b0 & 0x0F;
        if (b0 == 0xE0) lo = 0xA0;  // no overlong forms
        if (b0 == 0xED) hi = 0x9F;  // no surrogates
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        more = 3;
        cp = b0 & 0x07;
        // A smaller second byte would encode a value below U+10000, which has a shorter form.
        if (b0 == 0xF0) lo = 0x90;
        if (b0 == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
    } else {
        return kInvalidCodePoint;
    }
    for (int k = 0; k < more; ++k) {
        if (pos >= s.size()) {
            return kInvalidCodePoint;
        }
        const auto b = static_cast<unsigned char>(s[pos]);
        const unsigned char first = k == 0 ? lo : 0x80;
        const unsigned char last = k == 0 ? hi : 0xBF;
        // The offending byte is not consumed, so the next call starts on it: E2 41 gives one
        // invalid result and then "A".
        if (b < first || b > last) {
            return kInvalidCodePoint;
        }
        // Each byte adds six bits. For E2 82 AC, cp goes from 0x2 to 0x82 to 0x20AC.
        cp = (cp << 6) | (b & 0x3F);
        ++pos;
    }
    return cp;
}

void AppendUtf8(std::string& out, char32_t cp) {
    // This also catches kInvalidCodePoint, so a failed decode passed straight in is written as
    // U+FFFD.
    if (cp > 0x10FFFF || IsSurrogate(cp)) {
        cp = kReplacementChar;
    }
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        // U+00E9, for example, becomes C3 A9.
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

bool IsValidUtf8(std::string_view s) {
    size_t pos = 0;
    while (pos < s.size()) {
        if (DecodeUtf8(s, pos) == kInvalidCodePoint) {
            return false;
        }
    }
    return true;
}

char32_t CodePointFromCp1252(unsigned char byte) {
    if (byte >= 0x80 && byte <= 0x9F) {
        return kCp1252High[byte - 0x80];
    }
    return byte;
}

namespace {

// The length of the run of ASCII bytes at `pos`: they are the same in both encodings.
size_t AsciiRun(std::string_view text, size_t pos) {
    size_t end = pos;
    while (end < text.size() && static_cast<unsigned char>(text[end]) < 0x80) ++end;
    return end - pos;
}

}  // namespace

std::string Utf8FromCp1252(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (size_t pos = 0; pos < bytes.size();) {
        const size_t run = AsciiRun(bytes, pos);
        out.append(bytes.substr(pos, run));
        pos += run;
        // Takes the one high byte that ended the run, so the loop advances even when the run is
        // empty. The output can outgrow the reserved size: byte 0x80 becomes the three bytes E2 82
        // AC.
        if (pos < bytes.size()) AppendUtf8(out, CodePointFromCp1252(static_cast<unsigned char>(bytes[pos++])));
    }
    return out;
}

std::string Cp1252FromUtf8(std::string_view utf8, char replacement) {
    std::string out;
    out.reserve(utf8.size());
    size_t pos = 0;
    while (pos < utf8.size()) {
        const size_t run = AsciiRun(utf8, pos);
        out.append(utf8.substr(pos, run));
        pos += run;
        if (pos == utf8.size()) break;
        // A malformed sequence gives one replacement for the whole prefix that DecodeUtf8 skipped,
        // not one for each byte.
        const int b = Cp1252Byte(DecodeUtf8(utf8, pos));
        out += b < 0 ? replacement : char(b);
    }
    return out;
}

char32_t FirstCharOutsideCp1252(std::string_view utf8, size_t* offset) {
    size_t pos = 0;
    while (pos < utf8.size()) {
        pos += AsciiRun(utf8, pos);
        if (pos == utf8.size()) break;
        // Kept because DecodeUtf8 moves pos past the character, and the caller wants the offset
        // where it begins.
        const size_t start = pos;
        char32_t cp = DecodeUtf8(utf8, pos);
        if (cp == kInvalidCodePoint) cp = kReplacementChar;
        if (cp == kReplacementChar || Cp1252Byte(cp) < 0) {
            if (offset != nullptr) *offset = start;
            return cp;
        }
    }
    // 0 is free to mean "none": a NUL in the text is ASCII and is skipped with its run, so it is
    // never returned as a finding.
    return 0;
}

std::string CodePointName(char32_t cp) {
    char text[16];
    std::snprintf(text, sizeof text, "U+%04X", unsigned(cp));
    return text;
}

std::u16string Utf16FromUtf8(std::string_view utf8) {
    std::u16string out;
    // Enough for any input, since no UTF-8 byte yields more than one UTF-16 unit; four bytes give
    // a pair.
    out.reserve(utf8.size());
    size_t pos = 0;
    while (pos < utf8.size()) {
        char32_t cp = DecodeUtf8(utf8, pos);
        if (cp == kInvalidCodePoint) {
            cp = kReplacementChar;
        }
        if (cp >= 0x10000) {
            // The 20 bits left are split in two halves of ten: U+1F600 leaves 0xF600, giving D83D
            // and DE00.
            cp -= 0x10000;
            out += char16_t(0xD800 + (cp >> 10));
            out += char16_t(0xDC00 + (cp & 0x3FF));
        } else {
            out += char16_t(cp);
        }
    }
    return out;
}

std::string Utf8FromUtf16(std::u16string_view utf16) {
    std::string out;
    out.reserve(utf16.size());
    for (size_t i = 0; i < utf16.size(); ++i) {
        char32_t cp = utf16[i];
        // A high surrogate counts only with a low one right after it; the length is tested first
        // so that the last unit does not read past the end.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
            utf16[i + 1] <= 0xDFFF) {
            // The reverse of the split above: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
            // The extra step of i then skips the low half.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
            ++i;
        }
        AppendUtf8(out, cp);  // a lone surrogate becomes U+FFFD
    }
    return out;
}

}  // namespace plat
