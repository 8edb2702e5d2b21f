// In-memory registry tree of one hive file and its text form.
//
// Internal to platform/registry: the public API is Registry.h and RegKey.h.
//
// File form (UTF-8):
//
//   QZREG 1
//
//   [Software\Mirex Configuration Tools]
//   @="default value"
//   "Name"="text with \\ \" \n \r \t \x01 escapes"
//   "Count"=dword:0000002a
//   "Blob"=hex:01,02,ff
//
// A section line names a key by its path below the hive (components joined by
// backslashes, spelling kept); `[]` is the hive root, written only when the root
// holds values. Every key is written as its own section, keys and values sorted
// case-insensitively, so the same tree always gives the same bytes. Blank lines
// and lines starting with ';' are ignored when reading. A line holding a NUL byte or a
// CR that does not end it, a key's section line a second time (the paths compared as
// keys are) and a value a second time in its section are damage: reported and not used,
// the first one standing.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace plat::reg_detail {

constexpr uint32_t kTypeString = 1;  // REG_SZ
constexpr uint32_t kTypeBinary = 3;  // REG_BINARY
constexpr uint32_t kTypeDword = 4;   // REG_DWORD

// Key and value names compare case-insensitively for ASCII letters; every other
// byte compares exactly. This folded form is the lookup and sort key.
std::string FoldCase(std::string_view name);

struct RegValue {
    std::string name;  // spelling as written
    uint32_t type = kTypeString;
    std::vector<uint8_t> data;  // REG_SZ: the text without its terminating NUL
};

struct RegNode {
    std::string name;                                          // spelling as written
    std::map<std::string, RegValue> values;                    // by folded name
    std::map<std::string, std::unique_ptr<RegNode>> children;  // by folded name

    RegNode* Child(std::string_view childName) const;
    // The child of that name, created with this spelling when missing.
    RegNode& ChildOrCreate(std::string_view childName);
    const RegValue* Value(std::string_view valueName) const;
    void SetValue(std::string_view valueName, uint32_t type, std::vector<uint8_t> data);
    // Follows the path; nullptr when a component is missing.
    RegNode* Find(const std::vector<std::string>& path);
};

// A REG_SZ text ends at its first NUL byte, as a C reader of the value sees it.
std::vector<uint8_t> StringData(const uint8_t* bytes, size_t size);

// Splits a key path at backslashes. A leading and a trailing backslash are ignored;
// an empty component in the middle, or a control character in a name, makes the
// path invalid (returns false).
bool SplitKeyPath(std::string_view path, std::vector<std::string>& out);

struct ParseProblem {
    int line = 0;        // 1-based line number in the file
    std::string reason;  // what is wrong
    std::string text;    // the line as read
};

// Reads the text form into `root` (which should be empty). A line that cannot be
// read is skipped and listed in `problems`; value lines after an unreadable or
// repeated section line are skipped too, so they never land in the wrong key.
void ParseRegistryText(std::string_view text, RegNode& root, std::vector<ParseProblem>& problems);

// The text form of the tree, deterministic for a given tree.
std::string FormatRegistryText(const RegNode& root);

}  // namespace plat::reg_detail
