/*
 * Starts programs with posix_spawn and collects their exit status. SpawnChild checks the path
 * first, so a bad one comes back as an errno value before a process is made. Start and Run both go
 * through it and differ in who waits: a detached thread for Start, the caller for Run. The PATH
 * search uses the same executable test as the start does.
 */
#include "platform/base/Spawn.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <thread>

extern char** environ;

namespace plat {
namespace {

int SpawnChild(const std::string& program, const std::vector<std::string>& args, pid_t* pid) {
    if (program.empty() || program[0] != '/') return EINVAL;
    // The check clears errno and then leaves its reason there; EACCES stands in when no reason was
    // set.
    if (!IsExecutableFile(program)) return errno != 0 ? errno : EACCES;
    std::vector<std::string> strings;
    strings.reserve(args.size() + 1);
    strings.push_back(program);
    strings.insert(strings.end(), args.begin(), args.end());
    // posix_spawn wants writable char pointers. They are taken only once strings is complete,
    // because a later push_back could move the texts.
    std::vector<char*> argv;
    for (std::string& s : strings) argv.push_back(s.data());
    argv.push_back(nullptr);
    return posix_spawn(pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
}

class Spawner : public ISpawner {
public:
    int Start(const std::string& program, const std::vector<std::string>& args) override {
        pid_t pid = 0;
        int error = SpawnChild(program, args, &pid);
        if (error != 0) return error;
        // The child is reaped in the background so that it leaves no zombie behind.
        std::thread([pid] {
            int status = 0;
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
        return 0;
    }
    int Run(const std::string& program, const std::vector<std::string>& args, int* error) override {
        pid_t pid = 0;
        int result = SpawnChild(program, args, &pid);
        if (error != nullptr) *error = result;
        if (result != 0) return -1;
        int status = 0;
        while (waitpid(pid, &status, 0) < 0) {
            if (errno != EINTR) return -1;
        }
        // An exit code of 3 gives 3; a child ended by a signal has no exit code and gives -1.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

}  // namespace

ISpawner& PosixSpawner() {
    static Spawner spawner;
    return spawner;
}

Seam<ISpawner> g_spawner{PosixSpawner};

bool IsExecutableFile(const std::string& path) {
    errno = 0;
    if (path.empty() || path[0] != '/') {
        errno = EINVAL;
        return false;
    }
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return false;
    if (!S_ISREG(st.st_mode)) {
        errno = EACCES;
        return false;
    }
    return access(path.c_str(), X_OK) == 0;
}

std::string FindOnPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    if (path == nullptr || name.empty() || name.find('/') != std::string::npos) return {};
    std::string dirs = path;
    size_t start = 0;
    // With PATH "/usr/bin:bin:/bin" and the name "ls", the candidates are /usr/bin/ls and /bin/ls;
    // relative and empty components are skipped.
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        std::string dir = dirs.substr(start, end - start);
        if (!dir.empty() && dir[0] == '/') {
            std::string candidate = dir + "/" + name;
            if (IsExecutableFile(candidate)) return candidate;
        }
        start = end + 1;
    }
    return {};
}

}  // namespace plat
