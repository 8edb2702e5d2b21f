#pragma once
// Conversions between UTF-8 (what CString holds), Windows-1252 (the byte encoding of the
// station, project and profile files) and UTF-16 (BSTR).

#include <string>
#include <string_view>

namespace plat {

// Returned by DecodeUtf8 for a malformed sequence.
inline constexpr char32_t kInvalidCodePoint = 0xFFFFFFFF;
inline constexpr char32_t kReplacementChar = 0xFFFD;

// Decodes the code point starting at s[pos] and moves pos past it. A malformed sequence gives
// kInvalidCodePoint and pos moves past its longest valid prefix (at least one byte).
char32_t DecodeUtf8(std::string_view s, size_t& pos);
// Appends cp as UTF-8; surrogates and values above U+10FFFF are written as U+FFFD.
void AppendUtf8(std::string& out, char32_t cp);
inline std::string Utf8Of(char32_t cp) {
    std::string out;
    AppendUtf8(out, cp);
    return out;
}
bool IsValidUtf8(std::string_view s);

// Every byte maps to one character; the five bytes Windows-1252 leaves undefined
// (0x81 0x8D 0x8F 0x90 0x9D) map to the C1 controls of the same value, so any byte string
// survives the round trip through UTF-8 unchanged.
std::string Utf8FromCp1252(std::string_view bytes);
char32_t CodePointFromCp1252(unsigned char byte);
// Characters without a Windows-1252 byte, and malformed UTF-8, become `replacement`.
std::string Cp1252FromUtf8(std::string_view utf8, char replacement = '?');

// Whether a text can be written in Windows-1252 as it stands: the one check of every text that
// goes into such a file. A text that fails it is refused where it is typed, or its file is not
// written (never written with a replacement).
// The first character of the UTF-8 text that Windows-1252 has no byte for (a malformed sequence
// gives kReplacementChar), with its byte offset in *offset; 0 when every character has one.
char32_t FirstCharOutsideCp1252(std::string_view utf8, size_t* offset = nullptr);
inline bool FitsCp1252(std::string_view utf8) { return FirstCharOutsideCp1252(utf8) == 0; }
// A character as a message names it: "U+" and four to six hexadecimal digits ("U+0394").
std::string CodePointName(char32_t cp);

// Malformed input becomes U+FFFD; characters above U+FFFF use surrogate pairs.
std::u16string Utf16FromUtf8(std::string_view utf8);
std::string Utf8FromUtf16(std::u16string_view utf16);

}  // namespace plat
