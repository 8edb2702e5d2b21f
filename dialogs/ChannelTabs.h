#pragma once
// The tab control of the module data dialogs that show one analog channel at a time: a caption
// per channel ("Channel 1", "Channel 2" ...) over one set of channel controls, which always
// serve the shown channel. Leaving a tab stores the shown channel into its working copy; a
// refused store keeps the tab (SetCurSel sends nothing, so the shown caption comes back
// quietly and the field that refused keeps its error).

#include <functional>
#include <vector>

#include "platform/base/Types.h"
#include "platform/ui/Dialog.h"

class CChannel;
class CModul;

namespace dialogs {

constexpr int IDC_CHANNEL_TABS = 1880;
constexpr UINT IDS_CHANNEL = 64120;  // "Channel"

class CChannelTabs {
public:
    // The tab of the channel the opener passed: its index in the module; 0 for none or for an
    // object that is none of the module's channels.
    static int InitialTab(CModul& modul, const CChannel* channel);

    // One caption per channel; the first one selected and shown.
    void Fill(CDialog& dialog, int count);
    int Shown() const { return m_nShown; }
    // Selects the tab without notifications; it is the shown one from now on.
    void Select(CDialog& dialog, int tab);
    // TCN_SELCHANGE: the focus goes to the tab control and the shown channel is stored (store
    // answers FALSE when a check refused it: the shown caption is selected again); otherwise the
    // selected tab becomes the shown one and load fills the controls from its copy.
    void OnSelChange(CDialog& dialog, const std::function<BOOL()>& store, const std::function<void()>& load);

private:
    int m_nShown = 0;
};

// The template of a tabbed module data dialog: the header of every module data dialog (type
// labels, Active, Slot, TAG), the tab control below it holding the channel controls (their
// rectangles relative to the tab's display area), Remarks below the tab and the button column
// at the right, where "Reactivate" and "MODBUS addr." share one place.
plat::DialogTemplate ChannelTabsTemplate(UINT idd, const char* caption, plat::DluRect area,
                                         std::vector<plat::DialogControl> channelControls);

}  // namespace dialogs
