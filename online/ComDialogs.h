#pragma once
// The small communication dialogs of the service bus; their logic is in comm/CommDialogLogic.h.
//
//   CComPortDlg (IDD 144) "COM-Port Configuration": the PC's serial port of the service bus;
//     OK writes the port and the settings text into the COM parameter block. Baud rate and
//     parity are shown, not edited.
//   CModbusParamDlg (IDD 175) "ModBus Parameters FBC ": the baud rate and parity a Modbus comm
//     unit uses on its field bus, in its parameter record; "Return" stores them.
//   CTransferProgressDlg (IDD 146): the progress of a long service-bus run with its Cancel
//     button. The station search, the loading of all modules and the clean-up show it while a
//     main-window timer does the work and sets the percentage; in per-module mode the dialog
//     drives the run itself: every 300 ms it sends the owner WM_USER+15 (0, module) for the
//     next module of the station. Cancel ends a plain dialog at once and a per-module run after
//     the module being sent.

#include "dialogKit/DlgGuard.h"
#include "comm/ComParam.h"
#include "comm/CommDialogLogic.h"
#include "platform/ui/Dialog.h"

class CBkParameter;
class CModulList;

namespace app {

constexpr UINT IDD_COM_PORT = 144;
constexpr int IDC_COM_PARITY = 1307;
constexpr int IDC_COM_BAUD = 1308;
constexpr int IDC_COM_PORT_LIST = 1069;

constexpr UINT IDD_MODBUS_PARAM = 175;
constexpr int IDC_MODBUS_BAUD = 1729;
constexpr int IDC_MODBUS_PARITY_NONE = 1111;
constexpr int IDC_MODBUS_PARITY_EVEN = 1112;
constexpr int IDC_MODBUS_PARITY_ODD = 1113;

constexpr UINT IDD_TRANSFER_PROGRESS = 146;
constexpr int IDC_PROGRESS_TEXT = 1219;
constexpr int IDC_PROGRESS_PERCENT = 1221;
constexpr int IDC_PROGRESS_BAR = 1222;
constexpr int IDC_PROGRESS_CANCEL = 1555;
// The dialog's timer and its message to itself in per-module mode.
constexpr UINT_PTR kProgressTimer = 20;
constexpr UINT kProgressTimerMs = 300;
constexpr UINT WM_PROGRESS_NEXT_MODUL = WM_USER + 2;
// Sent to the owner for each module in per-module mode (wParam 0, lParam the module).
constexpr UINT WM_MAIN_DOWNLOAD_MODUL = WM_USER + 15;
// The bar's colours.
constexpr COLORREF kProgressFilled = RGB(255, 255, 0);
constexpr COLORREF kProgressEmpty = RGB(255, 255, 255);

}  // namespace app

class CComPortDlg : public CDialog, public CDlgGuard {
public:
    CComPortDlg(CComParamBlock* pBlock, CWnd* pParent = nullptr);

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    CComParamBlock* m_pBlock;
};

class CModbusParamDlg : public CDialog, public CDlgGuard {
public:
    // The title is the dialog's own followed by the suffix (for example " 1").
    CModbusParamDlg(CWnd* pParent, CBkParameter* pRecord, const CString& titleSuffix);

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    CBkParameter* m_pRecord;
    CString m_strSuffix;
};

class CTransferProgressDlg : public CDialog, public CDlgGuard {
public:
    // owner: the window that downloads the modules in per-module mode (nullptr otherwise);
    // textId: the message shown; station: whose modules are sent in per-module mode.
    CTransferProgressDlg(CWnd* pOwner, CWnd* pView, UINT textId, CModulList* pStation, BOOL perModule);

    // The message shown instead of the text of textId (before DoModal or while it runs).
    void SetMessageText(const CString& text);
    // Stores the percentage and repaints what changed.
    void SetPercent(int percent);
    int GetPercent() const { return m_logic.GetPercent(); }
    BOOL IsCancelled() const { return m_logic.IsCancelled(); }
    // Ends the run for a failure its routine has told the user of already: as Cancel, without
    // the message that the transfer has been cancelled.
    void CancelForToldFailure();
    // The rectangle of the bar's unfilled part as last painted.
    CRect GetUnfilledRect() const { return m_rectUnfilled; }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    afx_msg void OnPaint();
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnCancelButton();
    afx_msg LRESULT OnNextModul(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()

private:
    CRect BarRect() const;

    CWnd* m_pOwner;
    CWnd* m_pView;
    UINT m_nTextId;
    CString m_strText;
    comm::CTransferProgressLogic m_logic;
    BOOL m_bInitialized = FALSE;
    BOOL m_bFailureTold = FALSE;
    CRect m_rectUnfilled;
};
