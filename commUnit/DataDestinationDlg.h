#pragma once
// CDataDestinationDlg (IDD 141, "Data destination"): where the comm unit dialog's Save writes
// to: the device data file, the comm unit itself, or the default data. In this least form it
// offers the three choices and OK and Cancel.

#include "dialogKit/DlgGuard.h"
#include "platform/ui/Dialog.h"

class CModulList;

namespace commUnit {
constexpr UINT IDD_DATA_DESTINATION = 141;
constexpr int IDC_DEST_DEVICE_DATA = 1220;
constexpr int IDC_DEST_COMM_UNIT = 1221;
constexpr int IDC_DEST_DEFAULT_DATA = 1222;
}  // namespace commUnit

class CDataDestinationDlg : public CDialog, public CDlgGuard {
public:
    enum Choice { kDeviceData = 0,
                  kCommUnit = 1,
                  kDefaultData = 2 };

    CDataDestinationDlg(CWnd* pParent, CModulList* pStation);
    int GetChoice() const { return m_nChoice; }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    CModulList* m_pStation;
    int m_nChoice = kDeviceData;
};
