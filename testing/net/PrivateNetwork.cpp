/*
 * Puts a process into fresh user and network namespaces and sets up links there with ip.
 * RunInPrivateNetwork forks first, so the caller's own namespaces and environment stay as they
 * were; the child enters, does the work and sends one text back over a pipe. An empty text from
 * EnterPrivateNetwork means go on; anything else becomes the report in place of the work's.
 */
#include "testing/net/PrivateNetwork.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace qz::testing {

namespace {

bool WriteFile(const char* path, const std::string& text) {
    std::ofstream out(path);
    out << text;
    // The stream buffers, so a refusal by the kernel may show only at the flush.
    return static_cast<bool>(out.flush());
}

// Runs ip with the arguments, its error output dropped; its exit status.
int Ip(const std::vector<std::string>& args) {
    std::vector<std::string> all = {"/usr/sbin/ip"};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // argv points into the strings of `all`, which must stay unchanged until execv.
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 2);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Joined(const std::vector<std::string>& args) {
    std::string text;
    for (const std::string& a : args) text += (text.empty() ? "" : " ") + a;
    return text;
}

}  // namespace

std::string EnterPrivateNetwork(const std::vector<std::vector<std::string>>& ipCommands) {
    // Read before unshare: in the new namespace, with no map yet, both would give the overflow id.
    const uid_t uid = getuid();
    const gid_t gid = getgid();
    if (unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0)
        return std::string("SKIP: user namespaces refused: ") + std::strerror(errno);
    // Without privileges the kernel takes a gid_map only after setgroups is denied. A map of "0
    // 1000 1" makes outside id 1000 root inside, for that one id.
    WriteFile("/proc/self/setgroups", "deny");
    if (!WriteFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1\n") ||
        !WriteFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1\n"))
        return "SKIP: the namespace's user map cannot be written";
    // No IPv6 before a link is up: the links then send nothing of their own.
    if (!WriteFile("/proc/sys/net/ipv6/conf/all/disable_ipv6", "1") ||
        !WriteFile("/proc/sys/net/ipv6/conf/default/disable_ipv6", "1"))
        return "ERROR: IPv6 cannot be turned off";
    if (access("/usr/sbin/ip", X_OK) != 0) return "SKIP: /usr/sbin/ip is missing";
    for (const std::vector<std::string>& command : ipCommands)
        if (Ip(command) != 0) return "SKIP: ip " + Joined(command) + " failed";
    unsetenv("QZ_NET_LOOPBACK_ONLY");
    // The process (and what it starts) is inside: the loopback guard's start-up (LoopbackGuard.cpp)
    // leaves the guard off.
    setenv("QZ_NET_PRIVATE", "1", 1);
    return "";
}

std::string RunInPrivateNetwork(const std::vector<std::vector<std::string>>& ipCommands,
                                const std::function<std::string()>& work) {
    int out[2];
    if (pipe(out) != 0) return "ERROR: no pipe";
    const pid_t pid = fork();
    if (pid < 0) return "ERROR: no child";
    if (pid == 0) {
        close(out[0]);
        std::string report = EnterPrivateNetwork(ipCommands);
        if (report.empty()) report = work();
        (void)!write(out[1], report.data(), report.size());
        _exit(0);
    }
    // While the parent held a write end, the read loop would never see end of file.
    close(out[1]);
    std::string report;
    char buf[4096];
    // Drained before waitpid: a report larger than the pipe holds would block the child, and the
    // wait with it.
    for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) report.append(buf, static_cast<size_t>(n));
    close(out[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // The text shows the raw wait status: exit code 1 reads as 256.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "ERROR: the child ended with status " + std::to_string(status) + ": " + report;
    return report;
}

}  // namespace qz::testing
