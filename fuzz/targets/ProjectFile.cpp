// File > Load Project: the bytes as a project file, read through the function the list view
// calls (CStationList::ReadProjectFile), which answers the station files it names.
#include <cstdint>
#include <string_view>

#include "fuzz/FuzzSupport.h"
#include "model/Station.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qzfuzz::Setup();
    const std::string path = qzfuzz::WriteFile("plant.prj", std::string_view(reinterpret_cast<const char*>(data), size));
    CStationList project;
    CStringArray files;
    CStringArray refused;
    project.ReadProjectFile(path.c_str(), files, &refused);
    return 0;
}
