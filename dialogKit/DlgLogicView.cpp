#include "dialogKit/DlgLogicView.h"

#include <utility>

#include "dialogKit/DlgGuard.h"
#include "platform/ui/Controls.h"

namespace app {

void InstallWindowErrorBeep() {
    BeepFunction installed = SetErrorBeep({});
    SetErrorBeep(installed ? std::move(installed) : BeepFunction([] { MessageBeep(MB_ICONHAND); }));
}

}  // namespace app

namespace {

// Sets a flag for the lifetime of the object and restores it afterwards.
class FlagScope {
public:
    explicit FlagScope(bool& flag) : m_flag(flag), m_previous(std::exchange(flag, true)) {}
    ~FlagScope() { m_flag = m_previous; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    bool& m_flag;
    bool m_previous;
};

const plat::DialogControl* RowOf(const plat::DialogTemplate& tmpl, int id) {
    for (const plat::DialogControl& row : tmpl.controls) {
        if (row.id == id) {
            return &row;
        }
    }
    return nullptr;
}

bool IsKind(const plat::DialogTemplate& tmpl, int id, std::initializer_list<plat::Ctl> kinds) {
    const plat::DialogControl* row = RowOf(tmpl, id);
    if (row == nullptr) {
        return false;
    }
    for (plat::Ctl kind : kinds) {
        if (row->kind == kind) {
            return true;
        }
    }
    return false;
}

}  // namespace

BEGIN_MESSAGE_MAP(CDlgLogicView, CDialog)
ON_CONTROL_RANGE(EN_CHANGE, 0, 0xFFFF, OnEditChange)
ON_CONTROL_RANGE(EN_SETFOCUS, 0, 0xFFFF, OnEditSetFocus)
ON_CONTROL_RANGE(EN_KILLFOCUS, 0, 0xFFFF, OnEditKillFocus)
ON_CONTROL_RANGE(BN_CLICKED, 0, 0xFFFF, OnButtonClicked)
ON_CONTROL_RANGE(LBN_SELCHANGE, 0, 0xFFFF, OnListSelect)
END_MESSAGE_MAP()

CDlgLogicView::CDlgLogicView(const plat::DialogTemplate& dialogTemplate, CWnd* pParent, app::CDialogLogic& logic)
    : CDialog(dialogTemplate, pParent), m_logic(logic), m_template(dialogTemplate) {
    app::InstallWindowErrorBeep();
}

BOOL CDlgLogicView::OnInitDialog() {
    CDialog::OnInitDialog();
    CDlgGuard::CenterDialog(this);
    m_logic.SetOwner(m_hWnd);
    ForwardInit();
    const bool focusRequested = m_logic.PeekFocusRequest() != 0;
    ShowLogicState();
    // The layer gives the first control the focus unless the logic chose one.
    return focusRequested ? FALSE : TRUE;
}

void CDlgLogicView::OnOK() {
    ForwardOK();
    ShowLogicState();
}

void CDlgLogicView::OnCancel() {
    SetCancelPending();
    ForwardCancel();
    ShowLogicState();
}

void CDlgLogicView::ApplyEnabledAndVisible(bool onlyShowing) {
    for (const plat::DialogControl& row : m_template.controls) {
        CWnd* control = row.id == IDC_STATIC ? nullptr : GetDlgItem(row.id);
        if (control == nullptr) {
            continue;
        }
        const BOOL enabled = m_logic.IsEnabled(row.id);
        const BOOL visible = m_logic.IsVisible(row.id);
        if (enabled || !onlyShowing) {
            control->EnableWindow(enabled);
        }
        if (visible || !onlyShowing) {
            control->ShowWindow(visible ? SW_SHOW : SW_HIDE);
        }
    }
}

BOOL CDlgLogicView::ApplyFocusRequest() {
    const int id = m_logic.TakeFocusRequest();
    CWnd* control = id != 0 ? GetDlgItem(id) : nullptr;
    if (control == nullptr) {
        return FALSE;
    }
    GotoDlgCtrl(control);
    return TRUE;
}

void CDlgLogicView::ShowLogicState() {
    if (m_hWnd == nullptr) {
        return;
    }
    // Controls the logic turns on come first, so that the focus can go to one of them; the
    // focus moves before anything is turned off, so that no control loses the focus by being
    // disabled. Moving the focus runs the logic's focus handlers, so its state is read again.
    ApplyEnabledAndVisible(true);
    ApplyFocusRequest();
    {
        FlagScope applying(m_bApplying);
        ApplyEnabledAndVisible(false);
        for (const plat::DialogControl& row : m_template.controls) {
            if (row.id == IDC_STATIC) {
                continue;
            }
            if (row.kind == plat::Ctl::RadioButton) {
                CheckDlgButton(row.id, m_logic.IsChecked(row.id) ? BST_CHECKED : BST_UNCHECKED);
            }
            if (const std::optional<CString> text = m_logic.GetText(row.id)) {
                CString current;
                GetDlgItemText(row.id, current);
                if (current != *text) {
                    SetDlgItemText(row.id, *text);
                }
            }
        }
        if (const std::optional<CString> caption = m_logic.GetText(app::CDialogLogic::kCaptionId)) {
            SetWindowText(*caption);
        }
        ShowMoreState();
    }
    // A focus handler of the logic may have asked for the focus again.
    ApplyFocusRequest();
    if (m_logic.GetResult() != 0 && IsModal()) {
        EndDialog(m_logic.GetResult());
    }
}

void CDlgLogicView::OnEditChange(UINT id) {
    if (m_bApplying || !IsKind(m_template, int(id), {plat::Ctl::Edit})) {
        return;
    }
    auto* edit = static_cast<CEdit*>(GetDlgItem(int(id)));
    CString text;
    edit->GetWindowText(text);
    int start = 0;
    int caret = 0;
    edit->GetSel(start, caret);
    const CString fixed = ForwardEditChange(int(id), text, &caret);
    if (fixed != text) {
        FlagScope applying(m_bApplying);
        edit->SetWindowText(fixed);
        edit->SetSel(caret, caret);
    }
    ShowLogicState();
}

void CDlgLogicView::OnEditSetFocus(UINT id) {
    if (int(id) == m_nFocusId) {
        return;  // back from another window
    }
    if (m_nFocusId != 0) {
        // The field was left for another window and the focus came back elsewhere.
        ForwardKillFocus(std::exchange(m_nFocusId, 0));
    }
    m_nFocusId = int(id);
    ForwardSetFocus(int(id));
    ShowLogicState();
}

void CDlgLogicView::OnEditKillFocus(UINT id) {
    CWnd* now = CWnd::GetFocus();
    CWnd* nowTop = now != nullptr ? now->GetTopLevelParent() : nullptr;
    if (now != nullptr && (nowTop == nullptr || nowTop->GetSafeHwnd() != m_hWnd)) {
        return;  // another window (a message box) took the focus for a while
    }
    if (IsCancelPending(this)) {
        return;  // on the way to Cancel
    }
    if (m_nFocusId == int(id)) {
        m_nFocusId = 0;
    }
    ForwardKillFocus(int(id));
    ShowLogicState();
}

void CDlgLogicView::OnButtonClicked(UINT id) {
    if (int(id) == IDOK) {
        // Enter reaches the dialog as OK even while the logic keeps the OK button disabled.
        const CWnd* ok = GetDlgItem(IDOK);
        if (ok != nullptr && !ok->IsWindowEnabled()) {
            MessageBeep(MB_OK);
            return;
        }
        OnOK();
    } else if (int(id) == IDCANCEL) {
        OnCancel();
    } else if (IsKind(m_template, int(id),
                      {plat::Ctl::PushButton, plat::Ctl::DefPushButton, plat::Ctl::RadioButton, plat::Ctl::CheckBox})) {
        ForwardClick(int(id));
        ShowLogicState();
    }
}

void CDlgLogicView::OnListSelect(UINT id) {
    if (m_bApplying || !IsKind(m_template, int(id), {plat::Ctl::ListBox})) {
        return;
    }
    ForwardSelect(int(id), static_cast<CListBox*>(GetDlgItem(int(id)))->GetCurSel());
    ShowLogicState();
}
