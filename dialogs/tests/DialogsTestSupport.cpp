/*
 * Prepares and undoes the window surroundings of a dialog test, builds stations from type codes
 * and reads back message boxes and files. The constructor changes application-wide state that
 * stays changed until the destructor runs.
 */
#include "dialogs/tests/DialogsTestSupport.h"

#include <fstream>
#include <sstream>

namespace dlgs {

DialogScope::DialogScope() {
    plat::ResetMessageQueue();
    main.CreateEx(0, nullptr, "main", WS_POPUP, CRect(0, 0, 400, 300), nullptr, 0);
    application.m_pMainWnd = &main;
    app::g_userSession.Get().SetAccessLevel(app::kLevelSupervisor);
    previousBeep = app::SetErrorBeep([this] { ++beeps; });
}

DialogScope::~DialogScope() {
    // The counting beep captures this, so it must be replaced before the object is gone.
    app::SetErrorBeep(previousBeep);
    app::g_userSession.Get().SetAccessLevel(app::kLevelMonitor);
    application.m_pMainWnd = nullptr;
    main.DestroyWindow();
    plat::ResetMessageQueue();
    plat::FlushDestroyedWindows();
}

std::vector<std::string> Boxes(const plat::ScriptedUi& ui) {
    std::vector<std::string> boxes;
    for (const std::string& e : ui.Events()) {
        // Searching back from position 0 matches only a prefix; it has 12 characters, so
        // substr(12) leaves the box's text.
        if (e.rfind("message box ", 0) == 0) boxes.push_back(e.substr(12));
    }
    return boxes;
}

CModul0* BuildStation(CModulList& station, int commUnitTyp, const std::vector<std::pair<int, int>>& slotAndTyp) {
    POSITION pos = nullptr;
    auto* commUnit = static_cast<CModul0*>(station.CreateModul(commUnitTyp, pos, FALSE));
    for (const auto& [slot, typ] : slotAndTyp) {
        pos = nullptr;
        CModul* modul = station.CreateModul(typ, pos, FALSE);
        if (modul != nullptr) modul->SetSlot(slot);
    }
    // Slots are set after creation, so sorting has to wait until here.
    station.SortBySlot();
    return commUnit;
}

std::string ReadFile(const std::filesystem::path& path) {
    // Binary mode keeps CR LF pairs intact for byte comparisons; an unopenable file gives an empty
    // string.
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace dlgs
