#pragma once
// CCommUnitDlg (IDD 133, "Comm Unit "): the modal dialog in which the user edits one comm unit
// of a station. Six tab pages (backplane, power supply, redundancy, service bus, fieldbus,
// extra) over the identification fields and the buttons. The dialog works on copies of the
// comm unit's values; ApplyChanges writes them back (OK, Save, "red. Comm Unit" and the
// redundancy switch run it). The backplane and power-supply rules are in
// CommUnitDlgPower.cpp, the redundant second unit in CommUnitDlgRedundancy.cpp.
//
// Ranges the dialog keeps to, in its data exchange, kill-focus checks and spin buttons alike:
// service-bus address 1..119 (129..247 in the second unit's dialog), fieldbus address
// 1..126 (PROFIBUS) or 1..247 (Modbus), bus time-out for outputs 0..60000 ms, bus time-out for
// redundancy 500..60000 ms.

#include <array>

#include "dialogKit/DlgGuard.h"
#include "model/BkParameter.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"

class CModul;
class CModul0;
class CModulList;

namespace commUnit {

constexpr UINT IDD_COMM_UNIT = 133;

// Controls of the dialog.
enum CommUnitControl : int {
    IDC_CU_TAG = 1020,
    IDC_CU_PROJECT = 1019,
    IDC_CU_MODULE_DATA = 1036,
    IDC_CU_CONFIG_VERSION = 1635,
    IDC_CU_FIRMWARE_INT = 1636,
    IDC_CU_FIRMWARE_EXT = 1653,
    IDC_CU_HW_INDEX = 1640,
    IDC_CU_SERIAL_NO = 1637,
    IDC_CU_REVISION = 1641,
    IDC_CU_TAB = 1906,
    IDC_CU_PAGE_ANCHOR = 1899,
    // page 0
    IDC_CU_BACKPLANE_LABEL = 1887,
    IDC_CU_BACKPLANE = 1888,
    IDC_CU_EXTENSIONS_LABEL = 1902,
    IDC_CU_EXTENSIONS = 1907,
    IDC_CU_SUPPLY_INFO = 1932,
    // page 1
    IDC_CU_SUPPLY_LABEL = 1901,
    IDC_CU_SUPPLY = 1891,
    IDC_CU_SUPPLY_GROUP = 1895,
    IDC_CU_P1 = 1892,
    IDC_CU_P2 = 1893,
    IDC_CU_P3 = 1894,
    IDC_CU_P4 = 1896,
    IDC_CU_P5 = 1897,
    IDC_CU_P6 = 1898,
    // page 2
    IDC_CU_REDUNDANCY = 1743,
    IDC_CU_REDUNDANCY_TYPE = 1890,
    IDC_CU_APP_REDUNDANCY = 1158,
    IDC_CU_LINE_REDUNDANCY = 1159,
    IDC_CU_TIMEOUT_RED_LABEL = 1905,
    IDC_CU_TIMEOUT_RED = 1639,
    IDC_CU_TIMEOUT_RED_SPIN = 1837,
    // page 3
    IDC_CU_SERVICE_BUS_LABEL = 1332,
    IDC_CU_SERVICE_BUS = 1035,
    // page 4
    IDC_CU_BUS_ADDRESS_LABEL = 1283,
    IDC_CU_BUS_ADDRESS = 1046,
    IDC_CU_OUTPUT_TIMEOUT = 1934,
    IDC_CU_TIMEOUT_OUT = 1638,
    IDC_CU_TIMEOUT_OUT_SPIN = 1836,
    IDC_CU_DP_PARAMETER = 1517,
    IDC_CU_IP_LABEL = 1958,
    IDC_CU_IP = 1959,
    // page 5
    IDC_CU_TCLASS_LABEL = 1333,
    IDC_CU_T4 = 1130,
    IDC_CU_T6 = 1131,
    IDC_CU_FORMAT_GROUP = 1904,
    IDC_CU_FORMAT1 = 1097,
    IDC_CU_FORMAT2 = 1098,
    IDC_CU_FORMAT3 = 1099,
    // buttons
    IDC_CU_SAVE = 1542,
    IDC_CU_FACTORY = 1543,
    IDC_CU_EXTENDED = 1947,
    IDC_CU_RED_UNIT = 1532,
    IDC_CU_HELP = 57670,
};

// The dialog's control table (it lies in a file of its own).
const plat::DialogTemplate& CommUnitTemplate();

constexpr int kPageCount = 6;
constexpr int kPagePowerSupply = 1;

}  // namespace commUnit

class CCommUnitDlg : public CDialog, public CDlgGuard {
    DECLARE_DYNAMIC(CCommUnitDlg)

public:
    // focusId: the control that gets the focus at start (the offer to store into the device on
    // OK is made only for 1, the OK button); serviceBusEditable: the service-bus address field
    // may be changed.
    CCommUnitDlg(CWnd* pParent, CModulList* pModulList, CModul0* pCommUnit, int focusId, BOOL serviceBusEditable);

    // FALSE only when the data exchange refused a field (its message was shown).
    BOOL ApplyChanges();
    // The new type code of a first comm unit: PROFIBUS x103 or x105 by the firmware-6 mode,
    // Modbus RTU x107; x = 8100 (Qel) or 8200 (Zun). A Modbus TCP unit keeps its code.
    static int NewTypeCode(int currentTyp, BOOL zun, BOOL fw6Mode);
    // The power code of the boxes P1..P6 (elements 0-5) for a line and backplane, and back.
    static int PowerCodeFromBoxes(BOOL zun, int backplaneType, const std::array<int, 6>& boxes);
    static std::array<int, 6> BoxesFromPowerCode(BOOL zun, int backplaneType, int code);

    // Times the dialog sounded its error beep.
    int GetBeepCount() const { return m_nBeeps; }
    BOOL IsSecondUnit() const;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    void InitControls();
    void LoadFromCommUnit();
    void StoreToCommUnit();
    void UpdateCaption();
    void ShowTabPage(BOOL show, int page);
    void ShowPageDetails(int page);

    afx_msg void OnSelchangeTab(NMHDR* header, LRESULT* result);
    afx_msg void OnChangeTag();
    afx_msg void OnChangeProject();
    afx_msg void OnChangeModuleData();
    afx_msg void OnChangeServiceBus();
    afx_msg void OnChangeBusAddress();
    afx_msg void OnChangeTimeoutOut();
    afx_msg void OnChangeTimeoutRed();
    afx_msg void OnKillfocusServiceBus();
    afx_msg void OnKillfocusBusAddress();
    afx_msg void OnKillfocusTimeoutOut();
    afx_msg void OnKillfocusTimeoutRed();
    afx_msg void OnDeltaposTimeoutOut(NMHDR* header, LRESULT* result);
    afx_msg void OnDeltaposTimeoutRed(NMHDR* header, LRESULT* result);
    afx_msg void OnOutputTimeout();
    afx_msg void OnFieldchangedIp(NMHDR* header, LRESULT* result);
    afx_msg void OnHelpButton();
    afx_msg void OnDpParameter();
    afx_msg void OnExtendedFunctions();
    afx_msg void OnSave();
    // Backplane and power supplies (CommUnitDlgPower.cpp).
    afx_msg void OnSelchangeBackplane();
    afx_msg void OnSelchangeExtensions();
    afx_msg void OnSelchangePowerSupply();
    afx_msg void OnPowerBox();
    afx_msg void OnT4();
    afx_msg void OnT6();
    // The redundant comm unit (CommUnitDlgRedundancy.cpp).
    afx_msg void OnRedundancy();
    afx_msg void OnRedundancyType();
    afx_msg void OnRedCommUnit();
    DECLARE_MESSAGE_MAP()

private:
    // ---- helpers of the fields ----
    // Drops what the field may not hold and refuses characters beyond maxLength (with a beep).
    void FilterField(int id, int maxLength, bool digitsOnly);
    // The field's value read from its leading digits (0 without any).
    int FieldValue(int id) const;
    // The kill-focus refusal: beep, the message, the focus back, the next tab change undone.
    void RefuseField(int id, UINT textId, int low, int high, bool asNumber);
    // A field check took its value: no refusal is pending.
    void AcceptField();
    void Beep();
    BOOL SkipFieldCheck() const;
    void SpinStep(int id, unsigned& value, int delta, int floor);
    CWnd* MainWindow() const;
    void ShowControl(int id, BOOL show);
    void EnableControl(int id, BOOL enable);
    BOOL IsFrameOperation() const;
    BOOL IsOnlineFrameApplication() const;
    BOOL IsZunLine() const;
    BOOL IsModbusUnit() const;
    BOOL IsModbusTcpUnit() const;
    int ServiceBusLow() const;
    int ServiceBusHigh() const;
    // Sends WM_USER+15 for the comm unit (and the second unit of a redundant pair); FALSE when a
    // download failed (it told the user), after which nothing more is sent.
    BOOL DownloadUnits();
    // The station's unit address and the comm unit's service-bus address after OK and Save.
    void TakeUnitAddress();
    void WriteToStore(CModul* modul, int listMode);
    BOOL SaveToFile(const CString& path, const CString& section, BOOL readFirst);

    // ---- backplane and power supplies (CommUnitDlgPower.cpp) ----
    void FillBackplaneList();
    void FillExtensionList();
    void FillPowerSupplyList();
    void SetPowerBoxCaptions();
    void UpdatePowerSupplyBoxes();
    void ApplyBoxRules();
    void SearchPowerSupplies(int oldSelection, int oldType);
    void SetTClassLimits(int tClass);
    void ShowSupplyInfo();
    int SlotsPerUnit(int backplaneType) const;

    // ---- the redundant comm unit (CommUnitDlgRedundancy.cpp) ----
    void RedundancyChanged(bool initializing);
    BOOL RemoveSlotOneAndTwo();
    void AddSecondUnit();
    // Deletes the module's parameters from the frame's store; FALSE: the store refused (the user
    // was told) and the module's data were written back.
    BOOL DeleteFromStore(CModul* modul);
    // In a frame, deletes the second unit's parameters from the store; FALSE: the store refused,
    // the second unit stays.
    BOOL DeleteSecondUnitData();
    // Takes the second unit out of the station and deletes it.
    void RemoveSecondUnit();
    void ShowRedundancyControls(BOOL show);
    void RedundancyTypeFollowsBus();
    void SetServiceBusLabel();
    void BringSecondUnitInLine();
    CModul0* SecondUnit() const;

    int m_nCurrentTab = 0;
    CModulList* m_pModulList;
    CModul0* m_pCommUnit;
    int m_bServiceBusEditable;
    int m_nFocusId;
    int m_nDataFormat = 0;
    int m_nTClass = 0;
    int m_nPcBaud = 0;
    int m_nPcParity = 0;
    int m_nBusMode = 0;
    int m_nMaxBusAddress = 247;
    int m_nMaxServiceBusAddress = 119;
    int m_nBaseSuppliesNeeded = 1;
    int m_nExtSuppliesNeeded = 1;
    int m_bValidationFailed = 0;
    // The field the last refusal was for.
    int m_nRefusedField = 0;
    CWnd* m_pParent;
    int m_bInitializing = 1;
    CBkParameter m_bkParameter;
    int m_nTwinBusAddress = 126;
    int m_nMinFwRevision = 0;
    int m_nFwSpecFunctions = 0;
    int m_nBackplaneType = 0;
    int m_nPowerSupplyType = 0;
    int m_nExtensions = 0;
    int m_nOrigPowerSupplyType = 0;
    int m_nShownPowerCode = -1;  // the code of the boxes as the dialog showed them first
    UINT m_nShownBusTimeRed = 0;  // the redundancy time-out as the dialog showed it first
    CIPAddressCtrl m_ipAddress;
    CComboBox m_cbExtensions;
    CComboBox m_cbPowerSupply;
    CComboBox m_cbBackplane;
    CTabCtrl m_tab;
    int m_nServiceBusAddress = 0;
    CString m_strTagNo;
    CString m_strProjectTitle;
    CString m_strModuleData;
    int m_nBusAddress = 0;
    int m_bRedundancy = 0;
    CString m_strConfigVersion;
    CString m_strFirmwareInt;
    CString m_strFirmwareExt;
    CString m_strHwIndex;
    CString m_strSerialNo;
    CString m_strRevisionCounter;
    unsigned m_nBusTimeOut = 0;
    unsigned m_nBusTimeRed = 1000;
    std::array<int, 6> m_abPowerSupply{};
    int m_bOutputTimeout = 0;
    int m_nBeeps = 0;
    bool m_bFiltering = false;
    // OK's store into the device failed: the next OK offers it again, changed or not.
    bool m_bStoreOwed = false;
};
