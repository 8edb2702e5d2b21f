#include "platform/ui/Display.h"

#include <dlfcn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string_view>

namespace plat {
namespace {

std::string Variable(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// The X library is loaded when it is asked for: a program that never asks needs none, and where
// it is missing Qt's X platform cannot start either.
bool XDisplayAnswers(const std::string& name) {
    void* library = ::dlopen("libxcb.so.1", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return false;
    using Connect = void* (*)(const char*, int*);
    using HasError = int (*)(void*);
    using Disconnect = void (*)(void*);
    auto connect = reinterpret_cast<Connect>(::dlsym(library, "xcb_connect"));
    auto hasError = reinterpret_cast<HasError>(::dlsym(library, "xcb_connection_has_error"));
    auto disconnect = reinterpret_cast<Disconnect>(::dlsym(library, "xcb_disconnect"));
    bool answers = false;
    if (connect != nullptr && hasError != nullptr && disconnect != nullptr) {
        void* connection = connect(name.c_str(), nullptr);
        answers = connection != nullptr && hasError(connection) == 0;
        if (connection != nullptr) disconnect(connection);
    }
    ::dlclose(library);
    return answers;
}

// WAYLAND_DISPLAY names a socket: a full path, or one in XDG_RUNTIME_DIR.
bool WaylandDisplayAnswers(const std::string& name) {
    const std::string runtime = Variable("XDG_RUNTIME_DIR");
    const std::string path = name[0] == '/' ? name : runtime.empty() ? std::string() : runtime + "/" + name;
    sockaddr_un address {};
    if (path.empty() || path.size() >= sizeof address.sun_path) return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    const bool answers = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return answers;
}

}  // namespace

DisplayProbe ProbeDisplay() {
    const std::string chosen = Variable("QT_QPA_PLATFORM");
    const std::string_view platform = chosen;
    const bool xChosen = platform.starts_with("xcb");
    const bool waylandChosen = platform.starts_with("wayland");
    DisplayProbe probe;
    // The platform's name stands before its options ("offscreen:configfile=...").
    const std::string_view name = platform.substr(0, platform.find(':'));
    if (name == "offscreen" || name == "minimal") {
        probe.kind = DisplayProbe::kUnseen;
        probe.named = "QT_QPA_PLATFORM=" + chosen;
        return probe;
    }
    if (!platform.empty() && !xChosen && !waylandChosen) {
        probe.kind = DisplayProbe::kThere;
        return probe;
    }
    const std::string x = xChosen || !waylandChosen ? Variable("DISPLAY") : std::string();
    const std::string wayland = waylandChosen || !xChosen ? Variable("WAYLAND_DISPLAY") : std::string();
    if (x.empty() && wayland.empty()) return probe;
    const bool xAnswers = !x.empty() && XDisplayAnswers(x);
    const bool waylandAnswers = !wayland.empty() && WaylandDisplayAnswers(wayland);
    if (xAnswers || waylandAnswers) {
        probe.kind = DisplayProbe::kThere;
        if (platform.empty() && xAnswers != waylandAnswers && !x.empty() && !wayland.empty()) {
            ::setenv("QT_QPA_PLATFORM", xAnswers ? "xcb" : "wayland", 1);
        }
        return probe;
    }
    probe.kind = DisplayProbe::kNotThere;
    if (!x.empty()) probe.named = "DISPLAY=" + x;
    if (!wayland.empty()) probe.named += (probe.named.empty() ? "" : " and ") + ("WAYLAND_DISPLAY=" + wayland);
    return probe;
}

std::string NoDisplayReason(const DisplayProbe& probe) {
    if (probe.kind == DisplayProbe::kNotThere) return probe.named + " names a display that does not answer.";
    if (probe.kind == DisplayProbe::kUnseen) return probe.named + " shows no window.";
    return "DISPLAY and WAYLAND_DISPLAY are not set (or empty).";
}

}  // namespace plat
