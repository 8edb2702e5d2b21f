#pragma once
// The module data dialogs of the temperature and voltage converters, one behaviour in three
// variants:
//
//   CRtdTransmitterDlg      IDD 290  CModulTempA (1 channel), CModulTempC (4)  CThermoChannel
//   CThermoTransmitterDlg   IDD 291  CModulTempB (1 channel), CModulTempD (4)  CThermoSpgChannel
//   CVoltageTransmitterDlg  IDD 292  CModulTempE (1 channel)                   CThermoChannel
//
// The frame of CModulDataDlg with a tab per analog channel over one set of channel controls:
// operating and error mode, scaling in bits, channel TAG, line-fault detection, "Extended...",
// and the transmitter settings of the variant (sensor and method lists, the measuring range in
// the shown unit, the reference value, the mains filter, the engineering unit and, for
// thermocouples, the scan rate of the cold-junction Pt100). The voltage variant has neither
// sensor, method, unit, reference value nor line-fault detection; its range is 0 to 10 V.
//
// Numbers are guarded three times: an entry filter on every change, a check when the field
// loses the focus (a refusal keeps the focus and stops every store until the field is
// corrected) and the data exchange's range checks. A value from a file, the store or the device
// outside the limits is shown as it is and stops its tab's store with the range message; nothing
// is clamped. The lower range must stay below the upper one in every variant. Switching the
// unit converts the range texts; in thermocouple mode 3 (external cold junction) the reference
// value is a temperature, converted with them, its limit 0 to 50 degrees C following the unit.

#include "dialogs/AnalogChannelFields.h"
#include "dialogs/ChannelTabs.h"
#include "dialogs/MemberDomains.h"
#include "dialogs/ModulDataDlg.h"
#include "model/AnalogChannel.h"

namespace dialogs {
constexpr UINT IDD_RTD_TRANSMITTER = 290;
constexpr UINT IDD_THERMO_TRANSMITTER = 291;
constexpr UINT IDD_VOLTAGE_TRANSMITTER = 292;

enum TempTransmitterControl : int {
    IDC_TT_CHANNEL_TAG = 1023,
    IDC_TT_CHANNEL_ACTIVE = 1908,
    IDC_TT_OPERATING_MODE = 1801,
    IDC_TT_ERROR_MODE = 1810,
    IDC_TT_WITH_STATUS = 1758,
    IDC_TT_SCALE_BEGIN = IDC_SCALE_BEGIN,
    IDC_TT_SCALE_END = IDC_SCALE_END,
    IDC_TT_LFD = 1048,
    IDC_TT_LFD_DELAY_LABEL = 1248,
    IDC_TT_LFD_DELAY = 1585,
    IDC_TT_LFD_DELAY_UNIT = 1249,
    IDC_TT_EXTENDED = 1544,
    IDC_TT_LOWER_RANGE = 1027,
    IDC_TT_LOWER_UNIT = 1245,
    IDC_TT_UPPER_RANGE = 1026,
    IDC_TT_UPPER_UNIT = 1198,
    IDC_TT_REFERENCE = 1028,
    IDC_TT_REFERENCE_UNIT = 1199,
    IDC_TT_RTD_METHOD = 1064,
    IDC_TT_RTD_SENSOR = 1065,
    IDC_TT_TC_SENSOR = 1066,
    IDC_TT_TC_METHOD = 1067,
    IDC_TT_LINE_RESISTANCE_LABEL = 1239,
    IDC_TT_REFERENCE_LABEL = 1240,
    IDC_TT_SCAN_LABEL = 1250,
    IDC_TT_SCAN_PREFIX = 1251,
    IDC_TT_SCAN_RATE = 1586,
    IDC_TT_SCAN_RANGE = 1252,
    IDC_TT_FILTER_50 = 1093,
    IDC_TT_FILTER_60 = 1094,
    IDC_TT_FILTER_LABEL = 1933,
    IDC_TT_CELSIUS = 1095,
    IDC_TT_FAHRENHEIT = 1096,
};
constexpr UINT IDS_SCAN_RATE_RANGE = 64987;  // "The scan rate %1 is outside ..."

enum class TempVariant { Rtd, Thermocouple, Voltage };
}  // namespace dialogs

class CTempTransmitterDlg : public CChannelTabsDlg {
public:
    // The variant follows from the template id (290, 291, 292).
    CTempTransmitterDlg(UINT idd, CWnd* pParent, CWnd* pOpener, CModulList* pModulList, CModul* pModul, int focusId,
                        int rowCount);
    // The admissible span of the lower and upper range for the sensor, the channel count and
    // the dialog's unit.
    void SetSensorLimits(int sensor);
    float GetLowLimit() const { return m_fLow; }
    float GetHighLimit() const { return m_fHigh; }
    // 0 degrees C, 1 degrees F.
    int GetUnit() const { return m_nUnit; }
    // A member's store parameter by the one- and the four-channel module's name.
    struct ParamIds {
        UINT one;
        UINT four;
    };
    // Thermocouple: 1 for a thermocouple sensor plus 2 for external compensation.
    int GetMode() const { return m_nMode; }

protected:
    virtual CThermoChannel& Copy(int index) = 0;

    dialogs::TempVariant Variant() const { return m_variant; }
    bool IsFourChannel() const { return m_pModul->GetNumOfAnaChannel() == 4; }
    CThermoChannel& ShownCopy() override { return Copy(m_tabs.Shown()); }
    // The shown tab's values from its copy, with the range limits of its sensor and unit.
    void TakeOwnValues() override;
    BOOL CheckShownChannel() override;
    BOOL StoreOwnValues(CAnalogChannel& copy) override;
    bool ScaleRefusalHolds() const override { return true; }
    // The tab the dialog opens on.
    int m_nInitialTab = 0;

    void ExchangeOwnFields(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void UpdateChannelControls() override;

    afx_msg void OnSensorChange();
    afx_msg void OnCheckLfd();
    afx_msg void OnCelsius();
    afx_msg void OnFahrenheit();
    afx_msg void OnExtendedChannel();
    afx_msg void OnResetChannels();
    afx_msg void OnChangeRange(UINT id);
    afx_msg void OnChangeReference();
    afx_msg void OnChangeLfdDelay();
    afx_msg void OnChangeScanRate();
    afx_msg void OnKillFocusLower();
    afx_msg void OnKillFocusUpper();
    afx_msg void OnKillFocusReference();
    afx_msg void OnKillFocusLfdDelay();
    afx_msg void OnKillFocusScanRate();
    DECLARE_MESSAGE_MAP()

private:
    int SensorCombo() const;
    int MethodCombo() const;
    void FillLists();
    void SetUnit(int unit);
    // RTD: the wiring list of a four-channel module offers "4-wire" only for a thermometer.
    void OfferWirings(int sensor);
    void ShowUnitLabels();
    void SetUnitLabel(int id, const CString& text);
    // The domain of the member kept in the parameter.
    modules::MemberDomain Member(ParamIds ids) const;
    dialogs::FieldBounds LfdDelayBounds() const;
    // The reference value's span: 0 to 50, a cold-junction temperature in degrees F 32 to 122.
    dialogs::FieldBounds ReferenceBounds() const;
    float ReferenceLow() const;
    float ReferenceHigh() const;
    BOOL CheckLower();
    BOOL CheckUpper();
    BOOL CheckReference();
    BOOL CheckLfdDelay();

    dialogs::TempVariant m_variant;
    float m_fLowerRange = 0.0f;
    float m_fUpperRange = 100.0f;
    float m_fReferenceValue = 0.0f;
    UINT m_nLfdDelay = 10;
    UINT m_nScanRate = 10;
    int m_nUnit = 0;
    int m_nSensor = 0;
    int m_nMode = 0;
    float m_fLow = 0.0f;
    float m_fHigh = 10.0f;
};

// The working copies of the variant's channel class, on the variant's template.
template <class TChannel, UINT Idd>
class CTempTransmitterDlgOf : public CModulDataDlgOf<TChannel, CTempTransmitterDlg> {
public:
    // Opened on the tab of pChannel when it is one of the module's channels, else on the first.
    CTempTransmitterDlgOf(CWnd* pParent, CWnd* pOpener, CModulList* pModulList, CModul* pModul, CChannel* pChannel,
                          int focusId);

protected:
    CThermoChannel& Copy(int index) override { return this->m_aChannel.at(size_t(index)); }
    void CopyChannelsFromModul() override;
    void ResetChannelCopies() override;
};

extern template class CTempTransmitterDlgOf<CThermoChannel, dialogs::IDD_RTD_TRANSMITTER>;
extern template class CTempTransmitterDlgOf<CThermoSpgChannel, dialogs::IDD_THERMO_TRANSMITTER>;
extern template class CTempTransmitterDlgOf<CThermoChannel, dialogs::IDD_VOLTAGE_TRANSMITTER>;

// CModulTempA and CModulTempC.
class CRtdTransmitterDlg : public CTempTransmitterDlgOf<CThermoChannel, dialogs::IDD_RTD_TRANSMITTER> {
public:
    using CTempTransmitterDlgOf::CTempTransmitterDlgOf;
};

// CModulTempB and CModulTempD.
class CThermoTransmitterDlg : public CTempTransmitterDlgOf<CThermoSpgChannel, dialogs::IDD_THERMO_TRANSMITTER> {
public:
    using CTempTransmitterDlgOf::CTempTransmitterDlgOf;
};

// CModulTempE.
class CVoltageTransmitterDlg : public CTempTransmitterDlgOf<CThermoChannel, dialogs::IDD_VOLTAGE_TRANSMITTER> {
public:
    using CTempTransmitterDlgOf::CTempTransmitterDlgOf;
};
