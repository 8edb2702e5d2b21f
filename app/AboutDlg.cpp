#include "app/AboutDlg.h"

#include "dialogKit/DlgArtwork.h"
#include "app/SplashDlg.h"
#include "platform/gdi/Dc.h"

namespace {

const plat::DialogTemplate kAboutTemplate = {
    app::IDD_ABOUTBOX,
    "Info über StationDtm",
    {0, 0, 280, 62},
    "MS Sans Serif",
    8,
    0,
    {
        {plat::Ctl::Static, app::IDC_ABOUT_ICON, "", {11, 12, 21, 20}},
        {plat::Ctl::Static, app::IDC_ABOUT_VERSION, "", {42, 12, 170, 8}, SS_NOPREFIX},
        {plat::Ctl::Static, app::IDC_ABOUT_INFO, "Configuration, commissioning and diagnosis\nof Qel and Zun remote I/O stations", {42, 26, 170, 20}, SS_NOPREFIX},
        {plat::Ctl::DefPushButton, IDOK, "OK", {223, 7, 50, 14}},
    }};

const plat::DialogTemplateRegistration kRegisterAbout(kAboutTemplate);

}  // namespace

namespace app {

// The program's own version, as the start-up dialog and the version block give it; the dialog
// once carried a fixed "5.0" that no longer named the version running.
CString AboutVersionText() {
    CString text;
    text.Format("StationDtm Version %s (build %d)", kProgramVersion, kProgramBuild);
    return text;
}

}  // namespace app

BEGIN_MESSAGE_MAP(CAboutDlg, CDialog)
ON_WM_PAINT()
END_MESSAGE_MAP()

CAboutDlg::CAboutDlg(CWnd* pParent) : CDialog(app::IDD_ABOUTBOX, pParent) {}

BOOL CAboutDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    SetDlgItemText(app::IDC_ABOUT_VERSION, app::AboutVersionText());
    return TRUE;
}

void CAboutDlg::OnPaint() {
    CPaintDC dc(this);
    CRect icon;
    GetDlgItem(app::IDC_ABOUT_ICON)->GetWindowRect(&icon);
    ScreenToClient(&icon);
    icon.right = icon.left + icon.Height();
    app::DrawProgramIcon(dc, icon);
}
