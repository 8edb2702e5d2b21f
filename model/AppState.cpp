#include "model/AppState.h"

#include <cstdlib>

namespace model {

int IAppState::GetProgramLanguage() const {
    constexpr UINT kProgramLanguage = 62019;
    CString text;
    text.LoadString(kProgramLanguage);
    return int(std::strtol(text.GetString(), nullptr, 16));
}

DefaultAppState& GetDefaultAppState() {
    static DefaultAppState state;
    return state;
}

constinit plat::Seam<IAppState> g_appState{[]() -> IAppState& { return GetDefaultAppState(); }};

}  // namespace model
