// The document: the prototype catalogue holds one module of every registered insertable class,
// in the catalogue's order, never a comm unit or the classes the catalogue leaves out; the
// project of a new document is empty.

#include <string>
#include <vector>

#include "app/tests/AppTestSupport.h"

namespace {

using model::ModulClass;
using shelltest::StandInFamilies;

class DocumentTest : public qz::testing::FdtModelFixture {};

// Reads the names from the runtime class of each module, so the tests compare the objects really
// in the list. GetNext returns the element and moves pos on, which is why the loop has no step of
// its own.
std::vector<std::string> ClassNames(CModulList& list) {
    std::vector<std::string> names;
    for (POSITION pos = list.GetHeadPosition(); pos != nullptr;) {
        names.push_back(list.GetNext(pos)->GetRuntimeClass()->m_lpszClassName);
    }
    return names;
}

// Turns the expected classes into the same kind of strings as ClassNames, so that a mismatch
// prints readable names.
std::vector<std::string> Names(std::initializer_list<ModulClass> classes) {
    std::vector<std::string> names;
    for (ModulClass cls : classes) names.push_back(model::ModulClassName(cls));
    return names;
}

TEST_F(DocumentTest, CatalogueHoldsEveryInsertableClassInItsOrder) {
    // Has to stand before the document: a document made while no family exists has an empty
    // catalogue, as the next test shows.
    const StandInFamilies families(StandInFamilies::AllIoClasses());
    CQelRemoteDTMDoc doc;
    const std::vector<std::string> names = ClassNames(*doc.GetPrototypeList());
    // An ASSERT, because the ranges below reach up to position 31 and would run past the end of a
    // shorter list.
    ASSERT_EQ(names.size(), 36u);
    EXPECT_EQ(names.front(), "CModulSwitchAmp2");
    EXPECT_EQ(names.back(), "CModulBinOutGroupF");
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 5),
              Names({ModulClass::SwitchAmp2, ModulClass::SwitchAmp3, ModulClass::Counter, ModulClass::SwitchAmp8,
                     ModulClass::ValveDriverA}));
    // Positions 16 to 30, counted from 0. BinOutA is followed directly by BinOutD here, since the
    // two classes between them are left out.
    EXPECT_EQ(std::vector<std::string>(names.begin() + 16, names.begin() + 31),
              Names({ModulClass::ValveDriverM, ModulClass::TransmitterA, ModulClass::TransmitterB,
                     ModulClass::OutputIsolatorA, ModulClass::OutputIsolatorB, ModulClass::TempA, ModulClass::TempB,
                     ModulClass::TempC, ModulClass::TempD, ModulClass::TempE, ModulClass::BinOutA, ModulClass::BinOutD,
                     ModulClass::BinOutE, ModulClass::BinOutF, ModulClass::BinOutGroupA}));
    for (const std::string& left : Names({ModulClass::CommUnit, ModulClass::BinOutB, ModulClass::BinOutC})) {
        EXPECT_EQ(std::count(names.begin(), names.end(), left), 0) << left;
    }
    // Each prototype is its class's default module.
    for (POSITION pos = doc.GetPrototypeList()->GetHeadPosition(); pos != nullptr;) {
        const auto* prototype = dynamic_cast<shelltest::CStandInModul*>(doc.GetPrototypeList()->GetNext(pos));
        ASSERT_NE(prototype, nullptr);
        EXPECT_EQ(prototype->GetTyp(), shelltest::CStandInModul(prototype->cls).GetTyp());
    }
    EXPECT_TRUE(doc.GetStationList()->IsEmpty());
}

TEST_F(DocumentTest, CatalogueHoldsOnlyTheClassesThatExist) {
    {
        // The inner block destroys this document before the families join, so that the one below
        // starts afresh.
        CQelRemoteDTMDoc doc;
        EXPECT_TRUE(doc.GetPrototypeList()->IsEmpty()) << "no module family has joined";
    }
    // Given out of order on purpose, with BinOutB among them: of the five classes four must
    // appear, sorted into the catalogue's order.
    const StandInFamilies families({ModulClass::BinOutGroupF, ModulClass::TempC, ModulClass::BinOutB,
                                    ModulClass::SwitchAmp2, ModulClass::Counter});
    CQelRemoteDTMDoc doc;
    EXPECT_EQ(ClassNames(*doc.GetPrototypeList()),
              Names({ModulClass::SwitchAmp2, ModulClass::Counter, ModulClass::TempC, ModulClass::BinOutGroupF}));

    // The module selection finds the prototypes by class.
    const model::IModulCatalogue& catalogue = doc;
    // Compares pointers: the catalogue must hand out the very object in the list. Index 2 is the
    // third entry, after SwitchAmp2 and Counter.
    EXPECT_EQ(catalogue.FindPrototype(ModulClass::TempC), doc.GetPrototypeList()->GetAt(doc.GetPrototypeList()->FindIndex(2)));
    EXPECT_EQ(catalogue.FindPrototype(ModulClass::SwitchAmp2), doc.GetPrototypeList()->GetHead());
    // BinOutB has a family but is kept out of the catalogue; the other two have no family in this
    // test. Both cases must give nullptr.
    for (ModulClass absent : {ModulClass::BinOutB, ModulClass::TempA, ModulClass::CommUnit}) {
        EXPECT_EQ(catalogue.FindPrototype(absent), nullptr) << model::ModulClassName(absent);
    }
}

}  // namespace
