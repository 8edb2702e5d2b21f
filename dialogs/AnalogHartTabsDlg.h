#pragma once
// What the module data dialogs of the analog HART modules share (the output isolators and the
// transmitter supplies): a tab per channel over one set of controls that serve the shown
// channel's working copy: channel TAG (typing marks the module modified), operating and error
// mode, "Extended..." (the extended analog parameters), scaling in bits with status, line-fault
// detection, and HART on, "with Scan" and "Options..." (preambles and retries), which a variant
// without HART hides.
//
// Opening reads the status of an online module (not in demo mode stand-alone) and shows the
// tab of the channel the opener passed. Leaving a tab, OK and Save store the shown channel into
// its copy (ChannelTabs.h); the family's checks or an entry the data exchange cannot read refuse
// that store, and the tab stays. Reset gives every copy its defaults, HART off on the variants
// the family names. A family's dialog adds its own fields and rules through the hooks below.

#include <span>

#include "dialogs/AnalogChannelFields.h"
#include "dialogs/ChannelTabs.h"
#include "dialogs/ModulDataDlg.h"
#include "model/AnalogChannel.h"

namespace dialogs {
enum AnalogHartTabsControl : int {
    IDC_AH_CHANNEL_TAG = 1023,
    IDC_AH_CHANNEL_ACTIVE = 1908,
    IDC_AH_OPERATING_MODE = 1801,
    IDC_AH_ERROR_MODE = 1810,
    IDC_AH_EXTENDED = 1544,
    IDC_AH_WITH_STATUS = 1758,
    IDC_AH_LFD = 1048,
    IDC_AH_HART_GROUP = 1931,
    IDC_AH_HART_ON = 1930,
    IDC_AH_HART_SCAN = 1932,
    IDC_AH_HART_OPTIONS = 1554,
};
}  // namespace dialogs

class CAnalogHartTabsDlg : public CChannelTabsDlg {
public:
    CAnalogHartTabsDlg(UINT idd, CWnd* pParent, CWnd* pOpener, CModulList* pModulList, CModul* pModul, int focusId,
                       int rowCount);

protected:
    // What "Extended..." offers: the option bits below firmware 6 (none in firmware 6), the
    // status bits shown and their label texts, and the store parameters of the simulation and
    // the substitute value (their domains bound the values).
    struct ExtendedSetup {
        int belowFw6Options;
        int visibleStatusBits;
        std::span<const UINT> labelIds;
        UINT simulationParam;
        UINT failSafeParam;
    };

    // ---- the family's part ----
    virtual CAnalogHartChannel& HartCopy(int index) = 0;
    // Items of the lists that are the family's own (the full scale's among them), before the
    // first fill.
    virtual void FillOwnLists() = 0;
    virtual ExtendedSetup GetExtendedSetup() const = 0;
    // Reset turns HART off on the variants of these type codes.
    virtual bool ResetsHartOff(int typ) const = 0;
    // HART on clicked, and within every fill of a HART variant.
    virtual void HartOnRule() = 0;
    virtual void ExchangeFamilyFields(CDataExchange* /*pDX*/) {}
    // The family's values from the shown copy into the dialog's.
    virtual void TakeFamilyValues() {}
    // After the shared values: the family's into the shown copy; FALSE refuses the store.
    virtual BOOL StoreFamilyValues(CAnalogHartChannel& /*copy*/) { return TRUE; }
    // The family's controls, after the shared ones are filled.
    virtual void UpdateOwnControls() {}
    // After Reset has given every copy its defaults and the HART rule.
    virtual void AfterResetCopies() {}

    CAnalogHartChannel& ShownCopy() override { return HartCopy(m_tabs.Shown()); }
    bool IsFw6() const;

    void TakeOwnValues() override;
    BOOL StoreOwnValues(CAnalogChannel& copy) override;
    void ExchangeOwnFields(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void UpdateChannelControls() override;

    afx_msg void OnCheckHartOn();
    afx_msg void OnCheckHartScan();
    afx_msg void OnExtendedChannel();
    afx_msg void OnHartOptions();
    afx_msg void OnResetChannels();
    DECLARE_MESSAGE_MAP()

    CChannel* m_pInitialChannel = nullptr;
    int m_bHartOn = 0;
    int m_bWithScan = 0;
};

// The working copies of the family's channel class.
template <class TChannel>
class CAnalogHartTabsDlgOf : public CModulDataDlgOf<TChannel, CAnalogHartTabsDlg> {
public:
    // pChannel: the channel whose tab is shown first (0 or none of the module's: the first).
    CAnalogHartTabsDlgOf(UINT idd, CWnd* pParent, CWnd* pOpener, CModulList* pModulList, CModul* pModul,
                         CChannel* pChannel, int focusId)
        : CModulDataDlgOf<TChannel, CAnalogHartTabsDlg>(idd, pParent, pOpener, pModulList, pModul, focusId, 0) {
        this->m_pInitialChannel = pChannel;
        // The copies of the first channels the module has as analog channels, and the values of
        // the first one, LFD included.
        CAnalogHartTabsDlgOf::CopyChannelsFromModul();
        this->TakeChannelFlags();
    }

protected:
    TChannel& Shown() { return this->m_aChannel.at(size_t(this->m_tabs.Shown())); }
    CAnalogHartChannel& HartCopy(int index) override { return this->m_aChannel.at(size_t(index)); }
    void CopyChannelsFromModul() override {
        CModulDataDlgOf<TChannel, CAnalogHartTabsDlg>::CopyChannelsFromModul();
        if (this->m_aChannel.empty()) this->m_aChannel.emplace_back();
        this->OnCopiesTaken();
    }
};
