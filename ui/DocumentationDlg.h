#pragma once
// The documentation dialog (IDD 152 "Documentation"): the window half of
// ui::CDocumentationDlgLogic. It shows the logic's lists, edits and scroll bar and hands on
// what the person does. The view's documentation command opens it through
// ui::RunDocumentationDialog.

#include <memory>

#include "dialogKit/DlgLogicView.h"
#include "ui/DocumentationDlgLogic.h"

class CModulList;

class CDocumentationDlg : public CDlgLogicView {
public:
    // The parent window, the station's module list, and the company-logo option the dialog
    // keeps but never shows (an empty file name and 0).
    CDocumentationDlg(CWnd* pParent, CModulList* station, const CString& logoFile = CString(), int logoOption = 0);
    ~CDocumentationDlg() override;

    ui::CDocumentationDlgLogic& Logic() { return *m_logic; }
    static const plat::DialogTemplate& Template();

protected:
    void ForwardInit() override;
    CString ForwardEditChange(int id, const CString& text, int* caret) override;
    void ForwardKillFocus(int id) override;
    void ForwardClick(int id) override;
    void ForwardSelect(int id, int index) override;
    void ForwardOK() override { m_logic->OnOK(); }
    void ForwardCancel() override { m_logic->OnCancel(); }
    void ShowMoreState() override;

    afx_msg void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    afx_msg void OnCableTypeEdit();
    afx_msg void OnCableTypeSelect();
    DECLARE_MESSAGE_MAP()

private:
    CDocumentationDlg(CWnd* pParent, std::unique_ptr<ui::CDocumentationDlgLogic> logic, const CString& logoFile,
                      int logoOption);

    std::unique_ptr<ui::CDocumentationDlgLogic> m_logic;
    CWnd* m_pParent;
    CString m_strLogoFile;
    int m_nLogoOption;
};

namespace ui {

// The five column captions: the settings of section "Documentation" where set, else the
// dialog's own captions.
std::array<CString, 5> ReadDocumentationCaptions();

// Runs the documentation dialog for the station modally; IDOK after "&Done", IDCANCEL otherwise
// (at once for a station of only its comm unit).
INT_PTR RunDocumentationDialog(CWnd* parent, CModulList* station);

}  // namespace ui
