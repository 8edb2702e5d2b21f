#pragma once
// Texts loaded by number. Each table is a resource text file compiled into the program
// (qz_string_table in cmake/Project.cmake) and registered at start-up.
//
// Table format (UTF-8): one entry per line, "<decimal id><TAB><text>". Empty lines, lines of
// blanks and lines starting with '#' are ignored; a CR before the line end is dropped. In the
// text the escapes \n \r \t \\ \" and \xHH (one raw byte) are decoded; everything else,
// leading and trailing blanks included, is kept exactly.

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/Types.h"

class CString;

namespace plat {

// Parses one table in the format above into `entries` (an id met twice keeps its first text)
// and appends its problems, each prefixed "origin:line: ". For a library that keeps a table
// of its own, apart from the process-wide one below.
void ParseStringTable(const std::string& origin, std::string_view text, std::map<UINT, std::string>& entries,
                      std::vector<std::string>& problems);

// Adds the entries of one table. Safe to call from static initialisers. Returns false when the
// table had a problem (see StringTableProblems); its good entries are still added.
bool RegisterStringTable(const char* origin, const char* text);

// The text of entry `id`; false (and an empty string) when no table has it.
bool LoadResourceString(UINT id, CString& out);

// Malformed lines, bad escapes, text that is not UTF-8, and ids given different texts (within
// or across tables; the first text registered is kept). Empty when all is well.
std::vector<std::string> StringTableProblems();

}  // namespace plat
