// Linked into every test program; built with QZ_BUILT_FROM and QZ_BUILT_INTO, the checkout it
// was built from and the build folder.
#include "testing/platform/SourceDir.h"

#include <cstdlib>

namespace qz::testing {

namespace {
std::string FromEnvironment(const char* variable, const char* built) {
    const char* value = std::getenv(variable);
    return value != nullptr && *value != '\0' ? value : built;
}
}  // namespace

std::string SourceDir() { return FromEnvironment("QZ_SOURCE_DIR", QZ_BUILT_FROM); }
std::string BinaryDir() { return FromEnvironment("QZ_BINARY_DIR", QZ_BUILT_INTO); }

}  // namespace qz::testing
