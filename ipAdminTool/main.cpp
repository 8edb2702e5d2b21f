// IpAdminTool: hosts the IP assignment control as a program of its own, in German or English.
#include <QApplication>

#include <cstdio>

#include "ipAdminTool/MyStartUpModul.h"
#include "platform/com/Object.h"
#include "platform/base/NumberText.h"
#include "platform/base/ThreadEnd.h"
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
    // Without a display (none named, an empty name, one named that does not answer, one that
    // answers without Qt's plugin for it, a platform Qt has no plugin for or one that cannot
    // start here, where Qt would abort, or a Qt platform chosen that shows no window) nobody
    // could see or work the window: the program says so and ends. A screenshot needs no display
    // and runs offscreen.
    if (const plat::DisplayProbe display = plat::ProbeDisplay(args); display.kind != plat::DisplayProbe::kThere) {
        std::vector<std::string> rest = args;
        if (!ipadmintool::MyStartUpModul::TakeScreenshotOption(rest)) {
            std::fprintf(stderr,
                         "ipadmintool: no display: %s\n"
                         "Start it on a desktop or through ssh -X (StationDtm starts it on its own display), or\n"
                         "with --screenshot FILE for a picture of its window.\n",
                         plat::NoDisplayReason(display).c_str());
            return 1;
        }
        plat::RunOffscreen(argc, argv);
    }
    int code = 0;
    plat::AwaitToolkitStaticThreadsAtExit();
    {
        QApplication app(argc, argv);
        plat::KeepNumbersClassic();  // Qt took LC_NUMERIC from the environment
        code = ipadmintool::MyStartUpModul::Main(args);
    }
    plat::AwaitToolkitThreadsEnded();
    return code;
}
