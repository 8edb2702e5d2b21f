// Test frame: what an FDT frame hands a device type manager, built from FdtModel's value
// classes and the fakes of this library.
//
//   FdtModelRegistry  a temporary registry holding FdtModel's registration (QZ_FDTMODEL names
//                     the built libFdtModel.so). DllRegisterServer runs once per test program;
//                     each registry starts from a copy of the files it wrote.
//   TestFrame         the store, the DPV1 channel and the user-interface object, an FdtContext
//                     created by class id whose descriptors are filled in (device name, e.g.
//                     "0485-Zun(bin. MC)") and whose handles are the three fakes, the
//                     communication context the UI hands out, and one instance in the store.
//   FrameFixture      a GoogleTest fixture with both, made fresh for every test.
//
//   class StationTest : public qz::testing::FrameFixture {
//       std::string InitialDeviceName() const override { return "0485-Zun(bin. MC)"; }
//   };
//   TEST_F(StationTest, WritesTheSlot) {
//       ... code under test writes through Context() and InstanceId() ...
//       EXPECT_EQ(Store().Type(Id(), "B01Slot"), VT_I4);
//       EXPECT_EQ(Store().JournalLines("WriteList").size(), 1u);
//   }
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "testing/FakeDpv1Channel.h"
#include "testing/FakeFrameUi.h"
#include "testing/FakeInstanceStore.h"
#include "testing/FdtModelFixture.h"
#include "testing/platform/TempRegistry.h"

namespace qz::testing {

// A temporary registry with FdtModel registered in it (a copy of one registration per program).
using FdtModelRegistry = FdtModelRegistration;

// Needs FdtModel registered (FdtModelRegistry) for its whole life.
class TestFrame {
public:
    static constexpr const char* kDefaultDeviceName = "0485-Qel";

    explicit TestFrame(const std::string& deviceName = kDefaultDeviceName);
    TestFrame(const TestFrame&) = delete;
    TestFrame& operator=(const TestFrame&) = delete;

    // S_OK when every object was made and the instance created.
    HRESULT Result() const { return m_hr; }
    // The device name in the context's DTM descriptor (m_device).
    HRESULT SetDeviceName(const std::string& name);
    std::string DeviceName() const;
    std::string Id() const { return instanceId.Utf8(); }

    // Declared in this order so that the context lets go of the fakes before they go.
    FakeInstanceStorePtr store;
    FakeDpv1ChannelPtr channel;
    FakeFrameUiPtr ui;
    IFdtCommunicationContextPtr communication;  // what ui->GetCommunication hands out
    IFdtContextPtr context;
    _bstr_t instanceId;

private:
    HRESULT Build(const std::string& deviceName);
    HRESULT m_hr = E_FAIL;
};

class FrameFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // The device name the frame starts with; a suite overrides it.
    virtual std::string InitialDeviceName() const { return TestFrame::kDefaultDeviceName; }

    FakeInstanceStore& Store() const { return *frame->store; }
    FakeDpv1Channel& Channel() const { return *frame->channel; }
    FakeFrameUi& Ui() const { return *frame->ui; }
    IFdtContext* Context() const { return frame->context; }
    BSTR InstanceId() const { return frame->instanceId; }
    std::string Id() const { return frame->Id(); }

    std::unique_ptr<FdtModelRegistry> fdtModel;
    std::unique_ptr<TestFrame> frame;
};

}  // namespace qz::testing
