/*
 * Shows a frame window with a language menu and hosts the IP assignment control in a pane below
 * it. Load builds the window, creates the control and hands it a host object, through which the
 * control reaches the form. A sink registered that way is kept and told of each language change
 * made by menu or SetLanguage. Closing first has the control prepare its release, then drops the
 * reference to it when the window is destroyed.
 */
#include "ipAdminTool/frmTCPCtrlHost.h"

#include <algorithm>

#include "ipAssign/IpAssignControl.h"
#include "platform/com/OleAuto.h"

namespace ipadmintool {
namespace {

// The form: 6915 x 7200 twips (15 a pixel); the control at 15, 30 of its client area. The form
// grows to hold the control when the control needs more room for its texts.
constexpr int kTwipsPerPixel = 15;
constexpr int kFormWidth = 6915 / kTwipsPerPixel;
// 461 by 480 pixels; the control's offset comes to 1, 2.
constexpr int kFormHeight = 7200 / kTwipsPerPixel;
constexpr int kControlX = 15 / kTwipsPerPixel;
constexpr int kControlY = 30 / kTwipsPerPixel;

}  // namespace

// ---- host object --------------------------------------------------------------------------

HRESULT HostObject::raw_GetModul(BSTR, IUnknown** pRetVal) {
    if (!pRetVal) return E_POINTER;
    // QueryInterface adds a reference, which the caller must release.
    return QueryInterface(IMirexStdModul::iid, reinterpret_cast<void**>(pRetVal));
}

HRESULT HostObject::raw_GetContainer(BSTR, IUnknown** pRetVal) { return ipassign::idle::Zero(pRetVal); }
HRESULT HostObject::raw_GetMirexComm(BSTR, IUnknown** pRetVal) { return ipassign::idle::Zero(pRetVal); }

HRESULT HostObject::raw_RegisterActiveX(BSTR, IMirexDtmEvents* ppDtmEvents) {
    // The control may hold this object longer than the form lives; with m_form cleared, the call
    // does nothing and still succeeds.
    if (m_form) m_form->RegisterActiveX(ppDtmEvents);
    return S_OK;
}

HRESULT HostObject::raw_OnActiveXCancel(BSTR, VARIANT_BOOL, VARIANT_BOOL* pRetVal) {
    if (m_form) m_form->OnActiveXCancel();
    return False(pRetVal);
}

HRESULT HostObject::get_Language(LONG* pRetVal) {
    if (!pRetVal) return E_POINTER;
    *pRetVal = m_form ? m_form->m_lLanguage : 1031;
    return S_OK;
}

HRESULT HostObject::put_Language(LONG value) {
    // Stores the number alone: the menu captions stay and no event is raised, unlike SetLanguage.
    if (m_form) m_form->m_lLanguage = value;
    return S_OK;
}

// ---- form ---------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(frmTCPCtrlHost, CFrameWnd)
ON_WM_CLOSE()
ON_WM_DESTROY()
ON_COMMAND(ID_MNU_GERMAN, OnGerman)
ON_COMMAND(ID_MNU_ENGLISH, OnEnglish)
END_MESSAGE_MAP()

frmTCPCtrlHost::frmTCPCtrlHost() {
    m_hostObject = new HostObject;
    m_hostObject->m_form = this;
    // This counted reference keeps the object alive, so the plain pointer m_hostObject stays
    // usable as long as the form exists.
    m_host = static_cast<IMirexObjProvider*>(m_hostObject);
}

// Members are destroyed after this body, so m_host still holds the object while its back pointer
// is cleared.
frmTCPCtrlHost::~frmTCPCtrlHost() { m_hostObject->m_form = nullptr; }

BOOL frmTCPCtrlHost::Load() {
    // A fixed single border without minimize and maximize buttons.
    const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU;
    if (!Create(nullptr, "Qel/Zun TCP administration", style)) return FALSE;
    CMenu lang;
    lang.CreatePopupMenu();
    lang.AppendMenu(MF_STRING, ID_MNU_GERMAN, "Deutsch");
    lang.AppendMenu(MF_STRING, ID_MNU_ENGLISH, "Englisch");
    m_menuBar.CreateMenu();
    // Detach gives the popup to the menu bar; otherwise the local CMenu would destroy it on
    // return.
    m_menuBar.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(lang.Detach()), "Sprache");
    SetMenu(&m_menuBar);
    // The client area below the menu is the pane that holds the control.
    if (!m_pane.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), this, AFX_IDW_PANE_FIRST))
        return FALSE;
    SIZE control{0, 0};
    const HRESULT made = IpAssignCreateControl(m_pane.m_hWnd, kControlX, kControlY, &control, &m_objCtrl);
    // A control 500 wide gives a client width of 502, one 300 wide the minimum of 461. The minimum
    // height applies to the whole window, after the frame is added.
    CRect client(0, 0, std::max(kFormWidth, control.cx + 2 * kControlX), kControlY + control.cy);
    CalcWindowRect(&client);
    SetWindowPos(nullptr, 0, 0, client.Width(), std::max(kFormHeight, int(client.Height())),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    if (FAILED(made)) return TRUE;  // shown unbound
    BSTR invokeId = SysAllocString(u"StandAlone");
    BSTR call = SysAllocString(u"");
    VARIANT_BOOL ignored = VARIANT_FALSE;
    IDtm* dtm = static_cast<ipassign::IdleDtm*>(m_hostObject);
    m_objCtrl->raw_Init(invokeId, call, dtm, &ignored);
    SysFreeString(invokeId);
    SysFreeString(call);
    return TRUE;
}

void frmTCPCtrlHost::RegisterActiveX(IMirexDtmEvents* sink) {
    if (sink) m_objDtmEvents = sink;
}

void frmTCPCtrlHost::SetLanguage(LONG n) {
    // 1031 is 1024 + 7, German with its country part; 9 or 1033 takes the other branch and is
    // stored as 1033.
    if (n == 7 || n == 1031) {
        mnu_German_Click();
    } else {
        mnu_English_Click();
    }
}

void frmTCPCtrlHost::SetMenuCaptions(const char* lang, const char* german, const char* english) {
    CMenu* popup = m_menuBar.GetSubMenu(0);
    if (!popup) return;
    popup->ModifyMenu(0, MF_BYPOSITION | MF_STRING, ID_MNU_GERMAN, german);
    popup->ModifyMenu(1, MF_BYPOSITION | MF_STRING, ID_MNU_ENGLISH, english);
    m_menuBar.ModifyMenu(0, MF_BYPOSITION | MF_POPUP, reinterpret_cast<UINT_PTR>(popup->m_hMenu), lang);
    if (m_hWnd) DrawMenuBar();
}

void frmTCPCtrlHost::mnu_German_Click() {
    // Set before the event goes out, so a sink asking get_Language while handling it reads the new
    // value.
    m_lLanguage = 1031;
    SetMenuCaptions("Sprache", "Deutsch", "Englisch");
    NotifyLanguageChanged();
}

void frmTCPCtrlHost::mnu_English_Click() {
    m_lLanguage = 1033;
    SetMenuCaptions("Language", "German", "English");
    NotifyLanguageChanged();
}

void frmTCPCtrlHost::NotifyLanguageChanged() {
    if (!m_objDtmEvents) return;
    BSTR empty = SysAllocString(u"");
    VARIANT_BOOL ignored = VARIANT_FALSE;
    m_objDtmEvents->raw_OnDtmEvent(39, empty, &ignored);
    SysFreeString(empty);
}

std::string frmTCPCtrlHost::MenuCaption(int item) const {
    CString text;
    if (item == 0) {
        m_menuBar.GetMenuString(0, text, MF_BYPOSITION);
    } else if (CMenu* popup = m_menuBar.GetSubMenu(0)) {
        // Items 1 and 2 are popup positions 0 and 1; without a popup the text stays empty.
        popup->GetMenuString(UINT(item - 1), text, MF_BYPOSITION);
    }
    return text.Str();
}

void frmTCPCtrlHost::ReleaseControl() {
    if (m_bReleased) return;
    // Set before calling the control, so a call back into OnActiveXCancel meanwhile does not
    // release it twice.
    m_bReleased = true;
    m_objDtmEvents = nullptr;
    if (m_objCtrl) {
        VARIANT_BOOL ignored = VARIANT_FALSE;
        m_objCtrl->raw_PrepareToRelease(&ignored);
    }
}

void frmTCPCtrlHost::OnActiveXCancel() {
    ReleaseControl();
    // Posted, not sent: the control's call can return before the window is closed. OnClose then
    // finds the release already done.
    PostMessage(WM_CLOSE, 1, 1);
}

void frmTCPCtrlHost::OnClose() {
    // The close box releases the control as its Close button does (once), so no reference
    // cycle between form and control remains.
    ReleaseControl();
    CFrameWnd::OnClose();
}

void frmTCPCtrlHost::OnDestroy() {
    m_objCtrl = nullptr;
    CFrameWnd::OnDestroy();
}

}  // namespace ipadmintool
