/*
 * Implements three layers of channel settings, each class handling its own fields and calling its
 * base for the rest. Constructors and SetDefaults share a private reset per class, so a new
 * channel and a reset one get the same settings. Assignment is written out only in the base; the
 * derived classes' defaulted operators run it first and then copy their own fields.
 */
#include "model/Channel.h"

#include <tuple>

IMPLEMENT_DYNAMIC(CChannel, CObject)
IMPLEMENT_DYNAMIC(CBinChannel, CChannel)
IMPLEMENT_DYNAMIC(CAdvBinChannel, CBinChannel)

// ---- CChannel ------------------------------------------------------------------------------

CChannel::CChannel() { ResetOwnSettings(); }

// Unlike assignment, this takes over m_nStatus too, as a new object has no status of its own to
// keep.
CChannel::CChannel(const CChannel& other) = default;

CChannel& CChannel::operator=(const CChannel& other) {
    // Every field but m_nStatus: the target keeps the status bits of its own device channel.
    if (this != &other) {
        // A field added to the class must be added here by hand, or assignment silently leaves the
        // old value.
        m_nAMode = other.m_nAMode;
        m_nFMode = other.m_nFMode;
        m_dFailSafeValue = other.m_dFailSafeValue;
        m_dSimulationValue = other.m_dSimulationValue;
        m_bLfdOn = other.m_bLfdOn;
        m_nFailSafeStatus = other.m_nFailSafeStatus;
        m_nSimulationStatus = other.m_nSimulationStatus;
        m_strTagNo = other.m_strTagNo;
        m_bOutput = other.m_bOutput;
        m_bActive = other.m_bActive;
    }
    return *this;
}

void CChannel::ResetOwnSettings() {
    m_nAMode = 0;
    m_nFMode = 0;
    m_dFailSafeValue = 0.0;
    m_dSimulationValue = 0.0;
    m_bLfdOn = 1;
    m_nFailSafeStatus = 2;
    m_nSimulationStatus = 2;
    m_strTagNo.Empty();
    // m_bOutput and m_nStatus are left out on purpose: a reset must not turn an output into an
    // input.
    m_bActive = 1;
}

void CChannel::SetDefaults() { ResetOwnSettings(); }

BOOL CChannel::IsEqual(const CChannel& other) const {
    auto settings = [](const CChannel& c) {
        return std::tie(c.m_nAMode, c.m_nFMode, c.m_dFailSafeValue, c.m_dSimulationValue,
                        c.m_nFailSafeStatus, c.m_nSimulationStatus, c.m_bOutput, c.m_bLfdOn);
    };
    return settings(*this) == settings(other);
}

int CChannel::SetActive(int active) {
    m_bActive = active > 0 ? 1 : 0;
    return m_bActive;
}

CString CChannel::GetStatusText() const {
    // Only the two low bits count: status 6 gives 2, a fault, while 5 gives 1, which is none.
    const bool lineFault = (m_nStatus & 3) >= 2;
    return (lineFault && m_bLfdOn != 0) ? CString("line fault") : CString(" OK");
}

// ---- CBinChannel ---------------------------------------------------------------------------

CBinChannel::CBinChannel() { ResetOwnSettings(); }

void CBinChannel::ResetOwnSettings() {
    m_nInputLogic = 0;
    m_nDelayOn = 0;
    m_nDelayOff = 0;
    m_nContactMode = 0;
}

// The qualified call copies the binary layer and, through it, the base; limits of a derived target
// stay unchanged.
void CBinChannel::Assign(const CBinChannel& other) { CBinChannel::operator=(other); }

BOOL CBinChannel::IsEqual(const CBinChannel& other) const {
    auto settings = [](const CBinChannel& c) {
        return std::tie(c.m_nInputLogic, c.m_nDelayOn, c.m_nDelayOff, c.m_nContactMode);
    };
    return CChannel::IsEqual(other) && settings(*this) == settings(other);
}

void CBinChannel::SetDefaults() {
    // SetDefaults is not virtual, so each level calls its base explicitly, and a call through a
    // base reference resets that base's part only.
    CChannel::SetDefaults();
    ResetOwnSettings();
}

CString CBinChannel::GetStatusText() const {
    // For an output, status 2 or 3 goes to the base, which reports " OK" when m_bLfdOn is 0.
    if (m_bOutput != 0 && (m_nStatus & 2) != 0) {
        return CChannel::GetStatusText();
    }
    static const char* const kTexts[4] = {"0", "1", "Open Circuit", "Short Circuit"};
    return kTexts[m_nStatus & 3];
}

// ---- CAdvBinChannel ------------------------------------------------------------------------

CAdvBinChannel::CAdvBinChannel() { ResetOwnSettings(); }

void CAdvBinChannel::ResetOwnSettings() {
    m_dLineBreakLimit = 1.8;
    m_dShortCircuitLimit = 70.0;
}

BOOL CAdvBinChannel::IsEqual(const CAdvBinChannel& other) const {
    // Limits are compared exactly, without a tolerance.
    return CBinChannel::IsEqual(other) && m_dLineBreakLimit == other.m_dLineBreakLimit &&
           m_dShortCircuitLimit == other.m_dShortCircuitLimit;
}

void CAdvBinChannel::SetDefaults() {
    CBinChannel::SetDefaults();
    ResetOwnSettings();
}
