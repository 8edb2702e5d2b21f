// The frame's instance-data calls handed on to its store, and the whole-station transfers
// between the store and the station simulator's device image behind the DPV1 channel.

#include <functional>
#include <tuple>

#include "stationDtm/tests/DtmTestSupport.h"
#include "testing/SimDpv1Device.h"
#include "tools/stationSim/StationSim.h"

namespace {

using dtmtest::DtmFixture;
using qz::testing::Notification;
using qz::testing::SafeArrayPtr;

constexpr uint8_t kUnit = 1;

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
    qz::testing::InterruptingSimDevice device{sim, kUnit};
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

// While a whole-station transfer or the download of one parameter runs, every frame call that
// would change or empty the project holding its station is refused (the transfers, the start
// and end of an application, the default write, the check), and the transfer's station stays
// whole; a read of the store goes on. The refused ExitDTM ends the DTM once the transfer is over.
TEST_F(DtmTransferTest, TheBusyFlagOfATransfer) {
    auto* d = &Object();
    const std::vector<std::pair<std::string, HRESULT>> expected = {
        {"UploadAllParameters", E_ABORT}, {"DownloadAllParameters", E_ABORT}, {"DownloadParameter", E_ABORT},
        {"StartApplication", E_ABORT},    {"ExitApplication", E_ABORT},       {"WriteDefaultParameter", E_ABORT},
        {"Verify", E_ABORT},              {"ReadParameter", S_OK},            {"ExitDTM", E_ABORT},
    };
    const std::function<HRESULT()> transfers[] = {
        [&] {
            std::vector<std::string> names;
            std::vector<_variant_t> values;
            return Upload(names, values);
        },
        [&] {
            VARIANT out;
            VariantInit(&out);
            const HRESULT hr = d->raw_DownloadParameter(Context(), Id(), _bstr_t("M05Device"), _variant_t(short(5101)), &out);
            VariantClear(&out);
            return hr;
        },
    };
    for (size_t t = 0; t < std::size(transfers); ++t) {
        SCOPED_TRACE(t == 0 ? "upload" : "download of one parameter");
        std::vector<std::pair<std::string, HRESULT>> during;
        CModulList* station = nullptr;
        int modulesBefore = -1;
        device.duringAccess = [&] {
            EXPECT_TRUE(d->IsBusy());
            ASSERT_EQ(Project().GetCount(), 1);
            station = Project().GetNextStation(nullptr);
            modulesBefore = station->GetCount();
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
            during.emplace_back("ExitApplication", d->raw_ExitApplication(Context(), Id()));
            during.emplace_back("WriteDefaultParameter", d->raw_WriteDefaultParameter(Context(), Id()));
            VARIANT_BOOL valid = VARIANT_FALSE;
            during.emplace_back("Verify", d->raw_Verify(Context(), Id(), &valid));
            _variant_t number;
            during.emplace_back("ReadParameter",
                                d->raw_ReadParameter(Context(), Id(), _bstr_t("FDT_NETWORK_PARTICIPANT_NUMBER"), &number));
            if (t == std::size(transfers) - 1) during.emplace_back("ExitDTM", d->raw_ExitDTM(Context()));
            EXPECT_TRUE(d->IsBusy()) << "the refused calls leave the transfer's flag set";
            ASSERT_EQ(Project().GetCount(), 1);
            EXPECT_EQ(Project().GetNextStation(nullptr), station);
            EXPECT_EQ(station->GetCount(), modulesBefore) << "the transfer's station is whole";
        };
        EXPECT_EQ(transfers[t](), S_OK);
        std::vector<std::pair<std::string, HRESULT>> wanted = expected;
        if (t != std::size(transfers) - 1) wanted.pop_back();
        EXPECT_EQ(during, wanted);
        EXPECT_FALSE(Object().IsBusy());
        EXPECT_TRUE(Project().IsEmpty());
        EXPECT_EQ(Store().LockCount(IdText()), 0);
    }
    // The remembered ExitDTM ran after the transfer.
    EXPECT_TRUE(Object().IsExitDtmDone());
    EXPECT_TRUE(app->IsExiting());
    EXPECT_EQ(Ui().Notifications(), (std::vector<Notification>{{FDT_DTM_EXIT, ""}}));
    EXPECT_TRUE(trace.At(5, "FinalRelease->raw_ExitDTM").empty());
}

// The downloads rebuild the comm unit from the store, which locks its bus-master set: each
// releases it again, as it releases the instance.
TEST_F(DtmTransferTest, TheDownloadsLeaveNoLockBehind) {
    std::vector<std::string> names;
    std::vector<_variant_t> values;
    ASSERT_EQ(Upload(names, values), S_OK);
    // The whole station: its firmware refuses the analog multi-channel module of slot 2 after the
    // rebuild (E_FAIL); the lock goes all the same.
    const std::tuple<const char*, HRESULT, std::function<HRESULT()>> downloads[] = {
        {"DownloadAllParameters", E_FAIL,
         [&] {
             SAFEARRAY* n = nullptr;
             SAFEARRAY* v = nullptr;
             const HRESULT hr = dtm->raw_DownloadAllParameters(Context(), Id(), &n, &v);
             SafeArrayDestroy(n);
             SafeArrayDestroy(v);
             return hr;
         }},
        {"DownloadParameter", S_OK,
         [&] {
             VARIANT out;
             VariantInit(&out);
             const HRESULT hr = dtm->raw_DownloadParameter(Context(), Id(), _bstr_t("M05Device"), _variant_t(short(5101)), &out);
             VariantClear(&out);
             return hr;
         }},
    };
    for (const auto& [name, result, download] : downloads) {
        SCOPED_TRACE(name);
        Store().ClearJournal();
        EXPECT_EQ(download(), result);
        EXPECT_FALSE(Store().JournalLines("LockParameter").empty()) << "the rebuild locked the set";
        EXPECT_FALSE(Store().IsParameterLocked(IdText(), "FDT_BUS_MASTER_CONFIGURATION_PART"));
        EXPECT_EQ(Store().LockCount(IdText()), 0);
    }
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
