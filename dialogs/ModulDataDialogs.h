#pragma once
// Installs the module data dialogs as the edit launchers of their module classes
// (modules::InstallModulDialogs): "Edit Module Data" of a module opens its dialog. The status
// launchers installed before stay.

namespace dialogs {

void InstallModulDataDialogs();

}  // namespace dialogs
