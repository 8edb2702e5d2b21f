#pragma once
// The user's own folders and private files: the settings folder, the per-user state directory
// (trace and dump files) and the safe way to create and open files in it.

#include <string>
#include <string_view>

namespace plat {

// The folder of the user's settings files, ending in '/': $QZ_SETTINGS_DIR, else
// $XDG_CONFIG_HOME/qelzun, else $HOME/.config/qelzun; empty when none of them is set.
std::string SettingsDirectory();

// The per-user state directory: $XDG_STATE_HOME/qelzun when XDG_STATE_HOME is an absolute
// path, else $HOME/.local/state/qelzun; empty when neither is known.
std::string StateDirectory();

// Creates the directory and its missing parents (0700) and checks that it is a directory of
// this user and not a symbolic link. False when it is none of that.
bool EnsurePrivateDirectory(const std::string& dir);
// The check alone: an absolute path naming a directory of this user, not a symbolic link.
bool IsPrivateDirectory(const std::string& dir);

// Opens a regular file without following a symbolic link at its place and without blocking on
// a FIFO planted there; a file the flags create gets mode 0600. The descriptor, or -1 when the
// open fails or the file is not a regular file.
int OpenPrivateFile(const std::string& path, int flags);

// Writes all bytes, retrying short writes and interruptions; false on an error.
bool WriteAll(int fd, std::string_view bytes);

// A relative name that stays inside the directory it is resolved in: no ".." component.
bool StaysInside(std::string_view name);

}  // namespace plat
