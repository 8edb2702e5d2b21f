// The program's trace file when "Dump File Name" holds a Windows path: the file is made under its
// last component in the state folder, and nothing else is made there or beside it.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "stationDtm/tests/FlowTestSupport.h"

namespace flowtest {
namespace {

class TraceFileNameFlow : public ProgramFlow {
protected:
    std::string MachineSettings() const override {
        return ProgramFlow::MachineSettings() +
               "[software\\Mirex Configuration Tools\\StationDtm\\Special]\n"
               "\"Dump Files\"=dword:00000001\n"
               "\"Dump File Name\"=\"c:\\\\temp\\\\FlowTrace.txt\"\n";
    }
};

TEST_F(TraceFileNameFlow, AWindowsPathNamesAFileInTheStateFolder) {
    ASSERT_TRUE(StartProgram());
    const std::filesystem::path state = std::filesystem::path(std::getenv("XDG_STATE_HOME")) / "qelzun";
    EXPECT_TRUE(std::filesystem::is_regular_file(state / "FlowTrace.txt"));
    std::vector<std::string> odd;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(state.parent_path())) {
        const std::string name = entry.path().filename().string();
        if (name.find('\\') != std::string::npos || name.find(':') != std::string::npos) odd.push_back(name);
    }
    EXPECT_EQ(odd, std::vector<std::string>{});
}

}  // namespace
}  // namespace flowtest
