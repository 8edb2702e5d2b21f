#include "commUnit/DataDestinationDlg.h"

#include "platform/ui/Controls.h"

using namespace commUnit;

namespace {

using plat::Ctl;

const plat::DialogTemplate kDestinationTemplate = {
    IDD_DATA_DESTINATION,
    "Data destination",
    {0, 0, 180, 66},
    "MS Sans Serif",
    8,
    0,
    {
        {Ctl::GroupBox, IDC_STATIC, "Save to", {7, 4, 110, 55}},
        {Ctl::RadioButton, IDC_DEST_DEVICE_DATA, "device data", {14, 16, 95, 10}, WS_GROUP},
        {Ctl::RadioButton, IDC_DEST_COMM_UNIT, "Comm Unit", {14, 29, 95, 10}},
        {Ctl::RadioButton, IDC_DEST_DEFAULT_DATA, "default data", {14, 42, 95, 10}},
        {Ctl::DefPushButton, IDOK, "OK", {123, 7, 50, 14}},
        {Ctl::PushButton, IDCANCEL, "Cancel", {123, 24, 50, 14}},
    }};
const plat::DialogTemplateRegistration kRegisterDestination(kDestinationTemplate);

}  // namespace

CDataDestinationDlg::CDataDestinationDlg(CWnd* pParent, CModulList* pStation)
    : CDialog(IDD_DATA_DESTINATION, pParent), m_pStation(pStation) {}

BOOL CDataDestinationDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    CenterDialog(this);
    CheckRadioButton(IDC_DEST_DEVICE_DATA, IDC_DEST_DEFAULT_DATA, IDC_DEST_DEVICE_DATA + m_nChoice);
    return TRUE;
}

void CDataDestinationDlg::OnOK() {
    const int checked = GetCheckedRadioButton(IDC_DEST_DEVICE_DATA, IDC_DEST_DEFAULT_DATA);
    m_nChoice = checked == 0 ? kDeviceData : checked - IDC_DEST_DEVICE_DATA;
    SetCancelPending();
    EndDialog(IDOK);
}
