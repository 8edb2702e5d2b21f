// The application object's part in the DTM: the end of the DTM's work and the DPV1 host that
// the station's waits pump through while the frame runs an application or a transfer.

#include "app/App.h"
#include "dtm/DtmObjectInternal.h"
#include "dtm/WindowDpv1Host.h"
#include "model/ModulList.h"
#include "platform/base/Clock.h"
#include "platform/base/Trace.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/OpenWindows.h"
#include "platform/ui/Print.h"
#include "platform/ui/Wnd.h"

namespace {

// Under a frame: the DTM's main window, as long as there is one.
class DtmDpv1Host final : public app::WindowDpv1Host {
protected:
    CWnd* HostWindow() override { return dtm::MainWindow(); }
};

}  // namespace

std::unique_ptr<model::IDpv1Host> app::NewDtmDpv1Host() { return std::make_unique<DtmDpv1Host>(); }

HRESULT CQelRemoteDTMApp::ExitDTM(CModulList* station) {
    HRESULT hr = S_OK;
    IFdtContextPtr context = m_pFdtContext;
    try {
        SetExiting();
        // Every window the DTM opened closes with its safe answer (a question answers No or
        // Cancel, a dialog is cancelled), the print preview too; from now on no box is shown.
        if (!m_pWorkEnded) m_pWorkEnded = std::make_unique<plat::WorkEnded>();
        plat::ClosePreview();
        if (m_pMainWnd != nullptr) {
            // A popup still shown over the main window that did not register (at most two
            // nested ones) is cancelled.
            CWnd* popup = m_pMainWnd->GetLastActivePopup();
            if (popup != nullptr && popup != m_pMainWnd && popup->IsWindowVisible()) {
                CWnd* parent = popup->GetParent();
                popup->SendMessage(WM_COMMAND, IDCANCEL, 0);
                if (parent != nullptr && parent != m_pMainWnd) parent->SendMessage(WM_COMMAND, IDCANCEL, 0);
            }
            m_pMainWnd->ShowWindow(SW_HIDE);
        }
        // Pending timers are dropped; every other queued message still runs.
        MSG msg{};
        while (PeekMessage(&msg, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE)) {
        }
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                PostQuitMessage(int(msg.wParam));
                break;
            }
            if (msg.message == WM_TIMER) continue;
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
        // Every reference the DPV1 channel opened closes, whichever station or transfer opened
        // it and whether or not a station is left; one whose disconnect failed is tried again.
        // A failure is told once, after the other steps of the end.
        HRESULT hrFailed = Dpv1Link().AnyOpen() ? CModulList::CloseOpenConnections() : S_OK;
        if (station != nullptr && !station->IsEmpty()) {
            const HRESULT hrStation = station->ExitDTM(FALSE);
            TraceMessage(5, nullptr, 0, "CQelRemoteDTMApp::ExitDTM: Modules OK! hr = %X\r\n", unsigned(hrStation));
            if (SUCCEEDED(hrFailed)) hrFailed = hrStation;
        }
        Dpv1Link().GaveUp();
        if (!m_strInstanceID.IsEmpty()) {
            TraceMessage(5, nullptr, 0, "CQelRemoteDTMApp::ExitDTM: InstanceData unlock \r\n");
            // The empty context of the COM start has no store: nothing to unlock there.
            IFbInstanceDataPtr store = context ? context->Getm_instanceDataHandle() : nullptr;
            if (store) store->UnlockInstance(context, _bstr_t(m_strInstanceID.GetString()));
            TraceMessage(5, nullptr, 0, "CQelRemoteDTMApp::ExitDTM: InstanceData unlocked \r\n");
            m_strInstanceID.Empty();
        }
        plat::com::Check(hrFailed);
    } catch (const _com_error& e) {
        hr = e.Error();
        dtm::NotifyFrame(context, FDT_DTM_ERROR, e.ErrorMessage());
        TraceMessage(5, nullptr, 0, "CQelRemoteDTMApp::ExitDTM: FEHLER HRESULT = %X \r\n", unsigned(hr));
    } catch (...) {
        hr = E_FAIL;
        TraceMessage(5, nullptr, 0, "CQelRemoteDTMApp::ExitDTM: FEHLER HRESULT = %X \r\n", unsigned(hr));
    }
    m_nFdtApplication = 0;
    PostQuitMessage(0);
    plat::g_clock.Get().Sleep(1000);
    hr = context ? dtm::NotifyFrame(context, FDT_DTM_EXIT, CString()) : S_FALSE;
    TraceMessage(5, nullptr, 0, "CQelRemoteDTMApp::ExitDTM: Notify HRESULT = %X \r\n", unsigned(hr));
    m_pFdtContext = nullptr;
    return hr;
}
