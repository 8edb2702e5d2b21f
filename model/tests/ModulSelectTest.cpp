// The module selection: the rows offered per product line, firmware and FW spec functions, the
// template of a chosen type, the backplane refusal and the module built from the template.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "model/ModulSelect.h"
#include "model/tests/TestFamilies.h"

namespace listtest {
namespace {

using model::ModulClass;

// One stand-in prototype per module class.
class TestCatalogue : public model::IModulCatalogue {
public:
    TestCatalogue() {
        for (int i = 1; i < model::kModulClassCount; ++i) {
            prototypes[ModulClass(i)] = std::make_unique<CStandInModul>(ModulClass(i));
        }
    }
    // The map keeps ownership and the caller gets a borrowed pointer. A class that is absent from
    // the map gives null, which is how a type without a prototype is simulated.
    CModul* FindPrototype(ModulClass cls) const override {
        const auto it = prototypes.find(cls);
        return it != prototypes.end() ? it->second.get() : nullptr;
    }
    std::map<ModulClass, std::unique_ptr<CModul>> prototypes;
};

// Row order is kept, so comparing the result with an expected list checks the order of the rows as
// well as which codes are offered.
std::vector<int> Codes(const std::vector<CModulSelect::DeviceRow>& rows) {
    std::vector<int> codes;
    for (const auto& row : rows) codes.push_back(row.code);
    return codes;
}

// Both ends are included: Range(2101, 2113) gives 13 codes. A first above last gives an empty
// list.
std::vector<int> Range(int first, int last) {
    std::vector<int> codes;
    for (int c = first; c <= last; ++c) codes.push_back(c);
    return codes;
}

// The first list is taken by value, so appending changes a local copy. The order is a, then b,
// which lets nested calls spell out a longer row list from left to right.
std::vector<int> Join(std::vector<int> a, const std::vector<int>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// GoogleTest builds a new fixture for each test, so a prototype replaced or erased in one test is
// back to its default in the next.
class ModulSelectTest : public ListTest {
protected:
    TestCatalogue catalogue;
};

// Whole vectors are compared, so a changed order or an additional class fails here just as a
// changed text does.
TEST_F(ModulSelectTest, ClassList) {
    std::vector<std::string> names;
    for (const CString& name : CModulSelect::GetClassNames()) names.push_back(name.Str());
    EXPECT_EQ(names, (std::vector<std::string>{"Binary Input", "Solenoid Valve Driver", "Transmitter Power Supply",
                                               "Output Isolator", "Temp./Volt.-Converter", "Digital Output"}));
}

// BuildDeviceRows is static and gets the station as a plain value, so the row rules are checked
// without a module list, a catalogue or a selection object.
TEST_F(ModulSelectTest, RowsPerLineFirmwareAndSpecFunctions) {
    struct Case {
        const char* name;
        int cls;
        CModulSelect::StationKind station;  // zun, fw5, fw6, FW spec functions
        std::vector<int> codes;
    };
    const BOOL Q = FALSE;
    const BOOL Z = TRUE;
    // The last station value decides the 6110 to 6115 rows at firmware 6. With 0 they are offered,
    // with 0x8000 they are dropped, and with 0x8010 they return. So 0x8000 marks the word as valid
    // and 0x0010 is the group function. With 0x0010 alone the word does not count as valid, and
    // 6210 to 6215 are offered.
    const std::vector<Case> cases = {
        {"binary Qel", CModulSelect::kBinaryInput, {Q, 0, 0, 0}, {1101, 1102, 1103, 1001, 1002, 1003}},
        {"binary Qel fw6 only", CModulSelect::kBinaryInput, {Q, 0, 1, 0}, {1101, 1102, 1103, 1001, 1002, 1003}},
        {"binary Qel fw5", CModulSelect::kBinaryInput, {Q, 1, 0, 0}, {1101, 1102, 1103, 1108, 1001, 1002, 1003, 1008}},
        {"binary Zun", CModulSelect::kBinaryInput, {Z, 0, 0, 0}, {1201, 1202, 1203, 1301, 1302, 1303}},
        {"binary Zun fw5", CModulSelect::kBinaryInput, {Z, 1, 0, 0}, {1201, 1202, 1203, 1208, 1301, 1302, 1303, 1308}},
        {"valves Qel", CModulSelect::kValveDriver, {Q, 0, 0, 0}, Join(Range(2101, 2113), {2002})},
        {"valves Zun", CModulSelect::kValveDriver, {Z, 1, 1, 0}, Range(2201, 2213)},
        {"transmitters Qel", CModulSelect::kTransmitter, {Q, 1, 0, 0}, {3101, 3102, 3103, 3002}},
        {"transmitters Qel fw6", CModulSelect::kTransmitter, {Q, 1, 1, 0}, Join(Range(3101, 3105), {3002, 3005})},
        {"transmitters Zun", CModulSelect::kTransmitter, {Z, 0, 0, 0}, {3201, 3202, 3203, 3302}},
        {"transmitters Zun fw6", CModulSelect::kTransmitter, {Z, 1, 1, 0}, Join(Range(3201, 3205), {3302, 3305})},
        {"isolators Qel", CModulSelect::kOutputIsolator, {Q, 0, 0, 0}, {4101, 4102, 4103, 4002}},
        {"isolators Qel fw6", CModulSelect::kOutputIsolator, {Q, 1, 1, 0}, Join(Range(4101, 4105), {4002, 4005})},
        {"isolators Zun", CModulSelect::kOutputIsolator, {Z, 1, 0, 0}, {4201, 4202, 4203, 4302}},
        {"isolators Zun fw6", CModulSelect::kOutputIsolator, {Z, 1, 1, 0}, Join(Range(4201, 4205), {4302, 4305})},
        {"converters Qel", CModulSelect::kTempConverter, {Q, 1, 0, 0}, {5101, 5102, 5106, 5001, 5002, 5006}},
        {"converters Qel fw6",
         CModulSelect::kTempConverter,
         {Q, 1, 1, 0},
         {5101, 5102, 5104, 5105, 5106, 5001, 5002, 5004, 5005, 5006}},
        {"converters Zun", CModulSelect::kTempConverter, {Z, 0, 0, 0}, {5201, 5202, 5206}},
        {"converters Zun fw6", CModulSelect::kTempConverter, {Z, 1, 1, 0}, {5201, 5202, 5204, 5205, 5206}},
        {"outputs Qel", CModulSelect::kDigitalOutput, {Q, 0, 0, 0}, {6101}},
        {"outputs Qel fw6 only", CModulSelect::kDigitalOutput, {Q, 0, 1, 0}, {6101}},
        {"outputs Qel fw5", CModulSelect::kDigitalOutput, {Q, 1, 0, 0}, {6101, 6108, 6005, 6006, 6008}},
        {"outputs Qel fw6, spec functions not valid",
         CModulSelect::kDigitalOutput,
         {Q, 1, 1, 0},
         Join(Join({6101, 6108}, Range(6110, 6115)), {6005, 6006, 6008})},
        {"outputs Qel fw6, no group function",
         CModulSelect::kDigitalOutput,
         {Q, 1, 1, 0x8000},
         {6101, 6108, 6005, 6006, 6008}},
        {"outputs Qel fw6, group function",
         CModulSelect::kDigitalOutput,
         {Q, 1, 1, 0x8010},
         Join(Join({6101, 6108}, Range(6110, 6115)), {6005, 6006, 6008})},
        {"outputs Zun", CModulSelect::kDigitalOutput, {Z, 0, 0, 0}, {6301}},
        {"outputs Zun fw5", CModulSelect::kDigitalOutput, {Z, 1, 0, 0x8010}, {6208, 6301, 6305, 6306, 6308}},
        {"outputs Zun fw6",
         CModulSelect::kDigitalOutput,
         {Z, 1, 1, 0x0010},
         Join(Join({6208}, Range(6210, 6215)), {6301, 6305, 6306, 6308})},
        {"no such class", 6, {Q, 1, 1, 0}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Codes(CModulSelect::BuildDeviceRows(c.cls, c.station)), c.codes);
    }
}

// The expected texts pin the exact layout: a tab, the code, a tab, then the description. Blanks
// belong to it, such as the one after "2 Ch" for 1101 and the one before "Ex" for 2101.
TEST_F(ModulSelectTest, RowTexts) {
    struct Case {
        int cls;
        BOOL zun;
        int code;
        const char* text;
    };
    const std::vector<Case> cases = {
        {CModulSelect::kBinaryInput, FALSE, 1101, "\t1101\tSwitch Amplifier, Ex, 2 Ch "},
        {CModulSelect::kBinaryInput, TRUE, 1201, "\t1201\tSwitch Amplifier, Ex(i), Field, 2 Ch"},
        {CModulSelect::kValveDriver, FALSE, 2101, "\t2101\t Ex, Uo=22V, Ra = 315 Ohm"},
        {CModulSelect::kValveDriver, FALSE, 2113, "\t2113\t Ex, Uo=26.7V, Ra = 509 Ohm"},
        {CModulSelect::kValveDriver, FALSE, 2002, "\t2002\t Uo=24V, Ra = 210 Ohm"},
        {CModulSelect::kValveDriver, TRUE, 2201, "\t2201\t Ex, F, Uo=22V, Ra = 315 Ohm"},
        {CModulSelect::kTransmitter, FALSE, 3101, "\t3101\t Ex, min. 15V"},
        {CModulSelect::kOutputIsolator, TRUE, 4302, "\t4302\t Ex(e), Field, SMART, 800 Ohm"},
        {CModulSelect::kTempConverter, TRUE, 5206, "\t5206\tVoltage-Converter, Ex, Field"},
        {CModulSelect::kDigitalOutput, FALSE, 6101, "\t6101\tRelay, 2 Ch"},
        {CModulSelect::kDigitalOutput, TRUE, 6208, "\t6208\tActive Output, Ex(i), Field, 8 Ch"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        bool found = false;
        // Both firmware flags are set and the spec function word is 0, so that rows tied to
        // firmware are in the list too. Code 6208, for example, is missing from the Zun rows
        // without fw5.
        for (const auto& row : CModulSelect::BuildDeviceRows(c.cls, {c.zun, TRUE, TRUE, 0})) {
            if (row.code != c.code) continue;
            found = true;
            EXPECT_EQ(row.ListText().Str(), c.text);
        }
        // Without this check a code that is not offered at all would pass unnoticed, because the
        // text comparison in the loop would never run.
        EXPECT_TRUE(found);
    }
}

// A code is reduced to the one its prototype stands for. The hundreds digit becomes 1, as in 1308
// to 1108. Transmitters and isolators also merge their last digit: 3102 and 3203 give 3101, while
// 3104 and 3205 give 3105. Numbers outside the known groups, such as 999 and 10101, give 0.
TEST_F(ModulSelectTest, TemplateCodes) {
    const std::vector<std::pair<int, int>> cases = {
        {1101, 1101},
        {1201, 1101},
        {1308, 1108},
        {1003, 1103},
        {2002, 2102},
        {2213, 2113},
        {3101, 3101},
        {3102, 3101},
        {3203, 3101},
        {3302, 3101},
        {3104, 3105},
        {3205, 3105},
        {3005, 3105},
        {4102, 4101},
        {4203, 4101},
        {4104, 4105},
        {4305, 4105},
        {5001, 5101},
        {5206, 5106},
        {6005, 6105},
        {6208, 6108},
        {6312, 6112},
        {999, 0},
        {10101, 0},
    };
    for (const auto& [code, expected] : cases) EXPECT_EQ(CModulSelect::TemplateCode(code), expected) << code;
}

TEST_F(ModulSelectTest, ChoosingAFieldTypeBuildsItFromTheCabinetPrototype) {
    AddCommUnit(8205, TRUE);
    CModulSelect select(catalogue, list);
    // Class 0 is selected from the start, so rows are available before any SelectClass call. No
    // device is selected yet, and until one is, OK stays off and CreateSelectedModul answers null.
    EXPECT_EQ(select.GetClassSel(), 0);
    EXPECT_EQ(Codes(select.GetDeviceRows()), (std::vector<int>{1201, 1202, 1203, 1301, 1302, 1303}));
    EXPECT_EQ(select.GetDeviceSel(), -1);
    EXPECT_FALSE(select.IsOkEnabled());
    EXPECT_EQ(select.CreateSelectedModul(), nullptr);

    EXPECT_TRUE(select.SelectDevice(0));
    EXPECT_TRUE(select.IsOkEnabled());
    // The text joins the class name and the row. Where the list text has tabs, two blanks stand
    // here.
    EXPECT_EQ(select.GetSelectedText().Str(), "Binary Input:  1201  Switch Amplifier, Ex(i), Field, 2 Ch");
    EXPECT_EQ(select.GetChosenCode(), 1201);
    // Code 1201 has template code 1101, which is the type the SwitchAmp2 prototype already has, so
    // that prototype must be the template.
    CModul* prototype = catalogue.FindPrototype(ModulClass::SwitchAmp2);
    EXPECT_EQ(select.GetTemplate(), prototype);

    // The caller owns the new module, so it goes straight into a unique_ptr. The cast below only
    // borrows it.
    std::unique_ptr<CModul> built(select.CreateSelectedModul());
    ASSERT_NE(built, nullptr);
    auto* modul = dynamic_cast<CStandInModul*>(built.get());
    ASSERT_NE(modul, nullptr);
    EXPECT_EQ(modul->copiedFrom, prototype);
    // The copy starts with the prototype's type 1101, so exactly one SetTyp call is needed to turn
    // it into 1201.
    EXPECT_EQ(modul->SetTypCalls(), std::vector<WORD>{1201});
    EXPECT_EQ(modul->GetTyp(), 1201);
    // The one entry is the comm unit added at the start: building a module does not insert it into
    // the list.
    EXPECT_EQ(list.GetCount(), 1);
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST_F(ModulSelectTest, TheStationsFlagsChooseTheRows) {
    AddCommUnit(8105);
    list.SetFwMajor(6);
    list.SetFwSpecFunctions(0x8000);
    CModulSelect select(catalogue, list);
    // Rows 1108 and 1008 need the fw5 flag, so a major version of 6 must count as firmware 5 and
    // firmware 6 at once.
    EXPECT_EQ(Codes(select.GetDeviceRows()), (std::vector<int>{1101, 1102, 1103, 1108, 1001, 1002, 1003, 1008}));
    select.SelectClass(CModulSelect::kDigitalOutput);
    // Because 0x8000 is set without 0x0010, rows 6110 to 6115 are missing although the firmware is
    // 6.
    EXPECT_EQ(Codes(select.GetDeviceRows()), (std::vector<int>{6101, 6108, 6005, 6006, 6008}));
}

TEST_F(ModulSelectTest, SetTypFollowsTheCopyOnlyWhereTheClassDoesNotBuildTheCode) {
    struct Case {
        ModulClass cls;
        int code;
        std::vector<WORD> setTyp;
    };
    // An empty list means that the copy already has the wanted code, as with 1101 from SwitchAmp2.
    // The transmitter and isolator classes get a SetTyp call even for 3101, 3105 and 4105, so
    // comparing the code with the template code is not enough to predict the call.
    const std::vector<Case> cases = {
        {ModulClass::SwitchAmp2, 1101, {}},
        {ModulClass::SwitchAmp2, 1001, {1001}},
        {ModulClass::TransmitterA, 3101, {3101}},
        {ModulClass::TransmitterB, 3105, {3105}},
        {ModulClass::OutputIsolatorB, 4105, {4105}},
        {ModulClass::BinOutA, 6101, {}},
        {ModulClass::BinOutF, 6208, {6208}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        std::unique_ptr<CModul> built(CModulSelect::CreateFromTemplate(*catalogue.FindPrototype(c.cls), c.code));
        auto* modul = dynamic_cast<CStandInModul*>(built.get());
        ASSERT_NE(modul, nullptr);
        EXPECT_EQ(modul->SetTypCalls(), c.setTyp);
        EXPECT_EQ(modul->GetTyp(), c.code);
    }
    // A prototype cannot be turned into just any code. For one it does not serve, the answer is
    // null instead of a module with a wrong type.
    const CModul& relay = *catalogue.FindPrototype(ModulClass::BinOutA);
    EXPECT_EQ(CModulSelect::CreateFromTemplate(relay, 6201), nullptr);
    EXPECT_EQ(CModulSelect::CreateFromTemplate(relay, 6102), nullptr);
    EXPECT_EQ(CModulSelect::CreateFromTemplate(relay, 8105), nullptr);
}

// A type whose template does not fit the station's backplane cannot be accepted: OK stays
// disabled and the user is told; another type can still be chosen.
TEST_F(ModulSelectTest, TheBackplaneRefusesAModule) {
    // The mask 0x04 below has just bit 2 set. Backplane type 3 is therefore refused here, and type
    // 2 is accepted at the end of the test.
    AddCommUnit(8105)->SetBackplaneType(3);
    auto* masked = new CStandInModul(ModulClass::SwitchAmp2);
    masked->qelMask = 0x04;
    catalogue.prototypes[ModulClass::SwitchAmp2].reset(masked);
    CModulSelect select(catalogue, list);

    // The answer is scripted before SelectDevice because the message box is raised inside that
    // call.
    boxes.Answer(IDOK);
    EXPECT_FALSE(select.SelectDevice(0));  // 1101
    EXPECT_FALSE(select.IsOkEnabled());
    EXPECT_EQ(select.GetDeviceSel(), -1);
    EXPECT_EQ(select.GetChosenCode(), 0);
    EXPECT_EQ(select.GetTemplate(), nullptr);
    EXPECT_EQ(select.CreateSelectedModul(), nullptr);
    // The mask query is the one call the prototype receives, so the refusal comes before any copy
    // is made.
    EXPECT_EQ(masked->calls, std::vector<std::string>{"GetBackplaneMask 0"});
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().text.Str(),
              "This kind of module could not be used within the selected backplane! \n"
              "Please choose another backplane or another module!");
    EXPECT_EQ(boxes.Last().caption.value_or(CString()).Str(), "! Attention !");
    EXPECT_EQ(boxes.Last().type, MB_ICONERROR);

    // Row 1 uses a prototype whose mask was left at its default, which shows that a refusal does
    // not block later choices.
    EXPECT_TRUE(select.SelectDevice(1));  // 1102, another class
    EXPECT_TRUE(select.IsOkEnabled());

    list.GetCommUnit()->SetBackplaneType(2);
    CModulSelect fitting(catalogue, list);
    EXPECT_TRUE(fitting.SelectDevice(0));
    // Still the one box from the refusal: neither 1102 nor the fitting backplane raised another.
    EXPECT_EQ(boxes.Count(), 1u);
}

TEST_F(ModulSelectTest, ChangingTheClassDropsTheDevice) {
    AddCommUnit(8105);
    CModulSelect select(catalogue, list);
    ASSERT_TRUE(select.SelectDevice(2));
    select.SelectClass(CModulSelect::kTransmitter);
    EXPECT_EQ(select.GetClassSel(), CModulSelect::kTransmitter);
    EXPECT_EQ(Codes(select.GetDeviceRows()), (std::vector<int>{3101, 3102, 3103, 3002}));
    EXPECT_EQ(select.GetDeviceSel(), -1);
    EXPECT_FALSE(select.IsOkEnabled());
    // The transmitter list has four rows, 0 to 3, so index 4 is just past the end. It is refused
    // and leaves OK disabled.
    EXPECT_FALSE(select.SelectDevice(4));
    EXPECT_FALSE(select.IsOkEnabled());
}

TEST_F(ModulSelectTest, ATypeWithoutPrototypeCannotBeAccepted) {
    AddCommUnit(8105);
    // From here FindPrototype answers null for the class that serves 1103, the third binary input
    // row.
    catalogue.prototypes.erase(ModulClass::Counter);
    CModulSelect select(catalogue, list);
    EXPECT_FALSE(select.SelectDevice(2));  // 1103
    EXPECT_FALSE(select.IsOkEnabled());
    EXPECT_EQ(select.GetChosenCode(), 0);
    // A missing prototype is refused silently, unlike the backplane refusal, which tells the user.
    EXPECT_EQ(boxes.Count(), 0u);
}

}  // namespace
}  // namespace listtest
