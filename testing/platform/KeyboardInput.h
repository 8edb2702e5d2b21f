#pragma once
// Test support: a person's keyboard. The key goes through the window system to the top-level
// window of the given one, so it reaches the widgets as a real key does: the application's
// shortcuts (a button's Alt and letter) first, then the widget with the focus, and from there
// up to its parents while nobody takes it. Each key carries the time it was pressed, as the
// window system stamps it.

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/ui/UiTypes.h"

class QWidget;

namespace plat {

// Presses and releases the key: a virtual key code (VK_RETURN, VK_ESCAPE, VK_SPACE, VK_TAB,
// VK_NEXT, VK_PRIOR, VK_DELETE) or
// an upper-case letter or digit (typed as its lower-case character), with the modifiers FSHIFT,
// FCONTROL and FALT held. false when the window is gone or the key unknown. The person has seen
// the window: on the virtual clock the key is pressed no sooner than a reaction time after the
// window came on screen (plat::kReactionMs).
bool TypeOnKeyboard(HWND window, UINT vk, BYTE modifiers = 0);
// The same for a window the layer does not know by a handle (a file dialog).
bool TypeOnKeyboard(QWidget* widget, UINT vk, BYTE modifiers = 0);

struct TypedKey {
    UINT vk;
    BYTE modifiers = 0;
    uint32_t afterMs = 0;  // pressed this long after the key before
};

// Keys typed faster than the program takes them: all pressed, one after the other on the virtual
// clock, before the program gets to the first. The program then takes one key per turn of its
// event loop, each into the window that has the focus when it gets to it (a box that the key
// before answered has ended by then, and the next window may show). `then` runs one turn after
// the last key.
void TypeAhead(const std::vector<TypedKey>& keys, std::function<void()> then = {});
// Lets the keys still typed ahead reach the program, and what follows them run.
void FinishTyping();

}  // namespace plat
