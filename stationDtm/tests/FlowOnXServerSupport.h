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
// the waits of kWindowWaits are (its `tries` and `vain`, which go before them):
// - `written FILE`: waits until the program has written the file (it writes a file whole under
//   another name and then gives it its name, so a file there is complete);
// - `removed FILE`: waits until the file is gone.
inline constexpr const char* kFileWaits =
    "written() { i=0; while [ ! -s \"$1\" ]; do i=$((i+1)); [ $i -gt $tries ] && vain written \"$1\"; sleep 0.02; done; }\n"
    "removed() { i=0; while [ -e \"$1\" ]; do i=$((i+1)); [ $i -gt $tries ] && vain removed \"$1\"; sleep 0.02; done; }\n";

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

    // Runs the key script (`set -e`, the prelude's functions at hand): what it wrote, with
    // xdotool's errors, and its exit code.
    CommandOutput Run(const std::string& script) const {
        const std::filesystem::path file = dir_ / "keys.sh";
        std::ofstream(file) << prelude_ << "set -e\n" << script;
        return RunCommandLine("DISPLAY=" + server_.Display() + " /bin/sh " + ShellQuoted(file.string()) + " 2>&1");
    }

    bool Running() { return program_.Running(); }
    std::string Log() const { return WholeFile(dir_ / "program.log"); }
    const std::filesystem::path& Dir() const { return dir_; }

private:
    XServer server_;
    std::filesystem::path dir_;
    std::string prelude_;
    ChildProcess program_;
};

}  // namespace qz::testing
