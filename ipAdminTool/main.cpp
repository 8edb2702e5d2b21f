// IpAdminTool: hosts the IP assignment control as a program of its own, in German or English.
#include <QApplication>

#include <cstdlib>

#include "ipAdminTool/MyStartUpModul.h"
#include "platform/com/Object.h"
#include "platform/base/NumberText.h"

namespace {
plat::com::ComModule g_module(nullptr, 0, nullptr);

// Set and not empty: an empty DISPLAY names no display either.
bool IsSet(const char* variable) {
    const char* value = std::getenv(variable);
    return value != nullptr && *value != '\0';
}
}  // namespace
QZ_COM_MODULE(g_module)

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (ipadmintool::MyStartUpModul::IsHelp(args)) {
        ipadmintool::MyStartUpModul::PrintUsage(stdout);
        return 0;
    }
    if (ipadmintool::MyStartUpModul::IsRegistration(args)) return ipadmintool::MyStartUpModul::Main(args);
    // Without a display (none named, or an empty name) the program runs offscreen.
    if (!IsSet("DISPLAY") && !IsSet("WAYLAND_DISPLAY")) setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    plat::KeepNumbersClassic();  // Qt took LC_NUMERIC from the environment
    return ipadmintool::MyStartUpModul::Main(args);
}
