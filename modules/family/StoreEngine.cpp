// The non-template helpers of the store engine (see StoreEngine.h).
#include "modules/family/StoreEngine.h"

namespace modules {

// Converts between the engine's C++ lists and the arrays and texts the instance-data store works
// with, and sorts the store's refusals. The two list builders throw on failure, so callers run
// them inside Guarded or a try block, and the caller owns the returned array. ValuesOf does not
// throw on a wrong array but answers an empty list.
std::span<const LabelSpec> CableLabels() {
    // Static, because the returned span only points at the rows.
    static const LabelSpec labels[] = {
        {63345, &CModul::GetCableFrom},
        {63346, &CModul::GetCableDescription},
        {63347, &CModul::GetWireNo},
        {63348, &CModul::GetCableName},
    };
    return labels;
}

bool IsMissingName(HRESULT hr) { return hr == FDT_E_INVALID_NAME || hr == E_INVALIDARG; }

bool IsNotHeld(HRESULT hr) { return IsMissingName(hr) || hr == FDT_E_DATA_NO_PARAMETER || hr == FDT_E_DATA_NO_GROUP; }

// On false, out is left untouched, so a caller can keep its old text.
bool TextOf(const VARIANT& value, CString& out) {
    if (value.vt != VT_BSTR) return false;
    out = CString(plat::com::Utf8FromBstr(value.bstrVal));
    return true;
}

SAFEARRAY* NewNameList(const std::vector<CString>& names) {
    // The holder frees a half-filled array if a Check below throws; Release then hands a complete
    // one to the caller.
    model::store::SafeArrayHolder list(SafeArrayCreateVector(VT_BSTR, 0, ULONG(names.size())));
    if (list.Get() == nullptr) _com_issue_error(E_OUTOFMEMORY);
    for (size_t i = 0; i < names.size(); ++i) {
        LONG element = LONG(i);
        const _bstr_t name(names[i].GetString());
        plat::com::Check(SafeArrayPutElement(list.Get(), &element, name.GetBSTR()));
    }
    return list.Release();
}

SAFEARRAY* NewValueList(const std::vector<_variant_t>& values) {
    model::store::SafeArrayHolder list(SafeArrayCreateVector(VT_VARIANT, 0, ULONG(values.size())));
    if (list.Get() == nullptr) _com_issue_error(E_OUTOFMEMORY);
    for (size_t i = 0; i < values.size(); ++i) {
        LONG element = LONG(i);
        _variant_t value = values[i];
        plat::com::Check(SafeArrayPutElement(list.Get(), &element, static_cast<VARIANT*>(&value)));
    }
    return list.Release();
}

std::vector<_variant_t> ValuesOf(SAFEARRAY* values) {
    std::vector<_variant_t> out;
    VARTYPE vt = VT_EMPTY;
    LONG lower = 0;
    LONG upper = -1;
    if (values == nullptr || SafeArrayGetDim(values) != 1 || FAILED(SafeArrayGetVartype(values, &vt)) ||
        vt != VT_VARIANT || FAILED(SafeArrayGetLBound(values, 1, &lower)) ||
        FAILED(SafeArrayGetUBound(values, 1, &upper)))
        return out;
    // Both bounds are inclusive: 0 and 4 give five elements, 0 and -1 none.
    for (LONG element = lower; element <= upper; ++element) {
        _variant_t value;
        SafeArrayGetElement(values, &element, static_cast<VARIANT*>(&value));
        // Every element is pushed, since callers pair values with names by position.
        out.push_back(value);
    }
    return out;
}

HRESULT DefineGroup(IFdtContext* context, BSTR instanceId, const CString& name, BYTE groupId,
                    const std::vector<CString>& members, bool* raised) {
    bool answered = false;
    const HRESULT hr = model::store::Guarded([&]() -> HRESULT {
        IFbInstanceDataPtr instanceData = model::store::StoreOf(context);
        model::store::SafeArrayHolder list(NewNameList(members));
        // The raw_ call returns a refusal as a code instead of throwing, so answered is still set;
        // a throw from StoreOf or NewNameList skips it.
        const HRESULT defined =
            instanceData->raw_DefineGroup(context, instanceId, _bstr_t(name.GetString()), groupId, list.Address());
        answered = true;
        return defined;
    });
    if (raised != nullptr) *raised = !answered;
    return hr;
}

}  // namespace modules
