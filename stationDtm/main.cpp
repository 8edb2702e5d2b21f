// StationDtm: the configuration, commissioning and diagnosis program of the remote I/O
// stations, stand-alone or as the FDT frame's device type manager (see app/App.h).

#include "app/App.h"
#include "ui/ProgramWiring.h"

int main(int argc, char** argv) {
    CQelRemoteDTMApp theApp;
    ui::ProgramSetup setup;
    return AfxWinMain(argc, argv);
}
