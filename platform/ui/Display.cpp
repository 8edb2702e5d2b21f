#include "platform/ui/Display.h"

#include <dlfcn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QLibraryInfo>
#include <QPluginLoader>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <vector>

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

namespace {

std::string LowerAscii(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) c = char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return lower;
}

// "-platform NAME" (or "--platform NAME") at i: the index of NAME, else 0.
size_t PlatformArgumentAt(const std::vector<std::string>& args, size_t i) {
    return (args[i] == "-platform" || args[i] == "--platform") && i + 1 < args.size() ? i + 1 : 0;
}

// Where Qt takes the platform from: the last "-platform NAME" of the command line, else
// QT_QPA_PLATFORM. `named` is what the user is told it was.
std::string ChosenPlatform(const std::vector<std::string>& args, std::string& named) {
    std::string chosen;
    for (size_t i = 0; i < args.size(); ++i) {
        if (const size_t at = PlatformArgumentAt(args, i); at != 0) {
            chosen = args[at];
            named = args[i] + " " + args[at];
            i = at;
        }
    }
    if (!named.empty()) return chosen;
    chosen = Variable("QT_QPA_PLATFORM");
    named = "QT_QPA_PLATFORM=" + chosen;
    return chosen;
}

// The X display or the Wayland one, as QT_QPA_PLATFORM's or the command line's choice asks
// (x, wayland) or either when none is chosen; a display named that does not answer is written
// into probe.named.
bool AnyDisplayAnswers(bool x, bool wayland, DisplayProbe& probe, bool* xAnswered = nullptr,
                       bool* waylandAnswered = nullptr) {
    const std::string xName = x ? Variable("DISPLAY") : std::string();
    const std::string waylandName = wayland ? Variable("WAYLAND_DISPLAY") : std::string();
    const bool xAnswers = !xName.empty() && XDisplayAnswers(xName);
    const bool waylandAnswers = !waylandName.empty() && WaylandDisplayAnswers(waylandName);
    if (xAnswered != nullptr) *xAnswered = xAnswers;
    if (waylandAnswered != nullptr) *waylandAnswered = waylandAnswers;
    if (xAnswers || waylandAnswers) return true;
    const auto add = [&probe](const std::string& text) {
        if (probe.named.find(text) == std::string::npos) probe.named += (probe.named.empty() ? "" : " and ") + text;
    };
    if (!xName.empty()) add("DISPLAY=" + xName);
    if (!waylandName.empty()) add("WAYLAND_DISPLAY=" + waylandName);
    return false;
}

// The keys of the platform plugins in one folder, added to `names`.
void AddPlatformKeys(const QString& folder, std::vector<std::string>& names) {
    const QDir dir(folder);
    if (folder.isEmpty() || !dir.exists()) return;
    for (const QString& file : dir.entryList(QDir::Files)) {
        // The plugin's meta data are read from the file; the library is not loaded.
        const QJsonObject meta = QPluginLoader(dir.absoluteFilePath(file)).metaData();
        if (!meta.value("IID").toString().startsWith("org.qt-project.Qt.QPA.QPlatformIntegrationFactoryInterface")) continue;
        for (const QJsonValue key : meta.value("MetaData").toObject().value("Keys").toArray()) {
            names.push_back(LowerAscii(key.toString().toStdString()));
        }
    }
}

// An entry of the platform list: its name, as Qt reads it (the first of its parts between
// ':', empty parts skipped, in lower case); empty when it has none.
std::string EntryName(std::string_view entry) {
    for (;;) {
        const size_t colon = entry.find(':');
        if (colon != 0) return LowerAscii(entry.substr(0, colon));
        entry.remove_prefix(1);
    }
}

}  // namespace

std::vector<std::string> PlatformPlugins(const std::vector<std::string>& args) {
    std::vector<std::string> names;
    for (size_t i = 0; i + 1 < args.size(); ++i) {
        if (args[i] == "-platformpluginpath" || args[i] == "--platformpluginpath") AddPlatformKeys(QString::fromStdString(args[i + 1]), names);
    }
    AddPlatformKeys(QString::fromStdString(Variable("QT_QPA_PLATFORM_PLUGIN_PATH")), names);
    std::vector<QString> folders;
    for (const QString& folder : QString::fromStdString(Variable("QT_PLUGIN_PATH")).split(QDir::listSeparator(), Qt::SkipEmptyParts))
        folders.push_back(folder);
    folders.push_back(QLibraryInfo::path(QLibraryInfo::PluginsPath));
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) folders.push_back(QString::fromStdString(program.parent_path().string()));
    for (const QString& folder : folders) AddPlatformKeys(folder + "/platforms", names);
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

DisplayProbe ProbeDisplay(const std::vector<std::string>& args) { return ProbeDisplay(args, PlatformPlugins(args)); }

DisplayProbe ProbeDisplay(const std::vector<std::string>& args, const std::vector<std::string>& platforms) {
    std::string named;
    const std::string chosen = ChosenPlatform(args, named);
    DisplayProbe probe;
    if (chosen.empty()) {
        // Qt tries X and Wayland: either may answer.
        bool xAnswers = false;
        bool waylandAnswers = false;
        if (AnyDisplayAnswers(true, true, probe, &xAnswers, &waylandAnswers)) {
            probe.kind = DisplayProbe::kThere;
            probe.named.clear();
            // One of the two named does not answer: Qt must not try it.
            if (!Variable("DISPLAY").empty() && !Variable("WAYLAND_DISPLAY").empty() && xAnswers != waylandAnswers)
                ::setenv("QT_QPA_PLATFORM", xAnswers ? "xcb" : "wayland", 1);
            return probe;
        }
        probe.kind = probe.named.empty() ? DisplayProbe::kNoneNamed : DisplayProbe::kNotThere;
        return probe;
    }
    // Qt reads the platform's name in any case, and a list separated by ';' from the first to
    // the first that starts. A name's options follow a ':' ("offscreen:fontengine=freetype").
    // A name Qt has no plugin for does not start.
    probe.needsX = probe.needsWayland = false;
    std::string_view rest = chosen;
    for (;;) {
        const size_t end = rest.find(';');
        const std::string name = EntryName(rest.substr(0, end));
        if (name.empty() || !std::binary_search(platforms.begin(), platforms.end(), name)) {
            // Nothing Qt can load.
        } else if (name == "offscreen" || name == "minimal") {
            probe.kind = DisplayProbe::kUnseen;
            probe.named = named;
            return probe;
        } else if (name == "xcb" || name.starts_with("wayland")) {
            probe.needsX = probe.needsX || name == "xcb";
            probe.needsWayland = probe.needsWayland || name != "xcb";
            if (AnyDisplayAnswers(name == "xcb", name != "xcb", probe)) {
                probe.kind = DisplayProbe::kThere;
                probe.named.clear();
                return probe;
            }
        } else {
            // A platform of its own (a frame buffer, a remote one): taken as it is.
            probe.kind = DisplayProbe::kThere;
            probe.named.clear();
            return probe;
        }
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
    if (probe.needsX || probe.needsWayland) {
        probe.kind = probe.named.empty() ? DisplayProbe::kNoneNamed : DisplayProbe::kNotThere;
        return probe;
    }
    probe.kind = DisplayProbe::kNoPlatform;
    probe.named = named;
    probe.platforms = platforms;
    return probe;
}

void RunOffscreen(int& argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // The command line's choice would come before the variable's: it goes.
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if ((arg == "-platform" || arg == "--platform") && i + 1 < argc) {
            ++i;
            continue;
        }
        argv[kept++] = argv[i];
    }
    if (kept < argc) argv[kept] = nullptr;
    argc = kept;
}

std::string NoDisplayReason(const DisplayProbe& probe) {
    if (probe.kind == DisplayProbe::kNotThere) return probe.named + " names a display that does not answer.";
    if (probe.kind == DisplayProbe::kUnseen) return probe.named + " shows no window.";
    if (probe.kind == DisplayProbe::kNoPlatform) {
        std::string installed;
        for (const std::string& name : probe.platforms) installed += (installed.empty() ? "" : ", ") + name;
        return probe.named + " names no platform that Qt has a plugin for (it has: " + (installed.empty() ? "none" : installed) + ").";
    }
    if (!probe.needsWayland) return "DISPLAY is not set (or empty).";
    if (!probe.needsX) return "WAYLAND_DISPLAY is not set (or empty).";
    return "DISPLAY and WAYLAND_DISPLAY are not set (or empty).";
}

}  // namespace plat
