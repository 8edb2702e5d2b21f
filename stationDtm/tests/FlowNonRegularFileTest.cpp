// Every file the user saves from the running program, named where something other than a file
// stands: a link to a named pipe is refused with a message naming the file, and the pipe stays a
// pipe (no reader waits on it, nothing replaces it); a link to a regular file is written through
// and stays a link.

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "platform/ui/Print.h"
#include "stationDtm/tests/FlowTestSupport.h"
#include "ui/FileCommandIds.h"

namespace flowtest {
namespace {

constexpr const char* kNotRegular = "not a regular file (a pipe, socket or device)";

// A station of a PROFIBUS comm unit below x05: the station text export serves it.
constexpr uint8_t kNonRegularAddress = 5;
stationsim::StationSpec Station() {
    stationsim::StationSpec spec = StationAt1();
    spec.address = kNonRegularAddress;
    spec.variant = 3;
    spec.tag = "FLOW-FILES";
    return spec;
}

mode_t TypeAt(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? (st.st_mode & S_IFMT) : 0;
}

std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class NonRegularFileFlow;

// One way the user writes a file: the command and how its windows are answered with the path.
struct Writer {
    const char* name;
    const char* file;  // the name the user gives
    std::function<void(NonRegularFileFlow&, const std::string& path)> write;
};

class NonRegularFileFlow : public ProgramFlow {
public:
    // The station's comm unit selected in the tree, the command sent, its file dialog answered.
    void SaveVia(UINT command, const std::string& path, const CObject* selected = nullptr) {
        Select(selected != nullptr ? selected : StationAt(kNonRegularAddress)->GetHead());
        ui.OnFile([path](plat::FileDialogDriver& f) { f.Answer(path.c_str()); });
        Command(command);
    }
    void ExportVia(const std::string& path) {
        ui.OnDialog("Export / Import", [](plat::DialogDriver& d) { d.Click(IDOK); });
        SaveVia(ui::ID_FILE_EXPORT_STATION, path);
    }
    // Print, to a PDF file.
    void PrintTo(const std::string& path) {
        Select(StationAt(kNonRegularAddress)->GetHead());
        ui.OnDialog("Print", [path](plat::DialogDriver& d) {
            EXPECT_TRUE(d.Select(IDC_PRINT_PRINTER, plat::kPdfPrinter));
            d.SetText(IDC_PRINT_FILE, path.c_str());
            d.Click(IDOK);
        });
        Command(ID_FILE_PRINT);
    }
    // The module in slot 1 selected in the tree.
    void SaveModule(const std::string& path) { SaveVia(ui::ID_FILE_SAVE_MODUL, path, StationAt(kNonRegularAddress)->GetModulAtSlot(1)); }

protected:
    void SetUp() override {
        ProgramFlow::SetUp();
        ASSERT_TRUE(sim.AddStation(Station()));
        std::filesystem::create_directories(WorkDir());
    }
    CModulList* Loaded() {
        if (!StartProgram()) return nullptr;
        return LinkAndLoad(kNonRegularAddress);
    }
};

// The printout comes last: a print that opened the pipe for writing would wait for a reader.
const Writer kWriters[] = {
    {"station file", "station.rsx", [](NonRegularFileFlow& f, const std::string& p) { f.SaveVia(ui::ID_FILE_SAVE_STATION, p); }},
    {"project", "plant.prj", [](NonRegularFileFlow& f, const std::string& p) { f.SaveVia(ui::ID_FILE_SAVE_PROJECT, p); }},
    {"module file", "module.m11", [](NonRegularFileFlow& f, const std::string& p) { f.SaveModule(p); }},
    {"station text", "station.txt", [](NonRegularFileFlow& f, const std::string& p) { f.ExportVia(p); }},
    {"printout", "station.pdf", [](NonRegularFileFlow& f, const std::string& p) { f.PrintTo(p); }},
};

TEST_F(NonRegularFileFlow, ALinkToAPipeIsRefusedByEverySaveAndALinkToAFileWrittenThrough) {
    CModulList* station = Loaded();
    ASSERT_NE(station, nullptr);
    for (const Writer& writer : kWriters) {
        SCOPED_TRACE(writer.name);
        if (std::string(writer.name) == "printout" && HasFailure()) {
            ADD_FAILURE() << "not tried: a save that did not refuse the pipe may wait on it";
            continue;
        }
        const std::string path = Path(writer.file);
        const std::string pipe = Path(std::string(writer.file) + ".pipe");
        ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
        ASSERT_EQ(::symlink(pipe.c_str(), path.c_str()), 0);
        const size_t boxes = ui.boxes.size();
        writer.write(*this, path);
        // The user is told, with the file's name and what stands there.
        bool told = false;
        for (size_t i = boxes; i < ui.boxes.size(); ++i) {
            told = told || (ui.boxes[i].find(path) != std::string::npos && ui.boxes[i].find(kNotRegular) != std::string::npos);
        }
        EXPECT_TRUE(told) << ::testing::PrintToString(ui.boxes);
        EXPECT_EQ(TypeAt(path), mode_t(S_IFLNK));
        EXPECT_EQ(TypeAt(pipe), mode_t(S_IFIFO)) << "the pipe stays a pipe";

        // The same name as a link to a regular file: written through, the link kept.
        std::filesystem::remove(path);
        const std::string real = Path(std::string("real-") + writer.file);
        std::ofstream(real) << "old";
        ASSERT_EQ(::symlink(real.c_str(), path.c_str()), 0);
        const size_t before = ui.boxes.size();
        writer.write(*this, path);
        EXPECT_EQ(ui.boxes.size(), before) << ::testing::PrintToString(ui.boxes);
        EXPECT_EQ(TypeAt(path), mode_t(S_IFLNK));
        const std::string written = Bytes(real);
        EXPECT_GT(written.size(), 3u);
        EXPECT_NE(written, "old");
    }
}

}  // namespace
}  // namespace flowtest
