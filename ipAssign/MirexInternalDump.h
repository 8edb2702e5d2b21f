#pragma once
// Class MirexInternalDump: the control's trace object. It forwards every record unchanged to the
// outside trace component ("MirexDumpImpl.IMirexDumpConfig") when one can be created, and drops
// it otherwise.

#include <string>

#include "ipAssign/MirexInterfaces.h"

namespace ipassign {

// Creates a MirexInternalDump as IMirexDump.
HRESULT CreateMirexInternalDump(IMirexDump** ppDump);

// One record of the control: code 0, the source "QelZunIPAdmin.<procedure>".
void Dump(IMirexDump* dump, LONG prio, LONG cls, const std::string& procedure, const std::string& text);

}  // namespace ipassign
