#include "model/AppState.h"

namespace model {
DefaultAppState& GetDefaultAppState() {
    static DefaultAppState state;
    return state;
}

constinit plat::Seam<IAppState> g_appState{[]() -> IAppState& { return GetDefaultAppState(); }};

}  // namespace model
