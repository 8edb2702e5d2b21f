// The fixture of the module family document tests: a module of the family built by its code,
// distinct cable texts on its terminals, and its station-file section saved to and loaded from a
// file of a private folder.
#pragma once

#include <memory>
#include <string>

#include "model/ProfileFile.h"
#include "model/tests/MirexFileTestSupport.h"
#include "modules/tests/FamilyTestSupport.h"
#include "modules/tests/SwitchAmpTestSupport.h"

namespace familytest {

template <class Family>
class DocsFixture : public switchamp::SwitchAmpFixture {
protected:
    static std::unique_ptr<Family> Build(int code, int slot = 3) { return familytest::Build<Family>(code, slot); }

    // "F", "D", "W" and "N" with the terminal's number as cable from, description, wire number and
    // cable name of every terminal that has texts.
    static void SetCableTexts(CModul& m) {
        for (int t = 0; t < m.GetTerminalCount(); ++t) {
            if (t < 32 && ((m.GetHiddenTerminalMask() >> t) & 1) != 0) continue;
            const std::string n = std::to_string(m.GetTerminalNumbers()[t]);
            m.GetCableFrom()[t] = CString(("F" + n).c_str());
            m.GetCableDescription()[t] = CString(("D" + n).c_str());
            m.GetWireNo()[t] = CString(("W" + n).c_str());
            m.GetCableName()[t] = CString(("N" + n).c_str());
        }
    }
    // Every terminal's texts, for comparisons.
    static std::string Labels(CModul& m) {
        std::string out;
        for (int t = 0; t < m.GetTerminalCount(); ++t)
            out += m.GetCableFrom()[t].Str() + "/" + m.GetCableDescription()[t].Str() + "/" + m.GetWireNo()[t].Str() +
                   "/" + m.GetCableName()[t].Str() + ";";
        return out;
    }

    // The module's section saved alone into the file `name`: the file's bytes.
    std::string SavedSection(CModul& m, const std::string& name) {
        profile.SetFile((dir / name).c_str());
        m.SaveCommonToStationFile(section);
        EXPECT_TRUE(profile.SaveFile());
        return filetest::ReadBytes(dir / name);
    }
    // A module of the code loaded from a file of the text.
    std::unique_ptr<Family> Loaded(int code, const std::string& text, int textsOnly = 0) {
        filetest::WriteBytes(dir / "in.rsx", text);
        profile.SetFile((dir / "in.rsx").c_str());
        auto m = Build(code);
        if (m != nullptr) m->LoadFromStationFile(section, textsOnly);
        return m;
    }

    CString section = "MODUL3";  // the station file's section of the module
    filetest::TempDir dir;
    CProfileFile profile;
    plat::ScopedInstall<CProfileFile> installProfile{model::g_profileFile, profile};
};

}  // namespace familytest
