// libScanTexts.so, the in-process server of the scan texts: its class entry and the four
// exports of the library.
#include "platform/com/Object.h"
#include "scanTexts/ClsResource.h"

namespace {

const plat::com::ClassEntry kEntries[] = {
    {&scantexts::TypeLib().classes[0], "MirexIOScanRes.clsResource", nullptr, "Apartment",
     &scantexts::CreateClsResource},
};

plat::com::ComModule g_module(kEntries, std::size(kEntries), &scantexts::TypeLib());

}  // namespace

QZ_COM_MODULE(g_module)
QZ_COM_SERVER_EXPORTS(g_module)
