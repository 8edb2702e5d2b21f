#pragma once
// Module Res: the texts of ScanTexts ("MirexIOScanRes.clsResource"), reached late bound by name.
// One ScanTexts object serves every control of the process; it is created with the first text
// asked for and kept.

#include <string>

#include "platform/base/Types.h"

namespace ipassign {

// Creates the ScanTexts object; false when it cannot be created.
bool InitResource();

// The text under id (the caller adds the language offset). Without ScanTexts:
// "Error: No Data" followed by the id; the creation is tried again for the next text. A failed
// GetResString (an id without a text) is handed to the error trap (procedure "GetText") and
// gives an empty text.
std::string GetText(LONG id);

// Drops the ScanTexts object (before its library is unloaded, and between tests).
void ReleaseResource();

}  // namespace ipassign
