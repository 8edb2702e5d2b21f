#pragma once
// Test support for the file classes: a temporary folder, byte-level file access, the search
// folders of CMirexFile pointed into the temporary folder, and a runner for Python checks.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "model/MirexFile.h"
#include "platform/base/MessageBox.h"
#include "testing/FileBytes.h"
#include "testing/platform/OutsideTools.h"
#include "testing/platform/ScriptedMessageBoxes.h"

namespace filetest {

class TempDir {
public:
    // A new folder under `base` ("/tmp" unless given).
    explicit TempDir(const std::string& base = "/tmp") {
        std::string tmpl = base + "/qz-files-XXXXXX";
        const char* dir = ::mkdtemp(tmpl.data());
        m_path = dir ? dir : "";
    }
    // The base of a folder in memory (/dev/shm) where the machine has one, else "/tmp": for a
    // test that saves files many thousand times, where the disk's sync is what takes the time.
    static std::string InMemory() { return ::access("/dev/shm", W_OK | X_OK) == 0 ? "/dev/shm" : "/tmp"; }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return m_path; }
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

using qz::testing::ReadBytes;
using qz::testing::WriteBytes;

// Names of the entries of a folder, sorted.
inline std::string ListFolder(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    std::string out;
    for (const auto& n : names) {
        out += n + "\n";
    }
    return out;
}

// A temporary folder with "prog" and "win" below it as CMirexFile's program directory and
// settings folder, and message boxes that fail the test unless an answer is queued.
class FileFixture : public ::testing::Test {
protected:
    FileFixture() : boxes([](const std::string& m) { ADD_FAILURE() << m; }) {
        std::filesystem::create_directories(ProgDir());
        std::filesystem::create_directories(WinDir());
        CMirexFile::SetProgramDir(ProgDir().c_str());
        CMirexFile::SetWindowsDir(WinDir().c_str());
    }
    ~FileFixture() override {
        CMirexFile::SetProgramDir("");
        CMirexFile::SetWindowsDir("");
    }
    std::string ProgDir() const { return dir / "prog"; }
    std::string WinDir() const { return dir / "win"; }

    TempDir dir;
    plat::ScriptedMessageBoxes boxes;
};

struct PythonResult {
    int status = -1;
    std::string output;  // stdout and stderr
};

// Fails the test instead of skipping it under ./test (testing/platform/OutsideTools.h).
inline bool HavePython() { return qz::testing::HavePython(); }

// Runs the script with the arguments (each quoted for the shell).
inline PythonResult RunPython(const TempDir& dir, const std::string& script, const std::vector<std::string>& args) {
    const std::string scriptPath = dir / "check.py";
    WriteBytes(scriptPath, script);
    std::string command = "/usr/bin/python3 '" + scriptPath + "'";
    for (const auto& a : args) {
        command += " '" + a + "'";
    }
    command += " 2>&1";
    PythonResult result;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) {
        return result;
    }
    char buf[4096];
    size_t n = 0;
    while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) {
        result.output.append(buf, n);
    }
    const int status = ::pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// The text with every `from` replaced by `to`.
inline std::string ReplaceChar(const std::string& text, char from, const std::string& to) {
    std::string out;
    for (char c : text) out += c == from ? to : std::string(1, c);
    return out;
}

// Checks that Python's csv module (cp1252, no quoting, the separator given) reads the text record
// file at `path` as the record's own rows and fields. Does nothing without Python.
inline void ExpectCsvReadsRecord(const TempDir& dir, const std::string& path, const std::string& record,
                                 char separator = ';') {
    if (!HavePython()) return;
    static const char* const script = R"(import csv, sys
with open(sys.argv[1], encoding='cp1252', newline='') as f:
    rows = list(csv.reader(f, delimiter=chr(int(sys.argv[2])), quoting=csv.QUOTE_NONE))
print('\n'.join('|'.join(r) for r in rows))
)";
    const PythonResult result = RunPython(dir, script, {path, std::to_string(int(separator))});
    ASSERT_EQ(result.status, 0) << result.output;
    EXPECT_EQ(result.output, ReplaceChar(ReplaceChar(record, separator, "|"), '\r', ""));
}

}  // namespace filetest
