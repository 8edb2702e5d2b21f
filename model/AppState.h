#pragma once
// The application state the station model reads. The application object lives above the model
// (app/); it implements IAppState and installs itself in model::g_appState, and tests install
// their own values the same way. Until then the model reads DefaultAppState, which holds the
// values the application object starts with.

#include "fdt/FdtModel.h"
#include "model/Dpv1Connection.h"
#include "platform/base/CString.h"
#include "platform/base/Seam.h"

namespace model {

class IAppState {
public:
    virtual ~IAppState() = default;

    // Runswap (configuration change in run) enabled for the whole program.
    virtual BOOL IsRunswapEnabled() const = 0;
    // 1: stand-alone program on the serial service bus; 0: DTM inside an FDT frame.
    virtual BOOL IsStandalone() const = 0;
    // FdtApplicationID bits of the running FDT application (0 when none runs).
    virtual int GetFdtApplication() const = 0;
    // The kept copy of the frame's context (nullptr when none is kept) and the InstanceID of
    // the running FDT application.
    virtual IFdtContext* GetFdtContext() const = 0;
    virtual CString GetInstanceID() const = 0;
    // The setting "Runswap Group Value": the group id of the comm unit's Runswap group.
    virtual int GetRunswapGroupValue() const { return 0; }

    // The DPV1 connection, the one way to it: every reference the station's channel opened, the
    // current one and whether it is connected, changed by its transitions (the station's DPV1
    // channel: CModulList::DTMSyncConnect, DTMSyncDisconnect and the transfers). A transfer that
    // gives up leaves it not connected (the menus follow it); only a successful disconnect
    // closes a reference.
    virtual Dpv1Connection& Dpv1Link() = 0;
    virtual const Dpv1Connection& Dpv1Link() const = 0;
    // "DPV1 Retry": attempts of one DPV1 transfer; the DPV1 response time-out in milliseconds
    // (at least 20000).
    virtual int GetDpv1Retry() const = 0;
    virtual int GetDpv1ResponseTimeout() const = 0;
    // The language code of the program's texts: string 62019 read as a hexadecimal number (9
    // English, 7 German).
    virtual int GetProgramLanguage() const;
    // The application-mode bits (bit 0x02: the setting "Test" of the section "Application
    // Mode"); 0 unless the application says otherwise.
    virtual int GetApplicationMode() const { return 0; }
    // The special values "Spez1" to "Spez8" of the settings (index 0 to 7); 0 for any other index.
    virtual int GetSpezValue(int) const { return 0; }
    // The setting "Dp-Cfg Impuls32": the identifier byte of the counter's 32-bit modes; its bit 7
    // is the consistency bit.
    virtual BYTE GetDpCfgImpuls32() const { return 0x51; }
};

// Plain values with setters; starts as the application object starts: Runswap enabled,
// stand-alone, no FDT application, no connection, no context.
class DefaultAppState : public IAppState {
public:
    BOOL IsRunswapEnabled() const override { return m_bRunswap; }
    BOOL IsStandalone() const override { return m_bStandAlone; }
    int GetFdtApplication() const override { return m_nFdtApplication; }
    IFdtContext* GetFdtContext() const override { return m_pFdtContext; }
    CString GetInstanceID() const override { return m_strInstanceID; }
    int GetRunswapGroupValue() const override { return m_nRunswapGroupValue; }
    Dpv1Connection& Dpv1Link() override { return m_link; }
    const Dpv1Connection& Dpv1Link() const override { return m_link; }
    int GetDpv1Retry() const override { return m_nDpv1Retry; }
    int GetDpv1ResponseTimeout() const override { return m_nDpv1Timeout; }
    int GetProgramLanguage() const override {
        return m_nLanguage >= 0 ? m_nLanguage : IAppState::GetProgramLanguage();
    }
    int GetApplicationMode() const override { return m_nAppMode; }
    int GetSpezValue(int index) const override { return index >= 0 && index < kSpezCount ? m_anSpez[index] : 0; }
    BYTE GetDpCfgImpuls32() const override { return m_byDpCfgImpuls32; }

    void SetRunswapEnabled(BOOL on) { m_bRunswap = on ? TRUE : FALSE; }
    void SetStandalone(BOOL on) { m_bStandAlone = on ? TRUE : FALSE; }
    void SetFdtApplication(int bits) { m_nFdtApplication = bits; }
    void SetDpv1Retry(int retry) { m_nDpv1Retry = retry; }
    void SetDpv1ResponseTimeout(int ms) { m_nDpv1Timeout = ms; }
    // -1: the language of the string table.
    void SetProgramLanguage(int language) { m_nLanguage = language; }
    void SetFdtContext(IFdtContext* context) { m_pFdtContext = context; }
    void SetInstanceID(const CString& id) { m_strInstanceID = id; }
    void SetRunswapGroupValue(int value) { m_nRunswapGroupValue = value; }
    void SetApplicationMode(int bits) { m_nAppMode = bits; }
    void SetSpezValue(int index, int value) {
        if (index >= 0 && index < kSpezCount) m_anSpez[index] = value;
    }
    void SetDpCfgImpuls32(BYTE value) { m_byDpCfgImpuls32 = value; }

private:
    BOOL m_bRunswap = TRUE;
    BOOL m_bStandAlone = TRUE;
    int m_nFdtApplication = 0;
    IFdtContextPtr m_pFdtContext;
    CString m_strInstanceID;
    int m_nRunswapGroupValue = 0;
    Dpv1Connection m_link;
    int m_nDpv1Retry = 2;
    int m_nDpv1Timeout = 20000;
    int m_nLanguage = -1;
    int m_nAppMode = 0;
    static constexpr int kSpezCount = 8;
    int m_anSpez[kSpezCount] = {};
    BYTE m_byDpCfgImpuls32 = 0x51;
};

// The state the model reads: the installed one, or the program-wide DefaultAppState.
extern plat::Seam<IAppState> g_appState;
// The default state object itself, for the program's start-up and for tests that only need to
// change a value or two.
DefaultAppState& GetDefaultAppState();

}  // namespace model
