// The module file of every I/O module type code: saved under the section of its kind, it loads
// back into a module of the same code.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "model/MirexFileKinds.h"
#include "model/Modul.h"
#include "model/ModulFactory.h"
#include "model/StationFile.h"
#include "modules/Registration.h"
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

}  // namespace
