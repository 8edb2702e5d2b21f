#pragma once
// What start-up and exit of the application object hand to parts of the program that live
// elsewhere: the COM server of the DTM object (its registration and class objects) and the
// serial transport of the service bus. The part that wires them installs a ShellServices in
// app::g_shellServices; an empty function makes its step do nothing, except where the run asked
// for just that step (see below).
//
// Start-up (CQelRemoteDTMApp::InitInstance):
//   Every run: the program's folder is programDir, else the executable's.
//   COM start and stand-alone start: the FDT value classes must be there (FdtModelMissingText).
//   COM start (embedding or automation flag): a new empty FdtContext becomes the frame context,
//     registerClassObjects runs, no window is made. Without registerClassObjects the run says
//     kComStartUnavailable and ends with exit code 1.
//   Stand-alone and registration runs: updateRegistration(unregister) runs; a registration run
//     ends there (exit code 1 when it failed, or kRegistrationUnavailable without it). Stand-alone, after the main window, the start-up dialog and the login:
//     initComm.
//   Both: the COM parameter block read from the settings goes to setComParameters.
// Exit (ExitInstance): revokeClassObjects when the server module was initialised.

#include <functional>
#include <string>

#include "comm/ComParam.h"
#include "platform/base/Seam.h"
#include "platform/com/ComTypes.h"

namespace app {

struct ShellServices {
    // Registers the program's COM classes (FALSE) or removes them (TRUE).
    std::function<HRESULT(BOOL unregister)> updateRegistration;
    // Makes the class objects available to the frame: one process per DTM object.
    std::function<HRESULT()> registerClassObjects;
    std::function<void()> revokeClassObjects;
    // Told the COM parameter block and its response time in ms, after the application's own
    // serial port took them.
    std::function<void(const CComParamBlock& block, int responseTimeMs)> setComParameters;
    // Re-initialises the serial port with the current parameters (empty: the application's
    // own port, CQelRemoteDTMApp::InitComm).
    std::function<void()> initComm;
    // The program's folder, where its files are looked for (GSD files, manuals, the printout's
    // logo), with a trailing '/'. Empty: the folder of the running executable. In a frame's
    // process that is the frame's own: the DTM's module library names its folder here.
    std::string programDir;
};

// The program's services: the part that wires them installs its set; without one every
// function is empty.
extern plat::Seam<ShellServices> g_shellServices;

// What a run says (on stderr and in a message box) when the work its command line asks for is
// not part of this build; it then ends with exit code 1.
inline constexpr const char* kRegistrationUnavailable =
    "Registration of the COM classes is not available on this build: nothing was registered or removed.";
inline constexpr const char* kComStartUnavailable =
    "The start as COM server (-Embedding, /Automation) is not available on this build.";

// What a run says (on stderr and in a message box) when an FDT value class that the program
// creates from its start cannot be created, as when FdtModel is not registered for this user (a
// new user's registry, a build moved elsewhere): the class, the HRESULT and the command that
// registers FdtModel (regsvr and libFdtModel.so of the build the program folder belongs to,
// when they are there). The run then ends with exit code 1.
std::string FdtModelMissingText(const char* className, HRESULT hr, const std::string& programDir);

// Start-up's trace line when creating the document, frame and views failed.
inline constexpr const char* kTraceShellCommandFailed = "CQelRemoteDTM::InitInstance ProcessShellCommand fehlgeschlagen!\r\n";

}  // namespace app
