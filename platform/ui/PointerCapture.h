#pragma once
// The pointer captured for a wait that takes no input (a device being restarted, a converter
// run, a dialog's transfer), during which the program runs no event loop: a click made while the
// capture is on acts nowhere in the program's windows that were on screen when it began, also
// when the program gets to the click only after the capture has ended. A click is judged by when
// the person made it (the time the window system stamped it with), not by when the program reads
// it; its release, and the drag of its button, go with it. A window that came up during the
// capture (a box the waiting work shows) takes its clicks as usual. Clicks the program makes
// itself (stamped 0) always act. A request to close one of those windows (the close button of a
// window manager) is judged the same way: made during the capture, it closes nothing.
//
// The capture is the program's own: no grab of the window system is taken, so other programs'
// windows take their clicks, and a program that hangs in its wait holds nobody's pointer.
//
// One state decides the capture's life: it is on while a BeginPointerCapture has no end yet or
// while ::SetCapture holds it. ::SetCapture is the window system's capture as callers of that name
// know it: one, not counted (set twice, one ::ReleaseCapture ends it), and its end leaves the
// counted captures on. ::GetCapture answers the window of the latest begin or set while the
// capture is on.

#include "platform/ui/UiTypes.h"

namespace plat {

// Begins a capture for the window (nullptr: for no window in particular); begins and ends nest,
// the outermost pair counts.
void BeginPointerCapture(HWND window);
// Ends it (an end without a begin does nothing).
void EndPointerCapture();

}  // namespace plat
