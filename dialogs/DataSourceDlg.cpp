/*
 * Asks whether a module's data comes from a file or the comm unit, and keeps the answer for
 * GetChoice. The template is registered at program start, so the constructor needs only its id.
 * OnInitDialog sets the buttons for the station, and OnOK turns the checked one into a Choice.
 */
#include "dialogs/DataSourceDlg.h"

#include "app/MainWindow.h"
#include "dialogs/ModulDataRules.h"
#include "platform/ui/App.h"
#include "platform/ui/Controls.h"

namespace {

using plat::Ctl;

const plat::DialogTemplate kSourceTemplate = {
    dialogs::IDD_DATA_SOURCE,
    "Data Source",
    {0, 0, 150, 62},
    "MS Sans Serif",
    8,
    0,
    {
        {Ctl::Static, IDC_STATIC, "Data loaded from:", {7, 7, 80, 8}},
        {Ctl::RadioButton, dialogs::IDC_SOURCE_FILE, "File", {14, 20, 70, 10}, WS_GROUP},
        {Ctl::RadioButton, dialogs::IDC_SOURCE_COMM_UNIT, "Comm Unit", {14, 34, 70, 10}},
        {Ctl::DefPushButton, IDOK, "&OK", {93, 7, 50, 14}},
        {Ctl::PushButton, IDCANCEL, "Cancel", {93, 24, 50, 14}},
    }};
const plat::DialogTemplateRegistration kRegisterSource(kSourceTemplate);

}  // namespace

CDataSourceDlg::CDataSourceDlg(CWnd* pParent, CModulList* pStation)
    : CDialog(dialogs::IDD_DATA_SOURCE, pParent), m_pStation(pStation) {}

BOOL CDataSourceDlg::OnInitDialog() {
    using namespace dialogs;
    CDialog::OnInitDialog();
    CenterDialog(this);
    CModulList* station = app::StationOrMainWindows(m_pStation);
    // Set anew at each opening, as the choice depends on the station's state at that moment.
    GetDlgItem(IDC_SOURCE_COMM_UNIT)->EnableWindow(SourceOffersCommUnit(station));
    CheckRadioButton(IDC_SOURCE_FILE, IDC_SOURCE_COMM_UNIT, IDC_SOURCE_FILE);
    return TRUE;
}

void CDataSourceDlg::OnOK() {
    using namespace dialogs;
    const int checked = GetCheckedRadioButton(IDC_SOURCE_FILE, IDC_SOURCE_COMM_UNIT);
    // No checked button (0) counts as kFile; otherwise 1091 - 1090 = 1 gives kCommUnit.
    m_nChoice = checked == 0 ? kFile : checked - IDC_SOURCE_FILE;
    SetCancelPending();
    EndDialog(IDOK);
}
