// CModul and the frame's instance-data store: the names of a module's parameters and the
// single and list access to them. Every module reads and writes through its one FdtParameter
// object; see Modul.h for which frame context each call uses.
#include <string>

#include "model/Modul.h"
#include "model/ModulStoreAccess.h"
#include "platform/base/Trace.h"

using model::store::AppContextOr;
using model::store::ContextOrApp;
using model::store::Guarded;
using model::store::SafeArrayHolder;
using model::store::StoreOf;

namespace model::store {

// Raises E_POINTER as a COM error for a null context and for a context without a store, so the
// pointer returned is never null. Callers do not test it, but they must run inside Guarded or a
// try block, or let the error pass on.
IFbInstanceDataPtr StoreOf(IFdtContext* pContext) {
    if (pContext == nullptr) _com_issue_error(E_POINTER);
    IFbInstanceDataPtr store = pContext->Getm_instanceDataHandle();
    if (!store) _com_issue_error(E_POINTER);
    return store;
}

// Works as StoreOf does, for the communication handle: a missing context or channel is raised, not
// returned as null.
IFbCommunicationPtr ChannelOf(IFdtContext* pContext) {
    if (pContext == nullptr) _com_issue_error(E_POINTER);
    IFbCommunicationPtr channel = pContext->Getm_communicationHandle();
    if (!channel) _com_issue_error(E_POINTER);
    return channel;
}

// Has two ways to fail: a refused read comes back as an HRESULT with value untouched, while a
// missing context or store is raised by StoreOf. A caller has to be ready for both.
HRESULT ReadStoreValue(BSTR instanceId, const CString& name, _variant_t& value) {
    IFdtContext* context = g_appState.Get().GetFdtContext();
    IFbInstanceDataPtr store = StoreOf(context);
    IFdtParameter* parameter = nullptr;
    const HRESULT hr = store->raw_ReadParameterInfo(context, instanceId, _bstr_t(name.GetString()), &parameter);
    if (FAILED(hr)) return hr;
    if (parameter == nullptr) return E_POINTER;
    // The false means no AddRef: the holder takes over the reference that came back through the
    // out parameter and releases it once. With true the record would leak.
    IFdtParameterPtr holder(parameter, false);
    value = holder->Getm_value();
    return hr;
}

IFbUIPtr UiOf(IFdtContext* pContext) {
    if (pContext == nullptr) _com_issue_error(E_POINTER);
    IFbUIPtr ui = pContext->Getm_dcsHandle();
    if (!ui) _com_issue_error(E_POINTER);
    return ui;
}

}  // namespace model::store

// Returns a separate object with the same properties, so later changes to the copy do not reach
// the source. It never returns null; failures are raised.
IFdtParameterPtr CopyFdtParameter(IFdtParameter* source) {
    if (source == nullptr) _com_issue_error(E_POINTER);
    IFdtParameterPtr copy;
    const HRESULT hr = copy.CreateInstance(CLSID_FdtParameter, nullptr,
                                           CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER);
    // A creation that reports success but yields no pointer carries no error code of its own, so
    // E_NOINTERFACE is raised for it.
    if (FAILED(hr) || !copy) _com_issue_error(FAILED(hr) ? hr : E_NOINTERFACE);
        // The eleven properties in their declaration order (m_name first, m_locked last).
#define QZ_COPY_PROPERTY(X, name, T) copy->Put##name(source->Get##name());
    FDT_MEMBERS_IFdtParameter(QZ_COPY_PROPERTY, FDT_SKIP, FDT_SKIP, X)
#undef QZ_COPY_PROPERTY
        return copy;
}

// The prefix is formed from the current slot at each call, so the same module addresses other
// store entries once its slot changes. Slot 7 gives "M07" and slot 12 "M12"; slot 0 gives "B01",
// or "B02" when redundant.
CString CModul::GetParameterPrefix() const {
    if (m_wSlot == 0) return CString(m_bIsRedundant ? "B02" : "B01");
    CString prefix;
    prefix.Format("M%02u", unsigned(m_wSlot));
    return prefix;
}

// The loaded text is a FormatMessage pattern with up to two inserts. A text "X%1" with first = 3
// in slot 7 would give "M07X3", or "X3" with kStationWideName. second is ignored while first is
// kNoNumber.
CString CModul::BuildParameterName(UINT id, int nameFlags, int first, int second) const {
    CString format;
    format.LoadString(id);
    CString text = format;
    if (first != kNoNumber) {
        // The numbers are turned into text first because a plain %1 or %2 insert in a
        // FormatMessage pattern expects a string.
        CString one;
        one.Format("%d", first);
        if (second == kNoNumber) {
            text.FormatMessage(format.GetString(), one);
        } else {
            CString two;
            two.Format("%d", second);
            text.FormatMessage(format.GetString(), one, two);
        }
    }
    return (nameFlags & kStationWideName) ? text : GetParameterPrefix() + text;
}

// Sets name and value only; the other properties keep what the last read or reset left in the
// object. DTMWrite takes the name from here, so this has to come before the write.
void CModul::DescribeParameter(const CString& name, const VARIANT& value) {
    m_pParameter->Putm_name(_bstr_t(name.GetString()));
    m_pParameter->Putm_value(value);
}

HRESULT CModul::DTMRead(BSTR instanceId, IFdtContext* pContext, UINT id, int noProtectionCheck,
                        int nameFlags, int first, int second) {
    return ReadParameterRecord(instanceId, pContext, BuildParameterName(id, nameFlags, first, second),
                               noProtectionCheck);
}

// The result is left in m_pParameter, not returned: after a success it holds a copy of the stored
// record, after a failure a reset object with an empty value.
HRESULT CModul::ReadParameterRecord(BSTR instanceId, IFdtContext* pContext, const CString& name,
                                    int noProtectionCheck) {
    const _bstr_t bstrName(name.GetString());
    const HRESULT hr = Guarded([&]() -> HRESULT {
        m_pParameter->Putm_name(bstrName);
        IFdtContext* context = AppContextOr(pContext);
        IFbInstanceDataPtr store = StoreOf(context);
        IFdtParameterPtr record;
        const HRESULT hrRead = store->raw_ReadParameterInfo(context, instanceId, bstrName, &record);
        if (FAILED(hrRead)) return hrRead;
        if (!record) return E_POINTER;
        // A copy is kept, not the record itself, so a later DescribeParameter does not alter the
        // object the store handed out.
        m_pParameter = CopyFdtParameter(record);
        const VARIANT_BOOL isProtected = m_pParameter->Getm_protected();
        // noProtectionCheck only suppresses the module's lock flag; the value is read either way.
        if (!noProtectionCheck && isProtected == VARIANT_TRUE) AddDataLocked(kDataProtected);
        TraceMessage(5, nullptr, 0, "CModul::DTMRead: Slot = %u ,Protected = %d\r\n", unsigned(m_wSlot),
                     int(isProtected));
        return hrRead;
    });
    if (FAILED(hr)) {
        TraceMessage(5, nullptr, 0, "!!DTMRead raw_ReadParameterInfo: Slot = %u ,Parametername = %s\r\n",
                     unsigned(m_wSlot), name.GetString());
        // No caller may take a value of an earlier read for this one.
        Guarded([&] {
            // Runs in a guard of its own whose result is dropped, so that an error during the
            // reset does not replace the read error returned below.
            ResetParameterObject();
            m_pParameter->Putm_value(_variant_t());
            return S_OK;
        });
    }
    return hr;
}

HRESULT CModul::DTMWrite(BSTR instanceId, IFdtContext* pContext, int valueOnly) {
    return DTMWrite(nullptr, pContext, instanceId, valueOnly);
}

HRESULT CModul::DTMWrite(IFbInstanceData* pStore, IFdtContext* pContext, BSTR instanceId, int valueOnly) {
    // Declared outside the guarded body so that the error handler can still trace it; it stays
    // empty if fetching the name fails.
    _bstr_t name;
    return Guarded(
        [&]() -> HRESULT {
            name = m_pParameter->Getm_name();
            IFdtContext* context = ContextOrApp(pContext);
            // Wrapping pStore adds a reference, so the caller's own reference stays intact.
            IFbInstanceDataPtr store = pStore != nullptr ? IFbInstanceDataPtr(pStore) : StoreOf(context);
            HRESULT hr = S_OK;
            if (valueOnly) {
                // This wrapper raises on failure, unlike the raw_ call below, so a protected
                // parameter gets no index rewrite on the value-only path.
                hr = store->WriteParameter(context, instanceId, name.GetBSTR(), m_pParameter->Getm_value());
            } else {
                hr = store->raw_WriteParameterInfo(context, instanceId, m_pParameter);
                if (FAILED(hr)) {
                    TraceMessage(5, nullptr, 0, "!!WriteParameterInfo: Slot = %u ,Parametername = %s, hr = %X\r\n",
                                 unsigned(m_wSlot), static_cast<const char*>(name), unsigned(hr));
                }
                if (hr == FDT_E_DATA_PROTECTED) {
                    // The stored record keeps its value and protection and takes the module's
                    // index; the refusal stays the answer, since the module's value was not stored.
                    const LONG index = m_pParameter->Getm_index();
                    IFdtParameterPtr stored;
                    const HRESULT hrRead = store->raw_ReadParameterInfo(context, instanceId, name.GetBSTR(), &stored);
                    if (FAILED(hrRead) || !stored) {
                        TraceMessage(5, nullptr, 0,
                                     "!!DTMRead Write: ReadParameterInfo: Slot = %u ,Parametername = %S\r\n",
                                     unsigned(m_wSlot), name.GetBSTR());
                        // A read that succeeds without delivering a record is turned into
                        // E_POINTER, otherwise hr would report success.
                        hr = FAILED(hrRead) ? hrRead : E_POINTER;
                    } else {
                        stored->Putm_index(index);
                        const HRESULT hrRewrite = store->raw_WriteParameterInfo(context, instanceId, stored);
                        hr = FAILED(hrRewrite) ? hrRewrite : FDT_E_DATA_PROTECTED;
                    }
                }
            }
            // Reached after successful writes too, so this trace line alone does not indicate a
            // failure.
            TraceMessage(8, nullptr, 0, "!!DTMWrite WriteParameter: Slot = %u ,Parametername = %S\r\n",
                         unsigned(m_wSlot), name.GetBSTR());
            return hr;
        },
        [&](HRESULT hr, bool comError) {
            TraceMessage(5, nullptr, 0,
                         comError ? "Catch COM_ERROR: !!DTMRead Write: ReadParameterInfo: Slot = %u ,Parametername = %S,hr = %x\r\n"
                                  : "Catch ALLG.: !!DTMRead Write: ReadParameterInfo: Slot = %u ,Parametername = %S,hr = %x\r\n",
                         unsigned(m_wSlot), name.GetBSTR(), unsigned(hr));
        });
}

// Errors are caught only to be traced and are then raised again. The return value is therefore
// always a success code, and callers need their own handling for COM errors.
HRESULT CModul::DTMWriteList(BSTR instanceId, IFdtContext* pContext, SAFEARRAY** names, SAFEARRAY** values) {
    HRESULT hr = S_OK;
    try {
        IFdtContext* context = AppContextOr(pContext);
        IFbInstanceDataPtr store = StoreOf(context);
        hr = store->raw_WriteList(context, instanceId, names, values);
    } catch (const _com_error& e) {
        hr = e.Error();
    }
    if (FAILED(hr)) {
        TraceMessage(5, nullptr, 0, "!!DTMRead raw_WriteList: Slot = %u, HRESULT hr = %X\r\n", unsigned(m_wSlot),
                     unsigned(hr));
        _com_issue_error(hr);
    }
    return hr;
}

// Clears the output before anything else can fail, so after an error the caller finds null there
// and not a stale array pointer.
HRESULT CModul::DTMReadList(BSTR instanceId, IFdtContext* pContext, SAFEARRAY** names, SAFEARRAY** values) {
    if (values == nullptr) _com_issue_error(E_POINTER);
    *values = nullptr;
    IFdtContext* context = AppContextOr(pContext);
    IFbInstanceDataPtr store = StoreOf(context);
    const HRESULT hr = plat::com::Check(store->raw_ReadList(context, instanceId, names, values));
    // Here protection shows in the return code instead of in a record, and there is no argument to
    // suppress the lock flag.
    if (hr == FDT_S_DATA_PROTECTED) AddDataLocked(kDataProtected);
    return hr;
}

HRESULT CModul::DTMDelete(IFdtContext* pContext, BSTR instanceId, UINT id, int flags, int first, int second) {
    return Guarded([&]() -> HRESULT {
        const CString name = BuildParameterName(id, flags, first, second);
        IFdtContext* context = ContextOrApp(pContext);
        IFbInstanceDataPtr store = StoreOf(context);
        // The low 16 bits must equal exactly 2 for a group; a value of 3 deletes the single
        // parameter. A name "M07X" becomes the group "M07X_GR".
        if ((flags & 0xFFFF) == 2) {
            return store->raw_DeleteGroup(context, instanceId, _bstr_t((name + "_GR").GetString()));
        }
        return store->raw_DeleteParameter(context, instanceId, _bstr_t(name.GetString()));
    });
}

// The name is the loaded text as it stands, without slot prefix or inserts, unlike in DTMDelete.
// The store takes a list of names, so the single one is packed into a one-element array.
HRESULT CModul::DTMLockParameter(BSTR instanceId, IFdtContext* pContext, UINT id, int lock) {
    return Guarded([&]() -> HRESULT {
        CString text;
        text.LoadString(id);
        SafeArrayHolder names(SafeArrayCreateVector(VT_BSTR, 0, 1));
        if (names.Get() == nullptr) return E_OUTOFMEMORY;
        LONG element = 0;
        const _bstr_t name(text.GetString());
        // SafeArrayPutElement stores its own copy of the string, so the array and name each free
        // their own.
        const HRESULT hrPut = SafeArrayPutElement(names.Get(), &element, name.GetBSTR());
        if (FAILED(hrPut)) return hrPut;
        IFdtContext* context = ContextOrApp(pContext);
        IFbInstanceDataPtr store = StoreOf(context);
        // Only the value 1 locks; every other value, including -1 or 2, unlocks.
        return lock == 1 ? store->raw_LockParameter(context, instanceId, names.Address())
                         : store->raw_UnlockParameter(context, instanceId, names.Address());
    });
}
