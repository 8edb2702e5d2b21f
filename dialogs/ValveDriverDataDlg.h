#pragma once
// CValveDriverDataDlg (IDD 109): the module data dialog of every valve driver variant. Three
// rows: the valve output (TAG 1859, "force valve to" 1148/1149, modes 1807/1819, LFD 1056,
// "Extended..." 1553) and the two feedback inputs at the usual row ids of rows 0 and 1. Two
// hidden check boxes carry the module's first Runswap delete and insert marks, read when the
// dialog is built and written on every take-over (while the Runswap mode is off that clears
// them, which counts as a change). Label 1187 shows the description from behind its first
// comma. Typing into the TAG or Slot edit does not mark the module.

#include "dialogs/BinaryRowsDlg.h"

namespace dialogs {
constexpr UINT IDD_VALVE_DRIVER = 109;
enum ValveDriverControl : int {
    IDC_VD_VALVE_TAG = 1859,
    IDC_VD_VALVE_LOGIC_1 = 1148,
    IDC_VD_VALVE_LOGIC_0 = 1149,
    IDC_VD_VALVE_OPERATING_MODE = 1807,
    IDC_VD_VALVE_ERROR_MODE = 1819,
    IDC_VD_VALVE_LFD = 1056,
    IDC_VD_VALVE_EXTENDED = 1553,
    IDC_VD_MARK_DELETE = 1864,
    IDC_VD_MARK_INSERT = 1865,
};

// The part of a device description behind its first comma, without the blanks that follow it;
// a description without a comma whole.
CString DescriptionBehindComma(const CString& description);
}  // namespace dialogs

class CValveDriverDataDlg : public CBinaryRowsDlgOf<CBinChannel> {
public:
    CValveDriverDataDlg(CWnd* pParent, CWnd* pOpener, CModulList* pModulList, CModul* pModul, CChannel* pChannel,
                        int focusId);

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void UpdateRowRules() override;
    unsigned GetExtendedOptions(int row) const override;
    CString GetDescriptionText() const override;
    bool OwnValuesDiffer() const override;
    void ApplyOwnValues() override;
    void OnReactivated() override;
    DECLARE_MESSAGE_MAP()

private:
    int m_bMarkDelete;
    int m_bMarkInsert;
};
