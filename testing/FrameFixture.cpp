/*
 * Builds the context a frame hands to a device type manager, with FdtModel objects for the data
 * and fakes for the instance store, the channel and the user interface. TestFrame does this in its
 * constructor and keeps the outcome as a result code. FrameFixture registers FdtModel first,
 * because the build creates its objects by class id, and then checks both results.
 */
#include "testing/FrameFixture.h"

#include "testing/ComValues.h"
#include "testing/FdtModelFixture.h"

namespace qz::testing {

// Build assigns store, channel, ui, context and the others while m_hr is being initialised, so
// those members must be constructed before m_hr.
TestFrame::TestFrame(const std::string& deviceName) : m_hr(Build(deviceName)) {}

HRESULT TestFrame::Build(const std::string& deviceName) {
    store = NewObject<FakeInstanceStore>();
    channel = NewObject<FakeDpv1Channel>();
    ui = NewObject<FakeFrameUi>();

    HRESULT hr = S_OK;
    // After the first failure the remaining steps are skipped and hr keeps that failure. If
    // creating dtm fails, for example, no later step calls through the null pointer.
    const auto step = [&hr](auto&& call) {
        if (SUCCEEDED(hr)) hr = call();
    };
    const auto create = [](auto& ptr, REFCLSID clsid) { return ptr.CreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER); };

    IFdtDtmDescriptorPtr dtm;
    IFdtInstanceDataDescriptorPtr instanceData;
    IFdtCommunicationDescriptorPtr communicationDescriptor;
    IFdtDcsDescriptorPtr dcs;
    step([&] { return create(dtm, CLSID_FdtDtmDescriptor); });
    step([&] { return dtm->put_m_category(FDT_PROFIBUS); });
    step([&] { return dtm->put_m_device(_bstr_t(deviceName)); });
    step([&] { return create(instanceData, CLSID_FdtInstanceDataDescriptor); });
    step([&] { return instanceData->put_m_name(_bstr_t("Test frame instance data")); });
    step([&] { return create(communicationDescriptor, CLSID_FdtCommunicationDescriptor); });
    step([&] { return communicationDescriptor->put_m_category(FDT_PROFIBUS); });
    step([&] { return communicationDescriptor->put_m_name(_bstr_t("Test frame DPV1 master")); });
    step([&] { return create(dcs, CLSID_FdtDcsDescriptor); });

    step([&] { return create(communication, CLSID_FdtCommunicationContext); });
    step([&] { return communication->put_m_communication(communicationDescriptor); });
    step([&] { return communication->put_m_communicationHandle(channel.GetInterfacePtr()); });
    if (SUCCEEDED(hr)) ui->SetCommunication(communication);

    step([&] { return create(context, CLSID_FdtContext); });
    step([&] { return context->put_m_dtm(dtm); });
    step([&] { return context->put_m_instanceData(instanceData); });
    step([&] { return context->put_m_communication(communicationDescriptor); });
    step([&] { return context->put_m_dcs(dcs); });
    step([&] { return context->put_m_instanceDataHandle(store.GetInterfacePtr()); });
    step([&] { return context->put_m_communicationHandle(channel.GetInterfacePtr()); });
    step([&] { return context->put_m_dcsHandle(ui.GetInterfacePtr()); });

    step([&] {
        BSTR id = nullptr;
        const HRESULT created = store->raw_Create(context, dtm, communicationDescriptor, &id);
        // The false makes _bstr_t take over the string instead of copying it, so it is freed once,
        // by the wrapper.
        if (SUCCEEDED(created)) instanceId = _bstr_t(id, false);
        return created;
    });
    // Drops the raw_Create call made above, so a test's journal starts with its own calls.
    store->ClearJournal();
    return hr;
}

HRESULT TestFrame::SetDeviceName(const std::string& name) {
    if (!context) return E_POINTER;
    IFdtDtmDescriptorPtr dtm;
    HRESULT hr = context->get_m_dtm(&dtm);
    // A successful get can still leave the pointer null, which must not reach the put below.
    if (SUCCEEDED(hr) && !dtm) hr = E_POINTER;
    if (SUCCEEDED(hr)) hr = dtm->put_m_device(_bstr_t(name));
    return hr;
}

std::string TestFrame::DeviceName() const {
    IFdtDtmDescriptorPtr dtm;
    BSTR name = nullptr;
    if (context && SUCCEEDED(context->get_m_dtm(&dtm)) && dtm) dtm->get_m_device(&name);
    // If a step above fails, name is still null here; otherwise the wrapper owns the string and
    // frees it.
    return _bstr_t(name, false).Utf8();
}

// ---------------------------------------------------------------------------------------------

void FrameFixture::SetUp() {
    ASSERT_FALSE(FdtModelPath().empty()) << "QZ_FDTMODEL is not set";
    fdtModel = std::make_unique<FdtModelRegistry>();
    ASSERT_EQ(fdtModel->Result(), S_OK) << "registering " << FdtModelPath() << " failed";
    frame = std::make_unique<TestFrame>(InitialDeviceName());
    ASSERT_EQ(frame->Result(), S_OK) << "building the test frame failed";
}

void FrameFixture::TearDown() {
    // The frame's objects come from FdtModel, so they are released before its registration ends.
    // After a failed SetUp either pointer may be empty, and reset then does nothing.
    frame.reset();
    fdtModel.reset();
}

}  // namespace qz::testing
