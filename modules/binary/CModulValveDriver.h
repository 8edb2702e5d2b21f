#pragma once
// CModulValveDriver: the solenoid valve driver, one valve output and two feedback inputs
// (type codes 2001 to 2213), in thirteen electrical variants CModulValveDriverA to M (output
// voltage and internal resistance). The variants differ only in their rows of type variants; all
// of them report the run-time class CModulValveDriver, and the master table of type codes tells
// them apart.
//
// Channel orders: the object order of GetChannel (0 the valve output, 1 and 2 the inputs), which
// the data sections, the status word, the process data, the face and the printout follow; and the
// data order of GetDataChannel (0 and 1 the inputs, 2 the valve output), which the store, the
// station file, the text record and the delay operations (Ch1, Ch2 the inputs, Ch3 the valve
// output) follow.

#include "modules/binary/BinaryModul.h"

class CModulValveDriver : public modules::binary::CBinaryModul {
    DECLARE_DYNAMIC(CModulValveDriver)

public:
    CModulValveDriver(const CModulValveDriver& src) = default;
    // Copies the settings between any two valve drivers: slot, firmware major, remark and the
    // three channels. Texts, TAG, type code and power stay.
    CModulValveDriver& operator=(const CModulValveDriver& src);
    ~CModulValveDriver() override = default;

    // The valve output, input 1 and input 2.
    CBinChannel* GetChannel1() { return &m_aChannels[0]; }
    CBinChannel* GetChannel2() { return &m_aChannels[1]; }
    CBinChannel* GetChannel3() { return &m_aChannels[2]; }

    // The input byte the frame description's input pass kept for the output pass.
    void SetFrameInputAddress(int address) { m_nFrameInputAddress = address; }
    int GetFrameInputAddress() const { return m_nFrameInputAddress; }

protected:
    explicit CModulValveDriver(const modules::binary::Kind& kind);
};

// The thirteen variants, for a macro taking the letter.
#define QZ_VALVE_VARIANTS(X) X(A) X(B) X(C) X(D) X(E) X(F) X(G) X(H) X(I) X(J) X(K) X(L) X(M)

#define QZ_VALVE_VARIANT(X)                                              \
    class CModulValveDriver##X : public CModulValveDriver {              \
    public:                                                              \
        CModulValveDriver##X();                                          \
        CModulValveDriver##X(const CModulValveDriver##X& src) = default; \
        ~CModulValveDriver##X() override = default;                      \
        static const modules::binary::Kind& Kind();                      \
    };
QZ_VALVE_VARIANTS(QZ_VALVE_VARIANT)
#undef QZ_VALVE_VARIANT
