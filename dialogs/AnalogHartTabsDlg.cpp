/*
 * Adds the HART and analog settings to the tabbed channel dialog. The shown channel's working copy
 * is the centre: its values go into members, the data exchange moves them to and from the
 * controls, and storing puts them back into the copy. At each of these steps a family hook handles
 * the further fields of a derived dialog. The extended and HART option dialogs bypass the members
 * and change the copy directly when confirmed, while a reset rewrites the copies first and then
 * refreshes members and controls from them.
 */
#include "dialogs/AnalogHartTabsDlg.h"

#include "comm/MainFrameComm.h"
#include "dialogKit/DialogLogic.h"
#include "dialogs/AnalogExtParamDlg.h"
#include "dialogs/HartParamDlg.h"
#include "model/ModulList.h"
#include "platform/ui/Controls.h"

namespace {
// Only suggestions for a field that can also be typed in: the text is the value here, not the
// item's index as in the mode lists.
const char* const kScaleBegins[] = {"0", "10000"};
}  // namespace

BEGIN_MESSAGE_MAP(CAnalogHartTabsDlg, CChannelTabsDlg)
ON_BN_CLICKED(dialogs::IDC_AH_HART_ON, OnCheckHartOn)
ON_BN_CLICKED(dialogs::IDC_AH_HART_SCAN, OnCheckHartScan)
ON_BN_CLICKED(dialogs::IDC_AH_EXTENDED, OnExtendedChannel)
ON_BN_CLICKED(dialogs::IDC_AH_HART_OPTIONS, OnHartOptions)
ON_BN_CLICKED(dialogs::IDC_MD_RESET, OnResetChannels)
END_MESSAGE_MAP()

CAnalogHartTabsDlg::CAnalogHartTabsDlg(UINT idd, CWnd* pParent, CWnd* pOpener, CModulList* pModulList,
                                       CModul* pModul, int focusId, int rowCount)
    : CChannelTabsDlg(idd, pParent, pOpener, pModulList, pModul, focusId, rowCount) {}

// Without a module list the answer is false, so the options for stations below FW6 apply.
bool CAnalogHartTabsDlg::IsFw6() const { return m_pModulList != nullptr && m_pModulList->IsFw6Mode(); }

// The counterpart of StoreOwnValues: a flag added to one has to be added to the other, or
// switching channels would lose it.
void CAnalogHartTabsDlg::TakeOwnValues() {
    const CAnalogHartChannel& copy = ShownCopy();
    m_bHartOn = copy.GetHartParam()->GetHartOn();
    m_bWithScan = copy.GetHartParam()->GetInternalScan();
    TakeFamilyValues();
}

void CAnalogHartTabsDlg::ExchangeOwnFields(CDataExchange* pDX) {
    using namespace dialogs;
    DDX_Check(pDX, IDC_AH_LFD, m_bLfdOn);
    DDX_Check(pDX, IDC_AH_HART_ON, m_bHartOn);
    DDX_Check(pDX, IDC_AH_HART_SCAN, m_bWithScan);
    ExchangeFamilyFields(pDX);
}

BOOL CAnalogHartTabsDlg::OnInitDialog() {
    using namespace dialogs;
    // The lists get their items before the frame fills the controls.
    FillComboItems(*this, IDC_AH_OPERATING_MODE, kOperatingModeItems);
    FillComboItems(*this, IDC_AH_ERROR_MODE, kErrorModeItems);
    FillComboItems(*this, IDC_SCALE_BEGIN, kScaleBegins);
    FillOwnLists();
    CChannelTabsDlg::OnInitDialog();
    m_tabs.Fill(*this, ChannelCount());
    // A missing module list counts as offline, so no status is requested then.
    const int online = m_pModulList != nullptr ? m_pModulList->GetOnlineState() : CModulList::kOffline;
    if (online != CModulList::kOffline && (IsFrameOperation() || m_pModul->GetState() != 3)) {
        Transfer(comm::WM_MAIN_READ_DATA, kStatusSection);
    }
    // Needs the filled tabs, so it comes after m_tabs.Fill; the tab is selected first and the
    // channel exchanged afterwards.
    if (m_pInitialChannel != nullptr) {
        m_tabs.Select(*this, CChannelTabs::InitialTab(*m_pModul, m_pInitialChannel));
        ExchangeChannel(0);
    }
    // FALSE tells the system to leave the focus where the dialog has put it.
    return FALSE;
}

void CAnalogHartTabsDlg::UpdateChannelControls() {
    using namespace dialogs;
    // The former state is put back at the end instead of false, so a call made during an outer
    // fill does not end that fill early.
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
    // Comes after the family's update so that the box ends up hidden whatever that update did.
    ShowControl(IDC_AH_CHANNEL_ACTIVE, FALSE);
    m_bFilling = filling;
}

// ---- the channel on the tab -------------------------------------------------------------------

BOOL CAnalogHartTabsDlg::StoreOwnValues(CAnalogChannel& shown) {
    // The cast is unchecked: the copies of this dialog have to be CAnalogHartChannel objects. Both
    // HART flags are already in the copy when the family part returns, even if it returns FALSE.
    auto& copy = static_cast<CAnalogHartChannel&>(shown);
    copy.GetHartParam()->SetHartOn(m_bHartOn);
    copy.GetHartParam()->SetInternalScan(m_bWithScan);
    return StoreFamilyValues(copy);
}

// ---- check boxes and buttons --------------------------------------------------------------------

void CAnalogHartTabsDlg::OnCheckHartOn() { HartOnRule(); }

void CAnalogHartTabsDlg::OnCheckHartScan() {}

void CAnalogHartTabsDlg::OnExtendedChannel() {
    using namespace dialogs;
    CAnalogHartChannel& copy = ShownCopy();
    // The dialog edits this local set, so the copy changes only after OK, and then in all nine
    // values.
    AnalogExtValues values = ExtValuesOf(copy);
    const ExtendedSetup setup = GetExtendedSetup();
    const AnalogExtDomains domains{MemberDomainOf(*m_pModul, setup.simulationParam),
                                   MemberDomainOf(*m_pModul, setup.failSafeParam)};
    // In FW6 mode the options are 0, which leaves every field visible and editable and selects
    // percent instead of counter mode.
    if (EditAnalogExt(this, values, IsFw6() ? 0 : setup.belowFw6Options, setup.visibleStatusBits, setup.labelIds,
                      domains)) {
        ApplyExtValues(values, copy);
    }
}

void CAnalogHartTabsDlg::OnHartOptions() {
    CHartParam& hart = *ShownCopy().GetHartParam();
    // Local variables take the edits, so a cancelled dialog leaves the HART parameters alone.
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
    // The order matters: the copies are finished first, then the members are taken from them, and
    // UpdateData(FALSE) puts the members into the controls. Filling the controls earlier would
    // show the values from before the reset.
    ResetChannelCopies();
    if (ResetsHartOff(m_pModul->GetTyp())) {
        // Covers every channel of the module, not just the one on the shown tab.
        for (int i = 0; i < ChannelCount(); ++i) HartCopy(i).GetHartParam()->SetHartOn(0);
    }
    AfterResetCopies();
    OnCopiesReset();
    TakeChannelFlags();
    TakeShownValues();
    // Set after the values were taken from the copy, which could otherwise overwrite them: the
    // reset channel shows as active, with remark and tag number empty.
    m_bActive = 1;
    m_strRemark.Empty();
    m_strTagNo.Empty();
    UpdateData(FALSE);
    UpdateControls();
}
