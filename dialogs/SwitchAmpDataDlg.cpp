#include "dialogs/SwitchAmpDataDlg.h"

#include <algorithm>
#include <string>

#include "dialogs/DigitalChannelDlg.h"
#include "dialogs/ModulDataRules.h"
#include "model/ModulList.h"
#include "platform/ui/Controls.h"

using namespace dialogs;

namespace {

using plat::Ctl;

// Names live as long as the program: the template rows keep pointers to them.
const char* const kInputLabels[] = {"Input 1 (K0):", "Input 2 (K1):", "Input 3 (K2):"};
const char* const kOperatingModes[] = {"Normal", "Simulation"};
const char* const kErrorModes[] = {"current value", "substituted value", "last valid value"};

// The header, one row per channel in the group "Input", the remarks and the button row.
plat::DialogTemplate SwitchAmpTemplate(UINT idd, int channels) {
    plat::DialogTemplate t;
    t.id = idd;
    t.caption = "Module Data: Switch Amplifier ";
    std::vector<plat::DialogControl>& c = t.controls;
    c = {
        {Ctl::Static, IDC_STATIC, "Module/Type:", {7, 8, 45, 8}},
        {Ctl::Static, IDC_MD_DEVICE, "", {55, 7, 40, 10}},
        {Ctl::Static, IDC_MD_DESCRIPTION, "", {100, 7, 280, 10}},
        {Ctl::CheckBox, IDC_MD_ACTIVE, "Acti&ve", {7, 24, 40, 10}},
        {Ctl::Static, IDC_STATIC, "S&lot:", {55, 25, 20, 8}},
        {Ctl::Edit, IDC_MD_SLOT, "", {78, 23, 22, 12}},
        {Ctl::Static, IDC_STATIC, "TAG-&No.:", {110, 25, 35, 8}},
        {Ctl::Edit, IDC_MD_TAG, "", {148, 23, 140, 12}, ES_AUTOHSCROLL},
    };
    const int rowsTop = 68;
    const int rowStep = 16;
    const int groupBottom = rowsTop + rowStep * channels + 2;
    c.push_back({Ctl::GroupBox, IDC_STATIC, "Input", {7, 40, 474, groupBottom - 40}});
    c.push_back({Ctl::Static, IDC_STATIC, "TAG-No. Ch.", {64, 55, 86, 8}});
    c.push_back({Ctl::Static, IDC_STATIC, "closed contact =", {150, 48, 60, 8}});
    c.push_back({Ctl::Static, IDC_STATIC, "1", {158, 57, 10, 8}});
    c.push_back({Ctl::Static, IDC_STATIC, " 0", {176, 57, 10, 8}});
    c.push_back({Ctl::Static, IDC_STATIC, "operating mode:", {198, 55, 58, 8}});
    c.push_back({Ctl::Static, IDC_STATIC, "error mode:", {260, 55, 70, 8}});
    for (int i = 0; i < channels; ++i) {
        const int y = rowsTop + rowStep * i;
        c.push_back({Ctl::Static, IDC_SA_INPUT_LABEL + i, kInputLabels[i], {12, y + 2, 50, 8}});
        c.push_back({Ctl::Edit, IDC_MD_CHANNEL_TAG + i, "", {64, y, 86, 12}, ES_AUTOHSCROLL});
        c.push_back({Ctl::RadioButton, IDC_SA_LOGIC_CLOSED_1 + 2 * i, "", {156, y + 1, 12, 10}, WS_GROUP});
        c.push_back({Ctl::RadioButton, IDC_SA_LOGIC_CLOSED_0 + 2 * i, "", {176, y + 1, 12, 10}});
        c.push_back({Ctl::ComboBox, IDC_SA_OPERATING_MODE + i, "", {198, y, 58, 60}, WS_VSCROLL});
        c.push_back({Ctl::ComboBox, IDC_SA_ERROR_MODE + i, "", {260, y, 70, 60}, WS_VSCROLL});
        c.push_back({Ctl::CheckBox, IDC_MD_LFD + i, "line fault detection (LFD)", {334, y + 1, 98, 10}});
        c.push_back({Ctl::PushButton, IDC_MD_EXTENDED + i, "Extended...", {434, y - 1, 42, 14}});
    }
    const int remarks = groupBottom + 8;
    c.push_back({Ctl::Static, IDC_STATIC, "Remar&ks:", {7, remarks + 2, 40, 8}});
    c.push_back({Ctl::Edit, IDC_MD_REMARK, "", {50, remarks, 300, 28}, ES_MULTILINE | ES_AUTOVSCROLL | WS_VSCROLL});
    const int buttons = remarks + 36;
    const struct {
        Ctl kind;
        int id;
        const char* text;
        int width;
    } kButtons[] = {{Ctl::DefPushButton, IDOK, "&OK", 50},           {Ctl::PushButton, IDCANCEL, "C&ancel", 50},
                    {Ctl::PushButton, IDC_MD_LOAD, "&Load", 50},     {Ctl::PushButton, IDC_MD_SAVE, "&Save", 50},
                    {Ctl::PushButton, IDC_MD_RESET, "Re&set", 50},   {Ctl::PushButton, IDC_MD_MODBUS, "MODBUS addr.", 55},
                    {Ctl::PushButton, IDC_MD_HELP, "&Help", 50},     {Ctl::PushButton, IDC_MD_REACTIVATE, "Reactivate", 55}};
    int x = 7;
    for (const auto& b : kButtons) {
        c.push_back({b.kind, b.id, b.text, {x, buttons, b.width, 14}});
        x += b.width + 4;
    }
    t.rect = {0, 0, 488, buttons + 21};
    return t;
}

const plat::DialogTemplate kSwitchAmp2Template = SwitchAmpTemplate(IDD_SWITCH_AMP2, 2);
const plat::DialogTemplate kSwitchAmp3Template = SwitchAmpTemplate(IDD_SWITCH_AMP3, 3);
const plat::DialogTemplateRegistration kRegisterSwitchAmp2(kSwitchAmp2Template);
const plat::DialogTemplateRegistration kRegisterSwitchAmp3(kSwitchAmp3Template);

}  // namespace

CSwitchAmpDataDlg::CSwitchAmpDataDlg(UINT idd, CWnd* pParent, CWnd* pOpener, CModulList* pModulList, CModul* pModul,
                                     int focusId, int channels)
    : CModulDataDlgOf<CBinChannel>(idd, pParent, pOpener, pModulList, pModul, focusId, channels) {}

CSwitchAmp2DataDlg::CSwitchAmp2DataDlg(CWnd* pParent, CWnd* pOpener, CModulList* pModulList, CModul* pModul,
                                       CChannel*, int focusId)
    : CSwitchAmpDataDlg(IDD_SWITCH_AMP2, pParent, pOpener, pModulList, pModul, focusId, 2) {}

CSwitchAmp3DataDlg::CSwitchAmp3DataDlg(CWnd* pParent, CWnd* pOpener, CModulList* pModulList, CModul* pModul,
                                       CChannel*, int focusId)
    : CSwitchAmpDataDlg(IDD_SWITCH_AMP3, pParent, pOpener, pModulList, pModul, focusId, 3) {}

BOOL CSwitchAmpDataDlg::OnInitDialog() {
    for (int i = 0; i < m_nRows; ++i) {
        if (auto* combo = static_cast<CComboBox*>(GetDlgItem(IDC_SA_OPERATING_MODE + i))) {
            for (const char* item : kOperatingModes) combo->AddString(item);
        }
        if (auto* combo = static_cast<CComboBox*>(GetDlgItem(IDC_SA_ERROR_MODE + i))) {
            for (const char* item : kErrorModes) combo->AddString(item);
        }
    }
    return CModulDataDlg::OnInitDialog();
}

void CSwitchAmpDataDlg::UpdateChannelControls() {
    const BOOL fw6 = m_pModulList != nullptr && m_pModulList->IsFw6Mode();
    for (int i = 0; i < std::min(m_nRows, ChannelCount()); ++i) {
        const CBinChannel& copy = m_aChannel[size_t(i)];
        const int first = IDC_SA_LOGIC_CLOSED_1 + 2 * i;
        CheckRadioButton(first, first + 1, first + (copy.GetInputLogic() != 0 ? 1 : 0));
        // A mode without an item shows no selection (and goes back as it came).
        const int aMode = copy.GetAMode();
        static_cast<CComboBox*>(GetDlgItem(IDC_SA_OPERATING_MODE + i))->SetCurSel(aMode >= 0 && aMode < 2 ? aMode : -1);
        const int fMode = copy.GetFMode();
        static_cast<CComboBox*>(GetDlgItem(IDC_SA_ERROR_MODE + i))->SetCurSel(fMode >= 0 && fMode < 3 ? fMode : -1);
        EnableControl(IDC_SA_ERROR_MODE + i, fw6);
    }
}

void CSwitchAmpDataDlg::TakeChannelControls() {
    for (int i = 0; i < std::min(m_nRows, ChannelCount()); ++i) {
        CBinChannel& copy = m_aChannel[size_t(i)];
        const int aMode = static_cast<CComboBox*>(GetDlgItem(IDC_SA_OPERATING_MODE + i))->GetCurSel();
        if (aMode >= 0) copy.SetAMode(aMode);
        const int fMode = static_cast<CComboBox*>(GetDlgItem(IDC_SA_ERROR_MODE + i))->GetCurSel();
        if (fMode >= 0) copy.SetFMode(fMode);
        const int first = IDC_SA_LOGIC_CLOSED_1 + 2 * i;
        const int checked = GetCheckedRadioButton(first, first + 1);
        if (checked != 0) copy.SetInputLogic(checked - first);
    }
}

void CSwitchAmpDataDlg::OnExtended(int channel) {
    CBinChannel& copy = m_aChannel.at(size_t(channel));
    double simulationValue = copy.GetSimulationValue();
    double failSafeValue = copy.GetFailSafeValue();
    unsigned delayOn = unsigned(std::max(0, copy.GetDelayOn()));
    unsigned delayOff = unsigned(std::max(0, copy.GetDelayOff()));
    int simulationStatus = copy.GetSimulationStatus();
    int failSafeStatus = copy.GetFailSafeStatus();
    CDigitalChannelDlg dialog(this, &simulationValue, &failSafeValue, &delayOn, &delayOff, &simulationStatus,
                              &failSafeStatus, DigitalOptionsForStation(m_pModulList));
    if (dialog.DoModal() != IDOK) return;
    // The working copy only: OK or Save of this dialog takes it over.
    copy.SetSimulationValue(simulationValue);
    copy.SetFailSafeValue(failSafeValue);
    copy.SetDelayOff(int(delayOff));
    copy.SetDelayOn(int(delayOn));
    copy.SetSimulationStatus(simulationStatus);
    copy.SetFailSafeStatus(failSafeStatus);
}
