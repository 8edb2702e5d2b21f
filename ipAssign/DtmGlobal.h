#pragma once
// Module Dtm_Global: the waits that keep the user interface alive.

#include <functional>

#include "platform/base/Types.h"

namespace ipassign {

// Returns after the given number of seconds of the clock, dispatching window messages and timers
// meanwhile. Each wait has its own deadline: a wait started from a message handled during
// another one ends at its own time and leaves the outer wait running to its own. A pending quit
// ends the wait early (the quit stays pending).
void Wait(LONG& seconds);

// Runs `work` on a thread of its own and returns when it has ended, dispatching window messages,
// timers and painting meanwhile, so that the window answers while the work waits (a network
// pass). The window may be closed meanwhile: the caller checks it afterwards. After a quit met
// meanwhile (it stays pending) the work is only waited for. An exception of the work is thrown
// here.
void RunWhileAnswering(const std::function<void()>& work);

}  // namespace ipassign
