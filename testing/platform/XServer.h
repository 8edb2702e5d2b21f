#pragma once
// Test support: an X server of the test's own and a person's keyboard on it. Xvfb starts on a
// display it chooses itself (-displayfd, so parallel tests never meet), without a window manager;
// xdotool types through the X server (XTest), each key stamped by the server when it is pressed,
// with the real gaps between keys that a person or a paste tool leaves. Where Xvfb, xdotool or
// xwininfo is missing the checks are skipped, except under ./test (QZ_REQUIRE_OUTSIDE_TOOLS=1),
// where the test that wanted them fails (OutsideTools.h).

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "testing/FileBytes.h"
#include "testing/platform/CommandOutput.h"
#include "testing/platform/OutsideTools.h"

extern char** environ;

namespace qz::testing {

inline bool HaveXServerTools() {
    const bool server = HaveOutsideTool("/usr/bin/Xvfb");
    const bool keys = HaveOutsideTool("/usr/bin/xdotool");
    const bool windows = HaveOutsideTool("/usr/bin/xwininfo");  // the menu waits
    return server && keys && windows;
}

// A child process started with posix_spawn (no fork of a process that runs threads).
class ChildProcess {
public:
    ChildProcess() = default;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess() { Stop(); }

    // Runs the shell command in the background, its output (both streams) to the file `log`.
    bool StartShell(const std::string& command, const std::string& log = "/dev/null") {
        const char* argv[] = {"/bin/sh", "-c", command.c_str(), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        const bool started = Spawn("/bin/sh", argv, actions);
        posix_spawn_file_actions_destroy(&actions);
        return started;
    }
    bool Spawn(const char* path, const char* const* argv, const posix_spawn_file_actions_t& actions) {
        Stop();
        pid_t pid = 0;
        if (posix_spawn(&pid, path, &actions, nullptr, const_cast<char* const*>(argv), environ) != 0) return false;
        m_pid = pid;
        m_exit = -1;
        return true;
    }
    // Still running; once it has ended, ExitCode tells how.
    bool Running() {
        if (m_pid <= 0) return false;
        int status = 0;
        if (waitpid(m_pid, &status, WNOHANG) != m_pid) return true;
        m_exit = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        m_pid = 0;
        return false;
    }
    int ExitCode() const { return m_exit; }
    void Stop() {
        if (m_pid <= 0) return;
        kill(m_pid, SIGTERM);
        int status = 0;
        waitpid(m_pid, &status, 0);
        m_pid = 0;
    }

private:
    pid_t m_pid = 0;
    int m_exit = -1;
};

// How the server repeats a held key: after `delayMs`, `perSecond` times a second; 0 for the
// server's own (660 ms, 25 a second).
struct KeyRepeat {
    int delayMs = 0;
    int perSecond = 0;
};
// A key repeats once held for 3 s: a server kept from running that long between a typed key's
// press and its release (a busy machine) would otherwise repeat the key, and the text typed
// would not be the text sent.
inline constexpr KeyRepeat kSlowKeyRepeat{3000, 0};
inline constexpr KeyRepeat kServersKeyRepeat{};
inline constexpr KeyRepeat kQuickKeyRepeat{250, 50};

// Xvfb on a free display for as long as the object lives.
class XServer {
public:
    explicit XServer(KeyRepeat repeat = kSlowKeyRepeat) {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) return;
        // The server writes its display number to descriptor 3 once it takes clients. It keeps
        // running as it is when its last client leaves (-noreset): otherwise it starts afresh then,
        // and a client that connects meanwhile (the program right after its own display check
        // left) finds no display.
        std::vector<std::string> args = {"Xvfb", "-displayfd", "3", "-noreset", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"};
        if (repeat.delayMs > 0) args.insert(args.end(), {"-ardelay", std::to_string(repeat.delayMs)});
        if (repeat.perSecond > 0) args.insert(args.end(), {"-arinterval", std::to_string(1000 / repeat.perSecond)});
        std::vector<const char*> argv;
        for (const std::string& a : args) argv.push_back(a.c_str());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
        // What the server says (why it could not start, why it ended) goes to a file of its own,
        // for a test that finds the display gone to show.
        char log[] = "/tmp/qz-xvfb-XXXXXX";
        const int logFd = mkstemp(log);
        if (logFd >= 0) {
            close(logFd);
            m_log = log;
        }
        posix_spawn_file_actions_addopen(&actions, 1, m_log.empty() ? "/dev/null" : m_log.c_str(), O_WRONLY | O_APPEND, 0);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        const bool started = m_server.Spawn("/usr/bin/Xvfb", argv.data(), actions);
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        std::string number;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (started && std::chrono::steady_clock::now() < deadline) {
            pollfd p{fds[0], POLLIN, 0};
            if (poll(&p, 1, 200) <= 0) continue;
            char c = 0;
            if (read(fds[0], &c, 1) != 1 || c == '\n') break;
            number += c;
        }
        close(fds[0]);
        if (!number.empty()) m_display = ":" + number;
    }
    ~XServer() {
        m_server.Stop();
        if (!m_log.empty()) unlink(m_log.c_str());
    }
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;
    // The display's name (":N"), empty when the server did not start.
    const std::string& Display() const { return m_display; }
    // Whether the server still runs, and what it has said so far.
    bool Running() { return m_server.Running(); }
    std::string Log() const {
        return m_log.empty() ? std::string() : ReadBytes(m_log);
    }

private:
    ChildProcess m_server;
    std::string m_display;
    std::string m_log;
};

// Shell functions for the key scripts that wait for what the user sees:
// - `count TITLE`: how many windows titled TITLE (a regular expression) are on screen;
// - `window TITLE [head]`: the id of the window titled TITLE shown last (first), once one is on
//   screen (a look at the windows that meets one being destroyed may answer nothing: every
//   lookup of a window waits);
// - `shown TITLE [N]`: waits until N windows (1) titled TITLE are on screen;
// - `gone TITLE`: waits until none is;
// - `active TITLE`: waits until the window titled TITLE shown last has the keyboard (a box is up
//   on screen before the program gives it the keyboard);
// - `ready TITLE [N]`: both, for a window the script then types into. The server shows a window
//   before a busy program has taken it: the program gives it the keyboard once it has, and
//   counts a person's reaction time from then;
// - `menu [N]`: waits until N (1) menus are open (a menu, a submenu, a context menu: windows on
//   screen that bypass the window manager, which the program's keys reach once it has opened
//   them); `nomenu`: until none is (`popups`: their window ids); `othermenu IDS`: until a menu is
//   open and the open menus are no longer those of IDS (`popups` before: the next menu of the
//   menu bar has opened);
// - `tryshown TITLE COMMAND...`: runs the command (a step that may not take, as a double click
//   the program may see as two clicks) until a window titled TITLE is on screen, waiting a
//   quarter of the bound after each, at most three times;
// - `burst KEY...`: types the keys in one burst, every press and release in one write to the server
//   with no gap, as auto-type tools and bar-code scanners send them (xburst.py: "ctrl+s", "Delete",
//   "type:TEXT").
// Each gives up after 120 s (a machine fifteen times slower than an idle one; QZ_WAIT_SECONDS sets
// another bound), a time however long each look takes: the script says which wait gave up and
// the titles of the windows on screen then (on its error output, also from within $(...)), and
// ends with exit code 3. A script's own wait takes its bound with `e=$(due)` and gives up once
// `over $e`.
inline constexpr const char* kWindowWaits =
    "limit=${QZ_WAIT_SECONDS:-120}\n"
    "due() { echo $(( $(date +%s) + ${1:-$limit} )); }\n"
    "over() { [ \"$(date +%s)\" -ge \"$1\" ]; }\n"
    "count() { xdotool search --onlyvisible --name \"$1\" 2>/dev/null | wc -l; }\n"
    "vain() { echo \"waited in vain: $*; on screen: $(for w in $(xdotool search --onlyvisible --name . 2>/dev/null); do "
    "printf '[%s] ' \"$(xdotool getwindowname $w)\"; done)\" >&2; exit 3; }\n"
    "window() { local e w; e=$(due); while w=$(xdotool search --onlyvisible --name \"$1\" 2>/dev/null | ${2:-tail} -1); "
    "[ -z \"$w\" ]; do over $e && vain window \"$1\"; sleep 0.02; done; echo $w; }\n"
    "shown() { local e; e=$(due); while [ \"$(count \"$1\")\" -lt \"${2:-1}\" ]; do over $e && vain shown \"$@\"; sleep 0.02; done; }\n"
    "gone() { local e; e=$(due); while [ \"$(count \"$1\")\" -gt 0 ]; do over $e && vain gone \"$1\"; sleep 0.02; done; }\n"
    "active() { local e; e=$(due); while [ \"$(xdotool getwindowfocus 2>/dev/null)\" != \"$(xdotool search --onlyvisible --name \"$1\" "
    "2>/dev/null | tail -1)\" ]; do over $e && vain active \"$1\"; sleep 0.02; done; }\n"
    "ready() { shown \"$@\"; active \"$1\"; }\n"
    "popups() { for w in $(xdotool search --onlyvisible --class . 2>/dev/null); do "
    "xwininfo -id $w 2>/dev/null | grep -q 'Override Redirect State: yes' && echo $w; done; true; }\n"
    "menu() { local e; e=$(due); while [ \"$(popups | wc -l)\" -lt \"${1:-1}\" ]; do over $e && vain menu \"$@\"; sleep 0.02; done; }\n"
    "nomenu() { local e; e=$(due); while [ -n \"$(popups)\" ]; do over $e && vain nomenu; sleep 0.02; done; }\n"
    "othermenu() { local e m; e=$(due); while m=$(popups); [ -z \"$m\" ] || [ \"$(echo $m)\" = \"$(echo $1)\" ]; do "
    "over $e && vain othermenu; sleep 0.02; done; }\n"
    "tryshown() { local t n e; t=$1; shift; n=0; while :; do \"$@\"; e=$(due $((limit / 4))); "
    "while [ \"$(count \"$t\")\" -lt 1 ] && ! over $e; do sleep 0.02; done; [ \"$(count \"$t\")\" -ge 1 ] && return; "
    "n=$((n+1)); [ $n -ge 3 ] && vain shown \"$t\" after \"$*\" three times; done; }\n"
    "burst() { /usr/bin/python3 \"${QZ_SOURCE_DIR:?}/testing/platform/xburst.py\" \"$@\"; }\n";

// The key trace a program writes where QZ_KEY_TRACE names a file: what it did with each key.
// `KeyTraceFrom` notes where a row's lines start; `BurstCameAsOne` checks a row's premise from the
// stamps the server gave the keys the program got from it: empty when the first `events` presses
// and releases came each within kBurstMs of the one before (xdotool leaves 12 ms), else what came
// instead. Xvfb stamps the first key of a burst up to kFirstKeyMs before the others, which it
// stamps alike. With `clicks`, a click's press and release count as events too. A row that sends
// its keys apart (`burst --apart MS`) gives the gap it still takes for its premise (`withinMs`).
inline constexpr unsigned long kBurstMs = 2;
inline constexpr unsigned long kFirstKeyMs = 20;
inline size_t KeyTraceFrom(const std::string& file) { return ReadBytes(file).size(); }
inline std::string BurstCameAsOne(const std::string& file, size_t from, size_t events, bool clicks = false,
                                  unsigned long withinMs = kBurstMs) {
    const std::string trace = ReadBytes(file);
    std::vector<unsigned long> stamps;
    size_t at = from;
    while (at < trace.size()) {
        const size_t end = trace.find('\n', at);
        const std::string line = trace.substr(at, end == std::string::npos ? std::string::npos : end - at);
        at = end == std::string::npos ? trace.size() : end + 1;
        // The keys fresh from the server, not those the program sent itself again.
        const bool click = clicks && (line.find(" x click press ") != std::string::npos || line.find(" x click release ") != std::string::npos);
        if ((line.find(" x press ") == std::string::npos && line.find(" x release ") == std::string::npos && !click) ||
            line.find(" back to ") != std::string::npos) {
            continue;
        }
        const size_t stamp = line.find(" stamp ");
        if (stamp != std::string::npos) stamps.push_back(std::stoul(line.substr(stamp + 7)));
        if (stamps.size() == events) break;
    }
    if (stamps.size() < events) {
        return "the keys did not come as planned: " + std::to_string(stamps.size()) + " of " + std::to_string(events) +
               " key events came from the server";
    }
    for (size_t i = 1; i < stamps.size(); ++i) {
        if (stamps[i] - stamps[i - 1] > (i == 1 ? std::max(kFirstKeyMs, withinMs) : withinMs)) {
            return "the keys did not come as one burst: the server stamped key event " + std::to_string(i + 1) + " " +
                   std::to_string(stamps[i] - stamps[i - 1]) + " ms after the one before";
        }
    }
    return {};
}

// The number of presses and releases `burst KEY...` sends on the display for the keys (modifiers
// and Shift where a character needs it included); 0 when xburst.py could not tell.
inline size_t BurstEvents(const std::string& display, const std::vector<std::string>& keys) {
    const char* source = std::getenv("QZ_SOURCE_DIR");
    if (source == nullptr) return 0;
    const auto quoted = [](const std::string& text) {
        std::string out = "'";
        for (const char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
        return out + "'";
    };
    std::string command = "DISPLAY=" + display + " /usr/bin/python3 " + quoted(std::string(source) + "/testing/platform/xburst.py") + " --count";
    for (const std::string& key : keys) command += " " + quoted(key);
    const CommandOutput out = RunCommandLine(command + " 2>/dev/null");
    if (out.exitCode != 0 || out.text.empty()) return 0;
    return std::stoul(out.text);
}
// The premise of a row that sent `burst KEY...` (the keys given as to the script): every event of
// the burst came as one, checked from the trace written since `from`.
inline std::string BurstCameAsOne(const std::string& file, size_t from, const std::string& display, const std::vector<std::string>& keys) {
    const size_t events = BurstEvents(display, keys);
    if (events == 0) return "xburst.py could not count the keys of the burst";
    return BurstCameAsOne(file, from, events);
}

// Runs the action when the scope ends, however it ends (a failed assertion returns early): a row
// closes what it opened.
template <class Action>
class AtEnd {
public:
    explicit AtEnd(Action action) : action_(std::move(action)) {}
    ~AtEnd() { action_(); }
    AtEnd(const AtEnd&) = delete;
    AtEnd& operator=(const AtEnd&) = delete;

private:
    Action action_;
};

// A row whose timing is its premise (keys in one burst): `row` sends its keys, checks what the
// program did and returns the premise's finding (BurstCameAsOne: empty when the keys came as
// planned). A run whose keys did not come as planned is the test's input, not the program's
// fault: its findings are dropped, and the row (which has closed what it opened) is sent again,
// up to kBurstSends times; the test fails saying so only when the keys never came as planned.
inline constexpr int kBurstSends = 4;
template <class Row>
void UntilBurstCame(Row row) {
    for (int send = 1;; ++send) {
        ::testing::TestPartResultArray found;
        std::string premise;
        {
            const ::testing::ScopedFakeTestPartResultReporter intercept(
                ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &found);
            premise = row();
        }
        if (premise.empty()) {
            for (int i = 0; i < found.size(); ++i) {
                const ::testing::TestPartResult& r = found.GetTestPartResult(i);
                ::testing::internal::AssertHelper(r.type(), r.file_name(), r.line_number(), r.message()) = ::testing::Message();
            }
            return;
        }
        if (send < kBurstSends) {
            std::fprintf(stderr, "send %d of the burst: %s; sent again\n", send, premise.c_str());
            continue;
        }
        std::string findings;
        for (int i = 0; i < found.size(); ++i) findings += std::string("\n  ") + found.GetTestPartResult(i).summary();
        ADD_FAILURE() << "the burst never came as planned in " << kBurstSends << " sends; the last time " << premise
                      << (findings.empty() ? "" : "; what the row found then:" + findings);
        return;
    }
}

// The file names a person types into a file dialog's name box (Save As or Open): the whole path,
// at 5, 10 and 20 ms per key, into a folder that holds stx1.rsx and stx2.rsx (the name box's
// completion list opens while he types) or nothing.
struct TypedFileName {
    bool open;
    bool completionList;
    int msPerKey;
    const char* name;
};

inline constexpr TypedFileName kTypedFileNames[] = {
    {false, true, 5, "stx5k2.rsx"},   {false, true, 10, "stx10k1.rsx"},  {false, true, 20, "stx20k2.rsx"},
    {false, false, 5, "stx5k2.rsx"},  {false, false, 10, "stx10k1.rsx"}, {false, false, 20, "stx20k2.rsx"},
    {true, true, 5, "stx5k2.rsx"},    {true, true, 10, "stx10k1.rsx"},   {true, true, 20, "stx20k2.rsx"},
    {true, false, 5, "stx5k2.rsx"},   {true, false, 10, "stx10k1.rsx"},  {true, false, 20, "stx20k2.rsx"},
};

}  // namespace qz::testing
