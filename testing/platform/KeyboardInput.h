#pragma once
// Test support: a person's keyboard. The key goes through the window system to the top-level
// window of the given one, so it reaches the widgets as a real key does: the application's
// shortcuts (a button's Alt and letter) first, then the widget with the focus, and from there
// up to its parents while nobody takes it.

#include "platform/ui/UiTypes.h"

class QWidget;

namespace plat {

// Presses and releases the key: a virtual key code (VK_RETURN, VK_ESCAPE, VK_SPACE, VK_TAB,
// VK_NEXT, VK_PRIOR, VK_DELETE) or
// an upper-case letter or digit (typed as its lower-case character), with the modifiers FSHIFT,
// FCONTROL and FALT held. false when the window is gone or the key unknown.
bool TypeOnKeyboard(HWND window, UINT vk, BYTE modifiers = 0);
// The same for a window the layer does not know by a handle (a file dialog).
bool TypeOnKeyboard(QWidget* widget, UINT vk, BYTE modifiers = 0);

}  // namespace plat
