#include "commUnit/CommUnitDialogs.h"

#include "commUnit/CommUnitDlg.h"
#include "commUnit/CommUnitHost.h"
#include "commUnit/StatusDisplay.h"
#include "model/Modul0.h"

namespace commUnit {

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
        dlg.DoModal();
    }
};

}  // namespace

namespace commUnit {

void InstallCommUnitDialogs() {
    static CommUnitDialogs dialogs;
    model::g_commUnitDialogs.Install(&dialogs);
}

}  // namespace commUnit
