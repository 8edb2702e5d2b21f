// The firmware checks before a station's data are loaded from its comm unit or stored in it:
// which message the user sees and whether the transfer may go on.
#include <string>
#include <vector>

#include "model/tests/TestFamilies.h"

namespace listtest {
namespace {

// The comm unit's firmware version as the device reports it, or a failed read.
class FakeFwVersion : public CModulList::IFwVersionProvider {
public:
    // Notes the call and the station before looking at the result, so failed reads are counted
    // too. The version is written only on success; after a failure the caller's variable keeps
    // what it had.
    HRESULT ReadFwVersion(CModulList& station, UINT* pVersion) override {
        ++reads;
        stationRead = &station;
        if (SUCCEEDED(result)) *pVersion = version;
        return result;
    }
    // The digits are read in hexadecimal: the first is the major number, the last two the
    // revision, so 0x42F appears in the messages as 04.2F and 0x612 as 6.12.
    UINT version = 0x430;
    HRESULT result = S_OK;
    int reads = 0;
    CModulList* stationRead = nullptr;

private:
    // Makes this object the global provider as long as it lives, so a fixture needs only to hold
    // it as a member.
    plat::ScopedInstall<CModulList::IFwVersionProvider> m_install{model::g_fwVersionProvider, this};
};

// The application and its main window: records what the checks ask of them.
class RunswapHostRecorder : public CModulList::IRunswapHost {
public:
    // Keeps a reference only, so the application state must outlive the recorder.
    explicit RunswapHostRecorder(model::DefaultAppState& app)
        : m_app(app) {}
    // Besides noting the call it really clears the option, so tests can read from the application
    // state whether Runswap was switched off.
    void SwitchRunswapOff() override {
        calls.push_back("Runswap off");
        m_app.SetRunswapEnabled(FALSE);
    }
    // Leaves the station's marks alone and returns the preset result, which lets a test make the
    // completion fail.
    HRESULT CompleteAllRunswapChanges(CModulList&) override {
        calls.push_back("complete");
        return completeResult;
    }
    std::vector<std::string> calls;
    HRESULT completeResult = S_OK;

private:
    model::DefaultAppState& m_app;
    plat::ScopedInstall<CModulList::IRunswapHost> m_install{model::g_runswapHost, this};
};

// Chooses which of the two checks Run calls; the two differ in their messages and in the order of
// their rules.
enum class Transfer { Upload,
                      Download };

// A message the user sees: a part of its text and the buttons.
struct Box {
    // Searched for within the message, so a case may give just the part that matters to it.
    const char* contains;
    UINT buttons;  // MB_OK or MB_OKCANCEL
};

// The settings for Build come first, then the user's answers, then what is expected: the boxes,
// the accepted flag and the calls to the host.
struct FwCheckCase {
    const char* name;
    Transfer transfer;
    bool standAlone;
    bool runswap;
    bool fw5;
    bool fw6;
    int commUnit;  // type code of the comm unit
    UINT version;
    // Compared with the revision as its digits read, not with its binary value: 0x612 passes a
    // minimum of 12 and fails 13, although 0x12 is 18 as a number.
    int minRevision;
    // Used up only by boxes with OK and Cancel; a box with just OK takes none of them.
    std::vector<int> answers;  // to the boxes that ask
    std::vector<Box> boxes;
    int accepted;
    // The order counts: an accepted download completes the changes first and switches Runswap off
    // afterwards.
    std::vector<std::string> hostCalls;
};

class FirmwareCheckTest : public ListTest {
protected:
    FakeFwVersion device;
    // The application state belongs to the base fixture and so exists before this member is built
    // with it.
    RunswapHostRecorder host{app};

    // Uses only the settings of the case, not its expectations. It adds a comm unit on each call,
    // so a list used before has to be emptied first. The cases for firmware 6 set the firmware 5
    // mode as well.
    void Build(const FwCheckCase& c) {
        app.SetStandalone(c.standAlone);
        app.SetRunswapEnabled(c.runswap);
        AddCommUnit(c.commUnit);
        list.SetFw5Mode(c.fw5);
        list.SetAppModeBit9(c.fw6);
        list.SetMinFwRevision(c.minRevision);
        device.version = c.version;
    }
    HRESULT Run(Transfer transfer, int* accepted) {
        return transfer == Transfer::Upload ? list.CheckFwVersionUpload(accepted)
                                            : list.CheckFwVersionDownload(accepted);
    }
};

TEST_F(FirmwareCheckTest, RulesTable) {
    constexpr auto U = Transfer::Upload;
    constexpr auto D = Transfer::Download;
    // clang-format off
    const std::vector<FwCheckCase> cases = {
        // Upload: the Runswap rule, then the family.
        {"up, stand-alone, Runswap, fw5, 4.2F, OK", U, true, true, true, false, 8105, 0x42F, 0, {IDOK},
         {{"The Comm Units Firmware 04.2F doesn't support Runswap. \n(Runswap has to be switched off)", MB_OKCANCEL},
          {"(Firmwarestand 5.xx) and the detected device (Firmware 04.2F) are not the same/compatible. \n"
           "The upload would be aborted.", MB_OK}},
         0, {"Runswap off"}},
        {"up, stand-alone, Runswap, no fw5, 4.2F, OK", U, true, true, false, false, 8105, 0x42F, 0, {IDOK},
         {{"Firmware 04.2F doesn't support Runswap", MB_OKCANCEL}}, 1, {"Runswap off"}},
        {"up, stand-alone, Runswap, no fw5, 4.2F, Cancel", U, true, true, false, false, 8105, 0x42F, 0, {IDCANCEL},
         {{"Firmware 04.2F doesn't support Runswap", MB_OKCANCEL}}, 0, {}},
        {"up, frame, Runswap, no fw5, 4.2F", U, false, true, false, false, 8105, 0x42F, 0, {},
         {{"Firmware 04.2F doesn't support Runswap", MB_OK}}, 0, {}},
        {"up, frame, Runswap, no fw5, 4.30", U, false, true, false, false, 8105, 0x430, 0, {}, {}, 1, {}},
        {"up, frame, fw5, 5.12", U, false, false, true, false, 8105, 0x512, 0, {}, {}, 1, {}},
        {"up, frame, fw5, 4.A0", U, false, false, true, false, 8105, 0x4A0, 0, {},
         {{"(Firmwarestand 5.xx) and the detected device (Firmware 04.A0)", MB_OK}}, 0, {}},
        {"up, 4.1x, 4.1A", U, false, false, false, false, 8105, 0x41A, 0, {}, {}, 1, {}},
        {"up, 4.1x, 5.00", U, false, false, false, false, 8105, 0x500, 0, {},
         {{"(Firmwarestand 4.1x) and the detected device (Firmware 05.00)", MB_OK}}, 0, {}},
        {"up, Modbus 8107, fw6, 6.50", U, false, false, true, true, 8107, 0x650, 0, {},
         {{"(Firmwarestand 7.xx) and the detected device (Firmware 06.50)", MB_OK}}, 0, {}},
        {"up, Modbus 8111, fw6, 7.05", U, false, false, true, true, 8111, 0x705, 0, {}, {}, 1, {}},
        {"up, fw6, 6.50", U, false, false, true, true, 8105, 0x650, 0, {}, {}, 1, {}},
        {"up, fw6, 9.05", U, false, false, true, true, 8105, 0x905, 0, {}, {}, 1, {}},
        {"up, fw6, 7.50", U, false, false, true, true, 8105, 0x750, 0, {},
         {{"(Firmwarestand 6.xx) and the detected device (Firmware 07.50)", MB_OK}}, 0, {}},
        {"up, only the 12 version bits count", U, false, false, true, true, 8105, 0xF650, 0, {}, {}, 1, {}},

        // Download: the minimum revision of firmware 6.
        {"down, frame, fw6, 6.12, min 10", D, false, false, true, true, 8105, 0x612, 10, {}, {}, 1, {}},
        {"down, frame, fw6, 6.12, min 12", D, false, false, true, true, 8105, 0x612, 12, {}, {}, 1, {}},
        {"down, frame, fw6, 6.12, min 13", D, false, false, true, true, 8105, 0x612, 13, {},
         {{"The firmware revision of the device (6.12) is lower than expected (min. 6.13). \n"
           "See device window of comm unit: ext. function. \nThe download has been canceled.", MB_OK}},
         0, {}},
        {"down, fw6, 9.05 without revision test", D, false, false, true, true, 8105, 0x905, 99, {}, {}, 1, {}},
        {"down, fw6, 7.50", D, false, false, true, true, 8105, 0x750, 0, {},
         {{"(Firmwarestand 6.xx) and the detected device (Firmware 07.50) are not the same/compatible. \n"
           "The download would be aborted.", MB_OK}},
         0, {}},
        {"down, Modbus, fw6, 7.05", D, false, false, true, true, 8107, 0x705, 0, {}, {}, 1, {}},
        {"down, frame, Runswap, fw6, 6.06", D, false, true, true, true, 8105, 0x606, 6, {}, {}, 1, {}},
        // Download: the Runswap rule.
        {"down, stand-alone, Runswap, no fw5, 4.2F, OK", D, true, true, false, false, 8105, 0x42F, 0, {IDOK},
         {{"The Comm Units Firmware 04.2F doesn't support Runswap.\n"
           "Do you like to accept all Runswap-relevant changes", MB_OKCANCEL}},
         1, {"complete", "Runswap off"}},
        {"down, stand-alone, Runswap, no fw5, 4.2F, Cancel", D, true, true, false, false, 8105, 0x42F, 0, {IDCANCEL},
         {{"Do you like to accept all Runswap-relevant changes", MB_OKCANCEL}}, 0, {}},
        {"down, stand-alone, Runswap, fw5, 4.2F, OK", D, true, true, true, false, 8105, 0x42F, 0, {IDOK},
         {{"Do you like to accept all Runswap-relevant changes", MB_OKCANCEL},
          {"(Firmwarestand 5.xx) and the detected device (Firmware 04.2F)", MB_OK}},
         0, {"complete", "Runswap off"}},
        {"down, frame, Runswap, no fw5, 4.2F", D, false, true, false, false, 8105, 0x42F, 0, {},
         {{"The Comm Units Firmware 04.2F doesn't support Runswap. In order to comission this Comm Unit,\n"
           "switch off the Runswap-option", MB_OK}},
         0, {}},
        // Download in a frame: below 4.30 the multi-channel families are refused first.
        {"down, frame, fw5, 4.2F", D, false, false, true, false, 8105, 0x42F, 0, {},
         {{"The Comm Units Firmware 04.2F supports only Multi-Channel (up from FW 5.xx).", MB_OK}}, 0, {}},
        {"down, frame, fw6, 4.2F", D, false, false, true, true, 8105, 0x42F, 0, {},
         {{"The Comm Units Firmware 04.2F doesn't support analog Multi-Channel modules.", MB_OK}}, 0, {}},
        {"down, frame, Modbus, fw6, 4.2F", D, false, false, true, true, 8107, 0x42F, 0, {},
         {{"doesn't support analog Multi-Channel modules", MB_OK}}, 0, {}},
        {"down, stand-alone, fw5, 4.2F", D, true, false, true, false, 8105, 0x42F, 0, {},
         {{"(Firmwarestand 5.xx) and the detected device (Firmware 04.2F)", MB_OK}}, 0, {}},
        {"down, frame, 4.1x, 4.1A", D, false, false, false, false, 8105, 0x41A, 0, {}, {}, 1, {}},
        {"down, frame, 4.1x, 6.00", D, false, false, false, false, 8105, 0x600, 0, {},
         {{"(Firmwarestand 4.1x) and the detected device (Firmware 06.00)", MB_OK}}, 0, {}},
    };
    // clang-format on
    for (const FwCheckCase& c : cases) {
        SCOPED_TRACE(c.name);
        // List, boxes and host calls are shared by all cases. Without these resets the previous
        // comm unit, messages and calls would count in the next case.
        list.DeleteAll();
        boxes.ClearRequests();
        host.calls.clear();
        Build(c);
        // The boxes that ask get the case's answers; the others are confirmed.
        size_t asked = 0;
        // Answers are queued before the check runs, one for each expected box. In the first case
        // the asking box takes IDOK from the case, and the box with just OK gets the fixed IDOK.
        for (const Box& box : c.boxes)
            boxes.Answer(box.buttons == MB_OKCANCEL && asked < c.answers.size() ? c.answers[asked++] : IDOK);

        // Neither 0 nor 1, so the check must have written the flag itself.
        int accepted = -1;
        // A refusal is no error: the call succeeds and the flag alone says whether the transfer
        // may go on.
        EXPECT_EQ(Run(c.transfer, &accepted), S_OK);
        EXPECT_EQ(accepted, c.accepted);
        EXPECT_EQ(host.calls, c.hostCalls);
        // Has to stop the test on a mismatch, since the loop below uses the expected count to
        // index the requests.
        ASSERT_EQ(boxes.Count(), c.boxes.size());
        for (size_t i = 0; i < c.boxes.size(); ++i) {
            const plat::MessageBoxRequest& box = boxes.Requests()[i];
            EXPECT_NE(box.text.Str().find(c.boxes[i].contains), std::string::npos) << box.text.Str();
            // The whole type is compared, so a button set or icon that differs fails even if the
            // text is right.
            EXPECT_EQ(box.type, c.boxes[i].buttons | MB_ICONERROR);
            EXPECT_EQ(box.caption.value_or(CString()).Str(), "! Attention !");
            EXPECT_EQ(box.owner, nullptr);
        }
        EXPECT_EQ(device.stationRead, &list);
    }
}

TEST_F(FirmwareCheckTest, MessagesAreTraced) {
    // 6.12 against a minimum of 13, in a frame and without Runswap, gives exactly one box, so one
    // trace line is expected. The empty fields are expectations that Build does not read.
    Build({"", Transfer::Download, false, false, true, true, 8105, 0x612, 13, {}, {}, 0, {}});
    modultest::TraceLines traces;
    boxes.Answer(IDOK);
    int accepted = -1;
    ASSERT_EQ(list.CheckFwVersionDownload(&accepted), S_OK);
    ASSERT_EQ(boxes.Count(), 1u);
    ASSERT_EQ(traces.lines.size(), 1u);
    EXPECT_EQ(traces.lines[0].first, 7u);
    // The trace carries the complete text of the box behind the method's name, so a change to the
    // message shows up in both.
    EXPECT_EQ(traces.lines[0].second, "CModulList::CheckFwVersionDownload   " + boxes.Last().text.Str() + "\r\n");
}

TEST_F(FirmwareCheckTest, AFailedVersionReadEndsTheCheckAtOnce) {
    // With these settings a successful read of 4.2F would bring up boxes and host calls, so their
    // absence below shows that the check stopped at the read.
    Build({"", Transfer::Upload, true, true, true, false, 8105, 0x42F, 0, {}, {}, 0, {}});
    device.result = FDT_E_COMM_TIMEOUT;
    for (Transfer transfer : {Transfer::Upload, Transfer::Download}) {
        int accepted = 7;
        // The provider's error comes back unchanged, and the flag keeps the 7 it had before;
        // callers must look at the result first.
        EXPECT_EQ(Run(transfer, &accepted), FDT_E_COMM_TIMEOUT);
        EXPECT_EQ(accepted, 7);
    }
    EXPECT_EQ(boxes.Count(), 0u);
    EXPECT_TRUE(host.calls.empty());
    EXPECT_TRUE(app.IsRunswapEnabled());
}

TEST_F(FirmwareCheckTest, WithoutAProviderOrAResultPointerNothingIsChecked) {
    Build({"", Transfer::Upload, true, false, true, false, 8105, 0x512, 0, {}, {}, 0, {}});
    int accepted = 7;
    // The pointer is tested before the device is asked, which the count of 0 reads confirms.
    EXPECT_EQ(list.CheckFwVersionUpload(nullptr), E_POINTER);
    EXPECT_EQ(list.CheckFwVersionDownload(nullptr), E_POINTER);
    EXPECT_EQ(device.reads, 0);
    {
        // Replaces the fixture's provider with none for this block only.
        plat::ScopedInstall<CModulList::IFwVersionProvider> none(model::g_fwVersionProvider, nullptr);
        EXPECT_EQ(list.CheckFwVersionUpload(&accepted), E_NOTIMPL);
        EXPECT_EQ(list.CheckFwVersionDownload(&accepted), E_NOTIMPL);
    }
    // Neither error path may write the flag, so the value from the start is still there.
    EXPECT_EQ(accepted, 7);
}

// Accepting the Runswap changes before a download: when they cannot be completed, the download
// must not go on and the Runswap option stays.
TEST_F(FirmwareCheckTest, ADownloadIsRefusedWhenTheRunswapChangesCannotBeCompleted) {
    Build({"", Transfer::Download, true, true, false, false, 8105, 0x42F, 0, {}, {}, 0, {}});
    // The user agrees, but completing the changes fails.
    host.completeResult = FDT_E_DATA_PROTECTED;
    boxes.Answer(IDOK);
    int accepted = -1;
    // The failed completion is not passed on as an error; it shows only in the flag being 0.
    EXPECT_EQ(list.CheckFwVersionDownload(&accepted), S_OK);
    EXPECT_EQ(accepted, 0);
    // The same answer with a successful completion gives "complete" and then "Runswap off"; here
    // the second call must not follow.
    EXPECT_EQ(host.calls, std::vector<std::string>{"complete"});
    EXPECT_TRUE(app.IsRunswapEnabled());
}

// The argument matters for the lowest family: FALSE gives "4.1x", TRUE an empty text. From major
// number 5 on the text follows that number.
TEST_F(FirmwareCheckTest, FamilyTexts) {
    AddCommUnit(8105);
    EXPECT_EQ(list.GetFwFamilyText(FALSE).Str(), "4.1x");
    EXPECT_EQ(list.GetFwFamilyText(TRUE).Str(), "");
    list.SetFwMajor(5);
    EXPECT_EQ(list.GetFwFamilyText(TRUE).Str(), "5.xx");
    list.SetFwMajor(6);
    EXPECT_EQ(list.GetFwFamilyText(FALSE).Str(), "6.xx");
    // Only the comm unit's type changes here, and 8111 alone turns the text into "7.xx" with no
    // new major number set.
    list.DeleteAll();
    AddCommUnit(8111);
    EXPECT_EQ(list.GetFwFamilyText(FALSE).Str(), "7.xx");
}

// Without an installed host the station completes its own marks before the download.
class FirmwareDefaultHostTest : public ListTest {
protected:
    // Only the version is faked; no host recorder is installed, so the marks are completed by the
    // station itself.
    FakeFwVersion device;
};

TEST_F(FirmwareDefaultHostTest, TheStationCommitsItsOwnMarks) {
    app.SetRunswapEnabled(TRUE);
    AddCommUnit(8105)->SetRunswapStatus(0);
    CStandInModul& gone = AddModul(3);
    // Completing this mark removes the module, while the mark 0x0100 on slot 4 is merely cleared
    // and its module stays. That is why slots 0 and 4 remain and no marks are left.
    gone.SetRunswapStatus(0x0001);
    AddModul(4).SetRunswapStatus(0x0100);
    // Below 4.30, so with Runswap on the check asks whether to accept the changes, and the queued
    // IDOK sets off their completion.
    device.version = 0x42F;
    boxes.Answer(IDOK);
    int accepted = -1;
    EXPECT_EQ(list.CheckFwVersionDownload(&accepted), S_OK);
    EXPECT_EQ(accepted, 1);
    EXPECT_EQ(Slots(), (std::vector<int>{0, 4}));
    EXPECT_FALSE(list.HasRunswapMarks());
}

}  // namespace
}  // namespace listtest
