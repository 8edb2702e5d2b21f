/*
 * Lets the user pick a field separator and converts between its character code and its position in
 * the combo box. Two parallel arrays hold the characters and their item texts, and both
 * conversions rely on that shared order. The dialog selects an item when it opens and writes the
 * caller's int only on OK.
 */
#include "ui/SeparatorDlg.h"

#include "platform/ui/Controls.h"

namespace {

// The items of the combo box, in order; the last one stands for the tab character.
constexpr char kSeparators[] = {':', ';', ',', '_', '\t'};
constexpr const char* kItemTexts[] = {":", ";", ",", "_", "TAB"};
// A char takes one byte, so the size of the array is also its item count, here 5.
constexpr int kItemCount = int(sizeof(kSeparators));

const plat::DialogTemplate kSeparatorTemplate = {
    ui::IDD_SEPARATOR,
    "Export / Import",
    {0, 0, 173, 68},
    "MS Sans Serif",
    8,
    0,
    {
        {plat::Ctl::Static, IDC_STATIC, "Select sepearator for ASCII-File.", {10, 10, 153, 10}},
        {plat::Ctl::ComboBox, ui::IDC_SEPARATOR, "", {10, 24, 60, 80}, WS_VSCROLL},
        {plat::Ctl::DefPushButton, IDOK, "OK", {30, 47, 50, 14}},
        {plat::Ctl::PushButton, IDCANCEL, "Cancel", {93, 47, 50, 14}},
    }};

const plat::DialogTemplateRegistration kRegisterSeparator(kSeparatorTemplate);

}  // namespace

namespace ui {

int SeparatorItem(int separator) {
    // The loop leaves out the last item, because the tab is also the answer for an unknown
    // character: ',' gives 2, '|' gives 4.
    for (int item = 0; item < kItemCount - 1; ++item) {
        if (separator == kSeparators[item]) return item;
    }
    return kItemCount - 1;
}

// GetCurSel returns -1 when nothing is selected, which the range check turns into a tab.
int SeparatorOfItem(int item) { return item >= 0 && item < kItemCount ? kSeparators[item] : '\t'; }

}  // namespace ui

CSeparatorDlg::CSeparatorDlg(CWnd* pParent, int* pSeparator)
    : CDialog(ui::IDD_SEPARATOR, pParent), m_pSeparator(pSeparator) {}

BOOL CSeparatorDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    CenterDialog(this);
    auto* combo = static_cast<CComboBox*>(GetDlgItem(ui::IDC_SEPARATOR));
    for (const char* text : kItemTexts) combo->AddString(text);
    combo->SetCurSel(ui::SeparatorItem(m_pSeparator != nullptr ? *m_pSeparator : '\t'));
    return TRUE;
}

void CSeparatorDlg::OnOK() {
    const auto* combo = static_cast<CComboBox*>(GetDlgItem(ui::IDC_SEPARATOR));
    if (m_pSeparator != nullptr) *m_pSeparator = ui::SeparatorOfItem(combo->GetCurSel());
    CDialog::OnOK();
}
