#pragma once
// What the program installs before the application starts: the main window's classes, the module
// families' classes in the factory, the dialogs the lower layers open through their seams, and
// the shell services of the DTM's COM server.

#include "app/Startup.h"
#include "platform/base/Seam.h"

namespace ui {

// Called once by the program before the application object starts, and by tests that run the
// whole program; a second call changes nothing.
void WireProgram();

// What StationDtm's main() sets up around its application object, for as long as it lives:
// the wiring above and the DTM's shell services (registration beside the program, the class
// objects of a COM start). Tests that run the program as a user does use the same object.
class ProgramSetup {
public:
    ProgramSetup();
    ProgramSetup(const ProgramSetup&) = delete;
    ProgramSetup& operator=(const ProgramSetup&) = delete;

    app::ShellServices& Services() { return m_services; }

private:
    app::ShellServices m_services;
    plat::ScopedInstall<app::ShellServices> m_install;
};

}  // namespace ui
