#pragma once
// How the test doubles report a misuse (a window nobody expected, an answer never used): through
// the test's failure function, or, without one, on stderr followed by abort, so that no such
// test can pass unnoticed. GoogleTest users pass [](const std::string& m) { ADD_FAILURE() << m; }.

#include <functional>
#include <string>

namespace plat {

using FailFunction = std::function<void(const std::string& problem)>;

void ReportFailure(const FailFunction& fail, const char* who, const std::string& problem);

}  // namespace plat
