#pragma once
// Shared by the service-bus tests: frames from hex text, frames with their CRC, and the outside
// Modbus implementation (pymodbus, run with /usr/bin/python3) as a frame builder and as a peer
// process on a serial device.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/serial/Crc16.h"
#include "testing/platform/SourceDir.h"

namespace commtest {

using Bytes = std::vector<uint8_t>;

inline Bytes Hex(const std::string& text) {
    Bytes out;
    std::string digits;
    for (char c : text) {
        if (std::isxdigit(static_cast<unsigned char>(c))) digits += c;
    }
    for (size_t i = 0; i + 1 < digits.size(); i += 2) out.push_back(uint8_t(std::stoul(digits.substr(i, 2), nullptr, 16)));
    return out;
}

inline std::string ToHex(const Bytes& bytes) {
    std::string out;
    char b[4];
    for (uint8_t v : bytes) {
        std::snprintf(b, sizeof b, "%02x", v);
        out += b;
    }
    return out;
}

// The bytes with their CRC appended.
inline Bytes WithCrc(Bytes frame) {
    const size_t n = frame.size();
    frame.resize(n + 2);
    plat::serial::AppendCrc16(frame.data(), n);
    return frame;
}

// A read answer of unit with the data (as a comm unit sends it).
inline Bytes ReadAnswer(uint8_t unit, const Bytes& data) {
    Bytes f = {unit, 20, uint8_t(data.size() + 2), uint8_t(data.size() + 1), 6};
    f.insert(f.end(), data.begin(), data.end());
    return WithCrc(f);
}

inline std::string TestDir() { return qz::testing::SourcePath("comm/tests"); }

constexpr const char* kPython = "/usr/bin/python3";

// Runs a Python script of the test folder with the input lines; its output lines.
inline std::vector<std::string> RunPython(const std::string& script, const std::string& input) {
    char inName[] = "/tmp/qz-comm-inXXXXXX";
    const int fd = mkstemp(inName);
    EXPECT_GE(fd, 0);
    if (fd < 0) return {};
    EXPECT_EQ(write(fd, input.data(), input.size()), ssize_t(input.size()));
    close(fd);
    const std::string command = std::string(kPython) + " " + TestDir() + "/" + script + " < " + inName;
    std::vector<std::string> lines;
    if (FILE* p = popen(command.c_str(), "r")) {
        char line[4096];
        while (std::fgets(line, sizeof line, p) != nullptr) {
            std::string s(line);
            while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
            lines.push_back(s);
        }
        EXPECT_EQ(pclose(p), 0) << command;
    }
    unlink(inName);
    return lines;
}

// A program started with its standard output on a pipe; its first line is read with a bound,
// and it is ended by its process id.
class PeerProcess {
public:
    PeerProcess() = default;
    ~PeerProcess() { Stop(); }
    PeerProcess(const PeerProcess&) = delete;
    PeerProcess& operator=(const PeerProcess&) = delete;

    bool Start(const std::vector<std::string>& argv) {
        int out[2];
        if (pipe(out) != 0) return false;
        m_pid = fork();
        if (m_pid == 0) {
            dup2(out[1], 1);
            close(out[0]);
            close(out[1]);
            std::vector<char*> args;
            for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
            args.push_back(nullptr);
            execv(args[0], args.data());
            _exit(127);
        }
        close(out[1]);
        m_out = fdopen(out[0], "r");
        return m_pid > 0;
    }

    // The next line of its output ("" when it ended first).
    std::string ReadLine() {
        if (m_out == nullptr) return {};
        char line[1024];
        if (std::fgets(line, sizeof line, m_out) == nullptr) return {};
        std::string s(line);
        while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
        return s;
    }

    void Stop() {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            int status = 0;
            waitpid(m_pid, &status, 0);
            m_pid = -1;
        }
        if (m_out != nullptr) fclose(m_out);
        m_out = nullptr;
    }

private:
    pid_t m_pid = -1;
    FILE* m_out = nullptr;
};

}  // namespace commtest
