// The comm unit's store calls in their order: the one-by-one write after a refused list (the
// station parameters and their group first, then every parameter with its object type and
// private flag), the one-by-one read after a refused list read, the deletion, and the trace line
// a read ends with.
#include <memory>
#include <string>
#include <vector>

#include "model/BkParameter.h"
#include "model/Modul0.h"
#include "model/tests/ModulStoreTestSupport.h"

namespace storetest {
namespace {

const std::vector<std::string> kMinTsdr = {"9.6k", "19.2k", "93.75k", "187.5k", "500k",
                                           "1.5M", "3M",    "6M",     "12M",    "IEC"};

std::vector<std::string> Prefixed(const std::string& prefix, const std::vector<std::string>& texts) {
    std::vector<std::string> names;
    for (const std::string& text : texts) names.push_back(prefix + text);
    return names;
}
std::vector<std::string> MinTsdrNames(const std::string& prefix) {
    std::vector<std::string> names;
    for (const std::string& baud : kMinTsdr) names.push_back(prefix + "DP-MinTSDR  " + baud);
    return names;
}
std::vector<std::string> Joined(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

class Modul0StoreStepsTest : public StoreFixture {
protected:
    void SetUp() override {
        StoreFixture::SetUp();
        primary = std::make_unique<CModul0>();
        primary->SetTyp(8105);
        primary->GetBkParameter1()->SetBusAddress(12);
        redundant = std::make_unique<CModul0>();
        redundant->SetTyp(8105);
        redundant->SetIsRedundant(TRUE);
    }
    // "Method name" of every call of the methods given, from the first call naming `from` on.
    std::vector<std::string> Steps(std::initializer_list<std::string> methods, const std::string& from) const {
        std::vector<std::string> steps;
        bool started = false;
        const auto journal = Store().Calls();
        for (const auto& call : journal.All()) {
            started = started || std::find(call.names.begin(), call.names.end(), from) != call.names.end();
            if (!started || std::find(methods.begin(), methods.end(), call.method) == methods.end()) continue;
            steps.push_back(call.method + " " + (call.names.empty() ? std::string() : call.names.front()));
        }
        return steps;
    }
    static std::vector<std::string> Each(const std::string& method, const std::vector<std::string>& names) {
        std::vector<std::string> steps;
        for (const std::string& name : names) steps.push_back(method + " " + name);
        return steps;
    }
    // The lines up to level 7, without those of successful single reads.
    std::vector<std::string> Lines() const {
        std::vector<std::string> out;
        for (const auto& [level, line] : traces.lines)
            if (level <= 7 && line.rfind("CModul::DTMRead: Slot", 0) != 0) out.push_back(std::to_string(level) + " " + line);
        return out;
    }
    modultest::TraceLines traces;
    std::unique_ptr<CModul0> primary;
    std::unique_ptr<CModul0> redundant;
};

// The one-by-one write of a first write (the store refuses the list of names it does not hold):
// the primary's station parameters and their group, the DP timing, the project name, the
// addresses, then privately the station's settings, and last the service bus and coupler
// settings; the redundant unit only its addresses and bus settings.
TEST_F(Modul0StoreStepsTest, OneByOneWriteOrder) {
    ASSERT_EQ(primary->DTMWriteModulInDatabase(nullptr, InstanceId(), Context(), 0, 0), S_OK);
    const std::vector<std::string> publicAfterGroup =
        Joined({MinTsdrNames("B01"), Prefixed("B01", {"Project Name", "PC-Bus Address", "FBC1-Bus Address",
                                                       "DP-Indication Count", "DP-Indication Size", "DP-MaxSAP"})});
    const std::vector<std::string> privateNames = Prefixed(
        "B01", {"Zun Remote I/O", "Redundancy", "Is redundant", "Zun-Power-Supply", "PowerCode", "Backplane Type",
                "Screen", "T-Class", "Cable", "Device Description", "Bus Time Out", "Bus Time Red", "COM Data Format",
                "Bus", "PB Mode", "FW spec functions", "Min FW revision", "PB-DP Mode", "DP-Diag",
                "PB Diagnosis Modul Offset", "PB Additional Modul Diagnosis", "Runswap Timeout Output",
                "Runswap Timeout Param", "PC-Baud", "FBC1-Baud", "PC-Parity", "FBC1-Parity"});
    EXPECT_EQ(Steps({"WriteParameterInfo", "DefineGroup"}, "FDT_NETWORK_PARTICIPANT_NUMBER"),
              Joined({Each("WriteParameterInfo", {"FDT_NETWORK_PARTICIPANT_NUMBER", "B01StationType", "B01PB-DP ID"}),
                      {"DefineGroup B01StationParameter"}, Each("WriteParameterInfo", publicAfterGroup),
                      Each("WriteParameterInfo", privateNames)}));
    for (const auto& call : Store().Calls().Of("WriteParameterInfo")) {
        const std::string& name = call.record->m_name;
        if (std::find(privateNames.begin(), privateNames.end(), name) != privateNames.end()) {
            EXPECT_TRUE(call.record->m_private) << name;
            EXPECT_EQ(call.record->m_objectType, 0x10000) << name;
        } else if (std::find(publicAfterGroup.begin(), publicAfterGroup.end(), name) != publicAfterGroup.end()) {
            EXPECT_FALSE(call.record->m_private) << name;
            EXPECT_EQ(call.record->m_objectType, name == "B01DP-MinTSDR  1.5M" ? 11 : 0x10000) << name;
        }
    }

    ASSERT_EQ(redundant->DTMWriteModulInDatabase(nullptr, InstanceId(), Context(), 0, 0), S_OK);
    EXPECT_EQ(Steps({"WriteParameterInfo", "DefineGroup"}, "B02PC-Bus Address"),
              Each("WriteParameterInfo", Prefixed("B02", {"PC-Bus Address", "FBC1-Bus Address", "PC-Baud", "FBC1-Baud",
                                                          "PC-Parity", "FBC1-Parity"})));
}

// The one-by-one read after a refused list read: the six the redundant unit keeps too, then the
// primary's own in their order, the station's bus address and the DP slave parameter set; the
// primary's read ends with the station name line.
TEST_F(Modul0StoreStepsTest, OneByOneReadOrderAndItsLine) {
    ASSERT_EQ(primary->DTMWriteModulInDatabase(nullptr, InstanceId(), Context(), 0, 0), S_OK);
    primary->SetTagNo("STATION-7");
    ASSERT_EQ(primary->DTMWriteModulInDatabase(nullptr, InstanceId(), Context(), 0, 0), S_OK);
    IoLength offsets{};
    ASSERT_EQ(primary->DTMWriteCfgDataInDatabase(InstanceId(), &Store(), offsets), S_OK);
    ASSERT_EQ(redundant->DTMWriteModulInDatabase(nullptr, InstanceId(), Context(), 0, 0), S_OK);
    Store().FailLists();
    const std::vector<std::string> shared = {"TagNo", "PC-Bus Address", "PC-Baud", "FBC1-Baud", "PC-Parity", "FBC1-Parity"};

    Store().ClearJournal();
    traces.lines.clear();
    CModul0 back;
    back.SetTyp(8105);
    EXPECT_EQ(back.DTMReadModulFromDatabase(InstanceId(), Context(), "B01", 1), S_OK);
    EXPECT_EQ(Steps({"ReadParameterInfo"}, "B01TagNo"),
              Each("ReadParameterInfo",
                   Joined({Prefixed("B01", shared),
                           Prefixed("B01", {"PB-DP ID", "Project Name", "DP-Indication Count", "DP-Indication Size",
                                            "DP-MaxSAP", "Is redundant", "Redundancy", "Zun-Power-Supply", "PowerCode",
                                            "Backplane Type", "Screen", "T-Class", "Cable", "Device Description",
                                            "Bus Time Out", "Bus Time Red", "Bus", "PB Mode", "PB-DP Mode", "DP-Diag",
                                            "Runswap Timeout Output", "Runswap Timeout Param",
                                            "PB Diagnosis Modul Offset", "PB Additional Modul Diagnosis",
                                            "FW spec functions", "Min FW revision"}),
                           MinTsdrNames("B01"),
                           {"FDT_NETWORK_PARTICIPANT_NUMBER", "FDT_BUS_MASTER_CONFIGURATION_PART"}})));
    EXPECT_EQ(Lines(), std::vector<std::string>{"5 CModul0::DTMReadModulFromDatabase: Stationsname: STATION-7\r\n"});

    Store().ClearJournal();
    traces.lines.clear();
    CModul0 second;
    second.SetTyp(8105);
    second.SetIsRedundant(TRUE);
    EXPECT_EQ(second.DTMReadModulFromDatabase(InstanceId(), Context(), "B02", 1), S_OK);
    EXPECT_EQ(Steps({"ReadParameterInfo"}, "B02TagNo"), Each("ReadParameterInfo", Prefixed("B02", shared)));
    EXPECT_EQ(Lines(), std::vector<std::string>{});
}

// The deletion: the primary's station parameter group, then its parameters in the deletion's
// order, then the six both units keep; the station's bus address, the DP slave parameter set,
// "DP-Diag" and the Runswap time-outs stay.
TEST_F(Modul0StoreStepsTest, DeletionOrder) {
    ASSERT_EQ(primary->DTMWriteModulInDatabase(nullptr, InstanceId(), Context(), 0, 0), S_OK);
    Store().ClearJournal();
    primary->DTMDeleteModulFromDatabase(InstanceId(), Context(), 0);
    const std::vector<std::string> shared = {"PC-Bus Address", "FBC1-Bus Address", "PC-Baud",
                                             "FBC1-Baud",      "PC-Parity",        "FBC1-Parity"};
    EXPECT_EQ(Steps({"DeleteParameter", "DeleteGroup"}, "B01StationParameter"),
              Joined({{"DeleteGroup B01StationParameter"},
                      Each("DeleteParameter",
                           Joined({Prefixed("B01", {"TagNo", "StationType", "Project Name", "Cable", "Device Description",
                                                    "Zun Remote I/O", "Redundancy", "Is redundant", "Zun-Power-Supply",
                                                    "App.-Modes", "T-Class", "Screen", "Backplane Type", "PowerCode",
                                                    "Bus Time Out", "Bus Time Red", "Bus", "PB Mode", "PB-DP Mode",
                                                    "PB-DP ID", "PB Diagnosis Modul Offset",
                                                    "PB Additional Modul Diagnosis", "FW spec functions",
                                                    "Min FW revision", "COM Data Format", "DP-Indication Count",
                                                    "DP-Indication Size", "DP-MaxSAP"}),
                                   MinTsdrNames("B01"), Prefixed("B01", shared)}))}));

    ASSERT_EQ(redundant->DTMWriteModulInDatabase(nullptr, InstanceId(), Context(), 0, 0), S_OK);
    Store().ClearJournal();
    redundant->DTMDeleteModulFromDatabase(InstanceId(), Context(), 0);
    const auto steps = Steps({"DeleteParameter", "DeleteGroup"}, "B02PC-Bus Address");
    EXPECT_EQ(steps, Each("DeleteParameter", Prefixed("B02", shared)));
}

}  // namespace
}  // namespace storetest
