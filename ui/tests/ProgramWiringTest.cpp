// The program's wiring, in a test program of its own since it installs process-wide services.
#include <gtest/gtest.h>

#include <memory>

#include "model/Modul.h"
#include "model/ModulFactory.h"
#include "modules/binary/CModulSwitchAmp2.h"
#include "modules/binary/CModulSwitchAmp3.h"
#include "modules/binary/CModulSwitchAmp8.h"
#include "modules/family/ModulDialogs.h"
#include "ui/ProgramWiring.h"

TEST(ProgramWiringTest, TheFactoryBuildsTheSwitchAmplifiersWithTheirStatusDialog) {
    ui::WireProgram();
    ui::WireProgram();  // a second call changes nothing
    struct Case {
        int code;
        const CRuntimeClass* cls;
    };
    for (const Case& c : {Case{1001, RUNTIME_CLASS(CModulSwitchAmp2)}, Case{1201, RUNTIME_CLASS(CModulSwitchAmp2)}}) {
        std::unique_ptr<CModul> modul(model::BuildModul(c.code));
        ASSERT_NE(modul, nullptr) << c.code;
        EXPECT_TRUE(modul->IsKindOf(c.cls)) << c.code;
    }
    for (const CRuntimeClass* cls : {RUNTIME_CLASS(CModulSwitchAmp2), RUNTIME_CLASS(CModulSwitchAmp3),
                                     RUNTIME_CLASS(CModulSwitchAmp8)}) {
        EXPECT_NE(modules::FindModulDialogs(cls).showSignalStatus, nullptr) << cls->m_lpszClassName;
    }
}
