// The fixture of the module family document tests: a module of the family built by its code,
// distinct cable texts on its terminals, and its station-file section saved to and loaded from a
// file of a private folder.
#pragma once

#include <cstring>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <tuple>
#include <utility>

#include "model/ModFile.h"
#include "model/Modul0.h"
#include "model/ModulList.h"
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

    // Reads a text record (without its type code field) into the module; answers what is left of
    // the buffer after it.
    std::string ImportRecord(CModul& m, const std::string& record, int layout) {
        CModFile file((dir / "unused.txt").c_str(), CModFile::modeCreate | CModFile::modeReadWrite, ';');
        CString buffer((record.substr(record.find(';') + 1) + "1101;next\r\n").c_str());
        m.ImportFromTextFile(&file, buffer, layout, nullptr);
        return buffer.Str();
    }
    // The record with each field `from` replaced by `to` refuses it: a module of `code` that reads
    // it names slot 3 and the field.
    void ExpectFieldsRefused(int code, const std::string& record, int layout,
                             std::initializer_list<std::tuple<const char*, const char*, const char*>> fields) {
        for (const auto& [from, to, field] : fields) {
            SCOPED_TRACE(field);
            auto read = Build(code, 9);
            std::string bad = record;
            const size_t at = bad.find(from);
            ASSERT_NE(at, std::string::npos) << from;
            bad.replace(at, std::strlen(from), to);
            ImportRecord(*read, bad, layout);
            EXPECT_NE(read->GetImportProblem().Find("slot 3"), -1) << read->GetImportProblem().Str();
            EXPECT_NE(read->GetImportProblem().Find(field), -1) << read->GetImportProblem().Str();
        }
    }

    // The module's frame-description rows of `layout` at `position`: the text and the answer.
    std::pair<std::string, int> FrameRows(CModul& m, int position, int layout) {
        const std::filesystem::path path = dir / "rows.txt";
        std::filesystem::remove(path);
        CModFile file(path.c_str(), CModFile::modeCreate | CModFile::modeReadWrite, ';');
        const int result = m.WriteFrameDescription(&file, position, layout);
        CString all;
        file.ReadAll(all);
        return {all.Str(), result};
    }
    // The byte of the first frame row named `row` (name;type;byte;...) of the pass `layout` in a
    // station of a comm unit and the modules (code, slot), each `prepare`d; -1 without that row.
    int FrameRowByte(std::initializer_list<std::pair<int, int>> modules, int layout, const std::string& row,
                     const std::function<void(CModul&)>& prepare = {}) {
        CModulList list;
        POSITION pos = nullptr;
        auto* unit = static_cast<CModul0*>(list.CreateModul(8105, pos, FALSE));
        unit->GetBkParameter1()->SetDpMode(0);
        for (const auto& [code, slot] : modules) {
            CModul* m = list.CreateModul(code, pos, FALSE);
            m->SetSlot(slot);
            if (prepare) prepare(*m);
        }
        const std::filesystem::path path = dir / "frame.txt";
        std::filesystem::remove(path);
        CModFile file(path.c_str(), CModFile::modeCreate | CModFile::modeReadWrite, ';');
        EXPECT_TRUE(list.CreateFrameDescription(&file, 0, layout));
        CString all;
        file.ReadAll(all);
        const std::string text = all.Str();
        const size_t at = text.find(row);
        if (at == std::string::npos) return -1;
        const size_t type = text.find(';', at);
        const size_t byte = text.find(';', type + 1);
        return std::stoi(text.substr(byte + 1));
    }

    // Loading the engineering parameters only (texts only) of a module of `code` that `fill`
    // set: the cable texts and nothing else.
    template <class Fill, class SettingsOf>
    void ExpectTextsOnlyLoad(int code, Fill fill, SettingsOf settingsOf) {
        SCOPED_TRACE(code);
        auto source = Build(code);
        fill(*source);
        SavedSection(*source, "m.rsx");
        auto texts = Build(code);
        const std::string before = settingsOf(*texts);
        profile.SetFile((dir / "m.rsx").c_str());
        texts->LoadFromStationFile(section, 1);
        EXPECT_EQ(settingsOf(*texts), before);
        EXPECT_EQ(Labels(*texts), Labels(*source));
    }

    CString section = "MODUL3";  // the station file's section of the module
    filetest::TempDir dir;
    CProfileFile profile;
    plat::ScopedInstall<CProfileFile> installProfile{model::g_profileFile, profile};
};

}  // namespace familytest
