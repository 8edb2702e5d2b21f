/*
 * Asks where data is to be stored and leaves the answer in m_nChoice for the caller. OnInitDialog
 * resolves the station through app::StationOrMainWindows, lets OffersCommUnit decide whether the
 * comm unit can be chosen, and checks that button or else the device data. OnOK turns the checked
 * button into the choice and closes the dialog with IDOK.
 */
#include "commUnit/DataDestinationDlg.h"

#include "app/MainWindow.h"
#include "model/ModulList.h"
#include "platform/ui/App.h"
#include "platform/ui/Controls.h"

namespace {

using plat::Ctl;

const plat::DialogTemplate kDestinationTemplate = {
    commUnit::IDD_DATA_DESTINATION,
    "Data Destination",
    {0, 0, 180, 80},
    "MS Sans Serif",
    8,
    0,
    {
        {Ctl::Static, IDC_STATIC, "Data will be stored on file as", {7, 7, 110, 8}},
        {Ctl::RadioButton, commUnit::IDC_DEST_DEFAULT_DATA, "default data", {14, 20, 95, 10}, WS_GROUP},
        {Ctl::RadioButton, commUnit::IDC_DEST_DEVICE_DATA, "device data", {14, 33, 95, 10}},
        {Ctl::RadioButton, commUnit::IDC_DEST_COMM_UNIT, "Comm Unit", {14, 59, 95, 10}},
        {Ctl::DefPushButton, IDOK, "&OK", {123, 7, 50, 14}},
        {Ctl::PushButton, IDCANCEL, "Cancel", {123, 24, 50, 14}},
        // Behind the buttons in the table, so that the three radio buttons stay one group.
        {Ctl::Static, IDC_STATIC, "or ", {7, 47, 30, 8}},
    }};
const plat::DialogTemplateRegistration kRegisterDestination(kDestinationTemplate);

}  // namespace

CDataDestinationDlg::CDataDestinationDlg(CWnd* pParent, CModulList* pStation)
    : CDialog(commUnit::IDD_DATA_DESTINATION, pParent), m_pStation(pStation) {}

// No station, a changed configuration or a negative online state rules the comm unit out; an
// online state of 0 still allows it.
BOOL CDataDestinationDlg::OffersCommUnit(const CModulList* station) {
    return station != nullptr && !station->IsConfigChanged() && station->GetOnlineState() >= 0;
}

BOOL CDataDestinationDlg::OnInitDialog() {
    using namespace commUnit;
    CDialog::OnInitDialog();
    CenterDialog(this);
    CModulList* station = app::StationOrMainWindows(m_pStation);
    const BOOL commUnit = OffersCommUnit(station);
    GetDlgItem(IDC_DEST_COMM_UNIT)->EnableWindow(commUnit);
    // The three buttons are one group, whatever their order on the screen.
    for (int id : {IDC_DEST_DEFAULT_DATA, IDC_DEST_DEVICE_DATA, IDC_DEST_COMM_UNIT}) {
        CheckDlgButton(id, id == (commUnit ? IDC_DEST_COMM_UNIT : IDC_DEST_DEVICE_DATA) ? BST_CHECKED : BST_UNCHECKED);
    }
    return TRUE;
}

void CDataDestinationDlg::OnOK() {
    using namespace commUnit;
    m_nChoice = kDeviceData;
    for (int id : {IDC_DEST_DEVICE_DATA, IDC_DEST_COMM_UNIT, IDC_DEST_DEFAULT_DATA}) {
        // The choice is the button's distance from the device data id, so renumbering the ids
        // changes the values callers receive. With no button checked, kDeviceData stays.
        if (IsDlgButtonChecked(id) == BST_CHECKED) m_nChoice = id - IDC_DEST_DEVICE_DATA;
    }
    SetCancelPending();
    EndDialog(IDOK);
}
