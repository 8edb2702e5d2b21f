/*
 * Passes a request for one text out of a list to an installable dialog object, whose default
 * builds a fresh modal selection dialog for every call.
 */
#include "ui/ChoiceDialog.h"

#include "commUnit/SmallDialogs.h"

namespace {

// The selection dialog of the comm unit's side (IDD 295).
class SlotSelectChoice : public ui::IChoiceDialog {
public:
    BOOL Choose(CWnd* parent, const std::vector<CString>& choices, const CString& caption, const CString& label,
                CString& chosen) override {
        CSlotSelectDlg dlg(parent, &choices, caption, label);
        if (dlg.DoModal() != IDOK) return FALSE;
        dlg.GetSelection(chosen);
        // OK with nothing selected counts as no choice, so TRUE comes only with a non-empty text.
        // After Cancel, chosen is left as it was.
        return !chosen.IsEmpty();
    }
};

ui::IChoiceDialog& SlotSelect() {
    static SlotSelectChoice dialog;
    return dialog;
}

}  // namespace

namespace ui {

constinit plat::Seam<IChoiceDialog> g_choiceDialog{SlotSelect};

BOOL ChooseFromList(CWnd* parent, const std::vector<CString>& choices, const CString& caption, const CString& label,
                    CString& chosen) {
    return g_choiceDialog.Get().Choose(parent, choices, caption, label, chosen);
}

}  // namespace ui
