/*
 * Passes a problem to the given function and returns, so callers go on; an empty function ends the
 * process.
 */
#include "testing/platform/Failure.h"

#include <cstdio>
#include <cstdlib>

namespace plat {

void ReportFailure(const FailFunction& fail, const char* who, const std::string& problem) {
    if (fail) {
        fail(problem);
        return;
    }
    std::fprintf(stderr, "%s: %s\n", who, problem.c_str());
    std::abort();
}

}  // namespace plat
