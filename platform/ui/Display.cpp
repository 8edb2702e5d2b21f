#include "platform/ui/Display.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDir>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QLibraryInfo>
#include <QPluginLoader>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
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

// Whether the displays named answer: DISPLAY when x, WAYLAND_DISPLAY when wayland (as
// QT_QPA_PLATFORM's or the command line's choice asks, or both when none is chosen).
struct Answers {
    bool x = false;
    bool wayland = false;
};

// Asks the displays; one named that does not answer is added to probe.named.
Answers AskDisplays(bool x, bool wayland, DisplayProbe& probe) {
    const std::string xName = x ? Variable("DISPLAY") : std::string();
    const std::string waylandName = wayland ? Variable("WAYLAND_DISPLAY") : std::string();
    Answers answers;
    answers.x = !xName.empty() && XDisplayAnswers(xName);
    answers.wayland = !waylandName.empty() && WaylandDisplayAnswers(waylandName);
    const auto add = [&probe](const std::string& text) {
        if (probe.named.find(text) != std::string::npos) return;
        probe.named += (probe.named.empty() ? "" : " and ") + text;
        ++probe.namedCount;
    };
    if (!xName.empty() && !answers.x) add("DISPLAY=" + xName);
    if (!waylandName.empty() && !answers.wayland) add("WAYLAND_DISPLAY=" + waylandName);
    return answers;
}

DisplayProbe& There(DisplayProbe& probe) {
    probe.kind = DisplayProbe::kThere;
    probe.named.clear();
    probe.namedCount = 0;
    return probe;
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

// Starts Qt on the platform chosen (the environment's, the command line's) in a child process, as
// the program would start it, and ends it there: true when it came up with a screen within
// kPlatformStartBound. Where the child cannot be made, or a Qt application object exists already,
// the platform is taken as it is (true).
bool PlatformStartsInChild(const std::vector<std::string>& args) {
    // The child makes Qt's application object: with one here, it would be a second one.
    if (QCoreApplication::instance() != nullptr) return true;
    return StartsInChild(
        [&args](const std::function<void(bool)>& answer) {
            // Qt's words of a platform that fails (and its abort) are not the user's: the program
            // tells the failure in one line.
            const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
            if (null >= 0) {
                ::dup2(null, STDOUT_FILENO);
                ::dup2(null, STDERR_FILENO);
            }
            std::vector<std::string> arguments = {"platform-probe"};
            arguments.insert(arguments.end(), args.begin(), args.end());
            std::vector<char*> argv;
            for (std::string& argument : arguments) argv.push_back(argument.data());
            argv.push_back(nullptr);
            int argc = int(arguments.size());
            QGuiApplication qt(argc, argv.data());
            // The answer goes out before the platform is shut down (a frame buffer gives its
            // terminal back then), which must not change it.
            answer(QGuiApplication::primaryScreen() != nullptr);
        },
        kPlatformStartBound);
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

bool StartsInChild(const std::function<void(const std::function<void(bool)>&)>& start, std::chrono::milliseconds bound) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return true;
    std::fflush(nullptr);  // what is buffered is written once, by this process
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(ends[0]);
        ::close(ends[1]);
        return true;
    }
    if (child == 0) {
        ::close(ends[0]);
        start([&ends](bool started) {
            const char byte = started ? 1 : 0;
            [[maybe_unused]] const ssize_t written = ::write(ends[1], &byte, 1);
        });
        // Nothing of the program's (its exit handlers, the leak check) runs in the child.
        ::_exit(0);
    }
    ::close(ends[1]);
    char started = 0;
    ssize_t got = -1;
    const auto deadline = std::chrono::steady_clock::now() + bound;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd answer{ends[0], POLLIN, 0};
        const int ready = ::poll(&answer, 1, int(std::max<int64_t>(left.count(), 0)));
        if (ready < 0 && errno == EINTR) continue;
        if (ready > 0) {
            do {
                got = ::read(ends[0], &started, 1);
            } while (got < 0 && errno == EINTR);
        }
        break;
    }
    ::close(ends[0]);
    // The program starts the platform once the child has let it go (a frame buffer, a GPU). A
    // child that has not answered in time, or has not ended by then, is ended: its platform does
    // not start here, or not in time.
    int status = 0;
    pid_t ended = 0;
    while (got >= 0 && (ended = ::waitpid(child, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline) {
        ::usleep(5000);
    }
    if (ended <= 0) {
        ::kill(child, SIGKILL);
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }
    return got == 1 && started == 1;
}

DisplayProbe ProbeDisplay(const std::vector<std::string>& args) {
    DisplayProbe probe = ProbeDisplay(args, PlatformPlugins(args));
    if (probe.untried && !PlatformStartsInChild(args)) {
        probe.kind = DisplayProbe::kCannotStart;
        probe.untried = false;
    }
    return probe;
}

DisplayProbe ProbeDisplay(const std::vector<std::string>& args, const std::vector<std::string>& platforms) {
    std::string named;
    const std::string chosen = ChosenPlatform(args, named);
    const auto has = [&platforms](const std::string& name) { return std::binary_search(platforms.begin(), platforms.end(), name); };
    DisplayProbe probe;
    if (chosen.empty()) {
        // Qt tries X and Wayland; each can start where Qt has its plugin.
        const Answers answers = AskDisplays(true, true, probe);
        const bool x = answers.x && has("xcb");
        const bool wayland = answers.wayland && has("wayland");
        if (x || wayland) {
            // Qt tries Wayland before X where WAYLAND_DISPLAY is set, and X alone on some
            // desktops: one that cannot start would end the program, so Qt is told the one that can.
            if (x != wayland && (wayland || !Variable("WAYLAND_DISPLAY").empty()))
                ::setenv("QT_QPA_PLATFORM", x ? "xcb" : "wayland", 1);
            return There(probe);
        }
        if (answers.x || answers.wayland) {
            // A Wayland desktop without Xwayland, and Qt without its Wayland plugin.
            probe.kind = DisplayProbe::kUnserved;
            probe.unserved = answers.wayland ? "WAYLAND_DISPLAY=" + Variable("WAYLAND_DISPLAY") : "DISPLAY=" + Variable("DISPLAY");
            probe.unservedKind = answers.wayland ? "Wayland" : "X";
            probe.platforms = platforms;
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
        if (name.empty() || !has(name)) {
            // Nothing Qt can load.
        } else if (name == "offscreen" || name == "minimal") {
            probe.kind = DisplayProbe::kUnseen;
            probe.named = named;
            return probe;
        } else if (name == "xcb" || name.starts_with("wayland")) {
            probe.needsX = probe.needsX || name == "xcb";
            probe.needsWayland = probe.needsWayland || name != "xcb";
            const Answers answers = AskDisplays(name == "xcb", name != "xcb", probe);
            if (answers.x || answers.wayland) return There(probe);
        } else {
            // A platform of its own (a frame buffer, EGL, a remote one): only starting it tells.
            There(probe);
            probe.named = named;
            probe.untried = true;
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
    const auto listed = [](const std::vector<std::string>& platforms) {
        std::string installed;
        for (const std::string& name : platforms) installed += (installed.empty() ? "" : ", ") + name;
        return "(it has: " + (installed.empty() ? std::string("none") : installed) + ")";
    };
    const auto notAnswering = [&probe] {
        return probe.named + (probe.namedCount > 1 ? " name displays that do not answer" : " names a display that does not answer");
    };
    if (probe.kind == DisplayProbe::kNotThere) return notAnswering() + ".";
    if (probe.kind == DisplayProbe::kUnseen) return probe.named + " shows no window.";
    if (probe.kind == DisplayProbe::kCannotStart) return probe.named + " names a platform that cannot start here.";
    if (probe.kind == DisplayProbe::kNoPlatform)
        return probe.named + " names no platform that Qt has a plugin for " + listed(probe.platforms) + ".";
    if (probe.kind == DisplayProbe::kUnserved) {
        const std::string article = probe.unservedKind == "X" ? "an " : "a ";
        return (probe.named.empty() ? "" : notAnswering() + "; ") + probe.unserved + " names " + article + probe.unservedKind +
               " display, and Qt has no plugin for " + probe.unservedKind + " " + listed(probe.platforms) + ".";
    }
    if (!probe.needsWayland) return "DISPLAY is not set (or empty).";
    if (!probe.needsX) return "WAYLAND_DISPLAY is not set (or empty).";
    return "DISPLAY and WAYLAND_DISPLAY are not set (or empty).";
}

}  // namespace plat
