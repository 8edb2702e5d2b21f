/*
 * Runs the settings dialog for resistance, thermocouple and voltage transmitters, one tab per
 * channel, with the variant chosen by the dialog id. Values go from the shown channel's copy into
 * members (TakeOwnValues), from there to the controls (UpdateChannelControls), and return through
 * the field checks, the data exchange and StoreOwnValues. Sensor and unit decide the limits m_fLow
 * and m_fHigh, so SetSensorLimits has to run after either changes. m_bFilling marks changes made
 * by the code rather than the user. The class template at the end supplies the typed channel
 * copies.
 */
#include "dialogs/TempTransmitterDlg.h"

#include <cmath>
#include <iterator>
#include <span>
#include <string>

#include "comm/MainFrameComm.h"
#include "dialogKit/DialogLogic.h"
#include "dialogs/AnalogChannelFields.h"
#include "dialogs/AnalogExtParamDlg.h"
#include "dialogs/EditFilters.h"
#include "dialogs/MemberDomains.h"
#include "model/AppState.h"
#include "model/ModulList.h"
#include "modules/temperature/CModulTemp.h"
#include "platform/ui/Controls.h"
#include "platform/base/NumberText.h"

using namespace dialogs;

namespace {

using plat::Ctl;

constexpr UINT IDS_FOUR_WIRE = 64677;      // "4-wire"
constexpr UINT IDS_CELSIUS = 64682;
constexpr UINT IDS_FAHRENHEIT = 64683;
constexpr UINT IDS_OHM = 64684;
constexpr UINT IDS_MILLIVOLT = 64686;
constexpr UINT kTempExtendedLabels[] = {63322};  // "break"
constexpr int kTempExtendedVisibleBits = 3;
constexpr int kTempBelowFw6Options =
    kFilterReadOnly | kMinReadOnly | kMaxReadOnly | kHideSubstituteValue | kHideSubstituteStatus;  // 0x37
constexpr float kFahrenheitFactor = 1.8f;
// The dialog's own rules within the members' domains: the reference value 0 to 50, the LFD delay
// (kMinLfdDelay, kMaxLfdDelay).
constexpr float kReferenceHigh = 50.0f;
// The store parameters of the fields' members, by the one- and the four-channel name.
constexpr UINT kTempParamSimulation = 63589;  // "Simulation Ch%1"
// The simulation and fail-safe parameters have a single id each, which OnExtendedChannel uses
// whatever the channel count; the pairs below go through Member instead.
constexpr UINT kTempParamFailSafe = 63587;    // "Fail Safe Ch%1"
constexpr CTempTransmitterDlg::ParamIds kTempParamLfdDelay{63246, 63642};     // "LFD Delay", "LFD Delay Ch%1"
constexpr CTempTransmitterDlg::ParamIds kTempParamLowerRange{63224, 63648};   // "Lower Range", "Lower Range Ch%1"
constexpr CTempTransmitterDlg::ParamIds kTempParamUpperRange{63225, 63649};   // "Upper Range", "Upper Range Ch%1"
constexpr CTempTransmitterDlg::ParamIds kParamReference{63227, 63650};    // "Reference Value", "... Ch%1"

// These are suggestions: both scale lists use CBS_DROPDOWN, so another number can be typed.
const char* const kTempScaleBegins[] = {"0", "10000"};
const char* const kTempScaleEnds[] = {"4095", "50000", "60000"};
// The position in this list is the sensor number kept in the channel and also the index into
// kRtdSpans. Item 5, NI-100, therefore takes the span -70 to 230; a new or moved sensor needs the
// same change in both tables.
const char* const kRtdSensors[] = {"Resistor", "PT-100", "PT-200", "PT-500", "PT-1000", "NI-100", "NI-500", "NI-1000"};
// "4-wire" has to stay last, because OfferWirings removes and appends it at the end of the list.
const char* const kRtdWirings[] = {"2-wire", "3-wire", "4-wire"};
// The order is shared with kTcSpans: item 5, "K", has the span -200 to 1370. Item 0 is the
// millivolt input, which the code treats as having no temperature unit.
const char* const kTcSensors[] = {"Millivolt", "U", "B", "E", "T", "K", "S", "R", "L", "J", "N", "Pallaplat"};
// Item 0 is the internal and item 1 the external compensation; OnSensorChange and the mode bits
// rely on these positions.
const char* const kTcMethods[] = {"internal CJC", "external CJC"};
constexpr const char* kCableResistance = "- Pt100 Ca&ble Resistance :";
constexpr const char* kColdJunction = "- &CJC:";

// Limits of the lower and upper range in degrees C (or ohms, millivolts for sensor 0).
struct SensorSpan {
    float low;
    float high;
};
// Entry 0 is the resistor span of a one-channel module. SetSensorLimits replaces it with 0 to
// 10000 on a four-channel one.
constexpr SensorSpan kRtdSpans[] = {{0, 500},    {-200, 850}, {-200, 850}, {-200, 850},
                                    {-200, 850}, {-70, 230},  {-70, 230},  {-70, 230}};
// Used for a sensor number below 0 or past the end of the table, so that such a channel can still
// be shown with limits.
constexpr SensorSpan kRtdOther = {-200, 850};
constexpr SensorSpan kTcSpans[] = {{-75, 75},    {-200, 600}, {0, 1820},   {-270, 1000}, {-270, 400},  {-200, 1370},
                                   {0, 1760},    {-50, 1760}, {-200, 900}, {-210, 1200}, {-200, 1360}, {-100, 1300}};
constexpr SensorSpan kTcOther = {-200, 600};

// ---- the layouts -------------------------------------------------------------------------------

std::vector<plat::DialogControl> CommonControls(bool lfd) {
    // The upper part that the three variants share. With lfd the settings group is 94 units high
    // instead of 50, and the check box and delay controls are added; the voltage dialog has none
    // of these, so its code paths return before touching them.
    std::vector<plat::DialogControl> c = {
        {Ctl::Static, IDC_STATIC, "TAG-&No.:", {0, 2, 35, 8}},
        {Ctl::Edit, IDC_TT_CHANNEL_TAG, "", {38, 0, 130, 12}, ES_AUTOHSCROLL},
        {Ctl::CheckBox, IDC_TT_CHANNEL_ACTIVE, "channel active", {180, 1, 70, 10}, plat::kHidden},
        {Ctl::Static, IDC_STATIC, "operating mode:", {0, 20, 58, 8}},
        {Ctl::ComboBox, IDC_TT_OPERATING_MODE, "", {60, 18, 80, 60}, WS_VSCROLL},
        {Ctl::Static, IDC_STATIC, "error mode:", {150, 20, 45, 8}},
        {Ctl::ComboBox, IDC_TT_ERROR_MODE, "", {198, 18, 90, 60}, WS_VSCROLL},
        {Ctl::GroupBox, IDC_STATIC, "Scaling in Bits (0...65535)", {0, 36, 150, 62}},
        {Ctl::CheckBox, IDC_TT_WITH_STATUS, "with status      ", {6, 48, 80, 10}},
        {Ctl::Static, IDC_STATIC, "begin of range:", {6, 64, 60, 8}},
        {Ctl::ComboBox, IDC_TT_SCALE_BEGIN, "", {70, 62, 60, 60}, CBS_DROPDOWN | WS_VSCROLL},
        {Ctl::Static, IDC_STATIC, "full scale:", {6, 80, 60, 8}},
        {Ctl::ComboBox, IDC_TT_SCALE_END, "", {70, 78, 60, 60}, CBS_DROPDOWN | WS_VSCROLL},
        {Ctl::GroupBox, IDC_STATIC, "Line fault detection", {158, 36, 150, 44}},
        {Ctl::PushButton, IDC_TT_EXTENDED, "Extended...", {158, 84, 72, 14}},
        {Ctl::GroupBox, IDC_STATIC, "Transmitter Settings", {0, 102, 308, lfd ? 94 : 50}},
    };
    if (lfd) {
        c.push_back({Ctl::CheckBox, IDC_TT_LFD, "&on", {164, 48, 40, 10}});
        c.push_back({Ctl::Static, IDC_TT_LFD_DELAY_LABEL, "LFD &delay:", {164, 64, 40, 8}});
        c.push_back({Ctl::Edit, IDC_TT_LFD_DELAY, "", {206, 62, 30, 12}});
        c.push_back({Ctl::Static, IDC_TT_LFD_DELAY_UNIT, "cycles", {240, 64, 30, 8}});
    }
    return c;
}

// The range row at y, its unit labels with the text given (the RTD and thermocouple dialogs
// paint them by sensor and unit).
void AddRangeRow(std::vector<plat::DialogControl>& c, int y, const char* unit) {
    // y is the top edge of the edit fields; the texts sit two units lower to line up with the
    // typed numbers.
    c.push_back({Ctl::Static, IDC_STATIC, "- range: from", {6, y + 2, 70, 8}});
    c.push_back({Ctl::Edit, IDC_TT_LOWER_RANGE, "", {80, y, 45, 12}});
    c.push_back({Ctl::Static, IDC_TT_LOWER_UNIT, unit, {128, y + 2, 22, 8}});
    c.push_back({Ctl::Static, IDC_STATIC, "to", {152, y + 2, 10, 8}});
    c.push_back({Ctl::Edit, IDC_TT_UPPER_RANGE, "", {164, y, 45, 12}});
    c.push_back({Ctl::Static, IDC_TT_UPPER_UNIT, unit, {212, y + 2, 22, 8}});
}

// The mains filter (with its label id) and the unit radio pairs at the right of the group.
void AddRadioRows(std::vector<plat::DialogControl>& c, int y, int filterLabelId, const char* unitLabel) {
    c.push_back({Ctl::Static, filterLabelId, "- line filter(Hz):", {6, y + 1, 70, 8}});
    // WS_GROUP here and on the unit caption splits the buttons into two groups; without it a click
    // on a unit would clear the filter choice. The two ids of a pair must be consecutive, since
    // CheckPair and CheckedOfPair compute the second as the first plus one.
    c.push_back({Ctl::RadioButton, IDC_TT_FILTER_50, "&50", {80, y, 25, 10}, WS_GROUP});
    c.push_back({Ctl::RadioButton, IDC_TT_FILTER_60, "&60", {108, y, 25, 10}});
    // The voltage dialog passes null and ends up with the filter pair alone.
    if (unitLabel == nullptr) return;
    c.push_back({Ctl::Static, IDC_STATIC, unitLabel, {164, y + 1, 70, 8}, WS_GROUP});
    // The two bytes are the UTF-8 degree sign, and the ampersand makes the letter after it the
    // access key.
    c.push_back({Ctl::RadioButton, IDC_TT_CELSIUS, "\xC2\xB0&C", {236, y, 25, 10}, WS_GROUP});
    c.push_back({Ctl::RadioButton, IDC_TT_FAHRENHEIT, "\xC2\xB0&F", {264, y, 25, 10}});
}

plat::DialogTemplate RtdTemplate() {
    std::vector<plat::DialogControl> c = CommonControls(true);
    // The settings group starts at 102 and is 94 high. Its rows here have their tops at 114, 132,
    // 150 and 170, so the last one ends at 180, well above the group's lower edge at 196.
    const int y = 114;
    c.push_back({Ctl::Static, IDC_STATIC, "- &sensor:", {6, y + 2, 70, 8}});
    c.push_back({Ctl::ComboBox, IDC_TT_RTD_SENSOR, "", {80, y, 80, 120}, WS_VSCROLL});
    c.push_back({Ctl::Static, IDC_STATIC, "- &method of meas.:", {164, y + 2, 70, 8}});
    c.push_back({Ctl::ComboBox, IDC_TT_RTD_METHOD, "", {236, y, 66, 60}, WS_VSCROLL});
    AddRangeRow(c, y + 18, "");
    c.push_back({Ctl::Static, IDC_TT_LINE_RESISTANCE_LABEL, "- line &resistance:", {6, y + 38, 70, 8}});
    c.push_back({Ctl::Edit, IDC_TT_REFERENCE, "", {80, y + 36, 45, 12}});
    c.push_back({Ctl::Static, IDC_TT_REFERENCE_UNIT, "", {128, y + 38, 22, 8}});
    AddRadioRows(c, y + 56, IDC_STATIC, "- engineering unit:");
    return ChannelTabsTemplate(IDD_RTD_TRANSMITTER, "Module Data: RTD Transmitter ", {0, 0, 318, 198}, c);
}

plat::DialogTemplate ThermoTemplate() {
    std::vector<plat::DialogControl> c = CommonControls(true);
    const int y = 114;
    c.push_back({Ctl::Static, IDC_STATIC, "- &sensor:", {6, y + 2, 70, 8}});
    c.push_back({Ctl::ComboBox, IDC_TT_TC_SENSOR, "", {80, y, 80, 120}, WS_VSCROLL});
    c.push_back({Ctl::Static, IDC_STATIC, "- &methode of meas.:", {164, y + 2, 70, 8}});
    c.push_back({Ctl::ComboBox, IDC_TT_TC_METHOD, "", {236, y, 66, 60}, WS_VSCROLL});
    AddRangeRow(c, y + 18, "");
    // Two lines: the cable resistance's caption is longer than the column.
    c.push_back({Ctl::Static, IDC_TT_REFERENCE_LABEL, kCableResistance, {6, y + 34, 72, 16}});
    c.push_back({Ctl::Edit, IDC_TT_REFERENCE, "", {80, y + 36, 45, 12}});
    c.push_back({Ctl::Static, IDC_TT_REFERENCE_UNIT, "", {128, y + 38, 22, 8}});
    c.push_back({Ctl::Static, IDC_TT_SCAN_LABEL, "scan rate &Pt100 (internal CJC):", {152, y + 38, 110, 8}});
    c.push_back({Ctl::Static, IDC_TT_SCAN_PREFIX, "1 : ", {262, y + 38, 10, 8}});
    c.push_back({Ctl::Edit, IDC_TT_SCAN_RATE, "", {272, y + 36, 22, 12}});
    c.push_back({Ctl::Static, IDC_TT_SCAN_RANGE, "(1..250)", {272, y + 50, 30, 8}});
    // Six units lower than in the RTD dialog: the scan range text above it covers 164 to 172, and
    // this row starts at 176.
    AddRadioRows(c, y + 62, IDC_TT_FILTER_LABEL, "- engineering units:");
    return ChannelTabsTemplate(IDD_THERMO_TRANSMITTER, "Module Data: Thermocouple Transmitter ", {0, 0, 318, 198},
                               c);
}

plat::DialogTemplate VoltageTemplate() {
    std::vector<plat::DialogControl> c = CommonControls(false);
    const int y = 114;
    AddRangeRow(c, y, "Volt");
    AddRadioRows(c, y + 20, IDC_STATIC, nullptr);
    return ChannelTabsTemplate(IDD_VOLTAGE_TRANSMITTER, "Module Data: Voltage Transmitter ", {0, 0, 318, 154}, c);
}

// Objects of one source file are initialised in the order of their definitions, so each template
// is complete before its registration below takes it.
const plat::DialogTemplate kRtdTemplate = RtdTemplate();
const plat::DialogTemplate kThermoTemplate = ThermoTemplate();
const plat::DialogTemplate kVoltageTemplate = VoltageTemplate();
const plat::DialogTemplateRegistration kRegisterRtd(kRtdTemplate);
const plat::DialogTemplateRegistration kRegisterThermo(kThermoTemplate);
const plat::DialogTemplateRegistration kRegisterVoltage(kVoltageTemplate);

// ---- helpers -----------------------------------------------------------------------------------

TempVariant VariantOf(UINT idd) {
    // An id other than the first two counts as voltage, so a new dialog id needs its own line
    // here.
    if (idd == IDD_RTD_TRANSMITTER) return TempVariant::Rtd;
    if (idd == IDD_THERMO_TRANSMITTER) return TempVariant::Thermocouple;
    return TempVariant::Voltage;
}

// The cast is unchecked, so id has to name a combo box. The result is null when the dialog has no
// such control.
CComboBox* Combo(CWnd& dialog, int id) { return static_cast<CComboBox*>(dialog.GetDlgItem(id)); }

// The list's item of the value, none for a value without an item (the lists change length).
void SelectItem(CWnd& dialog, int id, int value) {
    if (CComboBox* combo = Combo(dialog, id)) SelectComboItem(dialog, id, value, combo->GetCount());
}

// The checked one of a radio pair as 0 or 1; the value as it was when neither is checked.
int CheckedOfPair(CWnd& dialog, int first, int value) {
    // The pair's first id stands for 0 and the second for 1; GetCheckedRadioButton returns 0 when
    // neither is checked.
    const int checked = dialog.GetCheckedRadioButton(first, first + 1);
    return checked == 0 ? value : checked - first;
}

void CheckPair(CWnd& dialog, int first, int value) {
    // A value other than 0 or 1 leaves both buttons unchecked, and CheckedOfPair then hands that
    // same value back, so storing does not alter it.
    for (int i = 0; i < 2; ++i) dialog.CheckDlgButton(first + i, value == i ? BST_CHECKED : BST_UNCHECKED);
}

CString TempText(UINT id) {
    CString text;
    text.LoadString(id);
    return text;
}

// Fills the fields with two decimals: 850 is shown as "850.00".
CString Fixed2(float value) {
    CString text;
    text.Format("%3.2f", double(value));
    return text;
}

// 100 becomes 212 and -200 becomes -328; ToCelsius is the inverse.
float ToFahrenheit(float celsius) { return celsius * kFahrenheitFactor + 32.0f; }
float ToCelsius(float fahrenheit) { return (fahrenheit - 32.0f) / kFahrenheitFactor; }

// A converted value: at most 6 significant digits, no trailing zeros, but a digit after the
// point ("32.0").
CString ConvertedText(float value) {
    // %.6g turns to exponent form from a million upwards and below 0.0001. Such a value is printed
    // again as a whole number: 1234567 first gives "1.23457e+06", then "1234567" and finally
    // "1234567.0". An ordinary 212 just gains its ".0".
    std::string text = plat::FormatDouble("%.6g", double(value));
    if (text.find('e') != std::string::npos) text = plat::FormatDouble("%.0f", double(value));
    if (text.find('.') == std::string::npos) text += ".0";
    return CString(text.c_str());
}

}  // namespace

// ---- construction and opening ------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CTempTransmitterDlg, CChannelTabsDlg)
ON_CBN_SELCHANGE(IDC_TT_RTD_SENSOR, OnSensorChange)
ON_CBN_SELCHANGE(IDC_TT_RTD_METHOD, OnSensorChange)
ON_CBN_SELCHANGE(IDC_TT_TC_SENSOR, OnSensorChange)
ON_CBN_SELCHANGE(IDC_TT_TC_METHOD, OnSensorChange)
ON_BN_CLICKED(IDC_TT_LFD, OnCheckLfd)
ON_BN_CLICKED(IDC_TT_CELSIUS, OnCelsius)
ON_BN_CLICKED(IDC_TT_FAHRENHEIT, OnFahrenheit)
ON_BN_CLICKED(IDC_TT_EXTENDED, OnExtendedChannel)
ON_BN_CLICKED(IDC_MD_RESET, OnResetChannels)
ON_CONTROL_RANGE(EN_CHANGE, IDC_TT_UPPER_RANGE, IDC_TT_LOWER_RANGE, OnChangeRange)
ON_EN_CHANGE(IDC_TT_REFERENCE, OnChangeReference)
ON_EN_CHANGE(IDC_TT_LFD_DELAY, OnChangeLfdDelay)
ON_EN_CHANGE(IDC_TT_SCAN_RATE, OnChangeScanRate)
ON_EN_KILLFOCUS(IDC_TT_LOWER_RANGE, OnKillFocusLower)
ON_EN_KILLFOCUS(IDC_TT_UPPER_RANGE, OnKillFocusUpper)
ON_EN_KILLFOCUS(IDC_TT_REFERENCE, OnKillFocusReference)
ON_EN_KILLFOCUS(IDC_TT_LFD_DELAY, OnKillFocusLfdDelay)
ON_EN_KILLFOCUS(IDC_TT_SCAN_RATE, OnKillFocusScanRate)
END_MESSAGE_MAP()

CTempTransmitterDlg::CTempTransmitterDlg(UINT idd, CWnd* pParent, CWnd* pOpener, CModulList* pModulList,
                                         CModul* pModul, int focusId, int rowCount)
    : CChannelTabsDlg(idd, pParent, pOpener, pModulList, pModul, focusId, rowCount), m_variant(VariantOf(idd)) {}

// Loads the members from the shown channel's copy without touching a control. Unit and sensor are
// set before SetSensorLimits runs, because it converts the limits according to m_nUnit.
void CTempTransmitterDlg::TakeOwnValues() {
    CThermoChannel& copy = ShownCopy();
    m_fLowerRange = copy.GetLowerRange();
    m_fUpperRange = copy.GetUpperRange();
    if (m_variant == TempVariant::Voltage) {
        // The voltage variant ignores the sensor number and gets 0 to 10, so unit, delay and
        // reference are not loaded at all.
        SetSensorLimits(0);
        return;
    }
    m_nLfdDelay = UINT(copy.GetLfdDelay());
    m_fReferenceValue = copy.GetReferenceValue();
    m_nUnit = copy.IsFahrenheit();
    m_nSensor = copy.GetSensor();
    // Only the CThermoSpgChannel type has a scan rate; with another channel type m_nScanRate keeps
    // its former value.
    if (auto* spg = dynamic_cast<CThermoSpgChannel*>(&copy)) m_nScanRate = UINT(spg->GetScanRate());
    if (m_variant == TempVariant::Thermocouple) {
        // Bit 0 means a real thermocouple rather than the millivolt input, bit 1 external
        // compensation. Type K with external compensation gives 1 + 2 = 3, millivolts with it give
        // 2. OnSensorChange computes the mode the same way.
        m_nMode = (m_nSensor != 0 ? 1 : 0) + (copy.GetMeasurementMethode() == 1 ? 2 : 0);
    }
    SetSensorLimits(m_nSensor);
}

// Runs before any item is selected; the fixed lists are filled once, while the wiring list may
// later change length in OfferWirings.
void CTempTransmitterDlg::FillLists() {
    FillComboItems(*this, IDC_TT_OPERATING_MODE, kOperatingModeItems);
    FillComboItems(*this, IDC_TT_ERROR_MODE, kErrorModeItems);
    FillComboItems(*this, IDC_TT_SCALE_BEGIN, kTempScaleBegins);
    FillComboItems(*this, IDC_TT_SCALE_END, kTempScaleEnds);
    if (m_variant == TempVariant::Rtd) {
        // A one-channel module measures a resistor or a PT-100 only.
        FillComboItems(*this, IDC_TT_RTD_SENSOR, kRtdSensors, IsFourChannel() ? std::size(kRtdSensors) : 2);
        FillComboItems(*this, IDC_TT_RTD_METHOD, kRtdWirings);
    } else if (m_variant == TempVariant::Thermocouple) {
        FillComboItems(*this, IDC_TT_TC_SENSOR, kTcSensors);
        FillComboItems(*this, IDC_TT_TC_METHOD, kTcMethods);
    }
}

BOOL CTempTransmitterDlg::OnInitDialog() {
    FillLists();
    // Stays set until the controls are filled, since writing text into an edit field raises the
    // same notification as typing. OnChangeScanRate would otherwise mark the module as modified
    // just by opening the dialog.
    m_bFilling = true;
    CChannelTabsDlg::OnInitDialog();
    m_tabs.Fill(*this, m_pModul->GetNumOfAnaChannel());
    const int online = m_pModulList != nullptr ? m_pModulList->GetOnlineState() : CModulList::kOffline;
    // Status data is requested only when the module list is not offline. In frame operation the
    // module state does not matter; otherwise a module in state 3 is left out. Without a module
    // list the dialog counts as offline.
    if (online != CModulList::kOffline && (IsFrameOperation() || m_pModul->GetState() != 3)) {
        Transfer(comm::WM_MAIN_READ_DATA, kStatusSection);
    }
    // An initial tab past the last channel falls back to the first tab.
    m_tabs.Select(*this, m_nInitialTab < ChannelCount() ? m_nInitialTab : 0);
    ExchangeChannel(0);
    m_bFilling = false;
    // FALSE tells the dialog framework not to move the focus to its default control.
    return FALSE;
}

// ---- the channel group -------------------------------------------------------------------------

void CTempTransmitterDlg::ExchangeOwnFields(CDataExchange* pDX) {
    // A value read is checked and taken as its member keeps it.
    auto exchange = [&](int id, float& value, ParamIds member) {
        DDX_Text(pDX, id, value);
        if (pDX->m_bSaveAndValidate) value = float(Member(member).Kept(value));
    };
    // The lower range below the upper one in every variant.
    exchange(IDC_TT_LOWER_RANGE, m_fLowerRange, kTempParamLowerRange);
    // Leaves room for an upper range above it: a PT-100 in Celsius allows -200 to 849.999 here,
    // unless the member's own domain is narrower.
    DDV_MinMaxFloat(pDX, m_fLowerRange, m_fLow, m_fHigh - 0.001f);
    exchange(IDC_TT_UPPER_RANGE, m_fUpperRange, kTempParamUpperRange);
    // The bound is the lower range read just before, so this order has to stay. With a lower range
    // of 0 the upper one must be at least 0.001. This is the place where the two fields are
    // compared with each other.
    DDV_MinMaxFloat(pDX, m_fUpperRange, m_fLowerRange + 0.001f, m_fHigh);
    // The fields below do not exist in the voltage dialog.
    if (m_variant == TempVariant::Voltage) return;
    DDX_Check(pDX, IDC_TT_LFD, m_bLfdOn);
    // A hidden or greyed field keeps the value it was filled with, unchecked.
    if (ExchangesField(pDX, IDC_TT_REFERENCE)) {
        exchange(IDC_TT_REFERENCE, m_fReferenceValue, kParamReference);
        DDV_MinMaxFloat(pDX, m_fReferenceValue, ReferenceLow(), ReferenceHigh());
    }
    if (ExchangesField(pDX, IDC_TT_LFD_DELAY)) {
        DDX_Text(pDX, IDC_TT_LFD_DELAY, m_nLfdDelay);
        const FieldBounds bounds = LfdDelayBounds();
        DDV_MinMaxUInt(pDX, m_nLfdDelay, UINT(bounds.low), UINT(bounds.high));
    }
    if (m_variant == TempVariant::Thermocouple && ExchangesField(pDX, IDC_TT_SCAN_RATE)) {
        DDX_Text(pDX, IDC_TT_SCAN_RATE, m_nScanRate);
        DDV_MinMaxUInt(pDX, m_nScanRate, 1, 250);
    }
}

// The voltage variant has no sensor list and would get the thermocouple id, so the callers here
// test the variant first. The same goes for MethodCombo.
int CTempTransmitterDlg::SensorCombo() const {
    return m_variant == TempVariant::Rtd ? IDC_TT_RTD_SENSOR : IDC_TT_TC_SENSOR;
}

int CTempTransmitterDlg::MethodCombo() const {
    return m_variant == TempVariant::Rtd ? IDC_TT_RTD_METHOD : IDC_TT_TC_METHOD;
}

void CTempTransmitterDlg::UpdateChannelControls() {
    // The former value is put back at the end instead of false, so a caller that has set the flag
    // itself keeps it set.
    const bool filling = m_bFilling;
    m_bFilling = true;
    CThermoChannel& copy = ShownCopy();
    SelectItem(*this, IDC_TT_OPERATING_MODE, copy.GetAMode());
    SelectItem(*this, IDC_TT_ERROR_MODE, copy.GetFMode());
    ShowScaleLimits(*this, copy);
    // Outside frame operation the scaling can be edited. Within it, bit 0x10 of the application
    // mode decides: mode 0x13 allows editing, mode 0x03 does not.
    const BOOL scalingEnabled = !IsFrameOperation() || (model::g_appState.Get().GetApplicationMode() & 0x10) != 0;
    EnableControl(IDC_TT_SCALE_BEGIN, scalingEnabled);
    EnableControl(IDC_TT_SCALE_END, scalingEnabled);
    CheckPair(*this, IDC_TT_FILTER_50, copy.GetLineFilter());
    if (m_variant != TempVariant::Voltage) {
        CheckPair(*this, IDC_TT_CELSIUS, m_nUnit);
        // Reads the check box itself, so the box must already show this channel's state.
        OnCheckLfd();
        SelectItem(*this, SensorCombo(), copy.GetSensor());
        // The wiring list has to fit the new sensor before the method is selected. After a tab
        // with a resistor it may hold two items, and a PT-100 channel with four wires needs the
        // third one back.
        OfferWirings(copy.GetSensor());
        SelectItem(*this, MethodCombo(), copy.GetMeasurementMethode());
        OnSensorChange();
        // Written after OnSensorChange, which sets the reference to 0 for the millivolt input;
        // earlier text would show the old number.
        SetDlgItemText(IDC_TT_REFERENCE, Fixed2(m_fReferenceValue));
    }
    SetDlgItemText(IDC_TT_LOWER_RANGE, Fixed2(m_fLowerRange));
    SetDlgItemText(IDC_TT_UPPER_RANGE, Fixed2(m_fUpperRange));
    // The status option can be changed in firmware-6 mode only; without a module list it is
    // greyed.
    EnableControl(IDC_TT_WITH_STATUS, m_pModulList != nullptr && m_pModulList->IsFw6Mode());
    ShowControl(IDC_TT_CHANNEL_ACTIVE, FALSE);
    if (m_variant == TempVariant::Thermocouple && IsFourChannel()) {
        // The hidden buttons keep the checks set above, so StoreOwnValues writes the same line
        // filter back.
        for (int id : {IDC_TT_FILTER_50, IDC_TT_FILTER_60, IDC_TT_FILTER_LABEL}) ShowControl(id, FALSE);
    }
    m_bFilling = filling;
}

// Stops at the first refused field, so the user gets one message at a time. The thermocouple's
// reference value and scan rate are not tested here; ExchangeOwnFields checks them.
BOOL CTempTransmitterDlg::CheckShownChannel() {
    if (m_variant == TempVariant::Voltage) return CheckUpper() && CheckLower();
    if (!CheckLfdDelay() || !CheckUpper() || !CheckLower()) return FALSE;
    return m_variant != TempVariant::Rtd || CheckReference();
}

// Ranges, delay, reference and scan rate come from the members, so ExchangeOwnFields must have
// read the fields first. Filter, unit, sensor and method are read from the controls here, each
// falling back to the value it had when nothing is selected.
BOOL CTempTransmitterDlg::StoreOwnValues(CAnalogChannel&) {
    CThermoChannel& copy = ShownCopy();
    copy.SetLowerRange(m_fLowerRange);
    copy.SetUpperRange(m_fUpperRange);
    copy.SetLineFilter(CheckedOfPair(*this, IDC_TT_FILTER_50, copy.GetLineFilter()));
    if (m_variant == TempVariant::Voltage) return TRUE;
    m_nUnit = CheckedOfPair(*this, IDC_TT_CELSIUS, m_nUnit);
    const int sensor = SelectedComboItem(*this, SensorCombo(), copy.GetSensor());
    // Comes after m_nUnit is read, because the limits depend on the unit.
    SetSensorLimits(sensor);
    copy.SetLfdDelay(int(m_nLfdDelay));
    copy.SetReferenceValue(m_fReferenceValue);
    copy.SetMeasurementMethode(SelectedComboItem(*this, MethodCombo(), copy.GetMeasurementMethode()));
    copy.SetSensor(sensor);
    copy.SetFahrenheit(m_nUnit);
    if (auto* spg = dynamic_cast<CThermoSpgChannel*>(&copy)) spg->SetScanRate(int(m_nScanRate));
    OnCheckLfd();
    return TRUE;
}

// ---- sensors, methods, limits and units -----------------------------------------------------------

modules::MemberDomain CTempTransmitterDlg::Member(ParamIds ids) const {
    // One- and four-channel modules keep the same setting under different parameter ids, so the
    // channel count picks which domain applies.
    return MemberDomainOf(*m_pModul, IsFourChannel() ? ids.four : ids.one);
}

FieldBounds CTempTransmitterDlg::LfdDelayBounds() const {
    return BoundsWithin(Member(kTempParamLfdDelay), kMinLfdDelay, kMaxLfdDelay);
}

// Sets the limits used by the range checks and the data exchange; it does not alter the numbers
// already in the fields. A PT-100 gets -200 to 850 in Celsius and -328 to 1562 in Fahrenheit,
// before the members' domains are applied.
void CTempTransmitterDlg::SetSensorLimits(int sensor) {
    SensorSpan span = {0.0f, 10.0f};
    if (m_variant != TempVariant::Voltage) {
        const bool rtd = m_variant == TempVariant::Rtd;
        const std::span<const SensorSpan> spans =
            rtd ? std::span<const SensorSpan>(kRtdSpans) : std::span<const SensorSpan>(kTcSpans);
        // The index is tested at both ends before use. RTD sensor 8 is past the eight entries and
        // takes kRtdOther.
        span = sensor >= 0 && size_t(sensor) < spans.size() ? spans[size_t(sensor)] : rtd ? kRtdOther : kTcOther;
        // On a four-channel module a resistor has 0 to 10000 instead of 0 to 500, and millivolts
        // start at -65 instead of -75.
        if (sensor == 0 && IsFourChannel()) span = rtd ? SensorSpan{0, 10000} : SensorSpan{-65, 75};
        // Ohms and millivolts stay as they are.
        if (m_nUnit == 1 && sensor != 0) span = {ToFahrenheit(span.low), ToFahrenheit(span.high)};
    }
    // Within the range members' domains.
    m_fLow = float(BoundsWithin(Member(kTempParamLowerRange), span.low, span.high).low);
    // Each limit comes from its own member: the low end from the lower range's domain, the high
    // end from the upper range's.
    m_fHigh = float(BoundsWithin(Member(kTempParamUpperRange), span.low, span.high).high);
}

void CTempTransmitterDlg::OfferWirings(int sensor) {
    // The other cases keep the list that FillLists made, including the one-channel RTD dialog with
    // its three wirings.
    if (m_variant != TempVariant::Rtd || !IsFourChannel()) return;
    CComboBox* wiring = Combo(*this, IDC_TT_RTD_METHOD);
    if (sensor == 0) {
        // A chosen "4-wire" is moved to "2-wire" before its item goes. Deleting the selected item
        // would leave no selection, and the channel's stored value would then count instead.
        if (wiring->GetCurSel() == 2) wiring->SetCurSel(0);
        while (wiring->GetCount() > 2) wiring->DeleteString(UINT(wiring->GetCount() - 1));
    } else if (wiring->GetCount() < 3) {
        // Appended at the end, it gets index 2 again, the value that stands for four wires.
        wiring->AddString(TempText(IDS_FOUR_WIRE));
    }
}

// Brings the dependent controls, limits and labels in line with the chosen sensor and method. It
// serves both the user's selections and UpdateChannelControls, and leaves the channel copy
// unchanged.
void CTempTransmitterDlg::OnSensorChange() {
    if (m_variant == TempVariant::Voltage) return;
    // A value without an item counts as it is.
    const CThermoChannel& copy = ShownCopy();
    const int sensor = SelectedComboItem(*this, SensorCombo(), copy.GetSensor());
    if (m_variant == TempVariant::Rtd) {
        // Has to precede reading the wiring: when a resistor replaces a sensor with four wires,
        // the selection read next is already "2-wire" and the line resistance appears.
        OfferWirings(sensor);
        const int wiring = SelectedComboItem(*this, IDC_TT_RTD_METHOD, copy.GetMeasurementMethode());
        // Ohms have no temperature unit. Greying the pair also keeps SetUnit from converting ohm
        // values as if they were degrees.
        EnableControl(IDC_TT_CELSIUS, sensor != 0);
        EnableControl(IDC_TT_FAHRENHEIT, sensor != 0);
        m_nSensor = sensor;
        // The line resistance counts with two wires only.
        for (int id : {IDC_TT_REFERENCE, IDC_TT_LINE_RESISTANCE_LABEL, IDC_TT_REFERENCE_UNIT}) {
            ShowControl(id, wiring == 0);
        }
    } else {
        int method = SelectedComboItem(*this, IDC_TT_TC_METHOD, copy.GetMeasurementMethode());
        const bool millivolt = sensor == 0;
        if (millivolt) {
            // Millivolts are compensated outside: no reference value of the dialog's own.
            Combo(*this, IDC_TT_TC_METHOD)->SetCurSel(1);
            method = 1;
            m_fReferenceValue = 0.0f;
            SetDlgItemText(IDC_TT_REFERENCE, Fixed2(m_fReferenceValue));
        }
        // The method list is greyed along with the units, since the millivolt input allows
        // external compensation only.
        for (int id : {IDC_TT_CELSIUS, IDC_TT_FAHRENHEIT, IDC_TT_TC_METHOD, IDC_TT_REFERENCE}) {
            EnableControl(id, !millivolt);
        }
        // The scan rate belongs to the internal compensation of a one-channel module; an external
        // method or four channels hide it.
        const bool internal = method == 0;
        for (int id : {IDC_TT_SCAN_LABEL, IDC_TT_SCAN_PREFIX, IDC_TT_SCAN_RATE, IDC_TT_SCAN_RANGE}) {
            ShowControl(id, internal && !IsFourChannel());
        }
        // The reference field disappears only for internal compensation on four channels. On one
        // channel it stays and holds the Pt100 cable resistance, as ShowUnitLabels captions it.
        for (int id : {IDC_TT_REFERENCE_LABEL, IDC_TT_REFERENCE, IDC_TT_REFERENCE_UNIT}) {
            ShowControl(id, !(internal && IsFourChannel()));
        }
        m_nSensor = sensor;
        // Uses the forced method for millivolts, giving 2. Type K gives 1 with internal and 3 with
        // external compensation.
        m_nMode = (sensor != 0 ? 1 : 0) + (method == 1 ? 2 : 0);
        OnCheckLfd();
    }
    // m_nSensor and, for thermocouples, m_nMode must be up to date here, because ShowUnitLabels
    // reads them. Numbers in the range fields stay as typed and may now lie outside the new
    // limits; the checks find that later.
    SetSensorLimits(sensor);
    ShowUnitLabels();
}

// Copies the check box into m_bLfdOn and shows the delay only while it is on. A hidden delay keeps
// its member value, as the exchange skips the field.
void CTempTransmitterDlg::OnCheckLfd() {
    if (m_variant == TempVariant::Voltage) return;
    m_bLfdOn = IsDlgButtonChecked(IDC_TT_LFD) == BST_CHECKED ? 1 : 0;
    for (int id : {IDC_TT_LFD_DELAY, IDC_TT_LFD_DELAY_LABEL, IDC_TT_LFD_DELAY_UNIT}) ShowControl(id, m_bLfdOn);
}

void CTempTransmitterDlg::OnCelsius() { SetUnit(0); }

void CTempTransmitterDlg::OnFahrenheit() { SetUnit(1); }

void CTempTransmitterDlg::SetUnit(int unit) {
    // A click on the unit already chosen must not convert again: 100 would become 212 and then
    // 413.6.
    if (unit == m_nUnit) {
        ShowUnitLabels();
        return;
    }
    m_nUnit = unit;
    // The new limits are needed for the checks that follow; they are derived from the Celsius
    // table each time, so repeated switching adds no rounding error to them.
    SetSensorLimits(m_nSensor);
    // The ranges follow the unit; the reference value keeps its number and its bounds 0 to 50
    // whatever the unit (the module takes it as it is).
    for (int id : {IDC_TT_LOWER_RANGE, IDC_TT_UPPER_RANGE}) {
        // A field without a number keeps its text, for its check to refuse.
        const double typed = app::NumberInField(*this, id);
        if (std::isnan(typed)) continue;
        const float value = float(typed);
        // 100 in Celsius is replaced by "212.0", and 32 in Fahrenheit by "0.0". The conversion
        // starts from the text in the field, not from the member, so an edit not yet stored is
        // kept.
        SetDlgItemText(id, ConvertedText(unit == 1 ? ToFahrenheit(value) : ToCelsius(value)));
    }
    ShowUnitLabels();
}

void CTempTransmitterDlg::SetUnitLabel(int id, const CString& text) {
    // The label shows its text itself, without background; drawn over it again, the unit would
    // stand twice, a few pixels apart.
    SetDlgItemText(id, text);
}

// Chooses the texts from m_nSensor, m_nMode and m_nUnit, so those have to be set before the call.
void CTempTransmitterDlg::ShowUnitLabels() {
    if (m_variant == TempVariant::Voltage) return;
    const CString degrees = TempText(m_nUnit == 1 ? IDS_FAHRENHEIT : IDS_CELSIUS);
    const CString ohm = TempText(IDS_OHM);
    const CString millivolt = TempText(IDS_MILLIVOLT);
    CString range;
    CString reference;
    if (m_variant == TempVariant::Rtd) {
        // Sensor 0 is the resistor. The reference of an RTD is a line resistance, hence ohms for
        // each sensor.
        range = m_nSensor == 0 ? ohm : degrees;
        reference = ohm;
    } else {
        // Mode 1 gives degrees for the range and ohms for the reference, mode 3 degrees for both,
        // mode 2 millivolts for both.
        const bool thermocouple = (m_nMode & 1) != 0;
        const bool external = (m_nMode & 2) != 0;
        range = thermocouple ? degrees : millivolt;
        reference = !external ? ohm : thermocouple ? degrees : millivolt;
        // The same field holds two quantities: the cold junction value with external compensation,
        // the cable resistance with internal.
        SetDlgItemText(IDC_TT_REFERENCE_LABEL, external ? kColdJunction : kCableResistance);
    }
    SetUnitLabel(IDC_TT_LOWER_UNIT, range);
    SetUnitLabel(IDC_TT_UPPER_UNIT, range);
    SetUnitLabel(IDC_TT_REFERENCE_UNIT, reference);
}

// The unit plays no part here, so switching to Fahrenheit leaves these bounds alone.
FieldBounds CTempTransmitterDlg::ReferenceBounds() const {
    return BoundsWithin(Member(kParamReference), 0.0f, kReferenceHigh);
}

float CTempTransmitterDlg::ReferenceLow() const { return float(ReferenceBounds().low); }

float CTempTransmitterDlg::ReferenceHigh() const { return float(ReferenceBounds().high); }

// ---- the field checks ---------------------------------------------------------------------------

// The range and reference fields are compared as their members keep the values.
BOOL CTempTransmitterDlg::CheckLower() {
    const modules::MemberDomain member = Member(kTempParamLowerRange);
    const double x = member.Kept(app::NumberInField(*this, IDC_TT_LOWER_RANGE));
    const double low = m_fLow;
    const double high = double(m_fHigh) - 0.001;
    // The negated form matters: a NaN from a field without a number fails both comparisons and is
    // refused, while "x < low or x > high" would let it pass. The small tolerance keeps a limit
    // typed as shown from being refused for rounding.
    if (!(x >= member.Kept(low) - 0.00001 && x <= member.Kept(high))) {
        return Refuse(IDC_TT_LOWER_RANGE, AFX_IDP_PARSE_REAL_RANGE, low, high, false);
    }
    return Accept();
}

BOOL CTempTransmitterDlg::CheckUpper() {
    const modules::MemberDomain member = Member(kTempParamUpperRange);
    const double x = member.Kept(app::NumberInField(*this, IDC_TT_UPPER_RANGE));
    const double low = double(m_fLow) + 0.001;
    const double high = m_fHigh;
    // Mirrors CheckLower with the tolerance at the high end. Neither check looks at the other
    // field.
    if (!(x >= member.Kept(low) && x <= member.Kept(high) + 0.00001)) {
        return Refuse(IDC_TT_UPPER_RANGE, AFX_IDP_PARSE_REAL_RANGE, low, high, false);
    }
    return Accept();
}

BOOL CTempTransmitterDlg::CheckReference() {
    // A hidden or greyed reference passes, because the user could not correct it.
    if (!UserCanChange(*this, IDC_TT_REFERENCE)) return Accept();
    const FieldBounds bounds = ReferenceBounds();
    double x = app::NumberInField(*this, IDC_TT_REFERENCE);
    if (!bounds.Take(x)) return Refuse(IDC_TT_REFERENCE, AFX_IDP_PARSE_REAL_RANGE, bounds.low, bounds.high, false);
    return Accept();
}

BOOL CTempTransmitterDlg::CheckLfdDelay() {
    // With line fault detection off the delay is hidden, so its content must not block the tab.
    if (!UserCanChange(*this, IDC_TT_LFD_DELAY)) return Accept();
    const FieldBounds bounds = LfdDelayBounds();
    double delay = app::NumberInField(*this, IDC_TT_LFD_DELAY);
    if (!bounds.Take(delay)) return Refuse(IDC_TT_LFD_DELAY, AFX_IDP_PARSE_REAL_RANGE, bounds.low, bounds.high, false);
    return Accept();
}

void CTempTransmitterDlg::OnKillFocusLower() {
    if (!IsFieldCheckSkipped(IDC_TT_UPPER_RANGE)) CheckLower();
}

void CTempTransmitterDlg::OnKillFocusUpper() {
    if (!IsFieldCheckSkipped(IDC_TT_LOWER_RANGE)) CheckUpper();
}

void CTempTransmitterDlg::OnKillFocusReference() {
    if (!IsFieldCheckSkipped()) CheckReference();
}

void CTempTransmitterDlg::OnKillFocusLfdDelay() {
    if (!IsFieldCheckSkipped()) CheckLfdDelay();
}

void CTempTransmitterDlg::OnKillFocusScanRate() {
    if (IsFieldCheckSkipped()) return;
    // Told, not held: the data exchange refuses the value when the tab is stored.
    const double rate = app::NumberInField(*this, IDC_TT_SCAN_RATE);
    // A NaN fails both comparisons and takes the message branch. A refused rate, such as 300,
    // leaves m_nScanRate at its last accepted value.
    if (rate >= 1 && rate <= 250) {
        m_nScanRate = UINT(rate);
    } else {
        // An empty field is told as the rate 0.
        ErrorBoxValue(IDS_CAPTION_ATTENTION, IDS_SCAN_RATE_RANGE, std::isnan(rate) ? 0u : UINT(rate), this);
    }
}

// ---- typing --------------------------------------------------------------------------------------

void CTempTransmitterDlg::OnChangeRange(UINT id) { FilterEdit(*this, int(id), EditChars::SignedDecimal, 8); }

void CTempTransmitterDlg::OnChangeReference() { FilterEdit(*this, IDC_TT_REFERENCE, EditChars::Decimal, 6); }

void CTempTransmitterDlg::OnChangeLfdDelay() { FilterEdit(*this, IDC_TT_LFD_DELAY, EditChars::Digits, 3); }

void CTempTransmitterDlg::OnChangeScanRate() {
    FilterEdit(*this, IDC_TT_SCAN_RATE, EditChars::Digits, 3);
    // Text set while the dialog fills its controls also arrives here and must not count as an
    // edit.
    if (!m_bFilling) m_pModul->SetModified();
}

// ---- Extended and Reset ------------------------------------------------------------------------

void CTempTransmitterDlg::OnExtendedChannel() {
    // Works on a separate set of values, so the channel copy changes only when EditAnalogExt
    // returns true.
    CThermoChannel& copy = ShownCopy();
    AnalogExtValues values = ExtValuesOf(copy);
    // A missing module list is treated like firmware below 6 and gets the restricted options.
    const int options = m_pModulList != nullptr && m_pModulList->IsFw6Mode() ? 0 : kTempBelowFw6Options;
    const AnalogExtDomains domains{MemberDomainOf(*m_pModul, kTempParamSimulation), MemberDomainOf(*m_pModul, kTempParamFailSafe)};
    if (EditAnalogExt(this, values, options, kTempExtendedVisibleBits, kTempExtendedLabels, domains)) ApplyExtValues(values, copy);
}

void CTempTransmitterDlg::OnResetChannels() {
    // The controls are not read: a Reset also mends a field that holds a refused value.
    if (!ConfirmReset()) return;
    // The members are reset before ExchangeChannel fills the controls; done the other way round,
    // the fields would show the old values.
    ResetChannelCopies();
    TakeChannelFlags();
    m_bActive = 1;
    m_strRemark.Empty();
    m_strTagNo.Empty();
    OnCopiesReset();
    ExchangeChannel(0);
}

// ---- the copies of the variant's channel class ---------------------------------------------------

template <class TChannel, UINT Idd>
CTempTransmitterDlgOf<TChannel, Idd>::CTempTransmitterDlgOf(CWnd* pParent, CWnd* pOpener, CModulList* pModulList,
                                                            CModul* pModul, CChannel* pChannel, int focusId)
    : CModulDataDlgOf<TChannel, CTempTransmitterDlg>(Idd, pParent, pOpener, pModulList, pModul, focusId, 0) {
    // The copies have the template's channel type and do not exist while the CTempTransmitterDlg
    // part is being constructed, so the shown values are taken here and not in its constructor.
    this->m_nInitialTab = CChannelTabs::InitialTab(*pModul, pChannel);
    this->TakeShownValues();
}

// The base has to take the copies before OnCopiesTaken is called.
template <class TChannel, UINT Idd>
void CTempTransmitterDlgOf<TChannel, Idd>::CopyChannelsFromModul() {
    CModulDataDlgOf<TChannel, CTempTransmitterDlg>::CopyChannelsFromModul();
    this->OnCopiesTaken();
}

// Resets the copies of all channels, not just the shown one. The voltage defaults come last
// because they replace part of what SetDefaults has written.
template <class TChannel, UINT Idd>
void CTempTransmitterDlgOf<TChannel, Idd>::ResetChannelCopies() {
    for (TChannel& copy : this->m_aChannel) {
        // The measuring cycle is the module's, not a setting: it stays.
        const int cycle = copy.GetCycleTime();
        copy.SetDefaults();
        copy.SetCycleTime(cycle);
        // The voltage converter's own defaults (0 to 10 V, no line-fault detection): the
        // channel's 100 lies outside its range.
        if constexpr (Idd == IDD_VOLTAGE_TRANSMITTER) CModulTempE::Kind().defaults(copy);
    }
}

// The template's members are defined in this source file, so the variants used elsewhere must be
// instantiated here; a further variant needs its own line or will not link. RTD and voltage share
// a channel class and differ by dialog id alone.
template class CTempTransmitterDlgOf<CThermoChannel, IDD_RTD_TRANSMITTER>;
template class CTempTransmitterDlgOf<CThermoSpgChannel, IDD_THERMO_TRANSMITTER>;
template class CTempTransmitterDlgOf<CThermoChannel, IDD_VOLTAGE_TRANSMITTER>;
