// StationDtm: the configuration, commissioning and diagnosis program of the remote I/O
// stations, stand-alone or as the FDT frame's device type manager (see app/App.h).

#include "app/App.h"
#include "app/DtmRegistration.h"
#include "ui/ProgramWiring.h"

int main(int argc, char** argv) {
    CQelRemoteDTMApp theApp;
    ui::WireProgram();
    // Registration runs and the COM start serve the DTM object.
    app::ShellServices services = app::DtmShellServices();
    plat::ScopedInstall<app::ShellServices> install(app::g_shellServices, services);
    return AfxWinMain(argc, argv);
}
