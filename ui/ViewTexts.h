#pragma once
// Texts the views show for stations and modules.

#include "model/Modul.h"
#include "model/ModulList.h"
#include "platform/base/CString.h"

namespace ui {

// A module's slot name: "B01" for the comm unit, else "M<slot>".
inline CString SlotText(const CModul& modul) {
    CString text;
    if (CModulList::IsCommUnit(&modul)) {
        text = "B01";
    } else {
        text.Format("M%02u", unsigned(modul.GetSlot()));
    }
    return text;
}

}  // namespace ui
