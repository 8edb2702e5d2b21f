/*
 * Fills the shared binary rows dialog with one valve output row and two input rows. The layout is
 * built once at start-up, becomes a registered dialog template, and is handed to the base class by
 * the constructor, so the template and the row logic use the same ids. The overrides add the
 * firmware rules, the Extended options and the shortened description. The two Runswap marks go
 * from the module into members, through hidden check boxes, and back in ApplyOwnValues.
 */
#include "dialogs/ValveDriverDataDlg.h"

#include "model/ModulList.h"
#include "platform/ui/Controls.h"

using namespace dialogs;

namespace {

using plat::Ctl;

BinaryRowsLayout ValveLayout() {
    BinaryRow valve{IDC_BR_LABEL,           IDC_VD_VALVE_TAG, IDC_VD_VALVE_LOGIC_1, IDC_VD_VALVE_LOGIC_0,
                    IDC_VD_VALVE_OPERATING_MODE, IDC_VD_VALVE_ERROR_MODE, IDC_VD_VALVE_LFD, IDC_VD_VALVE_EXTENDED, 0};
    BinaryRow input1 = StandardRow(0);
    BinaryRow input2 = StandardRow(1);
    // The valve row takes the first label id, so the inputs' labels move up by one, while their
    // other controls keep the ids of standard rows 0 and 1.
    input1.label = IDC_BR_LABEL + 1;
    input2.label = IDC_BR_LABEL + 2;
    return BinaryRowsLayout{IDD_VALVE_DRIVER,
                            "Module Data: Solenoid Valve Driver ",
                            {{"Valve", "TAG-No. Ch.", "force valve to", 0, 1}, {"Input", "TAG-No. Ch.", "closed contact =", 1, 2}},
                            {valve, input1, input2},
                            {"Valve (K0):", "Input 1 (K1):", "Input 2 (K2):"},
                            false,
                            {{Ctl::CheckBox, IDC_VD_MARK_DELETE, "Modul zum L\xC3\xB6schen vormerken", {7, 0, 130, 10}, plat::kHidden},
                             {Ctl::CheckBox, IDC_VD_MARK_INSERT, "Modul zum Einf\xC3\xBCgen vormerken", {140, 0, 130, 10}, plat::kHidden}}};
}

// These three constants depend on each other in this order: namespace-scope objects of one source
// file are initialised from top to bottom.
const BinaryRowsLayout kValveLayout = ValveLayout();
const plat::DialogTemplate kValveTemplate = BinaryRowsTemplate(kValveLayout);
const plat::DialogTemplateRegistration kRegisterValve(kValveTemplate);

}  // namespace

CString dialogs::DescriptionBehindComma(const CString& description) {
    const int comma = description.Find(',');
    // Only the first comma splits: "A, B, C" gives "B, C", and "A," gives an empty string.
    if (comma < 0) return description;
    CString rest = description.Mid(comma + 1);
    rest.TrimLeft();
    return rest;
}

BEGIN_MESSAGE_MAP(CValveDriverDataDlg, CModulDataDlg)
ON_CONTROL_RANGE(EN_CHANGE, IDC_VD_VALVE_TAG, IDC_VD_VALVE_TAG, OnChangeChannelTagNo)
ON_CONTROL_RANGE(BN_CLICKED, IDC_VD_VALVE_EXTENDED, IDC_VD_VALVE_EXTENDED, OnExtendedButton)
END_MESSAGE_MAP()

CValveDriverDataDlg::CValveDriverDataDlg(CWnd* pParent, CWnd* pOpener, CModulList* pModulList, CModul* pModul,
                                         CChannel*, int focusId)
    : CBinaryRowsDlgOf<CBinChannel>(kValveLayout, pParent, pOpener, pModulList, pModul, focusId),
      // The first marks, 0 while the Runswap mode is off.
      m_bMarkDelete(pModul->GetRunswapStatus() & 0x01),
      m_bMarkInsert((pModul->GetRunswapStatus() >> 8) & 0x01) {
    m_bTypingMarksModul = false;
    m_bRefreshAfterDownload = true;
}

void CValveDriverDataDlg::DoDataExchange(CDataExchange* pDX) {
    CModulDataDlg::DoDataExchange(pDX);
    DDX_Check(pDX, IDC_VD_MARK_DELETE, m_bMarkDelete);
    DDX_Check(pDX, IDC_VD_MARK_INSERT, m_bMarkInsert);
}

CString CValveDriverDataDlg::GetDescriptionText() const {
    return DescriptionBehindComma(m_pModul->GetDeviceDescription());
}

void CValveDriverDataDlg::UpdateRowRules() {
    // Below firmware 6 the valve cannot be forced and the inputs keep their error modes; the
    // valve's error mode stays changeable.
    const BOOL fw6 = m_pModulList != nullptr && m_pModulList->IsFw6Mode();
    // Without a module list, fw6 is false and all four controls are disabled. Rows 1 and 2 are the
    // inputs.
    for (int id : {int(IDC_VD_VALVE_LOGIC_1), int(IDC_VD_VALVE_LOGIC_0), Row(1).fMode, Row(2).fMode}) EnableControl(id, fw6);
}

unsigned CValveDriverDataDlg::GetExtendedOptions(int row) const {
    return DigitalOptionsFor(m_pModulList, ExtendedRule::BinaryInput, m_aChannel.at(size_t(row)).IsOutput() != 0);
}

bool CValveDriverDataDlg::OwnValuesDiffer() const {
    // Bit 0 is the delete mark and bit 8 the insert mark. Held 0x0100 with both members 0 differs
    // in the insert mark.
    const int held = m_pModul->GetHeldRunswapMarks();
    return (held & 0x01) != m_bMarkDelete || ((held >> 8) & 0x01) != m_bMarkInsert;
}

void CValveDriverDataDlg::ApplyOwnValues() {
    m_pModul->SetRunswapDeleteBit(m_bMarkDelete, 0);
    m_pModul->SetRunswapInsertBit(m_bMarkInsert, 0);
}

// The insert mark keeps its value here.
void CValveDriverDataDlg::OnReactivated() { m_bMarkDelete = 0; }
