#pragma once
// Whether the windows of a program can be shown, looked at before Qt starts: Qt ends a program
// (abort) whose display does not answer.

#include <string>

namespace plat {

struct DisplayProbe {
    enum Kind {
        kThere,         // a display named answers, or a Qt platform of its own is chosen
        kNoneNamed,     // DISPLAY and WAYLAND_DISPLAY are not set (or empty)
        kNotThere,      // a display is named, but nothing answers there
        kUnseen,        // a Qt platform is chosen that shows no window (offscreen, minimal)
    } kind = kNoneNamed;
    // kNotThere: what was named, "DISPLAY=:77" (and "WAYLAND_DISPLAY=..." when that was named too);
    // kUnseen: the platform chosen, "QT_QPA_PLATFORM=offscreen".
    std::string named;
};

// Looks at QT_QPA_PLATFORM, DISPLAY and WAYLAND_DISPLAY. An X display answers when a connection
// to it is accepted (the X library's own connect, its authorisation included), a Wayland one
// when its socket takes a connection. A platform chosen that draws into memory alone (offscreen,
// minimal) is kUnseen: the program runs, but nobody sees its windows. Any other platform chosen
// but xcb or wayland is taken as it is; xcb or wayland chosen asks that display alone. When neither is chosen, one of the two
// answers and the other is named but not there, QT_QPA_PLATFORM is set to the one that answers,
// so that Qt does not try the other.
DisplayProbe ProbeDisplay();

// Why no window can be shown, as one sentence for the user: "DISPLAY and WAYLAND_DISPLAY are not
// set (or empty).", "DISPLAY=:77 names a display that does not answer." or
// "QT_QPA_PLATFORM=offscreen shows no window."
std::string NoDisplayReason(const DisplayProbe& probe);

}  // namespace plat
