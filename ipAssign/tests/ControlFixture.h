/*
 * Gives each test a new control on a plain host window, with a fake host and a trace recorder to
 * check it against. SetUp creates the control but does not initialise it, so a test calls
 * InitWithHost before it expects any talk with the host. From then on the control's calls land as
 * strings in the host's list, while the helpers send events or a release through its COM
 * interfaces and read captions, enabled states and the status pane back from its window.
 */
#pragma once
// The control on a host window with a fake host that records the calls the control makes and
// answers the language it is given; a recording trace component is registered.

#include <memory>
#include <string>
#include <vector>

#include "ipAssign/HostDefaults.h"
#include "ipAssign/QelZunIPAdmin.h"
#include "ipAssign/tests/IpAssignFixture.h"

namespace ipassign::testing {

// The host: records the calls the control makes, answers the language it is given.
class FakeHost final : public plat::com::ComObject<FakeHost, IdleDtm, IMirexObjProvider, IMirexActiveXRegister,
                                                    IMirexActiveXEvents, IMirexEnvironment> {
public:
    std::vector<std::string> calls;
    LONG language = 1031;
    // A counted reference back to the control: while it is set, clearing the fixture's control_
    // does not end the control.
    IMirexDtmEventsPtr sink;

    HRESULT raw_GetModul(BSTR id, IUnknown** r) override {
        calls.push_back("GetModul " + Str(id));
        // The fake is its own module: the caller gets this same object, with a reference it must
        // release.
        return QueryInterface(IUnknown::iid, reinterpret_cast<void**>(r));
    }
    HRESULT raw_GetContainer(BSTR id, IUnknown** r) override {
        calls.push_back("GetContainer " + Str(id));
        *r = nullptr;
        return S_OK;
    }
    HRESULT raw_GetMirexComm(BSTR, IUnknown** r) override {
        *r = nullptr;
        return S_OK;
    }
    HRESULT raw_RegisterActiveX(BSTR id, IMirexDtmEvents* events) override {
        // The suffix tells a real registration from one with a null pointer, which also empties
        // sink: "RegisterActiveX StandAlone sink" against "RegisterActiveX StandAlone none".
        calls.push_back("RegisterActiveX " + Str(id) + (events ? " sink" : " none"));
        sink = events;
        return S_OK;
    }
    HRESULT raw_OnActiveXOk(BSTR id, VARIANT_BOOL f, VARIANT_BOOL* r) override { return Note("OnActiveXOk", id, f, r); }
    HRESULT raw_OnActiveXCancel(BSTR id, VARIANT_BOOL f, VARIANT_BOOL* r) override {
        return Note("OnActiveXCancel", id, f, r);
    }
    HRESULT raw_OnActiveXApply(BSTR id, VARIANT_BOOL f, VARIANT_BOOL* r) override {
        return Note("OnActiveXApply", id, f, r);
    }
    HRESULT raw_OnExtPrepareToRelease(BSTR id, VARIANT_BOOL f, VARIANT_BOOL* r) override {
        return Note("OnExtPrepareToRelease", id, f, r);
    }
    HRESULT raw_OnReadyToClose(BSTR id, VARIANT_BOOL f, VARIANT_BOOL* r) override {
        return Note("OnReadyToClose", id, f, r);
    }
    HRESULT get_Language(LONG* r) override {
        *r = language;
        return S_OK;
    }
    HRESULT put_Language(LONG v) override {
        language = v;
        return S_OK;
    }
    HRESULT get_ApplicationMode(LONG* r) override {
        *r = 0;
        return S_OK;
    }
    HRESULT put_ApplicationMode(LONG) override { return S_OK; }

private:
    static std::string Str(BSTR s) { return s ? plat::com::Utf8FromBstr(s) : ""; }
    // Shared by the five notifications: logs name, id and flag, as in "OnActiveXCancel StandAlone
    // True", and answers False with S_OK.
    HRESULT Note(const char* what, BSTR id, VARIANT_BOOL fromCtrl, VARIANT_BOOL* r) {
        calls.push_back(std::string(what) + " " + Str(id) + (fromCtrl ? " True" : " False"));
        *r = VARIANT_FALSE;
        return S_OK;
    }
};

// A host object that answers none of the host interfaces.
class BareDtm final : public plat::com::ComObject<BareDtm, IdleDtm> {};

const plat::DialogTemplate kHostWindow = {0, "Host", {0, 0, 320, 330}, "MS Sans Serif", 8, 0, {}};

class ControlTest : public IpAssignTest {
protected:
    // Runs before the control is made (and makes its scanner).
    virtual void BeforeControl() {}
    // The servers are registered before the control is made, because it creates its scanner then.
    // BeforeControl runs in between, with the window already there, so a derived fixture can put
    // its own scanner in place.
    void SetUp() override {
        IpAssignTest::SetUp();
        RegisterServer("QZ_SCANTEXTS");
        RegisterServer("QZ_NETSCAN");
        recorder_ = new RecordingDump;
        keepRecorder_ = recorder_;
        dumpRegistration_ = std::make_unique<DumpRegistration>(recorder_);
        ASSERT_TRUE(window_.CreateIndirect(kHostWindow));
        BeforeControl();
        ASSERT_EQ(CreateQelZunIPAdmin(&window_, 1, 2, &control_), S_OK);
        host_ = new FakeHost;
        keepHost_ = static_cast<IMirexObjProvider*>(host_);
    }
    void TearDown() override {
        // The sink goes first, or it would still hold the control after the next line.
        host_->sink = nullptr;
        control_ = nullptr;
        keepHost_ = nullptr;
        window_.DestroyWindow();
        // Revoked before the base class frees unused libraries, and while its private registry
        // still stands.
        dumpRegistration_.reset();
        IpAssignTest::TearDown();
    }

    QelZunIPAdmin& Ctl() { return *static_cast<QelZunIPAdmin*>(control_.GetInterfacePtr()); }
    IMirexDtmEventsPtr Events() { return IMirexDtmEventsPtr(control_.GetInterfacePtr()); }

    // A refused Init still returns S_OK and puts the refusal in the out value. ok starts as False,
    // so an answer never written counts as a refusal too.
    bool Init(IDtm* dtm, const char16_t* id = u"StandAlone") {
        BSTR invokeId = SysAllocString(id);
        BSTR call = SysAllocString(u"");
        VARIANT_BOOL ok = VARIANT_FALSE;
        EXPECT_EQ(control_->raw_Init(invokeId, call, dtm, &ok), S_OK);
        SysFreeString(invokeId);
        SysFreeString(call);
        return ok == VARIANT_TRUE;
    }
    bool InitWithHost() { return Init(static_cast<IdleDtm*>(host_)); }
    bool Event(LONG n, const char16_t* id) {
        BSTR uuid = SysAllocString(id);
        VARIANT_BOOL answer = VARIANT_FALSE;
        EXPECT_EQ(Events()->raw_OnDtmEvent(n, uuid, &answer), S_OK);
        SysFreeString(uuid);
        return answer == VARIANT_TRUE;
    }
    bool PrepareToRelease() {
        VARIANT_BOOL ok = VARIANT_FALSE;
        EXPECT_EQ(control_->raw_PrepareToRelease(&ok), S_OK);
        return ok == VARIANT_TRUE;
    }
    std::string Caption(int id) {
        CString text;
        Ctl().GetDlgItem(id)->GetWindowText(text);
        return text.Str();
    }
    bool Enabled(int id) { return Ctl().GetDlgItem(id)->IsWindowEnabled(); }
    std::string Status() { return Ctl().StatusBar().GetPaneText(0).Str(); }

    CDialog window_{kHostWindow};
    IDtmActiveXControlPtr control_;
    FakeHost* host_ = nullptr;
    IMirexObjProviderPtr keepHost_;
    RecordingDump* recorder_ = nullptr;
    IMirexDumpPtr keepRecorder_;
    std::unique_ptr<DumpRegistration> dumpRegistration_;
};

}  // namespace ipassign::testing
