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
    } kind = kNoneNamed;
    // kNotThere: what was named, "DISPLAY=:77" (and "WAYLAND_DISPLAY=..." when that was named too);
    // kUnseen: the platform chosen, "QT_QPA_PLATFORM=offscreen" or "-platform offscreen".
    std::string named;
};

// Looks at the platform Qt will take (the command line's last "-platform NAME", else
// QT_QPA_PLATFORM), DISPLAY and WAYLAND_DISPLAY. The platform is read as Qt reads it: its name
// in any case, options after a ':', and a list separated by ';' tried from the first on until
// one starts. A platform that draws into memory alone (offscreen, minimal) is kUnseen: the
// program runs, but nobody sees its windows. xcb or wayland starts when its display answers (an
// X display when a connection to it is accepted, the X library's own connect with its
// authorisation; a Wayland one when its socket takes a connection); any other platform is taken
// as it is. When no entry can start, the answer is kNotThere (a display was named that does not
// answer) or kNoneNamed. When no platform is chosen, either display may answer; when one of the
// two answers and the other is named but not there, QT_QPA_PLATFORM is set to the one that
// answers, so that Qt does not try the other. args: the command line without the program.
DisplayProbe ProbeDisplay(const std::vector<std::string>& args = {});

// The program runs offscreen (a registration, a screenshot): QT_QPA_PLATFORM=offscreen, and a
// "-platform NAME" of the command line, which Qt would take first, is taken out of argv.
void RunOffscreen(int& argc, char** argv);

// Why no window can be shown, as one sentence for the user: "DISPLAY and WAYLAND_DISPLAY are not
// set (or empty).", "DISPLAY=:77 names a display that does not answer." or
// "QT_QPA_PLATFORM=offscreen shows no window."
std::string NoDisplayReason(const DisplayProbe& probe);

}  // namespace plat
