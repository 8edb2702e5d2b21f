// The fixture of the module families' station-file tests: the families registered, a temporary
// folder and its own current profile file, the trace, and the section of a module as a file holds
// it.
#pragma once

#include <memory>
#include <string>

#include "model/ModulFactory.h"
#include "model/ProfileFile.h"
#include "model/tests/ModulTestSupport.h"
#include "model/tests/StationFileTestSupport.h"
#include "modules/Registration.h"

namespace stationfiletest {

class ModulFileFixture : public modultest::ModulTest {
protected:
    modules::ScopedModulFamilies families;
    filetest::TempDir dir;
    CProfileFile profile;
    plat::ScopedInstall<CProfileFile> installProfile{model::g_profileFile, profile};
    modultest::TraceLines traces;

    std::string Path(const std::string& name) const { return dir / name; }

    // The module of the code the factory builds, in the slot.
    template <class T = CModul>
    std::unique_ptr<T> Build(int code, int slot = 3) {
        CModul* built = model::BuildModul(code);
        auto* modul = dynamic_cast<T*>(built);
        if (modul == nullptr) delete built;
        EXPECT_NE(modul, nullptr) << code;
        if (modul != nullptr) modul->SetSlot(slot);
        return std::unique_ptr<T>(modul);
    }

    // The four terminal texts of every entry as "from|description|wire|cable;".
    static std::string Labels(CModul& m) {
        std::string out;
        for (int e = 0; e < m.GetCableFrom().GetSize(); ++e)
            out += m.GetCableFrom()[e].Str() + "|" + m.GetCableDescription()[e].Str() + "|" + m.GetWireNo()[e].Str() +
                   "|" + m.GetCableName()[e].Str() + ";";
        return out;
    }

    // The module's whole section ("MODUL2") written into a new file, as the file holds it.
    std::string SavedSection(CModul& m, const std::string& name) {
        profile.SetFile(Path(name).c_str());
        m.SaveCommonToStationFile("MODUL2");
        EXPECT_TRUE(profile.SaveFile());
        return filetest::ReadBytes(Path(name));
    }

    // A module of the code loaded (its own keys) from a file holding `text`.
    template <class T = CModul>
    std::unique_ptr<T> Loaded(int code, const std::string& text, int textsOnly = 0) {
        filetest::WriteBytes(Path("in.rsx"), text);
        profile.SetFile(Path("in.rsx").c_str());
        auto m = Build<T>(code);
        if (m != nullptr) m->LoadFromStationFile("MODUL2", textsOnly);
        return m;
    }
};

}  // namespace stationfiletest
