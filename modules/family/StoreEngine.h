#pragma once
// The store engine of the module families: a kind's parameter table (ParamSpec, LabelSpec) run
// against the frame's instance-data store through the module's one FdtParameter object.
//
//   WriteModulParams   value-only list write (falling back to single writes with their
//                      descriptions) or full write (shared items and groups, then every
//                      parameter, then the terminal texts or the texts first); the write after a
//                      whole-station upload (omitExtras) leaves the terminal texts and the
//                      common "Runswap Param" out in both forms
//   ReadModulParams    list reads with a type test per value, or single reads when a list is
//                      refused (lenient: failures passed over, missing parameters recreated;
//                      strict: the first failure ends the read)
//   DeleteModulParams  groups, process items, value items and terminal texts; under a Runswap
//                      mark the value items and terminal texts stay
//
// The kind's StoreSteps give the order and the shape of these calls as its module sends them:
// one list, the terminal texts and the values as two lists, or a list per channel and the texts
// apart; the single writes value by value or channel by channel; the deletion's order; and the
// trace lines of each step.
//
// A read-only parameter (ParamSpec::readOnly) is read but never written or recreated; the delete
// removes it with the module's other values, so no later module of the slot takes it over.
//   WriteSharedAndGroups  the five shared items, the process items and the groups
//
// Every sequence goes on after a failed call and answers the first failure (the last result when
// all succeeded); the module's modified flag is cleared only when every write succeeded.
// Values from the store are taken only with their table type (list) or when they convert to it
// (single reads), and only within their documented range (else kept and traced).

#include <algorithm>
#include <cmath>
#include <span>
#include <vector>

#include "model/AppState.h"
#include "model/ModulStoreAccess.h"
#include "model/ModulStringIds.h"
#include "modules/family/BitLayout.h"
#include "modules/family/FamilyStringIds.h"
#include "platform/base/Trace.h"
#include "platform/com/OleAuto.h"

namespace modules {

// The first failure of a sequence, else the last result.
class Outcome {
public:
    void Note(HRESULT hr) {
        if (FAILED(hr) && SUCCEEDED(m_first)) m_first = hr;
        m_last = hr;
    }
    bool AllSucceeded() const { return SUCCEEDED(m_first); }
    HRESULT Result() const { return FAILED(m_first) ? m_first : m_last; }

private:
    HRESULT m_first = S_OK;
    HRESULT m_last = S_OK;
};

// A read's answer that says the name is not there, the only refusals a strict read passes over
// for a name that may be missing (any other code ends it).
bool IsMissingName(HRESULT hr);
// A delete's answer that says there was nothing to delete (a missing name, parameter or group).
bool IsNotHeld(HRESULT hr);

// The text of a BSTR value; false for any other type.
bool TextOf(const VARIANT& value, CString& out);
// A new VT_BSTR array of the names; throws _com_error when none can be made.
SAFEARRAY* NewNameList(const std::vector<CString>& names);
// A new VT_VARIANT array of the values; throws _com_error when none can be made.
SAFEARRAY* NewValueList(const std::vector<_variant_t>& values);
// The VARIANT elements of a list read's answer (empty for anything but a VT_VARIANT vector).
std::vector<_variant_t> ValuesOf(SAFEARRAY* values);
// Defines a group of full names with the store of the context; *raised (when given) tells a
// failure raised on the way (no store, no name list) from one the store answered.
HRESULT DefineGroup(IFdtContext* context, BSTR instanceId, const CString& name, BYTE groupId,
                    const std::vector<CString>& members, bool* raised = nullptr);

// %1 of a parameter's name: 0xFFFF (no number) for a module parameter.
template <class Ch>
int NameNumberOf(const KindDescriptor<Ch>& kind, const ParamSpec<Ch>& spec, int channel) {
    if (spec.scope == ParamScope::Module) return 0xFFFF;
    return spec.number == NameNumber::Tag ? channel + kind.tagNumberBase : channel + 1;
}

template <class Ch>
CString ParamName(const CString& prefix, const KindDescriptor<Ch>& kind, const ParamSpec<Ch>& spec, int channel) {
    if (spec.scope == ParamScope::Module) return prefix + LoadText(spec.nameId);
    return prefix + FormatText(spec.nameId, NameNumberOf(kind, spec, channel));
}

// One value of the store: a parameter row and its channel (0 for a module parameter).
template <class Ch>
struct ParamEntry {
    const ParamSpec<Ch>* spec;
    int channel;
};

// The rows in the order given (the table's when empty), without those kept apart
// (StoreSteps::apartParams).
template <class Ch>
std::vector<const ParamSpec<Ch>*> OrderedParams(const KindDescriptor<Ch>& kind, std::span<const int> order) {
    const std::span<const int> apart = kind.steps.apartParams;
    auto add = [&](std::vector<const ParamSpec<Ch>*>& rows, size_t index) {
        if (std::find(apart.begin(), apart.end(), int(index)) == apart.end()) rows.push_back(&kind.params[index]);
    };
    std::vector<const ParamSpec<Ch>*> rows;
    if (order.empty()) {
        for (size_t index = 0; index < kind.params.size(); ++index) add(rows, index);
    } else {
        for (int index : order) add(rows, size_t(index));
    }
    return rows;
}

// The parameters kept apart, channel by channel.
template <class Ch>
std::vector<ParamEntry<Ch>> ApartEntries(const KindDescriptor<Ch>& kind, int channels) {
    std::vector<ParamEntry<Ch>> entries;
    for (int i = 0; i < channels; ++i)
        for (int index : kind.steps.apartParams) entries.push_back({&kind.params[size_t(index)], i});
    return entries;
}

// A value list: the module parameters, then channel by channel its parameters.
template <class Ch>
std::vector<ParamEntry<Ch>> ListEntries(const KindDescriptor<Ch>& kind, int channels, std::span<const int> order) {
    const auto rows = OrderedParams(kind, order);
    std::vector<ParamEntry<Ch>> entries;
    for (const ParamSpec<Ch>* spec : rows)
        if (spec->scope == ParamScope::Module) entries.push_back({spec, 0});
    for (int i = 0; i < channels; ++i)
        for (const ParamSpec<Ch>* spec : rows)
            if (spec->scope == ParamScope::Channel) entries.push_back({spec, i});
    return entries;
}

// Single writes and reads: parameter by parameter, each for every channel (a module parameter
// once).
template <class Ch>
std::vector<ParamEntry<Ch>> SingleEntries(const KindDescriptor<Ch>& kind, int channels, std::span<const int> order) {
    std::vector<ParamEntry<Ch>> entries;
    for (const ParamSpec<Ch>* spec : OrderedParams(kind, order))
        for (int i = 0; i < (spec->scope == ParamScope::Module ? 1 : channels); ++i) entries.push_back({spec, i});
    return entries;
}

template <class Ch>
_variant_t ParamValue(const ParamSpec<Ch>& spec, const CModul& modul, const DataOrder<Ch>& channels, int index) {
    switch (spec.vt) {
        case VT_BSTR: return _variant_t(ParamText(spec, modul, channels, index).GetString());
        case VT_I2: {
            const double number = ParamNumber(spec, modul, channels, index);
            // A widening parameter keeps a value beyond 16 bits whole, as VT_I4.
            if (spec.widens && !(number >= -32768.0 && number <= 32767.0))
                return _variant_t(LONG(std::clamp(number, double(INT_MIN), double(INT_MAX))));
            return _variant_t(SHORT(std::clamp(number, -32768.0, 32767.0)));
        }
        case VT_R4: {
            const double number = ParamNumber(spec, modul, channels, index);
            _variant_t value;
            if (spec.widens && double(float(number)) != number) {
                value.vt = VT_R8;
                value.dblVal = number;
                return value;
            }
            value.vt = VT_R4;
            value.fltVal = float(number);
            return value;
        }
        default: return _variant_t(LONG(ParamNumber(spec, modul, channels, index)));
    }
}

// Takes a stored value into the channel or the module. With exactType the value must have the
// table's type; otherwise it is converted to it. False when it was not taken.
template <class Ch>
bool TakeParamValue(const ParamSpec<Ch>& spec, CModul& modul, const DataOrder<Ch>& channels, int index, const VARIANT& value,
                    bool exactType, const CString& name) {
    // A widening parameter is read in its wider type, VT_R8 for VT_R4 and VT_I4 for VT_I2 (the
    // narrower value converts without loss).
    const VARTYPE wider = !spec.widens ? VARTYPE(VT_EMPTY)
                          : spec.vt == VT_R4 ? VARTYPE(VT_R8)
                          : spec.vt == VT_I2 ? VARTYPE(VT_I4)
                                             : VARTYPE(VT_EMPTY);
    if (exactType && value.vt != spec.vt && !(wider != VT_EMPTY && value.vt == wider)) return false;
    _variant_t converted;
    const VARTYPE readAs = wider != VT_EMPTY ? wider : spec.vt;
    if (!exactType && spec.vt == VT_I2 && wider == VT_EMPTY && value.vt == VT_I4) {
        // A single read takes a 16-bit parameter's low 16 bits.
        converted = _variant_t(SHORT(value.lVal & 0xFFFF));
    } else if (FAILED(VariantChangeType(&converted, &value, 0, readAs))) {
        return false;
    }
    if (spec.vt == VT_BSTR) {
        SetParamText(spec, modul, channels, index, CString(plat::com::Utf8FromBstr(converted.bstrVal)));
        return true;
    }
    double v = readAs == VT_R8   ? converted.dblVal
               : readAs == VT_I2 ? converted.iVal
               : readAs == VT_R4 ? double(converted.fltVal)
                                 : double(converted.lVal);
    // Taken as the member's domain keeps it; a NaN is outside every domain.
    const MemberDomain domain = spec.Domain();
    if (!domain.Take(v)) {
        if (spec.outOfRange == OutOfRange::Keep || std::isnan(v)) {
            TraceMessage(5, nullptr, 0, "DTMReadModulFromDatabase: %s = %g outside %g..%g, kept %g\r\n",
                         name.GetString(), v, domain.min, domain.max, ParamNumber(spec, modul, channels, index));
            return false;
        }
        const double clamped = domain.Kept(std::clamp(v, domain.min, domain.max));
        TraceMessage(5, nullptr, 0, "DTMReadModulFromDatabase: %s = %g outside %g..%g, taken as %g\r\n",
                     name.GetString(), v, domain.min, domain.max, clamped);
        v = clamped;
    }
    SetParamNumber(spec, modul, channels, index, v);
    return true;
}

// ---- writing ---------------------------------------------------------------------------------

template <class Ch>
void DeleteStructure(CModul& modul, const KindDescriptor<Ch>& kind, BSTR instanceId, IFdtContext* context, int mode);

// A trace line of the kind's steps (none when the kind has no such line).
template <class... A>
void StepTrace(unsigned level, const char* format, A... args) {
    if (format != nullptr) TraceMessage(level, nullptr, 0, format, args...);
}

// The names and values of a value list.
struct ValueList {
    std::vector<CString> names;
    std::vector<_variant_t> values;
};

// The entries the single writes and reads take, in the kind's single order: channel by channel
// (module parameters first) or value by value.
template <class Ch>
std::vector<ParamEntry<Ch>> SingleOrderEntries(const KindDescriptor<Ch>& kind, int channels, std::span<const int> order) {
    return kind.steps.singlesByChannel ? ListEntries(kind, channels, order) : SingleEntries(kind, channels, order);
}

// A value-only write of a kind whose structure follows a mode (KindDescriptor::writtenModeOf)
// rebuilds the structure when the module's mode has another one than the mode it was written
// for, or when the last rebuild failed (*structurePending, which the write keeps up to date): it
// deletes the groups and items of that mode and writes the shared items, the items and the groups
// of the present one.
template <class Ch>
HRESULT WriteModulParams(CModul& modul, DataOrder<Ch> channels, const KindDescriptor<Ch>& kind, CObject* owner,
                         BSTR instanceId, IFdtContext* context, int valueOnly, int omitExtras,
                         bool* structurePending = nullptr) {
    const StoreSteps& steps = kind.steps;
    const StoreTraces& traces = steps.traces;
    Outcome result;
    const CString prefix = modul.GetParameterPrefix();
    const int n = int(channels.size());
    const int terminals = kind.TerminalCount();
    StepTrace(7, traces.writeStart, unsigned(valueOnly));
    result.Note(model::store::Guarded([&] {
        modul.ResetParameterObject();
        return S_OK;
    }));
    result.Note(modul.CModul::DTMWriteModulInDatabase(owner, instanceId, context, valueOnly, omitExtras));

    // A value-only write of a kind whose structure follows a mode rebuilds it when the module's
    // mode has another structure than the one written, or when the last rebuild failed.
    bool rebuild = false;
    if (valueOnly && kind.writtenModeOf != nullptr) {
        const int written = kind.writtenModeOf(modul);
        const int present = kind.ShapeOf(modul).mode;
        const bool same = kind.sameStructure != nullptr ? kind.sameStructure(written, present) : written == present;
        rebuild = !same || (structurePending != nullptr && *structurePending);
    }

    // The lists: the values (of the entries given), the terminal texts.
    auto valueList = [&](const std::vector<ParamEntry<Ch>>& entries) {
        ValueList list;
        for (const ParamEntry<Ch>& e : entries) {
            if (e.spec->readOnly) continue;
            list.names.push_back(ParamName(prefix, kind, *e.spec, e.channel));
            list.values.push_back(ParamValue(*e.spec, modul, channels, e.channel));
        }
        return list;
    };
    auto addLabels = [&](ValueList& list) {
        for (int t = 0; t < terminals; ++t) {
            for (const LabelSpec& label : kind.labels) {
                list.names.push_back(prefix + FormatText(label.nameId, kind.labelNumber(t)));
                list.values.push_back(_variant_t((modul.*label.array)()[t].GetString()));
            }
        }
    };
    // Sends one list; false when it was refused (traced when the kind traces its channel lists).
    auto send = [&](const ValueList& list, bool traced) {
        try {
            model::store::SafeArrayHolder nameArray(NewNameList(list.names));
            model::store::SafeArrayHolder valueArray(NewValueList(list.values));
            result.Note(modul.DTMWriteList(instanceId, context, nameArray.Address(), valueArray.Address()));
            if (traced) StepTrace(7, traces.listOk);
            return true;
        } catch (const _com_error& e) {
            if (traced) StepTrace(5, traces.listError, unsigned(e.Error()));
        } catch (...) {
            // Refused without a code: the values go one by one all the same.
        }
        return false;
    };

    const bool labelsApart = steps.lists == ListShape::ChannelsThenTexts;
    bool listRefused = false;
    if (valueOnly) {
        switch (steps.lists) {
            case ListShape::OneList: {
                ValueList list = valueList(ListEntries(kind, n, kind.listWriteOrder));
                if (!omitExtras) addLabels(list);
                listRefused = !send(list, true);
                break;
            }
            case ListShape::TextsThenValues: {
                // The second list goes even when the first was refused.
                if (!omitExtras) {
                    ValueList labels;
                    addLabels(labels);
                    listRefused = !send(labels, false);
                }
                if (!send(valueList(ListEntries(kind, n, kind.listWriteOrder)), false)) listRefused = true;
                break;
            }
            case ListShape::ChannelsThenTexts: {
                // The module's own values with the first channel; every channel goes as a list.
                const std::vector<ParamEntry<Ch>> all = ListEntries(kind, n, kind.listWriteOrder);
                for (int c = 0; c < n; ++c) {
                    std::vector<ParamEntry<Ch>> entries;
                    for (const ParamEntry<Ch>& e : all)
                        if (e.channel == c && (e.spec->scope == ParamScope::Channel || c == 0)) entries.push_back(e);
                    if (!send(valueList(entries), true)) listRefused = true;
                }
                break;
            }
        }
    }
    const bool singles = !valueOnly || listRefused;
    if (singles) StepTrace(7, traces.writeEach);
    if (!singles && steps.valuesAgainAfterLists) {
        // The accepted lists' values once more, value by value.
        result.Note(model::store::Guarded([&]() -> HRESULT {
            IFdtParameter* p = modul.GetParameterObject();
            for (const ParamEntry<Ch>& e : SingleOrderEntries(kind, n, kind.singleWriteOrder)) {
                if (e.spec->readOnly) continue;
                p->Putm_name(_bstr_t(ParamName(prefix, kind, *e.spec, e.channel).GetString()));
                p->Putm_value(ParamValue(*e.spec, modul, channels, e.channel));
                result.Note(modul.DTMWrite(instanceId, context, 1));
            }
            return result.Result();
        }));
    }

    // A kind with its own rebuild deletes them before the shared items are written again, once,
    // with the process items.
    const bool rebuildFirst = rebuild && (!steps.rebuildDeletes.empty() || steps.rebuildNamesOf != nullptr);
    // The rebuild: the deletes, then the shared items, the process items and the groups.
    auto rebuildStructure = [&](auto deletes) {
        deletes();
        StepTrace(7, traces.callingShared);
        Outcome structure;
        structure.Note(modul.DTMWriteSharedDataAndGroupsInDatabase(owner, instanceId, context, 0));
        if (!structure.AllSucceeded())
            TraceMessage(5, nullptr, 0, "%s::DTMWriteModulInDatabase: Slot = %u, structure of mode %d not rebuilt, hr = %X\r\n",
                         kind.className, unsigned(modul.GetSlot()), kind.ShapeOf(modul).mode,
                         unsigned(structure.Result()));
        if (structurePending != nullptr) *structurePending = !structure.AllSucceeded();
        result.Note(structure.Result());
    };
    if (rebuildFirst) {
        rebuildStructure([&] {
            std::vector<TableName> names(steps.rebuildDeletes.begin(), steps.rebuildDeletes.end());
            if (steps.rebuildNamesOf != nullptr) steps.rebuildNamesOf(kind.writtenModeOf(modul), names);
            for (const TableName& name : names)
                modul.DTMDelete(context, instanceId, name.id, name.flags, name.number, name.second);
        });
    }
    if (singles) {
        // The full write defines the shared items, the process items and the groups; a refused
        // value list defines the shared items and the groups again but leaves the process items
        // (flags 1), unless the kind's refused list writes the values only. A rebuild writes all
        // of them.
        if (!rebuildFirst) {
            if (!valueOnly) {
                StepTrace(7, traces.callingShared);
                result.Note(modul.DTMWriteSharedDataAndGroupsInDatabase(owner, instanceId, context, 0));
            } else if (!rebuild && !kind.refusedListWritesValuesOnly) {
                StepTrace(7, traces.callingShared);
                result.Note(modul.DTMWriteSharedDataAndGroupsInDatabase(owner, instanceId, context, 1));
            }
        }
        result.Note(model::store::Guarded([&]() -> HRESULT {
            IFdtParameter* p = modul.GetParameterObject();
            modul.ResetParameterObject();
            p->Putm_objectType(CModul::kModulObjectType);
            // After a whole-station upload the store keeps its terminal texts.
            auto writeLabels = [&] {
                p->Putm_private(VARIANT_TRUE);
                for (int t = 0; !omitExtras && t < terminals; ++t) {
                    for (const LabelSpec& label : kind.labels) {
                        p->Putm_name(_bstr_t((prefix + FormatText(label.nameId, kind.labelNumber(t))).GetString()));
                        p->Putm_value(_variant_t((modul.*label.array)()[t].GetString()));
                        result.Note(modul.DTMWrite(instanceId, context, 0));
                    }
                }
            };
            const bool labelsFirst = kind.labelsFirstInSingleWrites || steps.lists == ListShape::TextsThenValues;
            if (labelsFirst && !labelsApart) writeLabels();
            for (const ParamEntry<Ch>& e : SingleOrderEntries(kind, n, kind.singleWriteOrder)) {
                if (e.spec->readOnly) continue;
                p->Putm_private(e.spec->privateInFullWrite ? VARIANT_TRUE : VARIANT_FALSE);
                p->Putm_name(_bstr_t(ParamName(prefix, kind, *e.spec, e.channel).GetString()));
                p->Putm_value(ParamValue(*e.spec, modul, channels, e.channel));
                result.Note(modul.DTMWrite(instanceId, context, 0));
            }
            if (!labelsFirst && !labelsApart) writeLabels();
            return result.Result();
        }));
    }
    if (labelsApart && !omitExtras) {
        // The terminal texts as a list of their own; refused (or a full write): one by one.
        ValueList labels;
        addLabels(labels);
        if (!valueOnly || !send(labels, false)) {
            result.Note(model::store::Guarded([&]() -> HRESULT {
                IFdtParameter* p = modul.GetParameterObject();
                p->Putm_objectType(CModul::kModulObjectType);
                p->Putm_private(VARIANT_TRUE);
                for (size_t k = 0; k < labels.names.size(); ++k) {
                    p->Putm_name(_bstr_t(labels.names[k].GetString()));
                    p->Putm_value(labels.values[k]);
                    result.Note(modul.DTMWrite(instanceId, context, 0));
                }
                return result.Result();
            }));
        }
    }
    if (rebuild && !rebuildFirst)
        rebuildStructure([&] { DeleteStructure(modul, kind, instanceId, context, kind.writtenModeOf(modul)); });
    if (!steps.apartParams.empty() && !omitExtras) {
        // The parameters kept apart: a list of their own, or (a full write, or the list refused)
        // one by one, parameter after parameter for every channel.
        const std::vector<ParamEntry<Ch>> apart = ApartEntries(kind, n);
        if (!valueOnly || !send(valueList(apart), false)) {
            result.Note(model::store::Guarded([&]() -> HRESULT {
                modul.ResetParameterObject();
                IFdtParameter* p = modul.GetParameterObject();
                p->Putm_objectType(CModul::kModulObjectType);
                p->Putm_private(VARIANT_TRUE);
                for (int index : steps.apartParams) {
                    const ParamSpec<Ch>& spec = kind.params[size_t(index)];
                    for (int i = 0; i < n; ++i) {
                        p->Putm_name(_bstr_t(ParamName(prefix, kind, spec, i).GetString()));
                        p->Putm_value(ParamValue(spec, modul, channels, i));
                        result.Note(modul.DTMWrite(instanceId, context, 0));
                    }
                }
                return result.Result();
            }));
        }
    }
    if (result.AllSucceeded()) modul.ClearModified();
    return result.Result();
}

// The common Runswap parameter, then the kind's own (KindDescriptor::runswapParams), each with
// the module's object type and private on; mode 1 writes their descriptions, any other mode the
// values. The first failure is answered.
template <class Ch>
HRESULT WriteRunswapParams(CModul& modul, DataOrder<Ch> channels, const KindDescriptor<Ch>& kind, BSTR instanceId,
                           IFdtContext* context, int mode) {
    Outcome result;
    result.Note(modul.CModul::DTMWriteRunswapParamInDatabase(instanceId, context, mode));
    const CString prefix = modul.GetParameterPrefix();
    for (int index : kind.runswapParams) {
        const ParamSpec<Ch>& spec = kind.params[size_t(index)];
        if (spec.readOnly) continue;
        result.Note(model::store::Guarded([&] {
            IFdtParameter* p = modul.GetParameterObject();
            p->Putm_objectType(CModul::kModulObjectType);
            p->Putm_private(VARIANT_TRUE);
            p->Putm_name(_bstr_t(ParamName(prefix, kind, spec, 0).GetString()));
            p->Putm_value(ParamValue(spec, modul, channels, 0));
            return modul.DTMWrite(instanceId, context, mode != 1);
        }));
    }
    return result.Result();
}

// ---- reading ---------------------------------------------------------------------------------

template <class Ch>
HRESULT ReadModulParams(CModul& modul, DataOrder<Ch> channels, const KindDescriptor<Ch>& kind, BSTR instanceId,
                        IFdtContext* context, const CString& prefix, int strict) {
    const HRESULT hrBase = modul.CModul::DTMReadModulFromDatabase(instanceId, context, prefix, strict);
    if (strict && FAILED(hrBase)) return hrBase;
    const int n = int(channels.size());
    const int terminals = kind.TerminalCount();
    const ListShape shape = kind.steps.lists;
    const std::vector<ParamEntry<Ch>> entries = ListEntries(kind, n, kind.listReadOrder);
    // The channels as they were, for the kind's channel rule.
    std::vector<Ch> before;
    if (kind.channelRule.holds != nullptr)
        for (int d = 0; d < n; ++d) before.push_back(channels[size_t(d)]);
    auto keepRule = [&] {
        for (size_t d = 0; d < before.size(); ++d)
            KeepChannelRule(kind.channelRule, modul, "DTMReadModulFromDatabase", int(d), channels[d], before[d]);
    };
    // A list's text element: a text, or what the kind makes of another element (false: kept).
    auto listText = [&](const VARIANT& value, CString& text) {
        if (TextOf(value, text)) return true;
        const ListText rule = kind.steps.listTexts;
        text.Empty();
        return rule == ListText::NonTextIsEmpty || (rule == ListText::EmptyIsEmpty && value.vt == VT_EMPTY);
    };
    auto takeLabel = [&](size_t l, const VARIANT& value) {
        CString text;
        if (listText(value, text)) (modul.*kind.labels[l % kind.labels.size()].array)()[int(l / kind.labels.size())] = text;
    };

    // One list read of the values (withValues) and the terminal texts (withLabels); false when
    // it was refused.
    auto readList = [&](bool withValues, bool withLabels) {
        try {
            std::vector<CString> names;
            if (withValues)
                for (const ParamEntry<Ch>& e : entries) names.push_back(ParamName(prefix, kind, *e.spec, e.channel));
            const size_t values = names.size();
            // The terminal texts after the kind's number of values (else after all of them).
            const int textsAt = kind.steps.readTextsAt;
            const size_t at = textsAt >= 0 ? std::min(values, size_t(textsAt)) : values;
            std::vector<CString> labelNames;
            for (int t = 0; withLabels && t < terminals; ++t)
                for (const LabelSpec& label : kind.labels)
                    labelNames.push_back(prefix + FormatText(label.nameId, kind.labelNumber(t)));
            names.insert(names.begin() + std::ptrdiff_t(at), labelNames.begin(), labelNames.end());
            model::store::SafeArrayHolder nameList(NewNameList(names));
            model::store::SafeArrayHolder valueList;
            modul.DTMReadList(instanceId, context, nameList.Address(), valueList.Address());
            const std::vector<_variant_t> read = ValuesOf(valueList.Get());
            const size_t count = std::min(names.size(), read.size());
            for (size_t k = 0; k < count; ++k) {
                CString text;
                const bool label = k >= at && k < at + labelNames.size();
                const size_t e = k < at ? k : k - labelNames.size();
                if (label)
                    takeLabel(k - at, read[k]);
                else if (entries[e].spec->vt == VT_BSTR && read[k].vt != VT_BSTR && listText(read[k], text))
                    SetParamText(*entries[e].spec, modul, channels, entries[e].channel, text);
                else
                    TakeParamValue(*entries[e].spec, modul, channels, entries[e].channel, read[k], true, names[k]);
            }
            return true;
        } catch (...) {
            // The list was refused: its names are read one by one.
            return false;
        }
    };
    // The single reads of the values: the module parameters, then channel by channel in the
    // kind's order. A strict failure ends the read (its code in *end).
    auto readValues = [&](HRESULT* end) {
        std::vector<ParamEntry<Ch>> singles = ListEntries(kind, n, kind.singleReadOrder);
        if (kind.singleReadOrder.empty()) singles.clear();
        for (const ParamEntry<Ch>& entry : singles) {
            const ParamSpec<Ch>& spec = *entry.spec;
            const int i = entry.channel;
            const int number = NameNumberOf(kind, spec, i);
            const HRESULT hr = modul.DTMRead(instanceId, context, spec.nameId, 0, 0, number);
            if (FAILED(hr)) {
                // A read-only parameter is never recreated, and its absence ends no read.
                const WhenMissing rule =
                    spec.readOnly && spec.missing != WhenMissing::PassOver ? WhenMissing::PassOverMissing : spec.missing;
                // A Runswap parameter of the kind ends a strict read only in Runswap mode.
                const bool runswapParam = std::find(kind.runswapParams.begin(), kind.runswapParams.end(),
                                                    int(&spec - kind.params.data())) != kind.runswapParams.end();
                const bool strictHere = strict != 0 && (!runswapParam || model::g_appState.Get().IsRunswapEnabled());
                switch (ReadFailureOf(rule, IsMissingName(hr), strictHere)) {
                    case ReadFailure::EndRead: *end = hr; return false;
                    case ReadFailure::Recreate:
                        model::store::Guarded([&] {
                            modul.ResetParameterObject();
                            IFdtParameter* p = modul.GetParameterObject();
                            p->Putm_name(_bstr_t(ParamName(prefix, kind, spec, i).GetString()));
                            p->Putm_value(ParamValue(spec, modul, channels, i));
                            return modul.DTMWrite(instanceId, context, 0);
                        });
                        break;
                    case ReadFailure::PassOver: break;
                }
                continue;
            }
            _variant_t value;
            model::store::Guarded([&] {
                value = modul.GetParameterObject()->Getm_value();
                return S_OK;
            });
            if (!TakeParamValue(spec, modul, channels, i, value, false, ParamName(prefix, kind, spec, i)) &&
                value.vt != spec.vt) {
                TraceMessage(5, nullptr, 0, "DTMReadModulFromDatabase: %s of type %u not taken\r\n",
                             ParamName(prefix, kind, spec, i).GetString(), unsigned(value.vt));
            }
        }
        return true;
    };
    // The single reads of the terminal texts: never strict.
    auto readLabels = [&] {
        for (int t = 0; t < terminals; ++t) {
            for (const LabelSpec& label : kind.labels) {
                if (FAILED(modul.DTMRead(instanceId, context, label.nameId, 0, 0, kind.labelNumber(t)))) continue;
                _variant_t value;
                model::store::Guarded([&] {
                    value = modul.GetParameterObject()->Getm_value();
                    return S_OK;
                });
                CString text;
                if (TextOf(value, text)) (modul.*label.array)()[t] = text;
            }
        }
    };

    HRESULT end = S_OK;
    bool ended = false;
    switch (shape) {
        case ListShape::OneList:
            if (!readList(true, true)) {
                ended = !readValues(&end);
                if (!ended) readLabels();
            }
            break;
        case ListShape::TextsThenValues: {
            // Both lists go; a refusal of either reads both one by one, the texts first.
            const bool labelsRead = readList(false, true);
            const bool valuesRead = readList(true, false);
            if (!labelsRead || !valuesRead) {
                readLabels();
                ended = !readValues(&end);
            }
            break;
        }
        case ListShape::ChannelsThenTexts:
            // A strict failure of the values ends the read before the terminal texts.
            if (!readList(true, false)) ended = !readValues(&end);
            if (!ended && !readList(false, true)) readLabels();
            break;
    }
    if (!ended && !kind.steps.apartParams.empty()) {
        // The parameters kept apart: a list of their own, refused: channel by channel.
        const std::vector<ParamEntry<Ch>> apart = ApartEntries(kind, n);
        try {
            std::vector<CString> names;
            for (const ParamEntry<Ch>& e : apart) names.push_back(ParamName(prefix, kind, *e.spec, e.channel));
            model::store::SafeArrayHolder nameList(NewNameList(names));
            model::store::SafeArrayHolder valueList;
            modul.DTMReadList(instanceId, context, nameList.Address(), valueList.Address());
            const std::vector<_variant_t> read = ValuesOf(valueList.Get());
            for (size_t k = 0; k < std::min(apart.size(), read.size()); ++k)
                TakeParamValue(*apart[k].spec, modul, channels, apart[k].channel, read[k], true, names[k]);
        } catch (...) {
            for (const ParamEntry<Ch>& e : apart) {
                const HRESULT hr =
                    modul.DTMRead(instanceId, context, e.spec->nameId, 0, 0, NameNumberOf(kind, *e.spec, e.channel));
                if (FAILED(hr)) {
                    if (strict == 1) {
                        end = hr;
                        ended = true;
                        break;
                    }
                    continue;
                }
                _variant_t value;
                model::store::Guarded([&] {
                    value = modul.GetParameterObject()->Getm_value();
                    return S_OK;
                });
                TakeParamValue(*e.spec, modul, channels, e.channel, value, false,
                               ParamName(modul.GetParameterPrefix(), kind, *e.spec, e.channel));
            }
        }
    }
    if (ended) {
        keepRule();
        return end;
    }

    keepRule();
    if ((model::g_appState.Get().GetApplicationMode() & 0x02) != 0 && !kind.testModeWriteBack.empty()) {
        // Test mode: the values the read produced are stored again, for the kind's first channels.
        if (kind.steps.traces.readTestMode != nullptr)
            StepTrace(5, kind.steps.traces.readTestMode);
        else if (kind.testModeTraced)
            TraceMessage(5, nullptr, 0, "%s::DTMReadModulFromDatabase: Correct Data in Database \r\n", kind.className);
        try {
            std::vector<CString> names;
            std::vector<_variant_t> values;
            for (int index : kind.testModeWriteBack) {
                const ParamSpec<Ch>& spec = kind.params[size_t(index)];
                if (spec.readOnly) continue;
                for (int i = 0; i < std::min(n, kind.testModeChannels); ++i) {
                    names.push_back(ParamName(prefix, kind, spec, i));
                    values.push_back(ParamValue(spec, modul, channels, i));
                }
            }
            model::store::SafeArrayHolder nameList(NewNameList(names));
            model::store::SafeArrayHolder valueList(NewValueList(values));
            modul.DTMWriteList(instanceId, context, nameList.Address(), valueList.Address());
        } catch (...) {
            // The write-back is a correction only; a refusal leaves the store as it was.
        }
    }
    modul.SetTagFromFirstChannel();
    modul.ClearModified();
    return S_OK;
}

// ---- deleting --------------------------------------------------------------------------------

// The table name of a placed item.
inline TableName ItemTableName(const PlacedItem& item) {
    return item.row->channelAndNumber ? TableName{item.row->nameId, 1, item.channel, item.number}
                                      : TableName{item.row->nameId, 1, item.number};
}

// Every group and item name the kind's table can give, each once: groups first.
template <class Ch>
std::vector<TableName> TableNames(const KindDescriptor<Ch>& kind) {
    std::vector<TableName> names;
    auto add = [&](TableName name) {
        if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    };
    for (const GroupSpec& group : kind.groups) {
        if (group.scope == ItemScope::HartVariable) {
            for (int v = 0; v < kMaxHartVariables; ++v) add({group.nameId, 2, 0, v + group.numberBase});
            continue;
        }
        for (int c = 0; c < kind.channels; ++c) add({group.nameId, 2, c + group.numberBase});
    }
    for (const ItemSpec& row : kind.items) {
        const bool perVariable = row.scope == ItemScope::HartVariable;
        const int count = perVariable ? kMaxHartVariables : kind.channels;
        for (int n = 0; n < count; ++n)
            add(ItemTableName(PlacedItem{&row, n + row.numberBase, perVariable ? 0 : n, -1}));
    }
    return names;
}

// The group and item names of the mode: the groups it defines and the items it places.
template <class Ch>
std::vector<TableName> ModeNames(CModul& modul, const KindDescriptor<Ch>& kind, int mode) {
    std::vector<TableName> names;
    const int hartVariables = HartVariablesOfKind(modul, kind);
    for (const GroupSpec& group : kind.groups) {
        if (group.modes != 0 && (group.modes >> mode & 1) == 0) continue;
        if (group.scope == ItemScope::HartVariable) {
            for (int v = 0; v < hartVariables; ++v) names.push_back({group.nameId, 2, 0, v + group.numberBase});
            continue;
        }
        for (int c = 0; c < kind.channels; ++c) names.push_back({group.nameId, 2, c + group.numberBase});
    }
    for (const PlacedItem& item : PlaceItems(kind.items, mode, kind.channels, hartVariables))
        names.push_back(ItemTableName(item));
    return names;
}

// Deletes the module group and the groups and items of the mode.
template <class Ch>
void DeleteStructure(CModul& modul, const KindDescriptor<Ch>& kind, BSTR instanceId, IFdtContext* context, int mode) {
    modul.DTMDelete(context, instanceId, model::ids::kFdtModule, 2);
    for (const TableName& name : ModeNames(modul, kind, mode))
        modul.DTMDelete(context, instanceId, name.id, name.flags, name.number, name.second);
}

template <class Ch>
HRESULT DeleteModulParams(CModul& modul, const KindDescriptor<Ch>& kind, BSTR instanceId, IFdtContext* context,
                          int mode) {
    const bool underMark = model::g_appState.Get().IsRunswapEnabled() && mode == 1;
    Outcome result;
    auto note = [&](HRESULT hr) { result.Note(IsNotHeld(hr) ? S_OK : hr); };
    note(modul.CModul::DTMDeleteModulFromDatabase(instanceId, context, mode));
    constexpr int kGroup = 2;
    constexpr int kItem = 1;
    auto deleteParams = [&](ParamScope scope, int channel) {
        for (const ParamSpec<Ch>* spec : OrderedParams(kind, kind.steps.deleteOrder))
            if (spec->scope == scope)
                note(modul.DTMDelete(context, instanceId, spec->nameId, kItem, NameNumberOf(kind, *spec, channel)));
    };
    auto deleteLabels = [&] {
        if (underMark && !kind.markDeletesLabels) return;
        for (int t = 0; t < kind.TerminalCount(); ++t)
            for (const LabelSpec& label : kind.labels)
                note(modul.DTMDelete(context, instanceId, label.nameId, kItem, kind.labelNumber(t)));
    };
    // The parameters kept apart go last, channel by channel; under a Runswap mark they stay with
    // the other values of the module that stays in the station.
    auto deleteApart = [&] {
        if (underMark) return;
        for (const ParamEntry<Ch>& e : ApartEntries(kind, kind.channels))
            note(modul.DTMDelete(context, instanceId, e.spec->nameId, kItem, NameNumberOf(kind, *e.spec, e.channel)));
    };
    if (const StoreSteps& steps = kind.steps; steps.structureNames != nullptr || steps.deleteNamesOf != nullptr) {
        // The kind's own order: the terminal texts (first or last), the module group, the groups
        // and items of the present mode, then channel by channel its groups and items and its
        // values.
        if (steps.textsDeletedFirst) deleteLabels();
        note(modul.DTMDelete(context, instanceId, model::ids::kFdtModule, kGroup));
        std::vector<TableName> names;
        if (steps.deleteNamesOf != nullptr) steps.deleteNamesOf(kind.ShapeOf(modul).mode, names);
        for (const auto& [id, flags, number, second] : names)
            note(modul.DTMDelete(context, instanceId, id, flags, number, second));
        for (int c = 0; steps.structureNames != nullptr && c < kind.channels; ++c) {
            names.clear();
            steps.structureNames(c, names);
            for (const auto& [id, flags, number, second] : names)
                note(modul.DTMDelete(context, instanceId, id, flags, number, second));
            if (!underMark) deleteParams(ParamScope::Channel, c);
        }
        for (int c = 0; steps.structureNames == nullptr && !underMark && c < kind.channels; ++c)
            deleteParams(ParamScope::Channel, c);
        if (!underMark) deleteParams(ParamScope::Module, 0);
        if (!steps.textsDeletedFirst) deleteLabels();
        deleteApart();
        return result.Result();
    }
    note(modul.DTMDelete(context, instanceId, model::ids::kFdtModule, kGroup));
    // The kind's item table: every row of every mode, so a mode change leaves nothing behind.
    for (const auto& [id, flags, number, second] : TableNames(kind))
        note(modul.DTMDelete(context, instanceId, id, flags, number, second));
    for (size_t k = 0; k < kind.bits.size(); ++k) {
        const ChannelBits& b = kind.bits[k];
        const int i = int(k);
        const bool itemsFirst = i == 0 && kind.steps.firstChannelItemsFirst;
        for (const int flags : itemsFirst ? std::array{kItem, kGroup} : std::array{kGroup, kItem}) {
            note(modul.DTMDelete(context, instanceId, b.valueItemId, flags, i));
            note(modul.DTMDelete(context, instanceId, b.faultItemId, flags, i));
        }
        note(modul.DTMDelete(context, instanceId, model::ids::kFdtChNInv, kItem, i));
        note(modul.DTMDelete(context, instanceId, model::ids::kFdtChNNum, kItem, i));
        if (!underMark) deleteParams(ParamScope::Channel, i);
    }
    if (!underMark) {
        deleteParams(ParamScope::Module, 0);
        for (int i = 0; kind.bits.empty() && i < kind.channels; ++i) deleteParams(ParamScope::Channel, i);
    }
    deleteLabels();
    deleteApart();
    return result.Result();
}

// ---- shared items and groups -----------------------------------------------------------------

template <class Ch>
HRESULT WriteSharedAndGroups(CModul& modul, const KindDescriptor<Ch>& kind, BSTR instanceId, IFdtContext* context,
                             int flags) {
    const StoreTraces& traces = kind.steps.traces;
    if (traces.sharedStart != nullptr) {
        if (*traces.sharedStart != '\0') StepTrace(7, traces.sharedStart);
    }
    else if (kind.traceName != nullptr)
        TraceMessage(7, nullptr, 0, "%s::DTMWriteSharedDataAndGroupsInDatabase: Start\r\n", kind.traceName);
    if (model::g_appState.Get().IsStandalone()) return S_FALSE;
    Outcome result;
    const CString prefix = modul.GetParameterPrefix();
    CString slotText;
    slotText.Format("%u", unsigned(modul.GetSlot()));
    const HRESULT hrItems = model::store::Guarded([&]() -> HRESULT {
        modul.ResetParameterObject();
        IFdtParameter* p = modul.GetParameterObject();
        p->Putm_private(VARIANT_FALSE);
        auto item = [&](UINT id, LONG objectType, const _variant_t& value) {
            p->Putm_objectType(objectType);
            p->Putm_name(_bstr_t((prefix + LoadText(id)).GetString()));
            p->Putm_value(value);
            modul.DTMDelete(context, instanceId, id, 1);
            result.Note(modul.DTMWrite(instanceId, context, 0));
        };
        item(model::ids::kFdtModuleId, FDT_MODULE_ID, _variant_t(slotText.GetString()));
        {
            // The identifier the module's settings give: one to three bytes.
            const CfgData bytes = kind.ShapeOf(modul).cfg;
            _variant_t cfg;
            cfg.vt = VT_ARRAY | VT_UI1;
            cfg.parray = SafeArrayCreateVector(VT_UI1, 0, bytes.count);
            if (cfg.parray == nullptr) _com_issue_error(E_OUTOFMEMORY);
            for (LONG element = 0; element < LONG(bytes.count); ++element) {
                BYTE byte = bytes.bytes[element];
                plat::com::Check(SafeArrayPutElement(cfg.parray, &element, &byte));
            }
            item(model::ids::kFdtCfgData, FDT_MODULE_CFG_DATA, cfg);
        }
        item(model::ids::kFdtModuleType, FDT_MODULE_TYPE_NAME, _variant_t(modul.GetModuleTypeText().GetString()));
        p->Putm_protected(modul.GetDataLocked() != 0 ? VARIANT_TRUE : VARIANT_FALSE);
        // "Slot" has one VARIANT type wherever it is written: VT_I4.
        item(model::ids::kFdtSlot, FDT_MODULE_SLOT, _variant_t(LONG(modul.GetSlot())));
        p->Putm_protected(VARIANT_FALSE);
        item(model::ids::kFdtModuleRef, FDT_MODULE_REF, _variant_t(SHORT(0)));
        return S_OK;
    });
    if (FAILED(hrItems)) return hrItems;

    if ((flags & 1) == 0) {
        result.Note(model::store::Guarded([&] {
            IoLength offsets;
            IFbInstanceDataPtr store = model::store::StoreOf(context);
            const HRESULT hr = modul.DTMWriteCfgDataInDatabase(instanceId, store, offsets);
            return hr == S_FALSE ? S_OK : hr;
        }));
    }

    std::vector<CString> moduleMembers;
    for (UINT id : {model::ids::kFdtModuleId, model::ids::kFdtCfgData, model::ids::kFdtModuleType, model::ids::kFdtSlot, model::ids::kFdtModuleRef})
        moduleMembers.push_back(prefix + LoadText(id));
    auto define = [&](const CString& name, BYTE groupId, const std::vector<CString>& members) {
        bool raised = false;
        const HRESULT hr = DefineGroup(context, instanceId, name, groupId, members, &raised);
        const bool traced = groupId != FDT_GROUP_MODULE || raised || !kind.steps.moduleGroupTracedWhenRaised;
        if (FAILED(hr) && traced && traces.groupFailed == nullptr && kind.traceName != nullptr)
            TraceMessage(5, nullptr, 0, "%s:  DefineGroup %s mit Errorcode = %X fehlgeschlagen!\r\n", kind.traceName,
                         name.GetString(), unsigned(hr));
        result.Note(hr);
        return hr;
    };
    // A channel or HART variable's group with the kind's lines: before it, after it, or its
    // failure with its place among the module group's channel groups.
    constexpr size_t kSharedNames = 5;
    auto defineTraced = [&](const CString& name, const std::vector<CString>& members, const char* line,
                            const char* lineOk, unsigned level, unsigned first, unsigned second) {
        const unsigned element = unsigned(moduleMembers.size() - kSharedNames);
        StepTrace(level, line, first, second);
        const HRESULT hr = define(name, FDT_GROUP_CHANNEL, members);
        if (SUCCEEDED(hr))
            StepTrace(7, lineOk, first, second);
        else
            StepTrace(5, traces.groupFailed, element, name.GetString(), unsigned(hr));
        moduleMembers.push_back(name);
    };
    // The groups of the kind's table: a channel's items of the group's rows that the mode has.
    // What another mode wrote goes first, so a mode change leaves no item or group behind.
    // A name the mode has (another row may give the same name) stays, and so do the names the
    // kind's item write deletes itself.
    const std::vector<PlacedItem> items = ItemsOf(modul, kind);
    const int mode = kind.ShapeOf(modul).mode;
    std::vector<TableName> kept = ModeNames(modul, kind, mode);
    kept.insert(kept.end(), kind.steps.itemDeletes.begin(), kind.steps.itemDeletes.end());
    for (const TableName& name : TableNames(kind))
        if (std::find(kept.begin(), kept.end(), name) == kept.end())
            modul.DTMDelete(context, instanceId, name.id, name.flags, name.number, name.second);
    const int hartVariables = HartVariablesOfKind(modul, kind);
    for (const GroupSpec& group : kind.groups) {
        if (group.modes != 0 && (group.modes >> mode & 1) == 0) continue;
        if (group.scope == ItemScope::HartVariable) {
            // A group per HART variable: its items of that number.
            for (int v = 0; v < hartVariables; ++v) {
                const int number = v + group.numberBase;
                std::vector<CString> members;
                for (const UINT id : group.memberIds)
                    for (const PlacedItem& item : items)
                        if (item.row->nameId == id && item.row->scope == ItemScope::HartVariable && item.number == number)
                            members.push_back(prefix + ItemName(item));
                const CString name = prefix + FormatText(group.nameId, 0, number) + "_GR";
                defineTraced(name, members, traces.groupHart, traces.groupHartOk, 5, 0, unsigned(v));
            }
            continue;
        }
        for (int c = 0; c < kind.channels; ++c) {
            std::vector<CString> members;
            bool written = false;
            for (size_t k = 0; k < group.memberIds.size(); ++k) {
                const UINT id = group.memberIds[k];
                const size_t before = members.size();
                for (const PlacedItem& item : items) {
                    if (item.row->nameId != id || item.channel != c) continue;
                    if (k < group.memberNumbers.size() && item.number != c + group.memberNumbers[k]) continue;
                    members.push_back(prefix + ItemName(item));
                }
                written = written || members.size() > before;
                if (members.size() == before && group.listsUnwritten && k < group.memberNumbers.size())
                    members.push_back(prefix + FormatText(id, c + group.memberNumbers[k]));
            }
            if (!written) continue;
            const CString name = prefix + FormatText(group.nameId, c + group.numberBase) + "_GR";
            defineTraced(name, members, traces.groupBase, traces.groupBaseOk, 7, 0, 0);
        }
    }
    for (size_t k = 0; k < kind.bits.size(); ++k) {
        const int i = int(k);
        if (kind.traceName != nullptr)
            TraceMessage(7, nullptr, 0, "%s::DTMWriteSharedDataAndGroupsInDatabase: Gruppendefinition Basis Kanal %u\r\n",
                         kind.traceName, unsigned(i));
        const CString value = prefix + FormatText(kind.bits[k].valueItemId, i);
        const CString fault = prefix + FormatText(kind.bits[k].faultItemId, i);
        const CString number = prefix + FormatText(model::ids::kFdtChNNum, i);
        define(value + "_GR", FDT_GROUP_CHANNEL, {value, prefix + FormatText(model::ids::kFdtChNInv, i), number});
        moduleMembers.push_back(value + "_GR");
        // A channel without a line-fault bit has no fault group.
        if (kind.bits[k].faultBit < 0) continue;
        define(fault + "_GR", FDT_GROUP_CHANNEL, {fault, number});
        moduleMembers.push_back(fault + "_GR");
    }
    model::store::Guarded([&] {
        modul.GetParameterObject()->Putm_name(_bstr_t((prefix + LoadText(model::ids::kFdtModule) + "_GR").GetString()));
        return S_OK;
    });
    const CString moduleGroup = prefix + LoadText(model::ids::kFdtModule) + "_GR";
    if (const HRESULT hr = define(moduleGroup, FDT_GROUP_MODULE, moduleMembers); FAILED(hr))
        StepTrace(5, traces.moduleGroupFailed, moduleGroup.GetString(), unsigned(hr));
    return result.Result();
}

}  // namespace modules
