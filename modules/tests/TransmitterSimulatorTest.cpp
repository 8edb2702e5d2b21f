// The transmitter supplies and the station simulator over both of its fronts: the frame's DPV1
// channel (the station's download and upload) and the service bus (Modbus file records taken over
// as the serial load does). Every field of every section comes back; the comm unit's
// configuration record (123) holds the bytes of the station's configuration, the HART variables
// of a one-channel supply among them.

#include "model/Modul0.h"
#include "modules/analog/Transmitter.h"
#include "modules/tests/SimulatorTestSupport.h"
#include "modules/tests/TransmitterTestSupport.h"

namespace {

using simtest::Bytes;
using simtest::kUnit;
using switchamp::Encoded;

class TransmitterSimulatorTest : public simtest::SimulatorFixture {
protected:
    // A station of the comm unit, a 3102 with two HART variables (slot 1), a switch amplifier
    // (slot 2) and a 3105 (slots 3 and 4), every field of the supplies set.
    void BuildStation(CModulList& list) {
        POSITION pos = nullptr;
        list.CreateModul(8105, pos, FALSE)->GetBkParameter1()->SetBusAddress(7);
        list.SetFw5Mode(TRUE);
        list.SetAppModeBit9(TRUE);
        for (auto [slot, code] : kModules) {
            CModul* m = list.CreateModul(code, pos, FALSE);
            ASSERT_NE(m, nullptr);
            m->SetSlot(slot);
            m->SetTagNo(CString(("MODULE-" + std::to_string(slot)).c_str()));
            m->SetMapOffsetIn(slot * 2);
            auto* supply = dynamic_cast<CModulTransmitterBase*>(m);
            if (supply == nullptr) continue;
            transmittertest::Fill(*supply);
            supply->GetTransmitterChannel(0)->SetMeasurementMethode(2);
            // Active channels: the simulated comm unit's file version decides nothing then.
            for (int i = 0; i < supply->GetNumOfAnaChannel(); ++i) supply->GetTransmitterChannel(i)->SetActive(1);
        }
    }
    static void ExpectSame(CModul& back, CModul& from) {
        EXPECT_STREQ(back.GetRuntimeClass()->m_lpszClassName, from.GetRuntimeClass()->m_lpszClassName);
        EXPECT_EQ(back.GetDevice(), from.GetDevice());
        EXPECT_EQ(back.GetTyp(), from.GetTyp());
        for (int j = 0; j < from.GetSectionCount(); ++j) EXPECT_EQ(Encoded(back, j), Encoded(from, j)) << j;
        EXPECT_EQ(transmittertest::Settings(dynamic_cast<CModulTransmitterBase&>(back)),
                  transmittertest::Settings(dynamic_cast<CModulTransmitterBase&>(from)));
    }

    static constexpr std::pair<int, int> kModules[] = {{1, 3102}, {2, 1101}, {3, 3105}};
};

TEST_F(TransmitterSimulatorTest, StationDownloadAndUploadThroughTheFrame) {
    CModulList sent;
    BuildStation(sent);
    ASSERT_EQ(sent.DTMDownloadStation(nullptr, nullptr), S_OK);
    for (const int slot : {1, 3}) {
        CModul* from = sent.GetModulAtSlot(slot);
        for (int j = 0; j < from->GetSectionCount(); ++j) EXPECT_EQ(sim.GetRecord(kUnit, slot, j), Encoded(*from, j)) << j;
    }
    // Record 123: the identifier bytes of the station's configuration: 0x54 for the supply with
    // two HART variables, 0x53 for the four-channel one.
    const int length = sent.BuildCfgData();
    int bufferLength = 0;
    const BYTE* buffer = sent.GetCommUnit()->GetBkParameter1()->GetBuffer(bufferLength);
    ASSERT_EQ(length, 4);
    const Bytes modules(buffer + 1, buffer + length);
    EXPECT_EQ(qz::testing::HexBytes(modules), "54 10 53");
    const auto configuration = sim.GetRecord(kUnit, 123, 0);
    ASSERT_TRUE(configuration);
    EXPECT_EQ((*configuration)[2], modules.size());
    EXPECT_EQ(Bytes(configuration->begin() + 3, configuration->begin() + 3 + long(modules.size())), modules);

    CModulList read;
    read.SetFw5Mode(TRUE);
    read.SetAppModeBit9(TRUE);
    ASSERT_EQ(read.DTMUploadStation(nullptr, nullptr), S_OK);
    for (const int slot : {1, 3}) {
        SCOPED_TRACE(slot);
        CModul* back = read.GetModulAtSlot(slot);
        ASSERT_NE(back, nullptr);
        ExpectSame(*back, *sent.GetModulAtSlot(slot));
    }
}

TEST_F(TransmitterSimulatorTest, ServiceBusWriteAndTakeOver) {
    CModulList sent;
    BuildStation(sent);
    for (const auto& [slot, start] : {std::pair{1, 3101}, std::pair{3, 3104}}) {
        SCOPED_TRACE(slot);
        CModul* from = sent.GetModulAtSlot(slot);
        for (int j = 0; j < from->GetSectionCount(); ++j) ASSERT_TRUE(ServiceBusWrite(slot, j, Encoded(*from, j)));
        // Taken over section by section into a module of another variant of the same line: the
        // type of section 0 selects the variant.
        std::unique_ptr<CModul> built(model::BuildModul(start));
        ASSERT_NE(built, nullptr);
        built->SetSlot(slot);
        for (int j = 0; j < from->GetSectionCount(); ++j) {
            const Bytes data = ServiceBusRead(slot, j);
            ASSERT_EQ(data.size(), 64u);
            EXPECT_EQ(built->TakeUploadedSection(j, data.data(), int(data.size())), S_OK) << j;
        }
        ExpectSame(*built, *from);
        EXPECT_FALSE(built->IsModified());
    }
}

}  // namespace
