/*
 * Reads and edits INI files behind the Windows private-profile functions. A file is loaded into an
 * `IniDocument`, a list of lines that each keep their own text and line end, and lines are
 * classified afresh at each lookup, so no index has to be kept in step with edits. Reads copy the
 * answer into the caller's buffer; writes check their arguments, then go through `Modify`, which
 * loads, changes and saves. Nothing is cached between calls. Text is UTF-8 in memory and
 * Windows-1252 in the file.
 */
#include "platform/base/Profile.h"

#include <cerrno>
#include <cstring>

#include "platform/base/CodePage.h"
#include "platform/base/FileIo.h"

namespace plat {
namespace {

constexpr std::string_view kBlanks = " \t\v\f\r\n";

std::string_view Trim(std::string_view s) {
    const size_t first = s.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) {
        return {};
    }
    return s.substr(first, s.find_last_not_of(kBlanks) - first + 1);
}

// The views point into the classified line's text and are good only until that text changes.
struct LineInfo {
    enum Kind { Blank,
                Comment,
                Section,
                Entry,
                Other } kind = Other;
    std::string_view name;   // section or key name, trimmed
    std::string_view value;  // value of an entry, trimmed
};

// The first character that is not blank decides before any "=" is looked for: ";x=1" is a comment,
// and "[x=1" without a "]" stays `Other`, not an entry. Text behind the "]" of a header is
// ignored.
LineInfo Classify(std::string_view text) {
    LineInfo info;
    const std::string_view t = Trim(text);
    if (t.empty()) {
        info.kind = LineInfo::Blank;
    } else if (t.front() == ';') {
        info.kind = LineInfo::Comment;
    } else if (t.front() == '[') {
        const size_t close = t.find(']');
        if (close != std::string_view::npos) {
            info.kind = LineInfo::Section;
            info.name = Trim(t.substr(1, close - 1));
        }
    } else if (const size_t eq = text.find('='); eq != std::string_view::npos) {
        info.kind = LineInfo::Entry;
        info.name = Trim(text.substr(0, eq));
        info.value = Trim(text.substr(eq + 1));
    }
    return info;
}

bool SameName(std::string_view a, std::string_view b) { return CompareNoCase(a, b) == 0; }

std::string_view Unquote(std::string_view v) {
    // The size test keeps a lone quote character from counting as both ends of a pair. Only one
    // matching pair is removed.
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
        return v.substr(1, v.size() - 2);
    }
    return v;
}

void AddUnique(std::vector<std::string>& names, std::string_view name) {
    // A line such as "=5" is an entry with an empty name. It is left out because an empty name
    // would look like the end of a NUL-separated list.
    if (name.empty()) {
        return;
    }
    for (const std::string& n : names) {
        if (SameName(n, name)) return;
    }
    names.emplace_back(name);
}

}  // namespace

// ---- IniDocument ----

IniDocument IniDocument::FromBytes(std::string_view bytes) {
    IniDocument doc;
    const std::string text = Utf8FromCp1252(bytes);
    std::string_view rest = text;
    // "a\r\nb" becomes "a" with CR LF and "b" with an empty line end. A final line break adds no
    // empty line after it, so joining the lines gives the same text again.
    while (!rest.empty()) {
        const size_t nl = rest.find('\n');
        Line line;
        if (nl == std::string_view::npos) {
            line.text = rest;
            rest = {};
        } else {
            const bool crlf = nl > 0 && rest[nl - 1] == '\r';
            line.text = rest.substr(0, crlf ? nl - 1 : nl);
            line.eol = crlf ? "\r\n" : "\n";
            rest.remove_prefix(nl + 1);
        }
        doc.m_lines.push_back(std::move(line));
    }
    return doc;
}

std::string IniDocument::ToBytes() const {
    std::string text;
    for (const Line& line : m_lines) {
        text += line.text;
        text += line.eol;
    }
    return Cp1252FromUtf8(text);
}

bool IniDocument::Load(const std::string& path, IniDocument& doc) {
    std::string bytes;
    if (!ReadWholeFile(path, bytes)) {
        // A missing file loads as an empty document, which lets a write create it. Other read
        // errors fail, so that `Modify` does not replace a file it could not read.
        if (errno != ENOENT) {
            return false;
        }
        bytes.clear();
    }
    doc = FromBytes(bytes);
    return true;
}

bool IniDocument::Save(const std::string& path) const { return WriteFileAtomic(path, ToBytes()); }

std::optional<IniDocument::Span> IniDocument::FindSection(std::string_view section, size_t from) const {
    for (size_t i = from; i < m_lines.size(); ++i) {
        const LineInfo info = Classify(m_lines[i].text);
        if (info.kind != LineInfo::Section || !SameName(info.name, Trim(section))) {
            continue;
        }
        // The span runs from the header up to, not including, the next header: headers at 0 and 3
        // give {0, 3}. Comments standing above the next header therefore belong to this section. A
        // later section of the same name is not merged in.
        size_t end = i + 1;
        while (end < m_lines.size() && Classify(m_lines[end].text).kind != LineInfo::Section) {
            ++end;
        }
        return Span{i, end};
    }
    return std::nullopt;
}

std::optional<size_t> IniDocument::FindKey(const Span& span, std::string_view key) const {
    for (size_t i = span.header + 1; i < span.end; ++i) {
        const LineInfo info = Classify(m_lines[i].text);
        // With a repeated key the first one wins, for reading and for `Set` alike.
        if (info.kind == LineInfo::Entry && SameName(info.name, Trim(key))) {
            return i;
        }
    }
    return std::nullopt;
}

size_t IniDocument::AfterLastNonBlank(const Span& span) const {
    size_t i = span.end;
    // For "[A]", "x=1", "", "[B]" the span is {0, 3} and the answer 2: a new entry goes before the
    // blank line, which still separates the sections. The bound stops the walk just after the
    // header when the section holds only blanks.
    while (i > span.header + 1 && Classify(m_lines[i - 1].text).kind == LineInfo::Blank) {
        --i;
    }
    return i;
}

std::string IniDocument::NewLineEnd() const {
    bool lf = false;
    // One CR LF line is enough to choose CR LF; LF is taken only when no line has CR LF. A
    // document without any line break gets CR LF.
    for (const Line& line : m_lines) {
        if (line.eol == "\r\n") return "\r\n";
        lf = lf || line.eol == "\n";
    }
    return lf ? "\n" : "\r\n";
}

void IniDocument::InsertLines(size_t at, const std::vector<std::string>& texts) {
    const std::string eol = NewLineEnd();
    // Without this, adding "y=2" after an unended "x=1" would join both into one line.
    if (at > 0 && m_lines[at - 1].eol.empty()) {
        m_lines[at - 1].eol = eol;  // the old last line gets its line break
    }
    std::vector<Line> added;
    for (const std::string& text : texts) {
        added.push_back(Line{text, eol});
    }
    m_lines.insert(m_lines.begin() + long(at), added.begin(), added.end());
}

bool IniDocument::HasSection(std::string_view section) const { return FindSection(section).has_value(); }

std::optional<std::string> IniDocument::Get(std::string_view section, std::string_view key) const {
    const auto span = FindSection(section);
    if (!span) {
        return std::nullopt;
    }
    const auto at = FindKey(*span, key);
    if (!at) {
        return std::nullopt;
    }
    // Quotes come off only here; `EntryPairs` hands values out with their quotes.
    return std::string(Unquote(Classify(m_lines[*at].text).value));
}

std::vector<std::string> IniDocument::SectionNames() const {
    std::vector<std::string> names;
    for (const Line& line : m_lines) {
        const LineInfo info = Classify(line.text);
        if (info.kind == LineInfo::Section) {
            AddUnique(names, info.name);
        }
    }
    return names;
}

std::vector<std::pair<std::string, std::string>> IniDocument::EntryPairs(std::string_view section) const {
    // Repeated keys stay in, in file order. `KeyNames` drops the repeats, while `SectionEntries`
    // lists them all.
    std::vector<std::pair<std::string, std::string>> entries;
    if (const auto span = FindSection(section)) {
        for (size_t i = span->header + 1; i < span->end; ++i) {
            const LineInfo info = Classify(m_lines[i].text);
            if (info.kind == LineInfo::Entry) {
                entries.emplace_back(info.name, info.value);
            }
        }
    }
    return entries;
}

std::vector<std::string> IniDocument::KeyNames(std::string_view section) const {
    std::vector<std::string> names;
    for (const auto& [name, value] : EntryPairs(section)) {
        AddUnique(names, name);
    }
    return names;
}

std::vector<std::string> IniDocument::SectionEntries(std::string_view section) const {
    std::vector<std::string> entries;
    for (const auto& [name, value] : EntryPairs(section)) {
        entries.push_back(name + "=" + value);
    }
    return entries;
}

void IniDocument::Set(std::string_view section, std::string_view key, std::string_view value) {
    const std::string entry = std::string(Trim(key)) + "=" + std::string(value);
    const auto span = FindSection(section);
    if (!span) {
        // Appended: g++ 12 warns falsely (-Wrestrict) of "literal" + std::string at -O2.
        InsertLines(m_lines.size(), {std::string("[").append(Trim(section)).append("]"), entry});
        return;
    }
    if (const auto at = FindKey(*span, key)) {
        // Keep everything up to the '=' and the blanks after it as they were.
        std::string& text = m_lines[*at].text;
        // "key = old" set to "new" becomes "key = new". The "=" is surely there, as `FindKey`
        // answers only entries. When nothing but blanks follows it, the whole text is kept and the
        // value appended; otherwise all from the old value to the line's end is replaced.
        const size_t valueStart = text.find_first_not_of(" \t", text.find('=') + 1);
        text = text.substr(0, valueStart == std::string::npos ? text.size() : valueStart);
        text += value;
        return;
    }
    InsertLines(AfterLastNonBlank(*span), {entry});
}

bool IniDocument::DeleteKey(std::string_view section, std::string_view key) {
    const auto span = FindSection(section);
    bool found = false;
    // Runs backwards so that an erase does not shift the lines still to be visited, and counts one
    // above the index so that the unsigned value stays above zero. Every repeat of the key goes,
    // but only within the first section of that name.
    for (size_t i = span ? span->end : 0; span && i > span->header + 1; --i) {
        const LineInfo info = Classify(m_lines[i - 1].text);
        if (info.kind == LineInfo::Entry && SameName(info.name, Trim(key))) {
            m_lines.erase(m_lines.begin() + long(i - 1));
            found = true;
        }
    }
    return found;
}

bool IniDocument::DeleteSection(std::string_view section) {
    bool found = false;
    // Searches again after each erase because the old span no longer fits. Unlike `DeleteKey`,
    // this reaches all sections of the name, together with the comments inside their spans.
    while (const auto span = FindSection(section)) {
        m_lines.erase(m_lines.begin() + long(span->header), m_lines.begin() + long(span->end));
        found = true;
    }
    return found;
}

void IniDocument::SetSection(std::string_view section, const std::vector<std::string>& lines) {
    const auto span = FindSection(section);
    if (!span) {
        std::vector<std::string> all{std::string("[").append(Trim(section)).append("]")};  // (as in Set)
        all.insert(all.end(), lines.begin(), lines.end());
        InsertLines(m_lines.size(), all);
        return;
    }
    // The header and the blank lines at the section's end stay. Erasing behind the header leaves
    // its index valid for the insertion that follows.
    m_lines.erase(m_lines.begin() + long(span->header + 1), m_lines.begin() + long(AfterLastNonBlank(*span)));
    InsertLines(span->header + 1, lines);
}

// ---- file-level functions ----

namespace {

std::string_view Text(const char* s) { return s != nullptr ? std::string_view(s) : std::string_view(); }

// The document of a file for reading; a missing or unreadable file reads as empty.
IniDocument ReadDocument(const char* file) {
    IniDocument doc;
    if (file == nullptr || !IniDocument::Load(file, doc)) {
        return IniDocument();
    }
    return doc;
}

// The value, or the default without its trailing blanks.
std::string ValueOrDefault(const IniDocument& doc, const char* section, const char* key, const char* def) {
    // A key that is present but empty answers an empty text, not the default.
    if (section != nullptr && key != nullptr) {
        if (auto value = doc.Get(section, key)) {
            return *value;
        }
    }
    std::string_view d = Text(def);
    while (!d.empty() && (d.back() == ' ' || d.back() == '\t')) {
        d.remove_suffix(1);
    }
    return std::string(d);
}

// Number of bytes of `text` that fit in `room`, not cutting a UTF-8 sequence.
size_t FittingBytes(std::string_view text, size_t room) {
    if (text.size() <= room) {
        return text.size();
    }
    // `text[n]` is the first byte left out; while it is a continuation byte the cut would split a
    // character. "aé" is three bytes: with room for 2, the cut moves back to 1 and only "a" is
    // kept.
    size_t n = room;
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) {
        --n;
    }
    return n;
}

DWORD CopyText(std::string_view text, char* buffer, DWORD size) {
    if (buffer == nullptr || size == 0) {
        return 0;
    }
    // One byte is set aside for the NUL, which the returned length does not count.
    const size_t n = FittingBytes(text, size - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = 0;
    return DWORD(n);
}

// Names each ended by a NUL, the list by a second NUL; cut to size-2 when it does not fit.
DWORD CopyList(const std::vector<std::string>& names, char* buffer, DWORD size) {
    if (buffer == nullptr || size == 0) {
        return 0;
    }
    if (size == 1) {
        buffer[0] = 0;
        return 0;
    }
    size_t pos = 0;
    for (const std::string& name : names) {
        if (pos + name.size() + 1 > size - 1) {
            const size_t n = FittingBytes(name, size - 2 - pos);
            std::memcpy(buffer + pos, name.data(), n);
            buffer[pos + n] = 0;
            buffer[pos + n + 1] = 0;
            return size - 2;
        }
        std::memcpy(buffer + pos, name.data(), name.size());
        pos += name.size();
        buffer[pos++] = 0;
    }
    buffer[pos] = 0;
    // An empty list still gets two NULs; the second byte exists because size 1 was answered above.
    if (pos == 0) {
        buffer[1] = 0;
    }
    // Counts each name's NUL but not the one that ends the list: "a" and "bc" give 5.
    return DWORD(pos);
}

bool HasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

// Names and values that could not be read back as written are refused.
bool ValidSection(const char* section) {
    // A "]" inside would end the name early: "a]b" would be written as "[a]b]" and read back as
    // "a". An empty name is accepted.
    return section != nullptr && !HasLineBreak(section) && std::strchr(section, ']') == nullptr;
}

bool ValidKey(const char* key) {
    // Tested as trimmed, since `Set` writes it trimmed. A leading "[" or ";" would make the line a
    // header or a comment, and "a=b" would read back as key "a".
    const std::string_view k = Trim(Text(key));
    return !k.empty() && k.front() != '[' && k.front() != ';' && !HasLineBreak(k) &&
           k.find('=') == std::string_view::npos;
}

// Loads the file, applies `change` and writes the file back when its bytes changed.
template <class Change>
BOOL Modify(const char* file, Change&& change) {
    IniDocument doc;
    if (!IniDocument::Load(file, doc)) {
        return FALSE;
    }
    // Compared with the document's own output and not the file's bytes, so only what `change` did
    // counts. Without a difference nothing is written: deleting a key from a missing file succeeds
    // and creates no file.
    const std::string before = doc.ToBytes();
    change(doc);
    if (doc.ToBytes() == before) {
        return TRUE;
    }
    return doc.Save(file) ? TRUE : FALSE;
}

BOOL Invalid() {
    // Callers see only FALSE; `errno` tells refused arguments from a failed read or write.
    errno = EINVAL;
    return FALSE;
}

}  // namespace

CString ProfileGetString(const char* file, const char* section, const char* key, const char* def) {
    return CString(ValueOrDefault(ReadDocument(file), section, key, def));
}

int ProfileGetInt(const char* file, const char* section, const char* key, int def) {
    // The trip through `UINT` keeps negative numbers: -5 becomes 4294967291 and turns back into
    // -5.
    return int(GetPrivateProfileInt(section, key, def, file));
}

bool ProfileWriteString(const char* file, const char* section, const char* key, const char* value) {
    // Null arguments keep their meaning from there: a null value deletes the key, a null key the
    // whole section.
    return WritePrivateProfileString(section, key, value, file) != FALSE;
}

bool ProfileWriteInt(const char* file, const char* section, const char* key, int value) {
    return ProfileWriteString(file, section, key, std::to_string(value).c_str());
}

}  // namespace plat

DWORD GetPrivateProfileString(LPCTSTR section, LPCTSTR key, LPCTSTR def, LPTSTR buffer, DWORD size,
                              LPCTSTR file) {
    const plat::IniDocument doc = plat::ReadDocument(file);
    // A null section lists the section names whatever the key is; a null key lists the keys of the
    // section. Neither case uses the default.
    if (section == nullptr) {
        return plat::CopyList(doc.SectionNames(), buffer, size);
    }
    if (key == nullptr) {
        return plat::CopyList(doc.KeyNames(section), buffer, size);
    }
    return plat::CopyText(plat::ValueOrDefault(doc, section, key, def), buffer, size);
}

UINT GetPrivateProfileInt(LPCTSTR section, LPCTSTR key, int def, LPCTSTR file) {
    if (section == nullptr || key == nullptr) {
        return UINT(def);
    }
    const auto value = plat::ReadDocument(file).Get(section, key);
    // Unlike the string form, an empty value counts as missing here and gives the default.
    if (!value || value->empty()) {
        return UINT(def);
    }
    return UINT(plat::ToInt(value->c_str()));
}

DWORD GetPrivateProfileSection(LPCTSTR section, LPTSTR buffer, DWORD size, LPCTSTR file) {
    // The entries are rebuilt as "name=value" without the blanks around the "=", and comments are
    // left out. A null section looks for one with an empty name.
    return plat::CopyList(plat::ReadDocument(file).SectionEntries(plat::Text(section)), buffer, size);
}

DWORD GetPrivateProfileSectionNames(LPTSTR buffer, DWORD size, LPCTSTR file) {
    return plat::CopyList(plat::ReadDocument(file).SectionNames(), buffer, size);
}

BOOL WritePrivateProfileString(LPCTSTR section, LPCTSTR key, LPCTSTR value, LPCTSTR file) {
    if (section == nullptr && key == nullptr && value == nullptr) {
        return TRUE;  // "flush the cache": nothing is cached here
    }
    if (file == nullptr || *file == 0 || !plat::ValidSection(section)) {
        return plat::Invalid();
    }
    // Decided before the value is looked at, so a null key deletes the section even when a value
    // is given.
    if (key == nullptr) {
        return plat::Modify(file, [&](plat::IniDocument& doc) { doc.DeleteSection(section); });
    }
    if (!plat::ValidKey(key)) {
        return plat::Invalid();
    }
    if (value == nullptr) {
        return plat::Modify(file, [&](plat::IniDocument& doc) { doc.DeleteKey(section, key); });
    }
    // Has to follow the null test, because the check builds a `string_view` from the pointer. A
    // line break would split the value into a second line of the file.
    if (plat::HasLineBreak(value)) {
        return plat::Invalid();
    }
    return plat::Modify(file, [&](plat::IniDocument& doc) { doc.Set(section, key, value); });
}

BOOL WritePrivateProfileSection(LPCTSTR section, LPCTSTR data, LPCTSTR file) {
    if (file == nullptr || *file == 0 || !plat::ValidSection(section)) {
        return plat::Invalid();
    }
    std::vector<std::string> lines;
    // The data is a run of NUL-ended lines closed by an empty one: "a=1\0b=2\0\0" gives two lines.
    // Null or empty data gives none, which empties the section but keeps its header, or adds a
    // bare header when the section is new.
    for (const char* p = data; p != nullptr && *p != 0; p += std::strlen(p) + 1) {
        // All lines are checked before the file is touched, so a refused line leaves it as it was.
        if (plat::HasLineBreak(p)) {
            return plat::Invalid();
        }
        lines.emplace_back(p);
    }
    return plat::Modify(file, [&](plat::IniDocument& doc) { doc.SetSection(section, lines); });
}
