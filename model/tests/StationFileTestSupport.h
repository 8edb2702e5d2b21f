// Test support of the station file, text export, frame description and station store tests: a
// fixture whose stand-in modules write and read records of their own as the real families do
// (family keys, fields after the common ones, the line end, frame description rows;
// testing/StandInFamily.h), with a temporary folder as the program and settings folder, and
// golden-file and Python helpers.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "model/ModFile.h"
#include "model/ProfileFile.h"
#include "model/tests/MirexFileTestSupport.h"
#include "model/tests/TestFamilies.h"
#include "testing/platform/SourceDir.h"

namespace stationfiletest {

using listtest::CStandInModul;

// The golden files of these tests (model/tests/golden, or the folder given below the source
// root). QZ_UPDATE_GOLDEN=1 in the environment writes what the test produced in place of the
// golden file.
inline std::string GoldenPath(const std::string& name, const std::string& folder = "model/tests/golden") {
    return qz::testing::SourcePath(folder + "/" + name);
}

inline void ExpectGolden(const std::string& actual, const std::string& name,
                         const std::string& folder = "model/tests/golden") {
    const std::string path = GoldenPath(name, folder);
    const char* update = std::getenv("QZ_UPDATE_GOLDEN");
    if (update != nullptr && std::string(update) == "1") {
        filetest::WriteBytes(path, actual);
        return;
    }
    ASSERT_TRUE(std::filesystem::exists(path)) << "golden file missing: " << path;
    EXPECT_EQ(actual, filetest::ReadBytes(path)) << "differs from " << path;
}

// The station tests' base: the stand-in family with records of their own, the module test
// scopes (FdtModel, application state stand-alone, scripted message boxes) and a temporary folder
// that is the program folder ("prog") and the settings folder ("win") of the file classes.
class StationFileFixture : public listtest::ListTest {
protected:
    StationFileFixture() {
        std::filesystem::create_directories(ProgDir());
        std::filesystem::create_directories(WinDir());
        CMirexFile::SetProgramDir(ProgDir().c_str());
        CMirexFile::SetWindowsDir(WinDir().c_str());
        families.WriteOwnRecords(true);
    }
    ~StationFileFixture() override {
        CMirexFile::SetProgramDir("");
        CMirexFile::SetWindowsDir("");
    }

    std::string ProgDir() const { return dir / "prog"; }
    std::string WinDir() const { return dir / "win"; }
    std::string Path(const std::string& name) const { return dir / name; }

    // A comm unit at the head of the list (the list takes its line).
    CModul0& AddLineCommUnit(int code = 8105) {
        auto* unit = new CModul0(FALSE);
        unit->SetTyp(WORD(code));
        list.AddHead(unit);
        list.SetZun(unit->IsZun());
        return *unit;
    }
    // A stand-in of the code in the slot with TAG and family value, at the tail.
    CStandInModul& AddLine(int slot, int code, const char* tag, int value = 0) {
        CStandInModul& modul = AddModul(slot, code);
        modul.SetTagNo(tag);
        modul.value = value;
        return modul;
    }
    // The modules in list order as "code/slot/TAG".
    static std::vector<std::string> Describe(const CModulList& station) {
        std::vector<std::string> out;
        for (POSITION pos = station.GetHeadPosition(); pos != nullptr;) {
            const CModul* modul = station.GetNext(pos);
            out.push_back(std::string(modul->GetDevice().Str()) + "/" + std::to_string(modul->GetSlot()) + "/" +
                          modul->GetTagNo().Str());
        }
        return out;
    }
    // The module objects in list order.
    static std::vector<const CModul*> Objects(const CModulList& station) {
        std::vector<const CModul*> out;
        for (POSITION pos = station.GetHeadPosition(); pos != nullptr;) out.push_back(station.GetNext(pos));
        return out;
    }

    filetest::TempDir dir;
};

// Lists every section and key=value that Python's configparser finds, in file order. '=' is the
// only delimiter (keys may hold ':'); a key written twice in a section fails the script.
inline const char* const kConfigParserScript = R"(import configparser, sys
p = configparser.RawConfigParser(strict=True, interpolation=None, delimiters=('=',))
p.optionxform = str
p.read(sys.argv[1], encoding='cp1252')
for s in p.sections():
    print('[%s]' % s)
    for k, v in p.items(s):
        print('%s=%s' % (k, v))
)";

// Runs a Python check script with /usr/bin/python3; the test is skipped without it.
#define QZ_REQUIRE_PYTHON()                                                         \
    do {                                                                            \
        if (!filetest::HavePython()) GTEST_SKIP() << "/usr/bin/python3 is missing"; \
    } while (0)

}  // namespace stationfiletest
