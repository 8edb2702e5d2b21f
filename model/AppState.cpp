#include "model/AppState.h"

namespace model {
namespace {
IAppState* g_state = nullptr;  // one GUI thread: no locking
}  // namespace

DefaultAppState& GetDefaultAppState() {
    static DefaultAppState state;
    return state;
}

IAppState& GetAppState() { return g_state != nullptr ? *g_state : GetDefaultAppState(); }

IAppState* SetAppState(IAppState* state) {
    IAppState* previous = g_state;
    g_state = state;
    return previous;
}

}  // namespace model
