/*
 * Works out the user's settings and state folders from the environment, and creates, checks and
 * opens what lies in them. The folder functions only build paths; a caller makes the directory
 * with EnsurePrivateDirectory before opening files in it.
 */
#include "platform/base/UserFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace plat {
namespace {

constexpr mode_t kDirMode = 0700;
constexpr mode_t kFileMode = 0600;

std::string WithSlash(std::string dir) {
    if (!dir.empty() && dir.back() != '/') dir += '/';
    return dir;
}

}  // namespace

std::string SettingsDirectory() {
    // A variable that is set but empty counts as not set, here and in the next two lines.
    if (const char* dir = std::getenv("QZ_SETTINGS_DIR"); dir && *dir) return WithSlash(dir);
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg) return WithSlash(std::string(xdg) + "/qelzun");
    if (const char* home = std::getenv("HOME"); home && *home) return WithSlash(std::string(home) + "/.config/qelzun");
    return std::string();
}

std::string StateDirectory() {
    const char* state = std::getenv("XDG_STATE_HOME");
    // A relative value is passed over and HOME is tried instead.
    if (state != nullptr && state[0] == '/') return std::string(state) + "/qelzun";
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') return std::string(home) + "/.local/state/qelzun";
    return std::string();
}

bool EnsurePrivateDirectory(const std::string& dir) {
    if (dir.empty() || dir[0] != '/') return false;
    // The search starts behind the leading slash: "/a/b" makes "/a" first, then, with no slash
    // left, the whole path.
    for (size_t slash = dir.find('/', 1);; slash = dir.find('/', slash + 1)) {
        const std::string prefix = dir.substr(0, slash);
        if (::mkdir(prefix.c_str(), kDirMode) != 0 && errno != EEXIST) return false;
        if (slash == std::string::npos) break;
    }
    // EEXIST also comes up for a file or a link, so the final path still has to be checked.
    return IsPrivateDirectory(dir);
}

bool IsPrivateDirectory(const std::string& dir) {
    struct stat st {};
    return !dir.empty() && dir[0] == '/' && ::lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
           st.st_uid == ::geteuid();
}

int OpenPrivateFile(const std::string& path, int flags) {
    const int fd = ::open(path.c_str(), flags | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, kFileMode);
    if (fd < 0) return -1;
    struct stat st {};
    // Asks the open descriptor, not the path, so the answer is about the very file that was
    // opened.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool WriteAll(int fd, std::string_view bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        // A write of 0 bytes counts as an error, since retrying it could loop forever.
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

bool StaysInside(std::string_view name) {
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string_view::npos) end = name.size();
        // Whole components are compared: "a/../b" is refused, while "..a" and "a..b" pass.
        if (end - start == 2 && name.compare(start, 2, "..") == 0) return false;
        start = end + 1;
    }
    return true;
}

}  // namespace plat
