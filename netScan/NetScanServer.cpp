// libNetScan.so, the in-process server of the scanner object: its class entry and the four
// exports of the library.
#include "netScan/CoboxScan.h"
#include "platform/com/Object.h"

namespace {

const plat::com::ClassEntry kEntries[] = {
    {&netscan::TypeLib().classes[0], "NetScan.CoboxScan.1", "NetScan.CoboxScan", "Apartment", &netscan::CreateCoboxScan},
};

plat::com::ComModule g_module(kEntries, std::size(kEntries), &netscan::TypeLib());

}  // namespace

QZ_COM_MODULE(g_module)
QZ_COM_SERVER_EXPORTS(g_module)
