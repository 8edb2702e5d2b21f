// Test support of the station file, text export, frame description and station store tests:
// stand-ins of the module families that write and read records of their own as the real
// families do (family keys, fields after the common ones, the line end, frame description
// rows), a fixture with a temporary folder as the program and settings folder, and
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

namespace stationfiletest {

using listtest::CFamilyModul;

// A family stand-in with the binary channels its type code stands for, a remark and a value of
// its own, kept in the station file under the
// key "Family Value", written after the common fields of a text record (layout 2: the remark
// too) and followed by the line end, and with frame description rows:
//   layouts 0 and 1: "DI_<slot>" / "DO_<slot>", "READ-B" / "WRITE-B", the position, 0 and the
//   length in bits, when the module has inputs (outputs); the number of bytes is answered;
//   layout 2: the model number and "0x<position>".
class CLineModul : public CFamilyModul {
public:
    explicit CLineModul(model::ModulClass cls = model::ModulClass::SwitchAmp2) : CFamilyModul(cls) {
        SetChannels(model::GetChannelCountOfCode(GetTyp()), 0);
    }
    CLineModul(const CLineModul& src) : CFamilyModul(src), familyValue(src.familyValue), m_remark(src.m_remark) {}
    CLineModul& operator=(const CLineModul& src) {
        CFamilyModul::operator=(src);
        familyValue = src.familyValue;
        m_remark = src.m_remark;
        return *this;
    }

    void SetRemark(CString remark) override { m_remark = remark; }
    CString GetRemark() const override { return m_remark; }

    void SaveToStationFile(CString section) override {
        model::g_profileFile.Get().WriteFileInt(section, "Family Value", familyValue);
    }
    void LoadFromStationFile(CString section, int) override {
        familyValue = model::g_profileFile.Get().GetFileInt(section, "Family Value", familyValue);
    }
    void ExportToTextFile(CModFile* file, int layout) override {
        CModul::ExportToTextFile(file, layout);
        file->WriteInt(familyValue);
        if (layout == 2) file->WriteString(m_remark, TRUE);
        file->WriteRaw("\r\n", 2);
    }
    void ImportFromTextFile(CModFile* file, CString& line, int layout, const int* counts) override {
        CModul::ImportFromTextFile(file, line, layout, counts);
        file->ReadInt(line, familyValue);
        if (layout == 2) file->ReadString(line, m_remark);
        file->NextLine(line);
    }
    int WriteFrameDescription(CModFile* file, int position, int layout) override {
        CString text;
        if (layout == 2) {
            file->WriteString(GetDevice(), TRUE);
            text.Format("0x%02x", unsigned(position));
            file->WriteString(text, TRUE);
            file->WriteRaw("\r\n", 2);
            return 0;
        }
        const int bytes = layout == 0 ? io.input : io.output;
        if (bytes == 0) return 0;
        text.Format("%s%u", layout == 0 ? "DI_" : "DO_", unsigned(GetSlot()));
        file->WriteString(text, TRUE);
        file->WriteString(layout == 0 ? "READ-B" : "WRITE-B", TRUE);
        file->WriteInt(position);
        file->WriteInt(0);
        file->WriteInt(bytes * 8);
        file->WriteRaw("\r\n", 2);
        return bytes;
    }

    int familyValue = 0;

private:
    CString m_remark;
};

template <model::ModulClass C>
model::ModulClassOps LineOps() {
    model::ModulClassOps ops = model::MakeModulClassOps<CLineModul>();
    ops.create = []() -> CModul* { return new CLineModul(C); };
    return ops;
}

// Registers CLineModul for every module class while it lives (after the stand-ins of
// listtest::ScopedTestFamilies, which unregister every class when they go).
class ScopedLineFamilies {
public:
    ScopedLineFamilies() { Register(std::make_integer_sequence<int, model::kModulClassCount>()); }

private:
    template <int... I>
    static void Register(std::integer_sequence<int, I...>) {
        (model::RegisterModulClass(model::ModulClass(I), LineOps<model::ModulClass(I)>()), ...);
    }
};

// The golden files of these tests (model/tests/golden). QZ_UPDATE_GOLDEN=1 in the environment
// writes what the test produced in place of the golden file.
inline std::string GoldenPath(const std::string& name) {
    const char* source = std::getenv("QZ_SOURCE_DIR");
    return std::string(source != nullptr ? source : ".") + "/model/tests/golden/" + name;
}

inline void ExpectGolden(const std::string& actual, const std::string& name) {
    const std::string path = GoldenPath(name);
    const char* update = std::getenv("QZ_UPDATE_GOLDEN");
    if (update != nullptr && std::string(update) == "1") {
        filetest::WriteBytes(path, actual);
        return;
    }
    ASSERT_TRUE(std::filesystem::exists(path)) << "golden file missing: " << path;
    EXPECT_EQ(actual, filetest::ReadBytes(path)) << "differs from " << path;
}

// The station tests' base: the stand-in families with records of their own, the module test
// scopes (FdtModel, application state stand-alone, scripted message boxes) and a temporary folder
// that is the program folder ("prog") and the settings folder ("win") of the file classes.
class StationFileFixture : public listtest::ListTest {
protected:
    StationFileFixture() {
        std::filesystem::create_directories(ProgDir());
        std::filesystem::create_directories(WinDir());
        CMirexFile::SetProgramDir(ProgDir().c_str());
        CMirexFile::SetWindowsDir(WinDir().c_str());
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
    // A line stand-in of the code in the slot with TAG and family value, at the tail.
    CLineModul& AddLine(int slot, int code, const char* tag, int familyValue = 0) {
        CLineModul& modul = static_cast<CLineModul&>(AddModul(slot, code));
        modul.SetTagNo(tag);
        modul.familyValue = familyValue;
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
    ScopedLineFamilies lineFamilies;
};

// Runs a Python check script with /usr/bin/python3; the test is skipped without it.
#define QZ_REQUIRE_PYTHON()                                                         \
    do {                                                                            \
        if (!filetest::HavePython()) GTEST_SKIP() << "/usr/bin/python3 is missing"; \
    } while (0)

}  // namespace stationfiletest
