// StationDtm: the configuration, commissioning and diagnosis program of the remote I/O
// stations, stand-alone or as the FDT frame's device type manager (see app/App.h).

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "app/App.h"
#include "app/CommandLine.h"
#include "app/MasterLoginSetup.h"
#include "ui/ProgramWiring.h"

namespace {

bool IsSet(const char* variable) {
    const char* value = std::getenv(variable);
    return value != nullptr && *value != '\0';
}

// Whether Qt has a screen to open windows on: a platform of its own chosen (offscreen, ...), or
// an X or Wayland display named.
bool HasDisplay() {
    const char* chosen = std::getenv("QT_QPA_PLATFORM");
    const std::string_view platform = chosen != nullptr ? chosen : "";
    if (!platform.empty() && !platform.starts_with("xcb") && !platform.starts_with("wayland")) return true;
    return IsSet("DISPLAY") || IsSet("WAYLAND_DISPLAY");
}

}  // namespace

int main(int argc, char** argv) {
    CDtmCommandLineInfo arguments;
    arguments.ParseArguments(argc, argv);
    if (arguments.m_bHelp) {
        app::PrintUsage(stdout);
        return 0;
    }
    // The installation's step runs on the terminal, without a window.
    if (const std::optional<int> code = app::RunInstallStep(arguments)) return *code;
    if (arguments.m_bRegister || arguments.m_bUnregister) {
        // The registration opens no window: it needs no display, and a display named but not
        // there (DISPLAY=:77 with no server) must not end it.
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    } else if (!HasDisplay()) {
        if (arguments.m_bScreenshot) {
            // No window a person needs: the screenshot runs offscreen.
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
        } else {
            std::fputs("StationDtm: no display: DISPLAY and WAYLAND_DISPLAY are not set (or empty).\n"
                       "Start it on a desktop or through ssh -X, or with ./run, which runs it offscreen "
                       "(QT_QPA_PLATFORM=offscreen) when there is no display.\n",
                       stderr);
            return 1;
        }
    }
    CQelRemoteDTMApp theApp;
    ui::ProgramSetup setup;
    return AfxWinMain(argc, argv);
}
