/*
 * Supplies the fallback behind g_appState, one DefaultAppState built on first use, and the base
 * language lookup, which parses a string resource as hexadecimal.
 */
#include "model/AppState.h"
#include "model/StationFile.h"

#include <cstdlib>

namespace model {

int IAppState::GetProgramLanguage() const {
    CString text;
    text.LoadString(ids::kProgramLanguage);
    return int(std::strtol(text.GetString(), nullptr, 16));
}

DefaultAppState& GetDefaultAppState() {
    static DefaultAppState state;
    return state;
}

constinit plat::Seam<IAppState> g_appState{[]() -> IAppState& { return GetDefaultAppState(); }};

}  // namespace model
