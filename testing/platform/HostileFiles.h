#pragma once
// Things that may stand where a program reads a file: a named pipe, a link to /dev/zero, a file
// above the read limit that takes no room on the disk, a folder. Each kind comes with what the
// programs say of such a file when it is one of their registry files.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace qz::testing {

struct HostileKind {
    const char* name;
    const char* told;  // why the file cannot be read, as the registry's notice says it
};

inline const HostileKind kHostileKinds[] = {
    {"named pipe", "not a regular file (a pipe, socket or device)"},
    {"link to /dev/zero", "not a regular file (a pipe, socket or device)"},
    {"65 MB sparse file", "larger than 64 MB"},
    {"folder", "a folder"},
};

// Puts the kind at the path, in place of what is there; its file type, to compare with what is
// left after a run.
inline mode_t MakeHostile(const std::string& path, const HostileKind& kind) {
    std::filesystem::remove_all(path);
    const std::string name = kind.name;
    if (name == "named pipe") {
        EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
    } else if (name == "link to /dev/zero") {
        EXPECT_EQ(::symlink("/dev/zero", path.c_str()), 0);
    } else if (name == "folder") {
        std::filesystem::create_directory(path);
    } else {
        std::ofstream(path) << "QZREG 1\n";
        std::filesystem::resize_file(path, 65u * 1024 * 1024);
    }
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0);
    return st.st_mode & S_IFMT;
}

// The file type at the path now (0 when nothing is there).
inline mode_t FileTypeAt(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? (st.st_mode & S_IFMT) : 0;
}

}  // namespace qz::testing
