// The program's wiring, in a test program of its own since it installs process-wide services.
#include <gtest/gtest.h>

#include <memory>

#include "commUnit/CommUnitHost.h"
#include "model/Modul.h"
#include "model/Modul0.h"
#include "model/ModulFactory.h"
#include "modules/binary/CModulSwitchAmp2.h"
#include "modules/binary/CModulSwitchAmp3.h"
#include "modules/binary/CModulSwitchAmp8.h"
#include "modules/family/ModulDialogs.h"
#include "modules/temperature/CModulTemp.h"
#include "platform/base/StringTable.h"
#include "ui/ProgramWiring.h"

// Checks what ui::WireProgram leaves installed: a module factory that turns codes into the right
// classes, status dialogs found by runtime class, and the comm unit's dialogs and host. The first
// two tests call WireProgram themselves, so either can run alone or after the other. The last test
// needs no wiring, as it only asks the linked string tables for conflicts.
TEST(ProgramWiringTest, TheFactoryBuildsTheSwitchAmplifiersWithTheirStatusDialog) {
    ui::WireProgram();
    ui::WireProgram();  // a second call changes nothing
    struct Case {
        int code;
        const CRuntimeClass* cls;
    };
    // Two codes may share one class: 1001 and 1201 both have to give CModulSwitchAmp2.
    for (const Case& c : {Case{1001, RUNTIME_CLASS(CModulSwitchAmp2)}, Case{1201, RUNTIME_CLASS(CModulSwitchAmp2)},
                          Case{5204, RUNTIME_CLASS(CModulTempC)}, Case{5006, RUNTIME_CLASS(CModulTempE)}}) {
        std::unique_ptr<CModul> modul(model::BuildModul(c.code));
        ASSERT_NE(modul, nullptr) << c.code;
        EXPECT_TRUE(modul->IsKindOf(c.cls)) << c.code;
    }
    // The dialogs are looked up by class, not by code, so classes that no code above builds, such
    // as CModulTempA, are covered too.
    for (const CRuntimeClass* cls :
         {RUNTIME_CLASS(CModulSwitchAmp2), RUNTIME_CLASS(CModulSwitchAmp3), RUNTIME_CLASS(CModulSwitchAmp8),
          RUNTIME_CLASS(CModulTempA), RUNTIME_CLASS(CModulTempB), RUNTIME_CLASS(CModulTempC), RUNTIME_CLASS(CModulTempD),
          RUNTIME_CLASS(CModulTempE)}) {
        EXPECT_NE(modules::FindModulDialogs(cls).showSignalStatus, nullptr) << cls->m_lpszClassName;
    }
}

TEST(ProgramWiringTest, TheCommUnitDialogsAndTheirHostAreInstalled) {
    ui::WireProgram();
    EXPECT_NE(model::g_commUnitDialogs.Installed(), nullptr);
    EXPECT_NE(commUnit::g_commUnitHost.Installed(), nullptr);
}

TEST(ProgramWiringTest, TheProgramsStringTablesAgree) {
    // Every table linked into the program: an id with two different texts is a fault.
    EXPECT_TRUE(plat::StringTableProblems().empty()) << ::testing::PrintToString(plat::StringTableProblems());
}
