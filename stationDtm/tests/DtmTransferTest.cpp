// The frame's instance-data calls handed on to its store, and the whole-station transfers
// between the store and the station simulator's device image behind the DPV1 channel.

#include <functional>

#include "stationDtm/tests/DtmTestSupport.h"
#include "testing/SimDpv1Device.h"
#include "tools/stationSim/StationSim.h"

namespace {

using dtmtest::DtmFixture;
using qz::testing::Notification;
using qz::testing::SafeArrayPtr;

constexpr uint8_t kUnit = 1;

// The simulator's device; a test may run something inside the first record read, as a frame
// call that arrives while the transfer waits for the device.
class InterruptingDevice : public qz::testing::Dpv1Device {
public:
    explicit InterruptingDevice(stationsim::Simulator& sim) : m_device(sim, kUnit) {}
    HRESULT ReadRecord(int slot, int index, std::vector<uint8_t>& data) override {
        if (auto run = std::exchange(duringRead, nullptr)) run();
        if (failReads) return FDT_E_COMM_SERVICE_NOT_EXECUTABLE;
        return m_device.ReadRecord(slot, index, data);
    }
    HRESULT WriteRecord(int slot, int index, const std::vector<uint8_t>& data) override {
        return m_device.WriteRecord(slot, index, data);
    }
    std::function<void()> duringRead;
    bool failReads = false;

private:
    qz::testing::SimDpv1Device m_device;
};

class DtmTransferTest : public DtmFixture {
protected:
    void SetUp() override {
        DtmFixture::SetUp();
        if (HasFatalFailure()) return;
        families.KeepSections(4);
        stationsim::StationSpec station;
        station.address = kUnit;
        station.firmware = 0x0410;
        station.modules = {{1, 1101, 4, 1}, {2, 2101, 4, 2}, {5, 5101, 4, 1}};
        ASSERT_TRUE(sim.AddStation(station));
        frame->channel->SetDevice(&device);
        Store().PutValue(IdText(), "FDT_NETWORK_PARTICIPANT_NUMBER", _variant_t(BYTE(7)));
        Store().SetCreateOnValueWrite(true);
    }
    HRESULT Upload(std::vector<std::string>& names, std::vector<_variant_t>& values) {
        // The frame hands arrays of its own; the DTM replaces them.
        SAFEARRAY* n = qz::testing::NewBstrArray({"frame's", "names"});
        SAFEARRAY* v = qz::testing::NewVariantArray({_variant_t(LONG(1))});
        const HRESULT hr = dtm->raw_UploadAllParameters(Context(), Id(), &n, &v);
        names = qz::testing::Strings(n);
        values = qz::testing::Variants(v);
        SafeArrayDestroy(n);
        SafeArrayDestroy(v);
        return hr;
    }

    stationsim::Simulator sim;
    InterruptingDevice device{sim};
};

TEST_F(DtmTransferTest, ForwardedCallsGetWhatTheStoreAnswers) {
    Store().PutValue(IdText(), "M01TagNo", _variant_t("T1"));
    Store().PutValue(IdText(), "M02TagNo", _variant_t("T2"));
    Store().SetProtected(IdText(), "M02TagNo", true);
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_I2;
    value.iVal = 5;
    // A name the store does not hold: its code, the value untouched.
    EXPECT_EQ(dtm->raw_ReadParameter(Context(), Id(), _bstr_t("M09TagNo"), &value), FDT_E_INVALID_NAME);
    EXPECT_EQ(value.vt, VT_I2);
    EXPECT_EQ(value.iVal, 5);
    // A protected value: the success code reaches the frame.
    _variant_t read;
    EXPECT_EQ(dtm->raw_ReadParameter(Context(), Id(), _bstr_t("M02TagNo"), &read), FDT_S_DATA_PROTECTED);

    // A write is bracketed by the instance lock.
    Store().ClearJournal();
    EXPECT_EQ(dtm->raw_WriteParameter(Context(), Id(), _bstr_t("M01TagNo"), _variant_t("T2")), S_OK);
    std::vector<std::string> methods;
    const auto journal = Store().Calls();
    for (const auto& c : journal.All()) methods.push_back(c.method);
    EXPECT_EQ(methods, (std::vector<std::string>{"LockInstance", "WriteParameter", "UnlockInstance"}));
    EXPECT_EQ(std::string(_bstr_t(Store().Value(IdText(), "M01TagNo")->bstrVal, true)), "T2");

    // Locked by another user: the lock's code, nothing written.
    Store().ClearJournal();
    Store().Answer("LockInstance", "", 1, FDT_E_DATA_LOCKED);
    EXPECT_EQ(dtm->raw_WriteParameter(Context(), Id(), _bstr_t("M01TagNo"), _variant_t("T3")), FDT_E_DATA_LOCKED);
    EXPECT_TRUE(Store().Calls().Of("WriteParameter").empty());
    // A refused write still unlocks.
    Store().ClearJournal();
    EXPECT_EQ(dtm->raw_WriteParameter(Context(), Id(), _bstr_t("M02TagNo"), _variant_t("T3")), FDT_E_DATA_PROTECTED);
    EXPECT_EQ(Store().Calls().Of("UnlockInstance").size(), 1u);
    EXPECT_EQ(Store().LockCount(IdText()), 0);

    // The name lists the store hands out reach the frame.
    SAFEARRAY* all = nullptr;
    EXPECT_EQ(dtm->raw_GetAllParameters(Context(), Id(), &all), S_OK);
    const std::vector<std::string> names = qz::testing::Strings(all);
    SafeArrayDestroy(all);
    EXPECT_NE(std::find(names.begin(), names.end(), "M01TagNo"), names.end());
    // References come from the frame's own context.
    Store().AddReference(IdText(), "HART1", "sub");
    SAFEARRAY* refs = nullptr;
    EXPECT_EQ(dtm->raw_GetSubInstanceData(Context(), Id(), &refs), S_OK);
    SafeArrayDestroy(refs);
}

// The upload builds the station of the device image into the store; the frame gets one empty
// name and one empty value back (its own arrays are freed).
TEST_F(DtmTransferTest, UploadWritesTheDeviceStationIntoTheStore) {
    std::vector<std::string> names;
    std::vector<_variant_t> values;
    ASSERT_EQ(Upload(names, values), S_OK);
    EXPECT_EQ(names, std::vector<std::string>{""});
    ASSERT_EQ(values.size(), 1u);
    EXPECT_EQ(values[0].vt, VT_EMPTY);
    EXPECT_EQ(Store().Value(IdText(), "M01Device").value_or(_variant_t()).iVal, 1101);
    EXPECT_EQ(Store().Value(IdText(), "M02Device").value_or(_variant_t()).iVal, 2101);
    EXPECT_EQ(Store().Value(IdText(), "M05Device").value_or(_variant_t()).iVal, 5101);
    EXPECT_EQ(Store().LockCount(IdText()), 0);
    EXPECT_TRUE(Project().IsEmpty());
    EXPECT_FALSE(Object().IsBusy());
    EXPECT_FALSE(frame->channel->IsConnected());

    // A device that cannot be read: the failure is the result, the flag and the lock are gone.
    device.failReads = true;
    EXPECT_TRUE(FAILED(Upload(names, values)));
    EXPECT_EQ(Store().LockCount(IdText()), 0);
    EXPECT_FALSE(Object().IsBusy());
    EXPECT_TRUE(Project().IsEmpty());
}

// While a whole-station transfer runs, the transfers, the start of an application and the end
// of the DTM are refused; the refused ExitDTM ends the DTM once the transfer is over.
TEST_F(DtmTransferTest, TheBusyFlagOfAWholeStationTransfer) {
    auto* d = &Object();
    std::vector<std::pair<std::string, HRESULT>> during;
    device.duringRead = [&] {
        SAFEARRAY* n = nullptr;
        SAFEARRAY* v = nullptr;
        VARIANT out;
        VariantInit(&out);
        during.emplace_back("UploadAllParameters", d->raw_UploadAllParameters(Context(), Id(), &n, &v));
        during.emplace_back("DownloadAllParameters", d->raw_DownloadAllParameters(Context(), Id(), &n, &v));
        during.emplace_back("DownloadParameter",
                            d->raw_DownloadParameter(Context(), Id(), _bstr_t("M01TagNo"), _variant_t(), &out));
        SAFEARRAY* list = qz::testing::NewBstrArray({});
        during.emplace_back("StartApplication", d->raw_StartApplication(Context(), Id(), FDT_CONFIGURATION, &list));
        SafeArrayDestroy(list);
        // A frame read goes on during the transfer.
        _variant_t number;
        during.emplace_back("ReadParameter",
                            d->raw_ReadParameter(Context(), Id(), _bstr_t("FDT_NETWORK_PARTICIPANT_NUMBER"), &number));
        EXPECT_TRUE(d->IsBusy());
        during.emplace_back("ExitDTM", d->raw_ExitDTM(Context()));
        EXPECT_TRUE(d->IsBusy()) << "the refused calls leave the transfer's flag set";
    };
    std::vector<std::string> names;
    std::vector<_variant_t> values;
    EXPECT_EQ(Upload(names, values), S_OK);
    const std::vector<std::pair<std::string, HRESULT>> expected = {
        {"UploadAllParameters", E_ABORT},
        {"DownloadAllParameters", E_ABORT},
        {"DownloadParameter", E_ABORT},
        {"StartApplication", E_ABORT},
        {"ReadParameter", S_OK},
        {"ExitDTM", E_ABORT},
    };
    EXPECT_EQ(during, expected);
    // The remembered ExitDTM ran after the transfer.
    EXPECT_FALSE(Object().IsBusy());
    EXPECT_TRUE(Object().IsExitDtmDone());
    EXPECT_TRUE(app->IsExiting());
    EXPECT_EQ(Ui().Notifications(), (std::vector<Notification>{{FDT_DTM_EXIT, ""}}));
    EXPECT_EQ(Store().LockCount(IdText()), 0);
    EXPECT_TRUE(trace.At(5, "FinalRelease->raw_ExitDTM").empty());
}

// A single parameter's download leaves no station behind, also when the project held some.
TEST_F(DtmTransferTest, DownloadOfOneParameterLeavesTheProjectEmpty) {
    std::vector<std::string> names;
    std::vector<_variant_t> values;
    ASSERT_EQ(Upload(names, values), S_OK);
    Project().AddNewStation();
    VARIANT out;
    VariantInit(&out);
    EXPECT_EQ(dtm->raw_DownloadParameter(Context(), Id(), _bstr_t("M05Device"), _variant_t(short(5101)), &out), S_OK);
    EXPECT_TRUE(Project().IsEmpty());
    EXPECT_EQ(Store().LockCount(IdText()), 0);
    VariantClear(&out);
}

}  // namespace
