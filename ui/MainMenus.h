#pragma once
// The two menus of the main window: the main menu (resource 128) and the module-data menu
// (resource 127), and how they are cut down to the application's mode.
//
// Tailoring goes by command id: each command of a menu has a rule per mode group (stand-alone,
// and under a frame the configuration, parameterize / force and observe / diagnosis groups of
// the running application id). A command stays when the rule of any active group keeps it, so
// an application id with bits of several groups gets what each of them would get. Under a frame
// with none of the groups' bits (documentation only) only the removals of every mode apply.
// Popups left empty are removed, and so are separators at the ends of a popup and doubled ones.

#include <string>

#include "dtm/DtmWindow.h"
#include "platform/base/Types.h"

class CMenu;

namespace ui {

constexpr UINT IDR_MODUL_DATA_MENU = 127;
constexpr UINT IDR_MAIN_MENU = 128;

// Commands of the menus that the frame and the view switch between (the two the DTM object sends
// too are defined beside its window interface).
constexpr UINT ID_SHOW_MODUL_DATA_MENU = 32891;
using app::ID_EDIT_MODUL_DATA;
using app::ID_RETURN_TO_MAIN_MENU;
constexpr UINT ID_MODUL1 = 32772;

// FDT application id bits of the three groups.
constexpr int kFdtGroupConfiguration = 0x02;
constexpr int kFdtGroupParameterize = 0x04 | 0x80;
constexpr int kFdtGroupObserve = 0x20 | 0x08;

struct MenuMode {
    BOOL standalone = TRUE;
    int fdtApplication = 0;      // the running StartApplication's id (frame operation)
    int applicationMode = 0;     // the application-mode word (bit 0x20: firmware conversion)
    BOOL himaConverter = FALSE;  // the HIMA CSV converter can be created (stand-alone)
};

// Cuts the menu (resource 127 or 128, loaded into menu) down to the mode.
void TailorMenu(CMenu& menu, UINT resourceId, const MenuMode& mode);

// The menu as text: popups as "Text[ ... ]", commands by id, separators as "|"; for tests and
// traces.
std::string MenuOutline(const CMenu& menu);

}  // namespace ui
