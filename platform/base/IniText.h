#pragma once
// The one reading of INI-style texts for their faults (station, project, module, definition and
// password files, the registry's files): lines with how each ends, section headers, and the
// first section or key whose name comes twice. Each format adds its own rules and words the
// faults in its own messages.

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace plat {

// How a line ends: CR LF, LF alone, CR alone (when a CR ends lines), or not at all (the text
// ends inside it).
enum class IniLineEnd { CrLf,
                        Lf,
                        CrAlone,
                        None };

struct IniLine {
    int number = 0;         // from 1
    size_t begin = 0;       // the offset of its first byte in the text
    std::string_view text;  // without its line end
    IniLineEnd end = IniLineEnd::None;
};

// Calls `each(const IniLine&)` for every line of the text in order, until it answers false.
// With `crEnds` a CR ends a line too (the CR LF files; a CR alone is told by its end), else only
// LF does and a CR stays in the line's text (the LF files).
template <class Each>
void ForEachIniLine(std::string_view text, bool crEnds, Each&& each) {
    IniLine line;
    for (size_t begin = 0; begin < text.size();) {
        const size_t brk = crEnds ? text.find_first_of("\r\n", begin) : text.find('\n', begin);
        line.number += 1;
        line.begin = begin;
        line.text = text.substr(begin, (brk == std::string_view::npos ? text.size() : brk) - begin);
        if (brk == std::string_view::npos) {
            line.end = IniLineEnd::None;
            begin = text.size();
        } else if (text[brk] == '\n') {
            line.end = IniLineEnd::Lf;
            begin = brk + 1;
        } else if (brk + 1 < text.size() && text[brk + 1] == '\n') {
            line.end = IniLineEnd::CrLf;
            begin = brk + 2;
        } else {
            line.end = IniLineEnd::CrAlone;
            begin = brk + 1;
        }
        if (!each(static_cast<const IniLine&>(line))) return;
    }
}

// The section a header line ("[name]", blanks and tabs behind the "]" trimmed as every reader of
// these files trims them) names; nullopt for a line that is no header.
std::optional<std::string_view> IniHeaderName(std::string_view line);

// The key of a line inside a section: the text before its first "="; nullopt without one.
std::optional<std::string_view> IniKeyName(std::string_view line);

// The byte-order mark a text begins with, as its name for the messages ("a UTF-8 byte-order mark
// (bytes EF BB BF)"); nullptr for none. `utf8` when the text was read into UTF-8 from
// Windows-1252 (each byte of the mark a character of its own).
const char* IniByteOrderMark(std::string_view text, bool utf8);
// The same mark's bytes as the messages write them ("EF BB BF"); nullptr for none.
const char* IniByteOrderMarkBytes(std::string_view text, bool utf8);

// The names met so far, to find the first section, or key of a section, that comes twice: each
// call answers the line where the name came first, or 0 when it is new. A section starts a new
// set of keys. Names are taken as given (a format that folds case folds them first).
class IniRepeats {
public:
    int Section(std::string_view name, int line);
    int Key(std::string_view name, int line);

private:
    std::map<std::string, int, std::less<>> m_sections;
    std::map<std::string, int, std::less<>> m_keys;
};

}  // namespace plat
