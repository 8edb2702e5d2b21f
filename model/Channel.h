#pragma once
// Channel objects embedded in the module objects: the common channel settings (CChannel) and
// the binary channels (CBinChannel, CAdvBinChannel).
//
// Rules shared by every channel class:
// - the copy constructor copies every field, the status bits from the device included;
// - assignment copies every field except the status bits, which the target keeps;
// - IsEqual compares the settings only (not the TAG, the active flag or the status bits);
// - SetDefaults resets the settings; direction and status bits stay.
// The module families store the fields themselves (station file, frame store, data sections).

#include "platform/base/CString.h"
#include "platform/base/RuntimeClass.h"

class CChannel : public CObject {
    DECLARE_DYNAMIC(CChannel)
public:
    CChannel();
    CChannel(const CChannel& other);
    CChannel& operator=(const CChannel& other);
    ~CChannel() override = default;

    BOOL IsEqual(const CChannel& other) const;
    void SetDefaults();
    // " OK", or "line fault" for status bits 2 and 3 with line-fault detection on.
    virtual CString GetStatusText() const;

    int GetAMode() const { return m_nAMode; }
    void SetAMode(int mode) { m_nAMode = mode; }
    int GetFMode() const { return m_nFMode; }
    void SetFMode(int mode) { m_nFMode = mode; }
    double GetFailSafeValue() const { return m_dFailSafeValue; }
    void SetFailSafeValue(double value) { m_dFailSafeValue = value; }
    double GetSimulationValue() const { return m_dSimulationValue; }
    void SetSimulationValue(double value) { m_dSimulationValue = value; }
    int GetFailSafeStatus() const { return m_nFailSafeStatus; }
    void SetFailSafeStatus(int status) { m_nFailSafeStatus = status; }
    int GetSimulationStatus() const { return m_nSimulationStatus; }
    void SetSimulationStatus(int status) { m_nSimulationStatus = status; }
    int GetLfdOn() const { return m_bLfdOn; }
    void SetLfdOn(int on) { m_bLfdOn = on; }
    CString GetTagNo() const { return m_strTagNo; }
    void SetTagNo(const CString& tag) { m_strTagNo = tag; }
    int IsOutput() const { return m_bOutput; }
    void SetOutput() { m_bOutput = 1; }
    int IsActive() const { return m_bActive; }
    // Stores 1 for a positive argument, else 0, and answers the stored value.
    int SetActive(int active);
    int GetStatus() const { return m_nStatus; }
    void SetStatus(int status) { m_nStatus = status; }

protected:
    int m_nAMode;               // 0 normal, 1 simulation, 2 manual
    int m_nFMode;               // 0 current value, 1 substitute value, 2 last value
    double m_dFailSafeValue;    // %
    double m_dSimulationValue;  // %
    int m_bLfdOn;
    int m_nFailSafeStatus;    // bit 1 set = not OK
    int m_nSimulationStatus;  // bit 1 set = not OK
    CString m_strTagNo;
    int m_bOutput = 0;  // 0 input, 1 output
    int m_bActive;
    int m_nStatus = 0;  // from the device; binary: 0 off, 1 on, 2 open, 3 short circuit

private:
    void ResetOwnSettings();
};

class CBinChannel : public CChannel {
    DECLARE_DYNAMIC(CBinChannel)
public:
    CBinChannel();
    CBinChannel(const CBinChannel& other) = default;
    CBinChannel& operator=(const CBinChannel& other) = default;
    ~CBinChannel() override = default;

    // Assignment of the binary part (status bits excluded).
    virtual void Assign(const CBinChannel& other);
    virtual BOOL IsEqual(const CBinChannel& other) const;
    void SetDefaults();
    // An output with a line fault answers as CChannel; otherwise "0", "1", "Open Circuit" or
    // "Short Circuit" by the two low status bits.
    CString GetStatusText() const override;

    int GetInputLogic() const { return m_nInputLogic; }
    void SetInputLogic(int logic) { m_nInputLogic = logic; }
    int GetDelayOn() const { return m_nDelayOn; }
    void SetDelayOn(int ms) { m_nDelayOn = ms; }
    int GetDelayOff() const { return m_nDelayOff; }
    void SetDelayOff(int ms) { m_nDelayOff = ms; }
    int GetContactMode() const { return m_nContactMode; }
    void SetContactMode(int mode) { m_nContactMode = mode; }

protected:
    int m_nInputLogic;  // 1 inverts the switching state
    int m_nDelayOn;     // ms
    int m_nDelayOff;    // ms
    int m_nContactMode;

private:
    void ResetOwnSettings();
};

// Binary output channel with line-fault current limits. Assign and IsEqual reached through a
// CBinChannel reference cover the binary part only; the overloads taking a CAdvBinChannel and
// the assignment operator also cover the limits.
class CAdvBinChannel : public CBinChannel {
    DECLARE_DYNAMIC(CAdvBinChannel)
public:
    CAdvBinChannel();
    CAdvBinChannel(const CAdvBinChannel& other) = default;
    CAdvBinChannel& operator=(const CAdvBinChannel& other) = default;
    ~CAdvBinChannel() override = default;

    using CBinChannel::IsEqual;
    BOOL IsEqual(const CAdvBinChannel& other) const;
    void SetDefaults();

    double GetLineBreakLimit() const { return m_dLineBreakLimit; }
    void SetLineBreakLimit(double mA) { m_dLineBreakLimit = mA; }
    double GetShortCircuitLimit() const { return m_dShortCircuitLimit; }
    void SetShortCircuitLimit(double mA) { m_dShortCircuitLimit = mA; }

protected:
    double m_dLineBreakLimit;     // mA
    double m_dShortCircuitLimit;  // mA

private:
    void ResetOwnSettings();
};
