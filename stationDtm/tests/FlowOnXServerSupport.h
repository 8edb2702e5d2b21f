#pragma once
// Test support for StationDtm on an X server of the test's own (Xvfb, no window manager): the
// program started as a user starts it (full access by the machine-wide setting, a station file
// named on the command line) in a folder of its own, and key scripts run against it.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>

#include "testing/platform/CommandOutput.h"
#include "testing/platform/XServer.h"

namespace qz::testing {

inline std::string ShellQuoted(const std::string& text) { return "'" + text + "'"; }

inline std::string WholeFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Shell functions for the key scripts that wait for the program's work on the disk, bounded as
// the waits of kWindowWaits are (its `due`, `over` and `vain`, which go before them):
// - `written FILE`: waits until the program has written the file (it writes a file whole under
//   another name and then gives it its name, so a file there is complete);
// - `removed FILE`: waits until the file is gone.
inline constexpr const char* kFileWaits =
    "written() { local e; e=$(due); while [ ! -s \"$1\" ]; do over $e && vain written \"$1\"; sleep 0.02; done; }\n"
    "removed() { local e; e=$(due); while [ -e \"$1\" ]; do over $e && vain removed \"$1\"; sleep 0.02; done; }\n";

// Shell functions for the key scripts about the program's main window and the windows over it,
// bounded as the waits of kWindowWaits are (which go before them):
// - `main`: the main window's id, once it is on screen (its title changes while a station loads,
//   and a look that meets a window being destroyed may answer nothing);
// - `ids`: the ids of the windows on screen but the main window, the topmost last; `others`:
//   their titles, one a line (a window that left the screen meanwhile has none);
// - `title`: the main window's title; `titled TEXT`: waits until it holds TEXT;
// - `focus [ID]`: gives the window (the main window) the keyboard, as a window manager does when
//   the modal window over it ends (without one the keys go to the window under the pointer), and
//   types on after a person's reaction time from then;
// - `closed ID`: waits for the window to leave the screen, and says whether it has;
// - `dclick ID X Y`: a double click at that point of the window (two clicks of xdotool, which a
//   busy program may take for two single ones: run it with `tryshown` for the window it opens).
inline constexpr const char* kStationWindows =
    "main() { window '^MMI-Qel/Zun Remote I/O:' head; }\n"
    "ids() { local m v; m=$(main) || exit 3; for v in $(xdotool search --onlyvisible --name . 2>/dev/null); do "
    "[ \"$v\" = \"$m\" ] || echo $v; done; }\n"
    "others() { local v; for v in $(ids); do xdotool getwindowname $v 2>/dev/null || true; done; }\n"
    "title() { local m; m=$(main) || exit 3; xdotool getwindowname $m; }\n"
    "titled() { local e; e=$(due); while ! title | grep -qF -- \"$1\"; do "
    "over $e && vain titled \"$1\" \"(the title: $(title))\"; sleep 0.02; done; }\n"
    "closed() { local e; e=$(due); while xwininfo -id $1 2>/dev/null | grep -q IsViewable; do over $e && return 1; "
    "sleep 0.02; done; }\n"
    "focus() { local v; v=${1:-$(main)} || exit 3; xdotool windowfocus --sync $v; sleep 0.3; }\n"
    "dclick() { xdotool mousemove --window $1 $2 $3 click --repeat 2 1; }\n";

// The Open dialog (its window up and given the keyboard) sent to `folder` (holding a1.rsx,
// b2.rsx, c3.rsx), b2.rsx typed into the name box and asked to be deleted from the list's context
// menu (the menu key, then "&Delete"), up to the question given the keyboard. The script waits
// for the name box's completion list to offer b2.rsx (the dialog has read the folder by then);
// a click beside the box closes the list, which would otherwise keep the keyboard in the box at
// Shift+Tab while it is opening.
inline std::string OpenDialogDeleteKeys(const std::filesystem::path& folder) {
    return "xdotool type --delay 5 " + ShellQuoted(folder.string() + "/") + "\nsleep 0.3\nxdotool key Return\n"
           "xdotool type --delay 5 b2.rsx\nmenu\nxdotool click 1\nnomenu\nxdotool key shift+Tab\n"
           "xdotool key Menu\nmenu\nxdotool key d\nready '^Delete$'\n";
}

// StationDtm on a server of its own, with a folder (from the mkdtemp template `folder`) for the
// registry layers, the settings and the files the tests write; `prelude` goes before each key
// script (the shell functions it uses).
class StationDtmOnX {
public:
    StationDtmOnX(std::string folder, std::string prelude, KeyRepeat repeat = kSlowKeyRepeat)
        : server_(repeat), prelude_(std::move(prelude)) {
        if (mkdtemp(folder.data()) == nullptr) return;
        dir_ = folder;
        for (const char* sub : {"user", "machine", "state", "settings", "home"}) std::filesystem::create_directories(dir_ / sub);
        // Full access without a login, Runswap kept (the stations of the files use it), no
        // start-up dialog.
        std::ofstream(dir_ / "machine" / "HKLM.reg") << "QZREG 1\n"
                                                       "[software\\Mirex Configuration Tools\\StationDtm\\Application Mode]\n"
                                                       "\"App.-Modes\"=dword:00000088\n"
                                                       "\"Start Dialog\"=dword:00000000\n";
    }
    ~StationDtmOnX() {
        program_.Stop();
        if (dir_.empty()) return;
        // After a failed test the folder stays for a look (the trace, the files, the settings).
        if (::testing::UnitTest::GetInstance()->failed_test_count() == 0) {
            std::filesystem::remove_all(dir_);
        } else {
            std::fprintf(stderr, "the program's folder is kept: %s\n", dir_.c_str());
        }
    }
    StationDtmOnX(const StationDtmOnX&) = delete;
    StationDtmOnX& operator=(const StationDtmOnX&) = delete;

    // The environment the program and its registration run in.
    std::string Environment() const {
        return "QZ_REGISTRY_DIR=" + ShellQuoted((dir_ / "user").string()) +
               " QZ_REGISTRY_MACHINE_DIR=" + ShellQuoted((dir_ / "machine").string()) +
               " XDG_STATE_HOME=" + ShellQuoted((dir_ / "state").string()) + " QZ_SETTINGS_DIR=" + ShellQuoted((dir_ / "settings").string()) +
               " HOME=" + ShellQuoted((dir_ / "home").string()) + " XDG_RUNTIME_DIR=" + ShellQuoted((dir_ / "state").string()) +
               " DISPLAY=" + server_.Display() + " QT_QPA_PLATFORM=xcb QZ_KEY_TRACE=" + ShellQuoted(KeyTrace());
    }
    // What the program did with each key (QZ_KEY_TRACE), kept in its folder.
    std::string KeyTrace() const { return (dir_ / "keys.trace").string(); }

    // Registers FdtModel for the program's user and starts the program with the station file;
    // empty when it is up with its main window on screen and given the keyboard, else what went
    // wrong.
    std::string Start(const std::filesystem::path& station) {
        if (dir_.empty()) return "no folder";
        if (server_.Display().empty()) return "Xvfb did not start";
        const char* program = std::getenv("QZ_STATIONDTM");
        const char* regsvr = std::getenv("QZ_REGSVR");
        const char* model = std::getenv("QZ_FDTMODEL");
        if (program == nullptr || regsvr == nullptr || model == nullptr) return "QZ_STATIONDTM, QZ_REGSVR or QZ_FDTMODEL not set";
        const CommandOutput reg = RunCommandLine("env " + Environment() + " " + ShellQuoted(regsvr) + " " + ShellQuoted(model) + " 2>&1");
        if (reg.exitCode != 0) return "regsvr: " + reg.text;
        // The program works in its folder: a file name typed without a folder is saved there.
        if (!program_.StartShell("cd " + ShellQuoted(dir_.string()) + " && exec env " + Environment() + " " + ShellQuoted(program) + " " +
                                     ShellQuoted(station.string()),
                                 (dir_ / "program.log").string())) {
            return "the program did not start";
        }
        const CommandOutput up = Run("ready '^MMI-Qel/Zun Remote I/O:'\n");
        if (up.exitCode != 0) {
            return "no main window: " + up.text + Log() + "Xvfb " + (server_.Running() ? "runs" : "has ended") +
                   ", it said: " + server_.Log();
        }
        return {};
    }

    // Runs the key script (`set -e`, the waits of kWindowWaits, kFileWaits and kStationWindows and
    // the prelude's functions at hand): what it wrote, with xdotool's errors and what a wait that
    // gave up said, and its exit code.
    CommandOutput Run(const std::string& script) const {
        const std::filesystem::path file = dir_ / "keys.sh";
        std::ofstream(file) << kWindowWaits << kFileWaits << kStationWindows << prelude_ << "set -e\n" << script;
        return RunCommandLine("DISPLAY=" + server_.Display() + " /bin/sh " + ShellQuoted(file.string()) + " 2>&1");
    }

    // Closes what a row left on screen over the main window (Escape, as a user would, the topmost
    // first) and gives the main window the keyboard again: the titles of what was there, and
    // "(still open)" when something stayed.
    std::string Tidy() const {
        const CommandOutput left = Run(
            "for i in 1 2 3 4 5 6; do w=$(ids | tail -1); [ -z \"$w\" ] && break; xdotool getwindowname $w 2>/dev/null || continue; "
            "xdotool windowfocus --sync $w 2>/dev/null || continue; sleep 0.3; xdotool key Escape; closed $w || true; done\n"
            "[ -z \"$(others)\" ]\nfocus\n");
        return left.exitCode == 0 ? left.text : left.text + "(still open)";
    }

    bool Running() { return program_.Running(); }
    std::string Log() const { return WholeFile(dir_ / "program.log"); }
    const std::filesystem::path& Dir() const { return dir_; }
    const std::string& Display() const { return server_.Display(); }

private:
    XServer server_;
    std::filesystem::path dir_;
    std::string prelude_;
    ChildProcess program_;
};

}  // namespace qz::testing
