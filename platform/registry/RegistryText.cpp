/*
 * Turns the text form of one registry hive into a tree of keys and values and writes such a tree
 * back as text. Parsing goes line by line: a section line selects the node that the value lines
 * after it fill, and the current node, its path and the record of repeats are carried from line to
 * line. A line that cannot be used becomes a reported problem and parsing goes on with the next
 * one. Writing walks the tree from the root and uses the same escapes and number forms that the
 * parser reads. Lookups go by the ASCII-folded name, while the nodes and values keep the spelling
 * for output.
 */
#include "platform/registry/RegistryText.h"

#include <cstring>
#include <map>
#include <utility>

#include "platform/base/IniText.h"

namespace plat::reg_detail {

namespace {

constexpr std::string_view kHeader = "QZREG 1";
constexpr char kHexDigits[] = "0123456789abcdef";

// Bytes from 0x80 up do not count as control characters, so UTF-8 text passes through unescaped.
bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7f; }

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Characters written as a backslash and a letter; other control characters as \xHH.
constexpr std::pair<char, char> kEscapes[] = {{'\\', '\\'}, {'"', '"'}, {'\n', 'n'}, {'\r', 'r'}, {'\t', 't'}};

// Returns 0 for a character without a letter escape, which the caller takes as "try the next
// form". The table has no entry that maps to 0, so the two cases cannot be confused.
char EscapeLetter(char c) {
    for (const auto& [plain, letter] : kEscapes) {
        if (plain == c) return letter;
    }
    return 0;
}

char EscapedChar(char letter) {
    for (const auto& [plain, l] : kEscapes) {
        if (l == letter) return plain;
    }
    return 0;
}

void AppendHexByte(std::string& out, unsigned char b) {
    out += kHexDigits[b >> 4];
    out += kHexDigits[b & 0x0f];
}

// Carriage returns count as blanks, so a CR left at the end of a line is dropped here and only one
// inside the line is reported later.
std::string_view Trim(std::string_view s) {
    const char* blanks = " \t\r";
    const auto first = s.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    const auto last = s.find_last_not_of(blanks);
    return s.substr(first, last - first + 1);
}

// "text" with the escapes of the file form.
void AppendQuoted(std::string& out, std::string_view bytes) {
    out += '"';
    for (unsigned char c : bytes) {
        if (const char e = EscapeLetter(static_cast<char>(c))) {
            out += '\\';
            out += e;
        } else if (IsControl(c)) {
            out += "\\x";
            AppendHexByte(out, c);
        } else {
            out += static_cast<char>(c);
        }
    }
    out += '"';
}

// Reads a quoted text starting at s[pos] == '"'; on success pos is just past the
// closing quote. Returns an empty reason on success.
std::string ReadQuoted(std::string_view s, size_t& pos, std::string& out) {
    if (pos >= s.size() || s[pos] != '"') return "expected '\"'";
    ++pos;
    while (pos < s.size()) {
        const char c = s[pos++];
        if (c == '"') return {};
        if (c != '\\') {
            out += c;
            continue;
        }
        if (pos >= s.size()) break;
        const char e = s[pos++];
        // 'x' is not a letter in kEscapes, so this form cannot clash with the table. Both digits
        // are required: \x1b gives 1 * 16 + 11 = 27, while \x1 followed by the closing quote is
        // refused.
        if (e == 'x') {
            const int hi = pos < s.size() ? HexValue(s[pos]) : -1;
            const int lo = pos + 1 < s.size() ? HexValue(s[pos + 1]) : -1;
            if (hi < 0 || lo < 0) return "bad \\x escape";
            out += static_cast<char>(hi * 16 + lo);
            pos += 2;
        } else if (const char c = EscapedChar(e)) {
            out += c;
        } else {
            return std::string("unknown escape \\") + e;
        }
    }
    // Reached when the text ends before a closing quote, also when its last character is a lone
    // backslash. out then holds what was read so far, so callers must look at the reason before
    // using it.
    return "missing closing '\"'";
}

std::string ReadDword(std::string_view s, std::vector<uint8_t>& data) {
    // Eight hex digits are exactly 32 bits, so the limit keeps v from overflowing. Shorter forms
    // are accepted: "1f" gives 1 * 16 + 15 = 31.
    if (s.empty() || s.size() > 8) return "dword needs 1 to 8 hex digits";
    uint32_t v = 0;
    for (char c : s) {
        const int d = HexValue(c);
        if (d < 0) return "bad hex digit in dword";
        v = v * 16 + static_cast<uint32_t>(d);
    }
    data.resize(4);
    // The four bytes are kept in the machine's own byte order; AppendValue copies them back the
    // same way, so the number survives a round trip.
    std::memcpy(data.data(), &v, 4);
    return {};
}

std::string ReadHexBytes(std::string_view s, std::vector<uint8_t>& data) {
    if (s.empty()) return {};
    // Each step covers two digits and a comma. "0a,ff" reads 0a at 0, sees the comma at 2, reads
    // ff at 3 and ends because 3 + 2 is the size. "0a," fails at 3, since a comma must be followed
    // by another byte. Empty text is a valid value of no bytes.
    for (size_t pos = 0;; pos += 3) {
        if (pos + 2 > s.size()) return "hex bytes need two digits each";
        const int hi = HexValue(s[pos]);
        const int lo = HexValue(s[pos + 1]);
        if (hi < 0 || lo < 0) return "bad hex digit";
        data.push_back(static_cast<uint8_t>(hi * 16 + lo));
        if (pos + 2 == s.size()) return {};
        if (s[pos + 2] != ',') return "hex bytes must be separated by ','";
    }
}

struct ValueLine {
    std::string name;
    uint32_t type = kTypeString;
    std::vector<uint8_t> data;
};

// `@=...` or `"name"=...`; returns an empty reason on success.
std::string ReadValueLine(std::string_view line, ValueLine& out) {
    // The line must not be empty, since line[0] is read at once; ParseRegistryLine returns on
    // empty lines before it gets here. For '@' the name stays empty, which is how the default
    // value is stored. No blanks are allowed around '='.
    size_t pos = 0;
    if (line[0] == '@') {
        pos = 1;
    } else if (std::string reason = ReadQuoted(line, pos, out.name); !reason.empty()) {
        return reason;
    }
    if (pos >= line.size() || line[pos] != '=') return "expected '=' after the value name";
    ++pos;
    const std::string_view rest = line.substr(pos);
    std::string reason;
    if (!rest.empty() && rest[0] == '"') {
        std::string text;
        size_t p = 0;
        reason = ReadQuoted(rest, p, text);
        if (reason.empty() && p != rest.size()) reason = "text after the closing '\"'";
        // StringData cuts at the first NUL, so an \x00 escape in the text ends the stored value
        // there. The data is set even when a reason was found; the caller then drops the whole
        // ValueLine.
        out.data = StringData(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    } else if (rest.substr(0, 6) == "dword:") {
        out.type = kTypeDword;
        reason = ReadDword(rest.substr(6), out.data);
    } else if (rest.substr(0, 4) == "hex:") {
        out.type = kTypeBinary;
        reason = ReadHexBytes(rest.substr(4), out.data);
    } else {
        reason = "unknown value form";
    }
    return reason;
}

// The line as the diagnostics show it: control bytes (but the tab) as \xHH.
std::string Shown(std::string_view line) {
    std::string out;
    for (unsigned char c : line) {
        if (IsControl(c) && c != '\t') {
            out += "\\x";
            AppendHexByte(out, c);
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

void AppendValue(std::string& out, const RegValue& v) {
    if (v.name.empty()) {
        out += '@';
    } else {
        AppendQuoted(out, v.name);
    }
    out += '=';
    if (v.type == kTypeDword) {
        uint32_t n = 0;
        // Data shorter than 4 bytes leaves the remaining bytes of n at 0, and longer data is cut,
        // so the copy never runs past either side.
        std::memcpy(&n, v.data.data(), std::min<size_t>(4, v.data.size()));
        out += "dword:";
        // Takes the highest four bits first and always writes eight digits: 31 becomes "0000001f".
        for (int shift = 28; shift >= 0; shift -= 4) out += kHexDigits[(n >> shift) & 0x0f];
    } else if (v.type == kTypeBinary) {
        out += "hex:";
        for (size_t i = 0; i < v.data.size(); ++i) {
            if (i) out += ',';
            AppendHexByte(out, v.data[i]);
        }
    } else {
        AppendQuoted(out, std::string_view(reinterpret_cast<const char*>(v.data.data()), v.data.size()));
    }
    out += '\n';
}

void AppendSection(std::string& out, const RegNode& node, const std::string& path, bool isRoot) {
    // A key without values still gets its section line, or it would be gone after the next parse.
    // The root exists without one, so it is written, as "[]", only when it holds values of its
    // own.
    if (!isRoot || !node.values.empty()) {
        out += "\n[";
        out += path;
        out += "]\n";
        for (const auto& [folded, value] : node.values) AppendValue(out, value);
    }
    for (const auto& [folded, child] : node.children) {
        // Children of the root start the path without a leading backslash; deeper ones are joined
        // to the parent's path, such as "Software" and then "Software\Tools".
        AppendSection(out, *child, isRoot ? child->name : path + '\\' + child->name, false);
    }
}

}  // namespace

std::string FoldCase(std::string_view name) {
    std::string out(name);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// The tree keeps ownership of the returned node; nullptr means there is no such child.
RegNode* RegNode::Child(std::string_view childName) const {
    const auto it = children.find(FoldCase(childName));
    return it == children.end() ? nullptr : it->second.get();
}

// An existing child keeps the spelling it was created with, even when it is asked for in other
// letter case. Nodes are held through unique_ptr, so a reference to one stays good while further
// children are added.
RegNode& RegNode::ChildOrCreate(std::string_view childName) {
    auto& slot = children[FoldCase(childName)];
    if (!slot) {
        slot = std::make_unique<RegNode>();
        slot->name = std::string(childName);
    }
    return *slot;
}

const RegValue* RegNode::Value(std::string_view valueName) const {
    const auto it = values.find(FoldCase(valueName));
    return it == values.end() ? nullptr : &it->second;
}

void RegNode::SetValue(std::string_view valueName, uint32_t type, std::vector<uint8_t> data) {
    RegValue& v = values[FoldCase(valueName)];
    if (v.name.empty()) v.name = std::string(valueName);  // an existing value keeps its spelling
    v.type = type;
    v.data = std::move(data);
}

// Creates nothing on the way: the first missing component ends the search with nullptr. An empty
// path gives this node itself.
RegNode* RegNode::Find(const std::vector<std::string>& path) {
    RegNode* node = this;
    for (const auto& component : path) {
        node = node->Child(component);
        if (!node) return nullptr;
    }
    return node;
}

// Keeps the bytes before the first NUL and never the NUL: "ab", NUL, "c" with size 4 gives 2
// bytes. With size 0 memchr is not called.
std::vector<uint8_t> StringData(const uint8_t* bytes, size_t size) {
    const void* nul = size ? std::memchr(bytes, 0, size) : nullptr;
    const size_t len = nul ? static_cast<size_t>(static_cast<const uint8_t*>(nul) - bytes) : size;
    return std::vector<uint8_t>(bytes, bytes + len);
}

// Only one backslash is taken off each end, so "\a\" gives "a" but "\\a" is refused for its empty
// component. An empty path, or a single backslash, succeeds with no components and so means the
// starting key. On failure out may already hold earlier components and must not be used.
bool SplitKeyPath(std::string_view path, std::vector<std::string>& out) {
    if (!path.empty() && path.front() == '\\') path.remove_prefix(1);
    if (!path.empty() && path.back() == '\\') path.remove_suffix(1);
    if (path.empty()) return true;
    size_t start = 0;
    while (true) {
        const size_t end = path.find('\\', start);
        const std::string_view component = path.substr(start, end == std::string_view::npos ? end : end - start);
        if (component.empty()) return false;
        for (unsigned char c : component) {
            if (IsControl(c)) return false;
        }
        out.emplace_back(component);
        if (end == std::string_view::npos) return true;
        start = end + 1;
    }
}

namespace {

// One line of the registry text (ParseRegistryText).
void ParseRegistryLine(const IniLine& scanned, RegNode& root, std::vector<ParseProblem>& problems, IniRepeats& repeats,
                       RegNode*& current, std::string_view& currentKey) {
    const int lineNo = scanned.number;
    const std::string_view raw = scanned.text;
    const std::string_view line = Trim(raw);
    auto report = [&](std::string reason) {
        problems.push_back({lineNo, std::move(reason), Shown(Trim(raw))});
    };

    // Tested before the line-end rule below, so a file that holds just the header is accepted
    // without a final line end.
    if (lineNo == 1 && line == kHeader) return;
    // The length 2 is needed because a plain C string would end at the NUL and search for nothing.
    if (const size_t bad = line.find_first_of(std::string_view("\0\r", 2)); bad != std::string_view::npos) {
        report(line[bad] == '\0' ? "a NUL byte in the line" : "a CR alone inside the line, where lines end with LF");
        // What follows a damaged section line never lands in the previous key.
        if (line.find('[') != std::string_view::npos) current = nullptr;
        return;
    }
    // The program ends every line it writes: a last line without its end was cut inside, and
    // what it holds (a number that lost its last digits) is not taken.
    if (scanned.end == IniLineEnd::None && !line.empty()) {
        report("no line end: the file ends inside it");
        return;
    }
    // A wrong version is reported and its line skipped, but the following lines are still read. A
    // first line that is no header at all is reported and then parsed as ordinary content, so a
    // key or value there is not lost.
    if (lineNo == 1) {
        const bool versionLine = line.substr(0, 6) == "QZREG ";
        report(versionLine ? "unsupported format version" : "missing header line");
        if (versionLine) return;
    }
    if (line.empty() || line[0] == ';') return;

    if (line[0] == '[') {
        std::vector<std::string> path;
        if (line.back() != ']' || line.size() < 2 || !SplitKeyPath(line.substr(1, line.size() - 2), path)) {
            report("bad section line");
            // With no current key, the values below a bad section line are reported instead of
            // landing in the key before it.
            current = nullptr;
            return;
        }
        std::string folded;
        // The folded path with a backslash after each component makes different spellings compare
        // equal: "[Software\Foo]" and "[\software\foo\]" both give "software\foo\". Only a section
        // line's own path is recorded, so "[a]" may still follow "[a\b]", which has already
        // created a.
        for (const auto& component : path) folded += FoldCase(component) + '\\';
        if (const int first = repeats.Section(folded, lineNo); first != 0) {
            report("the key " + std::string(line) + " comes twice, in line " + std::to_string(first) +
                   " and line " + std::to_string(lineNo));
            current = nullptr;
            return;
        }
        // This view outlives the call and is used for later messages, so the text being parsed
        // must stay in place until the scan ends.
        currentKey = line.substr(1, line.size() - 2);
        current = &root;
        for (const auto& component : path) current = &current->ChildOrCreate(component);
        return;
    }
    if (line[0] == '@' || line[0] == '"') {
        if (!current) {
            report("value outside a valid section");
            return;
        }
        ValueLine value;
        if (std::string reason = ReadValueLine(line, value); !reason.empty()) {
            // A name is recorded only after its line was read without error, so a damaged line
            // does not block a later good one with the same name. Of two good lines the first one
            // counts.
            report(reason);
        } else if (const int first = repeats.Key(FoldCase(value.name), lineNo); first != 0) {
            report("the value " + (value.name.empty() ? std::string("@") : "\"" + Shown(value.name) + "\"") +
                   " comes twice in key [" + std::string(currentKey) + "], in line " + std::to_string(first) + " and line " +
                   std::to_string(lineNo));
        } else {
            current->SetValue(value.name, value.type, std::move(value.data));
        }
        return;
    }
    report("unrecognised line");
}

}  // namespace

void ParseRegistryText(std::string_view text, RegNode& root, std::vector<ParseProblem>& problems) {
    RegNode* current = nullptr;  // nullptr before the first section and after a bad one
    // Where each key's section line and each value of the current section stand (folded names):
    // a second one is reported and not used, so that nothing is read twice.
    IniRepeats repeats;
    std::string_view currentKey;  // the current section's path as written
    ForEachIniLine(text, false, [&](const IniLine& scanned) {
        ParseRegistryLine(scanned, root, problems, repeats, current, currentKey);
        return true;
    });
}

std::string FormatRegistryText(const RegNode& root) {
    // Every line written here, the last included, ends with a line feed, which the parser requires
    // before it accepts a line's content. Comment lines are not kept in the tree, so they do not
    // come back in this text.
    std::string out(kHeader);
    out += '\n';
    AppendSection(out, root, std::string(), true);
    return out;
}

}  // namespace plat::reg_detail
