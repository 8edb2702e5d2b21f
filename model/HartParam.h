/*
 * Holds four HART settings as plain integers that the setters store as given; copies are
 * memberwise, and IsEqual tells whether two objects agree in all four.
 */
#pragma once
// HART settings of an analog HART channel (transmitter supplies and output isolators).

#include "platform/base/RuntimeClass.h"

class CHartParam : public CObject {
public:
    CHartParam();
    CHartParam(const CHartParam& other) = default;
    CHartParam& operator=(const CHartParam& other) = default;
    ~CHartParam() override = default;

    BOOL IsEqual(const CHartParam& other) const;
    void SetDefaults();

    int GetHartOn() const { return m_nHartOn; }
    void SetHartOn(int on) { m_nHartOn = on; }
    int GetRetry() const { return m_nRetry; }
    void SetRetry(int retries) { m_nRetry = retries; }
    int GetPreambles() const { return m_nPreambles; }
    void SetPreambles(int preambles) { m_nPreambles = preambles; }
    int GetInternalScan() const { return m_nInternalScan; }
    void SetInternalScan(int on) { m_nInternalScan = on; }

protected:
    // Without initialisers here, the fields rely on the constructor's call of SetDefaults for
    // their first values.
    int m_nHartOn;
    int m_nRetry;
    int m_nPreambles;
    int m_nInternalScan;
};
