// The Modbus mapping of a station: offsets of new modules, the range test and the address dialog.
#include <string>
#include <vector>

#include "model/ModulListModbus.h"
#include "model/tests/TestFamilies.h"

namespace listtest {
namespace {

class ModbusTest : public ListTest {
protected:
    CStandInCommUnit* unit = nullptr;

    // A Modbus comm unit whose inputs occupy 65 to 72.
    void ModbusStation(int code = 8107) {
        unit = &AddTestCommUnit(code);
        // Eight input bytes from 65 occupy 65 to 72, so the first free analog input is 73. With no
        // output bytes the unit blocks no output address.
        unit->io = IoLength{8, 0};
        unit->SetMapOffsetIn(65);
        unit->SetMapOffsetOut(0);
    }
    // An analog (word-mapped) or binary (bit-mapped) module with its input and output bytes.
    CStandInModul& Analog(int slot, int in, int out) { return AddModul(slot, 3101).SetChannels(0, 1).SetIo(in, out); }
    // The channel counts differ from Analog: two of the first kind and none of the second.
    CStandInModul& Binary(int slot, int in, int out) { return AddModul(slot, 1101).SetChannels(2, 0).SetIo(in, out); }
    static std::pair<int, int> Offsets(const CModul& m) { return {m.GetMapOffsetIn(), m.GetModbusAdressOut()}; }
    // The offsets the station gives the module.
    std::pair<int, int> Map(CModul& m) {
        list.InitializeModbusMapping(&m);
        return Offsets(m);
    }
};

// Each module starts where the one before it ends. Two input bytes at 73 reach 74, eight at 75
// reach 82, and the third module gets 83. Outputs start at 65, since the comm unit has none, and
// four bytes from there put the next at 69.
TEST_F(ModbusTest, AnalogModulesAreMappedBehindTheCommUnitAndEachOther) {
    ModbusStation();
    EXPECT_EQ(Map(Analog(1, 2, 0)), std::make_pair(73, 0));
    EXPECT_EQ(Map(Analog(2, 8, 4)), std::make_pair(75, 65));
    EXPECT_EQ(Map(Analog(3, 2, 2)), std::make_pair(83, 69));
}

TEST_F(ModbusTest, GapsAreFilledFirstFit) {
    ModbusStation();
    Analog(1, 2, 0).SetMapOffsetIn(80);  // 80..81; 73..79 is free
    EXPECT_EQ(Map(Analog(2, 4, 0)), std::make_pair(73, 0));
    // After the four bytes at 73 to 76 only 77 to 79 are left before the module at 80. Six bytes
    // do not fit there, so the search goes on behind 81.
    EXPECT_EQ(Map(Analog(3, 6, 0)), std::make_pair(82, 0));
}

TEST_F(ModbusTest, BinaryModulesAreMappedFromOneAmongThemselves) {
    ModbusStation();
    Analog(1, 2, 2);
    // Binary modules count from 1 and ignore the comm unit's range. One input byte takes address
    // 1, so the next module's inputs start at 2, while its output is the first one and gets 1.
    EXPECT_EQ(Map(Binary(2, 1, 0)), std::make_pair(1, 0));
    EXPECT_EQ(Map(Binary(3, 2, 1)), std::make_pair(2, 1));
    EXPECT_EQ(Map(AddModul(4, 1101).SetChannels(0, 0).SetIo(3, 3)), std::make_pair(0, 0));  // no channels
}

TEST_F(ModbusTest, MappedModulKeepsItsOffsets) {
    ModbusStation();
    CStandInModul& m = Analog(3, 2, 0);
    // An output offset alone marks the module as mapped: its input stays 0 although it has two
    // input bytes, and the call leaves a trace line instead.
    m.SetMapOffsetOut(99);
    modultest::TraceLines trace;
    EXPECT_EQ(Map(m), std::make_pair(0, 99));
    ASSERT_EQ(trace.lines.size(), 1u);
    EXPECT_EQ(trace.lines[0],
              std::make_pair(6u, std::string("CModulList::InitializeModbusMapping != 0 für Slot 3 \r\n")));
}

// The wanted range is 10 to 13 throughout the loop. The binary module's input at 11 lies inside
// it, yet offsets 8, 9 and 14 of the analog module still count as free, so binary modules do not
// block analog ones.
TEST_F(ModbusTest, RangeIsFreeOnlyWithoutOverlap) {
    ModbusStation();
    CStandInModul& counter = Analog(1, 2, 0);
    counter.SetMapOffsetIn(200);
    CStandInModul& other = Analog(2, 1, 1);
    CStandInModul& binary = Binary(3, 1, 1);
    binary.SetMapOffsetIn(11);
    // Inputs 10..13 wanted; the other analog module's input occupies one address.
    const std::pair<int, BOOL> cases[] = {{8, TRUE}, {9, TRUE}, {10, FALSE}, {11, FALSE}, {12, FALSE}, {13, FALSE}, {14, TRUE}};
    for (const auto& [offset, free] : cases) {
        other.SetMapOffsetIn(offset);
        EXPECT_EQ(list.IsModbusRangeFree(&counter, 10, 4, FALSE), free) << offset;
    }
    // A longer range reaching into the wanted one.
    other.SetIo(4, 1);
    // Four bytes from 7 reach 10 and touch the first wanted address, although the range starts
    // below it.
    other.SetMapOffsetIn(7);
    EXPECT_FALSE(list.IsModbusRangeFree(&counter, 10, 4, FALSE));
    // Outputs are compared with outputs, and nothing is wanted for a count of 0.
    other.SetMapOffsetOut(12);
    EXPECT_FALSE(list.IsModbusRangeFree(&counter, 10, 4, TRUE));
    // The output at 12 is one byte long, so a range from 13 to 16 just misses it.
    EXPECT_TRUE(list.IsModbusRangeFree(&counter, 13, 4, TRUE));
    EXPECT_TRUE(list.IsModbusRangeFree(&counter, 10, 0, FALSE));
    // The comm unit's range counts for analog modules.
    EXPECT_FALSE(list.IsModbusRangeFree(&counter, 70, 2, FALSE));
}

// Installs itself as the station's address dialog for as long as the object lives, and answers
// IDOK without showing anything or changing mode.
class RecordingModbusDialog : public model::IModbusAddressDialog {
public:
    int DoModal(CWnd* pParent, CModulList& station, CModul* modul, int& mode) override {
        // The offset is copied at the moment of the call, which lets a test prove that the mapping
        // was done before the dialog opened.
        calls.push_back({pParent, &station, modul, mode, modul != nullptr ? modul->GetMapOffsetIn() : -1});
        return IDOK;
    }
    struct Call {
        CWnd* parent;
        CModulList* station;
        CModul* modul;
        int mode;
        int offsetIn;  // as the dialog found it
    };
    std::vector<Call> calls;

private:
    plat::ScopedInstall<model::IModbusAddressDialog> m_install{model::g_modbusAddressDialog, this};
};

TEST_F(ModbusTest, EditModbusAddressesMapsAnewAndOpensTheDialog) {
    ModbusStation(8211);
    CStandInModul& m = Analog(1, 2, 0);
    m.SetMapOffsetIn(150);
    RecordingModbusDialog dialog;
    // A made-up address: it is stored and compared here, not dereferenced.
    auto* parent = reinterpret_cast<CWnd*>(0x1000);
    list.EditModbusAddresses(parent, &m);
    ASSERT_EQ(dialog.calls.size(), 1u);
    EXPECT_EQ(dialog.calls[0].parent, parent);
    EXPECT_EQ(dialog.calls[0].station, &list);
    EXPECT_EQ(dialog.calls[0].modul, &m);
    EXPECT_EQ(dialog.calls[0].mode, 0);
    // The module came in with 150 and the dialog finds 73, so editing discards the old offset.
    // InitializeModbusMapping, by contrast, keeps an offset that is already set.
    EXPECT_EQ(dialog.calls[0].offsetIn, 73);
}

// With type 8105 neither call changes an offset or opens a dialog. Once the same unit is switched
// to 8107, mapping all modules fills in just the unmapped one: 150 stays and the second module
// gets 73.
TEST_F(ModbusTest, StationWithoutModbusIsLeftAlone) {
    ModbusStation(8105);
    CStandInModul& m = Analog(1, 2, 0);
    CStandInModul& n = Analog(2, 2, 0);
    m.SetMapOffsetIn(150);
    RecordingModbusDialog dialog;
    list.EditModbusAddresses(nullptr, &m);
    list.InitializeModbusMappingAll();
    EXPECT_TRUE(dialog.calls.empty());
    EXPECT_EQ(Offsets(m), std::make_pair(150, 0));
    EXPECT_EQ(Offsets(n), std::make_pair(0, 0));

    unit->SetTyp(8107);
    list.InitializeModbusMappingAll();
    EXPECT_EQ(Offsets(m), std::make_pair(150, 0));
    EXPECT_EQ(Offsets(n), std::make_pair(73, 0));
}

TEST_F(ModbusTest, MapEntryCopiesItsFiveValues) {
    CModbusMapEntry entry;
    EXPECT_EQ(entry.m_nSlot, 0);
    entry.m_nBitAddress = 10009;
    entry.m_nSubAddress = 3;
    entry.m_nSlot = 4;
    entry.m_nChannel = 1;
    entry.m_nValue = 7;
    // Copy construction and assignment are checked separately, each against distinct values so
    // that swapped members would show.
    CModbusMapEntry copy(entry);
    CModbusMapEntry assigned;
    assigned = entry;
    for (const CModbusMapEntry* e : {&copy, &assigned}) {
        EXPECT_EQ(e->m_nBitAddress, 10009);
        EXPECT_EQ(e->m_nSubAddress, 3);
        EXPECT_EQ(e->m_nSlot, 4);
        EXPECT_EQ(e->m_nChannel, 1);
        EXPECT_EQ(e->m_nValue, 7);
    }
}

}  // namespace
}  // namespace listtest
