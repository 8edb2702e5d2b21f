#pragma once
// The start-up dialog (IDD 151): the start-up picture with the program's version and the check
// box "display while starting program". Start-up shows it while the main window's start-dialog
// flag is set; OK writes the check box back into that flag.
//
// Controls: picture 1237 (a frame the picture is painted into, 500 x 253 pixels), check box
// 1063, default button IDOK "&OK", icon 1238, texts 1243 (the version) and 1244, bitmap 1954
// (64 x 64 pixels). Opening places the controls below the picture in pixels: the check box 15
// pixels below it, the others moved by the same distance, the bitmap's right edge on the
// picture's; the dialog then ends 20 pixels below the bitmap and is as wide as the picture with
// its left margin on both sides.

#include "dialogKit/DlgGuard.h"
#include "platform/ui/Dialog.h"

namespace app {

constexpr UINT IDD_SPLASH = 151;
constexpr int IDC_SPLASH_PICTURE = 1237;
constexpr int IDC_SPLASH_SHOW_AT_START = 1063;
constexpr int IDC_SPLASH_ICON = 1238;
constexpr int IDC_SPLASH_VERSION = 1243;
constexpr int IDC_SPLASH_INFO = 1244;
constexpr int IDC_SPLASH_BITMAP = 1954;

// The program's version as the start-up and program-info dialogs show it.
extern const char kProgramVersion[];  // "6.8.1"
constexpr int kProgramBuild = 239;
// "Qel/Zun Remote I/O configuration service version 6.8.1"
CString StartupVersionText();

}  // namespace app

class CSplashDlg : public CDialog, public CDlgGuard {
public:
    // pShowFlag: the caller's flag; the check box starts from it and OK writes it back.
    CSplashDlg(CWnd* pParent, int* pShowFlag);

    int m_bShowAtStart;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void DoDataExchange(CDataExchange* pDX) override;
    afx_msg void OnPaint();
    DECLARE_MESSAGE_MAP()

private:
    // The control's rectangle in client coordinates.
    CRect ControlRect(int id) const;
    void PlaceControls();

    int* m_pShowFlag;
    CSize m_sizePicture;
};
