// The station text import: the bytes as a station text file, imported into a new station in
// both layouts (0, and 2 with the "Enable DP Frame" bit) through the function the Import
// command calls. The separator is the file's first byte when it is one the program offers,
// else TAB (the import then refuses the file as the program does).
#include <cstdint>
#include <cstring>
#include <string_view>

#include "fuzz/FuzzSupport.h"
#include "model/ModulList.h"
#include "model/StationFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qzfuzz::Setup();
    const std::string path = qzfuzz::WriteFile("station.txt", std::string_view(reinterpret_cast<const char*>(data), size));
    const char offered[] = ":;,_\t";
    const char separator = size > 0 && data[0] != 0 && std::strchr(offered, data[0]) != nullptr ? char(data[0]) : '\t';
    for (int setting : {0, 1}) {
        CModulList station;
        POSITION pos = nullptr;
        station.CreateModul(8103, pos, FALSE);
        model::ImportStationText(station, nullptr, path.c_str(), separator, setting);
    }
    return 0;
}
