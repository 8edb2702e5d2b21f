// The module file of every I/O module type code: saved under the section of its kind, it loads
// back into a module of the same code; a range edited by hand loads as written or as its default.

#include <gtest/gtest.h>

#include <filesystem>
#include "model/AnalogChannel.h"
#include "model/Channel.h"
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "model/MirexFileKinds.h"
#include "model/Modul.h"
#include "model/ModulFactory.h"
#include "model/StationFile.h"
#include "modules/Registration.h"
#include "modules/tests/SwitchAmpTestSupport.h"
#include "testing/FileBytes.h"
#include "testing/platform/ScriptedMessageBoxes.h"
#include "testing/platform/QtTestEnvironment.h"

namespace {

TEST(ModuleFile, EveryTypeCodeLoadsTheFileItSaved) {
    modules::ScopedModulFamilies families;
    const std::filesystem::path path = qz::testing::TestOutputDir("modules") / "roundtrip.m00";
    int built = 0;
    for (int code = 1000; code < 10000; ++code) {
        std::unique_ptr<CModul> saved(model::BuildModul(code));
        if (saved == nullptr) continue;
        ++built;
        SCOPED_TRACE(code);
        const CModulFileInfo info = model::GetModulFileInfo(saved->GetTyp());
        ASSERT_FALSE(info.m_strDefExt.IsEmpty()) << "no module file kind";
        const CString tag(("RT-" + std::to_string(code)).c_str());
        saved->SetTagNo(tag);
        std::filesystem::remove(path);
        {
            model::ScopedProfileFile scoped(CString(path.string().c_str()));
            saved->SaveCommonToStationFile(info.m_strSection);
            ASSERT_TRUE(scoped.File().SaveFile());
        }
        std::unique_ptr<CModul> loaded(model::BuildModul(code));
        model::ScopedProfileFile scoped(CString(path.string().c_str()));
        ASSERT_TRUE(scoped.File().LoadFile());
        const std::optional<CString> section = model::FindModulFileSection(scoped.File(), loaded->GetTyp());
        if (!section) {
            ADD_FAILURE() << "the file is refused";
            continue;
        }
        loaded->LoadCommonFromStationFile(*section, 0);
        EXPECT_EQ(loaded->GetTagNo(), tag);
        EXPECT_EQ(loaded->GetTyp(), saved->GetTyp());
    }
    EXPECT_GT(built, 100);
}

// The module file of every module file kind (its first type code) cut at line ends of its
// section: right after the header and the first two keys, in the middle, before its last two
// keys. Cut right after the header (no "Device", which every writer writes first) it is refused
// naming the key and the module keeps its TAG; cut after a key it may be a file of a writer that
// wrote fewer keys: it is taken, and the user is told the section and the first key the cut
// took. With "Device" in lower case it is refused as missing the key, not as cut short. The whole
// file loads without a word.
TEST(ModuleFile, EveryKindsFileCutAtALineEndIsRefusedOrTold) {
    modules::ScopedModulFamilies families;
    plat::ScriptedMessageBoxes boxes([](const std::string& m) { ADD_FAILURE() << m; });
    const std::filesystem::path path = qz::testing::TestOutputDir("modules") / "cut.m00";
    int cuts = 0;
    std::set<std::string> kinds;
    for (int code = 1000; code < 10000; ++code) {
        std::unique_ptr<CModul> saved(model::BuildModul(code));
        if (saved == nullptr) continue;
        const CModulFileInfo info = model::GetModulFileInfo(saved->GetTyp());
        if (!kinds.insert(info.m_strDefExt.Str()).second) continue;
        SCOPED_TRACE(code);
        saved->SetTagNo("FROM-FILE");
        std::filesystem::remove(path);
        {
            model::ScopedProfileFile scoped(CString(path.string().c_str()));
            saved->SaveCommonToStationFile(info.m_strSection);
            ASSERT_TRUE(scoped.File().SaveFile());
        }
        const std::string whole = qz::testing::ReadBytes(path.string());
        std::vector<size_t> ends;  // the offset behind each line end
        for (size_t at = whole.find("\r\n"); at != std::string::npos; at = whole.find("\r\n", at + 2)) ends.push_back(at + 2);
        ASSERT_GT(ends.size(), 3u);
        const size_t n = ends.size();
        for (const size_t i : {size_t(0), size_t(1), size_t(2), n / 2, n - 3, n - 2}) {
            SCOPED_TRACE("cut after line " + std::to_string(i + 1));
            qz::testing::WriteBytes(path.string(), whole.substr(0, ends[i]));
            const size_t keyEnd = whole.find('=', ends[i]);
            const std::string key = whole.substr(ends[i], keyEnd - ends[i]);
            std::unique_ptr<CModul> loaded(model::BuildModul(code));
            loaded->SetTagNo("KEPT");
            model::ScopedProfileFile scoped(CString(path.string().c_str()));
            boxes.Answer(IDOK);
            CString section;
            if (i == 0) {
                ASSERT_FALSE(model::CheckModulFile(scoped.File(), loaded->GetTyp(), nullptr, &section));
                const std::string place = ", cut short in section " + info.m_strSection.Str() + ": key \"" + key + "\"";
                EXPECT_NE(boxes.Last().text.Str().find(path.string() + place), std::string::npos) << boxes.Last().text.Str();
                EXPECT_EQ(loaded->GetTagNo(), "KEPT");
            } else {
                ASSERT_TRUE(model::CheckModulFile(scoped.File(), loaded->GetTyp(), nullptr, &section));
                const std::string place = path.string() + ", section " + info.m_strSection.Str() + ": \"" + key + "\"";
                EXPECT_TRUE(boxes.Last().text.Str().starts_with("The file may have been cut short at a line end."))
                    << boxes.Last().text.Str();
                EXPECT_NE(boxes.Last().text.Str().find(place), std::string::npos) << boxes.Last().text.Str();
            }
            ++cuts;
        }
        {
            // "Device" in lower case, the keys behind it there: refused, and not said to be cut.
            std::string lower = whole;
            lower.replace(lower.find("\r\nDevice=") + 2, 6, "device");
            qz::testing::WriteBytes(path.string(), lower);
            std::unique_ptr<CModul> loaded(model::BuildModul(code));
            model::ScopedProfileFile scoped(CString(path.string().c_str()));
            boxes.Answer(IDOK);
            CString section;
            ASSERT_FALSE(model::CheckModulFile(scoped.File(), loaded->GetTyp(), nullptr, &section));
            EXPECT_NE(boxes.Last().text.Str().find(path.string() + ", section " + info.m_strSection.Str() +
                                                   ": key \"Device\" is missing"),
                      std::string::npos)
                << boxes.Last().text.Str();
        }
        qz::testing::WriteBytes(path.string(), whole);
        std::unique_ptr<CModul> loaded(model::BuildModul(code));
        model::ScopedProfileFile scoped(CString(path.string().c_str()));
        CString section;
        ASSERT_TRUE(model::CheckModulFile(scoped.File(), loaded->GetTyp(), nullptr, &section));
        model::LoadModulFileKeepingPlace(*loaded, section);
        EXPECT_EQ(loaded->GetTagNo(), "FROM-FILE");
    }
    EXPECT_GT(kinds.size(), 30u);
    EXPECT_EQ(cuts, int(kinds.size()) * 6);
}

// The "Lower Range" of every module file that has one, edited by hand: a number of the range's
// domain loads as written, with or without a point; one beyond it, or no number, loads the key's
// default 0.
TEST(ModuleFile, TheLowerRangeLoadsAsWrittenOrItsDefault) {
    modules::ScopedModulFamilies families;
    const std::filesystem::path path = qz::testing::TestOutputDir("modules") / "range.m00";
    const std::pair<const char*, float> cases[] = {{"125", 125.0f}, {"125.", 125.0f},     {"12.5", 12.5f},
                                                   {"-12.5", -12.5f}, {"3000000.", 0.0f}, {"abc", 0.0f}};
    int files = 0;
    for (int code = 1000; code < 10000; ++code) {
        std::unique_ptr<CModul> saved(model::BuildModul(code));
        if (saved == nullptr) continue;
        std::filesystem::remove(path);
        {
            model::ScopedProfileFile scoped(CString(path.string().c_str()));
            saved->SaveCommonToStationFile(model::GetModulFileInfo(saved->GetTyp()).m_strSection);
            ASSERT_TRUE(scoped.File().SaveFile());
        }
        const std::string bytes = qz::testing::ReadBytes(path.string());
        const size_t at = bytes.find("\r\nLower Range");
        if (at == std::string::npos) continue;
        ++files;
        const size_t from = bytes.find('=', at) + 1;
        const size_t end = bytes.find("\r\n", from);
        for (const auto& [text, expected] : cases) {
            SCOPED_TRACE(std::to_string(code) + " " + bytes.substr(at + 2, from - at - 2) + text);
            qz::testing::WriteBytes(path.string(), bytes.substr(0, from) + text + bytes.substr(end));
            std::unique_ptr<CModul> loaded(model::BuildModul(code));
            auto* channel = dynamic_cast<CAdvAnalogChannel*>(loaded->GetChannel(0));
            ASSERT_NE(channel, nullptr);
            channel->SetLowerRange(7.0f);
            model::ScopedProfileFile scoped(CString(path.string().c_str()));
            ASSERT_TRUE(scoped.File().LoadFile());
            const std::optional<CString> section = model::FindModulFileSection(scoped.File(), loaded->GetTyp());
            ASSERT_TRUE(section);
            model::LoadModulFileKeepingPlace(*loaded, *section);
            EXPECT_EQ(channel->GetLowerRange(), expected);
        }
    }
    EXPECT_GE(files, 10);
}

// A module file written as the transmitter supplies' and the output isolators' module-data
// dialogs write it, under the one-channel kind's section for every variant of the family, loads
// into a module of each variant it names: every key it holds comes back, as the module's own
// section shows. A variant of the other kind of the family refuses it.
TEST(ModuleFile, TheFamilyDialogsSectionLoadsIntoEveryVariant) {
    modules::ScopedModulFamilies families;
    const std::filesystem::path dir = qz::testing::TestOutputDir("modules");
    const std::filesystem::path path = dir / "family.m00";
    // Each family's variants (as the module file kinds list them), the one-channel code whose
    // kind names the section, and a variant of the family's other kind.
    const struct {
        std::vector<int> codes;
        int oneChannel;
        int fourChannels;
    } families2[] = {
        {{3002, 3101, 3102, 3103, 3201, 3202, 3203, 3302, 3004, 3005, 3104, 3105, 3204, 3205, 3304, 3305}, 3102, 3105},
        {{4002, 4101, 4102, 4103, 4201, 4202, 4203, 4302, 4004, 4005, 4104, 4105, 4204, 4205, 4304, 4305}, 4102, 4105},
    };
    // A module's settings as its own station-file section holds them.
    auto section = [&](CModul& m) {
        const std::filesystem::path file = dir / "family.rsx";
        std::filesystem::remove(file);
        model::ScopedProfileFile scoped(CString(file.string().c_str()));
        m.SaveCommonToStationFile("MODUL1");
        EXPECT_TRUE(scoped.File().SaveFile());
        return qz::testing::ReadBytes(file.string());
    };
    int variants = 0;
    for (const auto& family : families2) {
        const CString familySection = model::GetModulFileInfo(family.oneChannel).m_strSection;
        for (int variant : family.codes) {
            std::unique_ptr<CModul> saved(model::BuildModul(variant));
            ASSERT_NE(saved, nullptr) << variant;
            // The factory's module of the variant, and the type code its file names.
            const int code = saved->GetTyp();
            ++variants;
            SCOPED_TRACE(std::to_string(variant) + " as " + std::to_string(code));
            // Settings no new module has.
            saved->SetTagNo(("FS-" + std::to_string(code)).c_str());
            saved->SetRemark("from the dialog");
            for (int i = 0; i < saved->GetNumOfAnaChannel(); ++i) {
                CChannel* channel = saved->GetChannel(i);
                ASSERT_NE(channel, nullptr);
                channel->SetTagNo(("CH-" + std::to_string(i + 1)).c_str());
                channel->SetFMode(2);
                channel->SetFailSafeValue(12.5 + i);
                channel->SetLfdOn(1 - channel->GetLfdOn());
            }
            switchamp::FillTerminalTexts(*saved);
            std::filesystem::remove(path);
            {
                model::ScopedProfileFile scoped(CString(path.string().c_str()));
                saved->SaveCommonToStationFile(familySection);
                ASSERT_TRUE(scoped.File().SaveFile());
            }
            std::unique_ptr<CModul> loaded(model::BuildModul(variant));
            ASSERT_NE(section(*loaded), section(*saved));
            {
                model::ScopedProfileFile scoped(CString(path.string().c_str()));
                ASSERT_TRUE(scoped.File().LoadFile());
                const std::optional<CString> found = model::FindModulFileSection(scoped.File(), code);
                ASSERT_TRUE(found) << "refused";
                EXPECT_EQ(*found, familySection);
                model::LoadModulFileKeepingPlace(*loaded, *found);
            }
            EXPECT_EQ(section(*loaded), section(*saved));
            // The other kind's keys would not fit: refused.
            const int other = saved->GetNumOfAnaChannel() == 1 ? family.fourChannels : family.oneChannel;
            model::ScopedProfileFile scoped(CString(path.string().c_str()));
            ASSERT_TRUE(scoped.File().LoadFile());
            EXPECT_FALSE(model::FindModulFileSection(scoped.File(), other)) << other;
        }
    }
    EXPECT_EQ(variants, 32);
}

}  // namespace
