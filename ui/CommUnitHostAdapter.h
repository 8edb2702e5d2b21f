#pragma once
// The main window's side of the comm unit dialogs: commUnit::ICommUnitHost served from whatever
// main frame is running when a dialog asks.

namespace ui {

// Installs the host for the life of the process (it looks the main frame up on every call).
void InstallCommUnitHost();

}  // namespace ui
