#pragma once
// The timed message (IDD 169): a one-line message under a caption, both from the string table
// (or the text given). Modal (DoModal) it plays the question sound and closes itself with IDOK
// once its wait has passed on the program's clock, without any user action; meanwhile it keeps
// its window painted but handles no messages. Modeless (Create) it stays until its owner
// destroys it; it has no close button.
//
// Uses: the calibration prompts (5000 ms, caption 62195), the wait message of the parameter
// reconciliation (modeless, caption 62193, text 62580).

#include "dialogKit/DlgGuard.h"
#include "platform/ui/Dialog.h"

namespace app {

constexpr UINT IDD_TIMED_MESSAGE = 169;
constexpr int IDC_TIMED_TEXT = 1828;
// Posted to itself by the modal form once it shows: the wait starts.
constexpr UINT WM_TIMED_MESSAGE_WAIT = WM_USER + 2;

constexpr UINT IDS_CAPTION_CALIBRATION = 62195;  // "Calibration"
constexpr UINT IDS_CALIBRATE_60MV = 62505;
constexpr UINT IDS_CALIBRATE_120MV = 62506;
constexpr UINT IDS_COMM_UNITS_SYNCHRONIZING = 62580;

}  // namespace app

class CTimedMessageDlg : public CDialog, public CDlgGuard {
public:
    // The text is `text`, or the string textId when `text` is empty; the caption the string
    // captionId. The modal form waits waitMs milliseconds; the modeless form ignores it.
    CTimedMessageDlg(CWnd* pParent, int waitMs, UINT textId, UINT captionId, const CString& text = CString());

    // The modal form: answers IDOK after the wait.
    INT_PTR DoModal() override;
    // The modeless form: makes and shows the window over the parent given at construction.
    BOOL Create();
    using CDialog::Create;

    CString GetText() const { return m_strText; }
    BOOL IsAutoClose() const { return m_bAutoClose; }

protected:
    BOOL OnInitDialog() override;
    afx_msg LRESULT OnWait(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()

private:
    UINT m_nCaptionId;
    UINT m_nTextId;
    CString m_strText;
    int m_nWaitMs;
    BOOL m_bAutoClose = FALSE;
    CWnd* m_pOwner;
};
