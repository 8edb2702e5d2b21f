// The registry's text file: read, written in its text form and read again. What the registry
// writes must read back without a problem and give the same text.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "platform/registry/RegistryText.h"

using namespace plat::reg_detail;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    RegNode root;
    std::vector<ParseProblem> problems;
    ParseRegistryText(std::string_view(reinterpret_cast<const char*>(data), size), root, problems);
    const std::string written = FormatRegistryText(root);
    RegNode again;
    std::vector<ParseProblem> againProblems;
    ParseRegistryText(written, again, againProblems);
    if (!againProblems.empty() || FormatRegistryText(again) != written) {
        std::fprintf(stderr, "registry text does not read back: %s (line %d)\n",
                     againProblems.empty() ? "different text" : againProblems.front().reason.c_str(),
                     againProblems.empty() ? 0 : againProblems.front().line);
        std::abort();
    }
    return 0;
}
