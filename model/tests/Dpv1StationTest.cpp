// Whole-station transfers through the frame, with the station simulator's device image behind
// the test frame's DPV1 channel: the upload builds the station the image describes, the
// download writes in order and leaves the image equal to the station, and what the service bus
// then reads of the same image is what the frame wrote.

#include <algorithm>
#include <functional>

#include "model/tests/Dpv1TestSupport.h"
#include "platform/serial/Crc16.h"
#include "testing/SimDpv1Device.h"
#include "tools/stationSim/StationSim.h"

namespace {

using dpv1test::Bytes;
using dpv1test::Dpv1Fixture;
using dpv1test::Encoded;
using qz::testing::CStandInModul;

constexpr uint8_t kUnit = 1;

Bytes EmptySlot(int slot) {
    Bytes b(64, 0);
    b[0] = uint8_t(slot);
    b[37] = 1;
    b[51] = 1;
    return b;
}

class Dpv1StationTest : public Dpv1Fixture {
protected:
    void Serve(stationsim::StationSpec described) {
        described.address = kUnit;
        ASSERT_TRUE(sim.AddStation(described));
        Channel().SetDevice(&device);
        Put("FDT_NETWORK_PARTICIPANT_NUMBER", _variant_t(BYTE(7)));
    }
    static stationsim::StationSpec Described(uint16_t firmware, std::vector<stationsim::ModuleSpec> modules) {
        stationsim::StationSpec described;
        described.firmware = firmware;
        described.modules = std::move(modules);
        return described;
    }
    // A station to download: comm unit 8105 at PROFIBUS address 7 with the firmware flags of
    // the major, and the modules.
    void Build(int fwMajor, std::vector<std::pair<int, int>> modules, int wideSlot = -1) {
        AddCommUnit(8105, 7);
        list.SetFw5Mode(fwMajor >= 5);
        list.SetAppModeBit9(fwMajor >= 6);
        for (auto [slot, code] : modules) AddModul(slot, code, slot == wideSlot ? 2 : 1);
    }
    // What the service bus reads of record (slot, index) of the image: function 20 through the
    // simulator's request handler, the data of the answer.
    Bytes ServiceBusRead(int slot, int index, int words) {
        Bytes request = {kUnit, 0x14, 7, 6, 0x30, 0x01, uint8_t(slot), uint8_t(index), 0, uint8_t(words)};
        const uint16_t crc = plat::serial::Crc16Modbus(request.data(), request.size());
        request.push_back(uint8_t(crc & 0xFF));
        request.push_back(uint8_t(crc >> 8));
        const Bytes answer = sim.Handle(request).bytes;
        if (answer.size() < size_t(5 + words * 2 + 2)) return {};
        return Bytes(answer.begin() + 5, answer.begin() + 5 + words * 2);
    }
    // The image equals the station: every section of every module as the module encodes it,
    // the free slots empty records.
    void ExpectImageEqualsStation() {
        std::vector<bool> covered(49, false);
        for (POSITION pos = list.GetHeadPosition(); pos != nullptr;) {
            CModul* modul = list.GetNext(pos);
            if (modul->GetSlot() == 0) continue;
            auto* family = dynamic_cast<CStandInModul*>(modul);
            ASSERT_NE(family, nullptr);
            for (int s = modul->GetSlot(); s < modul->GetSlot() + modul->GetWidth(); ++s) covered[size_t(s)] = true;
            for (int j = 0; j < modul->GetSectionCount(); ++j)
                EXPECT_EQ(sim.GetRecord(kUnit, modul->GetSlot(), j), Encoded(*family, j)) << "slot " << modul->GetSlot();
        }
        for (int s = 1; s <= 48; ++s) {
            if (!covered[size_t(s)]) {
                EXPECT_EQ(sim.GetRecord(kUnit, s, 0), EmptySlot(s)) << "slot " << s;
            }
        }
    }

    stationsim::Simulator sim;
    qz::testing::SimDpv1Device device{sim, kUnit};
};

TEST_F(Dpv1StationTest, UploadBuildsTheStationOfTheImage) {
    Serve(Described(0x0610, {{1, 1101, 4, 1}, {2, 2101, 4, 2}, {5, 5101, 4, 1}}));
    EXPECT_EQ(list.DTMUploadStation(nullptr, nullptr), S_OK);
    ASSERT_EQ(list.GetCount(), 4);
    EXPECT_EQ(list.GetHead()->GetTyp(), 8105);
    EXPECT_EQ(Channel().Calls().All()[0].Address(FDT_NETWORKPARTICIPANTNUMBER), 7);
    const std::vector<std::pair<int, int>> expected = {{1, 1101}, {2, 2101}, {5, 5101}};
    POSITION pos = list.GetHeadPosition();
    list.GetNext(pos);
    for (auto [slot, code] : expected) {
        auto* modul = dynamic_cast<CStandInModul*>(list.GetNext(pos));
        ASSERT_NE(modul, nullptr);
        EXPECT_EQ(modul->GetSlot(), slot);
        EXPECT_EQ(modul->GetTyp(), code);
        for (int j = 0; j < 4; ++j) EXPECT_EQ(modul->sections[j], sim.GetRecord(kUnit, slot, j)) << slot << "/" << j;
    }
    // The comm unit's further sections stand in slot 49 from index 0.
    EXPECT_EQ(Count("ReadRequest 49/0"), 1u);
    EXPECT_EQ(Count("ReadRequest 49/1"), 1u);
    EXPECT_EQ(Count("ReadRequest 49/2"), 0u);
    // Empty slots are read once and skipped; the connection is closed.
    EXPECT_EQ(Count("ReadRequest 6/0"), 1u);
    EXPECT_EQ(Count("ReadRequest 6/1"), 0u);
    EXPECT_FALSE(Channel().IsConnected());
}

// A redundant comm unit: the second unit is a copy of the first and takes section 3; a single
// comm unit's section 3 is read but not used.
TEST_F(Dpv1StationTest, UploadOfARedundantPair) {
    stationsim::StationSpec described = Described(0x0610, {{1, 1101, 4, 1}});
    described.redundant = true;
    Serve(described);
    EXPECT_EQ(list.DTMUploadStation(nullptr, nullptr), S_OK);
    ASSERT_EQ(list.GetCount(), 3);
    POSITION pos = list.GetHeadPosition();
    CModul* first = list.GetNext(pos);
    CModul* second = list.GetNext(pos);
    EXPECT_TRUE(CModulList::IsCommUnit(second));
    EXPECT_FALSE(first->IsRedundant());
    EXPECT_TRUE(second->IsRedundant());
    EXPECT_NE(first->GetRedundancy(), 0);
    EXPECT_EQ(Count("ReadRequest 0/3"), 1u);

    CModulList single;
    Channel().ClearJournal();
    sim.AddStation([&] {
        stationsim::StationSpec s = Described(0x0610, {{1, 1101, 4, 1}});
        s.address = kUnit;
        return s;
    }());
    EXPECT_EQ(single.DTMUploadStation(nullptr, nullptr), S_OK);
    EXPECT_EQ(single.GetCount(), 2);
    EXPECT_EQ(Count("ReadRequest 0/3"), 1u);
}

TEST_F(Dpv1StationTest, AnUnreadableRecordFailsTheUploadNamingIt) {
    Serve(Described(0x0610, {{1, 1101, 4, 1}, {2, 2101, 4, 1}}));
    Channel().Answer("ReadResponse", 0, FDT_E_COMM_SERVICE_NOT_EXECUTABLE, 2, 1);
    EXPECT_EQ(list.DTMUploadStation(nullptr, nullptr), FDT_E_COMM_SERVICE_NOT_EXECUTABLE);
    EXPECT_EQ(Traced(5, "CModulList::DTMUploadStation: Slot = 2: record 2, 1 not read, hr = 80045006"), 1u);
    EXPECT_EQ(Count("ReadRequest 3/0"), 0u) << "the upload ends there";
    EXPECT_FALSE(Channel().IsConnected());
}

// A record the module refuses (here the comm unit's, short) fails the upload with the decoder's
// answer, naming slot and section, and takes back what the upload had built.
TEST_F(Dpv1StationTest, ARefusedSectionFailsTheUploadNamingItAndBuildsNothing) {
    Serve(Described(0x0610, {{1, 1101, 4, 1}}));
    Bytes shortSection = *sim.GetRecord(kUnit, 0, 1);
    shortSection.resize(40);
    ASSERT_TRUE(sim.PutRecord(kUnit, 0, 1, shortSection));
    EXPECT_EQ(list.DTMUploadStation(nullptr, nullptr), E_INVALIDARG);
    EXPECT_EQ(Traced(5, "CModulList::DTMUploadStation: Slot = 0: section 1 refused, hr = 80070057"), 1u);
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(Count("ReadRequest 1/0"), 0u) << "the upload ends there";
    EXPECT_FALSE(Channel().IsConnected());
}

TEST_F(Dpv1StationTest, UploadRefusals) {
    // A participant number of another type: nothing is connected.
    Serve(Described(0x0610, {}));
    Put("FDT_NETWORK_PARTICIPANT_NUMBER", _variant_t(short(7)));
    EXPECT_EQ(list.DTMUploadStation(nullptr, nullptr), E_INVALIDARG);
    EXPECT_TRUE(Channel().Calls().All().empty());

    // A firmware the check refuses: the connection is closed again.
    sim.AddStation([] {
        stationsim::StationSpec described;
        described.address = kUnit;
        described.firmware = 0x0420;
        return described;
    }());
    Put("FDT_NETWORK_PARTICIPANT_NUMBER", _variant_t(BYTE(7)));
    boxes.Answer(IDOK);
    EXPECT_EQ(list.DTMUploadStation(nullptr, nullptr), E_FAIL);
    EXPECT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(Count("DisconnectRequest"), 1u);
    EXPECT_FALSE(Channel().IsConnected());
    EXPECT_TRUE(list.IsEmpty());
}

// Firmware 6 without Runswap: 36, a pause of 3 s, 17, the modules with the empty slots between
// them (not the second slot of a wide module), the empty slots after them, 18.
TEST_F(Dpv1StationTest, DownloadFirmware6) {
    Serve(Described(0x0610, {}));
    app.SetRunswapEnabled(FALSE);
    Build(6, {{2, 1101}, {3, 2101}, {7, 5101}}, 3);
    SAFEARRAY* values = nullptr;
    const uint64_t start = Now();
    EXPECT_EQ(list.DTMDownloadStation(nullptr, &values), S_OK);
    EXPECT_GE(Now() - start, 3000u);

    std::vector<std::string> expected = {"0/49", "0/49"};
    for (int j = 0; j < 6; ++j) expected.push_back(j < 4 ? "0/" + std::to_string(j) : "49/" + std::to_string(j - 4));
    expected.push_back("1/0");
    for (int s : {2, 3})
        for (int j = 0; j < 4; ++j) expected.push_back(std::to_string(s) + "/" + std::to_string(j));
    // The slot the wide module of slot 3 covers is cleared as the empty slots are.
    for (int s : {4, 5, 6}) expected.push_back(std::to_string(s) + "/0");
    for (int j = 0; j < 4; ++j) expected.push_back("7/" + std::to_string(j));
    for (int s = 8; s <= 48; ++s) expected.push_back(std::to_string(s) + "/0");
    expected.push_back("0/49");
    std::vector<std::string> writes;
    for (const std::string& call : Methods("WriteSync")) writes.push_back(call.substr(10));
    EXPECT_EQ(writes, expected);
    ASSERT_EQ(sim.Commands().size(), 3u);
    EXPECT_EQ(sim.Commands()[0].word, 36);
    EXPECT_EQ(sim.Commands()[1].word, 17);
    EXPECT_EQ(sim.Commands()[2].word, 18);
    EXPECT_EQ(list.GetDownloadMark(), 0x80 | 0x40);
    ExpectImageEqualsStation();
    EXPECT_FALSE(Channel().IsConnected());

    // The service bus reads the same image the frame wrote.
    auto* modul = dynamic_cast<CStandInModul*>(list.GetModulAtSlot(7));
    EXPECT_EQ(ServiceBusRead(7, 1, 32), Encoded(*modul, 1));
    // The wide module's second slot holds the empty record an empty slot holds, with its own
    // slot number.
    Bytes covered = ServiceBusRead(4, 0, 32);
    const Bytes empty = ServiceBusRead(5, 0, 32);
    ASSERT_EQ(covered.size(), 64u);
    ASSERT_EQ(empty.size(), 64u);
    EXPECT_EQ(covered[0], 4);
    covered[0] = empty[0];
    EXPECT_EQ(covered, empty);

    ASSERT_NE(values, nullptr);
    EXPECT_EQ(values->cbElements, sizeof(VARIANT));
    SafeArrayDestroy(values);
}

TEST_F(Dpv1StationTest, DownloadFirmware5EndsWithTheEndCommand) {
    Serve(Described(0x0520, {}));
    app.SetRunswapEnabled(FALSE);
    Build(5, {{1, 1101}});
    list.SetFwMajor(5);
    EXPECT_EQ(list.DTMDownloadStation(nullptr, nullptr), S_OK);
    ASSERT_EQ(sim.Commands().size(), 1u);
    EXPECT_EQ(sim.Commands()[0].slot, 131);
    EXPECT_EQ(sim.Commands()[0].index, 1);
    EXPECT_EQ(sim.Commands()[0].word, 0x00F1);
    ExpectImageEqualsStation();
}

// A station uploaded from one device and downloaded to another leaves the second image equal to
// the first.
TEST_F(Dpv1StationTest, UploadThenDownloadCopiesTheImage) {
    Serve(Described(0x0610, {{1, 1101, 4, 1}, {4, 3101, 4, 1}}));
    ASSERT_EQ(list.DTMUploadStation(nullptr, nullptr), S_OK);
    stationsim::Simulator target;
    ASSERT_TRUE(target.AddStation(Described(0x0610, {})));
    qz::testing::SimDpv1Device targetDevice(target, kUnit);
    Channel().SetDevice(&targetDevice);
    app.SetRunswapEnabled(FALSE);
    list.SetFw5Mode(TRUE);
    list.SetAppModeBit9(TRUE);
    EXPECT_EQ(list.DTMDownloadStation(nullptr, nullptr), S_OK);
    for (int slot : {1, 4})
        for (int j = 0; j < 4; ++j) EXPECT_EQ(target.GetRecord(kUnit, slot, j), sim.GetRecord(kUnit, slot, j)) << slot;
    Channel().SetDevice(nullptr);
}

TEST_F(Dpv1StationTest, AFailedModulDownloadStopsTheWalkButClosesTheConnection) {
    Serve(Described(0x0610, {}));
    app.SetRunswapEnabled(FALSE);
    Build(6, {{2, 1101}, {7, 5101}});
    Channel().Answer("WriteSync", 0, FDT_E_COMM_SERVICE_NOT_EXECUTABLE, 2, 1);
    EXPECT_EQ(list.DTMDownloadStation(nullptr, nullptr), FDT_E_COMM_SERVICE_NOT_EXECUTABLE);
    EXPECT_EQ(Count("WriteSync 3/0"), 0u);
    ASSERT_EQ(sim.Commands().size(), 2u) << "no cold start";
    EXPECT_EQ(Count("DisconnectRequest"), 1u);
    EXPECT_FALSE(Channel().IsConnected());
}

// A transfer whose connect failed writes nothing. When the frame handed out a reference for it
// (its response failed), the closing disconnect names that reference; when the frame refused the
// request itself, no reference is open and nothing is disconnected: never reference 0, which no
// connect gave.
TEST_F(Dpv1StationTest, ATransferWhoseConnectFailedClosesOnlyAReferenceTheFrameGave) {
    const struct {
        const char* name;
        const char* refused;  // the connect call the frame refuses
        bool closes;          // the transfer closes the reference it got
        std::function<HRESULT()> transfer;
    } cases[] = {
        {"download, the response failed", "ConnectResponse", true,
         [this] { return list.DTMDownloadStation(nullptr, nullptr); }},
        {"download, the request refused", "ConnectRequest", false,
         [this] { return list.DTMDownloadStation(nullptr, nullptr); }},
        {"upload, the request refused", "ConnectRequest", false,
         [this] { return list.DTMUploadStation(nullptr, nullptr); }},
    };
    Serve(Described(0x0610, {}));
    app.SetRunswapEnabled(FALSE);
    Build(6, {{2, 1101}});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        app.Dpv1Link() = model::Dpv1Connection{};
        Channel().ClearAnswers();
        Channel().ClearJournal();
        Channel().Answer(c.refused, 0, FDT_E_COMM_FAIL);
        EXPECT_TRUE(FAILED(c.transfer()));
        EXPECT_TRUE(Methods("WriteSync").empty());
        const std::vector<long> closed = ReferencesOf("DisconnectRequest");
        EXPECT_EQ(std::count(closed.begin(), closed.end(), 0L), 0) << "a disconnect of reference 0";
        if (c.closes) {
            ASSERT_NE(Channel().CommunicationReference(), 0);
            EXPECT_EQ(closed, std::vector<long>{long(Channel().CommunicationReference())});
        } else {
            EXPECT_EQ(closed, std::vector<long>{});
        }
    }
}

// A command of record 0/49 lost fails the download: the announcement before anything more is
// written (neither the prepare command nor a section), the cold start at the end.
TEST_F(Dpv1StationTest, ALostCommandFailsTheDownload) {
    const struct {
        const char* what;
        int nth;  // the write of record 0/49 that is lost
        size_t writes;
        std::vector<int> words;  // the commands the device took
    } cases[] = {
        {"announcement", 1, 1, {}},
        {"cold start", 3, 1 + 1 + 6 + 1 + 4 + 46 + 1, {36, 17}},
    };
    Serve(Described(0x0610, {}));
    app.SetRunswapEnabled(FALSE);
    Build(6, {{2, 1101}});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Channel().ClearJournal();
        sim.ClearJournal();
        Channel().Answer("WriteSync", c.nth, FDT_E_COMM_SERVICE_NOT_EXECUTABLE, 0, 49);
        EXPECT_TRUE(FAILED(list.DTMDownloadStation(nullptr, nullptr)));
        const std::vector<std::string> writes = Methods("WriteSync");
        EXPECT_EQ(writes.size(), c.writes);
        EXPECT_EQ(writes.front(), "WriteSync 0/49");
        std::vector<int> words;
        for (const stationsim::Command& command : sim.Commands()) words.push_back(command.word);
        EXPECT_EQ(words, c.words);
        EXPECT_FALSE(Channel().IsConnected());
    }
}

TEST_F(Dpv1StationTest, AStationOverItsLimitsIsNotDownloaded) {
    Serve(Described(0x0610, {}));
    app.SetRunswapEnabled(FALSE);
    Build(6, {{2, 1101}, {7, 5101}});
    // One supply of the Qel line gives the base station 2.5 W on the 5.4 V rail; the modules draw 3 W.
    CModul0* unit = list.GetCommUnit();
    unit->SetPower5V4(0.0f);
    unit->SetPower12V(0.0f);
    unit->SetPowerSupplyType(1);
    unit->SetPowerCode(0x01);
    static_cast<CStandInModul*>(list.GetModulAtSlot(2))->SetPower(1.5f, 0.0f);
    static_cast<CStandInModul*>(list.GetModulAtSlot(7))->SetPower(1.5f, 0.0f);
    boxes.Answer(IDOK);
    EXPECT_EQ(list.DTMDownloadStation(nullptr, nullptr), E_FAIL);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_NE(boxes.Last().text.Str().find("can't be stored or downloaded"), std::string::npos);
    EXPECT_EQ(Count("ConnectRequest"), 0u);
    EXPECT_TRUE(Methods("WriteSync").empty());
    EXPECT_TRUE(sim.Commands().empty());
    EXPECT_EQ(list.GetCount(), 3);

    // Without the extra load the same station goes to the device.
    static_cast<CStandInModul*>(list.GetModulAtSlot(7))->SetPower(0.0f, 0.0f);
    EXPECT_EQ(list.DTMDownloadStation(nullptr, nullptr), S_OK);
    ExpectImageEqualsStation();
}

class Dpv1ParameterTest : public Dpv1StationTest {
protected:
    void SetUp() override {
        Dpv1StationTest::SetUp();
        if (HasFatalFailure()) return;
        Serve(Described(0x0610, {}));
    }
    HRESULT Download(const char* name) {
        VARIANT out;
        VariantInit(&out);
        out.vt = VT_I4;
        const HRESULT hr = list.DTMDownloadParameter(_bstr_t(name), _variant_t(), &out, 1);
        EXPECT_EQ(out.vt, VT_EMPTY);
        return hr;
    }
};

TEST_F(Dpv1ParameterTest, TheNamedModulIsWritten) {
    StoreStation({{3, 1101}});
    EXPECT_EQ(Download("M03TagNo"), S_OK);
    EXPECT_EQ(Methods("WriteSync"), (std::vector<std::string>{"WriteSync 3/0", "WriteSync 3/1", "WriteSync 3/2",
                                                              "WriteSync 3/3"}));
    EXPECT_FALSE(Channel().IsConnected());
}

TEST_F(Dpv1ParameterTest, AMissingModulConnectsNothing) {
    StoreStation({{3, 1101}});
    EXPECT_EQ(Download("M07TagNo"), FDT_E_INVALID_NAME);
    EXPECT_TRUE(Channel().Calls().All().empty());
}

// A comm-unit parameter of a station without a second comm unit: the store holds no "B02"
// data, and the download ends with FDT_E_INVALID_NAME before anything is connected.
TEST_F(Dpv1ParameterTest, ACommUnitParameterOfASingleStationIsRefused) {
    StoreStation({{3, 1101}});
    EXPECT_EQ(Download("B01TagNo"), FDT_E_INVALID_NAME);
    EXPECT_TRUE(Channel().Calls().All().empty());
}

// A comm-unit parameter of a redundant station: the second pass builds the redundant unit from
// its "B02" data, and the first unit's sections go to the device. Without the second unit's
// data in the store the download is refused before anything is connected.
TEST_F(Dpv1ParameterTest, ACommUnitParameterOfARedundantStationReadsTheSecondUnit) {
    {
        CModulList stored;
        POSITION pos = nullptr;
        auto* first = static_cast<CModul0*>(stored.CreateModul(8105, pos, FALSE));
        first->GetBkParameter1()->SetBusAddress(7);
        first->SetRedundant(1);
        first->SetTagNo("FIRST");
        auto* second = static_cast<CModul0*>(stored.AddModulCopy(first, pos, FALSE));
        ASSERT_NE(second, nullptr);
        second->SetRedundant(0);
        second->SetIsRedundant(TRUE);
        second->SetTagNo("SECOND");
        stored.CreateModul(1101, pos, FALSE)->SetSlot(3);
        ASSERT_EQ(stored.DTMWriteModifiedModules(InstanceId(), 0, 0), S_OK);
        Put("B01Device", _variant_t(short(8105)));
        Put("B02Device", _variant_t(short(8105)));
        Put(SlotName(3, "Device"), _variant_t(short(1101)));
        Store().ClearJournal();
    }
    EXPECT_EQ(Download("B01TagNo"), S_OK);
    ASSERT_EQ(list.GetCount(), 2);
    auto* second = dynamic_cast<CModul0*>(list.GetAt(list.FindIndex(1)));
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->IsRedundant());
    EXPECT_EQ(second->GetTagNo(), "SECOND");
    EXPECT_EQ(list.GetHead()->GetTagNo(), "FIRST");
    // The first unit's sections, its TAG among them.
    EXPECT_EQ(Count("WriteSync"), 6u);
    EXPECT_EQ(Count("WriteSync 0/0"), 1u);
    const auto tagSection = sim.GetRecord(kUnit, 0, 2);
    ASSERT_TRUE(tagSection.has_value());
    EXPECT_EQ(std::string(tagSection->begin() + 2, tagSection->begin() + 7), "FIRST");
    EXPECT_FALSE(Channel().IsConnected());

    Remove("B02Device");
    list.DeleteAll();
    Channel().ClearJournal();
    EXPECT_EQ(Download("B01TagNo"), FDT_E_INVALID_NAME);
    EXPECT_EQ(Count("ConnectRequest"), 0u);
}

}  // namespace
