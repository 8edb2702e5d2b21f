/*
 * Shows a short message in a small dialog that either closes itself after a wait or stays up until
 * its owner destroys it. DoModal and Create set m_bAutoClose before handing over to CDialog,
 * because OnInitDialog runs inside those calls and reads it. When it is set, OnInitDialog posts
 * the wait message, and OnWait later sleeps in steps and ends the dialog with IDOK.
 */
#include "dialogKit/TimedMsgDlg.h"

#include <algorithm>

#include "platform/base/Clock.h"
#include "platform/ui/MessageLoop.h"

namespace {

const plat::DialogTemplate kTimedMessageTemplate = {
    app::IDD_TIMED_MESSAGE,
    "",
    {0, 0, 186, 78},
    "MS Sans Serif",
    8,
    WS_VISIBLE,
    {
        {plat::Ctl::Static, app::IDC_TIMED_TEXT, "", {7, 20, 172, 38}, SS_CENTER | SS_NOPREFIX},
    }};

const plat::DialogTemplateRegistration kRegisterTimedMessage(kTimedMessageTemplate);

// The steps of the wait, so that the window is repainted meanwhile.
constexpr DWORD kPaintStepMs = 50;

}  // namespace

BEGIN_MESSAGE_MAP(CTimedMessageDlg, CDialog)
ON_MESSAGE(app::WM_TIMED_MESSAGE_WAIT, OnWait)
END_MESSAGE_MAP()

CTimedMessageDlg::CTimedMessageDlg(CWnd* pParent, int waitMs, UINT textId, UINT captionId, const CString& text)
    : CDialog(app::IDD_TIMED_MESSAGE, pParent),
      m_nCaptionId(captionId),
      m_nTextId(textId),
      m_strText(text),
      m_nWaitMs(waitMs),
      m_pOwner(pParent) {}

INT_PTR CTimedMessageDlg::DoModal() {
    // A modal timed message always closes itself, with or without a parent.
    m_bAutoClose = TRUE;
    return CDialog::DoModal();
}

BOOL CTimedMessageDlg::Create() {
    m_bAutoClose = FALSE;
    return CDialog::Create(app::IDD_TIMED_MESSAGE, m_pOwner);
}

BOOL CTimedMessageDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    CenterDialog(this);
    CString caption;
    caption.LoadString(m_nCaptionId);
    SetWindowText(caption);
    if (m_strText.IsEmpty()) {
        m_strText.LoadString(m_nTextId);
    }
    SetDlgItemText(app::IDC_TIMED_TEXT, m_strText);
    Invalidate();
    if (m_bAutoClose) {
        MessageBeep(MB_ICONQUESTION);
        // Posted, not called, so that OnInitDialog returns before the wait begins.
        PostMessage(app::WM_TIMED_MESSAGE_WAIT);
    }
    return TRUE;
}

LRESULT CTimedMessageDlg::OnWait(WPARAM, LPARAM) {
    const DWORD wait = DWORD(std::max(m_nWaitMs, 0));
    const DWORD start = GetTickCount();
    // Unsigned subtraction keeps elapsed right when the tick count wraps to 0. A wait of 120 ms
    // sleeps about 50, 50 and 20; a negative m_nWaitMs became 0 and closes at once.
    for (DWORD elapsed = 0; elapsed < wait; elapsed = GetTickCount() - start) {
        Sleep(std::min(kPaintStepMs, wait - elapsed));
        // Paints what is due; posted messages and input stay queued.
        MSG msg;
        PeekMessage(&msg, nullptr, WM_PAINT, WM_PAINT, PM_NOREMOVE);
    }
    EndDialog(IDOK);
    return 0;
}
