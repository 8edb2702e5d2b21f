// IpAdminTool: hosts the IP assignment control as a program of its own, in German or English.
#include <QApplication>

#include <cstdlib>

#include "ipAdminTool/MyStartUpModul.h"
#include "platform/com/Object.h"
#include "platform/base/NumberText.h"
#include "platform/ui/Display.h"

namespace {
plat::com::ComModule g_module(nullptr, 0, nullptr);
}  // namespace
QZ_COM_MODULE(g_module)

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (ipadmintool::MyStartUpModul::IsHelp(args)) {
        ipadmintool::MyStartUpModul::PrintUsage(stdout);
        return 0;
    }
    if (ipadmintool::MyStartUpModul::IsRegistration(args)) return ipadmintool::MyStartUpModul::Main(args);
    // Without a display (none named, an empty name, or one named that does not answer, where Qt
    // would abort) the program runs offscreen.
    if (plat::ProbeDisplay().kind != plat::DisplayProbe::kThere) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    plat::KeepNumbersClassic();  // Qt took LC_NUMERIC from the environment
    return ipadmintool::MyStartUpModul::Main(args);
}
