// The document: the prototype catalogue holds one module of every registered insertable class,
// in the catalogue's order, never a comm unit or the classes the catalogue leaves out, each as
// its class's default constructor made it; the project of a new document is empty.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "model/ModulSelect.h"
#include "modules/Registration.h"
#include "ui/tests/AppTestSupport.h"

namespace {

using model::ModulClass;
using qz::testing::ScopedStandInFamilies;

class DocumentTest : public qz::testing::FdtModelFixture {};

std::vector<std::string> ClassNames(CModulList& list) {
    std::vector<std::string> names;
    for (POSITION pos = list.GetHeadPosition(); pos != nullptr;) {
        names.push_back(list.GetNext(pos)->GetRuntimeClass()->m_lpszClassName);
    }
    return names;
}

std::vector<std::string> Names(std::initializer_list<ModulClass> classes) {
    std::vector<std::string> names;
    for (ModulClass cls : classes) names.push_back(model::ModulClassName(cls));
    return names;
}

TEST_F(DocumentTest, CatalogueHoldsEveryInsertableClassInItsOrder) {
    const ScopedStandInFamilies families(ScopedStandInFamilies::AllModulClasses());
    CQelRemoteDTMDoc doc;
    const std::vector<std::string> names = ClassNames(*doc.GetPrototypeList());
    ASSERT_EQ(names.size(), 36u);
    EXPECT_EQ(names.front(), "CModulSwitchAmp2");
    EXPECT_EQ(names.back(), "CModulBinOutGroupF");
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 5),
              Names({ModulClass::SwitchAmp2, ModulClass::SwitchAmp3, ModulClass::Counter, ModulClass::SwitchAmp8,
                     ModulClass::ValveDriverA}));
    EXPECT_EQ(std::vector<std::string>(names.begin() + 16, names.begin() + 31),
              Names({ModulClass::ValveDriverM, ModulClass::TransmitterA, ModulClass::TransmitterB,
                     ModulClass::OutputIsolatorA, ModulClass::OutputIsolatorB, ModulClass::TempA, ModulClass::TempB,
                     ModulClass::TempC, ModulClass::TempD, ModulClass::TempE, ModulClass::BinOutA, ModulClass::BinOutD,
                     ModulClass::BinOutE, ModulClass::BinOutF, ModulClass::BinOutGroupA}));
    for (const std::string& left : Names({ModulClass::CommUnit, ModulClass::BinOutB, ModulClass::BinOutC})) {
        EXPECT_EQ(std::count(names.begin(), names.end(), left), 0) << left;
    }
    EXPECT_TRUE(doc.GetStationList()->IsEmpty());
}

// A prototype is the default-constructed module: no SetTyp reaches it, not even for the classes
// whose factory rows always call SetTyp, so it keeps the default variant under which the class's
// stored values are assigned (the main window's WM_USER+7 through AssignToSameClass).
TEST_F(DocumentTest, PrototypesAreDefaultConstructedAndTakeStoredValues) {
    const ScopedStandInFamilies families;
    CQelRemoteDTMDoc doc;
    CModulList& prototypes = *doc.GetPrototypeList();
    ASSERT_EQ(prototypes.GetCount(), 36);
    for (POSITION pos = prototypes.GetHeadPosition(); pos != nullptr;) {
        const auto* prototype = dynamic_cast<qz::testing::CStandInModul*>(prototypes.GetNext(pos));
        ASSERT_NE(prototype, nullptr);
        const ModulClass cls = prototype->GetModulClass();
        SCOPED_TRACE(model::ModulClassName(cls));
        EXPECT_EQ(prototype->calls, std::vector<std::string>{});
        EXPECT_EQ(prototype->GetTyp(), qz::testing::CStandInModul::DefaultCode(cls));

        qz::testing::CStandInModul edited(cls);
        edited.value = 100 + int(cls);
        EXPECT_EQ(prototypes.AssignToSameClass(&edited), 0);
        EXPECT_EQ(prototype->value, 100 + int(cls)) << "the stored values reach the prototype";
    }
    // The classes whose rows always call SetTyp keep their default variants.
    for (const auto& [cls, code] : {std::pair{ModulClass::TransmitterA, 3101}, std::pair{ModulClass::TransmitterB, 3105},
                                    std::pair{ModulClass::OutputIsolatorA, 4101},
                                    std::pair{ModulClass::OutputIsolatorB, 4105}}) {
        const CModul* prototype = doc.FindPrototype(cls);
        ASSERT_NE(prototype, nullptr);
        EXPECT_EQ(prototype->GetTyp(), code) << model::ModulClassName(cls);
    }
}

TEST_F(DocumentTest, CatalogueHoldsOnlyTheClassesThatExist) {
    {
        CQelRemoteDTMDoc doc;
        EXPECT_TRUE(doc.GetPrototypeList()->IsEmpty()) << "no module family has joined";
    }
    const ScopedStandInFamilies families({ModulClass::BinOutGroupF, ModulClass::TempC, ModulClass::BinOutB,
                                          ModulClass::SwitchAmp2, ModulClass::Counter});
    CQelRemoteDTMDoc doc;
    EXPECT_EQ(ClassNames(*doc.GetPrototypeList()),
              Names({ModulClass::SwitchAmp2, ModulClass::Counter, ModulClass::TempC, ModulClass::BinOutGroupF}));

    // The module selection finds the prototypes by class.
    const model::IModulCatalogue& catalogue = doc;
    EXPECT_EQ(catalogue.FindPrototype(ModulClass::TempC), doc.GetPrototypeList()->GetAt(doc.GetPrototypeList()->FindIndex(2)));
    EXPECT_EQ(catalogue.FindPrototype(ModulClass::SwitchAmp2), doc.GetPrototypeList()->GetHead());
    for (ModulClass absent : {ModulClass::BinOutB, ModulClass::TempA, ModulClass::CommUnit}) {
        EXPECT_EQ(catalogue.FindPrototype(absent), nullptr) << model::ModulClassName(absent);
    }
}

// The valve drivers share one run-time class: the document finds their prototypes by the master
// table's row of each prototype's own type code, and the insert dialog's selection builds every
// variant it offers from them.
TEST_F(DocumentTest, EveryValveDriverVariantIsFoundAndBuiltByTheSelection) {
    const modules::ScopedModulFamilies families;
    CQelRemoteDTMDoc doc;
    for (int i = int(ModulClass::ValveDriverA); i <= int(ModulClass::ValveDriverM); ++i) {
        SCOPED_TRACE(model::ModulClassName(ModulClass(i)));
        const CModul* prototype = doc.FindPrototype(ModulClass(i));
        ASSERT_NE(prototype, nullptr);
        EXPECT_STREQ(prototype->GetRuntimeClass()->m_lpszClassName, "CModulValveDriver");
        EXPECT_EQ(model::FindModulType(prototype->GetTyp())->cls, ModulClass(i));
    }
    for (const auto& [unitCode, rows] : {std::pair{8105, 14u}, std::pair{8205, 13u}}) {
        SCOPED_TRACE(unitCode);
        CModulList station;
        POSITION pos = nullptr;
        ASSERT_NE(station.CreateModul(unitCode, pos, unitCode == 8205), nullptr);
        CModulSelect select(doc, station);
        select.SelectClass(CModulSelect::kValveDriver);
        ASSERT_EQ(select.GetDeviceRows().size(), rows);
        for (int r = 0; r < int(rows); ++r) {
            const CModulSelect::DeviceRow row = select.GetDeviceRows()[size_t(r)];
            SCOPED_TRACE(row.code);
            ASSERT_TRUE(select.SelectDevice(r));
            std::unique_ptr<CModul> built(select.CreateSelectedModul());
            ASSERT_NE(built, nullptr);
            EXPECT_EQ(built->GetDevice(), row.codeText);
            EXPECT_EQ(model::FindModulType(built->GetTyp())->cls, model::FindModulType(row.code)->cls);
            EXPECT_EQ(built->IsZun(), unitCode == 8205 ? TRUE : FALSE);
        }
    }
}

}  // namespace
