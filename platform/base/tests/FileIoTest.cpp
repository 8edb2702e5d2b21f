// The one atomic write of whole files: what it does with each kind of thing that may stand at
// the path it is given, links to them included.

#include "platform/base/FileIo.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

namespace {

std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

mode_t TypeAt(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? (st.st_mode & S_IFMT) : 0;
}

std::set<std::string> Entries(const std::string& dir) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) names.insert(entry.path().filename().string());
    return names;
}

class WriteFileAtomicTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/qz-fileio-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string Path(const std::string& name) const { return dir + "/" + name; }

    // A socket bound at the path, open for the test's time.
    void BindSocket(const std::string& path) {
        socket_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_GE(socket_, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        ASSERT_LT(path.size(), sizeof address.sun_path);
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        ASSERT_EQ(::bind(socket_, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0) << std::strerror(errno);
    }
    ~WriteFileAtomicTest() override {
        if (socket_ >= 0) ::close(socket_);
    }

    std::string dir;
    int socket_ = -1;
};

// Each kind at the path "station.rsx" (what the user chose): what the write does, what stands
// at the path afterwards and where the bytes went. A refused write leaves everything as it was
// and no temporary file behind.
TEST_F(WriteFileAtomicTest, EachKindOfTargetIsWrittenOrRefused) {
    struct Case {
        const char* kind;
        int refusedWith;     // 0: written
        mode_t leftAtPath;   // the file type at the path afterwards
        const char* target;  // where the bytes went (written cases), relative to the folder
    } cases[] = {
        {"regular file", 0, S_IFREG, "station.rsx"},
        {"missing file", 0, S_IFREG, "station.rsx"},
        {"link to a regular file", 0, S_IFLNK, "real.rsx"},
        {"relative link to a link to a regular file", 0, S_IFLNK, "real.rsx"},
        {"link to nothing yet", 0, S_IFLNK, "real.rsx"},
        {"named pipe", ENXIO, S_IFIFO, nullptr},
        {"link to a named pipe", ENXIO, S_IFLNK, nullptr},
        {"folder", EISDIR, S_IFDIR, nullptr},
        {"link to a folder", EISDIR, S_IFLNK, nullptr},
        {"socket", ENXIO, S_IFSOCK, nullptr},
        {"link loop", ELOOP, S_IFLNK, nullptr},
        // Last, and only when every kind above was refused as it should be: a write that
        // replaced a pipe would replace the device node too.
        {"link to /dev/null", ENXIO, S_IFLNK, nullptr},
    };
    const std::string path = Path("station.rsx");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const std::string kind = c.kind;
        if (kind == "link to /dev/null" && HasFailure()) {
            ADD_FAILURE() << "not tried: a write that replaced the kinds above may replace /dev/null";
            continue;
        }
        std::filesystem::remove_all(dir);
        std::filesystem::create_directory(dir);
        if (kind == "regular file") {
            std::ofstream(path) << "old";
        } else if (kind == "link to a regular file") {
            std::ofstream(Path("real.rsx")) << "old";
            ASSERT_EQ(::symlink(Path("real.rsx").c_str(), path.c_str()), 0);
        } else if (kind == "relative link to a link to a regular file") {
            std::ofstream(Path("real.rsx")) << "old";
            ASSERT_EQ(::symlink("real.rsx", Path("middle").c_str()), 0);
            ASSERT_EQ(::symlink("middle", path.c_str()), 0);
        } else if (kind == "link to nothing yet") {
            ASSERT_EQ(::symlink("real.rsx", path.c_str()), 0);
        } else if (kind == "named pipe") {
            ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
        } else if (kind == "link to a named pipe") {
            ASSERT_EQ(::mkfifo(Path("pipe").c_str(), 0600), 0);
            ASSERT_EQ(::symlink(Path("pipe").c_str(), path.c_str()), 0);
        } else if (kind == "folder") {
            std::filesystem::create_directory(path);
        } else if (kind == "link to a folder") {
            std::filesystem::create_directory(Path("folder"));
            ASSERT_EQ(::symlink("folder", path.c_str()), 0);
        } else if (kind == "socket") {
            if (socket_ >= 0) ::close(socket_);
            socket_ = -1;
            BindSocket(path);
        } else if (kind == "link loop") {
            ASSERT_EQ(::symlink("station.rsx", path.c_str()), 0);
        } else if (kind == "link to /dev/null") {
            ASSERT_EQ(TypeAt("/dev/null"), mode_t(S_IFCHR));
            ASSERT_EQ(::symlink("/dev/null", path.c_str()), 0);
        }
        const std::set<std::string> before = Entries(dir);
        errno = 0;
        const bool written = plat::WriteFileAtomic(path, "new bytes");
        if (c.refusedWith == 0) {
            EXPECT_TRUE(written) << std::strerror(errno);
            EXPECT_EQ(ReadBytes(Path(c.target)), "new bytes");
        } else {
            EXPECT_FALSE(written);
            EXPECT_EQ(errno, c.refusedWith) << std::strerror(errno);
            EXPECT_EQ(Entries(dir), before) << "nothing added, nothing taken away";
        }
        EXPECT_EQ(TypeAt(path), c.leftAtPath);
        if (kind == "link to a named pipe") {
            EXPECT_EQ(TypeAt(Path("pipe")), mode_t(S_IFIFO));
        }
        if (kind == "link to /dev/null") {
            EXPECT_EQ(TypeAt("/dev/null"), mode_t(S_IFCHR));
        }
    }
}

// What the user is told of a thing that is no regular file.
TEST(FileErrorText, NamesWhatTheThingIs) {
    EXPECT_EQ(plat::FileErrorText(ENXIO), "not a regular file (a pipe, socket or device)");
    EXPECT_EQ(plat::FileErrorText(EISDIR), "a folder");
    EXPECT_EQ(plat::FileErrorText(EACCES), std::strerror(EACCES));
}

}  // namespace
