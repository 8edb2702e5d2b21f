// StationDtm: the configuration, commissioning and diagnosis program of the remote I/O
// stations, stand-alone or as the FDT frame's device type manager (see app/App.h).

#include <cstdio>
#include <string>
#include <vector>

#include "app/App.h"
#include "app/CommandLine.h"
#include "app/MasterLoginSetup.h"
#include "platform/ui/Display.h"
#include "ui/ProgramWiring.h"

namespace {

// What the user is told when no window can be shown, and how to get a display.
void SayNoDisplay(const plat::DisplayProbe& display) {
    std::fprintf(stderr, "StationDtm: no display: %s\n", plat::NoDisplayReason(display).c_str());
    std::fputs(display.kind == plat::DisplayProbe::kNotThere
                   ? "Start it where that display runs, or offscreen (QT_QPA_PLATFORM=offscreen).\n"
               : display.kind == plat::DisplayProbe::kNoPlatform
                   ? "Name one of those, or none for the desktop's own, or start it offscreen (QT_QPA_PLATFORM=offscreen).\n"
               : display.kind == plat::DisplayProbe::kCannotStart
                   ? "Name another, or none for the desktop's own, or start it offscreen (QT_QPA_PLATFORM=offscreen).\n"
               : display.kind == plat::DisplayProbe::kUnserved
                   ? "Start it on a display that Qt has a plugin for, or offscreen (QT_QPA_PLATFORM=offscreen).\n"
                   : "Start it on a desktop or through ssh -X, or with ./run, which runs it offscreen "
                     "(QT_QPA_PLATFORM=offscreen) when there is no display.\n",
               stderr);
}

}  // namespace

int main(int argc, char** argv) {
    CDtmCommandLineInfo arguments;
    arguments.ParseArguments(argc, argv);
    if (arguments.m_bHelp) {
        app::PrintUsage(stdout);
        return 0;
    }
    // A start by COM shows no window until the frame asks for one: there is nothing to take a
    // picture of, and the server would wait for its frame for ever.
    if (arguments.m_bScreenshot && arguments.IsComStart()) {
        std::fputs("StationDtm: --screenshot cannot be combined with -Embedding or /Automation: a start by COM "
                   "shows no window to take a picture of.\n",
                   stderr);
        return 1;
    }
    // The installation's step runs on the terminal, without a window.
    if (const std::optional<int> code = app::RunInstallStep(arguments)) return *code;
    if (arguments.m_bRegister || arguments.m_bUnregister) {
        // The registration opens no window: it needs no display, and a display named but not
        // there (DISPLAY=:77 with no server) must not end it.
        plat::RunOffscreen(argc, argv);
    } else if (const plat::DisplayProbe display = plat::ProbeDisplay(std::vector<std::string>(argv + 1, argv + argc));
               display.kind != plat::DisplayProbe::kThere && display.kind != plat::DisplayProbe::kUnseen) {
        // None named, one named that does not answer, one that answers without Qt's plugin for
        // it, a platform Qt has no plugin for or one that cannot start here (Qt would abort
        // there). A platform chosen that shows no window (./run's offscreen without a
        // display, a frame's tests) runs as chosen.
        if (arguments.m_bScreenshot) {
            // No window a person needs: the screenshot runs offscreen.
            plat::RunOffscreen(argc, argv);
        } else {
            SayNoDisplay(display);
            return 1;
        }
    }
    CQelRemoteDTMApp theApp;
    ui::ProgramSetup setup;
    return AfxWinMain(argc, argv);
}
