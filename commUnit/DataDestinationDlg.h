#pragma once
// CDataDestinationDlg (IDD 141, "Data Destination"): where a Save writes to: the module file
// ("device data"), the comm unit, or the default-data file ("default data"). The comm unit is
// offered only while the station is online and its configuration unchanged; it is then the
// preselected choice, otherwise "device data" is. The choice is the checked button's id minus
// 1090, so "default data", the first button on the screen, is 2. The dialog only answers the
// choice; the caller carries it out.

#include "dialogKit/DlgGuard.h"
#include "platform/ui/Dialog.h"

class CModulList;

namespace commUnit {
constexpr UINT IDD_DATA_DESTINATION = 141;
constexpr int IDC_DEST_DEVICE_DATA = 1090;
constexpr int IDC_DEST_COMM_UNIT = 1091;
constexpr int IDC_DEST_DEFAULT_DATA = 1092;
}  // namespace commUnit

class CDataDestinationDlg : public CDialog, public CDlgGuard {
public:
    enum Choice { kDeviceData = 0,
                  kCommUnit = 1,
                  kDefaultData = 2 };

    // Without a station the dialog judges the main window's active one.
    explicit CDataDestinationDlg(CWnd* pParent, CModulList* pStation = nullptr);
    int GetChoice() const { return m_nChoice; }

    // The station is online and its configuration is not marked changed.
    static BOOL OffersCommUnit(const CModulList* station);

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    CModulList* m_pStation;
    int m_nChoice = kDeviceData;
};
