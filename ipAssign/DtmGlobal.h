#pragma once
// Module Dtm_Global: the wait that keeps the user interface alive.

#include "platform/base/Types.h"

namespace ipassign {

// Returns after the given number of seconds of the clock, dispatching window messages and timers
// meanwhile. Each wait has its own deadline: a wait started from a message handled during
// another one ends at its own time and leaves the outer wait running to its own. A pending quit
// ends the wait early (the quit stays pending).
void Wait(LONG& seconds);

}  // namespace ipassign
