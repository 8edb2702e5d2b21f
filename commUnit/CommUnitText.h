#pragma once
// Texts and captions of the comm unit's dialogs, loaded from the string table.

#include "platform/base/CString.h"
#include "dialogKit/DialogLogic.h"

namespace commUnit {

constexpr UINT kProblemCaption = 62191;
constexpr UINT kBusAddressText = 62188;

inline CString Text(UINT id) {
    CString text;
    text.LoadString(id);
    return text;
}

}  // namespace commUnit
