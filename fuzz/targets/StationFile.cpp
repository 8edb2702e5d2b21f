// File > Open of a station file: the bytes as a station file, loaded into a station holding
// the placeholder comm unit a new station starts with, through the load function the list view
// calls (CModulList::LoadStationFile).
#include <cstdint>
#include <string_view>

#include "fuzz/FuzzSupport.h"
#include "model/ModulList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qzfuzz::Setup();
    const std::string path = qzfuzz::WriteFile("station.rsx", std::string_view(reinterpret_cast<const char*>(data), size));
    CModulList station;
    POSITION pos = nullptr;
    station.CreateModul(8103, pos, FALSE);
    station.LoadStationFile(path.c_str(), nullptr);
    return 0;
}
