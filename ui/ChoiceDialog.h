#pragma once
// The choice of one text from a list (the free slots of a module, the free service-bus addresses
// of a station), as the tree's paste, insert and drop ask for it: by default the selection
// dialog of the comm unit's side (CSlotSelectDlg, IDD 295); tests may install another.

#include <vector>

#include "platform/base/CString.h"
#include "platform/base/Seam.h"

class CWnd;

namespace ui {

class IChoiceDialog {
public:
    virtual ~IChoiceDialog() = default;
    // Shows the choices under the caption (empty: the dialog's own) with the label; TRUE and
    // the chosen text after OK. An empty list is shown as such and only Cancel can end it.
    virtual BOOL Choose(CWnd* parent, const std::vector<CString>& choices, const CString& caption,
                        const CString& label, CString& chosen) = 0;
};

extern plat::Seam<IChoiceDialog> g_choiceDialog;

// Through the installed dialog, else the selection dialog.
BOOL ChooseFromList(CWnd* parent, const std::vector<CString>& choices, const CString& caption, const CString& label,
                    CString& chosen);

}  // namespace ui
