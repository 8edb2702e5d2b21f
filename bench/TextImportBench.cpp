// Imports a station text file grown large by lines a reader passes over: a good export of a
// station (a comm unit and one module of each family), followed by empty lines, or by lines of
// empty fields, up to the size asked for. For each kind of filler it prints the file's bytes,
// the time of the import with the CPU time it took and the modules the station got; last the
// ratio of the time per megabyte at the largest size to that at the smallest, the worse of the
// two fillers (1 when the time grows in proportion to the file).
//
//   textImportBench [--mb N,N,...]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "model/ModFile.h"
#include "model/Modul.h"
#include "model/ModulList.h"
#include "model/StationFile.h"
#include "modules/Registration.h"

namespace {

constexpr int kTextImportCodes[] = {1101, 2101, 3102, 4101, 5101, 6101};

void BuildTextImportStation(CModulList& station) {
    POSITION pos = nullptr;
    station.CreateModul(8105, pos, FALSE);
    int slot = 1;
    for (const int code : kTextImportCodes) {
        CModul* modul = station.CreateModul(code, pos, FALSE);
        if (modul == nullptr) {
            std::fprintf(stderr, "textImportBench: module %d cannot be built\n", code);
            std::exit(1);
        }
        modul->SetSlot(slot);
        slot += modul->GetWidth();
    }
}

std::vector<int> ParseTextImportSizes(const char* text) {
    std::vector<int> sizes;
    for (const char* p = text; *p != '\0';) {
        char* end = nullptr;
        const long n = std::strtol(p, &end, 10);
        if (end == p || n < 1 || n > 60) return {};
        sizes.push_back(int(n));
        if (*end != ',' && *end != '\0') return {};
        p = *end == ',' ? end + 1 : end;
    }
    return sizes;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<int> sizes{5, 50};
    if (argc == 3 && std::strcmp(argv[1], "--mb") == 0) {
        sizes = ParseTextImportSizes(argv[2]);
    } else if (argc != 1) {
        sizes.clear();
    }
    if (sizes.empty()) {
        std::fprintf(stderr, "usage: textImportBench [--mb N,N,... (1 to 60 each)]\n");
        return 2;
    }
    std::string registryDir;
    if (!bench::RegisterFdtModel(QZ_FDTMODEL_PATH, registryDir)) {
        std::fprintf(stderr, "textImportBench: FdtModel could not be registered\n");
        return 1;
    }
    int status = 0;
    {
        modules::ScopedModulFamilies families;
        CModulList station;
        BuildTextImportStation(station);
        const std::string exportPath = registryDir + "/export.txt";
        model::ExportStationText(station, exportPath.c_str(), ';', 0);
        std::ifstream in(exportPath, std::ios::binary);
        const std::string exported((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::printf("text import: a station of %d modules, separator ';'\n", int(station.GetCount()));
        double ratio = 0;
        for (const char* filler : {"\r\n", ";;;;;;\r\n"}) {
            double firstPerMb = 0;
            for (size_t k = 0; k < sizes.size() && status == 0; ++k) {
                const size_t bytes = size_t(sizes[k]) << 20;
                std::string text = exported;
                text.reserve(bytes + 16);
                while (text.size() < bytes) text += filler;
                const std::string path = registryDir + "/large.txt";
                std::ofstream(path, std::ios::binary).write(text.data(), std::streamsize(text.size()));

                CModulList target;
                POSITION pos = nullptr;
                target.CreateModul(8105, pos, FALSE);
                const auto start = std::chrono::steady_clock::now();
                const double cpuStart = bench::ProcessCpuSeconds();
                const HRESULT hr = model::ImportStationText(target, nullptr, path.c_str(), ';', 0);
                const double seconds = bench::SecondsSince(start);
                const double cpu = bench::ProcessCpuSeconds() - cpuStart;
                if (hr != S_OK || target.GetCount() != station.GetCount()) {
                    std::fprintf(stderr, "textImportBench: the import of %zu bytes failed\n", text.size());
                    status = 1;
                    break;
                }
                std::printf("import %s %zu bytes %.3f s cpu %.3f s modules %d\n", filler[0] == ';' ? "fields" : "empty",
                            text.size(), seconds, cpu, int(target.GetCount()));
                const double perMb = std::max(seconds, 1e-6) / sizes[k];
                if (k == 0) firstPerMb = perMb;
                if (k + 1 == sizes.size()) ratio = std::max(ratio, perMb / firstPerMb);
            }
        }
        if (status == 0) std::printf("ratio %.3f\n", ratio);
    }
    std::filesystem::remove_all(registryDir);
    return status;
}
