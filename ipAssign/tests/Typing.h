#pragma once
// A person's entry into the control's boxes: into the box (which selects its text), then the
// keys; "" deletes the text.
#include <vector>

#include "ipAssign/QelZunIPAdmin.h"
#include "platform/ui/EditCtrl.h"
#include "platform/ui/TestDriver.h"

namespace ipassign::testing {

inline void TypeInto(QelZunIPAdmin& control, int id, const char* text) {
    plat::DialogDriver driver(&control);
    driver.Focus(id);
    static_cast<CEdit*>(control.GetDlgItem(id))->SetSel(0, -1);
    if (*text == '\0') {
        driver.Key(id, VK_DELETE);
    } else {
        driver.Type(id, text);
    }
}

// The boxes from `first` on, one text each.
inline void TypeOctets(QelZunIPAdmin& control, int first, const std::vector<const char*>& octets) {
    for (size_t k = 0; k < octets.size(); ++k) TypeInto(control, first + int(k), octets[k]);
}

}  // namespace ipassign::testing
