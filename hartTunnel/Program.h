#pragma once
// The harttunnel program: its command line and its run as a local server.
//
// "RegServer" and "UnregServer" behind "-" or "/" (any letter case; the whole rest of the
// command line is compared, so nothing may follow) write or remove HartTunnel's registration
// and end with 0 when every step succeeded, else 1. Anything else runs the server: the class
// object of HFBCommunication is registered for multiple use, and the run ends 5000 ms after the
// last object and lock are gone (counted from the start too), or at SIGTERM or SIGINT, with 0;
// a class object that cannot be registered ends it with 1. At its end every target is
// disconnected and its threads joined. Every run, registration too, ends by writing
// "**** Last Memory dump !" to the debugger output.

#include <string>

namespace plat::com {
class ComModule;
}

namespace hart {

enum class ProgramAction { RunServer, RegServer, UnregServer };

// The action of a command line (the arguments after the program's name, joined by blanks).
ProgramAction ParseCommandLine(const std::string& commandLine);
ProgramAction ParseCommandLine(int argc, char** argv);

// The whole run of the program with the module of its binary; the exit status.
int RunProgram(int argc, char** argv, plat::com::ComModule& module);

}  // namespace hart
