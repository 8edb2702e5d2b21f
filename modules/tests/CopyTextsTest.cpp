// Copies of every module class: which of them carry the terminal and cable texts. The output
// modules start with empty texts; every other class takes them from its source.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "model/Modul.h"
#include "model/ModulFactory.h"
#include "model/ModulTypes.h"
#include "modules/Registration.h"

namespace {

using model::ModulClass;

// One expected outcome: carriesTexts is true when a copy must hold its source's texts, false when
// all five arrays must come out empty.
struct CopyCase {
    ModulClass cls;
    bool carriesTexts;
};

// One row for each class under test. The test compares the row count with kModulClassCount at
// compile time, so a newly added class stops the build until its row is here. The count would not
// notice a class listed twice in place of another.
constexpr CopyCase kCases[] = {
    {ModulClass::SwitchAmp2, true},     {ModulClass::SwitchAmp3, true},    {ModulClass::SwitchAmp8, true},
    {ModulClass::Counter, true},        {ModulClass::ValveDriverA, true},  {ModulClass::ValveDriverB, true},
    {ModulClass::ValveDriverC, true},   {ModulClass::ValveDriverD, true},  {ModulClass::ValveDriverE, true},
    {ModulClass::ValveDriverF, true},   {ModulClass::ValveDriverG, true},  {ModulClass::ValveDriverH, true},
    {ModulClass::ValveDriverI, true},   {ModulClass::ValveDriverJ, true},  {ModulClass::ValveDriverK, true},
    {ModulClass::ValveDriverL, true},   {ModulClass::ValveDriverM, true},  {ModulClass::TransmitterA, true},
    {ModulClass::TransmitterB, true},   {ModulClass::OutputIsolatorA, true}, {ModulClass::OutputIsolatorB, true},
    {ModulClass::TempA, true},          {ModulClass::TempB, true},         {ModulClass::TempC, true},
    {ModulClass::TempD, true},          {ModulClass::TempE, true},         {ModulClass::BinOutA, false},
    {ModulClass::BinOutB, false},       {ModulClass::BinOutC, false},      {ModulClass::BinOutD, false},
    {ModulClass::BinOutE, false},       {ModulClass::BinOutF, false},      {ModulClass::BinOutGroupA, false},
    {ModulClass::BinOutGroupB, false},  {ModulClass::BinOutGroupC, false}, {ModulClass::BinOutGroupD, false},
    {ModulClass::BinOutGroupE, false},  {ModulClass::BinOutGroupF, false},
};

// The five per-terminal arrays in one order: terminal number, cable from, description,
// wire number, cable name.
CStringArray& Texts(CModul& m, int which) {
    // Callers pass 0 to 4; the default branch serves 4 and would also take any number outside that
    // range.
    switch (which) {
        case 0: return m.GetTerminalTexts();
        case 1: return m.GetCableFrom();
        case 2: return m.GetCableDescription();
        case 3: return m.GetWireNo();
        default: return m.GetCableName();
    }
}

TEST(CopyTexts, EachClassCopiesTheTerminalAndCableTextsAsItsKindSays) {
    static_assert(std::size(kCases) == size_t(model::kModulClassCount) - 1, "every module class but the comm unit");
    // Declared outside the loop, so it outlives every source and copy built inside it.
    modules::ScopedModulFamilies families;
    for (const CopyCase& c : kCases) {
        SCOPED_TRACE(model::ModulClassName(c.cls));
        std::unique_ptr<CModul> source(model::BuildDefaultModul(c.cls));
        ASSERT_NE(source, nullptr);
        const int terminals = source->GetTerminalCount();
        // With no terminals the loops below would compare nothing and the class would pass
        // unchecked.
        ASSERT_GT(terminals, 0);
        for (int which = 0; which < 5; ++which) {
            CStringArray& texts = Texts(*source, which);
            ASSERT_EQ(texts.GetSize(), terminals);
            // Each text names its array and terminal, for example "T2.3" for terminal index 3 of
            // the cable descriptions, so a swapped array or a shifted index shows up as a wrong
            // text.
            for (int t = 0; t < terminals; ++t) texts[t] = CString(("T" + std::to_string(which) + "." + std::to_string(t)).c_str());
        }

        // The code comes from the source's own device; the class check below makes sure that it
        // leads back to the same class.
        std::unique_ptr<CModul> copy(model::CopyModul(*source, model::ModulCodeFromDevice(*source)));
        ASSERT_NE(copy, nullptr);
        ASSERT_EQ(copy->GetRuntimeClass(), source->GetRuntimeClass());
        for (int which = 0; which < 5; ++which) {
            SCOPED_TRACE(which);
            const CStringArray& texts = Texts(*copy, which);
            // The size is required of the output modules too: their arrays keep one entry per
            // terminal, and only the entries are empty.
            ASSERT_EQ(texts.GetSize(), terminals);
            for (int t = 0; t < terminals; ++t) {
                // The conditional takes the whole concatenation as its first branch, so a class
                // without texts expects "" and not a bare prefix.
                const std::string expected = c.carriesTexts ? "T" + std::to_string(which) + "." + std::to_string(t) : "";
                EXPECT_EQ(texts[t].Str(), expected) << "terminal " << t;
            }
        }
    }
}

}  // namespace
