/*
 * Runs the dialogs that show one channel at a time on a tab over one set of controls. The template
 * builder places the shared and the channel's controls, CChannelTabs remembers which tab is shown,
 * and CChannelTabsDlg moves values between the controls and that tab's working copy. A tab change
 * first stores the shown channel, then moves the index, then loads the new one; a refused store
 * leaves the tab as it was. A refusal is kept as a flag, a field id and the refused text, which
 * together decide whether leaving the field or the tab may go on.
 */
#include "dialogs/ChannelTabs.h"

#include "dialogKit/DialogLogic.h"
#include "dialogs/AnalogChannelFields.h"
#include "dialogs/EditFilters.h"
#include "dialogs/ModulDataDlg.h"
#include "model/AnalogChannel.h"
#include "model/Modul.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"

namespace dialogs {
namespace {

CTabCtrl* Tabs(CDialog& dialog) { return static_cast<CTabCtrl*>(dialog.GetDlgItem(IDC_CHANNEL_TABS)); }

using plat::Ctl;

}  // namespace

plat::DialogTemplate ChannelTabsTemplate(UINT idd, const char* caption, plat::DluRect area,
                                         std::vector<plat::DialogControl> channelControls, ChannelTabsHeader header) {
    plat::DialogTemplate t;
    t.id = idd;
    t.caption = caption;
    std::vector<plat::DialogControl>& c = t.controls;
    c = {
        {Ctl::Static, IDC_STATIC, "Module/Type:", {7, 8, 45, 8}},
        {Ctl::Static, IDC_MD_DEVICE, "", {55, 7, 40, 10}},
        {Ctl::Static, IDC_MD_DESCRIPTION, "", {100, 7, 230, 10}},
        // The group's caption stands above its frame: the frame encloses the row below it.
        {Ctl::GroupBox, IDC_STATIC, "Device Data", {7, 18, area.cx + 12, 29}},
        {Ctl::CheckBox, IDC_MD_ACTIVE, header.active, {13, 30, 66, 10}},
        {Ctl::Static, IDC_STATIC, "S&lot:", {82, 31, 17, 8}},
        {Ctl::Edit, IDC_MD_SLOT, "", {100, 29, 22, 12}},
        {Ctl::Static, IDC_STATIC, header.tag, {126, 31, 64, 8}},
        {Ctl::Edit, IDC_MD_TAG, "", {192, 29, 130, 12}, ES_AUTOHSCROLL},
    };
    // The tab first: the channel controls lie over its display area.
    const int tabTop = 50;
    const int tabHeight = area.cy + 24;
    c.push_back({Ctl::Tab, IDC_CHANNEL_TABS, "", {7, tabTop, area.cx + 12, tabHeight}});
    // The controls come with coordinates relative to the channel area: one at 0, 0 lands at 13,
    // 68, inside the tab's frame.
    for (plat::DialogControl control : channelControls) {
        control.rect.x += 13;
        control.rect.y += tabTop + 18;
        c.push_back(control);
    }
    const int remarks = tabTop + tabHeight + 6;
    c.push_back({Ctl::Static, IDC_STATIC, "Remar&ks:", {7, remarks + 2, 40, 8}});
    c.push_back({Ctl::Edit, IDC_MD_REMARK, "", {50, remarks, area.cx - 31, 28},
                 ES_MULTILINE | ES_AUTOVSCROLL | WS_VSCROLL});
    const int buttonsX = area.cx + 26;
    const struct {
        Ctl kind;
        int id;
        const char* text;
        int row;
    } kButtons[] = {{Ctl::DefPushButton, IDOK, "&OK", 0},        {Ctl::PushButton, IDCANCEL, "C&ancel", 1},
                    {Ctl::PushButton, IDC_MD_LOAD, "&Load", 2},   {Ctl::PushButton, IDC_MD_SAVE, "&Save", 3},
                    {Ctl::PushButton, IDC_MD_RESET, "Re&set", 4}, {Ctl::PushButton, IDC_MD_HELP, "&Help", 5},
                    {Ctl::PushButton, IDC_MD_REACTIVATE, "Reactivate", 6},
                    {Ctl::PushButton, IDC_MD_MODBUS, "MODBUS addr.", 6}};
    for (const auto& b : kButtons) c.push_back({b.kind, b.id, b.text, {buttonsX, 7 + 18 * b.row, 55, 14}});
    t.rect = {0, 0, buttonsX + 62, remarks + 35};
    return t;
}

int CChannelTabs::InitialTab(CModul& modul, const CChannel* channel) {
    if (channel == nullptr) return 0;
    const int index = modul.GetChannelIndex(channel);
    return index < 0 ? 0 : index;
}

void CChannelTabs::Fill(CDialog& dialog, int count) {
    CTabCtrl* tabs = Tabs(dialog);
    if (tabs == nullptr) return;
    CString caption;
    caption.LoadString(IDS_CHANNEL);
    for (int i = 0; i < count; ++i) {
        CString text;
        text.Format("%s %d", caption.GetString(), i + 1);
        tabs->InsertItem(i, text);
    }
    Select(dialog, 0);
}

// Moves the control and the remembered index together but loads no values. SetCurSel sends no
// TCN_SELCHANGE, so this does not run the tab change handler.
void CChannelTabs::Select(CDialog& dialog, int tab) {
    if (CTabCtrl* tabs = Tabs(dialog)) tabs->SetCurSel(tab);
    m_nShown = tab;
}

void CChannelTabs::OnSelChange(CDialog& dialog, const std::function<BOOL()>& store,
                               const std::function<void()>& load) {
    CTabCtrl* tabs = Tabs(dialog);
    if (tabs == nullptr) return;
    const int selected = tabs->GetCurSel();
    if (selected == m_nShown || selected < 0) return;
    // Taking the focus lets the field that had it run its kill-focus check before the store reads
    // the controls.
    dialog.GotoDlgCtrl(tabs);
    if (!store()) {
        tabs->SetCurSel(m_nShown);
        return;
    }
    // Has to come after the store and before the load, as both find their copy through the shown
    // index.
    m_nShown = selected;
    load();
}

}  // namespace dialogs

// ---- the tabbed channel dialogs -------------------------------------------------------------------

namespace {
// The controls every tabbed channel dialog has at these ids.
constexpr int IDC_TAB_CHANNEL_TAG = 1023;
constexpr int IDC_TAB_CHANNEL_ACTIVE = 1908;
constexpr int IDC_TAB_OPERATING_MODE = 1801;
constexpr int IDC_TAB_ERROR_MODE = 1810;
constexpr int IDC_TAB_WITH_STATUS = 1758;
}  // namespace

BEGIN_MESSAGE_MAP(CChannelTabsDlg, CModulDataDlg)
ON_NOTIFY(TCN_SELCHANGE, dialogs::IDC_CHANNEL_TABS, OnSelChangeTab)
ON_EN_CHANGE(IDC_TAB_CHANNEL_TAG, OnChangeChannelTag)
ON_CBN_EDITCHANGE(dialogs::IDC_SCALE_BEGIN, OnChangeScaleBegin)
ON_CBN_EDITCHANGE(dialogs::IDC_SCALE_END, OnChangeScaleEnd)
ON_CBN_KILLFOCUS(dialogs::IDC_SCALE_BEGIN, OnKillFocusScaleBegin)
ON_CBN_KILLFOCUS(dialogs::IDC_SCALE_END, OnKillFocusScaleEnd)
END_MESSAGE_MAP()

CChannelTabsDlg::CChannelTabsDlg(UINT idd, CWnd* pParent, CWnd* pOpener, CModulList* pModulList, CModul* pModul,
                                 int focusId, int rowCount)
    : CModulDataDlg(idd, pParent, pOpener, pModulList, pModul, focusId, rowCount) {}

// Fills the members; the controls follow with the next UpdateData(FALSE). The two mode lists have
// no member here, and ExchangeChannel reads them straight from the controls.
void CChannelTabsDlg::TakeShownValues() {
    const CAnalogChannel& copy = ShownCopy();
    m_bWithStatus = copy.GetScaleStatus();
    m_bChannelActive = copy.IsActive();
    m_strChannelTag = copy.GetTagNo();
    m_bLfdOn = copy.GetLfdOn();
    TakeOwnValues();
}

// A refusal belonged to the text typed for the former copies, so it ends with them.
void CChannelTabsDlg::OnCopiesTaken() {
    TakeShownValues();
    m_bCheckFailed = 0;
}

void CChannelTabsDlg::DoDataExchange(CDataExchange* pDX) {
    using namespace dialogs;
    // Setting an edit's text raises change notifications, and m_bFilling keeps OnChangeChannelTag
    // from marking the module modified. The earlier value is restored rather than false, because
    // ExchangeChannel(0) still needs the flag for UpdateControls.
    const bool filling = m_bFilling;
    if (!pDX->m_bSaveAndValidate) m_bFilling = true;
    CModulDataDlg::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_TAB_CHANNEL_TAG, m_strChannelTag);
    // MFC's checks act on the control exchanged last, so they have to follow the DDX_Text of the
    // same field.
    DDV_MaxChars(pDX, m_strChannelTag, kMaxTagLength);
    DDV_FileText(pDX, m_strChannelTag);
    DDX_Check(pDX, IDC_TAB_WITH_STATUS, m_bWithStatus);
    DDX_Check(pDX, IDC_TAB_CHANNEL_ACTIVE, m_bChannelActive);
    ExchangeOwnFields(pDX);
    if (!pDX->m_bSaveAndValidate) {
        // One character beyond the limit, which the change handler takes out with the beep.
        if (CWnd* edit = GetDlgItem(IDC_TAB_CHANNEL_TAG)) {
            ::SendMessage(edit->GetSafeHwnd(), EM_LIMITTEXT, WPARAM(kMaxTagLength + 1), 0);
        }
    }
    m_bFilling = filling;
}

// Direction 0 loads the shown copy into the controls; any other value stores the controls into the
// copy and may return FALSE.
BOOL CChannelTabsDlg::ExchangeChannel(int direction) {
    using namespace dialogs;
    if (direction == 0) {
        TakeShownValues();
        const bool filling = m_bFilling;
        m_bFilling = true;
        UpdateData(FALSE);
        UpdateControls();
        m_bFilling = filling;
        return TRUE;
    }
    // A refused field keeps the store back until it holds a value its check takes.
    DropRefusalOfHiddenField();
    // A standing refusal ends the store before CheckShownChannel runs or the copy is touched.
    if (m_bCheckFailed || !CheckShownChannel()) return FALSE;
    // An entry the data exchange cannot take (it said so) is not stored either.
    if (!UpdateData(TRUE)) return FALSE;
    CAnalogChannel& copy = ShownCopy();
    copy.SetAMode(SelectedComboItem(*this, IDC_TAB_OPERATING_MODE, copy.GetAMode()));
    copy.SetFMode(SelectedComboItem(*this, IDC_TAB_ERROR_MODE, copy.GetFMode()));
    copy.SetLfdOn(m_bLfdOn);
    copy.SetScaleStatus(m_bWithStatus);
    copy.SetActive(m_bChannelActive);
    copy.SetTagNo(m_strChannelTag);
    // The flag is asked again because StoreOwnValues may note a refusal itself.
    return StoreOwnValues(copy) && !m_bCheckFailed;
}

BOOL CChannelTabsDlg::StoreShownChannel() {
    if (!ExchangeChannel(1)) return FALSE;
    TakeChannelFlags();
    return TRUE;
}

// Reads the text from the control, so it has to be called while the field still shows what was
// refused.
void CChannelTabsDlg::NoteRefusal(int id) {
    CString text;
    GetDlgItemText(id, text);
    NoteRefusal(id, text);
}

void CChannelTabsDlg::NoteRefusal(int id, const CString& refused) {
    m_bCheckFailed = 1;
    m_nRefusedField = id;
    m_strRefusedText = refused;
}

// The user could not correct a field that is out of reach, and its refusal would block the store
// for good. Field id 0 names no field, so such a refusal stays.
void CChannelTabsDlg::DropRefusalOfHiddenField() {
    using namespace dialogs;
    if (m_bCheckFailed && m_nRefusedField != 0 && !UserCanChange(*this, m_nRefusedField)) m_bCheckFailed = 0;
}

// Compares the field with the refused text: after a refused "99" the refusal stands while the
// field still reads "99". Once it reads "9" the result is false and a new check can run, though
// m_bCheckFailed stays set until then.
bool CChannelTabsDlg::RefusalStands() {
    DropRefusalOfHiddenField();
    if (!m_bCheckFailed) return false;
    CString text;
    GetDlgItemText(m_nRefusedField, text);
    return text == m_strRefusedText;
}

BOOL CChannelTabsDlg::LeaveFieldFor(int buttonId) {
    // The refused field has told the user already (as OK or Save took the focus): the dialog
    // stays.
    return !RefusalStands() && CModulDataDlg::LeaveFieldFor(buttonId);
}

void CChannelTabsDlg::OnSelChangeTab(NMHDR*, LRESULT* result) {
    *result = 0;
    // The refused field has told the user already (as the tab took the focus): the tab stays.
    if (RefusalStands()) {
        m_tabs.Select(*this, m_tabs.Shown());
        return;
    }
    m_tabs.OnSelChange(*this, [this] { return ExchangeChannel(1); }, [this] { ExchangeChannel(0); });
}

BOOL CChannelTabsDlg::Refuse(int id, UINT textId, double low, double high, bool integers) {
    NoteRefusal(id);
    return RefuseField(id, textId, low, high, integers);
}

// Returns TRUE so that a check can end with it. Field id and text stay behind; they are read only
// while the flag is set.
BOOL CChannelTabsDlg::Accept() {
    m_bCheckFailed = 0;
    return TRUE;
}

void CChannelTabsDlg::OnChangeChannelTag() {
    using namespace dialogs;
    if (m_bFilling) return;
    LimitEdit(IDC_TAB_CHANNEL_TAG, kMaxTagLength);
    m_pModul->SetModified();
}

void CChannelTabsDlg::OnChangeScaleBegin() { using namespace dialogs; FilterScaleField(*this, IDC_SCALE_BEGIN); }

void CChannelTabsDlg::OnChangeScaleEnd() { using namespace dialogs; FilterScaleField(*this, IDC_SCALE_END); }

// Shared by both limits, with leave as the check of the one being left. The typed text is read
// before that check, which may put the copy's limit into the field.
void CChannelTabsDlg::ScaleLeft(int id, BOOL (*leave)(CDialog&, CAnalogChannel&)) {
    if (IsFieldCheckSkipped()) return;
    CString typed;
    GetDlgItemText(id, typed);
    const BOOL accepted = leave(*this, ShownCopy());
    if (!ScaleRefusalHolds()) return;
    // A refused limit shows the copy's again at once: the refusal stands on the text typed, which
    // the field no longer shows, so the next OK or tab change leaves the field with the copy's
    // limit, which its check takes.
    if (accepted) {
        Accept();
    } else {
        // Passes the typed text, since reading the field now would give the copy's limit and
        // RefusalStands would hold on to it.
        NoteRefusal(id, typed);
    }
}

void CChannelTabsDlg::OnKillFocusScaleBegin() { using namespace dialogs; ScaleLeft(IDC_SCALE_BEGIN, &LeaveScaleBegin); }

void CChannelTabsDlg::OnKillFocusScaleEnd() { using namespace dialogs; ScaleLeft(IDC_SCALE_END, &LeaveScaleEnd); }
