// The one reading of INI-style texts for their faults.
#include "platform/base/IniText.h"

#include "platform/base/CodePage.h"

namespace plat {

std::optional<std::string_view> IniHeaderName(std::string_view line) {
    size_t end = line.size();
    while (end > 0 && (line[end - 1] == ' ' || line[end - 1] == '\t')) --end;
    // The length test comes first: it keeps `line[0]` off an empty line and `end - 2` from going
    // below zero. "[]" passes and names a section with an empty name, while a blank before the "["
    // makes the line no header.
    if (end < 2 || line[0] != '[' || line[end - 1] != ']') return std::nullopt;
    return line.substr(1, end - 2);
}

std::optional<std::string_view> IniKeyName(std::string_view line) {
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos) return std::nullopt;
    return line.substr(0, eq);
}

namespace {

struct IniTextMark {
    const char* bytes;
    const char* name;
    const char* hex;  // the bytes as the messages write them
};
constexpr IniTextMark kIniTextMarks[] = {
    {"\xEF\xBB\xBF", "a UTF-8 byte-order mark (bytes EF BB BF)", "EF BB BF"},
    {"\xFF\xFE", "a UTF-16 byte-order mark (bytes FF FE)", "FF FE"},
    {"\xFE\xFF", "a UTF-16 byte-order mark (bytes FE FF)", "FE FF"},
};

const IniTextMark* MarkOf(std::string_view text, bool utf8) {
    for (const IniTextMark& mark : kIniTextMarks) {
        // In a text converted from Windows-1252 each mark byte has become a character, EF for
        // instance the two bytes C3 AF, so the mark is converted the same way before the
        // comparison.
        if (text.starts_with(utf8 ? std::string_view(Utf8FromCp1252(mark.bytes)) : std::string_view(mark.bytes))) {
            return &mark;
        }
    }
    return nullptr;
}

}  // namespace

const char* IniByteOrderMark(std::string_view text, bool utf8) {
    const IniTextMark* mark = MarkOf(text, utf8);
    return mark != nullptr ? mark->name : nullptr;
}

const char* IniByteOrderMarkBytes(std::string_view text, bool utf8) {
    const IniTextMark* mark = MarkOf(text, utf8);
    return mark != nullptr ? mark->hex : nullptr;
}

int IniRepeats::Section(std::string_view name, int line) {
    // Keys are forgotten even when the section itself is a repeat.
    m_keys.clear();
    const auto [at, added] = m_sections.emplace(std::string(name), line);
    return added ? 0 : at->second;
}

int IniRepeats::Key(std::string_view name, int line) {
    const auto [at, added] = m_keys.emplace(std::string(name), line);
    return added ? 0 : at->second;
}

}  // namespace plat
