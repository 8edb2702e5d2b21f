// The module file of every I/O module type code: saved under the section of its kind, it loads
// back into a module of the same code; a range edited by hand loads as written or as its default.

#include <gtest/gtest.h>

#include <filesystem>
#include "model/AnalogChannel.h"
#include <memory>
#include <string>

#include "model/MirexFileKinds.h"
#include "model/Modul.h"
#include "model/ModulFactory.h"
#include "model/StationFile.h"
#include "modules/Registration.h"
#include "testing/FileBytes.h"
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

}  // namespace
