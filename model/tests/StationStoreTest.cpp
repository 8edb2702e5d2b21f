// The station's own entries in the frame's store: default parameters by device name, the
// modified modules and the tag, the empty slots, the forwarders, and the import in frame
// operation. The store is the test frame's, whose journal shows every call.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "model/MirexFile.h"
#include "model/ModulList.h"
#include "model/StationFile.h"
#include "model/tests/ModulStoreTestSupport.h"
#include "model/tests/StationFileTestSupport.h"

namespace stationfiletest {
namespace {

using qz::testing::VariantText;

// Runs the DTM write calls of a station list against the test frame's store and checks three
// things afterwards: the returned HRESULT, the values stored, and the order of calls in the
// journal. A test first fills the list through AddCommUnit and AddModul, or leaves it empty, then
// may arrange failures with Store().Answer, and then makes the call. The journal grows over the
// whole test, so a test that checks a second run on its own clears it in between. Names and
// EmptySlotsWritten reduce the journal to what the expectations compare.
class StationStoreTest : public storetest::StoreFixture {
protected:
    StationStoreTest() {
        std::filesystem::create_directories(dir / "win");
        // The settings folder is set on the class, not on an object, so it holds for whatever list
        // or module reads a definition file during the test. The destructor resets it, or the next
        // test in the process would start with this test's folder.
        CMirexFile::SetWindowsDir((dir / "win").c_str());
    }
    ~StationStoreTest() override { CMirexFile::SetWindowsDir(""); }

    // The cast is unchecked, so the code must be one for which CreateModul makes a CModul0, such
    // as 8105 or 8103.
    CModul0* AddCommUnit(int code = 8105) {
        POSITION pos = nullptr;
        return static_cast<CModul0*>(list.CreateModul(code, pos, FALSE));
    }
    CModul& AddModul(int slot, int code = 1101, int width = 1) {
        POSITION pos = nullptr;
        auto* modul = static_cast<CStandInModul*>(list.CreateModul(code, pos, FALSE));
        modul->SetSlot(slot);
        modul->SetWidth(width);
        return *modul;
    }
    // The names of the store calls of one method, in order.
    std::vector<std::string> Names(const std::string& method) const {
        // Flattens the journal to parameter names: a ReadList call with five names adds five
        // entries. The size of the result therefore counts parameters, not calls.
        std::vector<std::string> out;
        const auto journal = Store().Calls();
        for (const auto& call : journal.All())
            if (call.method == method)
                for (const auto& name : call.names) out.push_back(name);
        return out;
    }
    // The slots whose "M<nn>Slot" entry was written.
    std::vector<int> EmptySlotsWritten() const {
        std::vector<int> slots;
        // "M07Slot" has 7 characters: 'M', two digits and "Slot", so substr(1, 2) gives "07" and
        // the slot 7. A module's own write also has such an entry (see "M03Slot" below), so the
        // result means empty slots only while the journal holds no writes of slot modules.
        for (const std::string& name : Names("WriteParameterInfo"))
            if (name.size() == 7 && name[0] == 'M' && name.substr(3) == "Slot") {
                slots.push_back(std::stoi(name.substr(1, 2)));
            }
        return slots;
    }
    // Appends first to last to a copy of the given slots: Range(4, 48, {2}) is 2, 4, 5 and so on
    // to 48.
    static std::vector<int> Range(int first, int last, std::vector<int> before = {}) {
        for (int slot = first; slot <= last; ++slot) before.push_back(slot);
        return before;
    }

    filetest::TempDir dir;
    // Declared before the list, so the families are there before a module is created and go only
    // after the list has been destroyed.
    qz::testing::ScopedStandInFamilies families;
    CModulList list;
};

// ---- default parameters -------------------------------------------------------------------------

struct DeviceCase {
    // The only input of a row; the other fields are what the call must produce from it.
    const char* device;
    WORD code;
    bool zun;
    bool fw5;
    bool fw6;
    // Expected "B01App.-Modes": 0x100 in the rows with the firmware-5 flag alone. The rows with
    // both flags expect 0, so the stored value by itself does not tell whether firmware-5 mode is
    // on.
    LONG appModes;
};

class DefaultParameterTest : public StationStoreTest, public ::testing::WithParamInterface<DeviceCase> {};

TEST_P(DefaultParameterTest, TheDeviceNameChoosesTheCommUnit) {
    const DeviceCase& c = GetParam();
    ASSERT_EQ(frame->SetDeviceName(c.device), S_OK);
    // Both flags start opposite to the expected result, so a row passes only if the call sets them
    // itself, including those it has to switch off.
    list.SetFw5Mode(!c.fw5);
    list.SetAppModeBit9(!c.fw6);
    EXPECT_EQ(list.DTMWriteDefaultParameter(InstanceId()), S_OK);

    CModul0* unit = list.GetCommUnit();
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(unit->GetTyp(), c.code);
    EXPECT_EQ(bool(unit->IsZun()), c.zun);
    EXPECT_EQ(bool(list.IsFw5Mode()), c.fw5);
    EXPECT_EQ(bool(list.IsFw6Mode()), c.fw6);
    // VariantText gives the type with the value, as in "VT_I4 256", so a SHORT of the same number
    // would fail here.
    EXPECT_EQ(ValueText("B01App.-Modes"), VariantText(_variant_t(c.appModes)));
    EXPECT_EQ(ValueText("MIREX_LANGUAGE"), VariantText(_variant_t(LONG(9))));
    EXPECT_TRUE(Store().Has(Id(), "FDT_TAG"));
    EXPECT_TRUE(Store().Has(Id(), "B01Runswap Param"));
    // The list holds only the comm unit after the call, so slots 1 to 48 are written as empty, but
    // not slot 0.
    EXPECT_EQ(EmptySlotsWritten(), Range(1, 48));
    EXPECT_EQ(Names("UnlockParameter"), std::vector<std::string>{"FDT_BUS_MASTER_CONFIGURATION_PART"});
    EXPECT_FALSE(unit->IsModified());
}

// The "(bin. MC)" suffix changes the firmware-5 flag and the modes, not the code: "0485-Zun" is
// 8203 with and without it. The name "abc" gives the same result as "1710-Qel", which makes 8105
// the fallback.
INSTANTIATE_TEST_SUITE_P(Devices, DefaultParameterTest,
                         ::testing::Values(DeviceCase{"0485-Zun(bin. MC)", 8203, true, true, false, 0x100},
                                           DeviceCase{"0485-Qel(bin. MC)", 8103, false, true, false, 0x100},
                                           DeviceCase{"0485-Qel", 8103, false, false, false, 0},
                                           DeviceCase{"0485-Zun", 8203, true, false, false, 0},
                                           DeviceCase{"1710-Qel", 8105, false, true, true, 0},
                                           DeviceCase{"1710-Zun", 8205, true, true, true, 0},
                                           DeviceCase{"abc", 8105, false, true, true, 0}));

TEST_F(StationStoreTest, DefaultParametersComeFromTheDefinitionFile) {
    ASSERT_EQ(frame->SetDeviceName("1710-Qel"), S_OK);
    // Must be written before the call, which takes the comm unit's tag from this section.
    filetest::WriteBytes(dir / "win/qnet.def", "[Qel Communication Module]\r\nTagNo=DEF-TAG\r\n");
    EXPECT_EQ(list.DTMWriteDefaultParameter(InstanceId()), S_OK);
    EXPECT_EQ(ValueText("B01TagNo"), VariantText(_variant_t("DEF-TAG")));
    // The order: modes, tag, the comm unit, the empty slots, the language, the unlock.
    const auto calls = StoreCalls();
    // Position of the first call with this text. A text not found gives calls.size(), which is
    // past every real position, so a missing name on the left of EXPECT_LT fails the check.
    const auto at = [&](const std::string& line) {
        return std::find(calls.begin(), calls.end(), line) - calls.begin();
    };
    EXPECT_LT(at("WriteParameterInfo B01App.-Modes"), at("WriteParameterInfo FDT_TAG"));
    EXPECT_LT(at("WriteParameterInfo FDT_TAG"), at("WriteParameterInfo B01TagNo"));
    // M01ModuleID is the first entry of the first empty slot and M48ModuleRef the last entry of
    // the last one, so these two checks enclose the whole block of empty slots.
    EXPECT_LT(at("WriteParameterInfo B01TagNo"), at("WriteParameterInfo M01ModuleID"));
    EXPECT_LT(at("WriteParameterInfo M48ModuleRef"), at("WriteParameterInfo MIREX_LANGUAGE"));
    EXPECT_EQ(calls.back(), "UnlockParameter FDT_BUS_MASTER_CONFIGURATION_PART");
}

TEST_F(StationStoreTest, DefaultParametersAnswerTheFirstFailure) {
    ASSERT_EQ(frame->SetDeviceName("1710-Qel"), S_OK);
    // Two steps fail with different codes. Slot 7 is written before the language, so
    // FDT_E_DATA_FAIL must be answered and E_ACCESSDENIED dropped.
    Store().Answer("WriteParameterInfo", "M07Slot", 0, FDT_E_DATA_FAIL);
    Store().Answer("WriteParameterInfo", "MIREX_LANGUAGE", 0, E_ACCESSDENIED);
    EXPECT_EQ(list.DTMWriteDefaultParameter(InstanceId()), FDT_E_DATA_FAIL);
    // The steps after it ran.
    EXPECT_TRUE(Store().Has(Id(), "M08Slot"));
    // The unlock is still called once after the failures.
    EXPECT_EQ(Names("UnlockParameter").size(), 1u);

    // A second list starts without a comm unit again. With the earlier answers cleared, the unlock
    // is the only step that fails, and its code must come back too.
    CModulList other;
    Store().ClearAnswers();
    Store().Answer("UnlockParameter", "", 0, E_FAIL);
    EXPECT_EQ(other.DTMWriteDefaultParameter(InstanceId()), E_FAIL);
}

// ---- modified modules and the tag -----------------------------------------------------------------

TEST_F(StationStoreTest, TheTagIsWrittenInModeZeroOnly) {
    list.SetFileName("PlantSlave3");
    // The list is empty, so the tag is the only thing that could be written, and mode 1 must leave
    // the store untouched.
    EXPECT_EQ(list.DTMWriteModifiedModules(InstanceId(), 1, 0), S_OK);
    EXPECT_TRUE(Names("WriteParameterInfo").empty());

    EXPECT_EQ(list.DTMWriteModifiedModules(InstanceId(), 0, 0), S_OK);
    const auto record = Rec("FDT_TAG");
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(VariantText(record->m_value), VariantText(_variant_t("PlantSlave3")));
    EXPECT_EQ(record->m_mandatory, VARIANT_TRUE);
    EXPECT_EQ(record->m_private, VARIANT_FALSE);
    EXPECT_EQ(record->m_protected, VARIANT_FALSE);
    EXPECT_EQ(record->m_locked, VARIANT_FALSE);
    const auto level7 = TraceAt(7);
    // The search compares whole strings, so the space and the line end belong to the expected
    // trace text.
    EXPECT_NE(std::find(level7.begin(), level7.end(), "CModulList::DTMWriteDateiName \r\n"), level7.end());
}

TEST_F(StationStoreTest, OnlyModulesWrittenAreMarkedUnmodified) {
    AddCommUnit()->ClearModified();
    CModul& one = AddModul(1);
    CModul& two = AddModul(2);
    CModul& three = AddModul(3);
    // Modules 2 and 3 fail with different codes. The loop must go on after module 2, yet answer
    // module 2's code, and both must stay modified so that the next call writes them again.
    Store().Answer("WriteParameterInfo", "M02TagNo", 0, FDT_E_DATA_FAIL);
    Store().Answer("WriteParameterInfo", "M03Slot", 0, E_ACCESSDENIED);

    EXPECT_EQ(list.DTMWriteModifiedModules(InstanceId(), 0, 0), FDT_E_DATA_FAIL);
    EXPECT_FALSE(one.IsModified());
    EXPECT_TRUE(two.IsModified());
    EXPECT_TRUE(three.IsModified());
    EXPECT_FALSE(Store().Has(Id(), "B01TagNo"));  // the comm unit was not modified

    Store().ClearAnswers();
    // Without this the counts below would include the first run, in which M01TagNo was written.
    // The retry must write only what had failed.
    Store().ClearJournal();
    EXPECT_EQ(list.DTMWriteModifiedModules(InstanceId(), 0, 0), S_OK);
    EXPECT_FALSE(two.IsModified());
    EXPECT_FALSE(three.IsModified());
    const auto written = Names("WriteParameterInfo");
    EXPECT_EQ(std::count(written.begin(), written.end(), "M01TagNo"), 0);
    EXPECT_EQ(std::count(written.begin(), written.end(), "M02TagNo"), 1);
}

TEST_F(StationStoreTest, AFailedConfigurationWriteIsAnswered) {
    AddCommUnit()->ClearModified();
    auto& one = static_cast<CStandInModul&>(AddModul(1));
    one.cfgResult = E_ACCESSDENIED;  // its process data cannot be written
    // The failure brings up a message box, so its answer has to be queued before the call.
    boxes.Answer(IDOK);
    EXPECT_EQ(list.DTMWriteModifiedModules(InstanceId(), 0, 0), E_ACCESSDENIED);
    EXPECT_EQ(boxes.Count(), 1u);
    // The modified flag follows the module's parameters only; the failed configuration write shows
    // in the returned code alone.
    EXPECT_FALSE(one.IsModified());  // its own parameters went through
}

TEST_F(StationStoreTest, AFailedTagWriteIsAnswered) {
    AddCommUnit();
    // Tag and modules are written independently: the refused tag decides the result but does not
    // keep the comm unit from being written.
    Store().Answer("WriteParameterInfo", "FDT_TAG", 0, FDT_E_DATA_PROTECTED);
    EXPECT_EQ(list.DTMWriteModifiedModules(InstanceId(), 0, 0), FDT_E_DATA_PROTECTED);
    EXPECT_FALSE(list.GetHead()->IsModified());  // its own write went through
}

// ---- empty slots ----------------------------------------------------------------------------------

TEST_F(StationStoreTest, EmptySlotsAreTheSlotsWithoutAModule) {
    AddCommUnit();
    AddModul(1, 3101, 2);
    AddModul(3);
    EXPECT_EQ(list.DTMWriteEmptySlots(InstanceId()), S_OK);
    // Slot 2 is written as empty although the module in slot 1 has width 2: only the slot a module
    // sits in counts as taken, not the ones it covers.
    EXPECT_EQ(EmptySlotsWritten(), Range(4, 48, {2}));

    CModulList noCommUnit;
    POSITION pos = nullptr;
    noCommUnit.CreateModul(1101, pos, FALSE)->SetSlot(2);
    Store().ClearJournal();
    EXPECT_EQ(noCommUnit.DTMWriteEmptySlots(InstanceId()), S_OK);
    // Without a comm unit slot 0 is free as well, so the slots written are 0, 1 and 3 to 48.
    EXPECT_EQ(EmptySlotsWritten(), Range(3, 48, {0, 1}));
}

TEST_F(StationStoreTest, AnEmptySlotHasFiveEntries) {
    EXPECT_EQ(list.DTMWriteEmptySlot(InstanceId(), 7), S_OK);
    // The journal must hold exactly these five calls in this order; the test of a failed write
    // below depends on CfgData coming second.
    EXPECT_EQ(StoreCalls(), (std::vector<std::string>{"WriteParameterInfo M07ModuleID", "WriteParameterInfo M07CfgData",
                                                      "WriteParameterInfo M07ModuleType", "WriteParameterInfo M07Slot",
                                                      "WriteParameterInfo M07ModuleRef"}));
    // The parameter name pads the slot to two digits, while the ID text does not: "M07" against
    // "7".
    EXPECT_EQ(ValueText("M07ModuleID"), VariantText(_variant_t("7")));
    EXPECT_EQ(Store().Type(Id(), "M07CfgData"), VT_ARRAY | VT_UI1);
    EXPECT_EQ(ValueText("M07ModuleType"), VariantText(_variant_t("Empty Slot / Dummy")));
    EXPECT_EQ(Store().Type(Id(), "M07Slot"), VT_I4);
    EXPECT_EQ(ValueText("M07Slot"), VariantText(_variant_t(LONG(7))));
    EXPECT_EQ(ValueText("M07ModuleRef"), VariantText(_variant_t(SHORT(0))));
    EXPECT_EQ(Rec("M07ModuleID")->m_objectType, FDT_MODULE_ID);
    EXPECT_EQ(Rec("M07CfgData")->m_objectType, FDT_MODULE_CFG_DATA);
    EXPECT_EQ(Rec("M07ModuleType")->m_objectType, FDT_MODULE_TYPE_NAME);
    EXPECT_EQ(Rec("M07Slot")->m_objectType, FDT_MODULE_SLOT);
    EXPECT_EQ(Rec("M07ModuleRef")->m_objectType, FDT_MODULE_REF);

    EXPECT_EQ(list.DTMWriteEmptySlot(InstanceId(), 12), S_OK);
    EXPECT_TRUE(Store().Has(Id(), "M12ModuleRef"));
    // Slot 48 is the last one accepted. The lower limit is 0, which the list without a comm unit
    // above writes with success.
    EXPECT_EQ(list.DTMWriteEmptySlot(InstanceId(), 49), E_INVALIDARG);
    EXPECT_EQ(list.DTMWriteEmptySlot(InstanceId(), -1), E_INVALIDARG);
}

TEST_F(StationStoreTest, AModulePutIntoAFormerlyEmptySlotReadsItsSlot) {
    EXPECT_EQ(list.DTMWriteEmptySlot(InstanceId(), 7), S_OK);
    // The module's other common parameters, so that they are read as one list.
    Put("M07TagNo", _variant_t("T7"));
    Put("M07Active", _variant_t(LONG(1)));
    Put("M07Remark", _variant_t(""));
    Put("M07Runswap Param", _variant_t(LONG(0)));
    // Starts in slot 3, so the 7 expected below can only come from the stored "M07Slot" entry.
    CModul& modul = AddModul(3);
    EXPECT_EQ(modul.DTMReadModulFromDatabase(InstanceId(), Context(), "M07", 0), S_OK);
    EXPECT_EQ(modul.GetSlot(), 7);
    EXPECT_EQ(modul.GetTagNo(), "T7");
    // Five names: the four put above and "M07Slot" from the empty slot.
    EXPECT_EQ(Names("ReadList").size(), 5u);
}

TEST_F(StationStoreTest, AFailedEmptySlotWriteStopsThatSlotOnly) {
    AddCommUnit();
    // The second of slot 5's five entries fails: ModuleID is already stored, ModuleType is no
    // longer attempted, and the loop goes on with slot 6.
    Store().Answer("WriteParameterInfo", "M05CfgData", 0, FDT_E_DATA_FAIL);
    EXPECT_EQ(list.DTMWriteEmptySlots(InstanceId()), FDT_E_DATA_FAIL);
    EXPECT_TRUE(Store().Has(Id(), "M05ModuleID"));
    EXPECT_FALSE(Store().Has(Id(), "M05ModuleType"));
    EXPECT_TRUE(Store().Has(Id(), "M06ModuleRef"));
    EXPECT_TRUE(Store().Has(Id(), "M48ModuleRef"));
}

// ---- forwarders -----------------------------------------------------------------------------------

TEST_F(StationStoreTest, ForwardersWriteThroughTheCommUnit) {
    // With no comm unit in the list the forwarders answer E_FAIL before they reach the store.
    EXPECT_EQ(list.DTMWriteTClass(), E_FAIL);
    EXPECT_EQ(list.DTMWritePowerSupplyType(), E_FAIL);
    EXPECT_EQ(list.DTMWriteAppModes(0x300), E_FAIL);
    EXPECT_TRUE(StoreCalls().empty());

    CModul0* unit = AddCommUnit();
    unit->SetTClass(1);
    unit->SetPowerSupplyType(3);
    // The stored zeros differ from the 1 and 3 set on the unit, so the values read back show that
    // the calls wrote them.
    Put("B01T-Class", _variant_t(SHORT(0)));
    Put("B01Zun-Power-Supply", _variant_t(SHORT(0)));
    EXPECT_EQ(list.DTMWriteTClass(), S_OK);
    EXPECT_EQ(list.DTMWritePowerSupplyType(), S_OK);
    EXPECT_EQ(list.DTMWriteAppModes(0x300), S_OK);
    EXPECT_EQ(ValueText("B01T-Class"), VariantText(_variant_t(SHORT(1))));
    EXPECT_EQ(ValueText("B01Zun-Power-Supply"), VariantText(_variant_t(SHORT(3))));
    EXPECT_EQ(ValueText("B01App.-Modes"), VariantText(_variant_t(LONG(0x300))));

    // These forwarders go through WriteParameter, not the WriteParameterInfo of the tests above,
    // so the refusal must be set on that method.
    Store().Answer("WriteParameter", "B01T-Class", 0, FDT_E_DATA_PROTECTED);
    EXPECT_EQ(list.DTMWriteTClass(), FDT_E_DATA_PROTECTED);
}

// ---- the import in frame operation ----------------------------------------------------------------

TEST_F(StationStoreTest, AnImportInFrameOperationWritesTheStation) {
    AddCommUnit()->ClearModified();
    list.SetFileName("plant");
    // In the second record the third field is the slot and the fifth the tag, so "DI-4" must
    // arrive as M04TagNo.
    filetest::WriteBytes(dir / "in.txt",
                         ";;Exportiert von Qel/Zun Remote I/O Konfigurationssoftware Version:;S6.8;\r\n"
                         "8105;0;0;1;CU;0;\r\n1101;0;4;1;DI-4;0;\r\n");
    EXPECT_EQ(model::ImportStationText(list, nullptr, (dir / "in.txt").c_str(), ';', 0), S_OK);
    // The tag comes from the list's file name "plant", not from the name of the imported text
    // file.
    EXPECT_EQ(ValueText("FDT_TAG"), VariantText(_variant_t("plant")));
    EXPECT_EQ(ValueText("B01TagNo"), VariantText(_variant_t("CU")));
    EXPECT_EQ(ValueText("M04TagNo"), VariantText(_variant_t("DI-4")));
    EXPECT_FALSE(list.GetHead()->IsModified());
    EXPECT_FALSE(list.GetTail()->IsModified());

    // A store that refuses the module's write: the station is imported, the failure answered
    // and the module stays modified.
    Store().Answer("WriteParameterInfo", "M05TagNo", 0, FDT_E_DATA_FAIL);
    // The module now sits in slot 5, so its tag write is the one refused.
    filetest::WriteBytes(dir / "in.txt",
                         ";;Exportiert von Qel/Zun Remote I/O Konfigurationssoftware Version:;S6.8;\r\n"
                         "8105;0;0;1;CU;0;\r\n1101;0;5;1;DI-5;0;\r\n");
    EXPECT_EQ(model::ImportStationText(list, nullptr, (dir / "in.txt").c_str(), ';', 0), FDT_E_DATA_FAIL);
    EXPECT_EQ(list.GetTail()->GetTagNo(), "DI-5");
    EXPECT_TRUE(list.GetTail()->IsModified());
}

}  // namespace
}  // namespace stationfiletest
