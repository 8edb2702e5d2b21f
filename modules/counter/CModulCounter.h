#pragma once
// CModulCounter: the one-channel counter / frequency converter (type codes 1003, 1103, 1203,
// 1303). Its pulse input is evaluated as a frequency, a 12-, 28- or 32-bit count or both, each
// optionally with the direction of rotation: the operating mode (channel 1's measurement method,
// codes 0 to 15) decides the cyclic data, the identifier byte, the type text, the process items
// and the frame rows, all from the one mode table (model/CounterModes.h).
//
// Channel 1 holds every setting of the input and the first value set (frequency values in %);
// channel 2 holds only the second value set, the counter values used for simulation and
// substitution. The module keeps the preset counter limit, the pre-divider code, the Runswap
// last mode (the mode the station's configuration was last built with), the counter command
// flag and the line-fault display state of the dialogs.

#include "model/AnalogChannel.h"
#include "modules/family/FamilyModul.h"

class CModulCounter : public modules::CFamilyModul<CAdvAnalogChannel> {
    DECLARE_DYNAMIC(CModulCounter)

public:
    CModulCounter();
    CModulCounter(const CModulCounter& src) = default;
    // Copies the settings between two counters: slot, firmware major, remark, both channels, the
    // line-fault display state, the preset counter limit, the counter command flag and the
    // pre-divider code. Texts, TAG, type code and the last mode stay.
    CModulCounter& operator=(const CModulCounter& src);
    ~CModulCounter() override;

    static const Kind& TheKind();
    // The pre-divider code's domain (the divider minus 1), for the dialog's check.
    static const modules::MemberDomain& PreDividerDomain();

    CAdvAnalogChannel* GetChannel1() { return &m_aChannels[0]; }
    CAdvAnalogChannel* GetChannel2() { return &m_Channel2; }
    const CAdvAnalogChannel& Channel1() const { return m_aChannels[0]; }
    const CAdvAnalogChannel& Channel2() const { return m_Channel2; }
    // The operating mode: channel 1's measurement method.
    int GetMode() const { return m_aChannels[0].GetMeasurementMethode(); }

    void SetPreDivider(int code) { m_nPreDivider = code; }
    int GetPreDivider() const { return m_nPreDivider; }

    // ---- CModul ----
    // The length of the terminal table {1, 2, 4, 5}.
    int GetTerminalCount() const override;
    // A pending change of the station's configuration: the mode's identifier byte or lengths
    // differ from those of the last mode (switching only the direction never does).
    BOOL IsModeChanged() const override;
    CString GetModuleTypeText() const override;

    void SetCounterParam1(int value) override { m_nLineFaultState = value; }
    int GetCounterParam1() const override { return m_nLineFaultState; }
    void SetCounterCommand(int command) override { m_nCounterCommand = command; }
    int GetCounterCommand() const override { return m_nCounterCommand; }
    void SetMaxCount(int count) override { m_nMaxCount = count; }
    int GetMaxCount() const override { return m_nMaxCount; }
    void SetLastMode(int mode) override { m_nLastMode = mode; }
    int GetLastMode() const override { return m_nLastMode; }

    // After a read the last mode is the mode read, whatever the store kept as its last mode: the
    // store holds the items and groups of that mode.
    HRESULT DTMReadModulFromDatabase(BSTR instanceId, IFdtContext* pContext, CString prefix, int strict) override;

    // ---- documents (the rest through the kind's tables) ----
    // With print option 0x20 the counter's own columns, else the common analog table.
    int PrintParameters(CDC* pDC, int y, int flags) override;
    int PrintValues(CDC* pDC, int y, int flags) override;

private:
    int m_nLineFaultState = 2;
    int m_nMaxCount = 1000000000;
    int m_nCounterCommand = 0;
    int m_nPreDivider = 0;
    int m_nLastMode = 0;
    CAdvAnalogChannel m_Channel2;
};
