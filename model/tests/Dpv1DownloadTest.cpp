// Record writes over the DPV1 channel against the test frame: the empty-slot record, the repair
// and retry of the writes, the module download with its restart at section 0, the commands an
// online application sends around it, and the download-unit mark.

#include "model/tests/Dpv1TestSupport.h"

namespace {

using dpv1test::Bytes;
using dpv1test::Dpv1Fixture;
using dpv1test::Encoded;

class Dpv1DownloadTest : public Dpv1Fixture {
protected:
    void SetUp() override {
        Dpv1Fixture::SetUp();
        if (HasFatalFailure()) return;
        AddCommUnit();
        ASSERT_EQ(list.DTMSyncConnect(7), S_OK);
        Channel().ClearJournal();
    }
    // The channel's writes as "slot/index".
    std::vector<std::string> Writes() const {
        std::vector<std::string> out;
        for (const std::string& call : Methods("WriteSync")) out.push_back(call.substr(10));
        return out;
    }
};

TEST_F(Dpv1DownloadTest, EmptySlotRecord) {
    EXPECT_EQ(list.DTMDownLoadEmptyDataSection(7), S_OK);
    Bytes expected(64, 0);
    expected[0] = 7;
    expected[37] = 1;
    expected[51] = 1;
    EXPECT_EQ(Channel().Record(7, 0), expected);
    EXPECT_EQ(Writes(), (std::vector<std::string>{"7/0"}));
    EXPECT_EQ(list.DTMDownLoadEmptyDataSection(0), E_INVALIDARG);
    EXPECT_EQ(list.DTMDownLoadEmptyDataSection(49), E_INVALIDARG);
}

TEST_F(Dpv1DownloadTest, ALostConnectionIsRepairedAndTheWriteRepeated) {
    Channel().Answer("WriteSync", 1, FDT_E_COMM_NO_CONNECTION);
    EXPECT_EQ(list.DTMDownLoadEmptyDataSection(7), S_OK);
    EXPECT_EQ(Methods(), (std::vector<std::string>{"WriteSync 7/0", "ConnectRequest", "ConnectResponse", "WriteSync 7/0"}));
    EXPECT_EQ(Channel().Calls().All().back().Address(FDT_COMMUNICATION_REFERENCE), 2);
}

// A time-out repairs nothing: one more attempt, then the frame is told once.
TEST_F(Dpv1DownloadTest, AWriteGivesUpAfterTheRetries) {
    Channel().Answer("WriteSync", 0, FDT_E_COMM_TIMEOUT);
    EXPECT_EQ(list.DTMDownLoadEmptyDataSection(7), FDT_E_COMM_TIMEOUT);
    EXPECT_EQ(Methods(), (std::vector<std::string>{"WriteSync 7/0", "WriteSync 7/0"}));
    EXPECT_EQ(CommErrors(), 1u);
    EXPECT_FALSE(app.Dpv1Link().IsConnected());
    EXPECT_EQ(list.GetOnlineState(), CModulList::kConnectFailed);

    // A module download leaves the online state alone.
    list.SetOnlineState(CModulList::kOnline);
    EXPECT_EQ(list.DTMDownloadModul(&AddModul(3), 0), FDT_E_COMM_TIMEOUT);
    EXPECT_EQ(list.GetOnlineState(), CModulList::kOnline);
    EXPECT_EQ(CommErrors(), 2u);
}

TEST_F(Dpv1DownloadTest, AModulStartsAgainAtSectionZeroAfterARepair) {
    qz::testing::CStandInModul& modul = AddModul(3);
    Channel().Answer("WriteSync", 1, FDT_E_COMM_FAIL, 3, 2);
    EXPECT_EQ(list.DTMDownloadModul(&modul, 0), S_OK);
    EXPECT_EQ(Methods(), (std::vector<std::string>{"WriteSync 3/0", "WriteSync 3/1", "WriteSync 3/2", "DisconnectRequest",
                                                   "DisconnectResponse", "ConnectRequest", "ConnectResponse",
                                                   "WriteSync 3/0", "WriteSync 3/1", "WriteSync 3/2", "WriteSync 3/3"}));
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Channel().Record(3, i), Encoded(modul, i)) << i;
    EXPECT_TRUE(host.commands.empty()) << "no application runs";
}

TEST_F(Dpv1DownloadTest, ARedundantCommUnitNeedsTheSecondUnitForSection3) {
    CModul0& unit = *list.GetCommUnit();
    unit.SetRedundant(1);
    AddModul(1);  // second in the list: no comm unit
    EXPECT_EQ(list.DTMDownloadModul(&unit, 0), E_FAIL);
    EXPECT_EQ(Writes(), (std::vector<std::string>{"0/0", "0/1", "0/2"}));
}

// The commands around a module download in an online application, by firmware mode.
TEST_F(Dpv1DownloadTest, OnlineApplicationCommands) {
    app.SetFdtApplication(FDT_PARAMETERIZE);
    qz::testing::CStandInModul& modul = AddModul(3);

    list.SetAppModeBit9(TRUE);
    EXPECT_EQ(list.DTMDownloadModul(&modul, 0), S_OK);
    EXPECT_EQ(host.commands, (std::vector<std::string>{"0/49 36", "0/49 17", "0/49 18"}));
    EXPECT_EQ(Channel().Record(0, 49), (Bytes{0, 18}));
    // Freshly reconnected at the end.
    const std::vector<std::string> calls = Methods();
    EXPECT_EQ(std::vector<std::string>(calls.end() - 4, calls.end()),
              (std::vector<std::string>{"DisconnectRequest", "DisconnectResponse", "ConnectRequest", "ConnectResponse"}));
    EXPECT_TRUE(Channel().IsConnected());

    list.SetAppModeBit9(FALSE);
    host.commands.clear();
    EXPECT_EQ(list.DTMDownloadModul(&modul, 0), S_OK);
    EXPECT_EQ(host.commands, (std::vector<std::string>{"131/1 241"}));
    EXPECT_EQ(Channel().Record(131, 1), (Bytes{0x00, 0xF1}));

    // A refused prepare command ends the download before any section.
    list.SetAppModeBit9(TRUE);
    host.refuseCommands = true;
    Channel().ClearJournal();
    EXPECT_EQ(list.DTMDownloadModul(&modul, 1), E_FAIL);
    EXPECT_TRUE(Writes().empty());

    // So does a lost announcement, before the prepare command.
    host.refuseCommands = false;
    host.commands.clear();
    Channel().ClearJournal();
    Channel().Answer("WriteSync", 1, FDT_E_COMM_SERVICE_NOT_EXECUTABLE, 0, 49);
    EXPECT_EQ(list.DTMDownloadModul(&modul, 1), E_FAIL);
    EXPECT_EQ(host.commands, (std::vector<std::string>{"0/49 36"}));
    EXPECT_EQ(Writes(), (std::vector<std::string>{"0/49"}));
}

TEST_F(Dpv1DownloadTest, TheModulDialogsShowAFailure) {
    app.SetFdtApplication(FDT_DIAGNOSIS);
    Channel().Answer("WriteSync", 0, FDT_E_COMM_SERVICE_NOT_EXECUTABLE);
    boxes.Answer(IDOK);
    EXPECT_EQ(list.DTMDownloadModul(&AddModul(3), 1), FDT_E_COMM_SERVICE_NOT_EXECUTABLE);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().text, "Communication Error.\nCheck connections.");
}

// After a reconnect the download must still talk to the comm unit it began with.
TEST_F(Dpv1DownloadTest, TheDownloadUnitMarkIsCheckedAfterAReconnect) {
    Bytes status(16, 0);
    status[2] = 0x40;
    Channel().SetRecord(141, 0, status);
    list.SetDownloadMark(0x80 | 0x40);
    Channel().Answer("WriteSync", 1, FDT_E_COMM_NO_CONNECTION);
    EXPECT_EQ(list.DTMDownLoadEmptyDataSection(5), S_OK);

    status[2] = 0x00;  // the other unit answers now
    Channel().SetRecord(141, 0, status);
    Channel().ClearAnswers();
    Channel().Answer("WriteSync", 1, FDT_E_COMM_NO_CONNECTION);
    EXPECT_EQ(list.DTMDownLoadEmptyDataSection(5), E_FAIL);
    EXPECT_EQ(CommErrors(), 0u);
}

TEST_F(Dpv1DownloadTest, ACallOutRefusalEndsAtOnce) {
    Channel().Answer("WriteSync", 0, RPC_E_CANTCALLOUT_INEXTERNALCALL);
    EXPECT_EQ(list.DTMDownLoadEmptyDataSection(5), RPC_E_CANTCALLOUT_INEXTERNALCALL);
    EXPECT_EQ(Count("WriteSync"), 1u);
    EXPECT_EQ(CommErrors(), 0u);
}

}  // namespace
