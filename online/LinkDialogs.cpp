/*
 * Lets the user enter an address range and then choose among the stations found. Both dialogs
 * leave their results in members that the caller reads after DoModal: two checked addresses in the
 * first, an array of list positions with its count in the second. Those positions are meaningful
 * only because the list box is filled in the order of the station list, which GetStationAt uses to
 * get back from a position to its station. The rules for typed digits and the text of each line
 * come from the logic classes; the code here connects them to the controls.
 */
#include "online/LinkDialogs.h"

#include "model/ModulList.h"
#include "model/Station.h"
#include "platform/ui/App.h"
#include "platform/ui/Controls.h"

namespace {

const plat::DialogTemplate kSearchTemplate = {
    app::IDD_SEARCH_COMM_UNITS,
    "Searching for Comm Units",
    {0, 0, 186, 86},
    "MS Sans Serif",
    8,
    0,
    {
        {plat::Ctl::Static, IDC_STATIC, "Address area:", {7, 7, 100, 8}},
        {plat::Ctl::Static, IDC_STATIC, "lower range", {14, 22, 50, 8}},
        {plat::Ctl::Edit, app::IDC_SEARCH_LOWER, "", {70, 20, 30, 12}},
        {plat::Ctl::Static, IDC_STATIC, "upper range", {14, 38, 50, 8}},
        {plat::Ctl::Edit, app::IDC_SEARCH_UPPER, "", {70, 36, 30, 12}},
        {plat::Ctl::Static, IDC_STATIC, "Note: please use proven RS-232 / RS-485 converter", {7, 58, 172, 20}},
        {plat::Ctl::DefPushButton, IDOK, "OK", {129, 7, 50, 14}},
        {plat::Ctl::PushButton, IDCANCEL, "Cancel", {129, 24, 50, 14}},
    }};
const plat::DialogTemplateRegistration kRegisterSearch(kSearchTemplate);

// The main list needs LBS_MULTIPLESEL, because GetSelCount and GetSelItems work only on
// multiple-selection lists, and LBS_USETABSTOPS for its columns. It must stay unsorted to match
// the station list. The two small lists, the scroll placeholder and the change button are hidden
// in OnInitDialog, which looks them up without a null check, so they cannot simply be dropped
// here.
const plat::DialogTemplate kConnectionTemplate = {
    app::IDD_CONNECTION,
    "Connection",
    {0, 0, 300, 150},
    "MS Sans Serif",
    8,
    0,
    {
        {plat::Ctl::Static, IDC_STATIC, "List of detected units: (Z = Zun Rem. I/O, Q = Qel Rem. I/O, R = redundancy)", {7, 5, 230, 19}},
        {plat::Ctl::Static, IDC_STATIC, "&Addr.:", {9, 26, 40, 8}},
        {plat::Ctl::Static, IDC_STATIC, "device type:", {52, 26, 50, 8}},
        {plat::Ctl::Static, IDC_STATIC, "TAG-&No.:", {107, 26, 50, 8}},
        {plat::Ctl::ListBox, app::IDC_CONNECTION_LIST, "", {7, 36, 230, 107}, WS_VSCROLL | LBS_NOTIFY | LBS_MULTIPLESEL | LBS_USETABSTOPS},
        {plat::Ctl::ListBox, app::IDC_CONNECTION_LIST2, "", {7, 36, 10, 10}, LBS_NOTIFY},
        {plat::Ctl::ListBox, app::IDC_CONNECTION_LIST3, "", {7, 36, 10, 10}, LBS_NOTIFY},
        {plat::Ctl::Static, app::IDC_CONNECTION_SCROLL, "", {7, 36, 10, 10}},
        {plat::Ctl::PushButton, app::IDC_CONNECTION_CHANGE, "Change List &Data", {243, 75, 50, 14}},
        {plat::Ctl::DefPushButton, IDOK, "&OK", {243, 7, 50, 14}},
        {plat::Ctl::PushButton, IDCANCEL, "C&ancel", {243, 24, 50, 14}},
        {plat::Ctl::PushButton, ID_HELP, "&Help", {243, 41, 50, 14}},
    }};
const plat::DialogTemplateRegistration kRegisterConnection(kConnectionTemplate);

}  // namespace

// ---- Searching for Comm Units ---------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CSearchCommUnitDlg, CDialog)
ON_EN_CHANGE(app::IDC_SEARCH_LOWER, OnChangeLower)
ON_EN_CHANGE(app::IDC_SEARCH_UPPER, OnChangeUpper)
END_MESSAGE_MAP()

CSearchCommUnitDlg::CSearchCommUnitDlg(CWnd* pParent, int lower, int upper)
    : CDialog(app::IDD_SEARCH_COMM_UNITS, pParent), m_nLowerAddress(lower), m_nUpperAddress(upper) {}

// The base class call transfers the constructor's addresses into the edits through DoDataExchange.
BOOL CSearchCommUnitDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    CenterDialog(this);
    return TRUE;
}

// Runs in both directions: filling the edits at the start and reading them on OK. Each check
// directly follows the transfer of its own edit, so that a failure leads the user back to that
// edit. The lower address has to come first, because it is the minimum for the upper one: with a
// lower address of 10, an upper one of 9 is refused and 10 is accepted. The members are written
// before they are checked, so they may hold a refused value while the dialog stays open.
void CSearchCommUnitDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, app::IDC_SEARCH_LOWER, m_nLowerAddress);
    DDV_MinMaxInt(pDX, m_nLowerAddress, app::CSearchRangeLogic::kLowerMin, app::CSearchRangeLogic::kLowerMax);
    DDX_Text(pDX, app::IDC_SEARCH_UPPER, m_nUpperAddress);
    DDV_MinMaxInt(pDX, m_nUpperAddress, m_nLowerAddress, app::CSearchRangeLogic::kUpperMax);
}

void CSearchCommUnitDlg::OnOK() {
    // UpdateData returns FALSE when a check fails; the dialog then stays open for a correction.
    if (!UpdateData(TRUE)) return;
    EndDialog(IDOK);
}

namespace app {

// Called on every change of the edit. Filter returns the permitted text and adjusts the caret and
// the beep flag through its reference parameters.
void FilterNumberEdit(CWnd* dialog, int id) {
    auto* edit = static_cast<CEdit*>(dialog->GetDlgItem(id));
    CString text;
    edit->GetWindowText(text);
    int start = 0;
    int caret = 0;
    edit->GetSel(start, caret);
    bool beep = false;
    const CString filtered = CSearchRangeLogic::Filter(text, caret, beep);
    // Writing only a differing text ends the recursion, since SetWindowText raises the change
    // notification again. Typing a letter after 12 puts 12 back; the nested call then finds
    // nothing to alter. SetSel is needed because SetWindowText loses the caret position.
    if (filtered != text) {
        edit->SetWindowText(filtered);
        edit->SetSel(caret, caret);
    }
    if (beep) MessageBeep(MB_ICONHAND);
}

}  // namespace app

void CSearchCommUnitDlg::FilterEdit(int id) { app::FilterNumberEdit(this, id); }

void CSearchCommUnitDlg::OnChangeLower() { FilterEdit(app::IDC_SEARCH_LOWER); }

void CSearchCommUnitDlg::OnChangeUpper() { FilterEdit(app::IDC_SEARCH_UPPER); }

// ---- Connection -----------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CVerbindDlgBlock, CDialog)
ON_LBN_SELCHANGE(app::IDC_CONNECTION_LIST, OnSelChangeVbindListe)
ON_BN_CLICKED(ID_HELP, OnHelpButton)
END_MESSAGE_MAP()

CVerbindDlgBlock::CVerbindDlgBlock(CWnd* pParent, CStationList* pDetectedList)
    : CDialog(app::IDD_CONNECTION, pParent), m_pDetectedList(pDetectedList) {}

// The array belongs to the dialog, so a pointer from GetSelItems is valid only as long as the
// dialog object exists.
CVerbindDlgBlock::~CVerbindDlgBlock() { delete[] m_pSelItems; }

// Walks the list to the position. A missing list, a negative index and an index past the end all
// give nullptr.
CStation* CVerbindDlgBlock::GetStationAt(int index) const {
    if (m_pDetectedList == nullptr || index < 0) return nullptr;
    const POSITION pos = m_pDetectedList->FindIndex(index);
    return pos != nullptr ? static_cast<CStation*>(m_pDetectedList->GetAt(pos)) : nullptr;
}

BOOL CVerbindDlgBlock::OnInitDialog() {
    CDialog::OnInitDialog();
    CenterDialog(this);
    auto* list = static_cast<CListBox*>(GetDlgItem(app::IDC_CONNECTION_LIST));
    // Measured from the left edge of the list, which lies at 7: the stops at 45 and 100 put the
    // columns at 52 and 107, exactly below their headings in the template.
    static constexpr int kTabStops[] = {45, 100};
    list->SetTabStops(2, kTabStops);
    if (m_pDetectedList != nullptr) {
        // One line per station in list order, which keeps line n and station n together.
        for (POSITION pos = m_pDetectedList->GetHeadPosition(); pos != nullptr;) {
            list->AddString(app::CConnectionLogic::Line(*m_pDetectedList->GetNextModulList(pos)));
        }
    }
    for (int id : {app::IDC_CONNECTION_LIST2, app::IDC_CONNECTION_LIST3, app::IDC_CONNECTION_SCROLL, app::IDC_CONNECTION_CHANGE}) {
        GetDlgItem(id)->ShowWindow(SW_HIDE);
    }
    // Nothing is selected yet, so OK stays disabled until the first selection change.
    GetDlgItem(IDOK)->EnableWindow(FALSE);
    return TRUE;
}

// Deselecting the last line also arrives here and leaves OK enabled, so OnOK has to cope with a
// count of 0.
void CVerbindDlgBlock::OnSelChangeVbindListe() {
    GetDlgItem(IDOK)->EnableWindow(TRUE);
    m_nSelCount = static_cast<CListBox*>(GetDlgItem(app::IDC_CONNECTION_LIST))->GetSelCount();
    Invalidate();
}

// Copies the selected positions before EndDialog, while the list box still exists. An array from
// an earlier OK is released first, which invalidates pointers handed out before.
void CVerbindDlgBlock::OnOK() {
    delete[] m_pSelItems;
    // At least one element is allocated, so GetSelItems is not nullptr after OK even with an empty
    // selection; the count tells how many entries are valid.
    m_pSelItems = new int[size_t(m_nSelCount > 0 ? m_nSelCount : 1)];
    const int n = static_cast<CListBox*>(GetDlgItem(app::IDC_CONNECTION_LIST))->GetSelItems(m_nSelCount, m_pSelItems);
    // The smaller number wins, so the count never exceeds what was copied: 3 counted but 2
    // returned gives 2.
    m_nSelCount = n < m_nSelCount ? n : m_nSelCount;
    EndDialog(IDOK);
}

void CVerbindDlgBlock::OnHelpButton() {
    // Help is left to the main window, which receives the topic as wParam; without a main window
    // the button does nothing.
    if (CWnd* main = AfxGetMainWnd()) main->SendMessage(app::WM_COMMANDHELP_MSG, app::kConnectionHelpTopic, 0);
}
