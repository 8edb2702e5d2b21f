#pragma once
// An X display name where no server runs: no socket and no lock file of that number.

#include <filesystem>
#include <string>

namespace qz::testing {

inline std::string FreeDisplayName() {
    for (int n = 77; n < 1000; ++n) {
        const std::string number = std::to_string(n);
        if (!std::filesystem::exists("/tmp/.X11-unix/X" + number) && !std::filesystem::exists("/tmp/.X" + number + "-lock")) {
            return ":" + number;
        }
    }
    return ":999";
}

}  // namespace qz::testing
