/*
 * Parses numbered texts and keeps the process-wide table of them. WalkTable splits a table into
 * lines, checks and decodes each one and hands it to a callback; the callback decides where
 * entries go, either into a caller's map or into the shared registry. The first text of an id wins
 * in both, and a different later one is recorded as a problem. Registering, loading and listing
 * problems all take the registry's mutex, so they may run on different threads.
 */
#include "platform/base/StringTable.h"

#include <climits>
#include <mutex>
#include <string_view>
#include <unordered_map>

#include "platform/base/CString.h"
#include "platform/base/CodePage.h"

namespace plat {
namespace {

struct Entry {
    std::string text;
    std::string where;  // origin:line, for problem reports
};

struct Tables {
    std::mutex mutex;
    std::unordered_map<UINT, Entry> entries;
    // Only ever appended to; RegisterStringTable relies on that when it compares sizes.
    std::vector<std::string> problems;
};

// Constructed on first use, so that tables registered by static initialisers of any
// translation unit find it, and never destroyed, so that static destructors may still load texts.
Tables& StringTableRegistry() {
    static Tables* tables = new Tables;
    return *tables;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Decodes the escapes of one entry's text; false when a \x escape lacks its two hex digits
// (the escape is then kept as written).
bool Unescape(std::string_view in, std::string& out) {
    bool ok = true;
    for (size_t i = 0; i < in.size(); ++i) {
        // A backslash that ends the text has nothing to escape and is kept.
        if (in[i] != '\\' || i + 1 >= in.size()) {
            out += in[i];
            continue;
        }
        const char c = in[i + 1];
        switch (c) {
            case 'n':
                out += '\n';
                ++i;
                break;
            case 'r':
                out += '\r';
                ++i;
                break;
            case 't':
                out += '\t';
                ++i;
                break;
            case '\\':
                out += '\\';
                ++i;
                break;
            case '"':
                out += '"';
                ++i;
                break;
            case 'x': {
                // A digit position past the end counts as a bad digit, so a text ending in "\x4"
                // is never read beyond its end.
                const int hi = i + 2 < in.size() ? HexDigit(in[i + 2]) : -1;
                const int lo = i + 3 < in.size() ? HexDigit(in[i + 3]) : -1;
                if (hi < 0 || lo < 0) {
                    ok = false;
                    // Only the backslash is written and i stays on it, so the following characters
                    // are copied by the next rounds and "\xG1" comes out unchanged.
                    out += in[i];
                    break;
                }
                // "\x41" gives 4 * 16 + 1 = 65, the letter A. Adding 3 here and 1 in the loop
                // header steps over all four characters.
                out += char(hi * 16 + lo);
                i += 3;
                break;
            }
            default: out += in[i]; break;  // not an escape: kept
        }
    }
    return ok;
}

// Ten digits at most keep the sum far below the limit of unsigned long long, so the range can be
// checked once after the loop: 4294967295 passes, 4294967296 is refused. Signs and blanks are
// refused too, and id is written only on success.
bool ParseId(std::string_view digits, UINT& id) {
    if (digits.empty() || digits.size() > 10) {
        return false;
    }
    unsigned long long v = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + unsigned(c - '0');
    }
    if (v > UINT_MAX) {
        return false;
    }
    id = UINT(v);
    return true;
}

// True for an empty line as well, which is why WalkTable may call front() right after this test.
bool IsBlankLine(std::string_view line) {
    return line.find_first_not_of(" \t") == std::string_view::npos;
}

}  // namespace

namespace {

// Walks the entries of one table: add(id, text, where) for each well-formed line.
template <class Add>
void WalkTable(const std::string& name, std::string_view rest, std::vector<std::string>& problems, Add add) {
    // The count goes up in the loop header, so skipped and malformed lines count too and the
    // reported numbers match the text file.
    for (int lineNo = 1; !rest.empty(); ++lineNo) {
        const size_t nl = rest.find('\n');
        std::string_view line = rest.substr(0, nl);
        // A last line without a newline is still handled: rest becomes empty and the loop ends
        // after it.
        rest = nl == std::string_view::npos ? std::string_view() : rest.substr(nl + 1);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        if (IsBlankLine(line) || line.front() == '#') {
            continue;
        }
        const std::string where = name + ":" + std::to_string(lineNo);
        const size_t tab = line.find('\t');
        UINT id = 0;
        if (tab == std::string_view::npos || !ParseId(line.substr(0, tab), id)) {
            problems.push_back(where + ": malformed line (expected <id><TAB><text>)");
            continue;
        }
        const std::string_view raw = line.substr(tab + 1);
        // Tested before decoding, so bytes written as \xHH are not judged. The entry is added in
        // spite of this problem or a bad escape; only a malformed line is dropped.
        if (!IsValidUtf8(raw)) {
            problems.push_back(where + ": text of " + std::to_string(id) + " is not UTF-8");
        }
        std::string decoded;
        if (!Unescape(raw, decoded)) {
            problems.push_back(where + ": bad \\x escape in " + std::to_string(id));
        }
        add(id, std::move(decoded), where);
    }
}

}  // namespace

void ParseStringTable(const std::string& origin, std::string_view text, std::map<UINT, std::string>& entries,
                      std::vector<std::string>& problems) {
    // Holds the places of ids added by this call. An id that was already in entries has no place
    // here, and its conflict message names the origin alone.
    std::map<UINT, std::string> where;
    WalkTable(origin, text, problems, [&](UINT id, std::string decoded, const std::string& at) {
        auto [it, added] = entries.try_emplace(id, decoded);
        if (added) {
            where[id] = at;
        } else if (it->second != decoded) {
            problems.push_back(at + ": id " + std::to_string(id) + " has a different text at " +
                               (where.count(id) ? where[id] : origin));
        }
    });
}

bool RegisterStringTable(const char* origin, const char* text) {
    const std::string name = origin != nullptr ? origin : "(unnamed)";
    Tables& tables = StringTableRegistry();
    std::lock_guard<std::mutex> lock(tables.mutex);
    // The lock is held for the whole table, so each problem added after this count belongs to this
    // call.
    const size_t problemsBefore = tables.problems.size();
    WalkTable(name, text != nullptr ? text : "", tables.problems,
              [&](UINT id, std::string decoded, const std::string& where) {
                  auto [it, added] = tables.entries.try_emplace(id, Entry{decoded, where});
                  // The same id with the same text is no problem, so registering a table twice
                  // changes nothing. The entry got a copy of decoded, which leaves the text intact
                  // for this comparison.
                  if (!added && it->second.text != decoded) {
                      tables.problems.push_back(where + ": id " + std::to_string(id) +
                                                " has a different text at " + it->second.where);
                  }
              });
    return tables.problems.size() == problemsBefore;
}

bool LoadResourceString(UINT id, CString& out) {
    Tables& tables = StringTableRegistry();
    std::lock_guard<std::mutex> lock(tables.mutex);
    auto it = tables.entries.find(id);
    if (it == tables.entries.end()) {
        out.Empty();
        return false;
    }
    out = it->second.text;
    return true;
}

std::vector<std::string> StringTableProblems() {
    Tables& tables = StringTableRegistry();
    std::lock_guard<std::mutex> lock(tables.mutex);
    return tables.problems;
}

}  // namespace plat
