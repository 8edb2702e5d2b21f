// The module factory: the master type table, building and copying by type code, the comm-unit
// line rule, classes not yet registered, channel counts and the same-class assignment.
#include <string>
#include <vector>

#include "model/ModulTypes.h"
#include "model/tests/TestFamilies.h"

namespace listtest {
namespace {

using model::ModulClass;

// Turns type codes into modules through the list's CreateModul and AddModulCopy and the free
// functions BuildModul and CopyModul, then checks the class, code, slot and list position that
// result. Modules other than comm units are cast to CStandInModul, which remembers the class it
// was built for, its SetTyp calls and the module it was copied from; comm units are real CModul0
// objects. Most tests walk a table of codes and share the fixture's list, so a loop that leaves
// its modules there must expect the list to grow.
class FactoryTest : public ListTest {};

// One row of the build table: the code goes to CreateModul, and the other two fields say what the
// new module must report about itself.
struct BuildCase {
    int code;
    const char* className;  // "" when the code builds nothing
    bool setTyp;            // SetTyp(code) after the class's constructor
};

// The cases differ in whether the code is the one the class's constructor already sets. 1101 is
// that code for CModulSwitchAmp2, so no SetTyp call may be seen; 1001 and 1201 build the same
// class and need exactly one call with their own code.
TEST_F(FactoryTest, CodeBuildsItsClassAndCallsSetTypUnlessItIsTheDefault) {
    const BuildCase cases[] = {
        {1101, "CModulSwitchAmp2", false},
        {1001, "CModulSwitchAmp2", true},
        {1201, "CModulSwitchAmp2", true},
        {1302, "CModulSwitchAmp3", true},
        {1103, "CModulCounter", false},
        {1203, "CModulCounter", true},
        {1108, "CModulSwitchAmp8", false},
        {2001, "CModulValveDriverA", true},
        {2002, "CModulValveDriverB", true},
        {2111, "CModulValveDriverK", false},
        {2213, "CModulValveDriverM", true},
        {2112, "CModulValveDriverL", false},
        {3101, "CModulTransmitterA", true},
        {3102, "CModulTransmitterA", true},
        {3304, "CModulTransmitterB", true},
        {4302, "CModulOutputIsolatorA", true},
        {4105, "CModulOutputIsolatorB", true},
        {5101, "CModulTempA", false},
        {5204, "CModulTempC", true},
        {6101, "CModulBinOutA", false},
        {6201, "CModulBinOutA", true},
        {6105, "CModulBinOutD", false},
        {6003, "CModulBinOutB", true},
        {6110, "CModulBinOutGroupA", false},
        {6315, "CModulBinOutGroupF", true},
        // Codes of no row.
        {5, "", false},
        {9, "", false},
        {8106, "", false},
        {8208, "", false},
        {2012, "", false},
        {2013, "", false},
        {5003, "", false},
        {6001, "", false},
        {6002, "", false},
        {6102, "", false},
        {0, "", false},
        {4711, "", false},
    };
    for (const BuildCase& c : cases) {
        SCOPED_TRACE(c.code);
        // Reset for each case, so that a code that builds nothing can be seen to leave the
        // position null.
        POSITION pos = nullptr;
        CModul* modul = list.CreateModul(c.code, pos, FALSE);
        // An empty class name marks a code without a row: no module may come back and the position
        // must stay untouched.
        if (*c.className == '\0') {
            EXPECT_EQ(modul, nullptr);
            EXPECT_EQ(pos, nullptr);
            continue;
        }
        ASSERT_NE(modul, nullptr);
        // The modules of earlier cases are still in the list, so equality with the tail shows that
        // the new one was appended behind them.
        EXPECT_EQ(pos, list.GetTailPosition());
        auto* family = static_cast<CStandInModul*>(modul);
        EXPECT_STREQ(model::ModulClassName(family->GetModulClass()), c.className);
        // An empty vector is expected for a default code, a vector with just this code otherwise,
        // for example {1001}. A second call or another code would fail too.
        EXPECT_EQ(family->SetTypCalls(), c.setTyp ? std::vector<WORD>{WORD(c.code)} : std::vector<WORD>{});
        // Holds with and without a SetTyp call, so for default codes the constructor alone must
        // have set the type.
        EXPECT_EQ(family->GetTyp(), c.code);
    }
}

TEST_F(FactoryTest, EveryCodeTheFactoryBuildsIsCopiedWithItsClass) {
    for (const model::ModulTypeInfo& row : model::AllModulTypes()) {
        if (row.cls == ModulClass::CommUnit) continue;
        SCOPED_TRACE(row.code);
        POSITION pos = nullptr;
        auto* source = static_cast<CStandInModul*>(list.CreateModul(row.code, pos, FALSE));
        ASSERT_NE(source, nullptr);
        // A slot set after building can reach the copy only from the source, not from the factory.
        source->SetSlot(7);
        // The copy goes into the same list as its source, behind it, which is why the tail is
        // compared next.
        auto* copy = static_cast<CStandInModul*>(list.AddModulCopy(source, pos, FALSE));
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(pos, list.GetTailPosition());
        EXPECT_EQ(copy->copiedFrom, source);
        EXPECT_EQ(copy->GetModulClass(), row.cls);
        EXPECT_EQ(copy->GetTyp(), row.code);
        EXPECT_EQ(copy->GetSlot(), 7);
        // Each row starts with an empty list again. Neither source nor copy may be used after
        // this.
        list.DeleteAll();
    }
}

TEST_F(FactoryTest, EveryBuiltCodeHasChannelsAndAnIdentifierRule) {
    for (const model::ModulTypeInfo& row : model::AllModulTypes()) {
        SCOPED_TRACE(row.code);
        EXPECT_GE(row.channels, 1);
        EXPECT_NE(row.cfg.rule, model::CfgRule::None);
        // Only a fixed identifier rule is required to bring a count of at least 1; for the other
        // rules the count is not looked at.
        if (row.cfg.rule == model::CfgRule::Fixed) {
            EXPECT_GE(row.cfg.count, 1);
        }
        // Comparing the two conditions with each other checks both directions: a comm-unit class
        // needs the comm-unit kind, and no other class may have it.
        EXPECT_EQ(row.cls == ModulClass::CommUnit, row.kind == model::ModulKind::CommUnit);
    }
}

// The code and the zun flag are the input, the rest is expected. The stored code and the device
// text are separate fields because they can differ: code 1 with the flag set keeps type 1 but
// reports device "8201".
struct CommUnitCase {
    int code;
    BOOL zun;
    int storedCode;
    const char* device;
    BOOL zunLine;
};

// The flag can move a unit to the Zun line but never away from it: 8105 with TRUE becomes 8205,
// while 8205 with FALSE stays 8205. The general codes follow the same rule, so 2 with FALSE is
// still a Zun unit, stored as 1.
TEST_F(FactoryTest, CommUnitTakesTheVariantOfItsLine) {
    const CommUnitCase cases[] = {
        {8105, TRUE, 8205, "8205", TRUE},   // a Qel code moves to the Zun line
        {8205, FALSE, 8205, "8205", TRUE},  // a Zun code is of the Zun line whatever the flag
        {8103, TRUE, 8203, "8203", TRUE},
        {8111, TRUE, 8211, "8211", TRUE},
        {8107, FALSE, 8107, "8107", FALSE},
        {1, FALSE, 1, "8101", FALSE},  // the general Qel unit: no SetTyp
        {1, TRUE, 1, "8201", TRUE},    // SetTyp(2): the general Zun unit
        {2, TRUE, 1, "8201", TRUE},    // the old Zun code stays a Zun unit (not variant 202)
        {2, FALSE, 1, "8201", TRUE},
        {8202, FALSE, 2, "8201", TRUE},
    };
    for (const CommUnitCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.code) + (c.zun ? " Zun" : " Qel"));
        // A station of its own for each case, because the station's line and service address are
        // checked too and must come from this one unit.
        CModulList station;
        POSITION pos = nullptr;
        CModul* modul = station.CreateModul(c.code, pos, c.zun);
        ASSERT_NE(modul, nullptr);
        ASSERT_TRUE(modul->IsKindOf(RUNTIME_CLASS(CModul0)));
        auto* unit = static_cast<CModul0*>(modul);
        EXPECT_EQ(unit->GetTyp(), c.storedCode);
        EXPECT_EQ(unit->GetDevice(), CString(c.device));
        EXPECT_EQ(unit->IsZun(), c.zunLine);
        EXPECT_EQ(unit->IsFieldStation(), c.zunLine);
        EXPECT_EQ(station.IsZun(), c.zunLine);
        // The station takes its service address from the comm unit, so both must agree right after
        // the unit is created.
        EXPECT_EQ(station.GetServiceBusAddress(), unit->GetPcBusAddress());
    }
}

// The flag passed is FALSE both times, so the copy can be of the Zun line only through its code
// 8205. The address 17 shows that the unit's settings come along and reach the new station.
TEST_F(FactoryTest, CommUnitCopyKeepsItsVariantAndLine) {
    CModul0* unit = AddCommUnit(8205, FALSE);
    unit->SetPcBusAddress(17);
    CModulList other;
    POSITION pos = nullptr;
    CModul* copy = other.AddModulCopy(unit, pos, FALSE);
    ASSERT_NE(copy, nullptr);
    ASSERT_TRUE(copy->IsKindOf(RUNTIME_CLASS(CModul0)));
    EXPECT_NE(copy, unit);
    EXPECT_EQ(copy->GetTyp(), 8205);
    EXPECT_TRUE(copy->IsZun());
    EXPECT_TRUE(other.IsZun());
    EXPECT_EQ(other.GetServiceBusAddress(), 17);
}

TEST_F(FactoryTest, ClassNotRegisteredBuildsNothingAndSaysWhy) {
    // Only the registration goes away. The type table still knows 5104, so the trace can name both
    // the code and the class that is lacking.
    model::UnregisterModulClass(ModulClass::TempC);
    modultest::TraceLines trace;
    POSITION pos = nullptr;
    EXPECT_EQ(list.CreateModul(5104, pos, FALSE), nullptr);
    EXPECT_TRUE(list.IsEmpty());
    ASSERT_EQ(trace.lines.size(), 1u);
    EXPECT_NE(trace.lines[0].second.find("5104"), std::string::npos);
    EXPECT_NE(trace.lines[0].second.find("CModulTempC"), std::string::npos);

    // Each call below must give a result different from the one before it, beginning with Built
    // here, so a call that forgot to write its result would be noticed.
    model::FactoryResult result = model::FactoryResult::Built;
    EXPECT_EQ(model::BuildModul(5104, &result), nullptr);
    EXPECT_EQ(result, model::FactoryResult::NotRegistered);
    EXPECT_EQ(model::BuildModul(4711, &result), nullptr);
    EXPECT_EQ(result, model::FactoryResult::UnknownCode);
    // 8105 is a known code, yet BuildModul does not make comm units and says so with a result of
    // its own.
    EXPECT_EQ(model::BuildModul(8105, &result), nullptr);
    EXPECT_EQ(result, model::FactoryResult::CommUnit);
    EXPECT_FALSE(model::IsModulClassRegistered(ModulClass::TempC));
    EXPECT_TRUE(model::IsModulClassRegistered(ModulClass::TempD));
    // Two refusals: the comm-unit class cannot be registered even with usable operations, and no
    // class can be registered with empty ones.
    EXPECT_FALSE(model::RegisterModulClass(ModulClass::CommUnit, model::MakeModulClassOps<CStandInModul>()));
    EXPECT_FALSE(model::RegisterModulClass(ModulClass::TempC, model::ModulClassOps{}));
}

TEST_F(FactoryTest, CopyOfAModulOfAnotherClassIsRefused) {
    // The code 1101 is valid and matches the one asked for; only the object's run-time class is
    // wrong. The copy must be refused on that ground, before anything enters the list.
    modultest::CTestModul stranger;
    stranger.SetTypeCode(1101, "1101");
    modultest::TraceLines trace;
    model::FactoryResult result = model::FactoryResult::Built;
    EXPECT_EQ(model::CopyModul(stranger, 1101, &result), nullptr);
    EXPECT_EQ(result, model::FactoryResult::WrongSource);
    POSITION pos = nullptr;
    EXPECT_EQ(list.AddModulCopy(&stranger, pos, FALSE), nullptr);
    EXPECT_TRUE(list.IsEmpty());
}

TEST_F(FactoryTest, ModelNumberIsReadUpToTheFirstNonDigit) {
    modultest::CTestModul modul;
    const std::pair<const char*, int> cases[] = {
        {"8105", 8105},
        {"2201a", 2201},
        {" 1101", 1101},
        {"", 0},
        {"x1101", 0},
        {"12345678", 0},
    };
    for (const auto& [device, code] : cases) {
        // The numeric code is 0 throughout, so the result can come only from the device text.
        // "2201a" stops at the letter and gives 2201, a leading blank is skipped, and eight digits
        // give 0 instead of a cut-off number.
        modul.SetTypeCode(0, device);
        EXPECT_EQ(model::ModulCodeFromDevice(modul), code) << device;
    }
}

TEST_F(FactoryTest, ChannelCountOfType) {
    const std::pair<int, int> cases[] = {
        {1, 1},
        {2, 1},
        {8105, 1},
        {8211, 1},
        {1101, 2},
        {1102, 3},
        {1103, 1},
        {1108, 8},
        {2001, 3},
        {2213, 3},
        {2012, 0},
        {3001, 1},
        {3003, 1},
        {3104, 4},
        {3304, 4},
        {4001, 1},
        {4302, 1},
        {4304, 4},
        {5104, 4},
        {5106, 1},
        {6101, 2},
        {6201, 2},
        {6105, 4},
        {6106, 8},
        {6308, 8},
        {6310, 4},
        {6001, 0},
        {5003, 0},
        {0, 0},
        {4711, 0},
    };
    // Codes without a row, such as 2012 or 4711, have to give 0, so a caller can tell them from
    // real types, which have at least one channel.
    for (const auto& [code, channels] : cases) EXPECT_EQ(CModulList::GetChannelCountOfType(code), channels) << code;
}

TEST_F(FactoryTest, AppendCopiesTakesSelectionAndSkipsWhatCannotBeCopied) {
    CModulList other;
    POSITION pos = nullptr;
    other.CreateModul(8105, pos, FALSE);
    CModul* a = other.CreateModul(1101, pos, FALSE);
    CModul* b = other.CreateModul(2105, pos, FALSE);
    CModul* c = other.CreateModul(3101, pos, FALSE);
    a->SetSlot(1);
    b->SetSlot(2);
    b->SetSelected(TRUE);
    c->SetSlot(3);
    // The text has no leading digits, so no type code can be read from it and this module cannot
    // be copied.
    c->SetDevice("no number");
    // Comm unit, a and b arrive, c is left out. The returned 1 is therefore not the number of
    // copies.
    EXPECT_EQ(list.AppendCopies(other, FALSE), 1);
    ASSERT_EQ(list.GetCount(), 3);
    EXPECT_TRUE(list.GetHead()->IsKindOf(RUNTIME_CLASS(CModul0)));
    EXPECT_EQ(Slots(), (std::vector<int>{0, 1, 2}));
    EXPECT_FALSE(list.GetModulAtSlot(1)->IsSelected());
    EXPECT_TRUE(list.GetModulAtSlot(2)->IsSelected());
    EXPECT_EQ(other.GetCount(), 4);
}

TEST_F(FactoryTest, SameClassAssignmentReachesOnlyModulesOfTheClassAndCode) {
    StandInJournal journal;
    CStandInModul& prototype1101 = AddModul(0, 1101);
    CStandInModul& prototype1001 = AddModul(0, 1001);
    // Put in with AddTail because CreateModul would choose the class from the code and make a
    // SwitchAmp2 for 1101.
    auto* other = new CStandInModul(ModulClass::SwitchAmp3);  // code 1101 in another class
    other->SetTyp(1101);
    list.AddTail(other);
    // One journal for all three modules, so the count of 1 below covers the whole list and not
    // just the module that should match.
    for (CStandInModul* m : {&prototype1101, &prototype1001, other}) m->journal = &journal;

    CStandInModul source(ModulClass::SwitchAmp2);
    source.SetSlot(9);
    source.SetFwMajor(6);
    EXPECT_EQ(list.AssignToSameClass(&source), 0);
    EXPECT_EQ(journal.assignments, 1);
    EXPECT_EQ(prototype1101.GetFwMajor(), 6);
    // The slot changes from 0 to 9 along with the firmware number, so the assignment takes over
    // more than the type's defaults.
    EXPECT_EQ(prototype1101.GetSlot(), 9);
    EXPECT_EQ(prototype1001.GetFwMajor(), list.GetFwMajor());  // 1001 takes no defaults
    EXPECT_EQ(other->GetFwMajor(), list.GetFwMajor());         // another run-time class
}

TEST_F(FactoryTest, CommUnitsAreNeverAssigned) {
    CModul0* unit = AddCommUnit(8105);
    CModul0 source;
    // A value the unit would visibly take over if the assignment reached it; the unit must keep
    // the list's number instead.
    source.SetFwMajor(6);
    list.AssignToSameClass(&source);
    EXPECT_EQ(unit->GetFwMajor(), list.GetFwMajor());
}

}  // namespace
}  // namespace listtest
