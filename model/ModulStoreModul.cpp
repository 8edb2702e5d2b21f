// CModul and the frame's instance-data store: the common parameters every module keeps there
// ("TagNo", "Device", "Slot", "Active", "Remark", "Runswap Param"), the base store operations of
// the module, and the single-parameter writers of the module list.
#include <array>
#include <span>
#include <string>

#include "model/AppState.h"
#include "model/Modul.h"
#include "model/ModulStoreAccess.h"
#include "model/ModulStringIds.h"
#include "platform/base/Trace.h"

using model::store::Guarded;
using model::store::SafeArrayHolder;

namespace {

namespace ids = model::ids;

// The store's active flag when it is 0 or 1 (the one bit section 0 has for it); any other value
// leaves the flag and is traced.
void TakeActiveFromStore(CModul& modul, long active) {
    if (active != 0 && active != 1) {
        TraceMessage(5, nullptr, 0, "CModul: Slot = %u, active flag %ld from the store refused, %d kept\r\n",
                     unsigned(modul.GetSlot()), active, int(modul.IsActive()));
        return;
    }
    modul.SetActive(BOOL(active));
}

// The common parameters in the order they are written; the list read leaves "Device" out.
constexpr std::array<UINT, 6> kCommonWriteOrder = {ids::kKeyTagNo, ids::kKeyDevice, ids::kKeySlot,
                                                   ids::kKeyActive, ids::kKeyRemark, ids::kKeyRunswapParam};
constexpr std::array<UINT, 5> kCommonReadOrder = {ids::kKeyTagNo, ids::kKeySlot, ids::kKeyActive,
                                                  ids::kKeyRemark, ids::kKeyRunswapParam};
// The common parameters deleted when a slot is emptied, in this order.
constexpr std::array<UINT, 5> kCommonDeleteOrder = {ids::kKeyTagNo, ids::kKeyRemark, ids::kKeyActive,
                                                    ids::kKeyDevice, ids::kKeyRunswapParam};

CString StoreText(UINT id) {
    CString text;
    text.LoadString(id);
    return text;
}

_variant_t TextValue(const CString& text) { return _variant_t(text.GetString()); }

// The store value of one common parameter of the module, with its VARIANT type.
_variant_t CommonValue(const CModul& modul, UINT id) {
    switch (id) {
        case ids::kKeyTagNo: return TextValue(modul.GetTagNo());
        case ids::kKeyDevice: return _variant_t(SHORT(plat::ToInt(modul.GetDevice())));
        case ids::kKeySlot: return _variant_t(LONG(modul.GetSlot()));
        case ids::kKeyActive: return _variant_t(LONG(modul.IsActive()));
        case ids::kKeyRemark: return TextValue(modul.GetRemark());
        default: return _variant_t(LONG(modul.GetRunswapStatus()));  // "Runswap Param"
    }
}

// A VARIANT array of `count` elements, or a BSTR array; throws _com_error when out of memory.
SAFEARRAY* NewVector(VARTYPE vt, ULONG count) {
    SAFEARRAY* psa = SafeArrayCreateVector(vt, 0, count);
    if (psa == nullptr) _com_issue_error(E_OUTOFMEMORY);
    return psa;
}

void PutElement(SAFEARRAY* psa, LONG index, void* value) { plat::com::Check(SafeArrayPutElement(psa, &index, value)); }

// The names prefix + text of the ids, as a new BSTR array.
SAFEARRAY* NewNameArray(const CString& prefix, std::span<const UINT> idList) {
    SafeArrayHolder names(NewVector(VT_BSTR, ULONG(idList.size())));
    for (size_t i = 0; i < idList.size(); ++i) {
        const _bstr_t name((prefix + StoreText(idList[i])).GetString());
        PutElement(names.Get(), LONG(i), name.GetBSTR());
    }
    return names.Release();
}

// An integer or a text of a stored value; false when the value is empty or does not convert.
bool AsLong(const VARIANT& value, long& out) {
    if (value.vt == VT_EMPTY || value.vt == VT_NULL) return false;
    _variant_t converted;
    if (FAILED(VariantChangeType(&converted, &value, 0, VT_I4))) return false;
    out = converted.lVal;
    return true;
}

bool AsText(const VARIANT& value, CString& out) {
    if (value.vt == VT_EMPTY || value.vt == VT_NULL) return false;
    _variant_t converted;
    if (FAILED(VariantChangeType(&converted, &value, 0, VT_BSTR))) return false;
    out = CString(plat::com::Utf8FromBstr(converted.bstrVal));
    return true;
}

}  // namespace

// ---- writing the common parameters ---------------------------------------------------------

HRESULT CModul::DTMWriteModul(BSTR instanceId, IFdtContext* pContext) {
    return DTMWriteModulInDatabase(nullptr, instanceId, pContext, 0, 0);
}

HRESULT CModul::DTMWriteModulInDatabase(CObject*, BSTR instanceId, IFdtContext* pContext, int listMode,
                                        int withoutRunswap) {
    const CString prefix = GetParameterPrefix();
    if (listMode) {
        try {
            const size_t count = withoutRunswap ? 5 : 6;
            SafeArrayHolder names(NewNameArray(prefix, std::span(kCommonWriteOrder).first(count)));
            SafeArrayHolder values(NewVector(VT_VARIANT, ULONG(count)));
            for (size_t i = 0; i < count; ++i) {
                _variant_t value = CommonValue(*this, kCommonWriteOrder[i]);
                PutElement(values.Get(), LONG(i), &value);
            }
            return DTMWriteList(instanceId, pContext, names.Address(), values.Address());
        } catch (...) {
            // The store refused the list: the values go one by one.
        }
    }
    return WriteCommonSingly(instanceId, pContext, prefix, listMode, withoutRunswap == 0);
}

// "TagNo" first with m_private 0, the other five with m_private 1 ("Runswap Param" left out after
// a whole-station upload, as in the list). The first refused write ends the sequence and is the
// answer; in a write-back all of them are tried and the first refusal answered.
HRESULT CModul::WriteCommonSingly(BSTR instanceId, IFdtContext* pContext, const CString& prefix, int valueOnly,
                                  bool withRunswap) {
    return Guarded([&]() -> HRESULT {
        m_pParameter->Putm_objectType(kModulObjectType);
        m_pParameter->Putm_private(VARIANT_FALSE);
        HRESULT hr = S_OK;
        HRESULT firstFailure = S_OK;
        for (UINT id : kCommonWriteOrder) {
            if (id == ids::kKeyRunswapParam && !withRunswap) continue;
            if (id != ids::kKeyTagNo) m_pParameter->Putm_private(VARIANT_TRUE);
            DescribeParameter(prefix + StoreText(id), CommonValue(*this, id));
            hr = DTMWrite(instanceId, pContext, valueOnly);
            if (FAILED(hr)) {
                if (!m_bWritingBack) return hr;
                if (SUCCEEDED(firstFailure)) firstFailure = hr;
            }
        }
        return FAILED(firstFailure) ? firstFailure : hr;
    });
}

HRESULT CModul::DTMWriteRunswapParamInDatabase(BSTR instanceId, IFdtContext* pContext, int mode) {
    return Guarded([&]() -> HRESULT {
        m_pParameter->Putm_objectType(kModulObjectType);
        m_pParameter->Putm_private(VARIANT_TRUE);
        DescribeParameter(GetParameterPrefix() + StoreText(ids::kKeyRunswapParam), _variant_t(LONG(GetRunswapStatus())));
        return DTMWrite(instanceId, pContext, mode != 1);
    });
}

// ---- reading the common parameters ---------------------------------------------------------

HRESULT CModul::DTMReadModulFromDatabase(BSTR instanceId, IFdtContext* pContext, CString prefix, int strict) {
    const HRESULT hrSlot = ReadParameterRecord(instanceId, pContext, prefix + StoreText(ids::kKeySlot), 0);
    if (FAILED(hrSlot) && strict) return hrSlot;

    bool listRead = false;
    try {
        SafeArrayHolder names(NewNameArray(prefix, kCommonReadOrder));
        SafeArrayHolder values;
        DTMReadList(instanceId, pContext, names.Address(), values.Address());
        TakeCommonValues(values.Get());
        listRead = true;
    } catch (...) {
        // The store refused the list: the values come one by one.
    }
    if (!listRead) {
        const HRESULT hr = ReadCommonSingly(instanceId, pContext, prefix, strict);
        if (FAILED(hr)) return hr;
    }
    if (m_wSlot >= 1 && m_wSlot <= kMaxSlot) m_rect = CalcSlotRect(m_wSlot, 0);
    return S_OK;
}

// The answer of the list read, element i for name i of kCommonReadOrder. A value of another type
// than the parameter's is passed over. "Slot" is taken as VT_I4 or VT_I2: the empty-slot writer
// of the station stores it as VT_I2.
void CModul::TakeCommonValues(SAFEARRAY* values) {
    VARTYPE vt = VT_EMPTY;
    LONG lower = 0;
    LONG upper = -1;
    if (values == nullptr || SafeArrayGetDim(values) != 1 || FAILED(SafeArrayGetVartype(values, &vt)) ||
        vt != VT_VARIANT || FAILED(SafeArrayGetLBound(values, 1, &lower)) ||
        FAILED(SafeArrayGetUBound(values, 1, &upper))) {
        _com_issue_error(E_INVALIDARG);
    }
    for (LONG element = lower; element <= upper; ++element) {
        _variant_t value;
        if (FAILED(SafeArrayGetElement(values, &element, static_cast<VARIANT*>(&value)))) continue;
        switch (element - lower) {
            case 0:
                if (value.vt == VT_BSTR) SetTagNo(CString(plat::com::Utf8FromBstr(value.bstrVal)));
                break;
            case 1:
                if (value.vt == VT_I4) SetSlotFrom(value.lVal, "store");
                if (value.vt == VT_I2) SetSlotFrom(value.iVal, "store");
                break;
            case 2:
                if (value.vt == VT_I4) TakeActiveFromStore(*this, value.lVal);
                break;
            case 3:
                if (value.vt == VT_BSTR) SetRemark(CString(plat::com::Utf8FromBstr(value.bstrVal)));
                break;
            case 4:
                if (value.vt == VT_I4) SetRunswapStatusFrom(value.lVal, "store");
                break;
            default: break;
        }
    }
}

HRESULT CModul::ReadCommonSingly(BSTR instanceId, IFdtContext* pContext, const CString& prefix, int strict) {
    for (UINT id : kCommonReadOrder) {
        const HRESULT hr = ReadParameterRecord(instanceId, pContext, prefix + StoreText(id), 0);
        if (FAILED(hr)) {
            if (id == ids::kKeyRunswapParam && (hr == E_INVALIDARG || hr == FDT_E_INVALID_NAME)) {
                // Not in the store yet: created with the module's marks, bit 0 of both cleared,
                // by the family's own writer (a family may store more with it).
                SetRunswapDeleteBit(0, 0);
                SetRunswapInsertBit(0, 0);
                const HRESULT hrCreate = DTMWriteRunswapParamInDatabase(instanceId, pContext, 1);
                if (FAILED(hrCreate) && strict) return hrCreate;
                continue;
            }
            if (strict) return hr;
            continue;
        }
        _variant_t value;
        const HRESULT hrValue = Guarded([&] {
            value = m_pParameter->Getm_value();
            return S_OK;
        });
        if (FAILED(hrValue)) {
            if (strict) return hrValue;
            continue;
        }
        long number = 0;
        CString text;
        switch (id) {
            case ids::kKeyTagNo:
                if (AsText(value, text)) SetTagNo(text);
                break;
            case ids::kKeySlot:
                if (AsLong(value, number)) SetSlotFrom(number, "store");
                break;
            case ids::kKeyActive:
                if (AsLong(value, number)) TakeActiveFromStore(*this, number);
                break;
            case ids::kKeyRemark:
                if (AsText(value, text)) SetRemark(text);
                break;
            default:  // "Runswap Param"
                if (AsLong(value, number)) SetRunswapStatusFrom(number, "store");
                break;
        }
    }
    return S_OK;
}

// ---- emptying the slot ---------------------------------------------------------------------

HRESULT CModul::DTMDeleteModulFromDatabase(BSTR instanceId, IFdtContext* pContext, int mode) {
    const CString prefix = GetParameterPrefix();
    if (!(model::g_appState.Get().IsRunswapEnabled() && mode == 1)) {
        // A parameter that is not there is no failure here; any other refusal (a protected or
        // locked name, a store failure) stops the emptying so it is reported, not half done.
        for (UINT id : kCommonDeleteOrder) {
            const HRESULT hr = DTMDelete(pContext, instanceId, id, 1);
            if (FAILED(hr) && hr != FDT_E_INVALID_NAME && hr != FDT_E_DATA_NO_PARAMETER && hr != E_INVALIDARG)
                return hr;
        }
    }
    return Guarded([&]() -> HRESULT {
        SafeArrayHolder cfg(NewVector(VT_UI1, 1));
        LONG element = 0;
        BYTE zero = 0;
        plat::com::Check(SafeArrayPutElement(cfg.Get(), &element, &zero));
        _variant_t cfgValue;
        cfgValue.vt = VT_ARRAY | VT_UI1;
        cfgValue.parray = cfg.Release();  // the VARIANT owns it now

        m_pParameter->Putm_objectType(FDT_MODULE_CFG_DATA);
        m_pParameter->Putm_private(VARIANT_FALSE);
        DescribeParameter(prefix + StoreText(ids::kFdtCfgData), cfgValue);
        const HRESULT hrCfg = DTMWrite(instanceId, pContext, 1);
        if (FAILED(hrCfg)) return hrCfg;

        m_pParameter->Putm_objectType(FDT_MODULE_TYPE_NAME);
        DescribeParameter(prefix + StoreText(ids::kFdtModuleType), TextValue(StoreText(ids::kEmptySlot)));
        return DTMWrite(instanceId, pContext, 1);
    });
}

HRESULT CModul::DTMDeleteModulOrWriteBack(BSTR instanceId, IFdtContext* pContext) {
    const HRESULT hr = DTMDeleteModulFromDatabase(instanceId, pContext, 0);
    if (SUCCEEDED(hr)) return hr;
    // The parameters deleted before the refusal are gone while the module stays in the station:
    // its own full write puts them back (the ones the store kept are written unchanged).
    TraceMessage(5, nullptr, 0, "CModul::DTMDeleteModulOrWriteBack: Slot = %u, delete hr = %X, writing the module back\r\n",
                 unsigned(GetSlot()), unsigned(hr));
    struct WritingBack {
        bool& flag;
        explicit WritingBack(bool& f) : flag(f) { flag = true; }
        ~WritingBack() { flag = false; }
    } writingBack(m_bWritingBack);
    const HRESULT hrBack = DTMWriteModulInDatabase(nullptr, instanceId, pContext, 0, 0);
    if (FAILED(hrBack)) {
        TraceMessage(5, nullptr, 0, "!!CModul::DTMDeleteModulOrWriteBack: Slot = %u, write-back hr = %X\r\n",
                     unsigned(GetSlot()), unsigned(hrBack));
    }
    return hr;
}

// ---- single-parameter writers --------------------------------------------------------------

HRESULT CModul::WriteAppParameter(BSTR instanceId, const CString& name, const VARIANT& value, int valueOnly) {
    return Guarded([&]() -> HRESULT {
        DescribeParameter(name, value);
        return DTMWrite(instanceId, model::g_appState.Get().GetFdtContext(), valueOnly);
    });
}

HRESULT CModul::DTMWriteTClass() {
    const _bstr_t id(model::g_appState.Get().GetInstanceID().GetString());
    return WriteAppParameter(id, BuildParameterName(ids::kKeyTClass), _variant_t(SHORT(GetTClass())), 1);
}

HRESULT CModul::DTMWriteCable() {
    const _bstr_t id(model::g_appState.Get().GetInstanceID().GetString());
    return WriteAppParameter(id, BuildParameterName(ids::kKeyCable), TextValue(GetCable()), 1);
}

HRESULT CModul::DTMWritePowerSupply() {
    const _bstr_t id(model::g_appState.Get().GetInstanceID().GetString());
    return WriteAppParameter(id, BuildParameterName(ids::kKeyPowerSupply), _variant_t(SHORT(GetPowerSupplyType())),
                             1);
}

HRESULT CModul::DTMWriteAppModes(int value) {
    const _bstr_t id(model::g_appState.Get().GetInstanceID().GetString());
    return Guarded([&]() -> HRESULT {
        m_pParameter->Putm_objectType(kModulObjectType);
        m_pParameter->Putm_private(VARIANT_TRUE);
        return WriteAppParameter(id, BuildParameterName(ids::kKeyAppModes), _variant_t(LONG(value)), 0);
    });
}

HRESULT CModul::DTMWriteLanguage(BSTR instanceId, int language, int) {
    return Guarded([&]() -> HRESULT {
        ResetParameterObject();
        m_pParameter->Putm_objectType(kModulObjectType);
        m_pParameter->Putm_private(VARIANT_TRUE);
        DescribeParameter(BuildParameterName(ids::kFdtLanguage, kStationWideName), _variant_t(LONG(language)));
        IFdtContext* context = model::g_appState.Get().GetFdtContext();
        IFbInstanceDataPtr store = model::store::StoreOf(context);
        const HRESULT hr = store->raw_WriteParameterInfo(context, instanceId, m_pParameter);
        TraceMessage(7, nullptr, 0, "CModul::DTMWriteLanguage: ->WriteParameterInfo  hr = %X\r\n", unsigned(hr));
        return hr;
    });
}

HRESULT CModul::DTMWriteRunswapDelta(BSTR instanceId, int value) {
    return Guarded([&]() -> HRESULT {
        ResetParameterObject();
        return WriteAppParameter(instanceId, BuildParameterName(ids::kFdtRunswapDelta, kStationWideName),
                                 _variant_t(SHORT(value == 1 ? -1 : 0)), 1);
    });
}
