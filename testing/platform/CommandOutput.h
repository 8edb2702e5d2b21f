// Test support: runs a shell command line (the tests' own, with outside readers such as
// pdftotext or python3) and gathers what it writes on standard output. Header only.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace qz::testing {

struct CommandOutput {
    std::string text;   // standard output
    int exitCode = -1;  // -1: it did not start or did not exit normally
};

inline CommandOutput RunCommandLine(const std::string& command) {
    CommandOutput out;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return out;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.text.append(buffer, n);
    const int status = pclose(pipe);
    out.exitCode = status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return out;
}

}  // namespace qz::testing
