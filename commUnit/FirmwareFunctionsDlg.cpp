/*
 * Shows a table of device functions and keeps the checked set and the minimum firmware number in
 * step. The table is loaded at construction; OnInitDialog sizes the grid columns and FillRows then
 * lays one check box over each row. A click runs OnFunctionBox, which recomputes every box and the
 * number from the clicked function's level. The caller's two integers are read at the start and
 * written only by OnOK.
 */
#include "commUnit/FirmwareFunctionsDlg.h"

#include <algorithm>

#include "commUnit/CommUnitText.h"

namespace {

using plat::Ctl;

constexpr UINT kDescriptionHeading = 63749;
constexpr UINT kFirmwareHeading = 64758;
// Twips per pixel of the grid's cell positions.
constexpr int kTwipsPerPixel = 15;

plat::DialogTemplate MakeTemplate() {
    using namespace commUnit;
    plat::DialogTemplate t{IDD_FIRMWARE_FUNCTIONS,
                           "firmware depended device functions",
                           {0, 0, 330, 170},
                           "MS Sans Serif",
                           8,
                           0,
                           {
                               {Ctl::Static, IDC_STATIC, "comm units firmware version at least", {7, 9, 130, 8}},
                               {Ctl::Edit, IDC_FW_FAMILY, "", {140, 7, 16, 12}, ES_READONLY},
                               {Ctl::Static, IDC_STATIC, ".", {158, 9, 4, 8}},
                               {Ctl::Edit, IDC_FW_MINOR, "", {164, 7, 20, 12}, ES_READONLY},
                               {Ctl::Grid, IDC_FW_GRID, "", {7, 26, 316, 118}},
                               {Ctl::DefPushButton, IDOK, "OK", {216, 150, 50, 14}},
                               {Ctl::PushButton, IDCANCEL, "Cancel", {273, 150, 50, 14}},
                           }};
    // The boxes start hidden and without a place; FillRows moves and shows as many as there are
    // functions. Their ids are consecutive, so an id minus IDC_FW_BOX0 is the function's index.
    for (int i = 0; i < kFwBoxCount; ++i) {
        t.controls.push_back({Ctl::CheckBox, IDC_FW_BOX0 + i, "", {0, 0, 8, 8}, plat::kHidden | plat::kNoTabStop});
    }
    return t;
}
const plat::DialogTemplate kFirmwareTemplate = MakeTemplate();
const plat::DialogTemplateRegistration kRegisterFirmware(kFirmwareTemplate);

}  // namespace

BEGIN_MESSAGE_MAP(CFirmwareFunctionsDlg, CDialog)
ON_CONTROL_RANGE(BN_CLICKED, commUnit::IDC_FW_BOX0, commUnit::IDC_FW_BOX0 + commUnit::kFwBoxCount - 1, OnFunctionBox)
END_MESSAGE_MAP()

CFirmwareFunctionsDlg::CFirmwareFunctionsDlg(CWnd* pParent, int* pMinFwRevision, int* pFwSpecFunctions,
                                             const CString& fwFamily, BOOL readOnly)
    : CDialog(commUnit::IDD_FIRMWARE_FUNCTIONS, pParent),
      m_pMinFwRevision(pMinFwRevision),
      m_pFwSpecFunctions(pFwSpecFunctions),
      m_bReadOnly(readOnly ? 1 : 0),
      m_strFwFamily(fwFamily),
      m_nMinFwMinor(unsigned(std::max(0, *pMinFwRevision))),
      m_functions(model::LoadDeviceFunctions()) {}

// Both result pointers stay null here. FillRows and OnOK dereference them, so an object made this
// way must not be run as a dialog.
CFirmwareFunctionsDlg::CFirmwareFunctionsDlg(const CString& fwFamily)
    : m_strFwFamily(fwFamily), m_functions(model::LoadDeviceFunctions()) {}

CString CFirmwareFunctionsDlg::FamilyText(int typ) {
    // Only the last two digits count: 305 gives 5 and so "6", 211 gives 11 and so "1".
    switch (typ % 100) {
        case 3: return "4";
        case 5: return "6";
        case 7: return "7";
        case 11: return "1";
        default: return "6";
    }
}

void CFirmwareFunctionsDlg::DoDataExchange(CDataExchange* pDX) {
    using namespace commUnit;
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_FW_GRID, m_grid);
    DDX_Text(pDX, IDC_FW_FAMILY, m_strFwFamily);
    DDX_Text(pDX, IDC_FW_MINOR, m_nMinFwMinor);
}

BOOL CFirmwareFunctionsDlg::OnInitDialog() {
    using namespace commUnit;
    CDialog::OnInitDialog();
    CRect client;
    m_grid.GetClientRect(&client);
    // The client width in twips of the screen: 1440 per inch.
    int pixelsPerInch = 0;
    {
        CClientDC screen(this);
        pixelsPerInch = std::max(1, screen.GetDeviceCaps(LOGPIXELSX));
    }
    // At 96 pixels per inch a pixel is 15 twips, so a client 400 pixels wide gives 6000. The
    // columns then get 300, 5100 and 600, which together fill the width.
    const long w = long(1440 / pixelsPerInch) * client.Width();
    m_grid.SetCols(3);
    m_grid.SetColWidth(0, w / 20);
    m_grid.SetColWidth(1, 17 * w / 20);
    m_grid.SetColWidth(2, 2 * w / 20);
    m_grid.SetTextMatrix(0, 1, Text(kDescriptionHeading));
    m_grid.SetTextMatrix(0, 2, Text(kFirmwareHeading));
    // Comes after the widths are set, because the boxes are placed from the size of column 0.
    FillRows();
    return TRUE;
}

void CFirmwareFunctionsDlg::FillRows() {
    using namespace commUnit;
    for (long row = 1; row < m_grid.GetRows(); ++row) {
        for (long col = 1; col < m_grid.GetCols(); ++col) m_grid.SetTextMatrix(row, col, "");
    }
    // A function beyond the last box gets no row. The extra row is the heading.
    const int count = std::min(int(m_functions.size()), kFwBoxCount);
    m_grid.SetRows(count + 1);
    CRect gridWindow;
    m_grid.GetWindowRect(&gridWindow);
    CRect gridClient;
    // The boxes are children of the dialog, not of the grid, so the grid's origin is converted to
    // dialog coordinates for MoveWindow.
    m_grid.GetClientRect(&gridClient);
    m_grid.ClientToScreen(&gridClient);
    ScreenToClient(&gridClient);
    for (int i = 0; i < count; ++i) {
        // The cell position calls below answer for the current cell, so row and column are set
        // first.
        m_grid.SetRow(i + 1);
        m_grid.SetCol(0);
        // Centres the 13 pixel box: a cell at 0 that is 300 twips wide gives 0 + 10 - 7 = 3.
        const int x = int(m_grid.GetCellLeft() / kTwipsPerPixel + m_grid.GetCellWidth() / (2 * kTwipsPerPixel) - 7);
        const int y = int(m_grid.GetCellTop() / kTwipsPerPixel - 2);
        CWnd* box = GetDlgItem(IDC_FW_BOX0 + i);
        box->MoveWindow(gridClient.left + x, gridClient.top + y, 13, 13);
        CheckDlgButton(IDC_FW_BOX0 + i, ((*m_pFwSpecFunctions >> i) & 1) ? BST_CHECKED : BST_UNCHECKED);
        box->ShowWindow(SW_SHOW);
        box->EnableWindow(!m_bReadOnly);
        m_grid.SetTextMatrix(i + 1, 1, m_functions[size_t(i)].description);
        m_grid.SetTextMatrix(i + 1, 2, m_functions[size_t(i)].firmware);
    }
}

void CFirmwareFunctionsDlg::OnFunctionBox(UINT id) {
    using namespace commUnit;
    const size_t index = size_t(int(id) - IDC_FW_BOX0);
    if (index >= m_functions.size()) return;
    const unsigned level = unsigned(m_functions[index].minor);
    const bool checked = IsDlgButtonChecked(int(id)) == BST_CHECKED;
    unsigned upTo = 0;
    // Take functions of levels 3, 5 and 9 with the field at 5. Checking the 9 sets upTo to 9 and
    // turns all three on. Unchecking the 5 after that sets upTo to 4 and leaves only the 3.
    if (checked && m_nMinFwMinor < level) {
        upTo = level;
    } else if (!checked && m_nMinFwMinor >= level) {
        upTo = level - 1;
    } else {
        // Reached when the stored word and the stored minimum disagree, for instance a box checked
        // whose level the field already covers. The click then stands alone and the field keeps
        // its number.
        return;
    }
    // The field takes the highest level still on, not upTo: in the example it falls to 3, not 4.
    // With nothing left on it is 0.
    unsigned highest = 0;
    for (size_t i = 0; i < m_functions.size() && i < size_t(kFwBoxCount); ++i) {
        const unsigned minor = unsigned(m_functions[i].minor);
        const bool on = minor <= upTo;
        CheckDlgButton(IDC_FW_BOX0 + int(i), on ? BST_CHECKED : BST_UNCHECKED);
        if (on) highest = std::max(highest, minor);
    }
    m_nMinFwMinor = highest;
    UpdateData(FALSE);
}

void CFirmwareFunctionsDlg::OnOK() {
    using namespace commUnit;
    // Functions 0 and 2 chosen give 0x8000 | 1 | 4 = 0x8005.
    int bits = kFunctionsValid;
    for (size_t i = 0; i < m_functions.size() && i < size_t(kFwBoxCount); ++i) {
        if (IsDlgButtonChecked(IDC_FW_BOX0 + int(i)) == BST_CHECKED) bits |= 1 << i;
    }
    *m_pMinFwRevision = int(m_nMinFwMinor);
    *m_pFwSpecFunctions = bits;
    EndDialog(IDOK);
}
