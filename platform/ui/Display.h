#pragma once
// Whether the windows of a program can be shown, looked at before Qt starts: Qt ends a program
// (abort) whose display does not answer.

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace plat {

struct DisplayProbe {
    enum Kind {
        kThere,         // a display named answers, or a Qt platform of its own is chosen
        kNoneNamed,     // DISPLAY and WAYLAND_DISPLAY are not set (or empty)
        kNotThere,      // a display is named, but nothing answers there
        kUnseen,        // a Qt platform is chosen that shows no window (offscreen, minimal)
        kNoPlatform,    // no platform chosen is one that Qt has a plugin for
        kUnserved,      // a display named answers, but Qt has no plugin for its kind (Wayland)
        kCannotStart,   // the platform Qt takes does not start here (Qt would abort)
    } kind = kNoneNamed;
    // kNotThere: what was named, "DISPLAY=:77" (and "WAYLAND_DISPLAY=..." when that was named too);
    // kUnseen, kNoPlatform and kCannotStart: the platform chosen, "QT_QPA_PLATFORM=offscreen" or
    // "-platform offscreen"; kThere of a platform of its own (untried): the same; kUnserved: a
    // display named that does not answer, if any.
    std::string named;
    // kNotThere and kUnserved: how many displays `named` names.
    int namedCount = 0;
    // kUnserved: the display that answers, "WAYLAND_DISPLAY=wayland-0", and its kind ("Wayland").
    std::string unserved;
    std::string unservedKind;
    // kNoneNamed: the displays the platforms chosen look for (both when none is chosen).
    bool needsX = true;
    bool needsWayland = true;
    // kNoPlatform and kUnserved: the platforms Qt has a plugin for.
    std::vector<std::string> platforms;
    // kThere: the platform is one of its own (a frame buffer, EGL, a remote one), which only
    // starting it can tell: ProbeDisplay(args) starts it in a child process first.
    bool untried = false;
};

// The names of the platforms Qt can load, in lower case and sorted: the keys of the platform
// plugins in QT_QPA_PLATFORM_PLUGIN_PATH (and the command line's "-platformpluginpath PATH"),
// and in the folder "platforms" of each of Qt's plugin folders (QT_PLUGIN_PATH, the Qt
// install's own, the program's folder). args: the command line without the program.
std::vector<std::string> PlatformPlugins(const std::vector<std::string>& args = {});

// Looks at the platform Qt will take (the command line's last "-platform NAME", else
// QT_QPA_PLATFORM), DISPLAY and WAYLAND_DISPLAY. The platform is read as Qt reads it: its name
// in any case, options after a ':', and a list separated by ';' tried from the first on until
// one starts. A platform that draws into memory alone (offscreen, minimal) is kUnseen: the
// program runs, but nobody sees its windows. xcb or wayland starts when its display answers (an
// X display when a connection to it is accepted, the X library's own connect with its
// authorisation; a Wayland one when its socket takes a connection). Any other platform (a frame
// buffer, EGL, a remote one, one not known by name) only tells by starting: Qt ends the program
// (abort) where its plugin fails, or where it has no screen once a window opens. So Qt is
// started on it in a child process first, as the program would start it, with Qt's words sent
// nowhere: when it fails there, comes up without a screen or has not come up within
// kPlatformStartBound (a plugin that blocks in its start), the answer is kCannotStart. Call
// it before any Qt application object exists (with one, the platform is taken as it is).
// When no entry can start, the answer is kNotThere (a display was named that does not
// answer) or kNoneNamed. An entry that names a platform Qt has no plugin for cannot start
// either (Qt would abort): when that is all there is, the answer is kNoPlatform. When no
// platform is chosen, X and Wayland count where Qt has their plugin (a Wayland display that
// answers without Qt's Wayland plugin is kUnserved); when one of the two can start and the
// other is named, or the one is Wayland, QT_QPA_PLATFORM is set to the one that can start, so
// that Qt does not try the other. args: the command line without the program.
DisplayProbe ProbeDisplay(const std::vector<std::string>& args = {});
// The same with the platforms Qt has plugins for given (PlatformPlugins), without the child
// process: a platform of its own is kThere, untried.
DisplayProbe ProbeDisplay(const std::vector<std::string>& args, const std::vector<std::string>& platforms);

// How long a platform tried in a child process may take to come up: far more than any starts in.
constexpr std::chrono::milliseconds kPlatformStartBound{15000};

// Runs `start` in a child process (fork) and waits at most `bound` for the answer it gives (the
// function it is handed): true when it answered true in time. A child that has not answered in
// time is ended (SIGKILL); one that ends without an answer counts as false. Where no child can be
// made, true. The child ends after `start` without running the program's exit handlers.
bool StartsInChild(const std::function<void(const std::function<void(bool)>&)>& start, std::chrono::milliseconds bound);

// The program runs offscreen (a registration, a screenshot): QT_QPA_PLATFORM=offscreen, and a
// "-platform NAME" of the command line, which Qt would take first, is taken out of argv.
void RunOffscreen(int& argc, char** argv);

// Why no window can be shown, as one sentence for the user: "DISPLAY and WAYLAND_DISPLAY are not
// set (or empty)." (or the one of the two that the platform chosen looks for), "DISPLAY=:77
// names a display that does not answer." ("DISPLAY=:77 and WAYLAND_DISPLAY=w name displays that
// do not answer."), "QT_QPA_PLATFORM=offscreen shows no window.", "QT_QPA_PLATFORM=xbc names no
// platform that Qt has a plugin for (it has: minimal, offscreen, xcb).", "WAYLAND_DISPLAY=w names
// a Wayland display, and Qt has no plugin for Wayland (it has: offscreen, xcb)." or
// "QT_QPA_PLATFORM=eglfs names a platform that cannot start here."
std::string NoDisplayReason(const DisplayProbe& probe);

}  // namespace plat
