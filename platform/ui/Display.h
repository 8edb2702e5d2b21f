#pragma once
// Whether the windows of a program can be shown, looked at before Qt starts: Qt ends a program
// (abort) whose display does not answer.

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
    } kind = kNoneNamed;
    // kNotThere: what was named, "DISPLAY=:77" (and "WAYLAND_DISPLAY=..." when that was named too);
    // kUnseen and kNoPlatform: the platform chosen, "QT_QPA_PLATFORM=offscreen" or
    // "-platform offscreen".
    std::string named;
    // kNoneNamed: the displays the platforms chosen look for (both when none is chosen).
    bool needsX = true;
    bool needsWayland = true;
    // kNoPlatform: the platforms Qt has a plugin for.
    std::vector<std::string> platforms;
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
// authorisation; a Wayland one when its socket takes a connection); any other platform is taken
// as it is. When no entry can start, the answer is kNotThere (a display was named that does not
// answer) or kNoneNamed. An entry that names a platform Qt has no plugin for cannot start
// either (Qt would abort): when that is all there is, the answer is kNoPlatform. When no
// platform is chosen, either display may answer; when one of the two answers and the other is
// named but not there, QT_QPA_PLATFORM is set to the one that answers, so that Qt does not try
// the other. args: the command line without the program.
DisplayProbe ProbeDisplay(const std::vector<std::string>& args = {});
// The same with the platforms Qt has plugins for given (PlatformPlugins).
DisplayProbe ProbeDisplay(const std::vector<std::string>& args, const std::vector<std::string>& platforms);

// The program runs offscreen (a registration, a screenshot): QT_QPA_PLATFORM=offscreen, and a
// "-platform NAME" of the command line, which Qt would take first, is taken out of argv.
void RunOffscreen(int& argc, char** argv);

// Why no window can be shown, as one sentence for the user: "DISPLAY and WAYLAND_DISPLAY are not
// set (or empty)." (or the one of the two that the platform chosen looks for), "DISPLAY=:77
// names a display that does not answer.", "QT_QPA_PLATFORM=offscreen shows no window." or
// "QT_QPA_PLATFORM=xbc names no platform that Qt has a plugin for (it has: minimal, offscreen,
// xcb)."
std::string NoDisplayReason(const DisplayProbe& probe);

}  // namespace plat
