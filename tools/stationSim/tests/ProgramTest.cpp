// The program `stationsim`: its first line is the terminal's path, pymodbus (an implementation we
// did not write) reads and writes records through it, and it ends cleanly on SIGTERM and SIGINT.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "testing/platform/SourceDir.h"
#include "tools/stationSim/StationSim.h"
#include "tools/stationSim/tests/PtyClient.h"
#include "tools/stationSim/tests/SimTestSupport.h"

// Runs the built program as a child process and talks to it the way a user would: by arguments,
// output, exit status and the terminal it opens. Child starts a process with its output on a pipe.
// The serving tests read the first line to learn the terminal's path, open it with PtyClient or
// hand it to a pymodbus script, and end the program with a signal whose exit status they check.
// That first line must be read before a client can connect. The last test lets the program end by
// itself and checks message and status.
extern char** environ;

namespace stationsim {
namespace {

// A child process with its standard output (and error) on a pipe.
class Child {
public:
    explicit Child(const std::vector<std::string>& args) {
        int out[2];
        // Close-on-exec keeps the pipe's own descriptors out of the children; the copies made by
        // dup2 as 1 and 2 stay open. If another child held a write end, the end of output would
        // not be seen when this one exits.
        if (::pipe2(out, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_adddup2(&actions, out[1], 2);
        std::vector<char*> argv;
        // The pointers lead into the strings of args, which outlive the spawn call. posix_spawn
        // does not change them, so the cast is sound.
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        if (posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        m_out = out[0];
    }
    // Cleans up when a test stops early: the child is killed and reaped. After Wait has reaped it,
    // m_pid is -1 and no signal goes to a process id that may be in use again.
    ~Child() {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        if (m_out >= 0) ::close(m_out);
    }

    bool Started() const { return m_pid > 0; }

    // The next line of output (without its end), or what came until the output ended.
    std::string Line() {
        std::string line;
        char c;
        while (true) {
            pollfd p{m_out, POLLIN, 0};
            // Reads byte by byte so that nothing after the line end is taken from the next call.
            // The 20 seconds hold for each byte; a time-out, an error or the end of output returns
            // what has come so far.
            if (::poll(&p, 1, 20000) <= 0 || ::read(m_out, &c, 1) != 1 || c == '\n') break;
            line += c;
        }
        return line;
    }

    // Line gives an empty string at the end of output, so an empty line in the middle would also
    // stop the loop.
    std::string Rest() {
        std::string text;
        for (std::string line = Line(); !line.empty(); line = Line()) text += line + "\n";
        return text;
    }

    // Waits for the end; the exit status, or 128 + the signal that ended it.
    int Wait() {
        int status = 0;
        if (::waitpid(m_pid, &status, 0) != m_pid) return -1;
        m_pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    int Signal(int sig) {
        ::kill(m_pid, sig);
        return Wait();
    }

private:
    pid_t m_pid = -1;
    int m_out = -1;
};

const std::string kProgram = qz::testing::BinaryPath("tools/stationSim/stationsim");

TEST(Program, PrintsItsPathAloneAndServesPymodbus) {
    Child sim({kProgram, "--address", "7", "--baud", "19200"});
    ASSERT_TRUE(sim.Started());
    const std::string path = sim.Line();
    ASSERT_EQ(path.rfind("/dev/pts/", 0), 0u) << "first line: " << path;
    ASSERT_EQ(path.find(' '), std::string::npos);

    // 128 hexadecimal digits are 64 bytes, one full data section, read back below as 32 words.
    const std::string section(128, 'c');
    Child peer({"/usr/bin/python3", qz::testing::SourcePath("tools/stationSim/tests/pymodbus_peer.py"), path, "19200", "7",
                "r:1:0:2", "r:101:1:6", "w:2:1:" + section, "r:2:1:32", "r:1:9:1", "r:102:0:1", "w:131:1:0005", "w:0:49:0022", "r:0:48:2", "r:0:48:2"});
    ASSERT_TRUE(peer.Started());
    // One line per operation, in the order given. The first starts with 01 00, the slot and index
    // a section carries in its first two bytes. The last two read the error record twice: 8000 in
    // its second word, then zeros.
    EXPECT_EQ(peer.Rest(),
              "01004c53\n"
              "111112121313181800002121\n"
              "ok\n" +
                  section +
                  "\n"
                  "exception 2\n"
                  "8000\n"
                  "ok\n"
                  "ok\n"
                  "00008000\n"
                  "00000000\n");
    EXPECT_EQ(peer.Wait(), 0);
    EXPECT_EQ(sim.Signal(SIGTERM), 0);
}

TEST(Program, EndsCleanlyOnSigtermAndSigint) {
    for (int sig : {SIGTERM, SIGINT}) {
        Child sim({kProgram});
        ASSERT_TRUE(sim.Started());
        const std::string path = sim.Line();
        test::PtyClient client(path);
        ASSERT_TRUE(client.IsOpen()) << path;
        ASSERT_TRUE(client.Send(test::ReadRequest(1, 1, 0, 1)));
        // One word in an answer to function 20 makes 9 bytes: address, function, two lengths,
        // reference type, two data bytes and two CRC bytes.
        EXPECT_EQ(client.Receive(9).size(), 9u) << "the demo station answers at address 1";
        EXPECT_EQ(sim.Signal(sig), 0) << sig;
    }
}

TEST(Program, ServesTheStationsOfADescriptionFile) {
    const std::string file = ::testing::TempDir() + "/stations.txt";
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the child opens it.
    std::ofstream(file) << "station 4 zun firmware 5.40\nmodule 3 1201 sections 3\nstation 9 redundant\n";
    Child sim({kProgram, "--station", file});
    ASSERT_TRUE(sim.Started());
    test::PtyClient client(sim.Line());
    ASSERT_TRUE(client.IsOpen());
    ASSERT_TRUE(client.Send(test::ReadRequest(4, 101, 3, 1)));
    EXPECT_EQ(test::Hex(client.Receive(9)), test::Hex(test::ReadAnswer(4, {0x11, 0x11})));
    // 0x89 is station 9 with bit 7 set, its redundant unit.
    ASSERT_TRUE(client.Send(test::ReadRequest(0x89, 141, 0, 1)));
    EXPECT_EQ(test::Hex(client.Receive(9)), test::Hex(test::ReadAnswer(0x89, {0x00, 0x00}))) << "the passive unit of station 9";
    EXPECT_EQ(sim.Signal(SIGTERM), 0);
}

TEST(Program, TracesRequestsAndAnswersInHex) {
    Child sim({kProgram, "--address", "2", "--trace"});
    ASSERT_TRUE(sim.Started());
    test::PtyClient client(sim.Line());
    ASSERT_TRUE(client.IsOpen());
    const Bytes request = test::ReadRequest(2, 1, 0, 1);
    ASSERT_TRUE(client.Send(request));
    const Bytes answer = client.Receive(9);
    // The trace goes to standard error, which Child puts on the same pipe as the path. The cut
    // keeps two digits per byte and the spaces between them: 9 bytes give 9 * 3 - 1 = 26
    // characters.
    EXPECT_EQ(sim.Line(), "rx " + test::Hex(request).substr(0, request.size() * 3 - 1));
    EXPECT_EQ(sim.Line(), "tx " + test::Hex(answer).substr(0, answer.size() * 3 - 1));
    ASSERT_TRUE(client.Send(test::ReadRequest(2, kFaultSlotBase, 0, 1)));
    EXPECT_EQ(sim.Line().substr(0, 3), "rx ");
    // The first "(silence)" stands for the empty answer, the bracket names the fault that slot 240
    // always commits.
    EXPECT_EQ(sim.Line(), "tx (silence) [silence]");
    EXPECT_EQ(sim.Signal(SIGTERM), 0);
}

TEST(Program, RefusesBadArgumentsAndFiles) {
    const std::string file = ::testing::TempDir() + "/bad-stations.txt";
    std::ofstream(file) << "station 4\nmodule 0 1101\n";
    const std::string empty = ::testing::TempDir() + "/empty-stations.txt";
    std::ofstream(empty) << "# nothing here\n";
    // A named pipe nobody writes to is refused at once, not waited for.
    const std::string pipe = ::testing::TempDir() + "/stations-pipe";
    ::unlink(pipe.c_str());
    // The path was unlinked first because mkfifo fails on one that exists, such as a pipe left by
    // an earlier run.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const struct {
        std::vector<std::string> args;
        int status;
        std::string message;
    } cases[] = {
        {{kProgram, "--baud"}, 2, "bad argument \"--baud\""},
        {{kProgram, "--address", "120"}, 2, "bad argument \"--address\""},
        {{kProgram, "--baud", "1234"}, 1, "cannot open a pseudo-terminal at 1234 baud"},
        {{kProgram, "--format", "8E2"}, 2, "bad argument \"--format\""},
        {{kProgram, "--station", file}, 1, ":2: module slot 1 to 48 and type code expected"},
        {{kProgram, "--station", empty}, 1, "empty-stations.txt: no station"},
        {{kProgram, "--station", file + ".missing"}, 1, "cannot read " + file + ".missing: No such file or directory"},
        {{kProgram, "--station", pipe}, 1, "cannot read " + pipe + ": not a regular file (a pipe, socket or device)"},
        {{kProgram, "--station", "/dev/zero"}, 1, "cannot read /dev/zero: not a regular file (a pipe, socket or device)"},
        {{kProgram, "--station", file, "--address", "3"}, 2, "--address applies to the demo plant only"},
    };
    for (const auto& c : cases) {
        Child sim(c.args);
        ASSERT_TRUE(sim.Started());
        // The output is read to its end before Wait, so the child cannot hang on a full pipe while
        // the test waits for its exit.
        const std::string output = sim.Rest();
        EXPECT_NE(output.find(c.message), std::string::npos) << output;
        EXPECT_EQ(sim.Wait(), c.status) << c.args[1];
    }
}

}  // namespace
}  // namespace stationsim
