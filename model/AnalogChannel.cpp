/*
 * Implements construction, copying, comparison and reset for the analog channel family, plus the
 * scaling of raw values to percent. Each class handles its own fields and calls its direct base
 * for the rest, so an operation runs from CChannel down to the most derived class. That order
 * matters because some derived classes replace defaults their base has just set. A new setting has
 * to be added to its class's reset and comparison, and in CAnalogChannel to the tuple that also
 * drives copying.
 */
#include "model/AnalogChannel.h"

#include <tuple>

// The second argument names the direct base; run-time class checks follow this chain upwards.
IMPLEMENT_DYNAMIC(CAnalogChannel, CChannel)
IMPLEMENT_DYNAMIC(CAdvAnalogChannel, CAnalogChannel)
IMPLEMENT_DYNAMIC(CThermoChannel, CAdvAnalogChannel)
IMPLEMENT_DYNAMIC(CThermoSpgChannel, CThermoChannel)
IMPLEMENT_DYNAMIC(CAnalogHartChannel, CAnalogChannel)
IMPLEMENT_DYNAMIC(CCurrentOutputChannel, CAnalogHartChannel)
IMPLEMENT_DYNAMIC(CTransmitterChannel, CAnalogHartChannel)

// ---- CAnalogChannel ------------------------------------------------------------------------

template <class Self>
auto CAnalogChannel::OwnSettings(Self& c) {
    // A tuple of references: assigning to it writes the fields, and comparing two of them compares
    // the values. Self is deduced as const or non-const, so one list serves both. A field left out
    // here is neither copied nor compared.
    return std::tie(c.m_nScaleStatus, c.m_nLowerScaleLimit, c.m_nUpperScaleLimit,
                    c.m_nLowerValueLimit, c.m_nUpperValueLimit, c.m_nFilter,
                    c.m_bFailSafeWithStatus, c.m_bSimulationWithStatus, c.m_nMeasurementMethode);
}

// The settings have no initialisers in the class, so without this call they would start undefined.
CAnalogChannel::CAnalogChannel() { ResetOwnSettings(); }

CAnalogChannel::CAnalogChannel(const CAnalogChannel& other) : CChannel(other) {
    // The signal percentage is not in the tuple, so it keeps its initialiser of 0 in the new
    // object.
    OwnSettings(*this) = OwnSettings(other);
}

CAnalogChannel& CAnalogChannel::operator=(const CAnalogChannel& other) {
    // The base part needs an explicit call because a hand-written assignment operator does not
    // assign it by itself.
    CChannel::operator=(other);
    OwnSettings(*this) = OwnSettings(other);
    return *this;
}

// Touches only the fields of this class, so constructor and SetDefaults can share it. The measured
// percentage is no setting and survives a reset.
void CAnalogChannel::ResetOwnSettings() {
    m_nScaleStatus = 1;
    m_nLowerScaleLimit = 10000;
    m_nUpperScaleLimit = 50000;
    m_nLowerValueLimit = 0;
    m_nUpperValueLimit = 60000;
    m_nFilter = 0;
    m_bFailSafeWithStatus = 1;
    m_bSimulationWithStatus = 1;
    m_nMeasurementMethode = 0;
}

BOOL CAnalogChannel::IsEqual(const CAnalogChannel& other) const {
    // The parameter type selects the version: called through a CAnalogChannel, this compares only
    // the analog and base settings, even if both objects are of a derived class.
    return CChannel::IsEqual(other) && OwnSettings(*this) == OwnSettings(other);
}

void CAnalogChannel::SetDefaults() {
    CChannel::SetDefaults();
    ResetOwnSettings();
}

CAnalogChannel& CAnalogChannel::SetRawValue(UINT raw) {
    // Computed in double so that a raw value below the lower limit gives a negative
    // percentage and wide limits cannot overflow. Equal limits leave no range to scale
    // into: the signal is taken as 0 % rather than dividing by zero.
    const double lower = m_nLowerScaleLimit;
    const double span = double(m_nUpperScaleLimit) - lower;
    // With the default limits 10000 and 50000, raw 30000 gives 20000 * 100 / 40000 = 50 %, and raw
    // 5000 gives -12.5 %.
    m_fSignalPercent = span == 0.0 ? 0.0f : float((double(raw) - lower) * 100.0 / span);
    return *this;
}

// ---- CAdvAnalogChannel ---------------------------------------------------------------------

CAdvAnalogChannel::CAdvAnalogChannel() { ResetOwnSettings(); }

void CAdvAnalogChannel::ResetOwnSettings() {
    m_nLfdDelay = 10;
    m_fLowerRange = 0.0f;
    m_fUpperRange = 100.0f;
    // Reset and copied like the other fields, although IsEqual leaves it out.
    m_nCycleTime = 0;
}

BOOL CAdvAnalogChannel::IsEqual(const CAdvAnalogChannel& other) const {
    return CAnalogChannel::IsEqual(other) &&
           std::tie(m_nLfdDelay, m_fLowerRange, m_fUpperRange) ==
               std::tie(other.m_nLfdDelay, other.m_fLowerRange, other.m_fUpperRange);
}

void CAdvAnalogChannel::SetDefaults() {
    // The base goes first; its reset also covers the measurement mode, which derived classes then
    // overwrite.
    CAnalogChannel::SetDefaults();
    ResetOwnSettings();
}

// ---- CThermoChannel ------------------------------------------------------------------------

CThermoChannel::CThermoChannel() { ResetOwnSettings(); }

void CThermoChannel::ResetOwnSettings() {
    m_nPowerSupplyFilter = 0;
    m_nTemperatureScale = 0;
    m_nSensor = 1;
    m_nOption = 1;
    m_fReferenceValue = 0.0f;
    // Replaces the 0 set by CAnalogChannel, so this must run after the base part in both
    // constructor and SetDefaults.
    m_nMeasurementMethode = 2;
    m_fLowerRange = 0.0f;
    m_fUpperRange = 100.0f;
}

BOOL CThermoChannel::IsEqual(const CThermoChannel& other) const {
    auto settings = [](const CThermoChannel& c) {
        return std::tie(c.m_nPowerSupplyFilter, c.m_nTemperatureScale, c.m_nSensor, c.m_nOption,
                        c.m_fReferenceValue);
    };
    // The measurement mode and the range, though reset in this class, are compared by the base
    // classes that own them.
    return CAdvAnalogChannel::IsEqual(other) && settings(*this) == settings(other);
}

void CThermoChannel::SetDefaults() {
    CAdvAnalogChannel::SetDefaults();
    ResetOwnSettings();
}

// ---- CThermoSpgChannel ---------------------------------------------------------------------

CThermoSpgChannel::CThermoSpgChannel() { ResetOwnSettings(); }

void CThermoSpgChannel::ResetOwnSettings() {
    // Back to 0 after CThermoChannel has set 2; with the order reversed in SetDefaults, 2 would
    // remain.
    m_nMeasurementMethode = 0;
    m_nScanRate = 10;
}

BOOL CThermoSpgChannel::IsEqual(const CThermoSpgChannel& other) const {
    return CThermoChannel::IsEqual(other) && m_nScanRate == other.m_nScanRate;
}

void CThermoSpgChannel::SetDefaults() {
    CThermoChannel::SetDefaults();
    ResetOwnSettings();
}

// ---- CAnalogHartChannel --------------------------------------------------------------------

BOOL CAnalogHartChannel::IsEqual(const CAnalogHartChannel& other) const {
    return CAnalogChannel::IsEqual(other) && m_HartParam.IsEqual(other.m_HartParam);
}

void CAnalogHartChannel::SetDefaults() {
    CAnalogChannel::SetDefaults();
    // The HART settings reset themselves, so this class needs no reset function of its own.
    m_HartParam.SetDefaults();
}

// ---- CCurrentOutputChannel -----------------------------------------------------------------

CCurrentOutputChannel::CCurrentOutputChannel() {
    ResetOwnSettings();
    SetOutput();
}

// In mA; shared by the constructor and SetDefaults.
void CCurrentOutputChannel::ResetOwnSettings() { m_fMinCurrent = 1.0f; }

BOOL CCurrentOutputChannel::IsEqual(const CCurrentOutputChannel& other) const {
    return CAnalogHartChannel::IsEqual(other) && m_fMinCurrent == other.m_fMinCurrent;
}

void CCurrentOutputChannel::SetDefaults() {
    CAnalogHartChannel::SetDefaults();
    ResetOwnSettings();
}

// ---- CTransmitterChannel -------------------------------------------------------------------

CTransmitterChannel::CTransmitterChannel() { ResetOwnSettings(); }

void CTransmitterChannel::ResetOwnSettings() {
    // Both limits are in mA.
    m_fLowerAlarmLimit = 1.0f;
    m_fUpperAlarmLimit = 21.0f;
}

BOOL CTransmitterChannel::IsEqual(const CTransmitterChannel& other) const {
    return CAnalogHartChannel::IsEqual(other) && m_fLowerAlarmLimit == other.m_fLowerAlarmLimit &&
           m_fUpperAlarmLimit == other.m_fUpperAlarmLimit;
}

void CTransmitterChannel::SetDefaults() {
    // Restores the analog and HART settings before the alarm limits.
    CAnalogHartChannel::SetDefaults();
    ResetOwnSettings();
}
