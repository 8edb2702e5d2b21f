// One station with a module of every family, each with settings no default has, taken along
// every road a station travels: the frame's store (written, then rebuilt from it), the station
// file, the station text in layouts 0 and 2, the frame's DPV1 channel (download and upload) and
// the service bus (Store all, Load all). Each road gives back an equal station; and the places
// its process data take agree wherever they are named (store items, frame-description rows,
// configuration bytes, the comm unit's configuration record, the Modbus list).
//
// The station is one table of type codes: a family that is missing fails by its code.

#include <algorithm>
#include <map>
#include <sstream>

#include "comm/OnlineTexts.h"
#include "comm/tests/OnlineFixture.h"
#include "model/BkParameter.h"
#include "model/ModFile.h"
#include "model/Modul0.h"
#include "model/ModulListModbus.h"
#include "model/ModulTypes.h"
#include "model/ProfileFile.h"
#include "model/StationFile.h"
#include "model/tests/MirexFileTestSupport.h"
#include "modules/analog/OutputIsolator.h"
#include "modules/binary/CModulBinOut.h"
#include "modules/counter/CModulCounter.h"
#include "modules/tests/OutputIsolatorTestSupport.h"
#include "modules/tests/TransmitterTestSupport.h"
#include "modules/tests/SimulatorTestSupport.h"
#include "modules/tests/TemperatureTestSupport.h"

namespace {

using switchamp::CBinaryModul;
using simtest::Bytes;
using switchamp::Encoded;

// ---- the station ---------------------------------------------------------------------------------

void FillBinary(CModul& m) { switchamp::FillChannels(dynamic_cast<CBinaryModul&>(m), false); }
void FillBinary8(CModul& m) { switchamp::FillChannels(dynamic_cast<CBinaryModul&>(m), true); }
void FillCounter(CModul& m) {
    auto& counter = dynamic_cast<CModulCounter&>(m);
    CAdvAnalogChannel& c = *counter.GetChannel1();
    // A 32-bit counter: its own identifier and lengths. Channel 1 keeps its TAG: the counter's
    // store holds none.
    c.SetMeasurementMethode(2);
    // The station's configuration was written for that mode (writing it takes the mode as the
    // last mode).
    counter.SetLastMode(2);
    c.SetLfdOn(0);
    c.SetFilter(12);
    c.SetLowerRange(10.0f);
    c.SetUpperRange(5000.0f);
    counter.GetChannel2()->SetTagNo("CNT-2");
}
void FillIsolator(CModul& m) {
    auto& isolator = dynamic_cast<CModulOutputIsolatorBase&>(m);
    isolatortest::Fill(isolator);
    // The one-channel isolator's sections carry no channel-active bit: its channel stays active.
    if (m.GetNumOfAnaChannel() == 1) isolator.GetOutputChannel(0)->SetActive(1);
}
void FillBinOut(CModul& m) {
    CModulBinOutBase& out = *CModulBinOutBase::Of(&m);
    for (int i = 0; i < m.GetBinChannelCount(); ++i) {
        CBinChannel& c = *out.GetBinChannel(i);
        c.SetTagNo(CString(("DO-" + std::to_string(i + 1)).c_str()));
        c.SetAMode(i % 3);
        c.SetFMode((i + 1) % 3);
        c.SetFailSafeValue((i + 1) % 2);
        c.SetLfdOn(i % 2);
    }
}
void FillTransmitter(CModul& m) {
    auto& supply = dynamic_cast<CModulTransmitterBase&>(m);
    transmittertest::Fill(supply);
    // The one-channel supply's sections carry no channel-active bit: its channel stays active.
    if (m.GetNumOfAnaChannel() == 1) supply.GetTransmitterChannel(0)->SetActive(1);
}

struct StationRow {
    int slot;
    int code;
    void (*fill)(CModul&);
};
// Every family on one station.
const StationRow kStation[] = {
    {1, 1101, &FillBinary},
    {2, 1102, &FillBinary},
    {3, 1108, &FillBinary8},
    {5, 2101, &FillBinary},
    {6, 1103, &FillCounter},
    {7, 4105, &FillIsolator},
    {9, 4101, &FillIsolator},
    {10, 6108, &FillBinOut},
    {12, 5001, &temptest::FillSendable},
    {13, 5002, &temptest::FillSendable},
    {14, 5004, &temptest::FillSendable},
    {16, 5005, &temptest::FillSendable},
    {18, 5006, &temptest::FillSendable}, {19, 3102, &FillTransmitter}, {20, 3105, &FillTransmitter},
};

// Gives every module its TAG, remark and terminal texts and the row's settings.
void FillModul(CModul& m, const StationRow& row) {
    m.SetTagNo(CString(("ST-" + std::to_string(row.slot)).c_str()));
    switchamp::FillTerminalTexts(m, std::to_string(row.slot) + ".");
    row.fill(m);
}

// Every data section of a module.
std::string Sections(CModul& m) {
    std::string out;
    for (int j = 0; j < m.GetSectionCount(); ++j) out += qz::testing::HexBytes(Encoded(m, j)) + "\n";
    return out;
}

std::string TextOf(const std::string& path) { return filetest::ReadBytes(path); }

class WholeStationTest : public simtest::SimulatorFixture {
protected:
    void Build(CModulList& list) {
        POSITION pos = nullptr;
        list.CreateModul(8105, pos, FALSE)->GetBkParameter1()->SetBusAddress(7);
        list.SetFw5Mode(TRUE);
        list.SetAppModeBit9(TRUE);
        int free = 1;
        for (const StationRow& row : kStation) {
            pos = nullptr;
            CModul* m = list.CreateModul(row.code, pos, FALSE);
            ASSERT_NE(m, nullptr) << row.code;
            ASSERT_GE(row.slot, free) << row.code << " overlaps the module before it";
            free = row.slot + m->GetWidth();
            m->SetSlot(row.slot);
            FillModul(*m, row);
        }
    }

    // The module's whole station-file section, as a file holds it.
    std::string FileSection(CModul& m) {
        const std::string path = dir / "module.rsx";
        std::remove(path.c_str());
        profile.SetFile(path.c_str());
        m.SaveCommonToStationFile("MODUL2");
        EXPECT_TRUE(profile.SaveFile());
        return TextOf(path);
    }

    // Every module of the table as the station file and its data sections give it.
    std::map<int, std::string> Fingerprints(CModulList& list) {
        std::map<int, std::string> out;
        for (const StationRow& row : kStation) {
            CModul* m = list.GetModulAtSlot(row.slot);
            out[row.slot] = m == nullptr ? std::string("(no module)")
                                         : std::string(m->GetRuntimeClass()->m_lpszClassName) + "\n" + Sections(*m) +
                                               FileSection(*m);
        }
        return out;
    }
    std::map<int, std::string> SectionsOf(CModulList& list) {
        std::map<int, std::string> out;
        for (const StationRow& row : kStation) {
            CModul* m = list.GetModulAtSlot(row.slot);
            out[row.slot] = m == nullptr ? std::string("(no module)")
                                         : std::string(m->GetRuntimeClass()->m_lpszClassName) + "\n" + Sections(*m);
        }
        return out;
    }
    static void ExpectEqual(const std::map<int, std::string>& got, const std::map<int, std::string>& want) {
        for (const StationRow& row : kStation)
            EXPECT_EQ(got.at(row.slot), want.at(row.slot)) << "slot " << row.slot << ", code " << row.code;
    }

    filetest::TempDir dir;
    CProfileFile profile;
    plat::ScopedInstall<CProfileFile> installProfile{model::g_profileFile, profile};
};

// ---- the roads -----------------------------------------------------------------------------------

TEST_F(WholeStationTest, EveryRoadGivesBackAnEqualStation) {
    CModulList station;
    Build(station);
    station.SortBySlot();
    const std::map<int, std::string> want = Fingerprints(station);

    // The frame's store: every module written, the process data placed, the station rebuilt.
    for (POSITION pos = station.GetHeadPosition(); pos != nullptr;) {
        CModul* m = station.GetNext(pos);
        ASSERT_EQ(m->DTMWriteModulInDatabase(nullptr, InstanceId(), Context(), 0, 0), S_OK) << m->GetSlot();
    }
    ASSERT_TRUE(SUCCEEDED(station.DTMWriteCfgData()));
    {
        SCOPED_TRACE("store");
        CModulList rebuilt;
        ASSERT_EQ(rebuilt.DTMReadAllParameters(InstanceId(), 0), S_OK);
        ExpectEqual(Fingerprints(rebuilt), want);
    }

    // The station file.
    {
        SCOPED_TRACE("station file");
        ASSERT_TRUE(station.SaveStationFile((dir / "station.rsx").c_str()));
        CModulList loaded;
        ASSERT_TRUE(loaded.LoadStationFile((dir / "station.rsx").c_str(), nullptr));
        ExpectEqual(Fingerprints(loaded), want);
    }

    // The station text: what the records carry comes back, so the imported station exports the
    // same text.
    for (const int layout : {0, 2}) {
        SCOPED_TRACE("text layout " + std::to_string(layout));
        const std::string path = dir / "station.txt";
        model::ExportStationText(station, path.c_str(), ';', layout);
        CModulList imported;
        POSITION pos = nullptr;
        imported.CreateModul(8105, pos, FALSE)->GetBkParameter1()->SetBusAddress(7);
        imported.SetFw5Mode(TRUE);
        imported.SetAppModeBit9(TRUE);
        ASSERT_EQ(model::ImportStationText(imported, nullptr, path.c_str(), ';', layout / 2), S_OK);
        for (const StationRow& row : kStation) {
            CModul* m = imported.GetModulAtSlot(row.slot);
            ASSERT_NE(m, nullptr) << row.code;
            EXPECT_EQ(m->GetRuntimeClass(), station.GetModulAtSlot(row.slot)->GetRuntimeClass()) << row.code;
        }
        const std::string again = dir / "again.txt";
        model::ExportStationText(imported, again.c_str(), ';', layout);
        EXPECT_EQ(TextOf(again), TextOf(path));
    }

    // The frame's DPV1 channel: downloaded and uploaded whole.
    {
        SCOPED_TRACE("DPV1");
        ASSERT_EQ(station.DTMDownloadStation(nullptr, nullptr), S_OK);
        for (const StationRow& row : kStation) {
            CModul* m = station.GetModulAtSlot(row.slot);
            for (int j = 0; j < m->GetSectionCount(); ++j)
                EXPECT_EQ(sim.GetRecord(simtest::kUnit, row.slot, j), Encoded(*m, j)) << row.code << " section " << j;
        }
        CModulList uploaded;
        uploaded.SetFw5Mode(TRUE);
        uploaded.SetAppModeBit9(TRUE);
        ASSERT_EQ(uploaded.DTMUploadStation(nullptr, nullptr), S_OK);
        ExpectEqual(SectionsOf(uploaded), SectionsOf(station));
    }
}

// Each module's process data: the store's value and invalid items at the frame rows' places, the
// Modbus list naming the channels that have them, and the configuration bytes the store, the
// station and the comm unit's configuration record (123) give, module by module.
TEST_F(WholeStationTest, ProcessDataAgreeWhereverTheyAreNamed) {
    CModulList station;
    Build(station);
    station.SortBySlot();
    for (POSITION pos = station.GetHeadPosition(); pos != nullptr;) {
        CModul* m = station.GetNext(pos);
        ASSERT_EQ(m->DTMWriteModulInDatabase(nullptr, InstanceId(), Context(), 0, 0), S_OK) << m->GetSlot();
    }
    Store().ClearJournal();
    ASSERT_TRUE(SUCCEEDED(station.DTMWriteCfgData()));
    std::map<std::string, qz::testing::ParameterRecord> items;
    for (const auto& call : Store().Calls().Of("WriteParameterInfo")) items[call.record->m_name] = *call.record;
    const auto rows = temptest::FrameRows(temptest::FrameDescription(station, dir / "rows.txt", {0, 1}));

    std::string storeCfg;
    for (const StationRow& row : kStation) {
        SCOPED_TRACE("slot " + std::to_string(row.slot) + ", code " + std::to_string(row.code));
        CModul* m = station.GetModulAtSlot(row.slot);
        char prefix[8];
        std::snprintf(prefix, sizeof prefix, "M%02d", row.slot);
        // Frame rows "X_<slot>_<rest>" name the item "M<slot>_X_<rest>".
        int placed = 0;
        const std::string tag = "_" + std::to_string(row.slot) + "_";
        for (const auto& [name, r] : rows) {
            const size_t at = name.find(tag);
            if (at == std::string::npos || at == 0) continue;
            // The line-fault items of outputs name their channel after a "_" ("_DI_LFOUT_0").
            std::string item = prefix + ("_" + name.substr(0, at) + "_" + name.substr(at + tag.size()));
            const size_t digits = item.find_last_not_of("0123456789") + 1;
            if (!items.count(item) && item[digits - 1] != '_') item.insert(digits, "_");
            ASSERT_TRUE(items.count(item)) << name << " has no item " << item;
            EXPECT_EQ(items[item].m_index, r[0] * 8 + r[1]) << item;
            if (r[3] != 255) {
                const std::string channel = name.substr(at + tag.size());
                const std::string inv = std::string(prefix) + "Ch_" + channel + "_INV";
                if (items.count(inv)) {
                    EXPECT_EQ(items[inv].m_index, r[3] * 8 + r[4]) << inv;
                }
            }
            ++placed;
        }
        // Every value item of the module has its row (the transmitter supplies and the output
        // isolators write none: only the places of the modules after them show their bytes); the
        // Modbus list names the channels of the value items (line-fault bits are none).
        std::map<int, std::set<int>> signalChannels;  // Modbus kind -> channels
        int values = 0;
        for (const auto& [name, rec] : items) {
            if (name.rfind(prefix, 0) != 0) continue;
            if (rec.m_objectType != FDT_INPUT_SIGNAL && rec.m_objectType != FDT_OUTPUT_SIGNAL) continue;
            if (name.find("_LF") != std::string::npos) continue;
            ++values;
            const bool output = rec.m_objectType == FDT_OUTPUT_SIGNAL;
            const int kind = (output ? 2 : 1) + (rec.m_size == 1 ? 2 : 0);
            const int channel = std::stoi(name.substr(name.find_last_of('_') + 1));
            signalChannels[kind].insert(channel);
        }
        EXPECT_GT(values, 0);
        if (row.code / 1000 == 3 || row.code / 1000 == 4) {
            EXPECT_EQ(placed, 0);
        } else {
            EXPECT_GE(placed, values);
        }
        for (int kind = 1; kind <= 4; ++kind) {
            CModbusMapEntry table[model::kModbusMapCapacity];
            int count = 0;
            m->AddModbusMapping(kind, table, count, 0);
            std::set<int> channels;
            for (int e = 0; e < count; ++e) channels.insert(table[e].m_nChannel);
            EXPECT_EQ(channels, signalChannels[kind]) << "Modbus kind " << kind;
        }
        const auto cfg = Store().Value(Id(), std::string(prefix) + "CfgData");
        ASSERT_TRUE(cfg && (cfg->vt & VT_ARRAY));
        const Bytes bytes = qz::testing::Bytes(cfg->parray);
        storeCfg += qz::testing::HexBytes(bytes) + " ";
    }

    // The station's configuration bytes: the comm unit's identifier, then those of the modules
    // (a 0 for every slot without a module's first byte); the comm unit's record lists the
    // modules' identifiers only.
    station.BuildCfgData();
    int length = 0;
    const BYTE* buffer = station.GetCommUnit()->GetBkParameter1()->GetBuffer(length);
    Bytes own;
    for (int i = 0; i < length; ++i)
        if (buffer[i] != 0) own.push_back(buffer[i]);
    ASSERT_EQ(station.DTMDownloadStation(nullptr, nullptr), S_OK);
    const auto record = sim.GetRecord(simtest::kUnit, 123, 0);
    ASSERT_TRUE(record);
    const size_t count = (*record)[2];
    const Bytes listed(record->begin() + 3, record->begin() + 3 + long(count));
    std::string recordCfg;
    size_t at = 0;
    for (const StationRow& row : kStation) {
        char prefix[8];
        std::snprintf(prefix, sizeof prefix, "M%02d", row.slot);
        const size_t n = qz::testing::Bytes(Store().Value(Id(), std::string(prefix) + "CfgData")->parray).size();
        recordCfg += qz::testing::HexBytes(Bytes(listed.begin() + long(at), listed.begin() + long(std::min(at + n, count)))) + " ";
        at += n;
    }
    EXPECT_EQ(recordCfg, storeCfg);
    EXPECT_EQ(at, count);
    ASSERT_GE(own.size(), listed.size());
    EXPECT_EQ(qz::testing::HexBytes(Bytes(own.end() - long(listed.size()), own.end())), qz::testing::HexBytes(listed));
}

// ---- the configuration after a change -----------------------------------------------------------

void SetMode0(CModul& m, int mode) { dynamic_cast<CAnalogChannel&>(*m.GetChannel(0)).SetMeasurementMethode(mode); }

// After a data dialog the station's configuration is written again when what it takes from the
// module changed: the identifier bytes and lengths, the slot, or a mode whose process items
// differ (the counter's frequency and 12-bit count share their byte); or when the module's mode
// has other items than the last mode the configuration was written for. Nothing else asks for
// it, the counter's direction signal alone neither.
TEST_F(WholeStationTest, TheConfigurationFollowsWhatItTakesFromAModule) {
    struct Case {
        const char* name;
        int code;
        int modeBefore;  // channel 0's measurement method before the change
        void (*change)(CModul&);
        bool follows;
    };
    const Case cases[] = {
        {"HART transmitter 3103, method 2 to 0", 3103, 2, [](CModul& m) { SetMode0(m, 0); }, true},
        {"HART transmitter 3103, a TAG", 3103, 2, [](CModul& m) { m.SetTagNo("NEW-TAG"); }, false},
        {"transmitter 3101 without HART, method 2 to 0", 3101, 2, [](CModul& m) { SetMode0(m, 0); }, false},
        {"counter, frequency to 12-bit count", 1103, 0, [](CModul& m) { SetMode0(m, 4); }, true},
        {"counter, 32-bit count", 1103, 0, [](CModul& m) { SetMode0(m, 2); }, true},
        {"counter, the direction signal only", 1103, 2, [](CModul& m) { SetMode0(m, 3); }, false},
        {"counter, a TAG", 1103, 0, [](CModul& m) { m.SetTagNo("NEW-TAG"); }, false},
        {"counter whose last mode lags", 1103, 0, [](CModul& m) { dynamic_cast<CModulCounter&>(m).SetLastMode(2); }, true},
        {"output isolator 4101, HART variables", 4101, 0, [](CModul& m) { SetMode0(m, 2); }, true},
        {"switch amplifier, another slot", 1101, 0, [](CModul& m) { m.SetSlot(9); }, true},
        {"switch amplifier, a TAG", 1101, 0, [](CModul& m) { m.SetTagNo("NEW-TAG"); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<CModul> m(model::BuildModul(c.code));
        ASSERT_NE(m, nullptr);
        m->SetSlot(4);
        if (dynamic_cast<CAnalogChannel*>(m->GetChannel(0)) != nullptr) SetMode0(*m, c.modeBefore);
        m->SetLastMode(c.modeBefore);
        const model::ModulCfgState before = model::CfgStateOfModul(*m);
        EXPECT_FALSE(model::CfgDataMustFollow(before, *m));
        c.change(*m);
        EXPECT_EQ(model::CfgDataMustFollow(before, *m), c.follows);
    }
}

// A station imported from a text file under the frame goes into the store with its configuration,
// which is written for the modes the file gave: the import leaves the counter's last mode as it
// was, yet no module keeps a pending mode change (the counter shows no "changed", the station
// holds no Runswap mark) and every last mode is the module's mode.
TEST_F(WholeStationTest, ATextImportWrittenIntoTheStoreLeavesNoModeChangePending) {
    CModulList station;
    Build(station);
    station.SortBySlot();
    const std::string path = dir / "station.txt";
    model::ExportStationText(station, path.c_str(), ';', 0);

    CModulList imported;
    POSITION pos = nullptr;
    imported.CreateModul(8105, pos, FALSE)->GetBkParameter1()->SetBusAddress(7);
    imported.SetFw5Mode(TRUE);
    imported.SetAppModeBit9(TRUE);
    ASSERT_EQ(model::ImportStationText(imported, nullptr, path.c_str(), ';', 0), S_OK);
    auto* counter = dynamic_cast<CModulCounter*>(imported.GetModulAtSlot(6));
    ASSERT_NE(counter, nullptr);
    ASSERT_EQ(counter->GetMode(), 2);
    EXPECT_FALSE(counter->IsModeChanged());
    EXPECT_EQ(counter->GetLastMode(), 2);
    EXPECT_FALSE(imported.HasRunswapMarks());
    for (POSITION at = imported.GetHeadPosition(); at != nullptr;) {
        CModul* m = imported.GetNext(at);
        const auto* analog = dynamic_cast<const CAnalogChannel*>(m->GetChannel(0));
        if (m->GetLastMode() != -1 && analog != nullptr) {
            EXPECT_EQ(m->GetLastMode(), analog->GetMeasurementMethode()) << m->GetTyp();
        }
    }
}

// ---- the service bus ---------------------------------------------------------------------------------

class WholeStationServiceBusTest : public onlinetest::OnlineFixture {
protected:
    modules::ScopedModulFamilies realFamilies;
};

TEST_F(WholeStationServiceBusTest, StoreAllThenLoadAllKeepsEveryModule) {
    constexpr int kAddress = 3;
    stationsim::StationSpec layout;
    layout.address = kAddress;
    layout.firmware = 0x0610;
    for (const StationRow& row : kStation) {
        std::unique_ptr<CModul> m(model::BuildModul(row.code));
        ASSERT_NE(m, nullptr) << row.code;
        layout.modules.push_back({row.slot, uint16_t(row.code), m->GetSectionCount(), m->GetWidth()});
    }
    ASSERT_TRUE(sim.AddStation(layout));
    CModulList* station = AddProjectStation(kAddress);
    std::map<int, std::string> sent;
    for (const StationRow& row : kStation) {
        POSITION pos = nullptr;
        CModul* m = station->CreateModul(row.code, pos, FALSE);
        ASSERT_NE(m, nullptr) << row.code;
        m->SetSlot(row.slot);
        FillModul(*m, row);
        sent[row.slot] = Sections(*m);
    }
    boxes.Answer(IDOK);
    online->OnCommand(comm::ID_STORE_ALL);
    for (const StationRow& row : kStation) {
        std::string stored;
        for (int j = 0; j < station->GetModulAtSlot(row.slot)->GetSectionCount(); ++j)
            stored += qz::testing::HexBytes(Record(kAddress, row.slot, j)) + "\n";
        EXPECT_EQ(stored, sent[row.slot]) << row.code;
    }

    station->ClearUnsavedFlags();
    station->ClearModified();
    boxes.Answer(IDNO);  // no engineering parameters from a file
    online->OnCommand(comm::ID_LOAD_ALL);
    EXPECT_TRUE(online->LastLoadSucceeded());
    for (const StationRow& row : kStation) {
        CModul* back = station->GetModulAtSlot(row.slot);
        ASSERT_NE(back, nullptr) << row.code;
        EXPECT_EQ(Sections(*back), sent[row.slot]) << row.code;
    }
}

}  // namespace
