#pragma once
// The program-info box (IDD 101, caption "Info über StationDtm"), from the command "&Program
// Info...": the program's icon, "StationDtm Version 6.8.1" with the build, a line on what the
// program does, and OK.

#include "platform/ui/Dialog.h"

namespace app {

constexpr UINT IDD_ABOUTBOX = 101;
constexpr int IDC_ABOUT_ICON = 1100;
constexpr int IDC_ABOUT_VERSION = 1101;
constexpr int IDC_ABOUT_INFO = 1102;

// "StationDtm Version 6.8.1 (build 239)"
CString AboutVersionText();

}  // namespace app

class CAboutDlg : public CDialog {
public:
    explicit CAboutDlg(CWnd* pParent = nullptr);

protected:
    BOOL OnInitDialog() override;
    afx_msg void OnPaint();
    DECLARE_MESSAGE_MAP()
};
