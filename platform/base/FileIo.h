#pragma once
// Whole-file reads and atomic whole-file writes.

#include <sys/types.h>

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
// a new one gets `newFileMode` (0666 unless given) less the umask. Symbolic links are followed and kept: the file a link
// points to is replaced, and a link to nothing yet creates that file. A target (after links)
// that is no regular file is refused: EISDIR for a folder, ENXIO for a pipe, socket or device.
// An existing file the user may not write (by its mode and the process's effective ids) or
// whose mode gives nobody write access is refused (EACCES) though its folder is writable.
// False with errno set on failure; the old contents are then untouched.
bool WriteFileAtomic(const std::string& path, std::string_view bytes, mode_t newFileMode = 0666);

// What a failed whole-file read or write tells the user of its errno: for the codes the two
// calls above give a thing that is no regular file, what it is ("a folder", "not a regular
// file (a pipe, socket or device)"); else the system's text.
std::string FileErrorText(int error);

}  // namespace plat
