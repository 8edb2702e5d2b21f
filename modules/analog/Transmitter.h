#pragma once
// The transmitter power supplies: CModulTransmitterA (one HART-capable 4-20 mA input, one slot
// wide) and CModulTransmitterB (four inputs, two slots wide) on CModulTransmitterBase, kinds of
// the family framework over CTransmitterChannel.
//
// The HART variables in the cyclic data (H) are channel 1's measurement method on a one-channel
// module whose number ends in 2 or 3; every other module keeps the method but carries none, so the
// identifier (0x50 + 2H, or 0x53), the input length (2 + 4H, or 8), the process items, the type
// text and the category items agree. The variants without HART (numbers ending in 1 or 4) keep
// HART off on every channel whatever a section, the store, a station file or an assignment brings.
//
// Channel c has the data sections 2c + 1 (TAG, modes, simulation and substitute values) and
// 2c + 2 (parameters: measurement method, line-fault detection, scaling, filter, HART, alarm
// limits as (mA - 4) x 625). The active bit of a parameter section counts only for a
// four-channel module whose station's comm unit has file version 6.5 or later.

#include "modules/analog/AnalogHartModul.h"

class CModulTransmitterBase : public modules::analog::CAnalogHartModul<CTransmitterChannel> {
    DECLARE_DYNAMIC(CModulTransmitterBase)

public:
    CModulTransmitterBase(const CModulTransmitterBase& src) = default;
    // Slot, firmware major, remark and every channel; texts, TAG, type code, flags and terminal
    // texts stay. HART stays off on a variant without HART.
    CModulTransmitterBase& operator=(const CModulTransmitterBase& src) {
        CAnalogHartModul::operator=(src);
        return *this;
    }
    ~CModulTransmitterBase() override = default;

    CTransmitterChannel* GetTransmitterChannel(int i) { return GetHartChannel(i); }

    // The HART variables the module's cyclic data carry (0 to 4).
    int GetHartVariables() const;
    // The HART variables of the process items last written to or read from the store (-1: none
    // yet); a value-only write rebuilds the items and groups when they differ.
    int GetWrittenHartVariables() const { return m_nWrittenHart; }

    // ---- CModul ----
    CString GetModuleTypeText() const override;
    // The channel status: 0 "Clear", 1 "Set", 2 " OK", 3 "Fault", any other " ".
    CString GetChannelStatusText(int status) const override;
    BOOL CheckParameter(int, int) override { return 1; }
    // The last mode: kept by the variants whose code ends in 02; -1 on every other.
    void SetLastMode(int mode) override;
    int GetLastMode() const override;
    HRESULT DTMWriteSharedDataAndGroupsInDatabase(CObject* pOwner, BSTR instanceId, IFdtContext* pContext,
                                                  int flags) override;
    HRESULT DTMReadModulFromDatabase(BSTR instanceId, IFdtContext* pContext, CString prefix, int strict) override;
    // With print option 0x20 the family's columns (channel, LFD, the two trip points, filter,
    // HART), else the common analog table; the device cell carries (X), (S) or (S,X).
    int PrintParameters(CDC* pDC, int y, int flags) override;
    int PrintValues(CDC* pDC, int y, int flags) override;

protected:
    // The variants with HART: every number but those ending in 1 or 4. A constructor's variant
    // without HART holds the channels' HART back.
    explicit CModulTransmitterBase(const Kind& kind);

    int m_nLastMode = 0;
    int m_nWrittenHart = -1;
};

class CModulTransmitterA : public CModulTransmitterBase {
    DECLARE_DYNAMIC(CModulTransmitterA)

public:
    CModulTransmitterA();
    CModulTransmitterA(const CModulTransmitterA& src) = default;
    CModulTransmitterA& operator=(const CModulTransmitterA& src) {
        CModulTransmitterBase::operator=(src);
        return *this;
    }
    ~CModulTransmitterA() override = default;

    static const Kind& TheKind();

    // Six terminal positions {2, 5, 6, 1, 3, 4}: the first four carry texts, 3 and 4 are always
    // hidden, and terminal 1 (signal with HART) on the variants without HART.
    int GetHiddenTerminalMask() const override;
};

class CModulTransmitterB : public CModulTransmitterBase {
    DECLARE_DYNAMIC(CModulTransmitterB)

public:
    CModulTransmitterB();
    CModulTransmitterB(const CModulTransmitterB& src) = default;
    CModulTransmitterB& operator=(const CModulTransmitterB& src) {
        CModulTransmitterBase::operator=(src);
        return *this;
    }
    ~CModulTransmitterB() override = default;

    static const Kind& TheKind();
};
