#pragma once
// The "Create Comm Unit" dialog (IDD 190): the user picks the kind of comm unit for a new
// station. List 1882 offers the ten kinds, one row each (product line, type, firmware,
// description, separated by tabs); row 2 is chosen when the dialog opens. Choosing a row makes
// it the selection, a double click on a row ends the dialog as OK. Every row is accepted
// stand-alone and in frame operation.
//
// The rows and what the new station's comm unit becomes for each (kCommUnitChoices) carry no
// window; the list view's "New station" command builds the station from them.

#include "dialogKit/DlgGuard.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"

namespace ui {

constexpr UINT IDD_CREATE_COMM_UNIT = 190;
constexpr int IDC_COMM_UNIT_KINDS = 1882;
constexpr int IDC_COMM_UNIT_HEADS = 1883;

// One row of the dialog and the station it creates.
struct CommUnitChoice {
    UINT textId;  // the row's text in the string table
    int typeCode;
    bool zun;
    bool fw5;
    bool fw6;
};

constexpr CommUnitChoice kCommUnitChoices[] = {
    {61970, 8103, false, false, false},
    {61971, 8103, false, true, false},
    {61972, 8105, false, true, true},
    {61973, 8107, false, true, true},
    {61974, 8111, false, true, true},
    {61980, 8203, true, false, false},
    {61981, 8203, true, true, false},
    {61982, 8205, true, true, true},
    {61983, 8207, true, true, true},
    {61984, 8211, true, true, true},
};
constexpr int kCommUnitChoiceCount = int(sizeof(kCommUnitChoices) / sizeof(kCommUnitChoices[0]));
constexpr int kDefaultCommUnitChoice = 2;

// The row's entry; nullptr for an index outside the ten rows.
inline const CommUnitChoice* FindCommUnitChoice(int index) {
    return index >= 0 && index < kCommUnitChoiceCount ? &kCommUnitChoices[index] : nullptr;
}

}  // namespace ui

class CCreateCommUnitDlg : public CDialog, public CDlgGuard {
public:
    explicit CCreateCommUnitDlg(CWnd* pParent = nullptr);

    CListBox m_List;
    // The zero-based index of the chosen row.
    int m_nSelection = ui::kDefaultCommUnitChoice;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    afx_msg void OnSelChange();
    afx_msg void OnDoubleClick();
    DECLARE_MESSAGE_MAP()
};
