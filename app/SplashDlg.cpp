/*
 * Shows the start-up dialog and carries its check box to and from the caller's flag. The template
 * gives the controls a first position; OnInitDialog then has PlaceControls arrange them in pixels
 * around the picture, and OnPaint draws the picture and icons into the rectangles the controls
 * ended up with. The flag is copied in by the constructor and written back by OnOK alone.
 */
#include "app/SplashDlg.h"

#include "dialogKit/DlgArtwork.h"
#include "platform/gdi/Dc.h"

namespace app {

const char kProgramVersion[] = "6.8.1";

CString StartupVersionText() {
    return CString("Qel/Zun Remote I/O configuration service version ") + kProgramVersion;
}

}  // namespace app

namespace {

// The picture control's height: the picture's last row stays outside, as it always has.
constexpr int kPictureControlHeight = 253;
// Pixels between the picture and the check box, and below the bitmap.
constexpr int kGapBelowPicture = 15;
constexpr int kGapBelowBitmap = 20;
constexpr int kBitmapSize = 64;

const plat::DialogTemplate kSplashTemplate = {
    app::IDD_SPLASH,
    "",
    {0, 0, 321, 250},
    "MS Sans Serif",
    8,
    WS_THICKFRAME,  // the dialog takes the picture's size in pixels when it opens
    {
        {plat::Ctl::Static, app::IDC_SPLASH_PICTURE, "", {7, 7, 307, 160}, SS_BLACKFRAME},
        {plat::Ctl::CheckBox, app::IDC_SPLASH_SHOW_AT_START, "display while starting program", {7, 172, 150, 10}},
        {plat::Ctl::DefPushButton, IDOK, "&OK", {264, 172, 50, 14}},
        {plat::Ctl::Static, app::IDC_SPLASH_ICON, "", {7, 190, 21, 20}},
        {plat::Ctl::Static, app::IDC_SPLASH_VERSION, "", {35, 190, 220, 8}, SS_NOPREFIX},
        {plat::Ctl::Static, app::IDC_SPLASH_INFO, "Configuration, commissioning and diagnosis of remote I/O stations", {35, 202, 220, 8}, SS_NOPREFIX},
        {plat::Ctl::Static, app::IDC_SPLASH_BITMAP, "", {270, 190, 44, 40}},
    }};

// Must stay below the template: objects in one source file are initialised in order of definition,
// so the template is complete when this takes it.
const plat::DialogTemplateRegistration kRegisterSplash(kSplashTemplate);

}  // namespace

BEGIN_MESSAGE_MAP(CSplashDlg, CDialog)
ON_WM_PAINT()
END_MESSAGE_MAP()

CSplashDlg::CSplashDlg(CWnd* pParent, int* pShowFlag)
    : CDialog(app::IDD_SPLASH, pParent),
      m_bShowAtStart(pShowFlag != nullptr ? *pShowFlag : 1),
      m_pShowFlag(pShowFlag),
      m_sizePicture(app::kStartupPictureWidth, app::kStartupPictureHeight) {}

// Runs in both directions: the base OnInitDialog fills the check box from the member, and
// UpdateData(TRUE) in OnOK reads it back.
void CSplashDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Check(pDX, app::IDC_SPLASH_SHOW_AT_START, m_bShowAtStart);
}

// Converts from screen coordinates because MoveWindow on a child and the painting both work in
// client coordinates.
CRect CSplashDlg::ControlRect(int id) const {
    CRect rect;
    if (CWnd* control = GetDlgItem(id)) {
        control->GetWindowRect(&rect);
        ScreenToClient(&rect);
    }
    return rect;
}

BOOL CSplashDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    CenterDialog(this);
    SetDlgItemText(app::IDC_SPLASH_VERSION, app::StartupVersionText());
    PlaceControls();
    // PlaceControls resizes the window but keeps its top left corner, so it has to be centred
    // again.
    CenterDialog(this);
    return TRUE;
}

void CSplashDlg::PlaceControls() {
    CRect picture = ControlRect(app::IDC_SPLASH_PICTURE);
    picture.right = picture.left + m_sizePicture.cx;
    picture.bottom = picture.top + kPictureControlHeight;
    GetDlgItem(app::IDC_SPLASH_PICTURE)->MoveWindow(&picture);

    // Taken before the loop moves the check box. With the picture's bottom at 263 and the check
    // box at 250, the shift is 263 + 15 - 250 = 28 for all controls below.
    const int shift = picture.bottom + kGapBelowPicture - ControlRect(app::IDC_SPLASH_SHOW_AT_START).top;
    for (int id : {app::IDC_SPLASH_SHOW_AT_START, app::IDC_SPLASH_ICON, int(IDOK), app::IDC_SPLASH_VERSION,
                   app::IDC_SPLASH_INFO}) {
        CRect rect = ControlRect(id);
        rect.OffsetRect(0, shift);
        GetDlgItem(id)->MoveWindow(&rect);
    }
    CRect bitmap = ControlRect(app::IDC_SPLASH_BITMAP);
    bitmap.top += shift;
    bitmap.bottom = bitmap.top + kBitmapSize;
    bitmap.right = picture.right;
    // The horizontal position is worked out from the right edge, so the template's left and width
    // do not matter here.
    bitmap.left = bitmap.right - kBitmapSize;
    GetDlgItem(app::IDC_SPLASH_BITMAP)->MoveWindow(&bitmap);

    CRect window;
    GetWindowRect(&window);
    // With a left margin of 10 the width is 500 + 2 * 10 = 520.
    MoveWindow(window.left, window.top, m_sizePicture.cx + 2 * picture.left, bitmap.bottom + kGapBelowBitmap);
}

void CSplashDlg::OnPaint() {
    CPaintDC dc(this);
    const CRect picture = ControlRect(app::IDC_SPLASH_PICTURE);
    // Keeps the drawing inside the control, which is where the picture's last row is cut off.
    dc.IntersectClipRect(&picture);
    app::DrawStartupPicture(dc, picture.TopLeft());
    // The icons lie below the picture and would be clipped away if the region stayed set.
    dc.SelectClipRgn(nullptr);
    CRect icon = ControlRect(app::IDC_SPLASH_ICON);
    icon.right = icon.left + icon.Height();
    app::DrawProgramIcon(dc, icon);
    app::DrawProgramIcon(dc, ControlRect(app::IDC_SPLASH_BITMAP));
}

void CSplashDlg::OnOK() {
    // A failed exchange leaves the dialog open and the caller's flag untouched.
    if (!UpdateData(TRUE)) {
        return;
    }
    if (m_pShowFlag != nullptr) {
        *m_pShowFlag = m_bShowAtStart;
    }
    EndDialog(IDOK);
}
