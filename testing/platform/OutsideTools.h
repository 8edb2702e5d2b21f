#pragma once
// Outside programs that some tests read the suite's output with (pdftotext, python3 and its csv
// and configparser modules): checks by readers this code base did not write. Where such a
// program is missing the check is skipped, except under ./test, which installs them all and sets
// QZ_REQUIRE_OUTSIDE_TOOLS=1 (as a CI run does with CI=true): there a missing program fails the
// test that wanted it.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>

namespace qz::testing {

inline bool OutsideToolsRequired() {
    const char* required = std::getenv("QZ_REQUIRE_OUTSIDE_TOOLS");
    const char* ci = std::getenv("CI");
    return (required != nullptr && std::string_view(required) == "1") || (ci != nullptr && std::string_view(ci) == "true");
}

// TRUE when the program at `path` can be run. When it cannot and the outside tools are required,
// the running test fails (a GTEST_SKIP after it does not undo that).
inline bool HaveOutsideTool(const char* path) {
    if (::access(path, X_OK) == 0) return true;
    if (OutsideToolsRequired()) ADD_FAILURE() << path << " is missing: the check needs it (QZ_REQUIRE_OUTSIDE_TOOLS)";
    return false;
}

inline bool HavePdfToText() { return HaveOutsideTool("/usr/bin/pdftotext"); }
inline bool HavePython() { return HaveOutsideTool("/usr/bin/python3"); }

}  // namespace qz::testing
