#pragma once
// What the program installs before the application starts: the main window's classes, the module
// families' classes in the factory, and the dialogs the lower layers open through their seams.

namespace ui {

// Called once by the program before the application object starts, and by tests that run the
// whole program; a second call changes nothing.
void WireProgram();

}  // namespace ui
