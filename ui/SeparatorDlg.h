#pragma once
// The "Export / Import" dialog (IDD 162): the field separator of the station text files and the
// frame description. Combo box 1727 offers ":", ";", ",", "_" and "TAB" in this order. The
// dialog works on an int holding the separator's character code: it opens on the item of that
// character (any character other than the first four shows "TAB") and OK stores the chosen
// character back (no choice: TAB). Cancel leaves the value alone.

#include "dialogKit/DlgGuard.h"
#include "platform/ui/Dialog.h"

namespace ui {

constexpr UINT IDD_SEPARATOR = 162;
constexpr int IDC_SEPARATOR = 1727;

// The combo box item of a separator, and the separator of an item (TAB for any other index).
int SeparatorItem(int separator);
int SeparatorOfItem(int item);

}  // namespace ui

class CSeparatorDlg : public CDialog, public CDlgGuard {
public:
    CSeparatorDlg(CWnd* pParent, int* pSeparator);

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    int* m_pSeparator;
};
