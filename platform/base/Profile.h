#pragma once
// The INI engine behind the private-profile functions: files of "[section]" lines and
// "key=value" lines whose bytes are Windows-1252 text.
//
// Rules: section and key names compare case-insensitively (A-Z and Latin-1 letters); blanks
// around names and values are dropped; a value in matching double or single quotes is read
// without them; lines whose first non-blank character is ';' are comments; other lines without
// '=' are ignored; the first section of a name and the first key of a name in it win.
// Modifying keeps every untouched line byte for byte (CR LF or LF as it was); a new line gets
// CR LF unless the file is LF-only.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/base/CString.h"
#include "platform/base/Types.h"

namespace plat {

class IniDocument {
public:
    IniDocument() = default;
    // Windows-1252 bytes of a file (CR LF or LF line ends).
    static IniDocument FromBytes(std::string_view bytes);
    std::string ToBytes() const;

    // Loads the file; a missing file gives an empty document. False with errno set when the
    // file exists but cannot be read.
    static bool Load(const std::string& path, IniDocument& doc);
    // Writes the file atomically; false with errno set on failure.
    bool Save(const std::string& path) const;

    // All names and values below are UTF-8.
    bool HasSection(std::string_view section) const;
    std::optional<std::string> Get(std::string_view section, std::string_view key) const;
    std::vector<std::string> SectionNames() const;
    std::vector<std::string> KeyNames(std::string_view section) const;
    // "key=value" for each key line of the section, as GetPrivateProfileSection lists them.
    std::vector<std::string> SectionEntries(std::string_view section) const;

    // The first key of that name takes the value in place (keeping its spelling); a new key
    // goes after the last non-blank line of its section, a new section at the end of the file.
    void Set(std::string_view section, std::string_view key, std::string_view value);
    // Every line of that key in the section; false when there was none.
    bool DeleteKey(std::string_view section, std::string_view key);
    // Every section of that name with all its lines; false when there was none.
    bool DeleteSection(std::string_view section);
    // Replaces the content lines of the section by `lines` (creating the section if needed).
    void SetSection(std::string_view section, const std::vector<std::string>& lines);

private:
    struct Line {
        std::string text;  // UTF-8, without the line end
        std::string eol;   // "\r\n", "\n" or "" (last line without a line end)
    };
    struct Span {
        size_t header;  // index of the "[section]" line
        size_t end;     // index after the section's last line
    };
    std::optional<Span> FindSection(std::string_view section, size_t from = 0) const;
    std::optional<size_t> FindKey(const Span& span, std::string_view key) const;
    // (name, value) of each key line of the section, trimmed, quotes kept.
    std::vector<std::pair<std::string, std::string>> EntryPairs(std::string_view section) const;
    size_t AfterLastNonBlank(const Span& span) const;
    void InsertLines(size_t at, const std::vector<std::string>& texts);
    std::string NewLineEnd() const;

    std::vector<Line> m_lines;
};

// CString forms over a file path; names and values are UTF-8.
CString ProfileGetString(const char* file, const char* section, const char* key, const char* def = "");
int ProfileGetInt(const char* file, const char* section, const char* key, int def);
bool ProfileWriteString(const char* file, const char* section, const char* key, const char* value);
bool ProfileWriteInt(const char* file, const char* section, const char* key, int value);

}  // namespace plat

// The private-profile functions. The file path is used as given. Names, values and buffers are
// UTF-8; the file holds Windows-1252 (characters it cannot hold are written as '?').
//
// GetPrivateProfileString copies the value (or the default, less trailing blanks) and returns
// the number of bytes copied, at most size-1. A null section lists the section names, a null
// key the keys of the section: each name ends with a NUL and the list with a second one; when
// the buffer is too small the list is cut and size-2 is returned.
DWORD GetPrivateProfileString(LPCTSTR section, LPCTSTR key, LPCTSTR def, LPTSTR buffer, DWORD size,
                              LPCTSTR file);
// atoi of the value; the default when the key is missing or its value is empty.
UINT GetPrivateProfileInt(LPCTSTR section, LPCTSTR key, int def, LPCTSTR file);
DWORD GetPrivateProfileSection(LPCTSTR section, LPTSTR buffer, DWORD size, LPCTSTR file);
DWORD GetPrivateProfileSectionNames(LPTSTR buffer, DWORD size, LPCTSTR file);
// A null value deletes the key, a null key the section. Writing a missing file creates it.
// FALSE with errno set on failure: EINVAL for a missing section or file name and for a name or
// value with a line break (or a key with '=', a section with ']'), which would break the
// file's structure; the error of reading or writing the file otherwise.
BOOL WritePrivateProfileString(LPCTSTR section, LPCTSTR key, LPCTSTR value, LPCTSTR file);
// `data` is a list of "key=value" strings, each ended by a NUL, the list by a second NUL.
BOOL WritePrivateProfileSection(LPCTSTR section, LPCTSTR data, LPCTSTR file);
