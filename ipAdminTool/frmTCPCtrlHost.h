#pragma once
// IpAdminTool's window: the form frmTCPCtrlHost hosts the IP assignment control, binds it with
// the invoke id "StandAlone", answers the host interfaces (through its host object), supplies
// the language and offers the German/English menu mnu_Lang.

#include <string>

#include "ipAssign/HostDefaults.h"
#include "platform/com/Object.h"
#include "platform/ui/Frame.h"
#include "platform/ui/Menu.h"

namespace ipadmintool {

constexpr UINT ID_MNU_GERMAN = 40001;
constexpr UINT ID_MNU_ENGLISH = 40002;

class frmTCPCtrlHost;

// The form's host part: every host interface the control asks for, answered for the form.
class HostObject final
    : public plat::com::ComObject<HostObject, ipassign::IdleDtm, IMirexObjProvider, IMirexActiveXRegister,
                                  IMirexActiveXEvents, IMirexEnvironment, ipassign::IdleStdModul> {
public:
    HostObject() { ++s_live; }
    ~HostObject() override { --s_live; }
    // Host objects alive in the process: none once a form and its control have let go.
    static int LiveCount() { return s_live; }

    frmTCPCtrlHost* m_form = nullptr;  // cleared when the form goes

    HRESULT raw_GetModul(BSTR InvokeUuid, IUnknown** pRetVal) override;
    HRESULT raw_GetContainer(BSTR InvokeUuid, IUnknown** pRetVal) override;
    HRESULT raw_GetMirexComm(BSTR InvokeUuid, IUnknown** pRetVal) override;
    HRESULT raw_RegisterActiveX(BSTR InvokeUuid, IMirexDtmEvents* ppDtmEvents) override;
    HRESULT raw_OnActiveXOk(BSTR, VARIANT_BOOL, VARIANT_BOOL* r) override { return False(r); }
    HRESULT raw_OnActiveXCancel(BSTR InvokeUuid, VARIANT_BOOL bFromCtrl, VARIANT_BOOL* pRetVal) override;
    HRESULT raw_OnActiveXApply(BSTR, VARIANT_BOOL, VARIANT_BOOL* r) override { return False(r); }
    HRESULT raw_OnExtPrepareToRelease(BSTR, VARIANT_BOOL, VARIANT_BOOL* r) override { return False(r); }
    HRESULT raw_OnReadyToClose(BSTR, VARIANT_BOOL, VARIANT_BOOL* r) override { return False(r); }
    HRESULT get_Language(LONG* pRetVal) override;
    HRESULT put_Language(LONG value) override;
    HRESULT get_ApplicationMode(LONG* pRetVal) override { return ipassign::idle::Zero(pRetVal); }
    HRESULT put_ApplicationMode(LONG) override { return S_OK; }
    using ipassign::IdleDtm::raw_PrepareToRelease;

private:
    static inline int s_live = 0;
};

class frmTCPCtrlHost : public CFrameWnd {
public:
    frmTCPCtrlHost();  // m_lLanguage 1031
    ~frmTCPCtrlHost() override;

    // Makes the window with its menu and the control, and binds the control (Init with
    // "StandAlone", an empty function call and the host object).
    BOOL Load();

    void SetLanguage(LONG n);  // 7 or 1031: German; any other: English
    void mnu_German_Click();
    void mnu_English_Click();
    void NotifyLanguageChanged();

    // The host's answers.
    void OnActiveXCancel();
    void RegisterActiveX(IMirexDtmEvents* sink);

    LONG m_lLanguage = 1031;
    IDtmActiveXControlPtr m_objCtrl;
    IMirexDtmEventsPtr m_objDtmEvents;

    // The menu captions now: mnu_Lang, mnu_German, mnu_English.
    std::string MenuCaption(int item) const;

protected:
    afx_msg void OnClose();
    afx_msg void OnDestroy();
    afx_msg void OnGerman() { mnu_German_Click(); }
    afx_msg void OnEnglish() { mnu_English_Click(); }
    DECLARE_MESSAGE_MAP()

private:
    void SetMenuCaptions(const char* lang, const char* german, const char* english);
    // Lets the control release the host's objects, once (Close button, host event 7, close box).
    void ReleaseControl();

    HostObject* m_hostObject = nullptr;
    IMirexObjProviderPtr m_host;  // holds the host object
    CMenu m_menuBar;
    CWnd m_pane;  // the client area below the menu, the control's parent
    bool m_bReleased = false;
};

}  // namespace ipadmintool
