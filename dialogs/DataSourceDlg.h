#pragma once
// CDataSourceDlg (IDD 142, "Data Source"): where Load of a module data dialog takes the
// module's data from: a module file or the comm unit. The comm unit is offered only while the
// station is online. The dialog only answers the choice; the caller carries it out.

#include "dialogKit/DlgGuard.h"
#include "platform/ui/Dialog.h"

class CModulList;

namespace dialogs {
constexpr UINT IDD_DATA_SOURCE = 142;
constexpr int IDC_SOURCE_FILE = 1090;
constexpr int IDC_SOURCE_COMM_UNIT = 1091;
}  // namespace dialogs

class CDataSourceDlg : public CDialog, public CDlgGuard {
public:
    enum Choice { kFile = 0,
                  kCommUnit = 1 };

    // The station judged is the one given, else the main window's active one.
    explicit CDataSourceDlg(CWnd* pParent, CModulList* pStation = nullptr);
    int GetChoice() const { return m_nChoice; }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    CModulList* m_pStation;
    int m_nChoice = kFile;
};
