// Loading all modules from the simulator's comm unit and storing all modules in it, with
// faults injected in the middle of a run.
#include "comm/OnlineTexts.h"
#include "comm/tests/OnlineFixture.h"

namespace onlinetest {
namespace {

using stationsim::Fault;
using stationsim::FaultSpec;
using stationsim::ModuleSpec;
using stationsim::StationSpec;

constexpr int kAddress = 3;
constexpr int kWideCode = 3101;  // stands in for a module two slots wide

// A section as a module of the code keeps it: slot, index, the code in section 0, a pattern.
Bytes Section(int slot, int index, int code, uint8_t fill) {
    Bytes b(64, fill);
    b[0] = uint8_t(slot);
    b[1] = uint8_t(index);
    if (index == 0) {
        b[34] = uint8_t(((code / 1000) << 4) | (code / 100 % 10));
        b[35] = uint8_t(code % 100);
    }
    return b;
}

Bytes EmptySection(int slot) {
    Bytes b(64, 0);
    b[0] = uint8_t(slot);
    b[37] = 1;
    b[51] = 1;
    return b;
}

class TransferRunTest : public OnlineFixture {
protected:
    void SetUp() override {
        OnlineFixture::SetUp();
        families.KeepSections(kSections, {kWideCode});
    }

    // The I/O modules of a station as (slot, code).
    static std::vector<std::pair<int, int>> Modules(CModulList* station) {
        std::vector<std::pair<int, int>> modules;
        for (POSITION pos = station->GetHeadPosition(); pos != nullptr;) {
            CModul* m = station->GetNext(pos);
            if (!CModulList::IsCommUnit(m)) modules.emplace_back(m->GetSlot(), m->GetTyp());
        }
        return modules;
    }
    // A redundant pair in the simulator and its project station with both units present.
    CModulList* AddRedundantPair(int address) {
        StationSpec pair;
        pair.address = address;
        pair.redundant = true;
        if (!sim.AddStation(pair)) return nullptr;
        CModulList* redundant = AddProjectStation(address);
        redundant->GetCommUnit()->SetRedundant(1);
        redundant->SetUnitPresence(0x8003);
        return redundant;
    }
};

class LoadAllTest : public TransferRunTest {
protected:
    void SetUp() override {
        TransferRunTest::SetUp();
        StationSpec layout;
        layout.address = kAddress;
        layout.modules = {{1, 1101, 4, 1}, {5, 2101, 4, 1}, {7, kWideCode, 4, 2}, {30, 4101, 4, 1}};
        ASSERT_TRUE(sim.AddStation(layout));
        for (const ModuleSpec& m : layout.modules)
            for (int i = 0; i < 4; ++i) ASSERT_TRUE(sim.PutRecord(kAddress, m.slot, i, Section(m.slot, i, m.typeCode, uint8_t(m.slot * 4 + i))));
        station = AddProjectStation(kAddress);
        old = AddModul(station, 2, 1101);
        station->ClearUnsavedFlags();
        station->ClearModified();
        ASSERT_FALSE(station->IsModified());
    }
    CModulList* station = nullptr;
    CRecordModul* old = nullptr;
};

TEST_F(LoadAllTest, RebuildsTheStationTheSimulatorHolds) {
    boxes.Answer(IDNO);  // no engineering parameters from a file
    online->OnCommand(comm::ID_LOAD_ALL);

    EXPECT_TRUE(online->LastLoadSucceeded());
    EXPECT_EQ(Modules(station), (std::vector<std::pair<int, int>>{{1, 1101}, {5, 2101}, {7, kWideCode}, {30, 4101}}));
    for (POSITION pos = station->GetHeadPosition(); pos != nullptr;) {
        CModul* m = station->GetNext(pos);
        if (CModulList::IsCommUnit(m)) continue;
        auto* rec = static_cast<CRecordModul*>(m);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(rec->sections[size_t(i)], Record(kAddress, m->GetSlot(), i)) << m->GetSlot() << "/" << i;
    }
    EXPECT_EQ(boxes.Last().text, comm::texts::kLoadEngineering);
    // The second slot of the wide module is not asked for.
    for (const stationsim::Exchange& e : sim.Journal()) EXPECT_FALSE(e.request[6] == 101 && e.request[7] == 8);
    EXPECT_EQ(window->progressTexts, (std::vector<std::string>{comm::texts::kLoadFromCommUnit}));
    EXPECT_EQ(window->percents.back(), 100);
    for (UINT id : {comm::kTimerStatus, comm::kTimerTypeIds, comm::kTimerRedundancy}) EXPECT_EQ(window->timers.count(id), 1u);
}

// Loading one module (WM_USER+20, the module dialogs' Load): a module the last poll found at its
// slot takes every section of that slot; one the poll did not find there is refused naming the
// slot, nothing read; a station as the object loads nothing; a read that fails ends with the
// warning and the module's state 0.
TEST_F(LoadAllTest, LoadOneModuleReadsItsSlotOrSaysNoModuleIsThere) {
    CRecordModul* five = AddModul(station, 5, 2101);
    five->SetTypeIds(WORD(comm::TypeIdOfCode(2101) << 8));
    sim.ClearJournal();
    EXPECT_EQ(online->OnMessage(comm::WM_MAIN_LOAD_MODUL, 0, reinterpret_cast<LPARAM>(five)), TRUE);
    for (int i = 0; i < kSections; ++i) EXPECT_EQ(five->sections[size_t(i)], Record(kAddress, 5, i)) << i;
    EXPECT_EQ(boxes.Count(), 0u);

    // The poll found no module of the type at slot 2.
    old->SetTypeIds(0);
    sim.ClearJournal();
    boxes.Answer(IDOK);
    EXPECT_EQ(online->OnMessage(comm::WM_MAIN_LOAD_MODUL, 0, reinterpret_cast<LPARAM>(old)), FALSE);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().text, "No module at the selected slot No. 2 found!");
    EXPECT_EQ(*boxes.Last().caption, "Error");
    EXPECT_TRUE(sim.Journal().empty());

    EXPECT_EQ(online->OnMessage(comm::WM_MAIN_LOAD_MODUL, 0, reinterpret_cast<LPARAM>(station)), FALSE);
    EXPECT_TRUE(sim.Journal().empty());

    // A section that does not come.
    sim.InjectFault(FaultSpec{Fault::Silence, 1000, kAddress, 5, 2});
    boxes.Answer(IDOK).Answer(IDOK);
    five->SetState(1);
    EXPECT_EQ(online->OnMessage(comm::WM_MAIN_LOAD_MODUL, 0, reinterpret_cast<LPARAM>(five)), FALSE);
    EXPECT_EQ(boxes.Last().text, comm::texts::kDataStorageError);
    EXPECT_EQ(five->GetState(), 0);
}

TEST_F(LoadAllTest, FaultInTheMiddleLeavesTheOldStationWhole) {
    sim.InjectFault(FaultSpec{Fault::Silence, 1000, kAddress, 5, 2});
    boxes.Answer(IDOK).Answer(IDOK);
    online->OnCommand(comm::ID_LOAD_ALL);

    EXPECT_FALSE(online->LastLoadSucceeded());
    ASSERT_EQ(boxes.Count(), 2u);
    EXPECT_EQ(boxes.Requests()[0].text, comm::texts::kNoAnswer);
    EXPECT_EQ(boxes.Requests()[1].text, comm::texts::kDataStorageError);
    EXPECT_EQ(Modules(station), (std::vector<std::pair<int, int>>{{2, 1101}}));
    EXPECT_EQ(station->GetModulAtSlot(2), old);
    EXPECT_GE(window->cancels, 1);
}

// A comm-unit section that the comm unit refuses (the bytes of another record; a short one the
// transfer already refuses) fails the run as an unread one does, the trace naming it, and the
// station stays as it was.
TEST_F(LoadAllTest, ARefusedCommUnitSectionFailsTheRunAndLeavesTheStation) {
    struct Case {
        int index;
        Bytes bytes;
    };
    const Case cases[] = {{1, Section(5, 5, 0, 0)}, {2, Section(0, 9, 0, 0)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        const Bytes whole = Record(kAddress, 0, c.index);
        ASSERT_TRUE(sim.PutRecord(kAddress, 0, c.index, c.bytes));
        const CModul* unit = station->GetCommUnit();
        boxes.Answer(IDOK);
        online->OnCommand(comm::ID_LOAD_ALL);
        EXPECT_FALSE(online->LastLoadSucceeded());
        ASSERT_EQ(boxes.Count(), 1u);
        EXPECT_EQ(boxes.Last().text, comm::texts::kNoAnswer);
        const std::string traced = "CMainFrame::LoadBuskoppler: Adr = 3: section " + std::to_string(c.index) +
                                   " of 64 bytes refused, hr = 80070057";
        EXPECT_EQ(trace.Count(5, traced), 1u);
        EXPECT_EQ(station->GetCommUnit(), unit);
        EXPECT_EQ(Modules(station), (std::vector<std::pair<int, int>>{{2, 1101}}));
        EXPECT_EQ(station->GetModulAtSlot(2), old);
        boxes.ClearRequests();
        ASSERT_TRUE(sim.PutRecord(kAddress, 0, c.index, whole));
    }
}

// Slot 9 holds a module found (id 17) that the comm unit does not expect: the question and the
// module built (with its defaults, nothing read) follow the product line of the comm unit read,
// also when the station was thought to be of the other line.
TEST_F(LoadAllTest, UnconfiguredModuleIsAskedForInTheLineReadAndBuiltWithItsDefaults) {
    struct Case {
        bool zun;  // the simulator's station is of the Zun line; the project's is Qel
        int answer;
        int code;
    };
    const Case cases[] = {{false, IDYES, 1101}, {false, IDNO, 1001}, {true, IDYES, 1201}, {true, IDNO, 1301}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        StationSpec read;
        read.address = kAddress;
        read.zun = c.zun;
        ASSERT_TRUE(sim.AddStation(read));
        ASSERT_TRUE(sim.PutRecord(kAddress, 101, 9, Bytes{0x00, 0x11}));
        station->SetZun(FALSE);
        boxes.Answer(c.answer).Answer(IDNO);
        online->OnCommand(comm::ID_LOAD_ALL);
        ASSERT_TRUE(online->LastLoadSucceeded());
        ASSERT_EQ(boxes.Count(), 2u);
        CString question;
        question.Format(c.zun ? comm::texts::kFoundNotConfiguredZun : comm::texts::kFoundNotConfiguredQel, 9u);
        EXPECT_EQ(boxes.Requests()[0].text, question);
        EXPECT_EQ(station->IsZun(), c.zun ? TRUE : FALSE);
        CModul* nine = station->GetModulAtSlot(9);
        ASSERT_NE(nine, nullptr);
        EXPECT_EQ(nine->GetTyp(), c.code);
        EXPECT_TRUE(static_cast<CRecordModul*>(nine)->sections[0].empty());  // nothing read
        boxes.ClearRequests();
        station->ClearUnsavedFlags();  // as after saving the station
    }
}

TEST_F(LoadAllTest, GenericValveDriverIdAgreesWithItsVariants) {
    // Configured id 32 (generic valve driver) and device id 35.
    ASSERT_TRUE(sim.PutRecord(kAddress, 101, 5, Bytes{0x20, 0x23}));
    boxes.Answer(IDNO);
    online->OnCommand(comm::ID_LOAD_ALL);
    ASSERT_NE(station->GetModulAtSlot(5), nullptr);
    EXPECT_EQ(station->GetModulAtSlot(5)->GetTyp(), 2101);
    EXPECT_EQ(static_cast<CRecordModul*>(station->GetModulAtSlot(5))->sections[1], Record(kAddress, 5, 1));
}

class StoreAllTest : public TransferRunTest {
protected:
    void SetUp() override {
        TransferRunTest::SetUp();
        StationSpec layout;
        layout.address = kAddress;
        ASSERT_TRUE(sim.AddStation(layout));
        station = AddProjectStation(kAddress);
        for (auto [slot, code] : std::vector<std::pair<int, int>>{{1, 1101}, {3, kWideCode}, {6, 4101}}) {
            CRecordModul* m = AddModul(station, slot, code);
            for (int i = 0; i < 4; ++i) m->sections[size_t(i)] = Section(slot, i, code, uint8_t(0x40 + slot * 4 + i));
        }
        sim.ClearJournal();
    }
    // The download commands of record (0, 49) and the command words, as (unit, word).
    std::vector<std::pair<int, int>> Commands() const { return CommandWords(); }
    CModulList* station = nullptr;
};

TEST_F(StoreAllTest, WritesEverySectionAndTheEmptySlotsThenTheColdStart) {
    boxes.Answer(IDOK);
    online->OnCommand(comm::ID_STORE_ALL);

    EXPECT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().text, comm::texts::kRestartAfterDownload);
    for (POSITION pos = station->GetHeadPosition(); pos != nullptr;) {
        CModul* m = station->GetNext(pos);
        if (CModulList::IsCommUnit(m)) continue;
        for (int i = 0; i < 4; ++i) EXPECT_EQ(Record(kAddress, m->GetSlot(), i), static_cast<CRecordModul*>(m)->sections[size_t(i)]);
    }
    // Every slot without a module holds the empty section; the wide module's second slot none.
    for (int slot : {2, 5, 7, 30, 48}) EXPECT_EQ(Record(kAddress, slot, 0), EmptySection(slot)) << slot;
    EXPECT_FALSE(sim.GetRecord(kAddress, 4, 0).has_value());
    // The comm unit expects the modules stored.
    const Bytes ids = Record(kAddress, 101, 1);
    EXPECT_EQ(ids[0], 0x11);
    EXPECT_EQ(ids[2 * 2], 0x31);
    EXPECT_EQ(ids[2 * 5], 0x41);
    EXPECT_EQ(ids[2 * 1], 0x00);
    // Prepare (announced by 36), then the cold start once every write is done.
    EXPECT_EQ(Commands(), (std::vector<std::pair<int, int>>{
                              {kAddress, 36}, {kAddress, station->GetPrepareDownloadCmd()}, {kAddress, station->GetColdStartCmd()}}));
    EXPECT_EQ(window->progressTexts, (std::vector<std::string>{comm::texts::kStoreInCommUnit, comm::texts::kClearUnused}));
    EXPECT_FALSE(frame->IsStoreAll());
    EXPECT_EQ(users->GetRefCount(), 0);
}

TEST_F(StoreAllTest, FaultInTheMiddleStopsTheRunWithTheWarning) {
    sim.InjectFault(FaultSpec{Fault::Silence, 1000, kAddress, 3, 1});
    boxes.Answer(IDOK).Answer(IDOK);
    online->OnCommand(comm::ID_STORE_ALL);

    // The failure told once, by the store.
    ASSERT_EQ(boxes.Count(), 2u);
    EXPECT_EQ(boxes.Requests()[1].text, comm::texts::kDataStorageError);
    // Slot 1 is whole, slot 3 stopped after its first section, nothing after it was written and
    // no cold start was sent; the station keeps every module.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Record(kAddress, 1, i), Section(1, i, 1101, uint8_t(0x40 + 4 + i)));
    EXPECT_EQ(Record(kAddress, 3, 0), Section(3, 0, kWideCode, 0x4C));
    EXPECT_FALSE(sim.GetRecord(kAddress, 3, 1).has_value());
    EXPECT_FALSE(sim.GetRecord(kAddress, 6, 0).has_value());
    EXPECT_FALSE(sim.GetRecord(kAddress, 2, 0).has_value());
    EXPECT_EQ(Commands(), (std::vector<std::pair<int, int>>{{kAddress, 36}, {kAddress, station->GetPrepareDownloadCmd()}}));
    EXPECT_EQ(Modules(station).size(), 3u);
    EXPECT_EQ(window->progressTexts.size(), 1u);
}

TEST_F(StoreAllTest, AStationOverItsPowerBudgetIsNotStored) {
    // One supply of the Qel line gives the base station 2.5 W on the 5.4 V rail; the modules draw 3 W.
    auto* unit = station->GetCommUnit();
    unit->SetPower5V4(0.0f);
    unit->SetPower12V(0.0f);
    unit->SetPowerSupplyType(1);
    unit->SetPowerCode(0x01);
    static_cast<CRecordModul*>(station->GetModulAtSlot(1))->SetPower(1.5f, 0.0f);
    static_cast<CRecordModul*>(station->GetModulAtSlot(6))->SetPower(1.5f, 0.0f);
    boxes.Answer(IDOK);
    online->OnCommand(comm::ID_STORE_ALL);

    // Only the check's message, no restart question; nothing reached the device.
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_NE(boxes.Last().text.Str().find("can't be stored or downloaded"), std::string::npos);
    EXPECT_TRUE(sim.Journal().empty());
    EXPECT_TRUE(window->progressTexts.empty());
    EXPECT_EQ(Modules(station).size(), 3u);
    EXPECT_EQ(station->GetStationFaults(), CModulList::kFaultPower);
}

TEST_F(StoreAllTest, BusyWaitEndsWhenTheErrorRecordCannotBeRead) {
    // After the first module the error record stays silent: the run fails instead of going on.
    sim.InjectFault(FaultSpec{Fault::Silence, 1000, kAddress, 0, 48});
    boxes.Answer(IDOK).Answer(IDOK);
    online->OnCommand(comm::ID_STORE_ALL);
    EXPECT_EQ(boxes.Last().text, comm::texts::kDataStorageError);
    EXPECT_FALSE(sim.GetRecord(kAddress, 1, 0).has_value());
    EXPECT_EQ(window->progressTexts.size(), 1u);
}

TEST_F(StoreAllTest, BusyWaitGivesUpWhenTheStationStaysBusy) {
    // The station reports busy on every read of its error record.
    StationSpec layout;
    layout.address = kAddress;
    layout.busyReads = 1000;
    ASSERT_TRUE(sim.AddStation(layout));
    sim.WriteRecord(kAddress, 151, 1, Bytes{0x00, 0xF9});
    sim.ClearJournal();
    boxes.Answer(IDOK);
    const uint64_t start = plat::g_clock.Get().TickMs();
    EXPECT_FALSE(online->OnDownloadModul(0, reinterpret_cast<LPARAM>(station->GetModulAtSlot(1))));
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().text, comm::texts::kDataStorageError);
    size_t errorReads = 0;
    for (const stationsim::Exchange& e : sim.Journal())
        errorReads += e.request[1] == 20 && e.request[6] == 0 && e.request[7] == 48 ? 1 : 0;
    EXPECT_EQ(errorReads, size_t(comm::COnlineComm::kBusyReadLimit));
    EXPECT_LT(plat::g_clock.Get().TickMs() - start, 60000u);
    EXPECT_EQ(Commands(), (std::vector<std::pair<int, int>>{{kAddress, 36}, {kAddress, station->GetPrepareDownloadCmd()}}));
}

// A comm-unit section the addressed unit does not take goes to the other unit of the pair: bit 7
// of the address toggled, from either unit; which units are known to be present stays as it was.
TEST_F(StoreAllTest, FailedCommUnitSectionIsRepeatedOnTheOtherUnitOfThePair) {
    CModulList* redundant = AddRedundantPair(7);
    ASSERT_NE(redundant, nullptr);
    for (int unit : {0x07, 0x87}) {
        SCOPED_TRACE(unit);
        redundant->SetUnitAddress(unit);
        redundant->SetUnitPresence(0x8001);
        sim.ClearJournal();
        sim.ClearFaults();
        sim.InjectFault(FaultSpec{Fault::Silence, 1000, unit, 0, 2});
        EXPECT_TRUE(online->OnDownloadModul(0, reinterpret_cast<LPARAM>(redundant->GetCommUnit())));
        bool otherGotIt = false;
        for (const stationsim::Exchange& e : sim.Journal())
            if (e.request[0] == (unit ^ 0x80) && e.request[1] == 21 && e.request[6] == 0 && e.request[7] == 2) otherGotIt = !e.answer.empty();
        EXPECT_TRUE(otherGotIt);
        EXPECT_EQ(redundant->GetUnitAddress(), unit ^ 0x80);
        EXPECT_EQ(redundant->GetUnitPresence(), 0x8001);
    }
}

// After a store a redundant PROFIBUS pair reconciles: the modeless wait message stands while
// record 142 is polled and is gone afterwards.
TEST_F(TransferRunTest, StoreAllOnARedundantPairShowsTheWaitMessageWhileItReconciles) {
    CModulList* redundant = AddRedundantPair(7);
    ASSERT_NE(redundant, nullptr);
    redundant->GetStatusBlock()[14] = 0x06;  // firmware 6.10: the pair reconciles
    redundant->GetStatusBlock()[15] = 0x10;
    window->active = redundant;
    sim.ClearJournal();
    boxes.Answer(IDOK);
    online->OnCommand(comm::ID_STORE_ALL);
    for (const auto& r : boxes.Requests()) EXPECT_NE(r.text, comm::texts::kReconcileTimeout);
    EXPECT_EQ(window->waitMessages,
              std::vector<std::string>{"! Attention !|Attention! The Comm Units are sychronizing their parameters. Please wait a few seconds."});
    EXPECT_FALSE(window->waitOpen);
    int partnerReads = 0;
    for (const stationsim::Exchange& e : sim.Journal())
        if (e.request.size() == 12 && e.request[1] == 20 && e.request[6] == 142) ++partnerReads;
    EXPECT_GE(partnerReads, 1);
}

// The serial reconciliation's ways out: firmware below 4.17 has nothing to reconcile; an
// unreadable status ends it as failed; a redundancy error in the unit's status (0xC, in gateway
// mode also 0xD) is reported and ends it as done; otherwise the partner record decides: the
// checksums, or in gateway mode (firmware-6 mode with Runswap) the gateway status, and a counter
// run out ends it as failed.
TEST_F(TransferRunTest, TheSerialReconciliationEndsByFirmwareStatusCounterOrGateway) {
    CModulList* pair = AddRedundantPair(7);
    ASSERT_NE(pair, nullptr);
    struct Case {
        const char* name;
        uint16_t firmware;
        bool gateway;
        bool statusLost;
        uint8_t status;          // record 141: high byte of the status word
        uint16_t gatewayStatus;  // record 142
        uint16_t counter;        // record 142
        uint16_t crc2;           // record 142; the unit's own checksum is 0x1234
        BOOL result;
        bool errorBox;
        int partnerReads;
    };
    const Case cases[] = {
        {"firmware below 4.17", 0x416, false, false, 0x0C, 0x0301, 0, 0x9999, TRUE, false, 0},
        {"status unreadable", 0x610, false, true, 0x00, 0x0301, 5, 0x1234, FALSE, false, 0},
        {"redundancy error", 0x610, false, false, 0x0C, 0x0301, 5, 0x1234, TRUE, true, 0},
        {"0xD outside gateway mode is none", 0x610, false, false, 0x0D, 0x0301, 5, 0x1234, TRUE, false, 1},
        {"0xD in gateway mode", 0x610, true, false, 0x0D, 0x030C, 5, 0x1234, TRUE, true, 0},
        {"checksums agree", 0x610, false, false, 0x00, 0x0301, 5, 0x1234, TRUE, false, 1},
        {"counter run out", 0x610, false, false, 0x00, 0x030C, 0, 0x9999, FALSE, false, 1},
        {"gateway reconciled", 0x610, true, false, 0x00, 0x030C, 5, 0x9999, TRUE, false, 1},
        {"gateway counter run out", 0x610, true, false, 0x00, 0x0301, 0, 0x1234, FALSE, false, 1},
        {"the wait runs out", 0x610, false, false, 0x00, 0x0301, 5, 0x9999, FALSE, false, 36},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pair->GetStatusBlock()[14] = uint8_t(c.firmware >> 8);
        pair->GetStatusBlock()[15] = uint8_t(c.firmware & 0xFF);
        pair->SetAppModeBit9(c.gateway);
        window->runswap = c.gateway;
        Bytes own(16, 0);
        own[0] = c.status;
        own[12] = 0x12;
        own[13] = 0x34;
        ASSERT_TRUE(sim.PutRecord(7, 141, 0, own));
        Bytes partner(16, 0);
        partner[2] = uint8_t(c.gatewayStatus >> 8);
        partner[3] = uint8_t(c.gatewayStatus & 0xFF);
        partner[5] = uint8_t(c.counter >> 8);
        partner[6] = uint8_t(c.counter & 0xFF);
        partner[12] = uint8_t(c.crc2 >> 8);
        partner[13] = uint8_t(c.crc2 & 0xFF);
        ASSERT_TRUE(sim.PutRecord(7, 142, 0, partner));
        if (c.statusLost) sim.InjectFault(FaultSpec{Fault::Silence, 1000, 7, 141, 0});
        sim.ClearJournal();
        boxes.ClearRequests();
        window->waitMessages.clear();
        window->paintPumps = 0;
        trace.lines.clear();
        if (c.errorBox) boxes.Answer(IDOK);

        EXPECT_EQ(online->ParameterAbgleich(pair), c.result);
        sim.ClearFaults();
        int partnerReads = 0;
        for (const stationsim::Exchange& e : sim.Journal())
            if (e.request.size() == 12 && e.request[1] == 20 && e.request[6] == 142) ++partnerReads;
        EXPECT_EQ(partnerReads, c.partnerReads);
        EXPECT_EQ(window->paintPumps, c.partnerReads) << "the wait message is painted before every read";
        EXPECT_EQ(boxes.Count(), c.errorBox ? 1u : 0u);
        if (c.errorBox) {
            EXPECT_EQ(boxes.Last().text, comm::texts::kRedundancyError);
        }
        EXPECT_EQ(window->waitMessages.size(), c.partnerReads > 0 ? 1u : 0u);
        EXPECT_FALSE(window->waitOpen);
        if (c.firmware == 0x416) {
            EXPECT_TRUE(sim.Journal().empty()) << "nothing is read";
        }
        const size_t failureLines =
            trace.Count(5, "CMainFrame::ParameterAbgleich    Parameterabgleich konnte binnen 180 Sekunden nicht erfolgreich");
        EXPECT_EQ(failureLines, !c.result && c.partnerReads > 0 ? 1u : 0u);
        // The end of the wait shows both checksums; a wait that goes on shows the partner's
        // status after every other read.
        const bool waitedOut = c.partnerReads == 36;
        EXPECT_EQ(trace.Count(7, "CMainFrame::ParameterAbgleich   Überprüfung des Parameterabgleichs uCRC1 = 1234, uCRC2 = "),
                  !c.gateway && c.partnerReads > 0 && !waitedOut ? 1u : 0u);
        EXPECT_EQ(trace.Count(7, "CMainFrame::ParameterAbgleich    Überprüfung des Parameterabgleichs uStatus = "),
                  waitedOut ? 18u : 0u);
    }
}

TEST_F(StoreAllTest, EmptySlotCleanUpSkipsEverySlotAModuleCovers) {
    window->active = station;
    window->progressOpen = TRUE;
    online->OnTimer(comm::kTimerEmptySlots);
    std::vector<int> written;
    for (const stationsim::Exchange& e : sim.Journal())
        if (e.request[1] == 21 && e.request[7] == 0 && e.request[6] >= 1 && e.request[6] <= 48) written.push_back(e.request[6]);
    std::vector<int> expected = {2};
    for (int s = 5; s <= 48; ++s)
        if (s != 6) expected.push_back(s);
    EXPECT_EQ(written, expected);
    // Each slot is traced with the next taken slot at or after it (0 past the last).
    EXPECT_EQ(trace.Count(7, "CMainFrame::DeleteEmptySlotsSA  Array = "), 49u);
    EXPECT_EQ(trace.Count(7, "CMainFrame::DeleteEmptySlotsSA  Array = 3, Index = 2"), 1u);
    EXPECT_EQ(trace.Count(7, "CMainFrame::DeleteEmptySlotsSA  Array = 0, Index = 48"), 1u);
}

}  // namespace
}  // namespace onlinetest
