// The temperature and voltage converters in the frame's store: shared items, process items and
// groups, the parameters of the five classes written as a list and one by one, read back as a
// list and one by one (the read-only cycle time among them), converted values, and the deletes.

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "modules/tests/TemperatureTestSupport.h"

namespace {

using qz::testing::StoreCall;
using qz::testing::VariantText;

// Codes the class can hold: its highest sensor and measurement methode.
struct ClassCase {
    int code;
    int sensorMax;
    int methodeMax;
};
const ClassCase kClasses[] = {{5001, 1, 2}, {5002, 11, 1}, {5004, 7, 2}, {5005, 11, 1}, {5006, 0, 0}};

class TemperatureStoreTest : public temptest::TempFixture {
protected:
    static CThermoSpgChannel* Spg(CModul& m, int i) { return dynamic_cast<CThermoSpgChannel*>(&Ch(m, i)); }

    // Distinct settings on every channel (channel 1 inactive), each within the class's codes and
    // exact in single precision; every terminal text.
    static void Fill(CModul& m, const ClassCase& k) {
        for (int i = 0; i < m.GetNumOfAnaChannel(); ++i) {
            CThermoChannel& c = Ch(m, i);
            c.SetTagNo(CString(("TT-" + std::to_string(i + 1)).c_str()));
            c.SetAMode(i % 3);
            c.SetFMode(2 + i);
            c.SetSimulationValue(-12.5 + i);
            c.SetSimulationStatus(0x40 + i);
            c.SetSimulationWithStatus(i % 2);
            c.SetFailSafeValue(2.25 + i);
            c.SetFailSafeStatus(3 + i);
            c.SetFailSafeWithStatus((i + 1) % 2);
            c.SetLfdOn(i % 2);
            c.SetActive(i != 0);
            c.SetScaleStatus(1 - i % 2);
            c.SetLowerScaleLimit(1000 + i);
            c.SetUpperScaleLimit(50000 + i);
            c.SetLowerValueLimit(10 + i);
            c.SetUpperValueLimit(65535 - i);
            c.SetFilter(300 + i);
            c.SetLfdDelay(20 + i);
            c.SetLineFilter((i + 1) % 2);
            c.SetFahrenheit(i % 2);
            c.SetMeasurementMethode(std::max(0, k.methodeMax - i % 2));
            c.SetSensor(std::max(0, k.sensorMax - i));
            c.SetLowerRange(-50.25f - float(i));
            c.SetUpperRange(850.5f + float(i));
            c.SetReferenceValue(21.75f + float(i));
            if (CThermoSpgChannel* spg = Spg(m, i)) spg->SetScanRate(7 + i);
        }
        switchamp::FillTerminalTexts(m);
    }

    // Every setting of every channel and every terminal text.
    static std::string Settings(CModul& m) {
        std::string out;
        for (int i = 0; i < m.GetNumOfAnaChannel(); ++i) {
            const CThermoChannel& c = Ch(m, i);
            char line[400];
            std::snprintf(line, sizeof line,
                          "[%s a%d f%d sv%.17g ss%d sw%d fv%.17g fs%d fw%d lfd%d act%d sc%d ls%d us%d lv%d uv%d fi%d "
                          "ld%d lf%d ts%d me%d se%d cy%d lr%.9g ur%.9g rv%.9g scan%d]",
                          c.GetTagNo().GetString(), c.GetAMode(), c.GetFMode(), c.GetSimulationValue(),
                          c.GetSimulationStatus(), c.GetSimulationWithStatus(), c.GetFailSafeValue(),
                          c.GetFailSafeStatus(), c.GetFailSafeWithStatus(), c.GetLfdOn(), c.IsActive(),
                          c.GetScaleStatus(), c.GetLowerScaleLimit(), c.GetUpperScaleLimit(), c.GetLowerValueLimit(),
                          c.GetUpperValueLimit(), c.GetFilter(), c.GetLfdDelay(), c.GetLineFilter(), c.IsFahrenheit(),
                          c.GetMeasurementMethode(), c.GetSensor(), c.GetCycleTime(), double(c.GetLowerRange()),
                          double(c.GetUpperRange()), double(c.GetReferenceValue()),
                          Spg(m, i) != nullptr ? Spg(m, i)->GetScanRate() : -1);
            out += line;
        }
        for (int t = 0; t < int(m.GetCableFrom().GetSize()); ++t)
            out += std::string(" ") + m.GetCableFrom()[t].GetString() + "/" + m.GetCableDescription()[t].GetString() +
                   "/" + m.GetWireNo()[t].GetString() + "/" + m.GetCableName()[t].GetString();
        return out;
    }

    // The cycle time items the frame keeps (no converter writes them), so that a list read finds
    // every name.
    void PutCycleTimes(CModul& m, const std::string& prefix) {
        if (m.GetNumOfAnaChannel() == 1) {
            Put(prefix + "Cycle Time", _variant_t(SHORT(Ch(m, 0).GetCycleTime())));
            return;
        }
        for (int i = 0; i < 4; ++i)
            Put(prefix + "Cycle Time Ch" + std::to_string(i + 1), _variant_t(SHORT(Ch(m, i).GetCycleTime())));
    }

    std::vector<std::string> Members(const std::string& group) const {
        const auto g = Store().Group(Id(), group);
        return g ? g->members : std::vector<std::string>{"(no group)"};
    }
    std::string Left() const {
        std::string left;
        for (const std::string& name : Store().Names(Id())) left += name + ";";
        return left;
    }
    // Whether a single read asked for the name.
    bool ReadSingly(const std::string& name) const {
        const auto names = Written("ReadParameterInfo");
        return std::find(names.begin(), names.end(), name) != names.end();
    }
    // The names of the calls of one method, in order.
    std::vector<std::string> Written(const std::string& method) const {
        std::vector<std::string> out;
        for (const StoreCall& call : Store().Calls().Of(method)) out.insert(out.end(), call.names.begin(), call.names.end());
        return out;
    }
};

// ---- shared items, process items and groups ----------------------------------------------------------

TEST_F(TemperatureStoreTest, ProcessItemsOfAFourChannelModuleInTheStationsRun) {
    auto m = Make(5004, 3);
    ASSERT_EQ(m->DTMWriteModulInDatabase(nullptr, InstanceId(), Context(), 0, 0), S_OK);
    EXPECT_EQ(qz::testing::HexBytes(qz::testing::Bytes(Store().Value(Id(), "M03CfgData")->parray)), "53");
    for (int i = 0; i < 4; ++i) {
        const std::string n = std::to_string(i);
        EXPECT_EQ(Members("M03_AI_" + n + "_GR"),
                  (std::vector<std::string>{"M03_AI_" + n, "M03Ch_" + n + "_INV", "M03Ch_" + n + "_NUM"}));
        EXPECT_EQ(Store().Group(Id(), "M03_AI_" + n + "_GR")->groupId, FDT_GROUP_CHANNEL);
    }
    EXPECT_EQ(Members("M03Module_GR"),
              (std::vector<std::string>{"M03ModuleID", "M03CfgData", "M03ModuleType", "M03Slot", "M03ModuleRef",
                                        "M03_AI_0_GR", "M03_AI_1_GR", "M03_AI_2_GR", "M03_AI_3_GR"}));

    // In the station's run the module's inputs begin at input byte 6.
    IFbInstanceDataPtr store(&Store());
    IoLength offsets{6, 0};
    ASSERT_EQ(m->DTMWriteCfgDataInDatabase(InstanceId(), store, offsets), S_OK);
    EXPECT_EQ(offsets, (IoLength{14, 0}));
    struct Item {
        const char* name;
        LONG index;
        LONG size;
        LONG objectType;
        const char* value;
    };
    const Item items[] = {
        {"M03_AI_0", 48, 12, FDT_INPUT_SIGNAL, "VT_UI2 0"},
        {"M03_AI_1", 64, 12, FDT_INPUT_SIGNAL, "VT_UI2 0"},
        {"M03_AI_2", 80, 12, FDT_INPUT_SIGNAL, "VT_UI2 0"},
        {"M03_AI_3", 96, 12, FDT_INPUT_SIGNAL, "VT_UI2 0"},
        {"M03Ch_2_INV", 89, 1, FDT_INVALID_BIT, "VT_I2 0"},
        {"M03Ch_2_NUM", 0, 16, FDT_CHANNELNUMBER, "VT_I2 2"},
    };
    for (const Item& item : items) {
        SCOPED_TRACE(item.name);
        const auto r = Rec(item.name);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->m_index, item.index);
        EXPECT_EQ(r->m_size, item.size);
        EXPECT_EQ(r->m_objectType, item.objectType);
        EXPECT_EQ(r->m_protected, VARIANT_FALSE);
        EXPECT_EQ(VariantText(r->m_value), item.value);
    }

    // The one-channel classes: 0x50, one channel group.
    auto one = Make(5002, 4);
    ASSERT_EQ(one->DTMWriteModulInDatabase(nullptr, InstanceId(), Context(), 0, 0), S_OK);
    EXPECT_EQ(qz::testing::HexBytes(qz::testing::Bytes(Store().Value(Id(), "M04CfgData")->parray)), "50");
    EXPECT_EQ(Members("M04Module_GR").size(), 6u);

    // Stand-alone: no store call. Marked for deletion in run: nothing written, offsets kept.
    app.SetStandalone(TRUE);
    Store().ClearJournal();
    EXPECT_EQ(m->DTMWriteSharedDataAndGroupsInDatabase(nullptr, InstanceId(), Context(), 0), S_FALSE);
    EXPECT_TRUE(Store().Calls().All().empty());
    app.SetStandalone(FALSE);
    app.SetRunswapEnabled(TRUE);
    m->SetRunswapDeleteBit(1, 0);
    IoLength kept{6, 0};
    EXPECT_EQ(m->DTMWriteCfgDataInDatabase(InstanceId(), store, kept), S_FALSE);
    EXPECT_EQ(kept, (IoLength{6, 0}));
    EXPECT_TRUE(Store().Calls().All().empty());
}

TEST_F(TemperatureStoreTest, DataLockRetryAndARefusedChannelGroup) {
    // A data-locked module: the process items and "Slot" protected, the other shared items not.
    auto m = Make(5005, 3);
    m->AddDataLocked(1);
    ASSERT_EQ(m->DTMWriteSharedDataAndGroupsInDatabase(nullptr, InstanceId(), Context(), 0), S_OK);
    for (const char* name : {"M03_AI_1", "M03Ch_1_INV", "M03Ch_1_NUM", "M03Slot"})
        EXPECT_EQ(Rec(name)->m_protected, VARIANT_TRUE) << name;
    for (const char* name : {"M03ModuleID", "M03CfgData", "M03ModuleType", "M03ModuleRef"})
        EXPECT_EQ(Rec(name)->m_protected, VARIANT_FALSE) << name;

    // A refused item is deleted and written once more; refused again, its answer ends the write
    // and the offsets stay.
    IFbInstanceDataPtr store(&Store());
    Store().ClearJournal();
    Store().Answer("WriteParameterInfo", "M03_AI_1", 1, FDT_E_DATA_FAIL);
    IoLength offsets{0, 0};
    EXPECT_EQ(m->DTMWriteCfgDataInDatabase(InstanceId(), store, offsets), S_OK);
    EXPECT_EQ(offsets, (IoLength{8, 0}));
    EXPECT_EQ(Store().Calls().Of("DeleteParameter").size(), 1u);
    Store().ClearAnswers();
    Store().Answer("WriteParameterInfo", "M03_AI_1", 0, FDT_E_DATA_FAIL);
    EXPECT_EQ(m->DTMWriteCfgDataInDatabase(InstanceId(), store, offsets), FDT_E_DATA_FAIL);
    EXPECT_EQ(offsets, (IoLength{8, 0}));

    // One channel group refused: the others and the module group are still defined; the refusal
    // is answered.
    Store().ClearAnswers();
    Store().Answer("DefineGroup", "M05_AI_1_GR", 0, E_FAIL);
    auto fresh = Make(5005, 5);
    EXPECT_EQ(fresh->DTMWriteSharedDataAndGroupsInDatabase(nullptr, InstanceId(), Context(), 0), E_FAIL);
    for (const char* group : {"M05_AI_0_GR", "M05_AI_2_GR", "M05_AI_3_GR", "M05Module_GR"})
        EXPECT_TRUE(Store().Group(Id(), group)) << group;
}

// ---- writing ---------------------------------------------------------------------------------------

TEST_F(TemperatureStoreTest, ValueListsOfEveryClass) {
    struct Case {
        int code;
        size_t values;  // the channel parameters; the terminal texts follow
        const char* second;
        const char* lastValue;
        const char* last;
    };
    const Case cases[] = {
        {5001, 22, "M12Active Ch1", "M12Reference Value", "M12C:6 Cable Name"},
        {5002, 23, "M12Active Ch1", "M12Scan Rate", "M12C:6 Cable Name"},
        {5004, 88, "M12Active Ch1", "M12Reference Value Ch4", "M12C:16 Cable Name"},
        {5005, 92, "M12Active Ch1", "M12Scan Rate Ch4", "M12C:16 Cable Name"},
        {5006, 22, "M12Active Ch1", "M12Reference Value", "M12C:6 Cable Name"},
    };
    Store().SetCreateOnValueWrite(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        auto m = Make(c.code, 12);
        m->SetModified();
        Store().ClearJournal();
        ASSERT_EQ(m->DTMWriteModulInDatabase(nullptr, InstanceId(), Context(), 1, 0), S_OK);
        EXPECT_FALSE(m->IsModified());
        // The common parameters; the one-channel classes' terminal texts, then their channel; the
        // four-channel classes' channels one list each, then their terminal texts.
        const auto lists = Store().Calls().Of("WriteList");
        const bool four = m->GetNumOfAnaChannel() == 4;
        ASSERT_EQ(lists.size(), four ? 6u : 3u);
        const StoreCall& texts = four ? lists.back() : lists[1];
        ASSERT_EQ(texts.names.size(), four ? 64u : 16u);
        EXPECT_EQ(texts.names.front(), "M12C:1 Cable from");
        EXPECT_EQ(texts.names.back(), c.last);
        std::vector<std::string> values;
        for (size_t k = four ? 1 : 2; k < (four ? 5u : 3u); ++k)
            values.insert(values.end(), lists[k].names.begin(), lists[k].names.end());
        ASSERT_EQ(values.size(), c.values);
        EXPECT_EQ(values[0], "M12TagNo. K1");
        EXPECT_EQ(values[1], c.second);
        EXPECT_EQ(values.back(), c.lastValue);
        // Nothing else: no shared items or groups, never a cycle time; the one-channel classes
        // send their values once more one by one.
        EXPECT_EQ(Store().Calls().All().size(), lists.size() + (four ? 0 : c.values));
        EXPECT_EQ(Store().Calls().Of("WriteParameter").size(), four ? 0 : c.values);
        EXPECT_TRUE(std::none_of(values.begin(), values.end(),
                                 [](const std::string& n) { return n.find("Cycle Time") != std::string::npos; }));
    }
    // The thermocouple converter's list, value by value.
    auto b = Make(5002, 12);
    Store().ClearJournal();
    ASSERT_EQ(b->DTMWriteModulInDatabase(nullptr, InstanceId(), Context(), 1, 0), S_OK);
    const StoreCall list = Store().Calls().Of("WriteList").back();
    const std::vector<std::string> names(list.names.begin(), list.names.end());
    EXPECT_EQ(names,
              (std::vector<std::string>{"M12TagNo. K1", "M12Active Ch1", "M12A-Mode Ch1", "M12F-Mode Ch1",
                                        "M12Simulation Status Ch1", "M12Fail Safe Status Ch1", "M12Simulation Ch1",
                                        "M12Fail Safe Ch1", "M12Lower Scale Limit", "M12Upper Scale Limit",
                                        "M12Scale Status", "M12Lower Value Limit", "M12Upper Value Limit",
                                        "M12LFD Channel 1", "M12PT1-Filter", "M12LFD Delay", "M12Module Options",
                                        "M12Measurement Methode", "M12Sensor", "M12Lower Range", "M12Upper Range",
                                        "M12Reference Value", "M12Scan Rate"}));
    std::vector<VARTYPE> types = {VT_BSTR, VT_I2, VT_I2, VT_I2, VT_I2, VT_I2, VT_R4, VT_R4, VT_I4, VT_I4, VT_I2, VT_I4,
                                  VT_I4, VT_I2, VT_I4, VT_I2, VT_I2, VT_I2, VT_I2, VT_R4, VT_R4, VT_R4, VT_I2};
    EXPECT_EQ(list.Types(), types);
    const StoreCall texts = Store().Calls().Of("WriteList")[1];
    ASSERT_EQ(texts.names.size(), 16u);
    const std::vector<std::string> terminals(texts.names.begin(), texts.names.begin() + 4);
    EXPECT_EQ(terminals, (std::vector<std::string>{"M12C:1 Cable from", "M12C:1 Description", "M12C:1 Wire-No.",
                                                   "M12C:1 Cable Name"}));
    EXPECT_EQ(texts.names[4], "M12C:2 Cable from");
    EXPECT_EQ(texts.names[8], "M12C:5 Cable from");
}

TEST_F(TemperatureStoreTest, FullWriteJournalAndTheActiveFlag) {
    auto b = Make(5002, 12);
    Ch(*b, 0).SetActive(0);
    ASSERT_EQ(b->DTMWriteModulInDatabase(nullptr, InstanceId(), Context(), 0, 0), S_OK);
    EXPECT_FALSE(b->IsModified());
    // After the groups: the terminal texts, then the parameters, each with its description.
    const std::vector<std::string> all = StoreCalls();
    const auto groupEnd = std::find(all.begin(), all.end(), "DefineGroup M12Module_GR");
    ASSERT_NE(groupEnd, all.end());
    std::vector<std::string> after(groupEnd + 1, all.end());
    std::vector<std::string> expected;
    for (const char* t : {"1", "2", "5", "6"})
        for (const char* k : {" Cable from", " Description", " Wire-No.", " Cable Name"})
            expected.push_back(std::string("WriteParameterInfo M12C:") + t + k);
    for (const char* n : {"TagNo. K1", "A-Mode Ch1", "F-Mode Ch1", "Simulation Status Ch1", "Fail Safe Status Ch1",
                          "Simulation Ch1", "Fail Safe Ch1", "LFD Channel 1", "Scale Status", "Lower Scale Limit",
                          "Upper Scale Limit", "Lower Value Limit", "Upper Value Limit", "PT1-Filter", "Active Ch1",
                          "LFD Delay", "Module Options", "Measurement Methode", "Sensor", "Lower Range", "Upper Range",
                          "Reference Value", "Scan Rate"})
        expected.push_back(std::string("WriteParameterInfo M12") + n);
    EXPECT_EQ(after, expected);
    EXPECT_EQ(Rec("M12Sensor")->m_private, VARIANT_TRUE);
    EXPECT_EQ(Rec("M12Sensor")->m_objectType, 0x10000);
    EXPECT_EQ(ValueText("M12Active Ch1"), "VT_I2 0");

    // Every class stores its channels' active flags and no cycle time in a full write.
    for (const ClassCase& k : kClasses) {
        SCOPED_TRACE(k.code);
        auto m = Make(k.code, 14);
        ASSERT_EQ(m->DTMWriteModulInDatabase(nullptr, InstanceId(), Context(), 0, 0), S_OK);
        EXPECT_TRUE(Store().Has(Id(), "M14Active Ch1"));
        EXPECT_EQ(Store().Has(Id(), "M14Active Ch4"), m->GetNumOfAnaChannel() == 4);
        for (const std::string& name : Store().Names(Id())) EXPECT_EQ(name.find("Cycle Time"), std::string::npos) << name;
        ASSERT_EQ(m->DTMDeleteModulFromDatabase(InstanceId(), Context(), 0), S_OK);
    }
}

TEST_F(TemperatureStoreTest, RefusedListAndTheWriteAfterAnUpload) {
    auto d = Make(5005, 6);
    ASSERT_EQ(d->DTMWriteModulInDatabase(nullptr, InstanceId(), Context(), 0, 0), S_OK);
    // A refused list: the shared items and the groups again (not the process items), then every
    // value and text one by one with its description.
    Store().FailLists();
    Store().ClearJournal();
    d->SetModified();
    EXPECT_EQ(d->DTMWriteModulInDatabase(nullptr, InstanceId(), Context(), 1, 0), S_OK);
    EXPECT_FALSE(d->IsModified());
    EXPECT_EQ(Store().Calls().Of("WriteList").size(), 6u);  // the common, four channels', the texts'
    EXPECT_EQ(Written("WriteParameter").size(), 6u);             // the common items, values only
    EXPECT_EQ(Written("WriteParameterInfo").size(), 5u + 92u + 64u);  // shared items, values, texts
    EXPECT_EQ(StructureWritten("M06", "M06_AI_0"), "shared items, module group");
    Store().ClearAnswers();

    // After a whole-station upload: the common items but "Runswap Param" and the values, no
    // cable text, in the full write and in the list.
    for (const int valueOnly : {0, 1}) {
        SCOPED_TRACE(valueOnly);
        Store().ClearJournal();
        EXPECT_EQ(d->DTMWriteModulInDatabase(nullptr, InstanceId(), Context(), valueOnly, 1), S_OK);
        std::vector<std::string> names = Written(valueOnly ? "WriteList" : "WriteParameterInfo");
        EXPECT_EQ(names.size(), (valueOnly ? 5u + 92u : 5u + 92u + 5u + 12u));  // + shared and process items
        for (const std::string& name : names) {
            EXPECT_EQ(name.rfind("M06C:", 0), std::string::npos) << name;
            EXPECT_NE(name, "M06Runswap Param");
        }
        EXPECT_NE(std::find(names.begin(), names.end(), "M06Scan Rate Ch4"), names.end());
    }
}

// ---- reading ---------------------------------------------------------------------------------------

// A store without the names this program added (the one-channel active flag, the four-channel
// scan rate), or with no cycle time, still reads strictly item by item: those are passed over.
TEST_F(TemperatureStoreTest, AStrictSingleReadPassesOverTheAddedNamesWhenMissing) {
    for (const ClassCase& k : kClasses) {
        SCOPED_TRACE(k.code);
        auto m = Make(k.code, 3);
        Fill(*m, k);
        ASSERT_EQ(m->DTMWriteModulInDatabase(nullptr, InstanceId(), Context(), 0, 0), S_OK);
        const bool four = m->GetNumOfAnaChannel() == 4;
        if (!four) {
            ASSERT_EQ(m->DTMDelete(Context(), InstanceId(), 63640, 1, 1), S_OK);  // "Active Ch1"
        }
        for (int c = 1; four && Spg(*m, 0) != nullptr && c <= 4; ++c)
            ASSERT_EQ(m->DTMDelete(Context(), InstanceId(), 63652, 1, c), S_OK);  // "Scan Rate Ch%1"
        Store().FailLists();
        auto back = Make(k.code, 3);
        ASSERT_EQ(back->DTMReadModulFromDatabase(InstanceId(), Context(), "M03", 1), S_OK);
        // What follows the passed-over names is read.
        EXPECT_EQ(Ch(*back, 0).GetReferenceValue(), Ch(*m, 0).GetReferenceValue());
        EXPECT_EQ(back->GetCableName()[0], m->GetCableName()[0]);
        Store().ClearAnswers();
        ASSERT_EQ(m->DTMDeleteModulFromDatabase(InstanceId(), Context(), 0), S_OK);
    }
}

TEST_F(TemperatureStoreTest, EveryClassWrittenAndReadIntoAFreshModuleIsEqual) {
    for (const ClassCase& k : kClasses) {
        auto m = Make(k.code, 3);
        Fill(*m, k);
        ASSERT_EQ(m->DTMWriteModulInDatabase(nullptr, InstanceId(), Context(), 0, 0), S_OK);
        // As written (no cycle time: the list is refused, every item read on its own), then with
        // the frame's cycle times (one list).
        for (const bool withCycleTimes : {false, true}) {
            SCOPED_TRACE(std::to_string(k.code) + (withCycleTimes ? " list read" : " single reads"));
            if (withCycleTimes) PutCycleTimes(*m, "M03");
            for (const int strict : {0, 1}) {
                Store().ClearJournal();
                auto back = Make(k.code, 3);
                back->SetModified();
                ASSERT_EQ(back->DTMReadModulFromDatabase(InstanceId(), Context(), "M03", strict), S_OK);
                EXPECT_EQ(Settings(*back), Settings(*m));
                EXPECT_FALSE(back->IsModified());
                // The four-channel list asks for no cycle time: it is read as written.
                EXPECT_EQ(ReadSingly("M03TagNo. K1"), !withCycleTimes && m->GetNumOfAnaChannel() == 1);
            }
        }
        ASSERT_EQ(m->DTMDeleteModulFromDatabase(InstanceId(), Context(), 0), S_OK);
    }
}

TEST_F(TemperatureStoreTest, ListReadsTakeValuesOfTheirTypeAndSetOnly) {
    auto m = Make(5002, 3);
    Fill(*m, kClasses[1]);
    ASSERT_EQ(m->DTMWriteModulInDatabase(nullptr, InstanceId(), Context(), 0, 0), S_OK);
    PutCycleTimes(*m, "M03");
    const std::string written = Settings(*m);
    struct Case {
        const char* name;
        _variant_t value;
    };
    const Case cases[] = {
        {"M03Scale Status", _variant_t(LONG(0))},  // VT_I4 where VT_I2 is expected
        {"M03Sensor", _variant_t(LONG(3))},        // VT_I4 again
        {"M03Sensor", _variant_t(SHORT(12))},      // no thermocouple
        {"M03Measurement Methode", _variant_t(SHORT(3))},
        {"M03Scan Rate", _variant_t(SHORT(0))},
        {"M03A-Mode Ch1", _variant_t(SHORT(7))},
        {"M03Lower Range", _variant_t(3.5)},  // VT_R8 where VT_R4 is expected
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + std::string(" ") + VariantText(c.value));
        ASSERT_EQ(m->DTMWriteModulInDatabase(nullptr, InstanceId(), Context(), 0, 0), S_OK);
        Put(c.name, c.value);
        traces.lines.clear();
        Store().ClearJournal();
        auto back = Make(5002, 3);
        Fill(*back, kClasses[1]);
        ASSERT_EQ(back->DTMReadModulFromDatabase(InstanceId(), Context(), "M03", 1), S_OK);
        EXPECT_FALSE(ReadSingly("M03A-Mode Ch1"));
        EXPECT_EQ(Settings(*back), written);
        if (c.value.vt == VT_I2) {
            // A code outside the class's set is traced with the item's full name.
            const auto lines = TraceAt(5);
            EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& l) {
                return l.find(std::string(c.name) + " = ") != std::string::npos;
            }));
        }
    }

    // A short answer fills only what it holds: the first five items of the list.
    ASSERT_EQ(m->DTMWriteModulInDatabase(nullptr, InstanceId(), Context(), 0, 0), S_OK);
    Store().SetListReadLength(5);
    auto back = Make(5002, 3);
    ASSERT_EQ(back->DTMReadModulFromDatabase(InstanceId(), Context(), "M03", 0), S_OK);
    auto fresh = Make(5002, 3);
    const CThermoChannel& c = Ch(*back, 0);
    EXPECT_EQ(c.GetAMode(), 0);                                         // index 0: the filled A-Mode is 0
    EXPECT_EQ(c.GetFMode(), 2);                                         // index 1
    EXPECT_EQ(c.GetSimulationStatus(), 0x40);                           // index 2
    EXPECT_EQ(c.GetFailSafeStatus(), 3);                                // index 3
    EXPECT_EQ(c.GetSimulationValue(), -12.5);                           // index 4
    EXPECT_EQ(c.GetFailSafeValue(), Ch(*fresh, 0).GetFailSafeValue());  // index 5 not answered
    EXPECT_EQ(c.GetSensor(), Ch(*fresh, 0).GetSensor());
}

TEST_F(TemperatureStoreTest, SingleReadsLenientAndStrict) {
    auto m = Make(5004, 3);
    Fill(*m, kClasses[2]);
    ASSERT_EQ(m->DTMWriteModulInDatabase(nullptr, InstanceId(), Context(), 0, 0), S_OK);
    Store().FailLists();
    // The cycle times are missing (no converter writes them) and the TAG of channel 1 as well:
    // both passed over, the strict read goes to its end.
    ASSERT_EQ(m->DTMDelete(Context(), InstanceId(), 63595, 1, 1), S_OK);  // "TagNo. K1"
    for (const int strict : {1, 0}) {
        SCOPED_TRACE(strict);
        auto back = Make(5004, 3);
        back->SetModified();
        Ch(*back, 0).SetTagNo("KEPT");
        EXPECT_EQ(back->DTMReadModulFromDatabase(InstanceId(), Context(), "M03", strict), S_OK);
        EXPECT_FALSE(back->IsModified());
        EXPECT_EQ(Ch(*back, 0).GetTagNo(), "KEPT");
        EXPECT_EQ(Ch(*back, 0).GetCycleTime(), 380);
        EXPECT_EQ(Ch(*back, 3).GetSensor(), 4);
        EXPECT_FALSE(Ch(*back, 0).IsActive());
    }
    // Another failure ends a strict read with its answer: what came before is taken, what comes
    // after is not, and the module stays modified. A lenient read passes over it.
    Store().Answer("ReadParameterInfo", "M03Sensor Ch1", 0, FDT_E_DATA_FAIL);
    auto strict = Make(5004, 3);
    strict->SetModified();
    EXPECT_EQ(strict->DTMReadModulFromDatabase(InstanceId(), Context(), "M03", 1), FDT_E_DATA_FAIL);
    EXPECT_TRUE(strict->IsModified());
    EXPECT_EQ(Ch(*strict, 0).GetMeasurementMethode(), 2);  // read before the sensor
    auto fresh = Make(5004, 3);
    EXPECT_FLOAT_EQ(Ch(*strict, 0).GetUpperRange(), Ch(*fresh, 0).GetUpperRange());  // after it: the new module's
    EXPECT_EQ(Ch(*strict, 1).GetFilter(), Ch(*fresh, 1).GetFilter());
    auto lenient = Make(5004, 3);
    EXPECT_EQ(lenient->DTMReadModulFromDatabase(InstanceId(), Context(), "M03", 0), S_OK);
    EXPECT_FLOAT_EQ(Ch(*lenient, 0).GetUpperRange(), 850.5f);
    EXPECT_EQ(Ch(*lenient, 1).GetFilter(), 301);
}

TEST_F(TemperatureStoreTest, StoredValuesAsTheChannelTakesThem) {
    auto m = Make(5002, 3);
    ASSERT_EQ(m->DTMWriteModulInDatabase(nullptr, InstanceId(), Context(), 0, 0), S_OK);
    PutCycleTimes(*m, "M03");
    struct Case {
        const char* name;
        _variant_t value;
        std::string (*taken)(const CThermoChannel&);
        const char* expected;
    };
    const Case cases[] = {
        {"M03Simulation Status Ch1", _variant_t(SHORT(258)),
         [](const CThermoChannel& c) { return std::to_string(c.GetSimulationStatus()) + "/" + std::to_string(c.GetSimulationWithStatus()); },
         "2/1"},
        // Bit 9 is not read.
        {"M03Fail Safe Status Ch1", _variant_t(SHORT(515)),
         [](const CThermoChannel& c) { return std::to_string(c.GetFailSafeStatus()) + "/" + std::to_string(c.GetFailSafeWithStatus()); },
         "3/0"},
        {"M03Module Options", _variant_t(SHORT(12)),
         [](const CThermoChannel& c) { return std::to_string(c.GetLineFilter()) + "/" + std::to_string(c.IsFahrenheit()); },
         "1/1"},
        {"M03Module Options", _variant_t(SHORT(5)),
         [](const CThermoChannel& c) { return std::to_string(c.GetLineFilter()) + "/" + std::to_string(c.IsFahrenheit()); },
         "0/1"},
        {"M03Cycle Time", _variant_t(SHORT(500)), [](const CThermoChannel& c) { return std::to_string(c.GetCycleTime()); }, "500"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + std::string(" ") + VariantText(c.value));
        Put(c.name, c.value);
        auto back = Make(5002, 3);
        ASSERT_EQ(back->DTMReadModulFromDatabase(InstanceId(), Context(), "M03", 1), S_OK);
        EXPECT_EQ(c.taken(Ch(*back, 0)), c.expected);
    }

    // Written back: the status word and the options as the channel holds them, other bits gone;
    // a percentage as the float nearest it.
    auto w = Make(5002, 3);
    Ch(*w, 0).SetSimulationStatus(2);
    Ch(*w, 0).SetSimulationWithStatus(1);
    Ch(*w, 0).SetLineFilter(1);
    Ch(*w, 0).SetFahrenheit(1);
    Ch(*w, 0).SetSimulationValue(12.345);
    ASSERT_EQ(w->DTMWriteModulInDatabase(nullptr, InstanceId(), Context(), 0, 0), S_OK);
    EXPECT_EQ(ValueText("M03Simulation Status Ch1"), "VT_I2 258");
    EXPECT_EQ(ValueText("M03Module Options"), "VT_I2 12");
    EXPECT_EQ(Store().Value(Id(), "M03Simulation Ch1")->vt, VT_R4);
    EXPECT_EQ(Store().Value(Id(), "M03Simulation Ch1")->fltVal, 12.345f);
    auto back = Make(5002, 3);
    ASSERT_EQ(back->DTMReadModulFromDatabase(InstanceId(), Context(), "M03", 1), S_OK);
    // Read back as the member keeps it, in hundredths: the float 12.3450003 is 12.35.
    EXPECT_EQ(Ch(*back, 0).GetSimulationValue(), 12.35);
}

// The voltage converter runs the same encoding of "Module Options": the line filter in bit 3,
// the temperature scale in bit 2, both ways.
TEST_F(TemperatureStoreTest, TheVoltageConvertersModuleOptionsCarryBothBits) {
    for (const auto& [stored, filter, fahrenheit] : {std::tuple{12, 1, 1}, {4, 0, 1}, {8, 1, 0}, {0, 0, 0}}) {
        SCOPED_TRACE(stored);
        auto m = Make(5106, 3);
        ASSERT_EQ(m->DTMWriteModulInDatabase(nullptr, InstanceId(), Context(), 0, 0), S_OK);
        PutCycleTimes(*m, "M03");
        Put("M03Module Options", _variant_t(SHORT(stored)));
        auto back = Make(5106, 3);
        ASSERT_EQ(back->DTMReadModulFromDatabase(InstanceId(), Context(), "M03", 0), S_OK);
        EXPECT_EQ(Ch(*back, 0).GetLineFilter(), filter);
        EXPECT_EQ(Ch(*back, 0).IsFahrenheit(), fahrenheit);
        ASSERT_EQ(back->DTMWriteModulInDatabase(nullptr, InstanceId(), Context(), 0, 0), S_OK);
        EXPECT_EQ(ValueText("M03Module Options"), "VT_I2 " + std::to_string(stored));
    }
}

// ---- deleting ----------------------------------------------------------------------------------------

TEST_F(TemperatureStoreTest, DeleteSetsWithAndWithoutTheRunswapMark) {
    struct Case {
        int code;
        bool runswap;
        int mark;
        bool valuesStay;
    };
    const Case cases[] = {{5002, false, 0, false}, {5002, true, 1, true}, {5002, false, 1, false}, {5005, false, 0, false}, {5005, true, 1, true}, {5004, true, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.code) + " Runswap " + std::to_string(c.runswap) + " mark " +
                     std::to_string(c.mark));
        app.SetRunswapEnabled(c.runswap ? TRUE : FALSE);
        auto m = Make(c.code, 3);
        ASSERT_EQ(m->DTMWriteModulInDatabase(nullptr, InstanceId(), Context(), 0, 0), S_OK);
        // An item of another family the slot held before.
        Put("M03Ch_0_CAT_ID", _variant_t(SHORT(3)));
        ASSERT_EQ(m->DTMDeleteModulFromDatabase(InstanceId(), Context(), c.mark), S_OK);
        const bool four = m->GetNumOfAnaChannel() == 4;
        std::string left = "M03CfgData;M03ModuleID;M03ModuleRef;M03ModuleType;M03Slot;";
        if (c.valuesStay) {
            // The values and cable texts stay, so the module comes back when the mark goes.
            for (const char* kept : {"M03TagNo. K1", "M03Active Ch1", "M03C:1 Cable from"})
                EXPECT_TRUE(Store().Has(Id(), kept)) << kept;
            EXPECT_TRUE(Store().Has(Id(), four ? "M03Scan Rate Ch4" : "M03Scan Rate"));
            EXPECT_TRUE(Store().Has(Id(), four ? "M03C:16 Cable Name" : "M03C:6 Cable Name"));
            left = Left();
            for (const char* gone : {"_AI_", "_INV", "_NUM", "_CAT_ID"}) EXPECT_EQ(left.find(gone), std::string::npos) << gone;
            EXPECT_FALSE(Store().Group(Id(), "M03Module_GR"));
            EXPECT_FALSE(Store().Group(Id(), "M03_AI_0_GR"));
            ASSERT_EQ(m->DTMDeleteModulFromDatabase(InstanceId(), Context(), 0), S_OK);
            left = "M03CfgData;M03ModuleID;M03ModuleRef;M03ModuleType;M03Slot;";
        }
        EXPECT_EQ(Left(), left);
        EXPECT_EQ(ValueText("M03ModuleType"), "VT_BSTR \"Empty Slot / Dummy\"");
    }
}

// "Active Ch%1" as every converter reads it, from the value list and one by one: any value
// above 0 makes the channel active, 0 and below inactive; a value of another type in the list
// leaves the flag as it was. Each case starts from the other flag, so a value not taken shows.
TEST_F(TemperatureStoreTest, TheActiveFlagIsOnForAnyValueAboveZero) {
    struct Case {
        _variant_t value;
        int before;
        int expected;
    };
    const Case cases[] = {
        {_variant_t(SHORT(-32768)), 1, 0}, {_variant_t(SHORT(-1)), 1, 0}, {_variant_t(SHORT(0)), 1, 0},
        {_variant_t(SHORT(1)), 0, 1},      {_variant_t(SHORT(2)), 0, 1},  {_variant_t(SHORT(5)), 0, 1},
        {_variant_t(SHORT(32767)), 0, 1},
    };
    for (int code : {5001, 5002, 5004, 5005, 5006}) {
        for (bool lists : {true, false}) {
            for (const Case& c : cases) {
                SCOPED_TRACE(std::to_string(code) + (lists ? " list " : " singly ") + VariantText(c.value));
                Store().ClearAnswers();
                auto m = Make(code, 3);
                ASSERT_EQ(m->DTMWriteModulInDatabase(nullptr, InstanceId(), Context(), 0, 0), S_OK);
                PutCycleTimes(*m, "M03");
                // The last channel: channel 4 of a four-channel converter.
                const int last = m->GetNumOfAnaChannel() - 1;
                Put("M03Active Ch" + std::to_string(last + 1), c.value);
                if (!lists) Store().FailLists();
                auto back = Make(code, 3);
                Ch(*back, last).SetActive(c.before);
                ASSERT_EQ(back->DTMReadModulFromDatabase(InstanceId(), Context(), "M03", 1), S_OK);
                EXPECT_EQ(Ch(*back, last).IsActive(), c.expected);
            }
        }
        // Not a number: the list leaves the flag, whichever it was.
        for (int before : {0, 1}) {
            SCOPED_TRACE(std::to_string(code) + " text, before " + std::to_string(before));
            Store().ClearAnswers();
            auto m = Make(code, 3);
            ASSERT_EQ(m->DTMWriteModulInDatabase(nullptr, InstanceId(), Context(), 0, 0), S_OK);
            PutCycleTimes(*m, "M03");
            Put("M03Active Ch1", _variant_t("5"));
            auto back = Make(code, 3);
            Ch(*back, 0).SetActive(before);
            ASSERT_EQ(back->DTMReadModulFromDatabase(InstanceId(), Context(), "M03", 1), S_OK);
            EXPECT_EQ(Ch(*back, 0).IsActive(), before);
        }
    }
}

}  // namespace
