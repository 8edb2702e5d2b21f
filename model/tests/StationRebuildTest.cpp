// The station rebuilt from the frame's store: which module sits where by the "Device" entries,
// the firmware mode flags by the comm unit's code and its "App.-Modes", the redundant comm unit,
// and the language data written when the store's language is not the program's.

#include "model/tests/Dpv1TestSupport.h"

namespace {

using dpv1test::Dpv1Fixture;

class StationRebuildTest : public Dpv1Fixture {
protected:
    HRESULT Rebuild() { return list.DTMReadAllParameters(InstanceId(), 0); }
    // The store calls that name the parameter.
    size_t CallsNaming(const std::string& name) const {
        size_t n = 0;
        for (const std::string& line : StoreCalls()) n += line.find(" " + name) != std::string::npos ? 1 : 0;
        return n;
    }
    // The names and texts of the WriteList calls of "ModuleType" entries.
    std::vector<qz::testing::StoreCall> TypeTextWrites() const {
        std::vector<qz::testing::StoreCall> out;
        const auto journal = Store().Calls();
        for (const auto& call : journal.All())
            if (call.method == "WriteList" && !call.names.empty() && call.names[0] == "M01ModuleType") out.push_back(call);
        return out;
    }
};

TEST_F(StationRebuildTest, ModulesBySlot) {
    StoreStation({{1, 1101}, {4, 5101}});
    Put("M03Device", _variant_t(LONG(2101)));  // another type: the slot stays empty
    Put("MIREX_LANGUAGE", _variant_t(LONG(9)));
    EXPECT_EQ(Rebuild(), S_OK);
    std::vector<std::pair<int, int>> slots;
    for (POSITION pos = list.GetHeadPosition(); pos != nullptr;) {
        CModul* modul = list.GetNext(pos);
        slots.emplace_back(modul->GetSlot(), modul->GetTyp());
        EXPECT_FALSE(modul->IsModified());
    }
    EXPECT_EQ(slots, (std::vector<std::pair<int, int>>{{0, 8105}, {1, 1101}, {4, 5101}}));
    EXPECT_FALSE(list.IsUnsaved());
    EXPECT_TRUE(TypeTextWrites().empty()) << "the language matches";
}

// The comm unit's code 8105 sets both firmware flags without reading its "App.-Modes".
TEST_F(StationRebuildTest, Fw6CommUnit) {
    StoreStation({}, 8105);
    Put("B01App.-Modes", _variant_t(LONG(0)));
    Put("MIREX_LANGUAGE", _variant_t(LONG(9)));
    EXPECT_EQ(Rebuild(), S_OK);
    EXPECT_TRUE(list.IsFw6Mode());
    EXPECT_TRUE(list.IsFw5Mode());
    EXPECT_GE(list.GetFwMajor(), 6);
    EXPECT_EQ(CallsNaming("B01App.-Modes"), 0u);
}

// Older comm units take the firmware-5 flag from their stored "App.-Modes"; a missing or
// mistyped one is written as 0.
struct AppModesCase {
    const char* name;
    _variant_t stored;  // VT_EMPTY: none stored
    bool fw5;
    bool writtenZero;
};

class StationRebuildAppModesTest : public StationRebuildTest, public ::testing::WithParamInterface<AppModesCase> {};

TEST_P(StationRebuildAppModesTest, OlderCommUnit) {
    const AppModesCase& c = GetParam();
    StoreStation({}, 8101);
    Remove("B01App.-Modes");
    if (c.stored.vt != VT_EMPTY) Put("B01App.-Modes", c.stored);
    Put("MIREX_LANGUAGE", _variant_t(LONG(9)));
    list.SetAppModeBit9(TRUE);
    EXPECT_EQ(Rebuild(), S_OK);
    EXPECT_EQ(list.IsFw5Mode() != FALSE, c.fw5);
    EXPECT_FALSE(list.IsFw6Mode());
    const auto value = Store().Value(Id(), "B01App.-Modes");
    if (c.writtenZero) {
        ASSERT_TRUE(value.has_value());
        EXPECT_EQ(qz::testing::VariantText(*value), "VT_I4 0");
    } else {
        EXPECT_EQ(qz::testing::VariantText(*value), qz::testing::VariantText(c.stored));
    }
}

INSTANTIATE_TEST_SUITE_P(Table, StationRebuildAppModesTest,
                         ::testing::Values(AppModesCase{"Missing", _variant_t(), false, true},
                                           AppModesCase{"Fw5Bit", _variant_t(LONG(0x100)), true, false},
                                           AppModesCase{"NoFw5Bit", _variant_t(LONG(0x200)), false, false},
                                           AppModesCase{"Text", _variant_t("256"), false, true}),
                         [](const ::testing::TestParamInfo<AppModesCase>& info) { return std::string(info.param.name); });

TEST_F(StationRebuildTest, TheSecondCommUnitIsACopyReadingItsOwnParameters) {
    StoreStation({{2, 1101}}, 8105);
    Put("B02Device", _variant_t(short(8105)));
    Put("MIREX_LANGUAGE", _variant_t(LONG(9)));
    EXPECT_EQ(Rebuild(), S_OK);
    ASSERT_EQ(list.GetCount(), 3);
    POSITION pos = list.GetHeadPosition();
    list.GetNext(pos);
    CModul* second = list.GetNext(pos);
    EXPECT_TRUE(CModulList::IsCommUnit(second));
    EXPECT_TRUE(second->IsRedundant());
    EXPECT_EQ(second->GetSlot(), 0);
    EXPECT_EQ(second->GetParameterPrefix(), "B02");
    size_t ownReads = 0;
    for (const std::string& line : StoreCalls())
        ownReads += line.rfind("ReadList", 0) == 0 && line.find(" B02") != std::string::npos ? 1 : 0;
    EXPECT_EQ(ownReads, 1u) << "the second unit reads its own parameters";
}

// A store in German for a program in English: the language and all 48 type texts are written,
// the free slots (a gap of two included) as "Empty Slot / Dummy".
TEST_F(StationRebuildTest, AnotherLanguageRewritesTheTypeTexts) {
    StoreStation({{5, 1101}, {8, 5101}});
    Put("MIREX_LANGUAGE", _variant_t(LONG(7)));
    EXPECT_EQ(Rebuild(), S_OK);
    EXPECT_EQ(qz::testing::VariantText(*Store().Value(Id(), "MIREX_LANGUAGE")), "VT_I4 9");
    const auto writes = TypeTextWrites();
    ASSERT_EQ(writes.size(), 1u);
    ASSERT_EQ(writes[0].names.size(), 48u);
    ASSERT_EQ(writes[0].values.size(), 48u);
    for (int slot = 1; slot <= 48; ++slot) {
        EXPECT_EQ(writes[0].names[size_t(slot - 1)], SlotName(slot, "ModuleType"));
        const std::string text = qz::testing::VariantText(writes[0].values[size_t(slot - 1)]);
        if (slot == 5 || slot == 8) {
            EXPECT_EQ(text, "VT_BSTR \"" + std::string(list.GetModulAtSlot(slot)->GetModuleTypeText().GetString()) + "\"");
        } else {
            EXPECT_EQ(text, "VT_BSTR \"Empty Slot / Dummy\"") << slot;
        }
    }
}

// No language in the store yet: it is created; a German program writes no type texts.
TEST_F(StationRebuildTest, AMissingLanguageIsCreated) {
    for (int language : {7, 9}) {
        Remove("MIREX_LANGUAGE");
        StoreStation({{2, 1101}});
        Remove("MIREX_LANGUAGE");
        app.SetProgramLanguage(language);
        CModulList station;
        EXPECT_EQ(station.DTMReadAllParameters(InstanceId(), 0), S_OK);
        EXPECT_EQ(qz::testing::VariantText(*Store().Value(Id(), "MIREX_LANGUAGE")), "VT_I4 " + std::to_string(language));
        EXPECT_EQ(TypeTextWrites().size(), language == 7 ? 0u : 1u) << language;
    }
}

}  // namespace
