#pragma once
// CTransmitterSupplyDataDlg (IDD 238): the module data dialog of the transmitter power supplies
// CModulTransmitterA (one channel) and CModulTransmitterB (four channels). The tabbed analog
// HART dialog (AnalogHartTabsDlg.h) with the alarm points for shorts and line fault (shown while
// line-fault detection is on) and the data transfer mode (the HART variables in the cyclic data).
//
// The alarm points are checked as their fields lose the focus (unless the focus goes straight
// to the other one) and again at every store: shorts above line fault and at most 26 mA, line
// fault from 0 below shorts. A refused alarm point or scale limit keeps the focus and stops
// every store (tab, OK, Save) until a check accepts a value again; so does an entry the data
// exchange cannot read.
//
// The transfer mode can be chosen only on the one-channel variants whose type code ends in 02,
// in firmware-6 mode, while the PROFIBUS frame may change (stand-alone offline, or in frame
// operation without a locking application or data lock), not on a Modbus comm unit and not
// when the comm unit's function bits deny it; a choice beyond the station's PROFIBUS limits is
// refused and the module keeps its mode. OK hands the module its mode until now (SetLastMode).
// The HART controls follow the comm unit's function bits; Reset turns HART off on the variants
// whose type code ends in 1 or 4 and keeps the transfer mode while it cannot change.

#include "dialogs/AnalogHartTabsDlg.h"

namespace dialogs {
constexpr UINT IDD_TRANSMITTER_SUPPLY = 238;
enum TransmitterSupplyControl : int {
    IDC_TS_CHANNEL_TAG = IDC_AH_CHANNEL_TAG,
    IDC_TS_CHANNEL_ACTIVE = IDC_AH_CHANNEL_ACTIVE,
    IDC_TS_OPERATING_MODE = IDC_AH_OPERATING_MODE,
    IDC_TS_ERROR_MODE = IDC_AH_ERROR_MODE,
    IDC_TS_EXTENDED = IDC_AH_EXTENDED,
    IDC_TS_WITH_STATUS = IDC_AH_WITH_STATUS,
    IDC_TS_SCALE_BEGIN = IDC_SCALE_BEGIN,
    IDC_TS_SCALE_END = IDC_SCALE_END,
    IDC_TS_LFD = IDC_AH_LFD,
    IDC_TS_ALARM_LABEL = 1253,
    IDC_TS_SHORTS_LABEL = 1254,
    IDC_TS_LINE_FAULT_LABEL = 1255,
    IDC_TS_SHORTS_UNIT = 1256,
    IDC_TS_LINE_FAULT_UNIT = 1257,
    IDC_TS_SHORTS = 1589,
    IDC_TS_LINE_FAULT = 1590,
    IDC_TS_TRANSFER_MODE = 1942,
    IDC_TS_HART_GROUP = IDC_AH_HART_GROUP,
    IDC_TS_HART_ON = IDC_AH_HART_ON,
    IDC_TS_HART_SCAN = IDC_AH_HART_SCAN,
    IDC_TS_HART_OPTIONS = IDC_AH_HART_OPTIONS,
};
}  // namespace dialogs

class CTransmitterSupplyDataDlg : public CAnalogHartTabsDlgOf<CTransmitterChannel> {
public:
    // pChannel: the channel whose tab is shown first (0 or none of the module's: the first).
    CTransmitterSupplyDataDlg(CWnd* pParent, CWnd* pOpener, CModulList* pModulList, CModul* pModul,
                              CChannel* pChannel, int focusId);

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void FillOwnLists() override;
    ExtendedSetup GetExtendedSetup() const override;
    bool ResetsHartOff(int typ) const override;
    void HartOnRule() override;
    void ExchangeFamilyFields(CDataExchange* pDX) override;
    void TakeFamilyValues() override;
    BOOL CheckShownChannel() override;
    BOOL StoreFamilyValues(CAnalogHartChannel& copy) override;
    void UpdateOwnControls() override;
    void AfterResetCopies() override;
    bool ScaleRefusalHolds() const override { return true; }
    void CopyChannelsFromModul() override;
    void AssignChannelsToModul() override;

    afx_msg void OnCheckLfd();
    afx_msg void OnSelChangeTransferMode();
    afx_msg void OnChangeShorts();
    afx_msg void OnChangeLineFault();
    afx_msg void OnKillFocusShorts();
    afx_msg void OnKillFocusLineFault();
    DECLARE_MESSAGE_MAP()

private:
    // The comm unit's function bits allow HART on, and "with scan".
    bool HartAllowed() const;
    bool ScanAllowed() const;
    // The PROFIBUS frame may change now: stand-alone with the station offline, or in frame
    // operation without a locking application or data lock.
    bool TransferModeChangeable() const;
    // The transfer mode list takes a choice.
    bool TransferModeEditable() const;
    // The alarm texts and fields follow the LFD box.
    void LfdRule();
    BOOL CheckShorts();
    BOOL CheckLineFault();

    float m_fShorts = 21.0f;
    float m_fLineFault = 1.0f;
    int m_nAcceptedMode = 0;
};
