/*
 * Implements the model's two dialog interfaces with the real dialog classes, so model code reaches
 * them through its seams once InstallCommUnitDialogs has run.
 */
#include "commUnit/CommUnitDialogs.h"

#include "commUnit/CommUnitDlg.h"
#include "commUnit/CommUnitHost.h"
#include "commUnit/ModbusAddressDlg.h"
#include "commUnit/StatusDisplay.h"
#include "model/Modul0.h"
#include "model/ModulListModbus.h"

namespace commUnit {

// InstallCommUnitDialogs does not fill this seam, only the two in model.
plat::Seam<ICommUnitHost> g_commUnitHost;

}  // namespace commUnit

namespace {

class CommUnitDialogs : public model::ICommUnitDialogs {
public:
    void ShowStatus(CWnd* pView, BYTE* receiveBuffer, CModul0& commUnit) override {
        CDlgBkStatus dlg(pView, receiveBuffer, &commUnit);
        dlg.DoModal();
    }
    void EditCommUnit(CWnd* pParent, CModulList* pStation, CModul0& commUnit, int focus,
                      BOOL serviceBusEditable) override {
        CCommUnitDlg dlg(pParent, pStation, &commUnit, focus, serviceBusEditable);
        // The result is dropped, so the caller cannot tell from this call how the dialog was
        // closed.
        dlg.DoModal();
    }
};

class ModbusAddressDialog : public model::IModbusAddressDialog {
public:
    int DoModal(CWnd* pParent, CModulList& station, CModul* modul, int& mode) override {
        // The dialog gets the address of the caller's mode, so that variable must outlive the
        // modal run.
        CDlgModbusAdress dlg(pParent, &station, modul, &mode);
        return int(dlg.DoModal());
    }
};

}  // namespace

namespace commUnit {

void InstallCommUnitDialogs() {
    // Static because the seams are given addresses, which must stay valid after this function
    // returns.
    static CommUnitDialogs dialogs;
    static ModbusAddressDialog modbus;
    model::g_commUnitDialogs.Install(&dialogs);
    model::g_modbusAddressDialog.Install(&modbus);
}

}  // namespace commUnit
