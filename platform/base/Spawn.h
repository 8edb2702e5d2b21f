#pragma once
// Starting outside programs. A program is named by an absolute path to an existing executable
// file and gets its arguments as an array: nothing goes through a shell, nothing is looked up on
// PATH at start time. Tests install a fake spawner in g_spawner.

#include <string>
#include <vector>

#include "platform/base/Seam.h"

namespace plat {

class ISpawner {
public:
    virtual ~ISpawner() = default;
    // Starts the program and does not wait for it; 0 when it started, else an errno value
    // (EINVAL for a path that is not absolute, ENOENT or EACCES for one that is no executable).
    virtual int Start(const std::string& program, const std::vector<std::string>& args) = 0;
    // Runs the program to its end and answers its exit code; -1 when it could not be started
    // or did not exit normally (errno value in *error when given).
    virtual int Run(const std::string& program, const std::vector<std::string>& args, int* error = nullptr) = 0;
};

// The posix_spawn service.
ISpawner& PosixSpawner();
extern Seam<ISpawner> g_spawner;

// Whether path is absolute and names an executable regular file.
bool IsExecutableFile(const std::string& path);
// The first executable called name in the directories of $PATH (absolute directories only);
// empty when there is none.
std::string FindOnPath(const std::string& name);

}  // namespace plat
