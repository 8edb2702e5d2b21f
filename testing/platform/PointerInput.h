#pragma once
// Test support: a person's pointer. The click goes through the window system (the top-level
// window's mouse events), so it reaches the widgets as a real one does: the widget under the
// pointer gets the press and release, a right press also its context-menu event, and the
// application's pressed buttons and the pointer's position are those of the click. On the
// virtual clock a click is stamped no sooner than that clock's time, as the window system stamps
// it when it is made.

#include "platform/base/Geometry.h"
#include "platform/base/MessageBox.h"

class QWidget;

namespace plat {

enum class PointerButton { Left,
                           Right };

// Moves the pointer onto the point of the window (client coordinates) and clicks there; false
// when the window is gone or not shown.
bool ClickWithPointer(HWND window, CPoint client, PointerButton button);
// The same with a double click (press, release, press, double click, release).
bool DoubleClickWithPointer(HWND window, CPoint client, PointerButton button);
// The same for a widget the layer does not know by a handle (the print preview's buttons).
bool ClickWithPointer(QWidget* widget, CPoint client, PointerButton button);

// A click made now that the program reads only when its event loop next runs, as it reads a
// click made while it waits without running its loop: stamped with the time it was made (on the
// virtual clock, that clock's time), it lands where the point of the window is now. false when
// the window is gone or not shown.
bool ClickWithPointerLater(HWND window, CPoint client, PointerButton button);
bool ClickWithPointerLater(QWidget* widget, CPoint client, PointerButton button);

// The window system hands the program one press (press true) or release of the button at the
// point of the window, stamped `stamp`: a press whose release reaches no window, a click whose
// stamp runs on a clock of its own. false when the window is gone or not shown.
bool HandPointerEvent(HWND window, CPoint client, PointerButton button, bool press, uint64_t stamp);

}  // namespace plat
