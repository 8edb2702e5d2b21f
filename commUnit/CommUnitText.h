#pragma once
// Texts and captions of the comm unit's dialogs, loaded from the string table.

#include "platform/base/CString.h"

namespace commUnit {

constexpr UINT kErrorCaption = 62190;
constexpr UINT kProblemCaption = 62191;
constexpr UINT kAttentionCaption = 62193;
constexpr UINT kInformationCaption = 62194;

inline CString Text(UINT id) {
    CString text;
    text.LoadString(id);
    return text;
}

}  // namespace commUnit
