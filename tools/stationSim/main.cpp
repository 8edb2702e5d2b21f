// stationsim: serves simulated stations on a pseudo-terminal until SIGTERM or SIGINT.
// The first line of standard output is the terminal's path, alone.
#include <signal.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/base/FileIo.h"
#include "tools/stationSim/StationSim.h"

namespace {

// Turns the command line into a Simulator filled with stations, then serves it through a PtyFront
// until a termination signal arrives. The stations come from DemoPlant or, with a description
// file, from ParseDescription; both paths end in AddStation. The trace observer and the line time
// are set before the front starts, so they hold from the first request. The exit status is 2 for
// arguments that are refused, 1 for a file or terminal that fails, and 0 after the help text or a
// signal.
void Usage(FILE* out) {
    std::fputs(
        "usage: stationsim [--address N] [--baud N] [--line-time] [--format F] [--station FILE] [--trace]\n"
        "  --address N   service-bus address of the demo plant's station (1 to 119, default 1);\n"
        "                its redundant pair answers at N + 1\n"
        "  --baud N      baud rate of the pseudo-terminal (default 9600)\n"
        "  --line-time   answer no sooner than a real line at the baud rate and format would\n"
        "  --format F    character format the line time counts: 8N1 (default), 8E1, 8O1, 8N2\n"
        "  --station F   serve the stations of a description file instead of the demo\n"
        "  --trace       write every request and answer in hexadecimal to standard error\n",
        out);
}

// The fault's numeric value is the index, so the table must keep the order of the Fault enum and
// grow with it: BadCrc is 4 and gives "bad CRC". None has an empty name, which Trace does not
// print.
const char* FaultName(stationsim::Fault fault) {
    static const char* const kNames[] = {"", "silence", "late answer", "stray byte", "bad CRC", "short frame", "wrong unit", "exception", "busy"};
    return kNames[size_t(fault)];
}

// One line per request and one per answer: "rx 05 14 ...", "tx 05 14 ..." or "tx (silence)",
// with the fault committed.
void Trace(const stationsim::Exchange& exchange) {
    std::string text = "rx";
    // Room for a space, two digits and the terminator: byte 5 becomes " 05".
    char two[4];
    for (uint8_t b : exchange.request) std::snprintf(two, sizeof two, " %02x", b), text += two;
    text += "\ntx";
    for (uint8_t b : exchange.answer) std::snprintf(two, sizeof two, " %02x", b), text += two;
    if (exchange.answer.empty()) text += " (silence)";
    if (exchange.fault != stationsim::Fault::None) text += std::string(" [") + FaultName(exchange.fault) + "]";
    std::fprintf(stderr, "%s\n", text.c_str());
}

// errno is cleared first because strtol sets it on overflow but does not reset it on success. An
// empty text leaves end at text, and "12x" stops at the x; both are refused. The value is written
// even when the result is false.
bool ParseNumber(const char* text, long min, long max, long& value) {
    char* end = nullptr;
    errno = 0;
    value = std::strtol(text, &end, 10);
    return errno == 0 && end != text && *end == '\0' && value >= min && value <= max;
}

}  // namespace

int main(int argc, char** argv) {
    long address = 1, baud = 9600;
    std::string description;
    bool addressGiven = false, trace = false, lineTime = false;
    stationsim::CharFormat format;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // An option whose value is missing or refused matches no branch and falls to the last one,
        // so the message names the option and not the value.
        const bool hasValue = i + 1 < argc;
        if (arg == "--help" || arg == "-h") {
            Usage(stdout);
            return 0;
        } else if (arg == "--address" && hasValue && ParseNumber(argv[i + 1], 1, 119, address)) {
            // Remembered apart from the number, so that even an explicit "--address 1" conflicts
            // with --station.
            addressGiven = true;
            ++i;
        } else if (arg == "--baud" && hasValue && ParseNumber(argv[i + 1], 1, 1000000, baud)) {
            ++i;
        } else if (arg == "--line-time") {
            lineTime = true;
        } else if (arg == "--format" && hasValue && stationsim::ParseCharFormat(argv[i + 1])) {
            format = *stationsim::ParseCharFormat(argv[++i]);
        } else if (arg == "--trace") {
            trace = true;
        } else if (arg == "--station" && hasValue) {
            description = argv[++i];
        } else {
            std::fprintf(stderr, "stationsim: bad argument \"%s\"\n", arg.c_str());
            Usage(stderr);
            return 2;
        }
    }

    stationsim::Simulator sim;
    if (description.empty()) {
        for (const stationsim::StationSpec& st : stationsim::Simulator::DemoPlant(uint8_t(address))) sim.AddStation(st);
    } else {
        // Checked after the whole command line, so the order of the two options does not matter,
        // and before the file is read.
        if (addressGiven) {
            std::fputs("stationsim: --address applies to the demo plant only\n", stderr);
            return 2;
        }
        // No regular file (a named pipe is never waited for) or a huge one is refused.
        std::string text;
        if (!plat::ReadWholeFile(description, text)) {
            std::fprintf(stderr, "stationsim: cannot read %s: %s\n", description.c_str(), plat::ReadFailureText(errno).c_str());
            return 1;
        }
        std::string error;
        const auto stations = stationsim::ParseDescription(text, error);
        if (!stations) {
            // "file:line: why" for an error of a line, "file: why" for one of the whole file.
            const bool ofALine = !error.empty() && std::isdigit(static_cast<unsigned char>(error[0]));
            std::fprintf(stderr, "stationsim: %s:%s%s\n", description.c_str(), ofALine ? "" : " ", error.c_str());
            return 1;
        }
        for (const stationsim::StationSpec& st : *stations) {
            // Slots that are valid one by one can still collide here: a module of width 2 on slot
            // 2 also takes slot 3.
            if (!sim.AddStation(st)) {
                std::fprintf(stderr, "stationsim: %s: station %u does not fit (slots overlap or are out of range)\n", description.c_str(), unsigned(st.address));
                return 1;
            }
        }
    }

    if (trace) sim.SetObserver(Trace);

    // The signals are taken by sigwait below; the serving thread inherits the blocked mask.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    // sigwait needs the signals blocked: one that arrives before the wait stays pending and is
    // taken there, instead of ending the process at once.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    stationsim::PtyFront front(sim, unsigned(baud));
    front.SetLineTime(lineTime, format);
    if (!front.Start()) {
        std::fprintf(stderr, "stationsim: cannot open a pseudo-terminal at %ld baud\n", baud);
        return 1;
    }
    std::printf("%s\n", front.Path().c_str());
    // Standard output on a pipe is buffered in full, so without the flush a parent process would
    // wait for the path while this one sits in sigwait.
    std::fflush(stdout);

    int received = 0;
    sigwait(&signals, &received);
    front.Stop();
    return 0;
}
