// The binary output modules and the station simulator over both of its fronts: the frame's DPV1
// channel (the station's download and upload) and the service bus (Modbus file records, taken
// over as the serial load does). Every section comes back as it was sent, with the module's code.

#include <algorithm>

#include "model/Modul0.h"
#include "modules/binary/CModulBinOut.h"
#include "modules/tests/SimulatorTestSupport.h"

namespace {

using simtest::Bytes;
using simtest::kUnit;
using switchamp::Encoded;

class BinOutSimulatorTest : public simtest::SimulatorFixture {
protected:
    // The comm unit and one module of each code, every setting distinct.
    void BuildStation(CModulList& list) {
        POSITION pos = nullptr;
        list.CreateModul(8105, pos, FALSE)->GetBkParameter1()->SetBusAddress(7);
        list.SetFw5Mode(TRUE);
        list.SetAppModeBit9(TRUE);
        for (auto [slot, code] : kModules) {
            CModul* m = list.CreateModul(code, pos, FALSE);
            ASSERT_NE(CModulBinOutBase::Of(m), nullptr) << code;
            m->SetSlot(slot);
            m->SetTagNo(CString(("OUT-" + std::to_string(slot)).c_str()));
            m->SetMapOffsetOut(slot);
            for (int i = 0; i < m->GetBinChannelCount(); ++i) {
                CBinChannel& c = *CModulBinOutBase::Of(m)->GetBinChannel(i);
                c.SetTagNo(CString(("K" + std::to_string(slot) + "-" + std::to_string(i)).c_str()));
                c.SetAMode(i % 3);
                c.SetFMode((i + 1) % 3);
                c.SetInputLogic(i % 2);
                c.SetLfdOn((i + 1) % 2);
                c.SetDelayOn(100 * (i + 1));
                c.SetDelayOff(2000 + i);
                c.SetFailSafeValue(i % 2);
                if (CAdvBinChannel* limits = CModulBinOutBase::Of(m)->GetAdvBinChannel(i)) {
                    limits->SetLineBreakLimit(1.5 + i);
                    limits->SetShortCircuitLimit(40.25 + i);
                }
            }
        }
    }

    // The module read back equals the one sent: every section, its class, code and device text.
    static void ExpectSame(CModul& back, CModul& from) {
        EXPECT_STREQ(back.GetRuntimeClass()->m_lpszClassName, from.GetRuntimeClass()->m_lpszClassName);
        EXPECT_EQ(back.GetTyp(), from.GetTyp());
        EXPECT_EQ(back.GetDevice(), from.GetDevice());
        for (int j = 0; j < from.GetSectionCount(); ++j) EXPECT_EQ(Encoded(back, j), Encoded(from, j)) << j;
        for (int i = 0; i < from.GetBinChannelCount(); ++i) {
            const CAdvBinChannel* sent = CModulBinOutBase::Of(&from)->GetAdvBinChannel(i);
            if (sent == nullptr) continue;
            const CAdvBinChannel* got = CModulBinOutBase::Of(&back)->GetAdvBinChannel(i);
            EXPECT_DOUBLE_EQ(got->GetLineBreakLimit(), sent->GetLineBreakLimit());
            EXPECT_DOUBLE_EQ(got->GetShortCircuitLimit(), sent->GetShortCircuitLimit());
        }
    }

    // A relay built for 6105, one of eight channels, a Zun group variant and B of the Zun line.
    static constexpr std::pair<int, int> kModules[] = {{2, 6105}, {4, 6106}, {6, 6213}, {8, 6203}};
};

// Through the frame: the download writes every section and the configuration record that the
// station's configuration gives; the upload builds each module of its own code from the image.
TEST_F(BinOutSimulatorTest, StationDownloadAndUploadThroughTheFrame) {
    CModulList sent;
    BuildStation(sent);
    ASSERT_EQ(sent.DTMDownloadStation(nullptr, nullptr), S_OK);
    for (auto [slot, code] : kModules)
        for (int j = 0; j < sent.GetModulAtSlot(slot)->GetSectionCount(); ++j)
            EXPECT_EQ(sim.GetRecord(kUnit, slot, j), Encoded(*sent.GetModulAtSlot(slot), j)) << code << " " << j;
    // Record 123, as the comm unit reports it, counts the configured modules and lists their
    // identifiers one after another; the station's configuration gives each slot from 1 on its
    // byte (0: no module) after the comm unit's own bytes. The two agree module by module.
    const int length = sent.BuildCfgData();
    int bufferLength = 0;
    const BYTE* buffer = sent.GetCommUnit()->GetBkParameter1()->GetBuffer(bufferLength);
    ASSERT_EQ(bufferLength, length);
    const int lastSlot = kModules[std::size(kModules) - 1].first;
    const int head = length - lastSlot;  // one byte per slot: no module here has a longer one
    ASSERT_GT(head, 0);
    Bytes built;
    for (auto [slot, code] : kModules) {
        built.push_back(buffer[head + slot - 1]);
        EXPECT_NE(built.back(), 0) << code;
    }
    const auto configuration = sim.GetRecord(kUnit, 123, 0);
    ASSERT_TRUE(configuration);
    ASSERT_GE(configuration->size(), 3 + built.size());
    EXPECT_EQ((*configuration)[2], built.size());
    EXPECT_EQ(Bytes(configuration->begin() + 3, configuration->begin() + 3 + long(built.size())), built);

    CModulList read;
    read.SetFw5Mode(TRUE);
    read.SetAppModeBit9(TRUE);
    ASSERT_EQ(read.DTMUploadStation(nullptr, nullptr), S_OK);
    for (auto [slot, code] : kModules) {
        SCOPED_TRACE(code);
        CModul* back = read.GetModulAtSlot(slot);
        ASSERT_NE(back, nullptr);
        ExpectSame(*back, *sent.GetModulAtSlot(slot));
    }
}

// Over the service bus: written section by section and taken over as the serial load does into a
// module of the class (another code where the product line has one); section 0 gives it the
// sent code back.
TEST_F(BinOutSimulatorTest, ServiceBusWriteAndTakeOver) {
    CModulList sent;
    BuildStation(sent);
    for (auto [slot, code] : kModules) {
        SCOPED_TRACE(code);
        CModul* from = sent.GetModulAtSlot(slot);
        for (int j = 0; j < from->GetSectionCount(); ++j) ASSERT_TRUE(ServiceBusWrite(slot, j, Encoded(*from, j)));
        // Another code of the class in the module's own product line.
        const int start = code == 6105 ? 6005 : code == 6106 ? 6006
                                                             : code;
        std::unique_ptr<CModul> back(model::BuildModul(start));
        ASSERT_NE(back, nullptr);
        back->SetSlot(slot);
        for (int j = 0; j < from->GetSectionCount(); ++j) {
            const Bytes data = ServiceBusRead(slot, j);
            ASSERT_EQ(data.size(), 64u);
            EXPECT_EQ(back->TakeUploadedSection(j, data.data(), int(data.size())), S_OK) << j;
        }
        ExpectSame(*back, *from);
        EXPECT_FALSE(back->IsModified());
    }
}

}  // namespace
