#pragma once
// Test support: an X server of the test's own (Xvfb), for a program the test starts that must show
// its window to run. It takes a free display number itself, listens on no TCP port, and ends with
// the object. Header only.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "testing/platform/OutsideTools.h"

extern char** environ;

namespace qz::testing {

class TestXServer {
public:
    static constexpr const char* kProgram = "/usr/bin/Xvfb";

    // Starts the server and waits until it has told its display number (at most its own start).
    TestXServer() {
        if (!HaveOutsideTool(kProgram)) return;
        int pipeFds[2];
        if (::pipe(pipeFds) != 0) return;
        const std::string fd = std::to_string(pipeFds[1]);
        const char* const argv[] = {kProgram, "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0", "1024x768x24",
                                    nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        const int e = ::posix_spawn(&m_pid, kProgram, &actions, nullptr, const_cast<char* const*>(argv), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(pipeFds[1]);
        if (e != 0) {
            m_pid = -1;
            ::close(pipeFds[0]);
            return;
        }
        // The number, then a line end, once the server takes connections.
        std::string number;
        char c = 0;
        ssize_t n = 0;
        while ((n = ::read(pipeFds[0], &c, 1)) == 1 && c != '\n') number += c;
        ::close(pipeFds[0]);
        if (c == '\n' && !number.empty()) m_display = ":" + number;
    }
    ~TestXServer() {
        if (m_pid <= 0) return;
        ::kill(m_pid, SIGTERM);
        int status = 0;
        while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    TestXServer(const TestXServer&) = delete;
    TestXServer& operator=(const TestXServer&) = delete;

    // Empty when the server did not start.
    const std::string& Display() const { return m_display; }

private:
    pid_t m_pid = -1;
    std::string m_display;
};

}  // namespace qz::testing
