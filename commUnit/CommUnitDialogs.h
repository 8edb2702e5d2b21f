#pragma once
// The comm unit's dialogs as the model reaches them: the program calls InstallCommUnitDialogs
// once at start-up, after which the comm unit's signal/status operation opens the status
// display, its data operation the comm unit dialog (CCommUnitDlg), and the module list's Modbus address editing
// the Modbus address dialog.

namespace commUnit {

// Installs the implementations of model::g_commUnitDialogs and model::g_modbusAddressDialog for
// the rest of the program's run.
void InstallCommUnitDialogs();

}  // namespace commUnit
