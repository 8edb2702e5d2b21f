/*
 * Starts a Python script as a child and takes its port from the first line the child writes to a
 * pipe, so the constructor blocks until that line or end of file. Stop ends and reaps the child;
 * it resets what it released, so a second call does nothing.
 */
#include "testing/net/PymodbusPeer.h"

#include <signal.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

#include "testing/platform/SourceDir.h"

namespace qz::testing {

PymodbusPeer::PymodbusPeer(const std::vector<std::string>& options) {
    std::vector<std::string> args = {"/usr/bin/python3", qz::testing::SourcePath("netScan/tests/pymodbus_tcp_peer.py")};
    args.insert(args.end(), options.begin(), options.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) return;
    m_pid = fork();
    if (m_pid == 0) {
        dup2(out[1], 1);
        close(out[0]);
        close(out[1]);
        execv(argv[0], argv.data());
        _exit(127);
    }
    // With this end closed, a child that dies early gives fgets end of file and the port stays 0.
    close(out[1]);
    m_out = fdopen(out[0], "r");
    char line[64] = {};
    if (m_pid > 0 && m_out && std::fgets(line, sizeof line, m_out) != nullptr) m_port = std::atoi(line);
}

void PymodbusPeer::Stop() {
    if (m_pid > 0) {
        kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }
    if (m_out) {
        fclose(m_out);
        m_out = nullptr;
    }
}

}  // namespace qz::testing
