#include "dialogs/ChannelTabs.h"

#include "dialogs/ModulDataDlg.h"
#include "model/Modul.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"

namespace dialogs {
namespace {

CTabCtrl* Tabs(CDialog& dialog) { return static_cast<CTabCtrl*>(dialog.GetDlgItem(IDC_CHANNEL_TABS)); }

using plat::Ctl;

}  // namespace

plat::DialogTemplate ChannelTabsTemplate(UINT idd, const char* caption, plat::DluRect area,
                                         std::vector<plat::DialogControl> channelControls) {
    plat::DialogTemplate t;
    t.id = idd;
    t.caption = caption;
    std::vector<plat::DialogControl>& c = t.controls;
    c = {
        {Ctl::Static, IDC_STATIC, "Module/Type:", {7, 8, 45, 8}},
        {Ctl::Static, IDC_MD_DEVICE, "", {55, 7, 40, 10}},
        {Ctl::Static, IDC_MD_DESCRIPTION, "", {100, 7, 230, 10}},
        // The group's caption stands above its frame: the frame encloses the row below it.
        {Ctl::GroupBox, IDC_STATIC, "Device Data", {7, 18, area.cx + 12, 29}},
        {Ctl::CheckBox, IDC_MD_ACTIVE, "Module acti&ve", {13, 30, 66, 10}},
        {Ctl::Static, IDC_STATIC, "S&lot:", {82, 31, 17, 8}},
        {Ctl::Edit, IDC_MD_SLOT, "", {100, 29, 22, 12}},
        {Ctl::Static, IDC_STATIC, "Modul - TAG-&No.:", {130, 31, 60, 8}},
        {Ctl::Edit, IDC_MD_TAG, "", {192, 29, 130, 12}, ES_AUTOHSCROLL},
    };
    // The tab first: the channel controls lie over its display area.
    const int tabTop = 50;
    const int tabHeight = area.cy + 24;
    c.push_back({Ctl::Tab, IDC_CHANNEL_TABS, "", {7, tabTop, area.cx + 12, tabHeight}});
    for (plat::DialogControl control : channelControls) {
        control.rect.x += 13;
        control.rect.y += tabTop + 18;
        c.push_back(control);
    }
    const int remarks = tabTop + tabHeight + 6;
    c.push_back({Ctl::Static, IDC_STATIC, "Remar&ks:", {7, remarks + 2, 40, 8}});
    c.push_back({Ctl::Edit, IDC_MD_REMARK, "", {50, remarks, area.cx - 31, 28},
                 ES_MULTILINE | ES_AUTOVSCROLL | WS_VSCROLL});
    const int buttonsX = area.cx + 26;
    const struct {
        Ctl kind;
        int id;
        const char* text;
        int row;
    } kButtons[] = {{Ctl::DefPushButton, IDOK, "&OK", 0},        {Ctl::PushButton, IDCANCEL, "C&ancel", 1},
                    {Ctl::PushButton, IDC_MD_LOAD, "&Load", 2},   {Ctl::PushButton, IDC_MD_SAVE, "&Save", 3},
                    {Ctl::PushButton, IDC_MD_RESET, "Re&set", 4}, {Ctl::PushButton, IDC_MD_HELP, "&Help", 5},
                    {Ctl::PushButton, IDC_MD_REACTIVATE, "Reactivate", 6},
                    {Ctl::PushButton, IDC_MD_MODBUS, "MODBUS addr.", 6}};
    for (const auto& b : kButtons) c.push_back({b.kind, b.id, b.text, {buttonsX, 7 + 18 * b.row, 55, 14}});
    t.rect = {0, 0, buttonsX + 62, remarks + 35};
    return t;
}

int CChannelTabs::InitialTab(CModul& modul, const CChannel* channel) {
    if (channel == nullptr) return 0;
    const int index = modul.GetChannelIndex(channel);
    return index < 0 ? 0 : index;
}

void CChannelTabs::Fill(CDialog& dialog, int count) {
    CTabCtrl* tabs = Tabs(dialog);
    if (tabs == nullptr) return;
    CString caption;
    caption.LoadString(IDS_CHANNEL);
    for (int i = 0; i < count; ++i) {
        CString text;
        text.Format("%s %d", caption.GetString(), i + 1);
        tabs->InsertItem(i, text);
    }
    Select(dialog, 0);
}

void CChannelTabs::Select(CDialog& dialog, int tab) {
    if (CTabCtrl* tabs = Tabs(dialog)) tabs->SetCurSel(tab);
    m_nShown = tab;
}

void CChannelTabs::OnSelChange(CDialog& dialog, const std::function<BOOL()>& store,
                               const std::function<void()>& load) {
    CTabCtrl* tabs = Tabs(dialog);
    if (tabs == nullptr) return;
    const int selected = tabs->GetCurSel();
    if (selected == m_nShown || selected < 0) return;
    dialog.GotoDlgCtrl(tabs);
    if (!store()) {
        tabs->SetCurSel(m_nShown);
        return;
    }
    m_nShown = selected;
    load();
}

}  // namespace dialogs
