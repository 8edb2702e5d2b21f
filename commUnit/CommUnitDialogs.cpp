#include "commUnit/CommUnitDialogs.h"

#include "commUnit/StatusDisplay.h"
#include "model/Modul0.h"
#include "platform/base/Trace.h"

namespace {

class CommUnitDialogs : public model::ICommUnitDialogs {
public:
    void ShowStatus(CWnd* pView, BYTE* receiveBuffer, CModul0& commUnit) override {
        CDlgBkStatus dlg(pView, receiveBuffer, &commUnit);
        dlg.DoModal();
    }
    void EditCommUnit(CWnd*, CModulList*, CModul0&, int, BOOL) override {
        TraceMessage(5, nullptr, 0, "The comm unit dialog is not built yet\r\n");
    }
};

}  // namespace

namespace commUnit {

void InstallCommUnitDialogs() {
    static CommUnitDialogs dialogs;
    model::g_commUnitDialogs.Install(&dialogs);
}

}  // namespace commUnit
