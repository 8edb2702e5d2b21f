// File > Open Module: the bytes as a module file, opened on a module of every type code whose
// kind the file holds, as the list view's command does (CheckModulFile, then the module's
// LoadCommonFromStationFile of the kind's section).
#include <cstdint>
#include <string_view>

#include "fuzz/FuzzSupport.h"
#include "model/MirexFileKinds.h"
#include "model/Modul.h"
#include "model/ModulList.h"
#include "model/StationFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qzfuzz::Setup();
    const std::string path = qzfuzz::WriteFile("modul.mxx", std::string_view(reinterpret_cast<const char*>(data), size));
    model::ScopedProfileFile scoped(path.c_str());
    if (!scoped.File().LoadFile()) return 0;
    for (int code : qzfuzz::ModulCodes()) {
        if (!model::IsModulFileOfKind(scoped.File(), code)) continue;
        CModulList station;
        POSITION pos = nullptr;
        station.CreateModul(8103, pos, FALSE);
        CModul* modul = station.CreateModul(code, pos, FALSE);
        if (modul == nullptr || !model::CheckModulFile(scoped.File(), modul->GetTyp(), nullptr)) continue;
        const WORD slot = modul->GetSlot();
        modul->LoadCommonFromStationFile(model::GetModulFileInfo(modul->GetTyp()).m_strSection, 0);
        modul->SetSlot(slot);
        modul->ClearModified();
        station.SortBySlot();
    }
    return 0;
}
