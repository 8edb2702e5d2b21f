#include "platform/base/FileIo.h"

#include "platform/base/UserFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace plat {
namespace {

// Closes a descriptor and keeps errno as it was.
void CloseQuietly(int fd) {
    const int saved = errno;
    ::close(fd);
    errno = saved;
}

// The file a path names once symbolic links in its last part are followed, also a link to
// nothing yet (its target is then the file to create). A relative link is taken from the
// link's folder. ELOOP after too many links.
bool FollowLinks(const std::string& path, std::string& target) {
    target = path;
    for (int depth = 0; depth < 40; ++depth) {
        struct stat st {};
        if (::lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
        char link[PATH_MAX];
        const ssize_t n = ::readlink(target.c_str(), link, sizeof link - 1);
        if (n < 0) return false;
        link[n] = '\0';
        const size_t slash = target.rfind('/');
        if (link[0] == '/' || slash == std::string::npos) {
            target = link;
        } else {
            target = target.substr(0, slash + 1) + link;
        }
    }
    errno = ELOOP;
    return false;
}

}  // namespace

bool ReadWholeFile(const std::string& path, std::string& bytes) {
    // Without O_NONBLOCK a named pipe would block the open until a writer comes.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        CloseQuietly(fd);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        // A folder, pipe, socket or device: nothing the program ever wrote.
        ::close(fd);
        errno = S_ISDIR(st.st_mode) ? EISDIR : ENXIO;
        return false;
    }
    if (st.st_size > off_t(kMaxReadBytes)) {
        ::close(fd);
        errno = EFBIG;
        return false;
    }
    std::string data;
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            CloseQuietly(fd);
            return false;
        }
        if (n == 0) break;
        if (data.size() + size_t(n) > kMaxReadBytes) {
            // The file grew while it was read.
            ::close(fd);
            errno = EFBIG;
            return false;
        }
        data.append(buf, size_t(n));
    }
    ::close(fd);
    bytes = std::move(data);
    return true;
}

bool WriteFileAtomic(const std::string& path, std::string_view bytes, mode_t newFileMode) {
    if (path.empty()) {
        errno = ENOENT;
        return false;
    }
    std::string target;
    if (!FollowLinks(path, target)) return false;
    const size_t slash = target.rfind('/');
    const std::string dir = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    struct stat old {};
    if (::stat(target.c_str(), &old) == 0) {
        // A folder, pipe, socket or device is never replaced by a file: a pipe's reader would
        // wait in vain and a device node would be gone.
        if (!S_ISREG(old.st_mode)) {
            errno = S_ISDIR(old.st_mode) ? EISDIR : ENXIO;
            return false;
        }
        // The rename would replace a file the user may not write as well: such a target is
        // refused as an open for writing would refuse it (EACCES, EROFS), and so is a file whose
        // mode gives nobody the right to write, which would not bind the superuser.
        if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) return false;
        if ((old.st_mode & 0222) == 0) {
            errno = EACCES;
            return false;
        }
    }

    static std::atomic<unsigned> counter{0};
    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = dir + "." + base + ".tmp" + std::to_string(::getpid()) + "." + std::to_string(counter++);
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, newFileMode);
        if (fd < 0 && errno != EEXIST) {
            return false;
        }
    }
    if (fd < 0) {
        return false;
    }
    // Drops the temporary file and keeps errno of the failure.
    auto fail = [&](bool stillOpen) {
        const int saved = errno;
        if (stillOpen) ::close(fd);
        ::unlink(temp.c_str());
        errno = saved;
        return false;
    };
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0 && ::fchmod(fd, st.st_mode & 07777) != 0) {
        return fail(true);
    }
    if (!WriteAll(fd, bytes) || ::fsync(fd) != 0) {
        return fail(true);
    }
    if (::close(fd) != 0 || ::rename(temp.c_str(), target.c_str()) != 0) {
        return fail(false);
    }
    return true;
}

std::string FileErrorText(int error) {
    switch (error) {
        case ENXIO: return "not a regular file (a pipe, socket or device)";
        case EISDIR: return "a folder";
        default: return std::strerror(error);
    }
}

std::string ReadFailureText(int err) {
    if (err == EFBIG) return "larger than " + std::to_string(kMaxReadBytes / (1024 * 1024)) + " MB";
    return FileErrorText(err);
}

}  // namespace plat
