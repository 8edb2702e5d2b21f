#pragma once
// The module selection dialog (IDD 105 "List - Standard Modules"): the user picks the type of a
// module to insert from the module classes and, per class, the device types the station's
// product line and firmware allow. The rules live in CModulSelect (model/ModulSelect.h); the
// dialog shows them and hands on what the person does:
//   - list 1705: the module classes; choosing one fills list 1000 with its device types, none
//     chosen;
//   - list 1000: choosing a device shows it in the read-only edit 1601 and enables OK, unless
//     the station's backplane cannot take the module (the selection tells the user, drops the
//     choice and keeps OK disabled); a double click ends the dialog as OK;
//   - OK ends the dialog only with an accepted type; Cancel ends it without one;
//   - "&Help" sends the main window WM_COMMANDHELP with the dialog's help context.
// After OK, CreateSelectedModul builds the new module as a copy of the catalogue's prototype of
// its class, switched to the chosen type code; the caller owns it and sets its slot.
//
//     CModulSelectDlg dlg(this, catalogue, *station);
//     if (dlg.DoModal() == IDOK) {
//         std::unique_ptr<CModul> modul(dlg.CreateSelectedModul());
//         ...
//     }

#include <memory>
#include <optional>

#include "dialogKit/DlgLogicView.h"
#include "model/ModulSelect.h"

class CModul;
class CModulList;

namespace app {

constexpr UINT IDD_MODUL_SELECT = 105;
constexpr int IDC_SELECTED_MODUL = 1601;  // read-only edit: the chosen class, code and description
constexpr int IDC_MODUL_CLASSES = 1705;   // list box: the module classes
constexpr int IDC_MODUL_DEVICES = 1000;   // list box: the device types of the chosen class
// The help context the main window is given by the "&Help" button (wParam of WM_COMMANDHELP).
constexpr WPARAM kModulSelectHelpContext = 32774;

// The selection as the dialog window shows it: CModulSelect with the control state the window
// layer applies (OK enabled, the text of edit 1601, the focus, the end of the dialog).
class CModulSelectDlgLogic : public CDialogLogic {
public:
    CModulSelectDlgLogic(const model::IModulCatalogue& catalogue, const CModulList& station);

    // The dialog opened: the class list on its first class, the focus on it. Message boxes of
    // the selection go to the owner.
    void OnInitDialog(HWND owner);
    // The person chose an item of list 1705 or 1000 (-1: none).
    void OnSelect(int listId, int index);
    // Ends the dialog as OK only while a type is accepted.
    void OnOK();
    void OnCancel();

    // nullptr before the dialog opened.
    const CModulSelect* Selection() const { return m_select ? &*m_select : nullptr; }
    // After OK: a new module of the accepted type (owned by the caller, not in any list);
    // nullptr otherwise.
    CModul* CreateSelectedModul() const;

private:
    void Mirror();

    const model::IModulCatalogue& m_catalogue;
    const CModulList& m_station;
    std::optional<CModulSelect> m_select;
};

}  // namespace app

class CModulSelectDlg : public CDlgLogicView {
public:
    // The catalogue of module prototypes (the document's) and the station's module list, which
    // gives the product line, the firmware flags, the FW spec functions and the backplane type.
    CModulSelectDlg(CWnd* pParent, const model::IModulCatalogue& catalogue, const CModulList& station);
    ~CModulSelectDlg() override;

    // After OK: a new module of the chosen type (owned by the caller); nullptr otherwise.
    CModul* CreateSelectedModul() const { return m_ownLogic->CreateSelectedModul(); }
    app::CModulSelectDlgLogic& Logic() { return *m_ownLogic; }

    static const plat::DialogTemplate& Template();

protected:
    void ForwardInit() override;
    void ForwardClick(int id) override;
    void ForwardSelect(int id, int index) override;
    void ForwardOK() override { m_ownLogic->OnOK(); }
    void ForwardCancel() override { m_ownLogic->OnCancel(); }
    void ShowMoreState() override;

    afx_msg void OnDeviceDoubleClick();
    DECLARE_MESSAGE_MAP()

private:
    CModulSelectDlg(CWnd* pParent, std::unique_ptr<app::CModulSelectDlgLogic> logic);

    std::unique_ptr<app::CModulSelectDlgLogic> m_ownLogic;
};
