// CFbDTMQelZunRemote: the frame's instance-data calls handed on to its store, and the
// whole-station transfers between the store and the device.

#include "app/App.h"
#include "dtm/DtmObject.h"
#include "dtm/DtmObjectInternal.h"

namespace {

// One forwarded call: the store from a copy of the context (or the frame's own context), the
// call itself with the store's result passed on (its success codes too); writes are bracketed
// by an instance lock. A frame error gives its code, any other exception E_FAIL.
template <class Call>
HRESULT Forward(IFdtContext* context, BSTR instanceId, bool fromCopy, bool locked, Call&& call) {
    // fromCopy plays no part on this path: UnderInstanceLock gets the frame's own context and
    // supplies the store. The lambda returns nothing, so a failing store call leaves it only as
    // the exception that Check throws, and the HRESULT answered is the one UnderInstanceLock
    // gives.
    if (locked) {
        return dtm::UnderInstanceLock(context, instanceId,
                                      [&](IFbInstanceData* store) { plat::com::Check(call(store)); });
    }
    try {
        // Only the search for the store works on the copy. The lambdas below capture the frame's
        // context, so the store method itself still receives that one. The smart pointer keeps the
        // store referenced until the call has returned.
        IFbInstanceDataPtr store = fromCopy ? dtm::StoreOf(dtm::CopyFdtContext(context)) : dtm::StoreOf(context);
        return plat::com::Check(call(store.GetInterfacePtr()));
    } catch (const std::exception& e) {
        // No exception may cross the COM boundary to the frame, so whatever StoreOf or Check
        // throws becomes an HRESULT here.
        return dtm::Failure(e);
    }
}

// Replaces an [in, out] array of the frame by a new one-element array of empty entries,
// destroying what the frame passed in first.
void ReplaceWithOneEmpty(SAFEARRAY** array, VARTYPE vt) {
    // The pointer is overwritten right after the destroy, with the new array or with null, so the
    // frame is never left holding the array that was just freed.
    if (*array != nullptr) SafeArrayDestroy(*array);
    *array = SafeArrayCreateVector(vt, 0, 1);
    if (*array == nullptr) _com_issue_error(E_OUTOFMEMORY);
    // A new VARIANT element is already VT_EMPTY, but a new BSTR element is a null pointer, so a
    // real empty string is stored there. SafeArrayPutElement copies the string, which is why the
    // local one is freed afterwards.
    if (vt == VT_BSTR) {
        LONG index = 0;
        BSTR empty = SysAllocString(u"");
        SafeArrayPutElement(*array, &index, empty);
        SysFreeString(empty);
    }
}

}  // namespace

// ---- forwarding -----------------------------------------------------------------------------

HRESULT CFbDTMQelZunRemote::raw_ReadParameter(IFdtContext* context, BSTR id, BSTR name, VARIANT* value) {
    dtm::TraceCall("ReadParameter");
    if (value == nullptr) return E_POINTER;
    // The frame's value pointer goes straight to the store, which fills it; nothing is buffered
    // here.
    return Forward(context, id, true, false, [&](IFbInstanceData* s) { return s->raw_ReadParameter(context, id, name, value); });
}

HRESULT CFbDTMQelZunRemote::raw_WriteParameter(IFdtContext* context, BSTR id, BSTR name, VARIANT value) {
    dtm::TraceCall("WriteParameter");
    // Writes pass locked = true and therefore run inside the instance lock; reads pass false and
    // take none.
    return Forward(context, id, true, true, [&](IFbInstanceData* s) { return s->raw_WriteParameter(context, id, name, value); });
}

HRESULT CFbDTMQelZunRemote::raw_ReadParameterInfo(IFdtContext* context, BSTR id, BSTR name, IFdtParameter** parameter) {
    dtm::TraceCall("ReadParameterInfo");
    if (parameter == nullptr) return E_POINTER;
    return Forward(context, id, true, false,
                   [&](IFbInstanceData* s) { return s->raw_ReadParameterInfo(context, id, name, parameter); });
}

HRESULT CFbDTMQelZunRemote::raw_WriteParameterInfo(IFdtContext* context, BSTR id, IFdtParameter* parameter) {
    dtm::TraceCall("WriteParameterInfo");
    return Forward(context, id, true, true,
                   [&](IFbInstanceData* s) { return s->raw_WriteParameterInfo(context, id, parameter); });
}

HRESULT CFbDTMQelZunRemote::raw_GetGroup(IFdtContext* context, BSTR id, BSTR name, SAFEARRAY** names) {
    dtm::TraceCall("GetGroup");
    if (names == nullptr) return E_POINTER;
    const HRESULT hr = Forward(context, id, true, false, [&](IFbInstanceData* s) { return s->raw_GetGroup(context, id, name, names); });
    // Any success code is flattened to S_OK: FDT_S_DATA_LOCKED (0x00043001) becomes S_OK, while
    // FDT_E_DATA_NO_GROUP (0x80043007) passes unchanged. GetAllGroups and GetAllParameters do the
    // same.
    return FAILED(hr) ? hr : S_OK;
}

HRESULT CFbDTMQelZunRemote::raw_GetAllGroups(IFdtContext* context, BSTR id, SAFEARRAY** names) {
    dtm::TraceCall("GetAllGroups");
    if (names == nullptr) return E_POINTER;
    const HRESULT hr = Forward(context, id, true, false, [&](IFbInstanceData* s) { return s->raw_GetAllGroups(context, id, names); });
    return FAILED(hr) ? hr : S_OK;
}

HRESULT CFbDTMQelZunRemote::raw_GetAllParameters(IFdtContext* context, BSTR id, SAFEARRAY** names) {
    dtm::TraceCall("GetAllParameters");
    if (names == nullptr) return E_POINTER;
    const HRESULT hr =
        Forward(context, id, true, false, [&](IFbInstanceData* s) { return s->raw_GetAllParameters(context, id, names); });
    return FAILED(hr) ? hr : S_OK;
}

HRESULT CFbDTMQelZunRemote::raw_ReadGroup(IFdtContext* context, BSTR id, BSTR name, SAFEARRAY** values) {
    dtm::TraceCall("ReadGroup");
    if (values == nullptr) return E_POINTER;
    // Unlike GetGroup, the store's success code is handed on here, so the frame can tell S_OK from
    // FDT_S_DATA_PROTECTED.
    return Forward(context, id, true, false, [&](IFbInstanceData* s) { return s->raw_ReadGroup(context, id, name, values); });
}

HRESULT CFbDTMQelZunRemote::raw_WriteGroup(IFdtContext* context, BSTR id, BSTR name, SAFEARRAY** values) {
    dtm::TraceCall("WriteGroup");
    if (values == nullptr) return E_POINTER;
    return Forward(context, id, true, true, [&](IFbInstanceData* s) { return s->raw_WriteGroup(context, id, name, values); });
}

HRESULT CFbDTMQelZunRemote::raw_ReadList(IFdtContext* context, BSTR id, SAFEARRAY** names, SAFEARRAY** values) {
    dtm::TraceCall("ReadList");
    if (names == nullptr || values == nullptr) return E_POINTER;
    return Forward(context, id, true, false, [&](IFbInstanceData* s) { return s->raw_ReadList(context, id, names, values); });
}

HRESULT CFbDTMQelZunRemote::raw_WriteList(IFdtContext* context, BSTR id, SAFEARRAY** names, SAFEARRAY** values) {
    dtm::TraceCall("WriteList");
    if (names == nullptr || values == nullptr) return E_POINTER;
    return Forward(context, id, true, true, [&](IFbInstanceData* s) { return s->raw_WriteList(context, id, names, values); });
}

HRESULT CFbDTMQelZunRemote::raw_AddInstanceDataReference(IFdtContext* context, BSTR super, BSTR name, BSTR sub) {
    dtm::TraceCall("AddInstanceDataReference");
    // The reference calls look up the store from the frame's own context and take no instance
    // lock. Forward uses its id argument for the lock only, so super has no effect there and
    // counts only inside the lambda.
    return Forward(context, super, false, false,
                   [&](IFbInstanceData* s) { return s->raw_AddInstanceDataReference(context, super, name, sub); });
}

HRESULT CFbDTMQelZunRemote::raw_RemoveInstanceDataReference(IFdtContext* context, BSTR super, BSTR name, BSTR sub) {
    dtm::TraceCall("RemoveInstanceDataReference");
    return Forward(context, super, false, false,
                   [&](IFbInstanceData* s) { return s->raw_RemoveInstanceDataReference(context, super, name, sub); });
}

HRESULT CFbDTMQelZunRemote::raw_GetSubInstanceData(IFdtContext* context, BSTR super, SAFEARRAY** list) {
    dtm::TraceCall("GetSubInstanceData");
    if (list == nullptr) return E_POINTER;
    return Forward(context, super, false, false, [&](IFbInstanceData* s) { return s->raw_GetSubInstanceData(context, super, list); });
}

HRESULT CFbDTMQelZunRemote::raw_GetSuperInstanceData(IFdtContext* context, BSTR sub, IFdtInstanceDataRef** reference) {
    dtm::TraceCall("GetSuperInstanceData");
    if (reference == nullptr) return E_POINTER;
    return Forward(context, sub, false, false,
                   [&](IFbInstanceData* s) { return s->raw_GetSuperInstanceData(context, sub, reference); });
}

// ---- whole-station transfers ----------------------------------------------------------------

// The common frame of the three transfers: guards, the busy flag (set for the transfer and
// cleared only by it: while it waits for the device no frame call may change or empty the
// project that holds its station), the kept context, a temporary station at the head of the
// project, the instance lock around body(station). The project is empty again afterwards; an
// ExitDTM refused meanwhile ends the DTM when the flag is released.
template <class Body>
HRESULT CFbDTMQelZunRemote::RunStationTransfer(IFdtContext* context, BSTR instanceId, Body&& body) {
    // Up to the busy flag nothing has been changed, so each of these guards may simply return. Any
    // exit after that point has to pass through the clean-up at the end.
    if (FAILED(RefusedUnlessRunning())) return RefusedUnlessRunning();
    if (dtm::IsMainWindowVisible()) return E_FAIL;
    // The clean-up deletes every station of the project, so a project that is already in use has
    // to be refused before a temporary station joins it.
    if (ProjectInUse()) return E_ABORT;
    CQelRemoteDTMApp* app = GetApp();
    if (app == nullptr || dtm::Project() == nullptr) return E_FAIL;
    const RunningCall running(*this);
    m_bBusy = TRUE;
    std::optional<plat::ScopedInstall<model::IDpv1Host>> host;
    if (m_pDpv1Host) host.emplace(model::g_dpv1Host, m_pDpv1Host.get());
    // Declared outside the try block because the handler needs store, kept and locked to release
    // the instance lock.
    IFbInstanceDataPtr store;
    IFdtContext* kept = nullptr;
    bool locked = false;
    HRESULT result = S_OK;
    try {
        // KeepContext has to come first: kept is read back from the application, and the same
        // pointer then serves both the lock and the unlock.
        KeepContext(context, instanceId);
        kept = app->GetFdtContext();
        CModulList* station = dtm::Project()->AddNewStation();
        store = dtm::StoreOf(dtm::CopyFdtContext(context));
        if (station == nullptr) _com_issue_error(E_FAIL);
        // When the lock is refused, Check throws while locked is still false, so the handler does
        // not release a lock that was never taken.
        plat::com::Check(store->raw_LockInstance(kept, instanceId));
        locked = true;
        result = body(*station);
        // Cleared before the unlock: if the unlock fails, Check throws, and the handler must not
        // unlock a second time.
        locked = false;
        const HRESULT hrUnlock = plat::com::Check(store->raw_UnlockInstance(kept, instanceId));
        // Only a success code can arrive here, since a failed unlock has thrown. It replaces a
        // success code of the body, while a failure that the body returned is kept.
        if (SUCCEEDED(result)) result = hrUnlock;
    } catch (const std::exception& e) {
        result = dtm::Failure(e);
        // The result of this unlock is dropped, so the frame sees the error that ended the
        // transfer.
        if (locked) store->raw_UnlockInstance(kept, instanceId);
    }
    // Success and failure both come through here, in this order: the temporary station goes, the
    // previous DPV1 host is restored, the busy flag falls, and only then may a postponed exit run,
    // because that can end the DTM.
    dtm::DeleteAllStations();
    host.reset();
    m_bBusy = FALSE;
    RunPendingExit();
    return result;
}

HRESULT CFbDTMQelZunRemote::raw_UploadAllParameters(IFdtContext* context, BSTR instanceId, SAFEARRAY** names,
                                                    SAFEARRAY** values) {
    dtm::TraceCall("UploadAllParameters");
    if (names == nullptr || values == nullptr) return E_POINTER;
    // RunStationTransfer makes the same checks, but the arrays are replaced before it is called.
    // Checking here first means a refused upload leaves the frame's arrays untouched.
    if (FAILED(RefusedUnlessRunning())) return RefusedUnlessRunning();
    if (dtm::IsMainWindowVisible()) return E_FAIL;
    if (ProjectInUse()) return E_ABORT;
    try {
        ReplaceWithOneEmpty(names, VT_BSTR);
        ReplaceWithOneEmpty(values, VT_VARIANT);
    } catch (const std::exception& e) {
        return dtm::Failure(e);
    }
    return RunStationTransfer(context, instanceId, [&](CModulList& station) {
        HRESULT hr = station.DTMUploadStation(names, values);
        // The store is written only after the whole upload succeeded; a failed one leaves it as it
        // was before the body ran.
        if (SUCCEEDED(hr)) hr = station.DTMWriteModifiedModules(instanceId, 0, 1);
        return hr;
    });
}

HRESULT CFbDTMQelZunRemote::raw_DownloadAllParameters(IFdtContext* context, BSTR instanceId, SAFEARRAY** names,
                                                      SAFEARRAY** values) {
    dtm::TraceCall("DownloadAllParameters");
    if (names == nullptr || values == nullptr) return E_POINTER;
    return RunStationTransfer(context, instanceId, [&](CModulList& station) {
        // The arrays are handed on as the frame passed them, not replaced as in the upload.
        HRESULT hr = station.DTMReadAllParameters(instanceId, 0);
        if (SUCCEEDED(hr)) hr = station.DTMDownloadStation(names, values);
        // The rebuild locked the comm unit's bus-master set: released again, as after the check.
        dtm::UnlockBusMasterSet(station, instanceId, GetApp()->GetFdtContext());
        // A failure is returned rather than thrown, so the bus-master set above is released in
        // both cases and RunStationTransfer unlocks the instance on its normal path.
        return hr;
    });
}

HRESULT CFbDTMQelZunRemote::raw_DownloadParameter(IFdtContext* context, BSTR instanceId, BSTR name, VARIANT value,
                                                  VARIANT* valueOut) {
    dtm::TraceCall("DownloadParameter");
    if (valueOut == nullptr) return E_POINTER;
    return RunStationTransfer(context, instanceId, [&](CModulList& station) {
        const HRESULT hr = station.DTMDownloadParameter(name, value, valueOut, 1);
        // Reading the comm unit from the store locked its bus-master set: released again.
        dtm::UnlockBusMasterSet(station, instanceId, GetApp()->GetFdtContext());
        // Check comes after the bus-master release because it may throw. The exception then
        // reaches the handler of RunStationTransfer, which finds locked still true and unlocks the
        // instance.
        return plat::com::Check(hr);
    });
}
