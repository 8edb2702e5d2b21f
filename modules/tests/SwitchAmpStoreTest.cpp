// The switch amplifiers in the frame's store: shared items and groups, the parameters written in
// full and as a value list, read back in both modes, deleted under the Runswap rule.

#include <algorithm>
#include <limits>

#include "modules/tests/SwitchAmpTestSupport.h"

namespace {

using qz::testing::ParameterRecord;
using qz::testing::StoreCall;
using qz::testing::VariantText;
using switchamp::CBinaryModul;

// Runs switch amplifiers against the test store and checks both what the store holds and the
// journal of calls that led there. WriteFull prepares a written module and clears the journal, so
// later checks see just the calls of the step under test. Names in the store begin with M and the
// slot in two digits, such as M05 for slot 5, so a module has to be read with the prefix of the
// slot it was written under.
class SwitchAmpStoreTest : public switchamp::SwitchAmpFixture {
protected:
    // The position of the first store call "Method name" (names joined by blanks) after `after`,
    // -1 when none.
    int IndexOf(const std::string& line, int after = -1) const {
        // The result counts from the start of the journal, not from `after`, so a hit can be
        // passed on as the next `after`. With the default -1 the search begins at the first call.
        const auto calls = StoreCalls();
        const auto it = std::find(calls.begin() + (after + 1), calls.end(), line);
        return it == calls.end() ? -1 : int(it - calls.begin());
    }
    std::vector<StoreCall> CallsOf(const std::string& method) const { return Store().Calls().Of(method); }
    void WriteFull(CBinaryModul& m) {
        // A failing ASSERT leaves this helper but not the calling test, which carries on with its
        // next statement.
        ASSERT_EQ(m.DTMWriteModulInDatabase(nullptr, InstanceId(), Context(), 0, 0), S_OK);
        Store().ClearJournal();
    }
};

// ---- full write ------------------------------------------------------------------------------

TEST_F(SwitchAmpStoreTest, FullWriteJournal) {
    auto m = Build(1102, 3);
    switchamp::FillChannels(*m, false);
    // Index 5 is the sixth terminal of the 3-channel module and appears in the store as "C:6 Cable
    // from".
    m->GetCableFrom()[5] = "X6";
    // The last two arguments choose the form: the first is 1 for values alone, the second 1 for
    // the write after an upload. Two zeros ask for the full write.
    ASSERT_EQ(m->DTMWriteModulInDatabase(nullptr, InstanceId(), Context(), 0, 0), S_OK);
    EXPECT_FALSE(m->IsModified());

    // Order: common parameters, shared items (each deleted first), process items, groups, then
    // the parameters row by row and the terminal texts.
    const std::vector<std::string> order = {
        "WriteParameterInfo M03TagNo", "DeleteParameter M03ModuleID", "WriteParameterInfo M03ModuleID",
        "WriteParameterInfo M03CfgData", "WriteParameterInfo M03ModuleType", "WriteParameterInfo M03Slot",
        "WriteParameterInfo M03ModuleRef", "WriteParameterInfo M03_DI_0", "WriteParameterInfo M03Ch_2_NUM",
        "DefineGroup M03_DI_0_GR", "DefineGroup M03_DI_LF0_GR", "DefineGroup M03_DI_2_GR",
        "DefineGroup M03Module_GR", "WriteParameterInfo M03TagNo. K1", "WriteParameterInfo M03TagNo. K3",
        "WriteParameterInfo M03A-Mode Ch1", "WriteParameterInfo M03Contact Mode Ch3",
        "WriteParameterInfo M03C:1 Cable from", "WriteParameterInfo M03C:6 Cable Name"};
    int previous = -1;
    for (const std::string& line : order) {
        // Each search starts behind the previous hit, so a line that exists but comes too early is
        // not found and gives -1. That is how the list checks the order and not just the presence
        // of the calls.
        const int at = IndexOf(line, previous);
        EXPECT_GT(at, previous) << line;
        previous = at;
    }
    EXPECT_EQ(StoreCalls().back(), "WriteParameterInfo M03C:6 Cable Name");

    // Shared items.
    EXPECT_EQ(ValueText("M03ModuleID"), "VT_BSTR \"3\"");
    EXPECT_EQ(qz::testing::HexBytes(qz::testing::Bytes(Store().Value(Id(), "M03CfgData")->parray)), "10");
    EXPECT_EQ(ValueText("M03ModuleType"), "VT_BSTR \"1X02 Digital Input 3-channel\"");
    EXPECT_EQ(ValueText("M03Slot"), "VT_I4 3");
    EXPECT_EQ(Rec("M03Slot")->m_objectType, FDT_MODULE_SLOT);
    EXPECT_EQ(ValueText("M03ModuleRef"), "VT_I2 0");
    // Groups.
    EXPECT_EQ(Store().Group(Id(), "M03_DI_1_GR")->members,
              (std::vector<std::string>{"M03_DI_1", "M03Ch_1_INV", "M03Ch_1_NUM"}));
    // The LF groups have no inversion item, hence two members against the three of the group
    // above.
    EXPECT_EQ(Store().Group(Id(), "M03_DI_LF2_GR")->members, (std::vector<std::string>{"M03_DI_LF2", "M03Ch_2_NUM"}));
    EXPECT_EQ(Store().Group(Id(), "M03_DI_LF2_GR")->groupId, FDT_GROUP_CHANNEL);
    const auto module = Store().Group(Id(), "M03Module_GR");
    ASSERT_TRUE(module);
    EXPECT_EQ(module->groupId, FDT_GROUP_MODULE);
    // Five shared items and two groups for each of the three channels: 5 + 2 * 3 = 11. The items
    // come first, so index 4 is the last of them and index 10 the last channel group.
    EXPECT_EQ(module->members.size(), 11u);
    EXPECT_EQ(module->members[4], "M03ModuleRef");
    EXPECT_EQ(module->members[10], "M03_DI_LF2_GR");
    // Parameter records: TAG numbers public, the others private; types as the table says.
    const auto tag = Rec("M03TagNo. K2");
    EXPECT_EQ(tag->m_private, VARIANT_FALSE);
    EXPECT_EQ(tag->m_objectType, 0x10000);
    EXPECT_EQ(VariantText(tag->m_value), "VT_BSTR \"TAG-2\"");
    const auto mode = Rec("M03A-Mode Ch2");
    EXPECT_EQ(mode->m_private, VARIANT_TRUE);
    EXPECT_EQ(mode->m_dataType, 0);
    EXPECT_EQ(VariantText(mode->m_value), "VT_I2 1");
    // The store holds the value itself, 1 for on, while the station file writes it as 100.
    EXPECT_EQ(ValueText("M03Simulation Ch2"), "VT_R4 1");
    EXPECT_EQ(ValueText("M03Delay Off Ch3"), "VT_I4 59998");
    EXPECT_EQ(ValueText("M03Contact Mode Ch1"), "VT_I4 0");
    EXPECT_EQ(ValueText("M03C:6 Cable from"), "VT_BSTR \"X6\"");
}

TEST_F(SwitchAmpStoreTest, EightChannelsGoRowByRowAndTwoChannelsSkipTerminalsThreeAndSix) {
    auto eight = Build(1108, 5);
    ASSERT_EQ(eight->DTMWriteModulInDatabase(nullptr, InstanceId(), Context(), 0, 0), S_OK);
    // The last TAG comes before the first mode: the single writes finish one parameter for the
    // whole module before they start the next.
    EXPECT_LT(IndexOf("WriteParameterInfo M05TagNo. K8"), IndexOf("WriteParameterInfo M05A-Mode Ch1"));
    // By the same count as for three channels: 5 shared items + 2 * 8 channel groups = 21.
    EXPECT_EQ(Store().Group(Id(), "M05Module_GR")->members.size(), 21u);
    // Sixteen channel groups and the module group that holds them.
    EXPECT_EQ(CallsOf("DefineGroup").size(), 17u);
    EXPECT_FALSE(TraceAt(7).empty());
    EXPECT_EQ(TraceAt(7).front(), "CModulSwitchAmp8::DTMWriteSharedDataAndGroupsInDatabase: Start\r\n");

    Store().ClearJournal();
    auto two = Build(1101, 9);
    // The terminals of the 2-channel module are 1, 2, 4 and 5, so index 2 belongs to terminal 4
    // and no name with C:3 may appear.
    two->GetWireNo()[2] = "W4";
    ASSERT_EQ(two->DTMWriteModulInDatabase(nullptr, InstanceId(), Context(), 0, 0), S_OK);
    EXPECT_EQ(ValueText("M09C:4 Wire-No."), "VT_BSTR \"W4\"");
    EXPECT_FALSE(Store().Has(Id(), "M09C:3 Cable from"));
    EXPECT_TRUE(Store().Has(Id(), "M09C:5 Cable Name"));
}

TEST_F(SwitchAmpStoreTest, StandAloneWritesNoSharedItems) {
    app.SetStandalone(TRUE);
    auto eight = Build(1108, 5);
    // S_FALSE is a success code: stand-alone the call has nothing to do, but it has not failed.
    // Its start is still traced.
    EXPECT_EQ(eight->DTMWriteSharedDataAndGroupsInDatabase(nullptr, InstanceId(), Context(), 0), S_FALSE);
    EXPECT_TRUE(StoreCalls().empty());
    EXPECT_EQ(TraceAt(7), std::vector<std::string>{"CModulSwitchAmp8::DTMWriteSharedDataAndGroupsInDatabase: Start\r\n"});
}

// ---- value-only write ------------------------------------------------------------------------

TEST_F(SwitchAmpStoreTest, ValueListOfSixtyOrThirtySixElements) {
    // No full write came before, so the store is told to create the parameters that a value write
    // names.
    Store().SetCreateOnValueWrite(true);
    auto m = Build(1102, 5);
    switchamp::FillChannels(*m, false);
    ASSERT_EQ(m->DTMWriteModulInDatabase(nullptr, InstanceId(), Context(), 1, 0), S_OK);
    auto lists = CallsOf("WriteList");
    ASSERT_EQ(lists.size(), 2u);  // the common parameters, then the module's
    const StoreCall& list = lists.back();
    // Twelve parameters for each of three channels and four texts for each of six terminals: 36 +
    // 24 = 60.
    ASSERT_EQ(list.names.size(), 60u);
    EXPECT_EQ(list.names[0], "M05TagNo. K1");
    EXPECT_EQ(list.values[0].vt, VT_BSTR);
    // Unlike the single writes of the full form, this list goes channel by channel. The index is
    // 12 * (channel - 1) + the parameter's place, with the TAG at 0 and A-Mode at 1: channel 2
    // gives 12 + 1 = 13, and Contact Mode, at 11, gives 24 + 11 = 35 for channel 3.
    EXPECT_EQ(list.names[13], "M05A-Mode Ch2");
    EXPECT_EQ(list.values[13].vt, VT_I2);
    EXPECT_EQ(list.names[35], "M05Contact Mode Ch3");
    EXPECT_EQ(list.values[35].vt, VT_I4);
    EXPECT_EQ(list.names[36], "M05C:1 Cable from");
    EXPECT_EQ(list.names[59], "M05C:6 Cable Name");
    EXPECT_TRUE(CallsOf("DefineGroup").empty());
    EXPECT_FALSE(m->IsModified());

    Store().ClearJournal();
    // With the second flag set the terminal texts drop off the end, which leaves the 36 channel
    // parameters.
    ASSERT_EQ(m->DTMWriteModulInDatabase(nullptr, InstanceId(), Context(), 1, 1), S_OK);
    lists = CallsOf("WriteList");
    ASSERT_EQ(lists.back().names.size(), 36u);
    EXPECT_EQ(lists.back().names.back(), "M05Contact Mode Ch3");

    auto two = Build(1101, 5);
    Store().ClearJournal();
    ASSERT_EQ(two->DTMWriteModulInDatabase(nullptr, InstanceId(), Context(), 1, 0), S_OK);
    // Two channels fill indexes 0 to 23. Terminals 1 and 2 take four texts each, so the third
    // terminal, C:4, starts at 32.
    EXPECT_EQ(CallsOf("WriteList").back().names[32], "M05C:4 Cable from");
}

TEST_F(SwitchAmpStoreTest, RefusedListFallsBackToSingleWrites) {
    auto m = Build(1102, 5);
    Store().SetCreateOnValueWrite(true);
    Store().FailLists();
    // Marked by hand, so the last check shows that the fallback counts as a complete write and
    // clears the mark.
    m->SetModified();
    EXPECT_EQ(m->DTMWriteModulInDatabase(nullptr, InstanceId(), Context(), 1, 0), S_OK);
    EXPECT_TRUE(CallsOf("DefineGroup").empty());
    // Every parameter with its description, terminal texts included.
    EXPECT_TRUE(Store().Has(Id(), "M05Contact Mode Ch3"));
    EXPECT_TRUE(Store().Has(Id(), "M05C:6 Cable Name"));
    // The private mark belongs to a parameter's description, which a list of bare values does not
    // carry.
    EXPECT_EQ(Rec("M05A-Mode Ch1")->m_private, VARIANT_TRUE);
    EXPECT_FALSE(m->IsModified());
}

// The write after a whole-station upload (second flag 1) keeps the store's cable texts and its
// "Runswap Param": neither the list nor the single writes of either form carry them.
TEST_F(SwitchAmpStoreTest, TheWriteAfterAnUploadLeavesCableTextsAndRunswapOut) {
    struct Case {
        const char* what;
        int valueOnly;
        bool refuseLists;
    };
    const Case cases[] = {{"full write", 0, false}, {"value list", 1, false}, {"refused value list", 1, true}};
    Store().SetCreateOnValueWrite(true);
    // Each case gets a slot of its own, so the checks for absent names are not answered by what an
    // earlier case has written.
    int slot = 3;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto m = Build(1102, slot);
        // A cable text that differs from the default, so the module does have something it must
        // leave out.
        m->GetCableFrom()[0] = "X1";
        if (c.refuseLists) Store().FailLists();
        Store().ClearJournal();
        m->SetModified();
        EXPECT_EQ(m->DTMWriteModulInDatabase(nullptr, InstanceId(), Context(), c.valueOnly, 1), S_OK);
        EXPECT_FALSE(m->IsModified());
        // Gathers the names of single and list writes alike, because the three cases reach the
        // store by different calls.
        std::vector<std::string> written;
        const auto journal = Store().Calls();
        for (const StoreCall& call : journal.All())
            if (call.method.rfind("Write", 0) == 0) written.insert(written.end(), call.names.begin(), call.names.end());
        // One digit after "M0" is enough, as the slots run from 3 to 5.
        const std::string prefix = "M0" + std::to_string(slot);
        for (const std::string& name : written) {
            EXPECT_EQ(name.find("Runswap Param"), std::string::npos) << name;
            EXPECT_NE(name.rfind(prefix + "C:", 0), 0u) << name;
        }
        // Names that must still be written; without them a write that did nothing would pass the
        // two checks above.
        for (const std::string kept : {"TagNo", "A-Mode Ch1", "Contact Mode Ch3", "TagNo. K3"})
            EXPECT_NE(std::find(written.begin(), written.end(), prefix + kept), written.end()) << kept;
        EXPECT_FALSE(Store().Has(Id(), prefix + "C:1 Cable from"));
        EXPECT_FALSE(Store().Has(Id(), prefix + "Runswap Param"));
        Store().ClearAnswers();
        ++slot;
    }
}

TEST_F(SwitchAmpStoreTest, FirstFailureIsAnsweredAndKeepsTheModuleModified) {
    auto m = Build(1102, 3);
    Store().Answer("WriteParameterInfo", "M03A-Mode Ch2", 0, FDT_E_DATA_FAIL);
    // The refusal of one parameter is the result of the whole write, although the writes after it
    // succeed.
    EXPECT_EQ(m->DTMWriteModulInDatabase(nullptr, InstanceId(), Context(), 0, 0), FDT_E_DATA_FAIL);
    EXPECT_TRUE(m->IsModified());
    EXPECT_TRUE(Store().Has(Id(), "M03C:6 Cable Name"));  // the sequence went on

    // A channel group that fails is answered even when the module group succeeds.
    Store().ClearAnswers();
    Store().Answer("DefineGroup", "M03_DI_1_GR", 0, E_FAIL);
    EXPECT_EQ(m->DTMWriteSharedDataAndGroupsInDatabase(nullptr, InstanceId(), Context(), 0), E_FAIL);
    EXPECT_TRUE(Store().Group(Id(), "M03Module_GR"));
}

// ---- reading ---------------------------------------------------------------------------------

TEST_F(SwitchAmpStoreTest, WrittenThenReadIntoAFreshModuleIsEqual) {
    for (int code : {1101, 1102, 1108}) {
        SCOPED_TRACE(code);
        auto source = Build(code, 5);
        switchamp::FillChannels(*source, code == 1108);
        source->SetTagNo("MOD-5");
        for (int t = 0; t < source->GetTerminalCount(); ++t) source->GetCableDescription()[t] = CString(("D" + std::to_string(t)).c_str());
        WriteFull(*source);

        // Comes straight from the factory and not from the fixture's Build. The pointer `built`
        // owns the module, and target is just a typed view of it.
        std::unique_ptr<CModul> built(model::BuildModul(code));
        auto* target = dynamic_cast<CBinaryModul*>(built.get());
        ASSERT_NE(target, nullptr);
        // The slot has to agree with the prefix M05 that is passed to the read.
        target->SetSlot(5);
        ASSERT_EQ(target->DTMReadModulFromDatabase(InstanceId(), Context(), "M05", 1), S_OK);
        EXPECT_EQ(switchamp::ChannelText(*target), switchamp::ChannelText(*source));
        EXPECT_EQ(target->GetTagNo(), "MOD-5");
        for (int t = 0; t < source->GetTerminalCount(); ++t) EXPECT_EQ(target->GetCableDescription()[t], source->GetCableDescription()[t]);
        EXPECT_FALSE(target->IsModified());
        // One list read for the module's parameters; no single reads of them.
        EXPECT_EQ(CallsOf("ReadList").back().names.size(), size_t(20 * source->GetBinChannelCount()));
        // The journal was cleared after the write, so this looks at the calls of the read alone.
        EXPECT_EQ(IndexOf("ReadParameterInfo M05A-Mode Ch1"), -1);
        Store().ClearJournal();
    }
}

TEST_F(SwitchAmpStoreTest, MissingParameterLenientRecreatesStrictPassesOverEightChannelFails) {
    auto source = Build(1102, 5);
    // Differs from the default 0, so a recreated value of 0 can only come from the module that
    // reads, not from the one that wrote.
    static_cast<CBinChannel*>(source->GetChannel(1))->SetContactMode(2);
    WriteFull(*source);
    ASSERT_TRUE(Store().Has(Id(), "M05Contact Mode Ch2"));
    const auto snapshot = Store().Snapshot(Id());

    struct Case {
        int code;
        int strict;
        HRESULT result;
        bool recreated;
    };
    // A lenient read of the 3-channel module writes the missing parameter back, a strict one
    // passes over it and still succeeds. The 8-channel module answers a strict read with an error,
    // and a lenient one succeeds without recreating anything.
    const Case cases[] = {{1102, 0, S_OK, true}, {1102, 1, S_OK, false}, {1108, 1, FDT_E_INVALID_NAME, false}, {1108, 0, S_OK, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.code) + (c.strict ? " strict" : " lenient"));
        // An earlier case may have recreated the parameter, so each one starts again from the full
        // snapshot.
        Store().Restore(Id(), snapshot);
        if (c.code == 1108) {
            auto eight = Build(1108, 5);
            WriteFull(*eight);
        }
        // The lambda is called on the spot: it copies the store's present content, drops one
        // parameter and hands the rest back to Restore.
        Store().Restore(Id(), [&] {
            auto data = Store().Snapshot(Id());
            data.parameters.erase("M05Contact Mode Ch2");
            return data;
        }());
        auto target = Build(c.code, 5);
        target->SetModified();
        EXPECT_EQ(target->DTMReadModulFromDatabase(InstanceId(), Context(), "M05", c.strict), c.result);
        EXPECT_EQ(Store().Has(Id(), "M05Contact Mode Ch2"), c.recreated);
        // A successful read clears the mark set above, since module and store now agree; a failed
        // one leaves it.
        EXPECT_EQ(target->IsModified(), FAILED(c.result));
        if (c.recreated) {
            EXPECT_EQ(ValueText("M05Contact Mode Ch2"), "VT_I4 0");
        }
        Store().ClearJournal();
    }
}

TEST_F(SwitchAmpStoreTest, ListValuesOfAnotherTypeOrOutOfRangeKeepTheMember) {
    auto source = Build(1102, 5);
    switchamp::FillChannels(*source, false);
    WriteFull(*source);
    Store().PutValue(Id(), "M05A-Mode Ch1", _variant_t(LONG(1)));   // VT_I4 instead of VT_I2
    Store().PutValue(Id(), "M05F-Mode Ch2", _variant_t(SHORT(9)));  // outside 0..2
    Store().PutValue(Id(), "M05Delay On Ch3", _variant_t(LONG(70000)));
    Store().PutValue(Id(), "M05TagNo. K3", _variant_t(SHORT(3)));  // not a text
    _variant_t nan;
    nan.vt = VT_R4;
    // NaN compares false with both limits, so a test for "below the minimum or above the maximum"
    // would let it through.
    nan.fltVal = std::numeric_limits<float>::quiet_NaN();
    Store().PutValue(Id(), "M05Simulation Ch2", nan);
    Store().PutValue(Id(), "M05Delay Off Ch1", _variant_t(LONG(-5)));
    auto target = Build(1102, 5);
    ASSERT_EQ(target->DTMReadModulFromDatabase(InstanceId(), Context(), "M05", 0), S_OK);
    EXPECT_EQ(target->GetChannel(0)->GetAMode(), 0);
    EXPECT_EQ(target->GetChannel(1)->GetFMode(), 0);
    // Delays are clamped to the nearer limit, 70000 to 60000, while a mode out of range leaves the
    // member as it was.
    EXPECT_EQ(static_cast<CBinChannel*>(target->GetChannel(2))->GetDelayOn(), 60000);
    EXPECT_EQ(target->GetChannel(2)->GetTagNo(), "");
    // The neighbouring TAG is still read: one unusable value does not stop the rest of the list.
    EXPECT_EQ(target->GetChannel(1)->GetTagNo(), "TAG-2");
    // A number that is none (NaN) is outside every range: kept; a negative delay is taken as 0.
    EXPECT_EQ(target->GetChannel(1)->GetSimulationValue(), 0.0);
    EXPECT_EQ(static_cast<CBinChannel*>(target->GetChannel(0))->GetDelayOff(), 0);
    const auto lines = TraceAt(5);
    for (const char* line : {"DTMReadModulFromDatabase: M05Simulation Ch2 = nan outside 0..1, kept 0\r\n",
                             "DTMReadModulFromDatabase: M05Delay Off Ch1 = -5 outside 0..60000, taken as 0\r\n",
                             "DTMReadModulFromDatabase: M05Delay On Ch3 = 70000 outside 0..60000, taken as 60000\r\n"})
        EXPECT_EQ(std::count(lines.begin(), lines.end(), line), 1) << line;
}

// A list answer with fewer values than names fills what it holds; one with more fills nothing
// beyond the names (the surplus is never taken for a terminal text).
TEST_F(SwitchAmpStoreTest, AListAnswerOfAnotherLengthIsTakenAsFarAsNamesAndValuesGo) {
    auto source = Build(1102, 5);
    switchamp::FillChannels(*source, false);
    for (int t = 0; t < source->GetTerminalCount(); ++t) source->GetCableName()[t] = CString(("N" + std::to_string(t)).c_str());
    WriteFull(*source);

    auto partly = Build(1102, 5);
    // Stands for the state after 13 values: the twelve parameters of channel 1 and then the TAG of
    // channel 2, which is the first parameter of that channel.
    static_cast<CBinChannel*>(partly->GetChannel(0))->Assign(*static_cast<CBinChannel*>(source->GetChannel(0)));
    partly->GetChannel(1)->SetTagNo("TAG-2");
    struct Case {
        int count;
        CBinaryModul* expected;
        bool labels;  // the terminal texts were answered
    };
    // No values, a list that breaks off inside channel 2, the exact 60, and eight values more than
    // there are names.
    const Case cases[] = {{0, nullptr, false}, {13, partly.get(), false}, {60, source.get(), true}, {68, source.get(), true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        Store().SetListReadLength(c.count);
        auto target = Build(1102, 5);
        // Taken before the read, as the state that an empty answer has to leave untouched.
        const std::string defaults = switchamp::ChannelText(*target);
        const CString defaultName = target->GetCableName()[5];
        ASSERT_EQ(target->DTMReadModulFromDatabase(InstanceId(), Context(), "M05", 1), S_OK);
        EXPECT_EQ(switchamp::ChannelText(*target), c.expected ? switchamp::ChannelText(*c.expected) : defaults);
        EXPECT_EQ(target->GetCableName().GetSize(), 6);
        EXPECT_EQ(target->GetCableName()[5], c.labels ? CString("N5") : defaultName);
        // The request names all 60 parameters whatever the length of the answer.
        EXPECT_EQ(CallsOf("ReadList").back().names.size(), 60u);
        Store().ClearJournal();
    }
    Store().SetListReadLength(-1);
}

TEST_F(SwitchAmpStoreTest, ProtectedDataAndTheTestModeWriteBack) {
    auto source = Build(1102, 5);
    switchamp::FillChannels(*source, false);
    WriteFull(*source);
    Store().SetProtected(Id(), "M05TagNo. K1", true);
    auto target = Build(1102, 5);
    ASSERT_EQ(target->DTMReadModulFromDatabase(InstanceId(), Context(), "M05", 0), S_OK);
    // One protected parameter is enough to lock the module's data; its value is read all the same.
    EXPECT_NE(target->GetDataLocked(), 0);
    EXPECT_EQ(target->GetChannel(0)->GetTagNo(), "TAG-1");

    // Data locked: "Slot" and every process item are written protected.
    Store().SetProtected(Id(), "M05TagNo. K1", false);
    Store().ClearJournal();
    ASSERT_EQ(target->DTMWriteSharedDataAndGroupsInDatabase(nullptr, InstanceId(), Context(), 0), S_OK);
    EXPECT_EQ(Rec("M05Slot")->m_protected, VARIANT_TRUE);
    EXPECT_EQ(Rec("M05ModuleRef")->m_protected, VARIANT_FALSE);
    EXPECT_EQ(Rec("M05_DI_0")->m_protected, VARIANT_TRUE);
    EXPECT_EQ(Rec("M05Ch_2_NUM")->m_protected, VARIANT_TRUE);

    // Test mode: the read stores the delays it produced as VT_I4.
    app.SetApplicationMode(2);
    Store().PutValue(Id(), "M05Delay On Ch2", _variant_t(SHORT(20)));  // of another type: not taken
    auto tested = Build(1102, 5);
    ASSERT_EQ(tested->DTMReadModulFromDatabase(InstanceId(), Context(), "M05", 0), S_OK);
    EXPECT_EQ(ValueText("M05Delay On Ch1"), "VT_I4 100");
    // The stored 20 has the wrong type, so the fresh module keeps its 0, and the write-back
    // replaces the stored value with that.
    EXPECT_EQ(ValueText("M05Delay On Ch2"), "VT_I4 0");
    EXPECT_EQ(ValueText("M05Delay Off Ch3"), "VT_I4 59998");
}

// The test mode's write-back names the delays of channels 1 to 3 (of the 2-channel module 1 and
// 2), ON before OFF, and only the 3- and 8-channel modules trace it.
TEST_F(SwitchAmpStoreTest, TestModeWritesBackTheDelaysOfChannelsOneToThree) {
    struct Case {
        int code;
        const char* className;
        int channels;
        bool traced;
    };
    // The eight-channel module also writes back three channels, so its list has 2 * 3 = 6 names,
    // that of the two-channel module 2 * 2 = 4.
    const Case cases[] = {{1101, "CModulSwitchAmp2", 2, false}, {1102, "CModulSwitchAmp3", 3, true}, {1108, "CModulSwitchAmp8", 3, true}};
    app.SetApplicationMode(2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        auto source = Build(c.code, 5);
        switchamp::FillChannels(*source, c.code == 1108);
        WriteFull(*source);
        traces.lines.clear();
        Store().ClearJournal();
        auto target = Build(c.code, 5);
        ASSERT_EQ(target->DTMReadModulFromDatabase(InstanceId(), Context(), "M05", 0), S_OK);
        std::vector<std::string> expected;
        for (const char* kind : {"On", "Off"})
            for (int ch = 1; ch <= c.channels; ++ch) expected.push_back("M05Delay " + std::string(kind) + " Ch" + std::to_string(ch));
        const auto writes = CallsOf("WriteList");
        // The journal was cleared before the read, so this one list is the write-back itself.
        ASSERT_EQ(writes.size(), 1u);
        EXPECT_EQ(writes[0].names, expected);
        for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(writes[0].values[i].vt, VT_I4) << expected[i];
        const std::string line = std::string(c.className) + "::DTMReadModulFromDatabase: Correct Data in Database \r\n";
        const auto lines = TraceAt(5);
        EXPECT_EQ(std::count(lines.begin(), lines.end(), line), c.traced ? 1 : 0);
        // Empties the store for the next code, which uses the same slot and thus the same names.
        Store().Restore(Id(), {});
    }
}

// Deleting a module the store never held tries every deletion a written one gets. A name the
// store does not hold is nothing to delete, so the delete succeeds, and the module's removal
// (DTMDeleteModulOrWriteBack) writes nothing of it back into the store.
TEST_F(SwitchAmpStoreTest, DeletingAModuleNeverWrittenTriesEveryDeletionAndSucceeds) {
    auto m = Build(1102, 3);
    WriteFull(*m);
    // Deletes a module the store does hold, to record the calls that the second deletion is
    // compared with.
    ASSERT_EQ(m->DTMDeleteModulFromDatabase(InstanceId(), Context(), 0), S_OK);
    // Reads the journal anew at each call, so it has to be cleared between the two deletions.
    const auto deletions = [this] {
        std::vector<std::string> out;
        for (const std::string& line : StoreCalls())
            if (line.rfind("Delete", 0) == 0) out.push_back(line);
        return out;
    };
    const std::vector<std::string> ofAWrittenModule = deletions();

    Store().Restore(Id(), {});
    Store().ClearJournal();
    EXPECT_EQ(m->DTMDeleteModulFromDatabase(InstanceId(), Context(), 0), S_OK);
    // Compares names and order, so a deletion skipped because its name is missing would show here.
    EXPECT_EQ(deletions(), ofAWrittenModule);

    Store().ClearJournal();
    EXPECT_EQ(m->DTMDeleteModulOrWriteBack(InstanceId(), Context()), S_OK);
    EXPECT_TRUE(CallsOf("WriteParameterInfo").empty());
    EXPECT_TRUE(Store().Names(Id()).empty());
}

// ---- deleting --------------------------------------------------------------------------------

TEST_F(SwitchAmpStoreTest, DeleteEmptiesTheSlotAndKeepsValuesUnderTheRunswapMark) {
    auto m = Build(1102, 3);
    WriteFull(*m);
    // Both later parts of the test start from this snapshot, because each deletion changes the
    // store.
    const auto written = Store().Snapshot(Id());

    // Under the Runswap mark (mode 1, Runswap on): groups and process items go, values stay.
    ASSERT_EQ(m->DTMDeleteModulFromDatabase(InstanceId(), Context(), 1), S_OK);
    EXPECT_FALSE(Store().Group(Id(), "M03Module_GR"));
    EXPECT_FALSE(Store().Group(Id(), "M03_DI_LF1_GR"));
    EXPECT_FALSE(Store().Has(Id(), "M03_DI_0"));
    EXPECT_FALSE(Store().Has(Id(), "M03Ch_2_NUM"));
    EXPECT_TRUE(Store().Has(Id(), "M03A-Mode Ch1"));
    EXPECT_TRUE(Store().Has(Id(), "M03C:6 Cable Name"));
    EXPECT_TRUE(Store().Has(Id(), "M03TagNo"));

    // Without the mark everything of the module goes; the slot reads as empty.
    Store().Restore(Id(), written);
    ASSERT_EQ(m->DTMDeleteModulFromDatabase(InstanceId(), Context(), 0), S_OK);
    // Five names may stay under the prefix, the shared items that describe the slot itself; names
    // without the prefix do not belong to this module and pass.
    for (const std::string& name : Store().Names(Id())) EXPECT_TRUE(name.rfind("M03", 0) != 0 ||
                                                                    name == "M03ModuleID" || name == "M03Slot" ||
                                                                    name == "M03ModuleRef" || name == "M03CfgData" ||
                                                                    name == "M03ModuleType")
                                                            << name;
    EXPECT_EQ(ValueText("M03ModuleType"), "VT_BSTR \"Empty Slot / Dummy\"");

    // A refusal other than a missing name is answered; the sequence still runs to its end.
    Store().Restore(Id(), written);
    Store().Answer("DeleteParameter", "M03A-Mode Ch2", 0, FDT_E_DATA_PROTECTED);
    EXPECT_EQ(m->DTMDeleteModulFromDatabase(InstanceId(), Context(), 0), FDT_E_DATA_PROTECTED);
    // This text is deleted after the refused parameter, so its absence shows that the sequence
    // went on.
    EXPECT_FALSE(Store().Has(Id(), "M03C:6 Cable Name"));
}

// Deleted for good through DTMDeleteModulOrWriteBack, a deletion refused part-way (in the common
// parameters or among the channel values) leaves the store as the module's write made it: the
// module's own write puts back its groups, items, values and terminal texts.
TEST_F(SwitchAmpStoreTest, ARefusedDeletionLeavesTheStoreAsWritten) {
    // Two refusals fall among the common parameters and one among the channel values, so the
    // deletion has got to a different point each time.
    for (const char* refused : {"M03Active", "M03A-Mode Ch2", "M03TagNo"}) {
        SCOPED_TRACE(refused);
        auto m = Build(1102, 3);
        // Emptied before the write, so the snapshot holds nothing from the previous round.
        Store().Restore(Id(), {});
        WriteFull(*m);
        const auto written = Store().Snapshot(Id());
        Store().Answer("DeleteParameter", refused, 1, FDT_E_DATA_PROTECTED);
        // The caller still gets the refusal, even though the module has been written back.
        EXPECT_EQ(m->DTMDeleteModulOrWriteBack(InstanceId(), Context()), FDT_E_DATA_PROTECTED);
        EXPECT_EQ(qz::testing::Differences(written, Store().Snapshot(Id())), std::vector<std::string>{});
        // Otherwise the answer set for this name could reach into the next round.
        Store().ClearAnswers();
    }
}

}  // namespace
