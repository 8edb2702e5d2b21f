// The binary modules in the frame's store as the assembled program writes and reads them: under
// the test frame, with the test mode of the application on, an uploaded station whose
// eight-channel switch amplifier has groups the store refuses, then read back from the store.
// The trace names a refused channel group but not a refused module group (its code reaches the
// caller), and only the eight-channel module traces its delays written back, not the valve driver.

#include <algorithm>
#include <string>
#include <vector>

#include "stationDtm/tests/FlowTestSupport.h"
#include "testing/SimDpv1Device.h"

namespace flowtest {
namespace {

// Every trace line with its level.
class FlowBinaryStoreTraceLines : public plat::ITraceSink {
public:
    void Write(unsigned level, const CString& message) override {
        lines.push_back(std::to_string(level) + " " + message.Str());
    }
    // The lines that begin with `prefix` (after the level).
    std::vector<std::string> Of(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const std::string& line : lines)
            if (line.find(' ') != std::string::npos && line.compare(line.find(' ') + 1, prefix.size(), prefix) == 0)
                out.push_back(line);
        return out;
    }
    std::vector<std::string> lines;
};

// A module of the demonstration plant moved to another slot.
stationsim::ModuleSpec PlantModule(int plantSlot, int slot) {
    for (const stationsim::StationSpec& station : stationsim::Simulator::DemoPlant(1)) {
        for (stationsim::ModuleSpec m : station.modules) {
            if (m.slot != plantSlot) continue;
            m.slot = slot;
            return m;
        }
    }
    ADD_FAILURE() << "no module at slot " << plantSlot << " of the plant";
    return {};
}

// Under the frame, in the application's test mode: a station of the DPV1 device with an
// eight-channel switch amplifier in slots 1-2 and a valve driver in slot 3.
class BinaryStoreFlow : public ProgramFlow {
protected:
    static constexpr uint8_t kUnit = 1;

    std::string MachineSettings() const override {
        return ProgramFlow::MachineSettings() +
               "[software\\Mirex Configuration Tools\\StationDtm\\Application Mode]\n"
               "\"App.-Modes\"=dword:00000008\n\"Test\"=dword:00000002\n";
    }
    void SetUp() override {
        ProgramFlow::SetUp();
        if (HasFatalFailure()) return;
        stationsim::StationSpec layout;
        layout.address = kUnit;
        layout.firmware = 0x0410;
        layout.modules = {PlantModule(4, 1), PlantModule(6, 3)};
        ASSERT_EQ(layout.modules[0].typeCode, 1108);
        ASSERT_EQ(layout.modules[1].typeCode, 2101);
        ASSERT_TRUE(StartUnderFrameOnSimulator(device, layout));
        id = NewFrameInstance(kUnit);
        ASSERT_EQ(dtm->raw_WriteDefaultParameter(frame->context, id), S_OK);
    }
    void TearDown() override {
        dtm = nullptr;
        frame.reset();
        ProgramFlow::TearDown();
    }

    qz::testing::SimDpv1Device device{sim, kUnit};
    _bstr_t id;
};

TEST_F(BinaryStoreFlow, RefusedGroupsAndTheTestModeReadInTheTrace) {
    ASSERT_EQ(App().GetApplicationMode() & 0x02, 0x02) << "the test mode is on";
    frame->store->Answer("DefineGroup", "M01_DI_3_GR", 0, E_FAIL);
    frame->store->Answer("DefineGroup", "M01Module_GR", 0, E_FAIL);
    FlowBinaryStoreTraceLines trace;
    {
        const plat::ScopedInstall<plat::ITraceSink> record(plat::g_traceSink, &trace);
        SAFEARRAY* names = nullptr;
        SAFEARRAY* values = nullptr;
        dtm->raw_UploadAllParameters(frame->context, id, &names, &values);
        if (names != nullptr) SafeArrayDestroy(names);
        if (values != nullptr) SafeArrayDestroy(values);
    }
    EXPECT_TRUE(frame->store->Has(id.Utf8(), "M03TagNo. K4")) << "the station was uploaded into the store";
    EXPECT_EQ(trace.Of("CModulSwitchAmp8:  "),
              std::vector<std::string>{"5 CModulSwitchAmp8:  DefineGroup M01_DI_3_GR mit Errorcode = 80004005 fehlgeschlagen!\r\n"})
        << "the refused module group is answered, not traced";
    EXPECT_FALSE(trace.Of("CModulSwitchAmp8::DTMWriteSharedDataAndGroupsInDatabase: Start").empty());

    frame->store->ClearAnswers();
    frame->store->ClearJournal();
    // The device's firmware refuses the download after the read; the user confirms that.
    ui.AnswerBox("The Comm Units Firmware", IDOK);
    trace.lines.clear();
    {
        const plat::ScopedInstall<plat::ITraceSink> record(plat::g_traceSink, &trace);
        SAFEARRAY* names = nullptr;
        SAFEARRAY* values = nullptr;
        // The station is read from the store first; its download to the device is not the point.
        dtm->raw_DownloadAllParameters(frame->context, id, &names, &values);
        if (names != nullptr) SafeArrayDestroy(names);
        if (values != nullptr) SafeArrayDestroy(values);
    }
    EXPECT_EQ(trace.Of("CModulSwitchAmp8::DTMReadModulFromDatabase"),
              std::vector<std::string>{"5 CModulSwitchAmp8::DTMReadModulFromDatabase: Correct Data in Database \r\n"});
    EXPECT_EQ(trace.Of("CModulValveDriver::"), std::vector<std::string>{});
    // Both modules wrote their delays of channels 1 to 3 back, ON before OFF.
    std::vector<std::vector<std::string>> writtenBack;
    const auto journal = frame->store->Calls();
    for (const qz::testing::StoreCall& call : journal.Of("WriteList"))
        if (!call.names.empty() && call.names.front().find("Delay On Ch1") != std::string::npos) writtenBack.push_back(call.names);
    std::vector<std::vector<std::string>> expected;
    for (const char* prefix : {"M01", "M03"}) {
        std::vector<std::string> names;
        for (const char* kind : {"On", "Off"})
            for (int c = 1; c <= 3; ++c) names.push_back(std::string(prefix) + "Delay " + kind + " Ch" + std::to_string(c));
        expected.push_back(names);
    }
    EXPECT_EQ(writtenBack, expected);
    EXPECT_TRUE(ui.unexpected.empty()) << ::testing::PrintToString(ui.unexpected);
}

}  // namespace
}  // namespace flowtest
