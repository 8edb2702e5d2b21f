// CModulList: the station rebuilt from the frame's instance-data store (which module sits where,
// the firmware mode flags, each module's own parameters), and the language-dependent data of
// the store (its language code and the type texts of the 48 slots).
#include <vector>

#include "model/AppState.h"
#include "model/Modul0.h"
#include "model/ModulList.h"
#include "model/ModulListStringIds.h"
#include "model/ModulStoreAccess.h"
#include "model/ModulStringIds.h"
#include "platform/base/Trace.h"

using model::store::SafeArrayHolder;

namespace {

// Mask tested against the stored modes value: 0x100 or 0x1FF turns firmware-5 mode on, 0xFF leaves
// it off.
constexpr int kRebuildAppModeFw5 = 0x100;
constexpr int kLanguageGerman = 7;

// Both codes count as "no such value in the store", which callers treat as an empty slot or a
// first write, not as a failure.
bool RebuildIsMissing(HRESULT hr) { return hr == FDT_E_INVALID_NAME || hr == E_INVALIDARG; }

// Pads to two digits: slot 7 gives "M07", slot 48 gives "M48".
CString SlotPrefix(int slot) {
    CString prefix;
    prefix.Format("M%02d", slot);
    return prefix;
}

// The comm units whose type code itself says firmware 6, and those whose stored "App.-Modes"
// says whether the firmware-5 features are used.
bool IsFw6CommUnitCode(int code) { return code == 8105 || code == 8205; }
// A code in neither list, such as 8106, leaves both mode flags as they were.
bool IsOlderCommUnitCode(int code) {
    return code == 1 || code == 2 || (code >= 8101 && code <= 8104) || (code >= 8201 && code <= 8204);
}

}  // namespace

// Looks up a device code per position, creates the module and lets it read its own parameters.
// With `strict` set, a failed module read ends the rebuild; otherwise it is tolerated except for
// certain comm unit errors. An early error return skips the closing steps after the loop, and
// modules created up to then are not taken back here.
HRESULT CModulList::DTMReadAllParameters(BSTR instanceId, int strict) {
    IFdtContext* context = model::g_appState.Get().GetFdtContext();
    CModul* commUnit = nullptr;
    // The order matters: -1 is the comm unit, 0 its redundant partner, which is copied from it,
    // and 1 upwards the slots. The mode flags are thus settled before the slot modules are read.
    for (int i = -1; i <= CModul::kMaxSlot; ++i) {
        const CString prefix = i == -1 ? CString("B01") : i == 0 ? CString("B02")
                                                                 : SlotPrefix(i);
        _variant_t device;
        HRESULT hr = S_OK;
        try {
            hr = model::store::ReadStoreValue(instanceId, prefix + model::ids::LoadText(model::ids::kDevice), device);
        } catch (const _com_error& e) {
            return e.Error();
        } catch (...) {
            return E_FAIL;
        }
        if (RebuildIsMissing(hr)) continue;
        if (FAILED(hr)) return hr;
        // A value of another type, or a code of 0, is passed over like an empty slot.
        if (device.vt != VT_I2 || device.iVal == 0) continue;
        const int code = device.iVal;

        POSITION pos = nullptr;
        CModul* modul = nullptr;
        if (i == 0) {
            // The partner is a copy of the comm unit, so without one it is skipped; its own stored
            // code only shows up in the trace.
            if (commUnit == nullptr) continue;
            modul = AddModulCopy(commUnit, pos, commUnit->IsZun());
        } else {
            modul = CreateModul(code, pos, FALSE);
        }
        if (modul == nullptr) continue;

        if (i == -1) {
            commUnit = modul;
            if (IsFw6CommUnitCode(code)) {
                SetAppModeBit9(TRUE);
                SetFw5Mode(TRUE);
            } else if (IsOlderCommUnitCode(code)) {
                SetAppModeBit9(FALSE);
                // The value read arrives in the module's parameter object and is fetched from
                // there below.
                const HRESULT hrModes = modul->DTMRead(instanceId, context, model::ids::kKeyAppModes);
                if (SUCCEEDED(hrModes)) {
                    const _variant_t modes(modul->GetParameterObject()->Getm_value());
                    if (modes.vt == VT_I4) {
                        SetFw5Mode((modes.lVal & kRebuildAppModeFw5) != 0);
                    } else {
                        // A modes value of the wrong type counts as "no modes": the flag goes off
                        // and 0 is written, even when `strict` is set.
                        SetFw5Mode(FALSE);
                        DTMWriteAppModes(0);
                        TraceMessage(5, nullptr, 0,
                                     "DTMRead(InstanceID, clsFdtX, IDS_INI_ENABLE_MODE) Falscher DatenTyp %X\r\n",
                                     unsigned(modes.vt));
                    }
                } else if (RebuildIsMissing(hrModes)) {
                    // A missing modes value is created as 0 only in the tolerant case; a strict
                    // read does not write it.
                    if (!strict) DTMWriteAppModes(0);
                } else if (strict) {
                    return hrModes;
                }
            }
        }
        if (i == 0) {
            modul->SetIsRedundant(TRUE);
        } else if (i > 0) {
            modul->SetSlot(i);
        }
        const HRESULT hrRead = modul->DTMReadModulFromDatabase(instanceId, context, prefix, strict);
        // For a comm unit, even a tolerant read stops on errors other than E_NOTIMPL and
        // E_INVALIDARG.
        if (FAILED(hrRead) &&
            (strict || (IsCommUnit(modul) && hrRead != E_NOTIMPL && hrRead != E_INVALIDARG))) {
            TraceMessage(5, nullptr, 0, "CModulList::DTMReadAllParameters: hr = %X\r\n", unsigned(hrRead));
            TraceMessage(5, nullptr, 0, "\t Slot = %d, Typ = %d \r\n", i, code);
            return hrRead;
        }
        modul->ClearModified();
        if (IsCommUnit(modul) && modul->GetDataLocked() != 0) AddDataLocked(1);
    }
    // The result is dropped, so a failed language update does not fail the rebuild.
    DTMWriteLanguage(instanceId);
    // Must follow the loop, since it looks at the whole list: one such module forces firmware-5
    // mode on, whatever the stored flag said.
    if (HasBinMultiChannelModul() && !IsFw5Mode()) SetFw5Mode(TRUE);
    SortBySlot();
    // -1 takes the supply type from the list head, so the list is sorted first.
    SetPowerLimits(-1);
    if (!IsEmpty()) ClearUnsaved();
    return S_OK;
}

// Writes only when the stored language differs from the program's: stored 7 and running 9 rewrites
// the code and then the type texts; equal values write nothing.
HRESULT CModulList::DTMWriteLanguage(BSTR instanceId) {
    if (IsEmpty()) return S_OK;
    const int language = model::g_appState.Get().GetProgramLanguage();
    _variant_t stored;
    HRESULT hr = S_OK;
    try {
        hr = model::store::ReadStoreValue(instanceId, model::ids::LoadText(model::ids::kFdtLanguage), stored);
    } catch (const _com_error& e) {
        return e.Error();
    } catch (...) {
        return E_FAIL;
    }
    if (SUCCEEDED(hr)) {
        _variant_t number;
        // A stored value that cannot be converted to an integer counts as a different language.
        if (FAILED(VariantChangeType(&number, &stored, 0, VT_I4)) || number.lVal != language) {
            const HRESULT hrCoupler = DTMWriteLanguageToCoupler(instanceId, language, 0);
            TraceMessage(7, nullptr, 0, "CModulList::DTMWriteLanguage: hr = %X\r\n", unsigned(hrCoupler));
            hr = DTMUpdateDateLanguageDependentData(instanceId);
            TraceMessage(5, nullptr, 0, "CModulList::DTMUpdateDateLanguageDependentData: hr = %X\r\n", unsigned(hr));
        }
        return hr;
    }
    if (RebuildIsMissing(hr)) {
        DTMWriteLanguageToCoupler(instanceId, language, 1);
        // With no language stored yet, the type texts are rewritten only for a language other than
        // German.
        if (language != kLanguageGerman) DTMUpdateDateLanguageDependentData(instanceId);
    }
    return hr;
}

// The head module does the writing, hence the failure on an empty list. `create` is 1 when the
// store had no language value, 0 when one is replaced.
HRESULT CModulList::DTMWriteLanguageToCoupler(BSTR instanceId, int language, int create) {
    if (IsEmpty()) return E_FAIL;
    const HRESULT hr = GetHead()->DTMWriteLanguage(instanceId, language, create);
    TraceMessage(7, nullptr, 0, "CModul::DTMWriteLanguage: hr = %X\r\n", unsigned(hr));
    return hr;
}

// Collects one name and one text for each of the 48 slots in two parallel arrays and hands them to
// the store in a single call. A station with no module behind its comm units writes nothing and
// succeeds.
HRESULT CModulList::DTMUpdateDateLanguageDependentData(BSTR instanceId) {
    TraceMessage(7, nullptr, 0, "CModulList::DTMUpdateDateLanguageDependentData: START\r\n");
    TraceMessage(7, nullptr, 0, "CModulList::DTMUpdateDateLanguageDependentData: START TRY\r\n");
    POSITION pos = GetHeadPosition();
    if (pos != nullptr) GetNextSkipRedundant(pos);
    if (pos == nullptr) return S_OK;
    TraceMessage(5, nullptr, 0, "CModulList::DTMUpdateDateLanguageDependentData: Anzahl=%u\r\n", unsigned(GetCount() + 1));

    HRESULT hr = S_OK;
    try {
        SafeArrayHolder names(SafeArrayCreateVector(VT_BSTR, 0, CModul::kMaxSlot));
        SafeArrayHolder values(SafeArrayCreateVector(VT_VARIANT, 0, CModul::kMaxSlot));
        // Throws a _com_error, which the handler below turns into the returned code.
        if (names.Get() == nullptr || values.Get() == nullptr) _com_issue_error(E_OUTOFMEMORY);
        const CString typeName = model::ids::LoadText(model::ids::kFdtModuleType);
        const CString emptySlot = model::ids::LoadText(model::ids::kEmptySlot);
        int slot = 1;
        // Fills the element of the current slot (slot 1 is element 0) in both arrays and moves on,
        // so names and values stay paired.
        auto put = [&](const CString& name, const CString& text) {
            LONG element = slot - 1;
            _bstr_t bstrName(name.GetString());
            // SafeArrayPutElement stores its own copy, so the local string and variant may go out
            // of scope.
            plat::com::Check(SafeArrayPutElement(names.Get(), &element, static_cast<BSTR>(bstrName)));
            _variant_t value(text.GetString());
            plat::com::Check(SafeArrayPutElement(values.Get(), &element, &value));
            TraceMessage(5, nullptr, 0, "CModulList::DTMUpdateDateLanguageDependentData: Name = %s\r\n", name.GetString());
            ++slot;
        };
        // Modules in slots 3 and 5 give: 1 and 2 empty, 3 module, 4 empty, 5 module, then 6 to 48
        // empty.
        while (pos != nullptr && slot <= CModul::kMaxSlot) {
            CModul* modul = GetNext(pos);
            const int moduleSlot = modul->GetSlot();
            // Skips a slot already filled or beyond the array, so a duplicate cannot shift later
            // entries.
            if (moduleSlot < slot || moduleSlot > CModul::kMaxSlot) continue;
            while (slot < moduleSlot) put(SlotPrefix(slot) + typeName, emptySlot);
            put(modul->GetParameterPrefix() + typeName, modul->GetModuleTypeText());
            TraceMessage(5, nullptr, 0, "CModulList::DTMUpdateDateLanguageDependentData: ->Elemente Zählen  Anzahl = %X\r\n",
                         unsigned(slot - 1));
        }
        while (slot <= CModul::kMaxSlot) put(SlotPrefix(slot) + typeName, emptySlot);

        IFdtContext* context = model::g_appState.Get().GetFdtContext();
        IFbInstanceDataPtr store = model::store::StoreOf(context);
        // The raw_ form reports failure through its result instead of throwing.
        hr = store->raw_WriteList(context, instanceId, names.Address(), values.Address());
        TraceMessage(5, nullptr, 0, "CModulList::DTMUpdateDateLanguageDependentData: ->raw_WriteList  hr = %X\r\n",
                     unsigned(hr));
    } catch (const _com_error& e) {
        hr = e.Error();
    } catch (...) {
        hr = E_FAIL;
    }
    TraceMessage(7, nullptr, 0, "CModulList::DTMUpdateDateLanguageDependentData: ENDr\n");
    return hr;
}
