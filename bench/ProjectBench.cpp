// Saves and opens projects of 30, 60 and 120 stations of 48 slots each (a comm unit and the
// module families present, one family after the other along the slots) as the program does:
// the project file and one station file per station beside it, written through the profile
// engine; then the project file read and every station file loaded into a new station. For each
// size it prints the time of the save and of the open with the bytes written and read, and last
// the ratio of the time per station at the largest size to that at the smallest (the worse of
// save and open): 1 when the time grows in proportion to the project. Each time comes with the CPU
// time the process took for it (the wall time also holds the waits for the disk and, on a
// loaded machine, for a processor), and the ratio with the same ratio of the CPU times.
//
//   projectBench [--stations N,N,...] [--slots N]

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "model/Modul.h"
#include "model/ModulList.h"
#include "model/ProfileFile.h"
#include "model/Station.h"
#include "modules/Registration.h"
#include "platform/base/Seam.h"

namespace {

// One module of each family, in turn along the slots, with the slots each takes.
struct BenchModule {
    int code;
    int width;
};
constexpr BenchModule kModules[] = {
    {1101, 1}, {1103, 1}, {1108, 2}, {2101, 1}, {3102, 1}, {3104, 2}, {4101, 1},
    {4104, 2}, {5101, 1}, {5102, 1}, {5104, 2}, {5105, 2}, {5106, 1}, {6101, 1},
    {6103, 2}, {6104, 2}, {6105, 2}, {6106, 2}, {6108, 2}, {6110, 2},
};

void BuildProject(CStationList& project, int stations, int slots) {
    for (int s = 1; s <= stations; ++s) {
        CModulList* station = project.AddNewStation();
        POSITION pos = nullptr;
        station->CreateModul(8105, pos, FALSE);
        station->SetServiceBusAddress(s);
        station->SetUnitAddress(s);
        size_t next = 0;
        for (int slot = 1; slot <= slots;) {
            const BenchModule& m = kModules[next++ % std::size(kModules)];
            if (slot + m.width - 1 > slots) continue;  // the station's last slot takes a narrow one
            CModul* modul = station->CreateModul(m.code, pos, FALSE);
            if (modul == nullptr || modul->GetWidth() != m.width) {
                std::fprintf(stderr, "projectBench: module %d cannot be built as a %d-slot module\n", m.code, m.width);
                std::exit(1);
            }
            modul->SetSlot(slot);
            slot += m.width;
        }
    }
    project.SetModified();
}

long FolderBytes(const std::string& dir) {
    long bytes = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) bytes += long(entry.file_size());
    return bytes;
}

bench::CpuSplit Since(const bench::CpuSplit& start) {
    const bench::CpuSplit now = bench::ProcessCpuSplit();
    return {now.user - start.user, now.sys - start.sys};
}

std::vector<int> ParseSizes(const char* text) {
    std::vector<int> sizes;
    for (const char* p = text; *p != '\0';) {
        char* end = nullptr;
        const long n = std::strtol(p, &end, 10);
        if (end == p || n < 1 || n > 120) return {};
        sizes.push_back(int(n));
        p = *end == ',' ? end + 1 : end;
        if (*end != ',' && *end != '\0') return {};
    }
    return sizes;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<int> sizes{30, 60, 120};
    int slots = 48;
    for (int i = 1; i < argc; ++i) {
        const bool value = i + 1 < argc;
        if (std::strcmp(argv[i], "--stations") == 0 && value) {
            sizes = ParseSizes(argv[++i]);
        } else if (std::strcmp(argv[i], "--slots") == 0 && value) {
            slots = std::atoi(argv[++i]);
        } else {
            sizes.clear();
            break;
        }
    }
    if (sizes.empty() || slots < 1 || slots > 48) {
        std::fprintf(stderr, "usage: projectBench [--stations N,N,... (1 to 120 each)] [--slots 1..48]\n");
        return 2;
    }
    std::string registryDir;
    if (!bench::RegisterFdtModel(QZ_FDTMODEL_PATH, registryDir)) {
        std::fprintf(stderr, "projectBench: FdtModel could not be registered\n");
        return 1;
    }
    int status = 0;
    {
        modules::ScopedModulFamilies families;
        CProfileFile profile;
        plat::ScopedInstall<CProfileFile> installProfile(model::g_profileFile, &profile);
        std::printf("project: %d slots a station, module codes", slots);
        for (const BenchModule& m : kModules) std::printf(" %d", m.code);
        std::printf("\n");
        struct PerStation {
            double save, open, saveCpu, openCpu;
        };
        PerStation first{1, 1, 1, 1}, last{1, 1, 1, 1};
        for (size_t k = 0; k < sizes.size() && status == 0; ++k) {
            const int n = sizes[k];
            const std::string dir = registryDir + "/project" + std::to_string(n);
            std::filesystem::create_directories(dir);
            const std::string path = dir + "/Plant.prj";

            CStationList project;
            BuildProject(project, n, slots);
            auto start = std::chrono::steady_clock::now();
            double cpuStart = bench::ProcessCpuSeconds();
            bench::CpuSplit splitStart = bench::ProcessCpuSplit();
            const BOOL saved = project.SaveProject(path.c_str());
            const double save = bench::SecondsSince(start);
            const double saveCpu = bench::ProcessCpuSeconds() - cpuStart;
            const bench::CpuSplit saveSplit = Since(splitStart);
            const long written = FolderBytes(dir);

            start = std::chrono::steady_clock::now();
            cpuStart = bench::ProcessCpuSeconds();
            splitStart = bench::ProcessCpuSplit();
            CStationList opened;
            CStringArray files;
            BOOL read = opened.ReadProjectFile(path.c_str(), files);
            long bytesRead = long(std::filesystem::file_size(path));
            for (int f = 0; read && f < files.GetSize(); ++f) {
                read = opened.AddNewStation()->LoadStationFile(files[f], nullptr);
                bytesRead += long(std::filesystem::file_size(files[f].Str()));
            }
            const double open = bench::SecondsSince(start);
            const double openCpu = bench::ProcessCpuSeconds() - cpuStart;
            const bench::CpuSplit openSplit = Since(splitStart);
            if (!saved || !read || files.GetSize() != n) {
                std::fprintf(stderr, "projectBench: the project of %d stations was not saved and opened\n", n);
                status = 1;
                break;
            }
            std::printf("save %d stations %.3f s cpu %.3f s (user %.3f s, sys %.3f s) %ld bytes\n", n, save, saveCpu,
                        saveSplit.user, saveSplit.sys, written);
            std::printf("open %d stations %.3f s cpu %.3f s (user %.3f s, sys %.3f s) %ld bytes\n", n, open, openCpu,
                        openSplit.user, openSplit.sys, bytesRead);
            const PerStation now{save / n, open / n, saveCpu / n, openCpu / n};
            if (k == 0) first = now;
            last = now;
        }
        if (status == 0) {
            std::printf("ratio %.3f cpu %.3f\n", std::max(last.save / first.save, last.open / first.open),
                        std::max(last.saveCpu / first.saveCpu, last.openCpu / first.openCpu));
        }
    }
    std::filesystem::remove_all(registryDir);
    return status;
}
