#pragma once
// Whether Caps Lock, Num Lock and Scroll Lock are on, for the status bar's lock-key panes.

#include <optional>

#include "platform/base/Seam.h"

namespace plat {

struct LockKeyState {
    bool caps = false;
    bool num = false;
    bool scroll = false;
};

class ILockKeys {
public:
    virtual ~ILockKeys() = default;
    // The keys' state; nothing where the display does not tell it.
    virtual std::optional<LockKeyState> Read() = 0;
};

// Default: the keyboard indicators of an X11 display (read through the system's X library,
// loaded when first asked); nothing on other displays (offscreen, Wayland).
extern Seam<ILockKeys> g_lockKeys;

}  // namespace plat
