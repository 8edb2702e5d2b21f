#pragma once
// IpAdminTool's start: the command line and the program's course.
//
//   ipadmintool [/l=<language>]   German for 7 or 1031, English for any other number
//   ipadmintool [/l=<language>] --screenshot FILE
//                                 writes a PNG image of the window as it shows after the start
//                                 and ends (1 when the file could not be written); a message box
//                                 meanwhile is answered at once (Cancel, or No; OK alone: OK), its
//                                 text on standard error
//   ipadmintool /Register         writes HKLM "Software\Halvern\QelZun-TCP Admin" "Path" (the
//                                 program's folder) in the per-user layer, where StationDtm looks
//   ipadmintool /Unregister       removes that value

#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace ipadmintool {

class frmTCPCtrlHost;

namespace MyStartUpModul {

// Reads the switches of the command line (case ignored): "l=" followed by a number selects the
// language through SetLanguage; a value that is not a number keeps the language and is traced.
// True when a language switch was found.
bool ParseCommandLine(frmTCPCtrlHost& form, const std::string& commandLine);

// The registry value the program registers under (key, value name).
extern const char kRegistryKey[];
extern const char kRegistryValue[];

// /Register and /Unregister: 0 when every registry write succeeded, 1 otherwise.
int Register(const std::string& folder);
int Unregister();

// Whether the arguments ask for /Register or /Unregister (no window is made then).
bool IsRegistration(const std::vector<std::string>& args);

// Whether the arguments ask for the usage text ("--help" or "-h"), which PrintUsage writes.
bool IsHelp(const std::vector<std::string>& args);
void PrintUsage(FILE* out);

// "--screenshot" and the file after it ("ipadmintool.png" when none follows) taken out of the
// arguments; nothing when they do not ask for one.
std::optional<std::string> TakeScreenshotOption(std::vector<std::string>& args);

// The program: loads the form, reads the command line, runs until the form has closed; 0.
// Its message boxes are shown to the user (the Qt box service, unless one is installed).
// whenShown, when given, runs once the form shows (a test works the form there).
int Main(std::vector<std::string> args, const std::function<void(frmTCPCtrlHost&)>& whenShown = {});

}  // namespace MyStartUpModul
}  // namespace ipadmintool
