// Why a program cannot show its window, as it tells the user: read before Qt starts, with the
// platforms Qt has plugins for given, so that a plugin this machine lacks (wayland) is tried too.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/Display.h"
#include "testing/platform/FakeWaylandDisplay.h"
#include "testing/platform/FreeDisplay.h"
#include "testing/platform/ScopedEnv.h"

namespace {

using qz::testing::ScopedEnv;

// The reason told follows the platforms chosen and those Qt has: a display that the chosen
// platform does not look for is not named, and a name without a plugin is told with those Qt has.
// With no platform chosen, a display counts where Qt has its plugin, and Qt is told the one that
// can start where it would try the other. A platform of its own (a frame buffer, EGL) is left
// to starting it.
TEST(DisplayProbe, TheReasonNamesWhatTheChosenPlatformLooksFor) {
    const qz::testing::FakeWaylandDisplay fake;
    ASSERT_TRUE(fake.Listening());
    const std::string display = qz::testing::FreeDisplayName();
    const std::vector<std::string> withWayland = {"minimal", "offscreen", "wayland", "wayland-egl", "xcb"};
    const std::vector<std::string> withoutWayland = {"eglfs", "linuxfb", "minimal", "offscreen", "xcb"};
    const std::string noWaylandPlugin =
        "WAYLAND_DISPLAY=" + std::string(fake.kName) +
        " names a Wayland display, and Qt has no plugin for Wayland (it has: eglfs, linuxfb, minimal, offscreen, xcb).";
    enum Wayland { kUnset, kSilent, kAnswers };  // WAYLAND_DISPLAY: not set, no socket, the fake one
    const struct {
        const char* platform;  // QT_QPA_PLATFORM; nullptr: not set
        bool displaySet;       // DISPLAY names a display where no server runs, else unset
        std::vector<std::string> platforms;
        plat::DisplayProbe::Kind kind;
        std::string reason;
        Wayland wayland = kUnset;
        const char* chosen = nullptr;  // QT_QPA_PLATFORM after the probe where none was chosen
        bool untried = false;
    } cases[] = {
        {"wayland", true, withWayland, plat::DisplayProbe::kNoneNamed, "WAYLAND_DISPLAY is not set (or empty)."},
        {"wayland-egl", true, withWayland, plat::DisplayProbe::kNoneNamed, "WAYLAND_DISPLAY is not set (or empty)."},
        {"Wayland:option", false, withWayland, plat::DisplayProbe::kNoneNamed, "WAYLAND_DISPLAY is not set (or empty)."},
        {"wayland", true, withoutWayland, plat::DisplayProbe::kNoPlatform,
         "QT_QPA_PLATFORM=wayland names no platform that Qt has a plugin for (it has: eglfs, linuxfb, minimal, offscreen, xcb)."},
        {"xcb", false, withWayland, plat::DisplayProbe::kNoneNamed, "DISPLAY is not set (or empty)."},
        {"wayland;xcb", false, withWayland, plat::DisplayProbe::kNoneNamed, "DISPLAY and WAYLAND_DISPLAY are not set (or empty)."},
        {"wayland;xcb", false, withoutWayland, plat::DisplayProbe::kNoneNamed, "DISPLAY is not set (or empty)."},
        {"wayland;xcb", true, withWayland, plat::DisplayProbe::kNotThere, "DISPLAY=" + display + " names a display that does not answer."},
        {"wayland;xcb", true, withWayland, plat::DisplayProbe::kNotThere,
         "WAYLAND_DISPLAY=qz-none and DISPLAY=" + display + " name displays that do not answer.", kSilent},
        {nullptr, false, withWayland, plat::DisplayProbe::kNoneNamed, "DISPLAY and WAYLAND_DISPLAY are not set (or empty)."},
        {nullptr, true, withWayland, plat::DisplayProbe::kNotThere,
         "DISPLAY=" + display + " and WAYLAND_DISPLAY=qz-none name displays that do not answer.", kSilent},
        {nullptr, false, withWayland, plat::DisplayProbe::kNotThere, "WAYLAND_DISPLAY=qz-none names a display that does not answer.", kSilent},
        {"xbc", true, {}, plat::DisplayProbe::kNoPlatform,
         "QT_QPA_PLATFORM=xbc names no platform that Qt has a plugin for (it has: none)."},
        {";", false, withWayland, plat::DisplayProbe::kNoPlatform,
         "QT_QPA_PLATFORM=; names no platform that Qt has a plugin for (it has: minimal, offscreen, wayland, wayland-egl, xcb)."},
        {"xbc;:Offscreen", true, withWayland, plat::DisplayProbe::kUnseen, "QT_QPA_PLATFORM=xbc;:Offscreen shows no window."},
        // A Wayland display that answers counts where Qt has the plugin (then the probe chooses
        // it: Qt would try X, not there, before it, or alone); without the plugin it is told.
        {nullptr, false, withWayland, plat::DisplayProbe::kThere, "", kAnswers, "wayland"},
        {nullptr, true, withWayland, plat::DisplayProbe::kThere, "", kAnswers, "wayland"},
        {nullptr, false, withoutWayland, plat::DisplayProbe::kUnserved, noWaylandPlugin, kAnswers},
        {nullptr, true, withoutWayland, plat::DisplayProbe::kUnserved,
         "DISPLAY=" + display + " names a display that does not answer; " + noWaylandPlugin, kAnswers},
        {"wayland;xcb", false, withoutWayland, plat::DisplayProbe::kNoneNamed, "DISPLAY is not set (or empty).", kAnswers},
        {"wayland", false, withWayland, plat::DisplayProbe::kThere, "", kAnswers},
        // A platform of its own only tells by starting, also behind entries that cannot start.
        {"eglfs", false, withoutWayland, plat::DisplayProbe::kThere, "", kUnset, nullptr, true},
        {"xbc;xcb;LinuxFB:fb=/dev/fb7", true, withoutWayland, plat::DisplayProbe::kThere, "", kUnset, nullptr, true},
        {"eglfs", false, withWayland, plat::DisplayProbe::kNoPlatform,
         "QT_QPA_PLATFORM=eglfs names no platform that Qt has a plugin for (it has: minimal, offscreen, wayland, wayland-egl, xcb)."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.platform != nullptr ? c.platform : "(not set)") + (c.displaySet ? " with DISPLAY" : "") +
                     (c.wayland == kSilent ? " with WAYLAND_DISPLAY" : c.wayland == kAnswers ? " with a Wayland display" : "") + " of " +
                     std::to_string(c.platforms.size()) + " plugins");
        const ScopedEnv platform("QT_QPA_PLATFORM", c.platform);
        const ScopedEnv x("DISPLAY", c.displaySet ? display.c_str() : nullptr);
        const ScopedEnv wayland("WAYLAND_DISPLAY", c.wayland == kUnset ? nullptr : c.wayland == kSilent ? "qz-none" : fake.kName);
        const ScopedEnv runtime("XDG_RUNTIME_DIR", fake.RuntimeDir());
        const plat::DisplayProbe probe = plat::ProbeDisplay({}, c.platforms);
        EXPECT_EQ(probe.kind, c.kind);
        EXPECT_EQ(probe.untried, c.untried);
        if (c.kind != plat::DisplayProbe::kThere) {
            EXPECT_EQ(plat::NoDisplayReason(probe), c.reason);
        }
        if (c.platform == nullptr) {
            const char* chosen = std::getenv("QT_QPA_PLATFORM");
            EXPECT_EQ(std::string(chosen != nullptr ? chosen : "(not set)"), c.chosen != nullptr ? c.chosen : "(not set)");
        }
    }
}


// The platform is tried in a child process, whose answer is waited for with a bound: a child
// that answers is taken at its word, one that gives no answer (it ends without one, or blocks in
// its start or after its answer, as a plugin may) counts as a platform that cannot start, and
// the wait ends at the bound.
TEST(DisplayProbe, TheChildTryingThePlatformIsWaitedForWithABound) {
    using Answer = std::function<void(bool)>;
    const auto blocks = [] {
        for (;;) ::pause();
    };
    const struct {
        const char* what;
        std::function<void(const Answer&)> child;
        bool starts;
    } cases[] = {
        {"it starts", [](const Answer& answer) { answer(true); }, true},
        {"it does not start", [](const Answer& answer) { answer(false); }, false},
        {"it ends without an answer", [](const Answer&) {}, false},
        {"it blocks in its start", [blocks](const Answer&) { blocks(); }, false},
        {"it starts, then blocks in its end", [blocks](const Answer& answer) {
             answer(true);
             blocks();
         },
         true},
    };
    constexpr std::chrono::milliseconds kBound{300};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto before = std::chrono::steady_clock::now();
        EXPECT_EQ(plat::StartsInChild(c.child, kBound), c.starts);
        // However slow the machine, far below the platform's own bound: the wait did not go on.
        EXPECT_LT(std::chrono::steady_clock::now() - before, plat::kPlatformStartBound);
    }
}

}  // namespace
