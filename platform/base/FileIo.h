#pragma once
// Whole-file reads and atomic whole-file writes.

#include <cstddef>
#include <string>
#include <string_view>

namespace plat {

// Larger than any file the programs write: a read refuses it.
inline constexpr size_t kMaxReadBytes = size_t(64) * 1024 * 1024;

// Reads the whole file into `bytes`. False with errno set on failure: ENOENT when missing,
// EISDIR for a folder, ENXIO for anything else that is no regular file (a named pipe is never
// waited for), EFBIG above kMaxReadBytes.
bool ReadWholeFile(const std::string& path, std::string& bytes);

// Why ReadWholeFile failed, from its errno: "not a regular file (a pipe, socket or device)",
// "a folder", "larger than 64 MB", or the system's text.
std::string ReadFailureText(int err);

// Replaces the file's contents atomically: the bytes go to a new file in the same folder,
// which is synced and renamed over the old one. An existing file keeps its permission bits;
// a new one gets 0666 less the umask. A symbolic link is followed, so the file it points to is
// replaced. An existing file the user may not write (by its mode and the process's effective
// ids) or whose mode gives nobody write access is refused (EACCES) though its folder is
// writable. False with errno set on failure; the
// old contents are then untouched.
bool WriteFileAtomic(const std::string& path, std::string_view bytes);

}  // namespace plat
