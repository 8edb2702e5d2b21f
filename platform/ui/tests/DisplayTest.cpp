// Why a program cannot show its window, as it tells the user: read before Qt starts, with the
// platforms Qt has plugins for given, so that a plugin this machine lacks (wayland) is tried too.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/Display.h"
#include "testing/platform/FreeDisplay.h"
#include "testing/platform/ScopedEnv.h"

namespace {

using qz::testing::ScopedEnv;

// The reason told follows the platforms chosen and those Qt has: a display that the chosen
// platform does not look for is not named, and a name without a plugin is told with those Qt has.
TEST(DisplayProbe, TheReasonNamesWhatTheChosenPlatformLooksFor) {
    const std::string display = qz::testing::FreeDisplayName();
    const std::vector<std::string> withWayland = {"minimal", "offscreen", "wayland", "wayland-egl", "xcb"};
    const std::vector<std::string> withoutWayland = {"minimal", "offscreen", "xcb"};
    const struct {
        const char* platform;  // QT_QPA_PLATFORM; nullptr: not set
        bool displaySet;       // DISPLAY names a display where no server runs, else unset
        std::vector<std::string> platforms;
        plat::DisplayProbe::Kind kind;
        std::string reason;
    } cases[] = {
        {"wayland", true, withWayland, plat::DisplayProbe::kNoneNamed, "WAYLAND_DISPLAY is not set (or empty)."},
        {"wayland-egl", true, withWayland, plat::DisplayProbe::kNoneNamed, "WAYLAND_DISPLAY is not set (or empty)."},
        {"Wayland:option", false, withWayland, plat::DisplayProbe::kNoneNamed, "WAYLAND_DISPLAY is not set (or empty)."},
        {"wayland", true, withoutWayland, plat::DisplayProbe::kNoPlatform,
         "QT_QPA_PLATFORM=wayland names no platform that Qt has a plugin for (it has: minimal, offscreen, xcb)."},
        {"xcb", false, withWayland, plat::DisplayProbe::kNoneNamed, "DISPLAY is not set (or empty)."},
        {"wayland;xcb", false, withWayland, plat::DisplayProbe::kNoneNamed, "DISPLAY and WAYLAND_DISPLAY are not set (or empty)."},
        {"wayland;xcb", false, withoutWayland, plat::DisplayProbe::kNoneNamed, "DISPLAY is not set (or empty)."},
        {"wayland;xcb", true, withWayland, plat::DisplayProbe::kNotThere, "DISPLAY=" + display + " names a display that does not answer."},
        {nullptr, false, withWayland, plat::DisplayProbe::kNoneNamed, "DISPLAY and WAYLAND_DISPLAY are not set (or empty)."},
        {"xbc", true, {}, plat::DisplayProbe::kNoPlatform,
         "QT_QPA_PLATFORM=xbc names no platform that Qt has a plugin for (it has: none)."},
        {";", false, withWayland, plat::DisplayProbe::kNoPlatform,
         "QT_QPA_PLATFORM=; names no platform that Qt has a plugin for (it has: minimal, offscreen, wayland, wayland-egl, xcb)."},
        {"xbc;:Offscreen", true, withWayland, plat::DisplayProbe::kUnseen, "QT_QPA_PLATFORM=xbc;:Offscreen shows no window."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.platform != nullptr ? c.platform : "(not set)") + (c.displaySet ? " with DISPLAY" : ""));
        const ScopedEnv platform("QT_QPA_PLATFORM", c.platform);
        const ScopedEnv x("DISPLAY", c.displaySet ? display.c_str() : nullptr);
        const ScopedEnv wayland("WAYLAND_DISPLAY", nullptr);
        const plat::DisplayProbe probe = plat::ProbeDisplay({}, c.platforms);
        EXPECT_EQ(probe.kind, c.kind);
        EXPECT_EQ(plat::NoDisplayReason(probe), c.reason);
    }
}

}  // namespace
