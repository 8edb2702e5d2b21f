#pragma once
// Where the tests find the files of the checkout (golden files, test data, scripts): below
// QZ_SOURCE_DIR when the environment sets it (CTest does), else below the checkout the test
// program was built from, so a test program started by hand from any folder finds them too.

#include <string>

namespace qz::testing {

// The checkout's root folder.
std::string SourceDir();
// The build folder's root (QZ_BINARY_DIR, else the folder the test program was built into).
std::string BinaryDir();

// A path below the checkout's root ("model/tests/golden/x.rsx").
inline std::string SourcePath(const std::string& relative) { return SourceDir() + "/" + relative; }
inline std::string BinaryPath(const std::string& relative) { return BinaryDir() + "/" + relative; }

}  // namespace qz::testing
