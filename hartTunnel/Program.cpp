/*
 * Turns the command line into one action, runs it between COM start and end, and returns the exit
 * status. Registration hands the running executable's path and the server library beside it to
 * UpdateRegistration. Serving publishes the class object and then parks the main thread in sigwait
 * until SIGTERM, SIGINT or the SIGUSR1 raised by the shutdown monitor's callback. The signal mask
 * has to be set before the monitor exists, and the monitor has to be gone before the module is
 * terminated.
 */
#include "hartTunnel/Program.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cstdio>

#include "hartTunnel/DumpTrace.h"
#include "hartTunnel/ExeModule.h"
#include "hartTunnel/HFBCommunication.h"
#include "hartTunnel/Timing.h"
#include "platform/base/Clock.h"
#include "platform/com/Activation.h"
#include "platform/com/Object.h"
#include "platform/registry/Registry.h"

namespace hart {

namespace {

bool SameText(const std::string& a, const char* b) {
    const std::string other(b);
    if (a.size() != other.size()) return false;
    // The casts are needed because tolower is undefined for negative char values other than EOF.
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(other[i])))
            return false;
    return true;
}

// readlink writes no terminator and returns the length, so the buffer is cut to that. A failure
// gives an empty path; Register then has no library path either, and writing ends with
// E_UNEXPECTED.
std::string ExecutablePath() {
    std::string path(4096, '\0');
    const ssize_t n = readlink("/proc/self/exe", path.data(), path.size() - 1);
    path.resize(n > 0 ? size_t(n) : 0);
    return path;
}

// Signals that end the run; they are taken by the main thread only (blocked everywhere, waited
// for with sigwait). SIGUSR1 is the idle end's own.
sigset_t EndSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGUSR1);
    return set;
}

int Register(ProgramAction action) {
    const std::string program = ExecutablePath();
    const size_t slash = program.find_last_of('/');
    const std::string library = slash == std::string::npos ? std::string() : program.substr(0, slash + 1) + kServerLibraryName;
    const bool unregister = action == ProgramAction::UnregServer;
    const HRESULT hr = UpdateRegistration(unregister, program, library);
    if (FAILED(hr)) {
        std::fprintf(stderr, "harttunnel: the registration could not be %s in the registry folder %s: %s\n",
                     unregister ? "removed" : "written", plat::RegistryRoots().user.c_str(),
                     plat::com::HResultText(hr).c_str());
        return 1;
    }
    return 0;
}

int Serve(plat::com::ComModule& module) {
    const sigset_t signals = EndSignals();
    // Before any thread starts, so that every thread inherits the mask.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    CExeModule& exe = TheModule();
    exe.SetComModule(&module);
    std::atomic<bool> idleEnd{false};
    int status = 0;
    {
        // The callbacks capture exe and idleEnd by reference; both are declared outside this
        // block, so they outlive the monitor, which is destroyed at the closing brace.
        CShutdownMonitor monitor(
            module, [&exe] { return exe.IsIdle(); },
            [&idleEnd] {
                // The flag is set before the signal, so the main thread sees it once woken. As
                // SIGUSR1 is blocked, one sent before sigwait is reached stays pending and is not
                // lost.
                idleEnd = true;
                kill(getpid(), SIGUSR1);
            });
        IUnknown* factory = nullptr;
        DWORD cookie = 0;
        HRESULT hr = module.GetClassObject(CLSID_HFBCommunication, IUnknown::iid, reinterpret_cast<void**>(&factory));
        if (SUCCEEDED(hr)) {
            hr = CoRegisterClassObject(CLSID_HFBCommunication, factory, CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE, &cookie);
            // The class object registration holds its own reference, so this one is given back
            // whether or not the call succeeded.
            factory->Release();
        }
        if (FAILED(hr)) {
            DumpTrace(4, nullptr, 0, "*** COM-Error: Function _tWinMain\n HRESULT=%lx: %s\n", unsigned(hr),
                      ComErrorText(hr).c_str());
            status = 1;
        } else {
            exe.Setup();
            DumpTrace(1, nullptr, 0, "HartTunnel.EXE startup succeeded! Local server running! (Build version %s \n",
                      exe.BuildText().c_str());
            int signal = 0;
            sigwait(&signals, &signal);
            CoRevokeClassObject(cookie);
            // The pause follows an idle end only; SIGTERM and SIGINT go straight on to the
            // shutdown.
            if (idleEnd) plat::g_clock.Get().Sleep(timing::kServerEndPauseMs);
        }
    }
    exe.Term();
    exe.SetComModule(nullptr);
    return status;
}

}  // namespace

// Tries the rest of the line behind every "-" or "/". For "-x -RegServer" the first rest, "x
// -RegServer", does not match, but the second, "RegServer", does; "-RegServer x" matches nowhere
// and runs the server.
ProgramAction ParseCommandLine(const std::string& commandLine) {
    for (size_t at = 0; at < commandLine.size(); ++at) {
        if (commandLine[at] != '-' && commandLine[at] != '/') continue;
        const std::string rest = commandLine.substr(at + 1);
        if (SameText(rest, "UnregServer")) return ProgramAction::UnregServer;
        if (SameText(rest, "RegServer")) return ProgramAction::RegServer;
    }
    return ProgramAction::RunServer;
}

ProgramAction ParseCommandLine(int argc, char** argv) {
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) line += ' ';
        line += argv[i];
    }
    return ParseCommandLine(line);
}

int RunProgram(int argc, char** argv, plat::com::ComModule& module) {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    const ProgramAction action = ParseCommandLine(argc, argv);
    const int status = action == ProgramAction::RunServer ? Serve(module) : Register(action);
    CoUninitialize();
    g_debugOutput.Get().Write(1, CString("**** Last Memory dump !"));
    return status;
}

}  // namespace hart
