// fuzz_seeds SEEDS_FOLDER: writes the seeds of the module families that have none yet, as the
// program itself makes the bytes: per family a station with a module of each of its codes,
// saved as a station file (station_file) and exported as station text in both layouts
// (station_text), and for one code of the family its encoded data sections (sections) and a
// store-read input (store_read: the changes of the seed of code 2001 on that code). A family
// counts as seeded when a code of it has a store-read seed; files that exist stay as they are.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "model/Modul.h"
#include "model/ModulList.h"
#include "model/ModulTypes.h"
#include "model/StationFile.h"
#include "platform/com/OleAuto.h"

namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void Write(const fs::path& path, const std::string& bytes) {
    if (fs::exists(path)) return;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    std::printf("%s\n", path.c_str());
}

// The encoded sections of a module of the code, each as a sections input: code, section, way 1
// (the service bus), the bytes.
void WriteSections(const fs::path& folder, int code) {
    CModulList station;
    POSITION pos = nullptr;
    CModul* modul = station.CreateModul(code, pos, FALSE);
    if (modul == nullptr) return;
    modul->SetSlot(3);
    const std::string head{char(code >> 8), char(code & 0xFF)};
    for (int s = 0; s < modul->GetSectionCount(); ++s) {
        SAFEARRAY* encoded = modul->EncodeDataSection(s);
        if (encoded == nullptr) continue;
        std::string bytes = head + char(s) + char(1);
        void* raw = nullptr;
        if (SUCCEEDED(SafeArrayAccessData(encoded, &raw))) {
            bytes.append(static_cast<const char*>(raw), plat::com::SafeArrayCount(encoded) * SafeArrayGetElemsize(encoded));
            SafeArrayUnaccessData(encoded);
        }
        SafeArrayDestroy(encoded);
        Write(folder / (std::to_string(code) + "-" + std::to_string(s)), bytes);
    }
}

// A station of the comm unit and one module of each code, saved and exported.
void WriteStation(const fs::path& seeds, const std::vector<int>& codes) {
    const std::string name = "family-" + std::to_string(codes.front());
    CModulList station;
    POSITION pos = nullptr;
    station.CreateModul(8105, pos, FALSE);
    int slot = 1;
    for (const int code : codes) {
        if (CModul* modul = station.CreateModul(code, pos, FALSE)) modul->SetSlot(slot++);
    }
    const std::string folder = qzfuzz::Folder();
    station.SaveStationFile((folder + "/station.rsx").c_str());
    model::ExportStationText(station, (folder + "/layout0.txt").c_str(), ',', 0);
    model::ExportStationText(station, (folder + "/layout2.txt").c_str(), ';', 2);
    Write(seeds / "station_file" / (name + ".rsx"), Read(folder + "/station.rsx"));
    Write(seeds / "station_text" / (name + "-layout0.txt"), Read(folder + "/layout0.txt"));
    Write(seeds / "station_text" / (name + "-layout2.txt"), Read(folder + "/layout2.txt"));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds SEEDS_FOLDER\n");
        return 2;
    }
    const fs::path seeds = argv[1];
    qzfuzz::Setup();
    // The store-read changes of an existing seed, put on each new code.
    const std::string storeChanges = Read(seeds / "store_read" / "2001").substr(2);
    std::set<model::ModulClass> seeded;
    for (const auto& entry : fs::directory_iterator(seeds / "store_read")) {
        if (const auto* type = model::FindModulType(std::stoi(entry.path().filename().string()))) seeded.insert(type->cls);
    }
    std::map<model::ModulClass, std::vector<int>> families;
    for (const int code : qzfuzz::ModulCodes()) {
        const auto* type = model::FindModulType(code);
        if (type->cls == model::ModulClass::CommUnit) continue;
        families[type->cls].push_back(code);
        if (!seeded.insert(type->cls).second) continue;
        Write(seeds / "store_read" / std::to_string(code), std::string{char(code >> 8), char(code & 0xFF)} + storeChanges);
        WriteSections(seeds / "sections", code);
    }
    for (const auto& [cls, codes] : families) {
        if (!fs::exists(seeds / "station_file" / ("family-" + std::to_string(codes.front()) + ".rsx")))
            WriteStation(seeds, codes);
    }
    return 0;
}
