// CModulList: the station's own entries in the frame's instance-data store (default parameters
// of a new instance, modified modules, the station's tag, the empty slots) and the forwarders
// to the comm unit's single-parameter writers.
#include <cstdlib>

#include "model/AppState.h"
#include "model/Modul.h"
#include "model/Modul0.h"
#include "model/ModulList.h"
#include "model/ModulStoreAccess.h"
#include "model/ModulStringIds.h"
#include "model/StationFile.h"
#include "platform/base/Trace.h"

using model::store::Guarded;
using model::store::SafeArrayHolder;

namespace {

namespace ids = model::ids;
using model::LoadFileText;

// The first failure of a sequence of steps; the last result while none failed.
class ListStoreFirstFailure {
public:
    // Hands back the step's own result, not the collected one, so a caller can react to this step.
    // After S_OK, E_FAIL, S_OK the last call returns S_OK while Result() stays E_FAIL.
    HRESULT Note(HRESULT hr) {
        if (SUCCEEDED(m_hr)) m_hr = hr;
        return hr;
    }
    HRESULT Result() const { return m_hr; }

private:
    HRESULT m_hr = S_OK;
};

// Throws _com_error instead of returning null, so callers need no pointer test but must run it
// inside Guarded. A creation that succeeds without giving an object is reported as E_NOINTERFACE.
IFdtParameterPtr NewParameter() {
    IFdtParameterPtr parameter;
    const HRESULT hr = parameter.CreateInstance(CLSID_FdtParameter, nullptr,
                                                CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER);
    if (FAILED(hr) || !parameter) _com_issue_error(FAILED(hr) ? hr : E_NOINTERFACE);
    return parameter;
}

// WriteParameterInfo of the whole record through the application's context.
HRESULT WriteRecord(BSTR instanceId, IFdtParameter* parameter) {
    // The same context both locates the store and goes along as the argument of the write.
    IFdtContext* context = model::g_appState.Get().GetFdtContext();
    IFbInstanceDataPtr store = model::store::StoreOf(context);
    return store->raw_WriteParameterInfo(context, instanceId, parameter);
}

// The device-type name of the DTM the frame's context describes ("0485-Qel(bin. MC)").
CString DeviceNameOfContext() {
    // An empty string stands for each failure on the way: no context, no descriptor or no name.
    // DTMWriteDefaultParameter then falls back to its defaults.
    IFdtContext* context = model::g_appState.Get().GetFdtContext();
    if (context == nullptr) return CString();
    IFdtDtmDescriptorPtr dtm;
    BSTR name = nullptr;
    if (FAILED(context->get_m_dtm(&dtm)) || !dtm || FAILED(dtm->get_m_device(&name))) return CString();
    // The false argument makes _bstr_t take over the BSTR without copying it, so it is freed here.
    return CString(_bstr_t(name, false).Utf8());
}

_variant_t ByteArrayValue(BYTE byte) {
    // The holder frees the array if storing the element throws. Release() ends that ownership once
    // the VARIANT has the pointer.
    SafeArrayHolder bytes(SafeArrayCreateVector(VT_UI1, 0, 1));
    if (bytes.Get() == nullptr) _com_issue_error(E_OUTOFMEMORY);
    LONG element = 0;
    plat::com::Check(SafeArrayPutElement(bytes.Get(), &element, &byte));
    _variant_t value;
    value.vt = VT_ARRAY | VT_UI1;
    value.parray = bytes.Release();  // the VARIANT owns it now
    return value;
}

}  // namespace

// ---- default parameters of a new instance ----------------------------------------------------

HRESULT CModulList::DTMWriteDefaultParameter(BSTR instanceId) {
    // The device-type names are "<number>-<line>..." ("0485-Qel", "0485-Zun(bin. MC)",
    // "1710-Qel"); a name too short for that stands for 1710 of the Qel line.
    const CString device = DeviceNameOfContext();
    // These two values remain in force for names shorter than five characters, the empty name
    // included.
    int number = 1710;
    bool qel = true;
    if (device.GetLength() >= 5) {
        // atoi stops at the dash and reads decimal despite the leading zero: "0485-Qel" gives 485,
        // and index 5 is the first letter of the line, here 'Q'.
        number = std::atoi(device.GetString());
        qel = device.GetLength() > 5 && device[5] == 'Q';
    }

    int code = 0;
    int appModes = 0;
    if (number == 485) {
        SetAppModeBit9(FALSE);
        code = qel ? 8103 : 8203;
        // Only the length is tested: "0485-Qel" has 8 characters and is the plain variant,
        // "0485-Zun(bin. MC)" has 17 and is the multi-channel one.
        const bool multiChannel = device.GetLength() >= 11;  // "(bin. MC)": the firmware-5 variant
        SetFw5Mode(multiChannel);
        appModes = multiChannel ? 0x100 : 0;
    } else {
        SetFw5Mode(TRUE);
        SetAppModeBit9(TRUE);
        code = qel ? 8105 : 8205;
    }
    TraceMessage(7, nullptr, 0, "CModulList::DTMWriteDefaultParameter: device '%s', comm unit %d\r\n",
                 device.GetString(), code);
    POSITION pos = nullptr;
    CModul* unit = CreateModul(code, pos, qel ? FALSE : TRUE);
    // Nothing has been written to the instance store at this point, though the mode flags above
    // are already changed.
    if (unit == nullptr) return E_FAIL;

    // A failing step does not stop the later ones; as much as possible is stored and the first
    // failure is returned.
    ListStoreFirstFailure result;
    result.Note(unit->DTMWriteAppModes(appModes));
    // Has to stay ahead of the next two writes, since both walk the module list as it stands then.
    LoadDefaultFile();
    result.Note(DTMWriteModifiedModules(instanceId, 0, 0));
    result.Note(DTMWriteEmptySlots(instanceId));
    // The text is read as hexadecimal: "407" gives 1031. Text without a hexadecimal number gives
    // 0.
    const int language = int(std::strtol(LoadFileText(ids::kProgramLanguage).GetString(), nullptr, 16));
    const HRESULT hrLanguage = unit->DTMWriteLanguage(instanceId, language, 1);
    TraceMessage(7, nullptr, 0, "CModul::DTMWriteLanguage: hr = %X\r\n", unsigned(hrLanguage));
    result.Note(hrLanguage);
    result.Note(unit->DTMLockParameter(instanceId, model::g_appState.Get().GetFdtContext(),
                                       ids::kFdtBusMasterConfigurationPart, 0));
    return result.Result();
}

// ---- modified modules and the station's tag ----------------------------------------------------

HRESULT CModulList::DTMWriteModifiedModules(BSTR instanceId, int mode, int flag) {
    // Stores what changed since the last successful write. One module's failure does not keep the
    // others from being written.
    ListStoreFirstFailure result;
    // The station's tag is rewritten in mode 0 only, whether or not a module is modified.
    if (mode == 0) result.Note(DTMWriteDateiName(instanceId));
    IFdtContext* context = model::g_appState.Get().GetFdtContext();
    for (POSITION pos = GetHeadPosition(); pos != nullptr;) {
        CModul* modul = GetNext(pos);
        if (!modul->IsModified()) continue;
        const HRESULT hr = result.Note(modul->DTMWriteModulInDatabase(nullptr, instanceId, context, mode, flag));
        if (SUCCEEDED(hr)) {
            // Cleared only after a successful write, so a module that failed is tried again by the
            // next call.
            modul->ClearModified();
        } else {
            TraceMessage(5, nullptr, 0, "CModulList::DTMWriteModifiedModules: Slot = %u, hr = %X, kept modified\r\n",
                         unsigned(modul->GetSlot()), unsigned(hr));
        }
    }
    // The configuration's own result counts only as a failure (it shows its own message).
    const HRESULT hrCfg = DTMWriteCfgData();
    if (FAILED(hrCfg)) result.Note(hrCfg);
    return result.Result();
}

// Stores m_strFileName as the value of the tag parameter. The lambda keeps all COM calls inside
// Guarded, as NewParameter and the Put calls report errors by throwing.
HRESULT CModulList::DTMWriteDateiName(BSTR instanceId) {
    return Guarded([&]() -> HRESULT {
        IFdtParameterPtr parameter = NewParameter();
        parameter->Putm_name(_bstr_t(LoadFileText(ids::kFdtTag).GetString()));
        parameter->Putm_value(_variant_t(m_strFileName.GetString()));
        parameter->Putm_mandatory(VARIANT_TRUE);
        parameter->Putm_private(VARIANT_FALSE);
        parameter->Putm_protected(VARIANT_FALSE);
        parameter->Putm_locked(VARIANT_FALSE);
        TraceMessage(7, nullptr, 0, "CModulList::DTMWriteDateiName \r\n");
        return WriteRecord(instanceId, parameter);
    });
}

// ---- empty slots --------------------------------------------------------------------------------

HRESULT CModulList::DTMWriteEmptySlots(BSTR instanceId) {
    ListStoreFirstFailure result;
    // The lowest slot not dealt with yet. With modules in slots 0, 2 and 5 the walk writes 1, then
    // 3 and 4, and the loop after it writes 6 up to kMaxSlot. The list must be in ascending slot
    // order: with 5 ahead of 2, slot would fall back to 3 and the occupied slot 5 would be written
    // as empty.
    int slot = 0;
    for (POSITION pos = GetHeadPosition(); pos != nullptr;) {
        const int used = GetNext(pos)->GetSlot();
        for (; slot < used; ++slot) result.Note(DTMWriteEmptySlot(instanceId, slot));
        slot = used + 1;
    }
    // For an empty list this loop does all the work, from slot 0 through kMaxSlot inclusive.
    for (; slot <= CModul::kMaxSlot; ++slot) result.Note(DTMWriteEmptySlot(instanceId, slot));
    return result.Result();
}

// Writes the five records that describe one slot as unoccupied. A slot outside the valid range is
// refused before anything is written.
HRESULT CModulList::DTMWriteEmptySlot(BSTR instanceId, int slot) {
    if (!CModul::IsValidSlot(slot)) return E_INVALIDARG;
    CString prefix;
    // The two-digit prefix starts each record name, so slot 3 gives "M03" here but plain "3" in
    // slotText.
    prefix.Format("M%02d", slot);
    CString slotText;
    slotText.Format("%d", slot);
    // The type of each value is part of what is stored: the slot goes out as a LONG, the module
    // reference as a SHORT and the id as text.
    const struct {
        UINT name;
        LONG objectType;
        _variant_t value;
    } entries[] = {
        {ids::kFdtModuleId, FDT_MODULE_ID, _variant_t(slotText.GetString())},
        {ids::kFdtCfgData, FDT_MODULE_CFG_DATA, _variant_t()},
        {ids::kFdtModuleType, FDT_MODULE_TYPE_NAME, _variant_t(LoadFileText(ids::kEmptySlot).GetString())},
        {ids::kFdtSlot, FDT_MODULE_SLOT, _variant_t(LONG(slot))},
        {ids::kFdtModuleRef, FDT_MODULE_REF, _variant_t(SHORT(0))},
    };
    return Guarded([&]() -> HRESULT {
        // One object serves all five records. Each round must therefore set name, value and object
        // type, or the previous record's would be written again.
        IFdtParameterPtr parameter = NewParameter();
        HRESULT hr = S_OK;
        for (const auto& entry : entries) {
            parameter->Putm_name(_bstr_t((prefix + LoadFileText(entry.name)).GetString()));
            // The configuration entry is empty in the table and built here as a one-byte array
            // holding 0, because ByteArrayValue can throw and has to run inside Guarded.
            parameter->Putm_value(entry.name == ids::kFdtCfgData ? ByteArrayValue(0) : entry.value);
            parameter->Putm_objectType(entry.objectType);
            hr = WriteRecord(instanceId, parameter);
            // Stops at the first failure; the records already written for this slot stay in the
            // store.
            if (FAILED(hr)) return hr;
        }
        return hr;
    });
}

// ---- forwarders to the comm unit --------------------------------------------------------------

HRESULT CModulList::DTMWriteTClass() {
    // A station without a comm unit answers E_FAIL, here and in the two forwarders below.
    CModul* unit = GetCommUnit();
    return unit != nullptr ? unit->DTMWriteTClass() : E_FAIL;
}

HRESULT CModulList::DTMWritePowerSupplyType() {
    CModul* unit = GetCommUnit();
    return unit != nullptr ? unit->DTMWritePowerSupply() : E_FAIL;
}

// The value passes through unchanged. DTMWriteDefaultParameter does not come this way, as it
// already holds the unit it created.
HRESULT CModulList::DTMWriteAppModes(int value) {
    CModul* unit = GetCommUnit();
    return unit != nullptr ? unit->DTMWriteAppModes(value) : E_FAIL;
}
