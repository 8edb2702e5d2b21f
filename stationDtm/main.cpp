// StationDtm: the configuration, commissioning and diagnosis program of the remote I/O
// stations, stand-alone or as the FDT frame's device type manager (see app/App.h).

#include "app/App.h"
#include "app/CommandLine.h"
#include "app/MasterLoginSetup.h"
#include "ui/ProgramWiring.h"

int main(int argc, char** argv) {
    CDtmCommandLineInfo arguments;
    arguments.ParseArguments(argc, argv);
    if (arguments.m_bHelp) {
        app::PrintUsage(stdout);
        return 0;
    }
    // The installation's step runs on the terminal, without a window.
    if (const std::optional<int> code = app::RunInstallStep(arguments)) return *code;
    CQelRemoteDTMApp theApp;
    ui::ProgramSetup setup;
    return AfxWinMain(argc, argv);
}
