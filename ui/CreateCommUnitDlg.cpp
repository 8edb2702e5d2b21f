/*
 * Offers the kinds of comm unit as rows of a list box and keeps the index of the chosen one in
 * m_nSelection. The index is also the position in kCommUnitChoices, which is how a caller finds
 * the entry after the dialog has closed.
 */
#include "ui/CreateCommUnitDlg.h"

namespace {

// The tab stop of the rows' columns, in dialog units.
constexpr int kRowTabStop = 27;

const plat::DialogTemplate kCreateCommUnitTemplate = {
    ui::IDD_CREATE_COMM_UNIT,
    "Create Comm Unit",
    {0, 0, 357, 156},
    "MS Sans Serif",
    8,
    0,
    {
        {plat::Ctl::DefPushButton, IDOK, "OK", {125, 134, 54, 14}},
        {plat::Ctl::Static, IDC_STATIC, "What kind of Comm Unit do you want to create?", {22, 11, 159, 10}},
        {plat::Ctl::PushButton, IDCANCEL, "Cancel", {199, 134, 54, 14}},
        {plat::Ctl::ListBox, ui::IDC_COMM_UNIT_KINDS, "", {19, 41, 316, 83}, WS_VSCROLL | LBS_NOTIFY | LBS_USETABSTOPS | LBS_NOINTEGRALHEIGHT},
        {plat::Ctl::Static, ui::IDC_COMM_UNIT_HEADS, "Qel/Zun\tType\t\tFirmware\tDescription", {21, 26, 317, 8}},
    }};

const plat::DialogTemplateRegistration kRegisterCreateCommUnit(kCreateCommUnitTemplate);

}  // namespace

BEGIN_MESSAGE_MAP(CCreateCommUnitDlg, CDialog)
ON_LBN_SELCHANGE(ui::IDC_COMM_UNIT_KINDS, OnSelChange)
ON_LBN_DBLCLK(ui::IDC_COMM_UNIT_KINDS, OnDoubleClick)
END_MESSAGE_MAP()

CCreateCommUnitDlg::CCreateCommUnitDlg(CWnd* pParent) : CDialog(ui::IDD_CREATE_COMM_UNIT, pParent) {}

void CCreateCommUnitDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, ui::IDC_COMM_UNIT_KINDS, m_List);
}

BOOL CCreateCommUnitDlg::OnInitDialog() {
    // Must come first: its data exchange attaches m_List to the control, which the calls below
    // use.
    CDialog::OnInitDialog();
    CenterDialog(this);
    // A single value repeats across the row, giving stops at 27, 54, 81 and so on.
    m_List.SetTabStops(kRowTabStop);
    // The list box has no sort style, so rows keep the table's order and list index equals table
    // index.
    for (const ui::CommUnitChoice& choice : ui::kCommUnitChoices) {
        CString row;
        row.LoadString(choice.textId);
        m_List.AddString(row);
    }
    m_List.SetCurSel(ui::kDefaultCommUnitChoice);
    // SetCurSel sends no selection message, so the member is set by hand.
    m_nSelection = ui::kDefaultCommUnitChoice;
    return TRUE;
}

void CCreateCommUnitDlg::OnSelChange() { m_nSelection = m_List.GetCurSel(); }

void CCreateCommUnitDlg::OnDoubleClick() {
    m_nSelection = m_List.GetCurSel();
    OnOK();
}
