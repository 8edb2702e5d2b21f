#pragma once
// The pure rules behind the main window's commands: the manual chapter of a help context and
// the enabling rules of the command tables of the frame and of the list view.

#include "platform/base/CString.h"
#include "platform/base/Types.h"

class CModulList;
class CStationList;

namespace ui {

// The manual file for a help context: one file per chapter; with modbusEdition the Modbus
// edition ("MB" in front) for the contexts that have one (below 0x8000, not 8001 to 8999).
CString ManualFileName(int context, BOOL modbusEdition);
// The comm unit's type code is a Modbus one (type % 100 is 7 or 11).
bool IsModbusTyp(int typ);

// What the update rules look at.
struct CommandContext {
    BOOL standalone = TRUE;
    int applicationMode = 0;  // bit 0 observation, 0x20 tested by V6
    int fdtApplication = 0;
    int accessLevel = 0;
    CModulList* station = nullptr;  // the active station
    CStationList* project = nullptr;
    BOOL treeRoot = FALSE;  // the tree's selected item is its root
    int treeKind = 0;       // ui::SelectionKind of the tree's selected object
    BOOL modulDataWindow = FALSE;
    BOOL anyOnline = FALSE;  // the online list holds a station
    BOOL runswap = FALSE;
    BOOL ipAdminToolPath = FALSE;  // the tool's "Path" is not empty
    int listMode = 0;              // the list view's mode (CQelRemoteDTMView::ListMode)
    int selectedRows = 0;          // rows selected in the list view
    int printRedundancy = 0;       // the printout's redundancy flag (low byte counts)
};

// The application's part of the context (mode, FDT application, access level, Runswap).
CommandContext AppCommandContext();

// The update rule of a command: whether the window decides it and, if so, the enabled state and
// the radio mark (-1: none). keep: the window decides by leaving the item as the menu has it.
struct CommandState {
    bool decided = false;
    BOOL enabled = TRUE;
    int radio = -1;
    bool keep = false;
};
CommandState FrameCommandState(UINT id, const CommandContext& c);
// The list view's rules; not decided for the commands it leaves to the frame's routing.
CommandState ListViewCommandState(UINT id, const CommandContext& c);
// Whether the station's DP configuration string can be shown under these mode values.
bool DpConfigStringAvailable(CModulList* station, BOOL standalone, int fdtApplication);

// The PDF viewer: the setting "PDF Reader" (section "Help"), else the desktop opener on PATH.
CString FindPdfReader();

}  // namespace ui
