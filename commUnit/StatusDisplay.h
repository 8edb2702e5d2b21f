#pragma once
// The comm unit's status display and its byte viewer.
//
//   CDlgBkStatus (IDD 189) "Comm Unit Status Display": the global and comm-unit status
//     registers of the unit (record 102, indexes 0 and 49) with the error text decoded from
//     them, whether the unit is active or passive, and ten raw diagnostic blocks, each in a
//     modeless byte viewer. Every read is the main window's read message (WM_USER+4) for the
//     comm unit addressed by its own service-bus address, whose bit 7 selects the primary or
//     the secondary unit of a redundant pair. The dialog chooses the unit by that bit while it
//     runs and puts the address back as it found it however it is closed.
//   CShowStringsDlg (IDD 174) "Show Strings": up to 144 bytes in rows of 16, modal (the list
//     view's DP configuration string) or modeless (a block of the status display).

#include <array>
#include <vector>

#include "dialogKit/DlgGuard.h"
#include "platform/ui/Dialog.h"

class CModul0;

namespace commUnit {

constexpr UINT IDD_BK_STATUS = 189;
constexpr int IDC_BKS_PRIMARY = 1909;
constexpr int IDC_BKS_SECONDARY = 1910;
constexpr int IDC_BKS_TAG = 1911;
constexpr int IDC_BKS_GLOBAL = 1310;
constexpr int IDC_BKS_COMM_UNIT = 1311;
constexpr int IDC_BKS_ERROR = 1312;
constexpr int IDC_BKS_READ = 1531;
constexpr int IDC_BKS_BLOCK = 1520;  // + block 0..9
constexpr int IDC_BKS_RESET_ALARM = 1530;
constexpr int kStatusBlockCount = 10;

constexpr UINT IDD_SHOW_STRINGS = 174;
constexpr int IDC_SHOW_REFRESH = 1913;
constexpr int IDC_SHOW_GROUP = 1297;
constexpr int IDC_SHOW_LABEL = 1298;  // + row 0..8
constexpr int IDC_SHOW_ROW = 1696;    // + row 0..8
constexpr int kShowStringsBytes = 144;
constexpr int kShowStringsRows = 9;

// Messages of a modeless viewer to its parent (lParam the viewer).
constexpr UINT WM_VIEWER_CLOSED = WM_USER + 17;
constexpr UINT WM_VIEWER_REFRESH = WM_USER + 18;
// The main window's read message.
constexpr UINT WM_MAIN_READ_DATA = WM_USER + 4;

// The error text of the status words S (global) and U (comm unit); `synchError` is set for the
// redundancy synchronisation error, which disables the radio button of the other unit.
CString StatusErrorText(unsigned global, unsigned commUnit, bool* synchError = nullptr);

// One viewer row: pairs "%02x %02x" each followed by a tab; an odd last byte alone as "%02x "
// and a tab.
CString FormatViewerRow(const BYTE* bytes, int count);

// The bytes of a diagnostic block shown from the data of its reads: the length byte and the
// start depend on the block and, for the slave configuration, on the comm unit's variant.
std::vector<BYTE> ExtractBlockBytes(int block, int variant, const std::vector<BYTE>& data);

}  // namespace commUnit

class CShowStringsDlg : public CDialog, public CDlgGuard {
public:
    // Modal: the bytes (at most 144 are kept), the group-box title string (-1: none) and a
    // caption suffix.
    CShowStringsDlg(CWnd* pParent, const BYTE* bytes, int length, int titleId, const CString& suffix);
    // Modeless: Create(IDD_SHOW_STRINGS, parent), then SetData.
    CShowStringsDlg(CWnd* pParent, int titleId, const CString& suffix);

    void SetData(const BYTE* bytes, int length);
    const std::vector<BYTE>& GetData() const { return m_bytes; }
    BOOL IsModeless() const { return m_bModeless; }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    afx_msg void OnRefresh();
    DECLARE_MESSAGE_MAP()

private:
    void ShowRows();
    void Close();

    CWnd* m_pParent;
    std::vector<BYTE> m_bytes;
    int m_nTitleId;
    CString m_strSuffix;
    BOOL m_bModeless;
};

class CDlgBkStatus : public CDialog, public CDlgGuard {
public:
    // The main window's receive buffer; the comm unit is the one shown.
    CDlgBkStatus(CWnd* pParent, BYTE* receiveBuffer, CModul0* pCommUnit);
    ~CDlgBkStatus() override;

    // The window that answers the read message; the program's main window unless set.
    void SetMainWindow(CWnd* mainWindow) { m_pMainWnd = mainWindow; }
    unsigned GetGlobalStatus() const { return m_nGlobalStatus; }
    unsigned GetCommUnitStatus() const { return m_nCommUnitStatus; }
    // The open viewer of a block (0..9); nullptr when none is open.
    CShowStringsDlg* GetViewer(int block) const { return m_apViewers[size_t(block)]; }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    afx_msg void OnPrimary();
    afx_msg void OnSecondary();
    afx_msg void OnReadStatus();
    afx_msg void OnBlock(UINT id);
    afx_msg LRESULT OnViewerClosed(WPARAM, LPARAM lParam);
    afx_msg LRESULT OnViewerRefresh(WPARAM, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    bool IsRedundantStation() const;
    int Variant() const;
    // Reads a record of the comm unit into the receive buffer; its data bytes, or nothing when
    // the read failed.
    bool Read(int section, int index, std::vector<BYTE>& data);
    void EnableButtons(BOOL enable);
    void SelectUnit(bool secondary);
    void ShowReadError(bool both);
    void CloseViewers();
    // The end of every way out: viewers closed, the service-bus address as it was.
    void Finish();

    CWnd* m_pParent;
    BYTE* m_pBuffer;
    CModul0* m_pUnit;
    CWnd* m_pMainWnd = nullptr;
    unsigned m_nGlobalStatus = 0;
    unsigned m_nCommUnitStatus = 0;
    std::array<CShowStringsDlg*, commUnit::kStatusBlockCount> m_apViewers{};
    int m_nPrimary;
    int m_nSavedAddress;
};
