#pragma once
// The wait cursor. Begin and end calls are counted over the whole program: the hourglass shows
// from the first BeginWaitCursor until the matching last EndWaitCursor.

#include "platform/base/Types.h"

namespace plat {

void BeginWaitCursor();
void EndWaitCursor();  // an end without a begin does nothing
// Shows the wait cursor again while a count is open (after a dialog changed the cursor).
void RestoreWaitCursor();
// Number of open begins.
int WaitCursorCount();

}  // namespace plat

// Shows the wait cursor for its lifetime.
class CWaitCursor {
public:
    CWaitCursor() { plat::BeginWaitCursor(); }
    ~CWaitCursor() { plat::EndWaitCursor(); }
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;
    void Restore() { plat::RestoreWaitCursor(); }
};
