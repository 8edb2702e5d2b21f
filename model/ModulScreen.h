#pragma once
// What the module face and the hit test ask of the screen: its size in pixels and whether a
// window is active. The window layer installs its own answer; until then, and in tests that do
// not install one, the screen is 1920 x 1080 pixels and no window is active.

#include "platform/base/Geometry.h"
#include "platform/base/Seam.h"

namespace model {

class IModulScreen {
public:
    virtual ~IModulScreen() = default;
    // Width and height of the screen in pixels.
    virtual CSize GetScreenSize() const = 0;
    // Whether there is an active window (the station dialog) to test points against.
    virtual bool HasActiveWindow() const = 0;
};

class DefaultModulScreen : public IModulScreen {
public:
    CSize GetScreenSize() const override { return m_size; }
    bool HasActiveWindow() const override { return m_active; }
    void SetScreenSize(int width, int height) { m_size = CSize(width, height); }
    void SetActiveWindow(bool active) { m_active = active; }

private:
    CSize m_size{1920, 1080};
    bool m_active = false;
};

// The screen: the installed one, else a DefaultModulScreen.
extern plat::Seam<IModulScreen> g_modulScreen;

}  // namespace model
