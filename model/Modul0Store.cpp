// CModul0 in the frame's instance-data store: its parameters written as one list or one by one
// (with the station parameter group), read back, deleted; the Runswap group; the single
// parameters older instance data lack; the comm unit's cyclic I/O length.
#include <algorithm>
#include <vector>

#include "model/AppState.h"
#include "model/BkParameter.h"
#include "model/Modul0.h"
#include "model/Modul0Fields.h"
#include "model/ModulListStringIds.h"
#include "model/ModulStoreAccess.h"
#include "model/ModulStringIds.h"
#include "platform/base/Trace.h"
#include "model/StationFile.h"

using model::commUnit::Field;
using model::commUnit::GetNumber;
using model::commUnit::GetText;
using model::commUnit::InRange;
using model::commUnit::SetNumber;
using model::commUnit::SetText;
using model::store::Guarded;
using model::store::SafeArrayHolder;

namespace {

namespace ids = model::ids;

// String ids of the names.
constexpr UINT kPcBusAddress = 63243;
constexpr UINT kDeviceDescription = 63244;
constexpr UINT kComDataFormat = 63247;
constexpr UINT kProjectName = 63252;
constexpr UINT kPcParity = 63284;
constexpr UINT kPcBaud = 63285;
constexpr UINT kFbc1Parity = 63287;
constexpr UINT kFbc1Baud = 63288;
constexpr UINT kFbc1BusAddress = 63291;
constexpr UINT kBusTimeOut = 63295;
constexpr UINT kPbDpMode = 63297;
constexpr UINT kPbDpId = 63300;
constexpr UINT kBusTimeRed = 63317;
constexpr UINT kBus = 63352;
constexpr UINT kPbMode = 63353;
constexpr UINT kIndicationCount = 63377;
constexpr UINT kIndicationSize = 63378;
constexpr UINT kScreen = 63415;
constexpr UINT kMinTsdr = 63460;  // + baud index 0..9
constexpr UINT kMaxSap = 63497;
constexpr UINT kBackplaneType = 63540;
constexpr UINT kPowerCode = 63541;
constexpr UINT kDiagModulOffset = 63545;
constexpr UINT kAddModulDiag = 63546;
constexpr UINT kFwSpecFunctions = 63655;
constexpr UINT kMinFwRevision = 63656;
constexpr UINT kRunswapTimeoutOutput = 63700;
constexpr UINT kRunswapTimeoutParam = 63701;
constexpr UINT kDpDiag = 63720;

// Marks a parameter that is written but has no place in the read list, as the FBC1 bus address.
constexpr int kNone = -1;

// One comm-unit parameter: its name, value type, places in the write and the read list, and
// whether the redundant unit keeps it too.
struct StoreParam {
    // Also the search key of Param(), so an id may stand in the table only once.
    UINT id;
    Field field;
    // Written with exactly this type. On reading, a number of another type is passed over, so
    // changing it makes values already stored unreadable.
    VARTYPE vt;
    int write;
    // Differs from the write place for many parameters: the DP ident number is written at 7 and
    // read at 6.
    int read;
    bool b02;
};

// In write-list order; "FDT_BUS_MASTER_CONFIGURATION_PART" (read place 34) is read without the
// prefix and applied by the read of the DP slave parameter set.
const StoreParam kParams[] = {
    {ids::kKeyTagNo, Field::TagNo, VT_BSTR, 0, 0, true},
    {kPcBusAddress, Field::PcBusAddress, VT_UI1, 1, 1, true},
    {kFbc1BusAddress, Field::Fbc1BusAddress, VT_UI1, 2, kNone, true},
    {kPcBaud, Field::PcBaud, VT_I2, 3, 2, true},
    {kFbc1Baud, Field::Fbc1Baud, VT_I2, 4, 3, true},
    {kPcParity, Field::PcParity, VT_I2, 5, 4, true},
    {kFbc1Parity, Field::Fbc1Parity, VT_I2, 6, 5, true},
    {kPbDpId, Field::DpIdent, VT_I2, 7, 6, false},
    {ids::kKeyZunRemote, Field::ZunLine, VT_I2, 8, 11, false},
    {ids::kKeyIsRedundant, Field::IsRedundant, VT_I2, 9, 12, false},
    {ids::kKeyPowerSupply, Field::PowerSupplyType, VT_I2, 10, 13, false},
    {kScreen, Field::ScreenRows, VT_I4, 11, 14, false},
    {ids::kKeyTClass, Field::TClass, VT_I2, 12, 15, false},
    {ids::kKeyCable, Field::Cable, VT_BSTR, 13, 16, false},
    {kDeviceDescription, Field::DeviceDescription, VT_BSTR, 14, 17, false},
    {kBusTimeOut, Field::BusTimeOut, VT_I4, 15, 18, false},
    {kBusTimeRed, Field::BusTimeRed, VT_I4, 16, 19, false},
    {kBus, Field::Bus, VT_I2, 17, 20, false},
    {kPbMode, Field::PbMode, VT_I2, 18, 21, false},
    {kPbDpMode, Field::DpModeWord, VT_I2, 19, 22, false},
    {kComDataFormat, Field::ComDataFormat, VT_I4, 20, 23, false},
    {ids::kKeyRedundancy, Field::Redundancy, VT_I2, 21, 35, false},
    {kIndicationCount, Field::IndicationCount, VT_UI1, 22, 8, false},
    {kIndicationSize, Field::IndicationSize, VT_UI1, 23, 9, false},
    {kMaxSap, Field::MaxSap, VT_UI1, 24, 10, false},
    {kMinTsdr + 0, model::commUnit::MinTsdr(0), VT_UI1, 25, 24, false},
    {kMinTsdr + 1, model::commUnit::MinTsdr(1), VT_UI1, 26, 25, false},
    {kMinTsdr + 2, model::commUnit::MinTsdr(2), VT_UI1, 27, 26, false},
    {kMinTsdr + 3, model::commUnit::MinTsdr(3), VT_UI1, 28, 27, false},
    {kMinTsdr + 4, model::commUnit::MinTsdr(4), VT_UI1, 29, 28, false},
    {kMinTsdr + 5, model::commUnit::MinTsdr(5), VT_UI1, 30, 29, false},
    {kMinTsdr + 6, model::commUnit::MinTsdr(6), VT_UI1, 31, 30, false},
    {kMinTsdr + 7, model::commUnit::MinTsdr(7), VT_UI1, 32, 31, false},
    {kMinTsdr + 8, model::commUnit::MinTsdr(8), VT_UI1, 33, 32, false},
    {kMinTsdr + 9, model::commUnit::MinTsdr(9), VT_UI1, 34, 33, false},
    {kRunswapTimeoutOutput, Field::RunswapTimeoutOutput, VT_I4, 35, 36, false},
    {kRunswapTimeoutParam, Field::RunswapTimeoutParam, VT_I4, 36, 37, false},
    {kDpDiag, Field::DpDiag, VT_I2, 37, 38, false},
    {kBackplaneType, Field::BackplaneType, VT_I2, 38, 40, false},
    {kPowerCode, Field::PowerCode, VT_I2, 39, 39, false},
    {kDiagModulOffset, Field::DiagModulOffset, VT_I2, 40, 41, false},
    {kAddModulDiag, Field::AddModulDiag, VT_I2, 41, 42, false},
    {kFwSpecFunctions, Field::FwSpecFunctions, VT_I4, 42, 43, false},
    {kMinFwRevision, Field::MinFwRevision, VT_I2, 43, 44, false},
    {kProjectName, Field::ProjectName, VT_BSTR, 44, 7, false},
};
// No row of kParams has this read place, so the name is put in separately and the value is skipped
// when the list is taken.
constexpr int kBusMasterReadPlace = 34;
// Holds for both lists: 45 rows are written, and 44 rows with a read place plus the bus master
// part are read.
constexpr int kPrimaryListSize = 45;
// The first seven rows of kParams, so the rows shared with the redundant unit have to stay at the
// top.
constexpr int kRedundantWriteCount = 7;
// Read places 0 to 5: the seven written ones without the FBC1 bus address.
constexpr int kRedundantReadCount = 6;

// An id that isn't in the table yields the first row, the tag, and no error. Every id in the read
// and write tables below therefore needs a row in kParams.
const StoreParam& Param(UINT id) {
    for (const StoreParam& p : kParams) {
        if (p.id == id) return p;
    }
    return kParams[0];
}

// The store value of a parameter, with its VARIANT type.
_variant_t ValueOf(CModul0& unit, const StoreParam& p) {
    // Produces the type that Apply later compares with, so that a value written here is accepted
    // when it is read back.
    if (p.vt == VT_BSTR) return _variant_t(GetText(unit, p.field).GetString());
    const long n = GetNumber(unit, p.field);
    switch (p.vt) {
        case VT_UI1: return _variant_t(BYTE(n));
        case VT_I2: return _variant_t(SHORT(n));
        default: return _variant_t(LONG(n));
    }
}

// Takes a value read from the store when it has the parameter's type (a text when it converts
// to one) and a value the comm unit can have; false when it was passed over.
bool Apply(CModul0& unit, const StoreParam& p, const VARIANT& value) {
    // These two are written to the store but not taken from it. True is returned because ignoring
    // them is intended and no failure.
    if (p.field == Field::ZunLine || p.field == Field::ComDataFormat) return true;
    if (p.vt == VT_BSTR) {
        _variant_t text;
        // An empty value is turned away first, because VariantChangeType would make an empty text
        // of it and the present text would be overwritten.
        if (value.vt == VT_EMPTY || FAILED(VariantChangeType(&text, &value, 0, VT_BSTR))) return false;
        SetText(unit, p.field, CString(plat::com::Utf8FromBstr(text.bstrVal)));
        return true;
    }
    // Numbers are not converted: a VT_I4 value for a VT_I2 parameter is passed over even if it
    // would fit.
    if (value.vt != p.vt) return false;
    // Reads the union member that belongs to the type just compared; another member would give
    // bytes that were not set.
    const long n = p.vt == VT_UI1 ? long(value.bVal) : p.vt == VT_I2 ? long(value.iVal)
                                                                     : long(value.lVal);
    // The unit is passed along with the value, so the result can depend on members set earlier in
    // the same read.
    if (!InRange(unit, p.field, n)) {
        TraceMessage(5, nullptr, 0, "CModul0: store value %ld of %s out of range, passed over\r\n", n,
                     model::ids::LoadText(p.id).GetString());
        return false;
    }
    SetNumber(unit, p.field, n);
    return true;
}

// Two codes count as a name the store does not hold; the one-by-one read then creates some
// parameters.
bool IsMissing(HRESULT hr) { return hr == E_INVALIDARG || hr == FDT_E_INVALID_NAME; }
// Wider than IsMissing, for deleting: a parameter or group that isn't there needs no deleting.
bool IsNotHeld(HRESULT hr) {
    return IsMissing(hr) || hr == FDT_E_DATA_NO_PARAMETER || hr == FDT_E_DATA_NO_GROUP;
}

// The first failure of a sequence that goes on after failures.
struct FirstFailure {
    HRESULT hr = S_OK;
    // Hands back the result it was given, not the stored one, so a caller can react to the single
    // step. The results S_OK, E_FAIL, E_INVALIDARG leave E_FAIL in hr.
    HRESULT Note(HRESULT result) {
        if (FAILED(result) && SUCCEEDED(hr)) hr = result;
        return result;
    }
};

// The caller owns the array. Until Release the holder keeps it, so an exception in the loop
// doesn't leak it.
SAFEARRAY* NewBstrArray(const std::vector<CString>& texts) {
    SafeArrayHolder names(SafeArrayCreateVector(VT_BSTR, 0, ULONG(texts.size())));
    if (names.Get() == nullptr) _com_issue_error(E_OUTOFMEMORY);
    for (size_t i = 0; i < texts.size(); ++i) {
        LONG at = LONG(i);
        const _bstr_t name(texts[i].GetString());
        // SafeArrayPutElement stores its own copy of the string, so name can be freed at the end
        // of each pass.
        plat::com::Check(SafeArrayPutElement(names.Get(), &at, name.GetBSTR()));
    }
    return names.Release();
}

// How the one-by-one read treats a failure or a value of another type (strict reads only).
enum class Strictness {
    EndOnFailure,          // "TagNo": a failed read ends the read
    EndOnWrongType,        // a value of another type ends the read
    EndOnFailureKeepType,  // a failed read ends the read, other types are passed over
    PassOver,              // never ends the read
};

// Names only the parameter and its handling; type and member come from kParams. In the table below
// "Backplane Type" must stay ahead of "Screen", the order TakeListValues enforces for the list,
// and the rows shared with the redundant unit must stay first.
struct SingleRead {
    UINT id;
    Strictness strict;
    bool createWhenMissing;  // created with the current value by a read that is not strict
};

// The one-by-one read in its order; the redundant unit reads the first six only.
const SingleRead kSingleReads[] = {
    {ids::kKeyTagNo, Strictness::EndOnFailure, false},
    {kPcBusAddress, Strictness::EndOnWrongType, false},
    {kPcBaud, Strictness::EndOnWrongType, false},
    {kFbc1Baud, Strictness::EndOnWrongType, false},
    {kPcParity, Strictness::EndOnWrongType, false},
    {kFbc1Parity, Strictness::EndOnWrongType, false},
    {kPbDpId, Strictness::EndOnWrongType, false},
    {kProjectName, Strictness::PassOver, false},
    {kIndicationCount, Strictness::PassOver, false},
    {kIndicationSize, Strictness::PassOver, false},
    {kMaxSap, Strictness::PassOver, false},
    {ids::kKeyIsRedundant, Strictness::EndOnWrongType, false},
    {ids::kKeyRedundancy, Strictness::EndOnWrongType, false},
    {ids::kKeyPowerSupply, Strictness::EndOnWrongType, false},
    {kPowerCode, Strictness::EndOnWrongType, false},
    {kBackplaneType, Strictness::EndOnWrongType, false},
    {kScreen, Strictness::EndOnWrongType, false},
    {ids::kKeyTClass, Strictness::EndOnWrongType, false},
    {ids::kKeyCable, Strictness::PassOver, false},
    {kDeviceDescription, Strictness::PassOver, false},
    {kBusTimeOut, Strictness::EndOnWrongType, false},
    {kBusTimeRed, Strictness::EndOnWrongType, false},
    {kBus, Strictness::EndOnWrongType, false},
    {kPbMode, Strictness::EndOnWrongType, false},
    {kPbDpMode, Strictness::EndOnFailureKeepType, false},
    {kDpDiag, Strictness::EndOnFailureKeepType, false},  // created in every read, see below
    {kRunswapTimeoutOutput, Strictness::EndOnFailureKeepType, true},
    {kRunswapTimeoutParam, Strictness::EndOnFailureKeepType, true},
    {kDiagModulOffset, Strictness::EndOnFailureKeepType, true},
    {kAddModulDiag, Strictness::EndOnFailureKeepType, true},
    {kFwSpecFunctions, Strictness::EndOnFailureKeepType, true},
    {kMinFwRevision, Strictness::EndOnFailureKeepType, true},
    {kMinTsdr + 0, Strictness::PassOver, false},
    {kMinTsdr + 1, Strictness::PassOver, false},
    {kMinTsdr + 2, Strictness::PassOver, false},
    {kMinTsdr + 3, Strictness::PassOver, false},
    {kMinTsdr + 4, Strictness::PassOver, false},
    {kMinTsdr + 5, Strictness::PassOver, false},
    {kMinTsdr + 6, Strictness::PassOver, false},
    {kMinTsdr + 7, Strictness::PassOver, false},
    {kMinTsdr + 8, Strictness::PassOver, false},
    {kMinTsdr + 9, Strictness::PassOver, false},
};

// The one-by-one write after the station parameters: the object type, the private flag and
// whether only the primary unit writes it.
struct SingleWrite {
    UINT id;
    // Passed on unchanged to the parameter object; all rows but one use kObj.
    LONG objectType;
    bool isPrivate;
    // False for six parameters, the same six that kSharedDeletes names. A parameter added for both
    // units needs an entry in both tables.
    bool primaryOnly;
};

constexpr LONG kObj = CModul::kModulObjectType;
constexpr LONG kObjMinTsdr15M = 11;
constexpr LONG kObjNetworkParticipant = 21;
constexpr LONG kObjStationType = 8;
constexpr LONG kObjIdent = 20;
constexpr BYTE kGroupStationParameter = 21;

// The DP ident number is missing here because WriteParametersSingly writes it beforehand, together
// with the members of the station parameter group.
const SingleWrite kSingleWrites[] = {
    {kMinTsdr + 0, kObj, false, true},
    {kMinTsdr + 1, kObj, false, true},
    {kMinTsdr + 2, kObj, false, true},
    {kMinTsdr + 3, kObj, false, true},
    {kMinTsdr + 4, kObj, false, true},
    {kMinTsdr + 5, kObjMinTsdr15M, false, true},
    {kMinTsdr + 6, kObj, false, true},
    {kMinTsdr + 7, kObj, false, true},
    {kMinTsdr + 8, kObj, false, true},
    {kMinTsdr + 9, kObj, false, true},
    {kProjectName, kObj, false, true},
    {kPcBusAddress, kObj, false, false},
    {kFbc1BusAddress, kObj, false, false},
    {kIndicationCount, kObj, false, true},
    {kIndicationSize, kObj, false, true},
    {kMaxSap, kObj, false, true},
    {ids::kKeyZunRemote, kObj, true, true},
    {ids::kKeyRedundancy, kObj, true, true},
    {ids::kKeyIsRedundant, kObj, true, true},
    {ids::kKeyPowerSupply, kObj, true, true},
    {kPowerCode, kObj, true, true},
    {kBackplaneType, kObj, true, true},
    {kScreen, kObj, true, true},
    {ids::kKeyTClass, kObj, true, true},
    {ids::kKeyCable, kObj, true, true},
    {kDeviceDescription, kObj, true, true},
    {kBusTimeOut, kObj, true, true},
    {kBusTimeRed, kObj, true, true},
    {kComDataFormat, kObj, true, true},
    {kBus, kObj, true, true},
    {kPbMode, kObj, true, true},
    {kFwSpecFunctions, kObj, true, true},
    {kMinFwRevision, kObj, true, true},
    {kPbDpMode, kObj, true, true},
    {kDpDiag, kObj, true, true},
    {kDiagModulOffset, kObj, true, true},
    {kAddModulDiag, kObj, true, true},
    {kRunswapTimeoutOutput, kObj, true, true},
    {kRunswapTimeoutParam, kObj, true, true},
    {kPcBaud, kObj, true, false},
    {kFbc1Baud, kObj, true, false},
    {kPcParity, kObj, true, false},
    {kFbc1Parity, kObj, true, false},
};

// Deleted for the primary unit after its station parameter group; then, for both units, the
// six the redundant unit keeps too.
const UINT kPrimaryDeletes[] = {
    ids::kKeyTagNo,
    ids::kFdtStationType,
    kProjectName,
    ids::kKeyCable,
    kDeviceDescription,
    ids::kKeyZunRemote,
    ids::kKeyRedundancy,
    ids::kKeyIsRedundant,
    ids::kKeyPowerSupply,
    ids::kKeyAppModes,
    ids::kKeyTClass,
    kScreen,
    kBackplaneType,
    kPowerCode,
    kBusTimeOut,
    kBusTimeRed,
    kBus,
    kPbMode,
    kPbDpMode,
    kPbDpId,
    kDiagModulOffset,
    kAddModulDiag,
    kFwSpecFunctions,
    kMinFwRevision,
    kComDataFormat,
    kIndicationCount,
    kIndicationSize,
    kMaxSap,
    kMinTsdr + 0,
    kMinTsdr + 1,
    kMinTsdr + 2,
    kMinTsdr + 3,
    kMinTsdr + 4,
    kMinTsdr + 5,
    kMinTsdr + 6,
    kMinTsdr + 7,
    kMinTsdr + 8,
    kMinTsdr + 9,
};
// Kept apart from the primary list so that one loop can serve both units; a primary unit runs
// through both tables.
const UINT kSharedDeletes[] = {kPcBusAddress, kFbc1BusAddress, kPcBaud, kFbc1Baud, kPcParity, kFbc1Parity};

constexpr int kModbusVariantRtu = 7;
constexpr int kModbusVariantTcp = 11;
// Bits of the DP mode that lengthen the cyclic data, see GetIoLength.
constexpr BYTE kModul0StoreDpModeModuleStatus = 0x01;
constexpr BYTE kModul0StoreDpModeGlobalStatus = 0x02;

}  // namespace

// ---- writing -------------------------------------------------------------------------------

HRESULT CModul0::DTMWriteModulInDatabase(CObject* pOwner, BSTR instanceId, IFdtContext* pContext, int listMode,
                                         int omitProjectName) {
    // A failure of the base class is remembered but doesn't stop the comm unit's own parameters
    // from being written; it takes precedence over later failures in the return value.
    FirstFailure result;
    Guarded([&] {
        ResetParameterObject();
        return S_OK;
    });
    result.Note(CModul::DTMWriteModulInDatabase(pOwner, instanceId, pContext, listMode, omitProjectName));

    const CString prefix = GetParameterPrefix();
    // Cutting by count works only with the row order of kParams: the shared rows stand first and
    // the project name stands last. A redundant unit writes 7, a primary unit 45, or 44 without
    // the project name.
    const int count = m_bIsRedundant ? kRedundantWriteCount : omitProjectName ? kPrimaryListSize - 1
                                                                              : kPrimaryListSize;
    try {
        std::vector<CString> names;
        SafeArrayHolder values(SafeArrayCreateVector(VT_VARIANT, 0, ULONG(count)));
        // Raised inside the try block, so even a lack of memory here leads to the one-by-one
        // write.
        if (values.Get() == nullptr) _com_issue_error(E_OUTOFMEMORY);
        for (int i = 0; i < count; ++i) {
            // Names and values are filled in the same pass, because the store pairs them by
            // position.
            names.push_back(prefix + model::ids::LoadText(kParams[i].id));
            _variant_t value = ValueOf(*this, kParams[i]);
            LONG at = i;
            // The array gets its own copy of the VARIANT; value is cleared after each pass.
            plat::com::Check(SafeArrayPutElement(values.Get(), &at, &value));
        }
        SafeArrayHolder nameArray(NewBstrArray(names));
        // Only an exception leads on to the one-by-one write. A failure code returned here goes
        // back to the caller, unless the base class failed before.
        const HRESULT hrList = DTMWriteList(instanceId, pContext, nameArray.Address(), values.Address());
        return FAILED(result.hr) ? result.hr : hrList;
    } catch (...) {
        // The store refused the list (a name it does not hold yet): one by one.
    }
    result.Note(WriteParametersSingly(instanceId, pContext));
    return result.hr;
}

// Carries on after a failed parameter, so one refused name doesn't cost the others; the first
// failure is returned at the end. Writes three station parameters and their group for a primary
// unit, then the table kSingleWrites.
HRESULT CModul0::WriteParametersSingly(BSTR instanceId, IFdtContext* pContext) {
    const CString prefix = GetParameterPrefix();
    const bool primary = !m_bIsRedundant;
    FirstFailure result;
    // Fills the one parameter object m_pParameter and writes it at once. Each call sets name,
    // value, object type and private flag, so nothing of these carries over from the parameter
    // before.
    auto write = [&](const CString& name, const _variant_t& value, LONG objectType, bool isPrivate) {
        return result.Note(Guarded([&]() -> HRESULT {
            m_pParameter->Putm_name(_bstr_t(name.GetString()));
            m_pParameter->Putm_value(value);
            m_pParameter->Putm_objectType(objectType);
            // COM's true is -1, so the bool is translated and not simply cast.
            m_pParameter->Putm_private(isPrivate ? VARIANT_TRUE : VARIANT_FALSE);
            return DTMWrite(instanceId, pContext, 0);
        }));
    };
    if (primary) {
        // Carries no prefix, unlike the other two names: it holds for the whole station, and the
        // read asks for it with kStationWideName.
        const CString network = model::ids::LoadText(ids::kFdtNetworkParticipantNumber);
        const CString stationType = prefix + model::ids::LoadText(ids::kFdtStationType);
        const CString ident = prefix + model::ids::LoadText(kPbDpId);
        // Has to be a BYTE, since the read takes the bus address only from a VT_UI1 value.
        write(network, _variant_t(BYTE(m_bkParameter1.GetBusAddress())), kObjNetworkParticipant, false);
        write(stationType, _variant_t(SHORT(0)), kObjStationType, false);
        write(ident, ValueOf(*this, Param(kPbDpId)), kObjIdent, false);
        result.Note(Guarded([&]() -> HRESULT {
            IFdtContext* context = model::store::ContextOrApp(pContext);
            IFbInstanceDataPtr store = model::store::StoreOf(context);
            // The group refers to its members by name. They were written just above, and the names
            // here must be the same strings, prefix included.
            SafeArrayHolder members(NewBstrArray({stationType, ident, network}));
            const _bstr_t group((prefix + model::ids::LoadText(ids::kFdtStationParameter)).GetString());
            // The raw_ form returns the HRESULT where the wrapped one would throw, which lets the
            // failure be traced with the group's name first.
            const HRESULT hr = store->raw_DefineGroup(context, instanceId, group, kGroupStationParameter, members.Address());
            if (FAILED(hr)) {
                TraceMessage(5, nullptr, 0, "CModul0::DTMWriteModulInDatabase: DefineGroup %s: hr = %X\r\n",
                             static_cast<const char*>(group), unsigned(hr));
            }
            return hr;
        }));
    }
    for (const SingleWrite& w : kSingleWrites) {
        // Leaves the redundant unit the six parameters of its own: two bus addresses, two baud
        // rates and two parities.
        if (w.primaryOnly && !primary) continue;
        const StoreParam& p = Param(w.id);
        write(prefix + model::ids::LoadText(p.id), ValueOf(*this, p), w.objectType, w.isPrivate);
    }
    return result.hr;
}

HRESULT CModul0::DTMWriteParameterInDatabase(BSTR instanceId, IFdtContext* pContext, int mode, UINT id) {
    // Only these three can be written singly this way; others are refused before the parameter
    // object is touched.
    if (id != kRunswapTimeoutOutput && id != kRunswapTimeoutParam && id != kDpDiag) return E_INVALIDARG;
    const StoreParam& p = Param(id);
    return Guarded([&]() -> HRESULT {
        ResetParameterObject();
        m_pParameter->Putm_name(_bstr_t((GetParameterPrefix() + model::ids::LoadText(id)).GetString()));
        m_pParameter->Putm_value(ValueOf(*this, p));
        m_pParameter->Putm_objectType(kObj);
        m_pParameter->Putm_private(VARIANT_TRUE);
        // Mode 1 turns into 0, the value the full write uses; any other mode turns into 1. The
        // read passes mode 1 when it creates a parameter.
        return DTMWrite(instanceId, pContext, mode == 1 ? 0 : 1);
    });
}

// Writes four parameters and then defines the group that holds them. The names have no prefix, so
// they belong to the station and not to one module.
HRESULT CModul0::DTMWriteRunswapInDatabase(BSTR instanceId, IFbInstanceData* pStore) {
    const model::IAppState& app = model::g_appState.Get();
    constexpr LONG kRunswapObjectType = 45;
    struct Item {
        UINT id;
        // As a truth value, -1 stands for true and 0 for false, following COM.
        SHORT value;
        BYTE dataType;
    };
    const Item items[] = {
        {ids::kFdtRunswapSupported, SHORT(app.IsRunswapEnabled() ? -1 : 0), 11},
        {ids::kFdtRunswapDpv1, -1, 11},
        {ids::kFdtRunswapDelta, 0, 11},
        {ids::kFdtRunswapOffset, 0, 22},
    };
    return Guarded([&]() -> HRESULT {
        ResetParameterObject();
        // These three settings hold for all four items; the loop changes only data type, name and
        // value.
        m_pParameter->Putm_private(VARIANT_TRUE);
        m_pParameter->Putm_mandatory(VARIANT_FALSE);
        m_pParameter->Putm_objectType(kRunswapObjectType);
        std::vector<CString> names;
        for (const Item& item : items) {
            // Collected along the way, so the group lists exactly the names that were written, in
            // the same order.
            names.push_back(model::ids::LoadText(item.id));
            m_pParameter->Putm_dataType(item.dataType);
            m_pParameter->Putm_name(_bstr_t(names.back().GetString()));
            m_pParameter->Putm_value(_variant_t(item.value));
            const HRESULT hr = DTMWrite(instanceId, nullptr, 0);
            // Unlike the other write methods this one stops at the first failure, so the group is
            // not defined over members that are missing.
            if (FAILED(hr)) return hr;
        }
        IFdtContext* context = model::store::ContextOrApp(nullptr);
        // A store handed in by the caller is preferred. The smart pointer takes a reference of its
        // own, and the caller's stays untouched.
        IFbInstanceDataPtr store = pStore != nullptr ? IFbInstanceDataPtr(pStore) : model::store::StoreOf(context);
        SafeArrayHolder members(NewBstrArray(names));
        const _bstr_t group(model::ids::LoadText(ids::kFdtRunswap).GetString());
        return store->raw_DefineGroup(context, instanceId, group, BYTE(app.GetRunswapGroupValue()), members.Address());
    });
}

// ---- reading -------------------------------------------------------------------------------

HRESULT CModul0::DTMReadModulFromDatabase(BSTR instanceId, IFdtContext* pContext, CString prefix, int strict) {
    // Tries one list read and falls back to single reads. The primary unit then goes on to the
    // station's bus address and the DP slave parameter set, in both cases.
    const bool primary = !m_bIsRedundant;
    const int count = primary ? kPrimaryListSize : kRedundantReadCount;
    bool listRead = false;
    try {
        // Sized in advance and filled by index, because the read places don't follow the order of
        // the table.
        std::vector<CString> names(static_cast<size_t>(count));
        for (const StoreParam& p : kParams) {
            // The upper bound cuts the list to the places 0 to 5 for the redundant unit.
            if (p.read != kNone && p.read < count) names[size_t(p.read)] = prefix + model::ids::LoadText(p.id);
        }
        if (primary) names[kBusMasterReadPlace] = model::ids::LoadText(ids::kFdtBusMasterConfigurationPart);
        SafeArrayHolder nameArray(NewBstrArray(names));
        SafeArrayHolder values;
        DTMReadList(instanceId, pContext, nameArray.Address(), values.Address());
        TakeListValues(values.Get(), !primary);
        // Set only after the values were taken. TakeListValues raises its errors before it changes
        // a member, so the single reads don't start from a half-applied list.
        listRead = true;
    } catch (...) {
        // The store refused the list: one by one.
    }
    if (!listRead) {
        bool ended = false;
        const HRESULT hr = ReadParametersSingly(instanceId, pContext, prefix, strict, ended);
        // The result alone can't show an early end, since a value of the wrong type ends the read
        // with a success code.
        if (ended) return hr;
    }
    if (!primary) return S_OK;

    // A failure is tolerated even in a strict read: the bus address keeps its value and the DP
    // slave set is still read.
    const HRESULT hrNetwork =
        DTMRead(instanceId, pContext, ids::kFdtNetworkParticipantNumber, 1, kStationWideName);
    if (SUCCEEDED(hrNetwork)) {
        _variant_t value;
        Guarded([&] {
            value = m_pParameter->Getm_value();
            return S_OK;
        });
        if (value.vt == VT_UI1) {
            m_bkParameter1.SetBusAddress(value.bVal);
        } else if (strict) {
            // Reading succeeded but the type was wrong, so the read ends with a success code and
            // without the DP slave set.
            return hrNetwork;
        }
    }
    const HRESULT hr = ReadDpSlaveSet(instanceId, pContext, strict);
    TraceMessage(5, nullptr, 0, "CModul0::DTMReadModulFromDatabase: Stationsname: %s\r\n", m_strTagNo.GetString());
    return hr;
}

// The list's values by read place; "Screen" is applied after "Backplane Type".
void CModul0::TakeListValues(SAFEARRAY* values, bool redundantList) {
    std::vector<_variant_t> list;
    LONG lower = 0;
    LONG upper = -1;
    VARTYPE vt = VT_EMPTY;
    // Errors leave as exceptions, because the caller's catch block is what starts the one-by-one
    // read.
    if (values == nullptr || FAILED(SafeArrayGetVartype(values, &vt)) || vt != VT_VARIANT ||
        FAILED(SafeArrayGetLBound(values, 1, &lower)) || FAILED(SafeArrayGetUBound(values, 1, &upper))) {
        _com_issue_error(E_INVALIDARG);
    }
    for (LONG i = lower; i <= upper; ++i) {
        _variant_t value;
        // An element that can't be fetched becomes an empty value, which Apply passes over. It
        // still takes its position, so the places after it don't shift.
        if (FAILED(SafeArrayGetElement(values, &i, static_cast<VARIANT*>(&value)))) value.Clear();
        list.push_back(value);
    }
    const int count = redundantList ? kRedundantReadCount : kPrimaryListSize;
    // Checked before the first value is applied. A longer list is accepted and its surplus
    // ignored.
    if (int(list.size()) < count) _com_issue_error(E_INVALIDARG);
    std::vector<const StoreParam*> byPlace(size_t(count), nullptr);
    for (const StoreParam& p : kParams) {
        if (p.read != kNone && p.read < count) byPlace[size_t(p.read)] = &p;
    }
    const StoreParam* screen = nullptr;
    for (int place = 0; place < count; ++place) {
        const StoreParam* p = byPlace[size_t(place)];
        if (p == nullptr) continue;  // the DP slave parameter set
        // "Screen" has read place 14 and "Backplane Type" 40, so in plain order the rows would be
        // judged and set with the former backplane type.
        if (p->field == Field::ScreenRows) {
            screen = p;
            continue;
        }
        Apply(*this, *p, list[size_t(place)]);
    }
    // The redundant list has no "Screen", and the pointer is then still null.
    if (screen != nullptr) Apply(*this, *screen, list[size_t(screen->read)]);
}

// Reads the parameters in table order and applies each at once, so values taken before an early
// end stay in the unit. The flag ended tells the caller whether the table was cut short.
HRESULT CModul0::ReadParametersSingly(BSTR instanceId, IFdtContext* pContext, const CString& prefix, int strict,
                                      bool& ended) {
    // True from the start so that each early return reports it; only running through the whole
    // table clears it.
    ended = true;
    const size_t count = m_bIsRedundant ? size_t(kRedundantReadCount) : std::size(kSingleReads);
    for (size_t i = 0; i < count; ++i) {
        const SingleRead& r = kSingleReads[i];
        const StoreParam& p = Param(r.id);
        // Leaves the value in m_pParameter, from where it is fetched below, before the next read
        // replaces it.
        const HRESULT hr = DTMRead(instanceId, pContext, r.id);
        if (FAILED(hr)) {
            // Comes before the strictness check, so a missing DpDiag is created and never ends the
            // read, strict or not. The member keeps its present value.
            if (r.id == kDpDiag && IsMissing(hr)) {
                DTMWriteParameterInDatabase(instanceId, pContext, 1, kDpDiag);
                continue;
            }
            // In a strict read nothing is created here; the missing parameter then ends the read
            // below, since all rows with this flag are EndOnFailureKeepType.
            if (r.createWhenMissing && IsMissing(hr) && !strict) {
                Guarded([&]() -> HRESULT {
                    // Written directly because DTMWriteParameterInDatabase refuses four of the six
                    // ids that can arrive here, and because the prefix passed by the caller has to
                    // be used.
                    ResetParameterObject();
                    m_pParameter->Putm_name(_bstr_t((prefix + model::ids::LoadText(r.id)).GetString()));
                    m_pParameter->Putm_value(ValueOf(*this, p));
                    m_pParameter->Putm_objectType(kObj);
                    m_pParameter->Putm_private(VARIANT_TRUE);
                    return DTMWrite(instanceId, pContext, 0);
                });
                continue;
            }
            // Rows with EndOnWrongType are absent here: for them a failed read is passed over even
            // when strict, and only a value of the wrong type counts.
            if (strict && (r.strict == Strictness::EndOnFailure || r.strict == Strictness::EndOnFailureKeepType)) {
                return hr;
            }
            continue;
        }
        // New for each pass, so if fetching fails it is empty and not the value of the parameter
        // before.
        _variant_t value;
        Guarded([&] {
            value = m_pParameter->Getm_value();
            return S_OK;
        });
        // Texts count as matching whatever their type, because Apply converts them itself.
        const bool typeMatches = p.vt == VT_BSTR || value.vt == p.vt;
        // The result is a success code at this point; the caller recognises the end by the flag.
        if (!typeMatches && strict && r.strict == Strictness::EndOnWrongType) return hr;
        if (typeMatches) Apply(*this, p, value);
    }
    ended = false;
    return S_OK;
}

// ---- deleting ------------------------------------------------------------------------------

HRESULT CModul0::DTMDeleteModulFromDatabase(BSTR instanceId, IFdtContext* pContext, int mode) {
    // Goes on after failures so that as much as possible is deleted, and returns the first one.
    FirstFailure result;
    // Makes deleting repeatable: names and groups the store doesn't hold count as done.
    auto note = [&](HRESULT hr) { result.Note(IsNotHeld(hr) ? S_OK : hr); };
    // Only the redundant unit uses the base class here; the primary unit deletes its parameters
    // through its own table.
    if (m_bIsRedundant) {
        note(CModul::DTMDeleteModulFromDatabase(instanceId, pContext, mode));
    } else {
        // The group goes by the name it was defined with.
        note(Guarded([&]() -> HRESULT {
            IFdtContext* context = model::store::ContextOrApp(pContext);
            IFbInstanceDataPtr store = model::store::StoreOf(context);
            const _bstr_t group((GetParameterPrefix() + model::ids::LoadText(ids::kFdtStationParameter)).GetString());
            // The group goes before its members, the reverse of the order in which they were
            // written.
            return store->raw_DeleteGroup(context, instanceId, group);
        }));
        for (UINT id : kPrimaryDeletes) note(DTMDelete(pContext, instanceId, id, 1));
    }
    // Runs for both units and so completes the primary unit's deletion.
    for (UINT id : kSharedDeletes) note(DTMDelete(pContext, instanceId, id, 1));
    return result.hr;
}

// ---- cyclic data ---------------------------------------------------------------------------

IoLength CModul0::GetIoLength() const {
    // The redundant unit adds no cyclic data of its own; the lengths are reported by the primary
    // unit.
    if (m_bIsRedundant) return {};
    const int variant = m_wTyp % 100;
    // Fixed for Modbus, where the DP mode is not looked at.
    if (variant == kModbusVariantRtu || variant == kModbusVariantTcp) return {2, 2};
    IoLength io;
    const BYTE mode = m_bkParameter1.GetDpMode();
    // Has to come before the module status, because it assigns both lengths while the next line
    // adds. With both bits set the input is 2 + 6 = 8 and the output 2; the other way round the 6
    // would be lost.
    if (mode & kModul0StoreDpModeGlobalStatus) io = {2, 2};
    if (mode & kModul0StoreDpModeModuleStatus) io.input += 6;
    return io;
}
