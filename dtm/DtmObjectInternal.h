#pragma once
// What the source files of the DTM object share.

#include <exception>
#include <memory>

#include "app/Document.h"
#include "fdt/FdtModel.h"
#include "model/Dpv1Host.h"
#include "model/ModulList.h"
#include "model/Station.h"
#include "platform/base/CString.h"

class CWnd;

namespace dtm {

// "CFbDTMQelZunRemote::raw_<method>" + CR LF at the level (7 unless told).
void TraceCall(const char* method, unsigned level = 7);
// A new FdtContext whose four descriptors are new objects with every property copied and whose
// four handles are the frame's own interfaces. Throws _com_error (E_POINTER for a null context).
IFdtContextPtr CopyFdtContext(IFdtContext* context);
// The context's instance-data store; throws E_POINTER when the context or the handle is null.
IFbInstanceDataPtr StoreOf(IFdtContext* context);
// IFbUI::Notify through the context's UI handle; S_FALSE (nothing told) without a handle.
HRESULT NotifyFrame(IFdtContext* context, LONG id, const CString& text);

// The application's main window (nullptr without one) and whether it is shown.
CWnd* MainWindow();
BOOL IsMainWindowVisible();
// The document's project, its first station, and the deletion of every station.
CStationList* Project();
CModulList* FirstStation();
void DeleteAllStations();

// The station's rebuild from the store locked its comm unit's bus-master configuration set
// (FDT_BUS_MASTER_CONFIGURATION_PART) unless the data count as locked: the lock is released.
void UnlockBusMasterSet(CModulList& station, BSTR instanceId, IFdtContext* context);

// The HRESULT of a caught exception: a frame error's own code, E_FAIL for anything else.
HRESULT Failure(const std::exception& e);

// body(store) between LockInstance and UnlockInstance (the frame's context and InstanceID) of
// the store of a copy of the context. The unlock's result; a failure of the lock, of body (an
// error it raises) or of the unlock is the result, and a lock taken is released first.
template <class Body>
HRESULT UnderInstanceLock(IFdtContext* context, BSTR instanceId, Body&& body) {
    IFbInstanceDataPtr store;
    bool locked = false;
    try {
        store = StoreOf(CopyFdtContext(context));
        plat::com::Check(store->raw_LockInstance(context, instanceId));
        locked = true;
        body(store.GetInterfacePtr());
        locked = false;
        return plat::com::Check(store->raw_UnlockInstance(context, instanceId));
    } catch (const std::exception& e) {
        if (locked) store->raw_UnlockInstance(context, instanceId);
        return Failure(e);
    }
}

}  // namespace dtm

namespace app {
// The DPV1 host of the DTM's applications: waits pump the GUI thread's messages, the idle
// command-UI update goes to the main window and its descendants, commands go straight to the
// station's channel, the comm unit's status change is told to the main window (WM_USER+9,
// wParam 2).
std::unique_ptr<model::IDpv1Host> NewDtmDpv1Host();
}  // namespace app
