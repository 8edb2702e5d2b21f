// harttunnel: HartTunnel's program, a local server of the HART communication class, and its
// registration (see hartTunnel/Program.h).

#include "hartTunnel/HFBCommunication.h"
#include "hartTunnel/Program.h"

namespace {
plat::com::ComModule g_module(&hart::HFBCommunicationClassEntry(), 1, &hart::HartTunnelTypeLib());
}

QZ_COM_MODULE(g_module)

int main(int argc, char** argv) { return hart::RunProgram(argc, argv, g_module); }
