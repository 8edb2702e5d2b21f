#include "dialogs/AnalogHartTabsDlg.h"

#include "comm/MainFrameComm.h"
#include "dialogKit/DialogLogic.h"
#include "dialogs/AnalogExtParamDlg.h"
#include "dialogs/HartParamDlg.h"
#include "model/ModulList.h"
#include "platform/ui/Controls.h"

using namespace dialogs;

namespace {
const char* const kScaleBegins[] = {"0", "10000"};
}  // namespace

BEGIN_MESSAGE_MAP(CAnalogHartTabsDlg, CModulDataDlg)
ON_NOTIFY(TCN_SELCHANGE, IDC_CHANNEL_TABS, OnSelChangeTab)
ON_BN_CLICKED(IDC_AH_HART_ON, OnCheckHartOn)
ON_BN_CLICKED(IDC_AH_HART_SCAN, OnCheckHartScan)
ON_BN_CLICKED(IDC_AH_EXTENDED, OnExtendedChannel)
ON_BN_CLICKED(IDC_AH_HART_OPTIONS, OnHartOptions)
ON_BN_CLICKED(IDC_MD_RESET, OnResetChannels)
ON_EN_CHANGE(IDC_AH_CHANNEL_TAG, OnChangeChannelTag)
ON_CBN_EDITCHANGE(IDC_SCALE_BEGIN, OnChangeScaleBegin)
ON_CBN_EDITCHANGE(IDC_SCALE_END, OnChangeScaleEnd)
ON_CBN_KILLFOCUS(IDC_SCALE_BEGIN, OnKillFocusScaleBegin)
ON_CBN_KILLFOCUS(IDC_SCALE_END, OnKillFocusScaleEnd)
END_MESSAGE_MAP()

CAnalogHartTabsDlg::CAnalogHartTabsDlg(UINT idd, CWnd* pParent, CWnd* pOpener, CModulList* pModulList,
                                       CModul* pModul, int focusId, int rowCount)
    : CModulDataDlg(idd, pParent, pOpener, pModulList, pModul, focusId, rowCount) {}

bool CAnalogHartTabsDlg::IsFw6() const { return m_pModulList != nullptr && m_pModulList->IsFw6Mode(); }

void CAnalogHartTabsDlg::TakeShownValues() {
    const CAnalogHartChannel& copy = ShownCopy();
    m_bWithStatus = copy.GetScaleStatus();
    m_bChannelActive = copy.IsActive();
    m_strChannelTag = copy.GetTagNo();
    m_bLfdOn = copy.GetLfdOn();
    m_bHartOn = copy.GetHartParam()->GetHartOn();
    m_bWithScan = copy.GetHartParam()->GetInternalScan();
    TakeOwnValues();
}

void CAnalogHartTabsDlg::DoDataExchange(CDataExchange* pDX) {
    const bool filling = m_bFilling;
    if (!pDX->m_bSaveAndValidate) m_bFilling = true;
    CModulDataDlg::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_AH_CHANNEL_TAG, m_strChannelTag);
    DDV_MaxChars(pDX, m_strChannelTag, kMaxTagLength);
    DDX_Check(pDX, IDC_AH_LFD, m_bLfdOn);
    DDX_Check(pDX, IDC_AH_WITH_STATUS, m_bWithStatus);
    DDX_Check(pDX, IDC_AH_CHANNEL_ACTIVE, m_bChannelActive);
    DDX_Check(pDX, IDC_AH_HART_ON, m_bHartOn);
    DDX_Check(pDX, IDC_AH_HART_SCAN, m_bWithScan);
    ExchangeOwnFields(pDX);
    if (!pDX->m_bSaveAndValidate) {
        // One character beyond the limit, which the change handler takes out with the beep.
        if (CWnd* edit = GetDlgItem(IDC_AH_CHANNEL_TAG)) {
            ::SendMessage(edit->GetSafeHwnd(), EM_LIMITTEXT, WPARAM(kMaxTagLength + 1), 0);
        }
    }
    m_bFilling = filling;
}

BOOL CAnalogHartTabsDlg::OnInitDialog() {
    // The lists get their items before the frame fills the controls.
    FillComboItems(*this, IDC_AH_OPERATING_MODE, kOperatingModeItems);
    FillComboItems(*this, IDC_AH_ERROR_MODE, kErrorModeItems);
    FillComboItems(*this, IDC_SCALE_BEGIN, kScaleBegins);
    FillOwnLists();
    CModulDataDlg::OnInitDialog();
    m_tabs.Fill(*this, ChannelCount());
    const int online = m_pModulList != nullptr ? m_pModulList->GetOnlineState() : CModulList::kOffline;
    if (online != CModulList::kOffline && (IsFrameOperation() || m_pModul->GetState() != 3)) {
        Transfer(comm::WM_MAIN_READ_DATA, kStatusSection);
    }
    if (m_pInitialChannel != nullptr) {
        m_tabs.Select(*this, CChannelTabs::InitialTab(*m_pModul, m_pInitialChannel));
        ExchangeChannel(0);
    }
    return FALSE;
}

void CAnalogHartTabsDlg::UpdateChannelControls() {
    const bool filling = m_bFilling;
    m_bFilling = true;
    const CAnalogHartChannel& copy = ShownCopy();
    SelectComboItem(*this, IDC_AH_OPERATING_MODE, copy.GetAMode(), int(std::size(kOperatingModeItems)));
    SelectComboItem(*this, IDC_AH_ERROR_MODE, copy.GetFMode(), int(std::size(kErrorModeItems)));
    ShowScaleLimits(*this, copy);
    if (!m_pModul->IsHartCapable()) {
        for (int id : {IDC_AH_HART_OPTIONS, IDC_AH_HART_GROUP, IDC_AH_HART_ON, IDC_AH_HART_SCAN}) ShowControl(id, FALSE);
    }
    UpdateOwnControls();
    ShowControl(IDC_AH_CHANNEL_ACTIVE, FALSE);
    m_bFilling = filling;
}

// ---- the channel on the tab -------------------------------------------------------------------

BOOL CAnalogHartTabsDlg::ExchangeChannel(int direction) {
    if (direction == 0) {
        TakeShownValues();
        UpdateData(FALSE);
        UpdateControls();
        return TRUE;
    }
    if (!CheckShownChannel()) return FALSE;
    // An entry the data exchange cannot take (it said so) is not stored either.
    if (!UpdateData(TRUE)) return FALSE;
    CAnalogHartChannel& copy = ShownCopy();
    copy.SetAMode(SelectedComboItem(*this, IDC_AH_OPERATING_MODE, copy.GetAMode()));
    copy.SetFMode(SelectedComboItem(*this, IDC_AH_ERROR_MODE, copy.GetFMode()));
    copy.SetLfdOn(m_bLfdOn);
    copy.SetScaleStatus(m_bWithStatus);
    copy.SetActive(m_bChannelActive);
    copy.SetTagNo(m_strChannelTag);
    copy.GetHartParam()->SetHartOn(m_bHartOn);
    copy.GetHartParam()->SetInternalScan(m_bWithScan);
    return StoreOwnValues(copy);
}

BOOL CAnalogHartTabsDlg::StoreShownChannel() {
    if (!ExchangeChannel(1)) return FALSE;
    TakeChannelFlags();
    return TRUE;
}

void CAnalogHartTabsDlg::OnSelChangeTab(NMHDR*, LRESULT* result) {
    *result = 0;
    m_tabs.OnSelChange(*this, [this] { return ExchangeChannel(1); }, [this] { ExchangeChannel(0); });
}

// ---- check boxes and buttons --------------------------------------------------------------------

void CAnalogHartTabsDlg::OnCheckHartOn() { HartOnRule(); }

void CAnalogHartTabsDlg::OnCheckHartScan() {}

void CAnalogHartTabsDlg::OnExtendedChannel() {
    CAnalogHartChannel& copy = ShownCopy();
    AnalogExtValues values = ExtValuesOf(copy);
    const ExtendedSetup setup = GetExtendedSetup();
    if (EditAnalogExt(this, values, IsFw6() ? 0 : setup.belowFw6Options, setup.visibleStatusBits, setup.labelIds)) {
        ApplyExtValues(values, copy);
    }
}

void CAnalogHartTabsDlg::OnHartOptions() {
    CHartParam& hart = *ShownCopy().GetHartParam();
    UINT preambles = UINT(hart.GetPreambles());
    UINT retries = UINT(hart.GetRetry());
    CHartParamDlg dialog(this, &preambles, &retries);
    if (dialog.DoModal() != IDOK) return;
    hart.SetPreambles(int(preambles));
    hart.SetRetry(int(retries));
}

void CAnalogHartTabsDlg::OnResetChannels() {
    // Every value the controls hold is replaced, so none is read from them first (an entry the
    // data exchange would refuse does not stop the Reset that corrects it).
    if (!ConfirmReset()) return;
    ResetChannelCopies();
    if (ResetsHartOff(m_pModul->GetTyp())) {
        for (int i = 0; i < ChannelCount(); ++i) HartCopy(i).GetHartParam()->SetHartOn(0);
    }
    AfterResetCopies();
    TakeChannelFlags();
    TakeShownValues();
    m_bActive = 1;
    m_strRemark.Empty();
    m_strTagNo.Empty();
    UpdateData(FALSE);
    UpdateControls();
}

// ---- typing and leaving the fields --------------------------------------------------------------

void CAnalogHartTabsDlg::OnChangeChannelTag() {
    if (m_bFilling) return;
    LimitEdit(IDC_AH_CHANNEL_TAG, kMaxTagLength);
    m_pModul->SetModified();
}

void CAnalogHartTabsDlg::OnChangeScaleBegin() { FilterScaleField(*this, IDC_SCALE_BEGIN); }

void CAnalogHartTabsDlg::OnChangeScaleEnd() { FilterScaleField(*this, IDC_SCALE_END); }

void CAnalogHartTabsDlg::OnKillFocusScaleBegin() {
    if (!IsFieldCheckSkipped()) ScaleChecked(LeaveScaleBegin(*this, ShownCopy()));
}

void CAnalogHartTabsDlg::OnKillFocusScaleEnd() {
    if (!IsFieldCheckSkipped()) ScaleChecked(LeaveScaleEnd(*this, ShownCopy()));
}
