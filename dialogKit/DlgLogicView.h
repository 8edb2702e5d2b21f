#pragma once
// The window side of the user dialogs, whose rules live in logic objects without windows
// (app::CDialogLogic: CLoginLogic, CChangePasswordLogic, CUserAdminLogic).
//
// CDlgLogicView forwards what the person does (an edit changed, an edit got or lost the focus,
// a button was clicked, a list item selected, OK, Cancel) to the logic and then shows the
// logic's state: enabled and visible controls, checked radio buttons, texts and the caption,
// the focus it asks for, and the end of the dialog. An edit's text is replaced by what the
// logic answers for it (the fields' rules) with the caret kept where the logic puts it.
//
// Focus moving to another window (a message box the logic shows) does not count as leaving the
// field, nor its coming back as entering it again: the logic sees only moves between the
// dialog's own controls, as a person does. Nor does a field left for the Cancel button (the
// input guard's cancel-pending rule): pressing Cancel never runs the checks of the field left.
// Should the focus go on from Cancel to another field, the field left is reported then.

#include "dialogKit/DlgGuard.h"
#include "dialogKit/DialogLogic.h"
#include "platform/ui/Dialog.h"

namespace app {

// Installs the window layer's error sound as the user dialogs' error beep, unless a beep is
// installed already (tests install a counting one).
void InstallWindowErrorBeep();

}  // namespace app

class CDlgLogicView : public CDialog, public CDlgGuard {
public:
    CDlgLogicView(const plat::DialogTemplate& dialogTemplate, CWnd* pParent, app::CDialogLogic& logic);

protected:
    // What the dialog hands on to its logic.
    virtual void ForwardInit() = 0;
    virtual CString ForwardEditChange(int id, const CString& text, int* caret) { return text; }
    virtual void ForwardSetFocus(int id) {}
    virtual void ForwardKillFocus(int id) {}
    // A push button or radio button other than OK and Cancel.
    virtual void ForwardClick(int id) {}
    virtual void ForwardSelect(int id, int index) {}
    virtual void ForwardOK() = 0;
    virtual void ForwardCancel() = 0;
    // Shows what the logic holds beyond the common control state (list contents).
    virtual void ShowMoreState() {}

    // Shows the logic's state (see above); ends the dialog when the logic has ended it.
    void ShowLogicState();

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    afx_msg void OnEditChange(UINT id);
    afx_msg void OnEditSetFocus(UINT id);
    afx_msg void OnEditKillFocus(UINT id);
    afx_msg void OnButtonClicked(UINT id);
    afx_msg void OnListSelect(UINT id);
    DECLARE_MESSAGE_MAP()

    app::CDialogLogic& m_logic;
    const plat::DialogTemplate& m_template;

private:
    void ApplyEnabledAndVisible(bool onlyShowing);
    // TRUE when the focus was moved.
    BOOL ApplyFocusRequest();

    bool m_bApplying = false;  // the dialog is changing its controls: their changes are its own
    int m_nFocusId = 0;        // the field the logic was told has the focus
};

// The forwarding for logic objects with the edit-field handlers of the login and password
// dialogs (OnInitDialog, OnEditChange, OnSetFocus, OnKillFocus, OnOK, OnCancel).
template <class Logic>
class CFieldLogicDlg : public CDlgLogicView {
public:
    CFieldLogicDlg(const plat::DialogTemplate& dialogTemplate, CWnd* pParent, Logic& logic)
        : CDlgLogicView(dialogTemplate, pParent, logic), m_rLogic(logic) {}

protected:
    void ForwardInit() override { m_rLogic.OnInitDialog(); }
    CString ForwardEditChange(int id, const CString& text, int* caret) override {
        return m_rLogic.OnEditChange(id, text, caret);
    }
    void ForwardSetFocus(int id) override { m_rLogic.OnSetFocus(id); }
    void ForwardKillFocus(int id) override { m_rLogic.OnKillFocus(id); }
    void ForwardOK() override { m_rLogic.OnOK(); }
    void ForwardCancel() override { m_rLogic.OnCancel(); }

    Logic& m_rLogic;
};
