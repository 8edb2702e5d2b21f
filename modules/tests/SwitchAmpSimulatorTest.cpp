// The switch amplifiers and the station simulator's device image, over both of its fronts: the
// frame's DPV1 channel (record writes and reads) and the service bus (Modbus file records,
// functions 21 and 20, taken over as the serial load does). Every field of every
// section comes back as it was sent.

#include <algorithm>

#include "modules/counter/CModulCounter.h"
#include "modules/tests/SimulatorTestSupport.h"

namespace {

using simtest::Bytes;
using simtest::kUnit;
using switchamp::CBinaryModul;
using switchamp::Encoded;

class SwitchAmpSimulatorTest : public simtest::SimulatorFixture {
protected:
    // A station with the comm unit and one module of each class, every field set.
    void BuildStation(CModulList& list) {
        POSITION pos = nullptr;
        list.CreateModul(8105, pos, FALSE)->GetBkParameter1()->SetBusAddress(7);
        list.SetFw5Mode(TRUE);
        list.SetAppModeBit9(TRUE);
        for (auto [slot, code] : kModules) {
            auto* m = dynamic_cast<CBinaryModul*>(list.CreateModul(code, pos, FALSE));
            ASSERT_NE(m, nullptr);
            m->SetSlot(slot);
            m->SetTagNo(CString(("MODULE-" + std::to_string(slot)).c_str()));
            m->SetActive(slot != 4);
            m->SetMapOffsetIn(slot);
            switchamp::FillChannels(*m, code == 1108);
        }
    }

    // The module read back equals the one sent, section by section and field by field.
    static void ExpectSame(CBinaryModul& back, CBinaryModul& from) {
        for (int j = 0; j < from.GetSectionCount(); ++j) EXPECT_EQ(Encoded(back, j), Encoded(from, j)) << j;
        EXPECT_EQ(switchamp::ChannelText(back), switchamp::ChannelText(from));
        EXPECT_EQ(back.GetDevice(), from.GetDevice());
        EXPECT_EQ(back.IsActive(), from.IsActive());
    }

    static constexpr std::pair<int, int> kModules[] = {{2, 1201}, {4, 1102}, {6, 1308}};
};

// The station's own transfers through the frame: the download writes every section, the upload
// builds the modules from the image and decodes them.
TEST_F(SwitchAmpSimulatorTest, StationDownloadAndUploadThroughTheFrame) {
    CModulList sent;
    BuildStation(sent);
    ASSERT_EQ(sent.DTMDownloadStation(nullptr, nullptr), S_OK);
    CModulList read;
    read.SetFw5Mode(TRUE);
    read.SetAppModeBit9(TRUE);
    ASSERT_EQ(read.DTMUploadStation(nullptr, nullptr), S_OK);
    for (auto [slot, code] : kModules) {
        SCOPED_TRACE(code);
        auto* from = dynamic_cast<CBinaryModul*>(sent.GetModulAtSlot(slot));
        auto* back = dynamic_cast<CBinaryModul*>(read.GetModulAtSlot(slot));
        ASSERT_NE(back, nullptr);
        EXPECT_STREQ(back->GetRuntimeClass()->m_lpszClassName, from->GetRuntimeClass()->m_lpszClassName);
        for (int j = 0; j < from->GetSectionCount(); ++j) EXPECT_EQ(sim.GetRecord(kUnit, slot, j), Encoded(*from, j)) << j;
        ExpectSame(*back, *from);
    }
}

// A section the module refuses (short, or a section 0 of another slot) fails the upload with the
// decoder's answer, the trace naming slot and section, and the station gets none of the modules.
TEST_F(SwitchAmpSimulatorTest, AnUploadWithARefusedSectionFailsNamingItAndBuildsNothing) {
    CModulList sent;
    BuildStation(sent);
    ASSERT_EQ(sent.DTMDownloadStation(nullptr, nullptr), S_OK);
    struct Case {
        const char* name;
        int slot;
        int section;
    };
    for (const Case& c : {Case{"short", 4, 2}, Case{"foreign", 6, 0}}) {
        SCOPED_TRACE(c.name);
        const Bytes whole = *sim.GetRecord(kUnit, c.slot, c.section);
        Bytes refused = whole;
        if (c.section == 0) {
            refused[0] = 5;  // section 0 of slot 5
        } else {
            refused.resize(40);
        }
        ASSERT_TRUE(sim.PutRecord(kUnit, c.slot, c.section, refused));
        CModulList read;
        read.SetFw5Mode(TRUE);
        read.SetAppModeBit9(TRUE);
        EXPECT_EQ(read.DTMUploadStation(nullptr, nullptr), E_INVALIDARG);
        EXPECT_TRUE(read.IsEmpty());
        const std::string line = "CModulList::DTMUploadStation: Slot = " + std::to_string(c.slot) + ": section " +
                                 std::to_string(c.section) + " refused, hr = 80070057\r\n";
        const auto lines = TraceAt(5);
        EXPECT_EQ(std::count(lines.begin(), lines.end(), line), 1);
        EXPECT_FALSE(Channel().IsConnected());
        ASSERT_TRUE(sim.PutRecord(kUnit, c.slot, c.section, whole));
    }
}

TEST_F(SwitchAmpSimulatorTest, WrittenAndReadOverTheDpv1Channel) {
    CModulList sent;
    BuildStation(sent);
    for (auto [slot, code] : kModules) {
        SCOPED_TRACE(code);
        auto* from = dynamic_cast<CBinaryModul*>(sent.GetModulAtSlot(slot));
        for (int j = 0; j < from->GetSectionCount(); ++j) ASSERT_EQ(device.WriteRecord(slot, j, Encoded(*from, j)), S_OK);
        std::unique_ptr<CModul> built(model::BuildModul(code));
        auto* back = dynamic_cast<CBinaryModul*>(built.get());
        ASSERT_NE(back, nullptr);
        back->SetSlot(slot);
        for (int j = 0; j < from->GetSectionCount(); ++j) {
            Bytes data;
            ASSERT_EQ(device.ReadRecord(slot, j, data), S_OK);
            EXPECT_EQ(switchamp::Decode(*back, j, data), S_OK);
            // The service bus reads what the frame wrote.
            EXPECT_EQ(ServiceBusRead(slot, j), Encoded(*from, j)) << j;
        }
        ExpectSame(*back, *from);
    }
}

TEST_F(SwitchAmpSimulatorTest, ServiceBusWriteAndTakeOver) {
    CModulList sent;
    BuildStation(sent);
    for (auto [slot, code] : kModules) {
        SCOPED_TRACE(code);
        auto* from = dynamic_cast<CBinaryModul*>(sent.GetModulAtSlot(slot));
        for (int j = 0; j < from->GetSectionCount(); ++j) ASSERT_TRUE(ServiceBusWrite(slot, j, Encoded(*from, j)));
        // Taken over section by section as the serial load does, into a module of another
        // variant of the same product line: the type of section 0 selects the variant.
        const int start = code == 1102 ? 1002 : code == 1201 ? 1301
                                                             : 1208;
        std::unique_ptr<CModul> built(model::BuildModul(start));
        auto* back = dynamic_cast<CBinaryModul*>(built.get());
        ASSERT_NE(back, nullptr);
        back->SetSlot(slot);
        for (int j = 0; j < from->GetSectionCount(); ++j) {
            const Bytes data = ServiceBusRead(slot, j);
            back->TakeUploadedSection(j, data.data(), int(data.size()));
        }
        EXPECT_EQ(back->GetTyp(), from->GetTyp());
        ExpectSame(*back, *from);
        EXPECT_FALSE(back->IsModified());
    }
}

// A valve driver of four sections over both fronts of the simulator: the frame's download and
// upload, then the service bus's write and the serial take-over; the comm unit's configuration
// record (123) lists its identifier 0x30.
TEST_F(SwitchAmpSimulatorTest, ValveDriverOverTheFrameAndTheServiceBus) {
    CModulList sent;
    POSITION pos = nullptr;
    sent.CreateModul(8105, pos, FALSE)->GetBkParameter1()->SetBusAddress(7);
    sent.SetFw5Mode(TRUE);
    sent.SetAppModeBit9(TRUE);
    auto* from = dynamic_cast<CBinaryModul*>(sent.CreateModul(2205, pos, FALSE));
    ASSERT_NE(from, nullptr);
    ASSERT_EQ(from->GetSectionCount(), 4);
    from->SetSlot(2);
    from->SetTagNo("VALVE-2");
    from->SetMapOffsetIn(1);
    from->SetMapOffsetOut(1);
    switchamp::FillChannels(*from, false);
    ASSERT_EQ(sent.DTMDownloadStation(nullptr, nullptr), S_OK);
    for (int j = 0; j < 4; ++j) EXPECT_EQ(sim.GetRecord(kUnit, 2, j), Encoded(*from, j)) << j;
    const auto configuration = sim.GetRecord(kUnit, 123, 0);
    ASSERT_TRUE(configuration);
    EXPECT_EQ((*configuration)[2], 1);
    EXPECT_EQ((*configuration)[3], 0x30);

    CModulList read;
    read.SetFw5Mode(TRUE);
    read.SetAppModeBit9(TRUE);
    ASSERT_EQ(read.DTMUploadStation(nullptr, nullptr), S_OK);
    auto* back = dynamic_cast<CBinaryModul*>(read.GetModulAtSlot(2));
    ASSERT_NE(back, nullptr);
    EXPECT_STREQ(back->GetRuntimeClass()->m_lpszClassName, "CModulValveDriver");
    ExpectSame(*back, *from);

    // The service bus: written section by section, taken over as the serial load does into a new
    // module of the type (Zun: section 0's 0x22 0x05 stays 2205).
    for (int j = 0; j < 4; ++j) ASSERT_TRUE(ServiceBusWrite(3, j, Encoded(*from, j)));
    std::unique_ptr<CModul> built(model::BuildModul(2205));
    auto* serial = dynamic_cast<CBinaryModul*>(built.get());
    ASSERT_NE(serial, nullptr);
    serial->SetSlot(2);
    for (int j = 0; j < 4; ++j) {
        Bytes data = ServiceBusRead(3, j);
        ASSERT_EQ(data.size(), 64u);
        EXPECT_EQ(serial->TakeUploadedSection(j, data.data(), int(data.size())), S_OK) << j;
    }
    EXPECT_EQ(serial->GetTyp(), from->GetTyp());
    EXPECT_EQ(serial->GetDevice(), "2205");
    ExpectSame(*serial, *from);
    EXPECT_FALSE(serial->IsModified());
}

// A counter over the frame's DPV1 channel: every field of its three sections comes back in each
// mode, and the comm unit's configuration record (123) reports the identifier of the mode sent
// (without the consistency bit, whatever the setting says).
TEST_F(SwitchAmpSimulatorTest, CounterModesOverTheFrame) {
    app.SetDpCfgImpuls32(0xD1);
    for (const auto& [mode, identifier] : {std::pair{0, 0x50}, std::pair{2, 0x51}, std::pair{6, 0x71}, std::pair{8, 0x52}}) {
        SCOPED_TRACE(mode);
        CModulList sent;
        POSITION pos = nullptr;
        sent.CreateModul(8105, pos, FALSE)->GetBkParameter1()->SetBusAddress(7);
        sent.SetFw5Mode(TRUE);
        sent.SetAppModeBit9(TRUE);
        auto* from = dynamic_cast<CModulCounter*>(sent.CreateModul(1203, pos, FALSE));
        ASSERT_NE(from, nullptr);
        from->SetSlot(5);
        from->SetTagNo("COUNTER-5");
        from->SetMapOffsetIn(3);
        CAdvAnalogChannel& c = *from->GetChannel1();
        c.SetMeasurementMethode(mode);
        c.SetTagNo("PULSE");
        c.SetSimulationValue(-12.5);
        c.SetLfdDelay(30);
        c.SetUpperRange(12345.5f);
        from->GetChannel2()->SetFailSafeValue(123456789);
        from->SetPreDivider(9);
        ASSERT_EQ(sent.DTMDownloadStation(nullptr, nullptr), S_OK);
        for (int j = 0; j < 3; ++j) EXPECT_EQ(sim.GetRecord(kUnit, 5, j), Encoded(*from, j)) << j;
        const auto configuration = sim.GetRecord(kUnit, 123, 0);
        ASSERT_TRUE(configuration);
        EXPECT_EQ((*configuration)[2], 1);
        EXPECT_EQ((*configuration)[3], identifier);

        CModulList read;
        read.SetFw5Mode(TRUE);
        read.SetAppModeBit9(TRUE);
        ASSERT_EQ(read.DTMUploadStation(nullptr, nullptr), S_OK);
        auto* back = dynamic_cast<CModulCounter*>(read.GetModulAtSlot(5));
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->GetDevice(), "1203");
        EXPECT_EQ(back->GetMode(), mode);
        EXPECT_EQ(back->GetLastMode(), mode);
        for (int j = 0; j < 3; ++j) EXPECT_EQ(Encoded(*back, j), Encoded(*from, j)) << j;
    }
}

}  // namespace
