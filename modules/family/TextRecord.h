#pragma once
// The station text engine of the module families: the module part of a record of the station
// text export and import, after the base part that CModul writes and reads, from the kind's runs
// of fields (TextRun) for layout 0 (module records of one line) or layout 2 (two lines).
//
// Export writes every field in table order; import reads them back in the same order into the
// same members. A field missing at the end of a line keeps its member; a number field that holds
// no number or one out of its range refuses the record: the rest is still read past, so the
// import can tell where the next record begins, and the first refusal names slot and field.

#include <algorithm>
#include <climits>
#include <functional>
#include <span>

#include "model/ModFile.h"
#include "modules/family/KindDescriptor.h"
#include "platform/base/Trace.h"
#include "modules/family/FamilyStringIds.h"

namespace modules {

// The range and the field name (for the refusal) of a number field of data channel d, and the
// store parameter of the member it carries (0: none, the firmware major): where the kind has that
// parameter, its domain gives the range.
struct TextFieldLimits {
    int min;
    int max;
    CString name;
    UINT paramId = 0;
};
TextFieldLimits LimitsOfTextField(TextField field, int d);
// The refusal of a record: "The module in slot %1 holds an invalid value in the field "%2" ...".
CString TextFieldProblem(const CModul& modul, const CString& field);
// A value cut toward zero to an int (no number: 0, beyond the int range: its bound).
int CutToInt(double value);

namespace detail {

// Calls `each(field, d, paramId)` for every field of the runs, in order.
template <class Each>
void ForEachTextField(std::span<const TextRun> runs, int channels, Each&& each) {
    for (const TextRun& run : runs) {
        const int last = run.last < 0 ? channels - 1 : std::min(run.last, channels - 1);
        for (int d = run.first; d <= last; ++d)
            for (int f = 0; f < run.count; ++f) each(run.fields[size_t(f)], d, run.params[size_t(f)]);
    }
}

// The terminals a Labels field holds: the first `count` (its entry in the run's params), or
// every terminal for 0.
inline int LabelledTerminals(int terminals, UINT count) {
    return count != 0 ? std::min(terminals, int(count)) : terminals;
}
// A parameter field's text: numbers in decimal (64 bits), single-precision values with the digits
// that give them back unchanged.
CString ParamFieldText(VARTYPE vt, double number);
// The number of a parameter field's text; false when it holds none.
bool ParseParamField(VARTYPE vt, const CString& text, double& number);

}  // namespace detail

// How a record's delays reach and leave the module (its delay operations, with their rules).
struct TextDelays {
    std::function<int(int d, bool on)> get;
    std::function<void(int d, bool on, int ms)> set;
};

template <class Ch>
void ExportTextRecord(CModul& modul, DataOrder<Ch> channels, const KindDescriptor<Ch>& kind,
                      std::span<const TextRun> runs, const TextDelays& delays, CModFile& file) {
    detail::ForEachTextField(runs, int(channels.size()), [&](TextField field, int d, UINT paramId) {
        const Ch& c = channels[size_t(d)];
        switch (field) {
            case TextField::Param:
                if (const ParamSpec<Ch>* param = FindParam(kind, paramId)) {
                    file.WriteString(param->vt == VT_BSTR
                                         ? ParamText(*param, modul, channels, d)
                                         : detail::ParamFieldText(param->vt, ParamNumber(*param, modul, channels, d)),
                                     TRUE);
                }
                break;
            case TextField::Lfd: file.WriteInt(c.GetLfdOn()); break;
            case TextField::InputLogic:
                if constexpr (requires { c.GetInputLogic(); }) file.WriteInt(c.GetInputLogic());
                break;
            case TextField::DelayOn: file.WriteUInt(UINT(delays.get(d, true))); break;
            case TextField::DelayOff: file.WriteUInt(UINT(delays.get(d, false))); break;
            case TextField::Tag: file.WriteString(c.GetTagNo(), TRUE); break;
            case TextField::Firmware: file.WriteInt(modul.GetFwMajor()); break;
            case TextField::FailSafe: file.WriteInt(CutToInt(c.GetFailSafeValue())); break;
            case TextField::Zero: file.WriteInt(0); break;
            case TextField::Version: file.WriteInt(modul.GetExportVersion()); break;
            case TextField::LineEnd: file.WriteRaw("\r\n", 2); break;
            case TextField::Labels:
                for (int t = 0; t < detail::LabelledTerminals(kind.TerminalCount(), paramId); ++t) {
                    for (const LabelSpec& label : kind.labels) {
                        const CStringArray& texts = (modul.*label.array)();
                        file.WriteString(t < texts.GetSize() ? texts[t] : CString(), TRUE);
                    }
                }
                break;
        }
    });
}

// Answers the first refusal (empty when every field was taken).
template <class Ch>
CString ImportTextRecord(CModul& modul, DataOrder<Ch> channels, const KindDescriptor<Ch>& kind,
                         std::span<const TextRun> runs, const TextDelays& delays, CModFile& file, CString& line) {
    CString problem;
    detail::ForEachTextField(runs, int(channels.size()), [&](TextField field, int d, UINT paramId) {
        if (field == TextField::LineEnd) {
            file.NextLine(line);
            return;
        }
        if (field == TextField::Labels) {
            for (int t = 0; t < detail::LabelledTerminals(kind.TerminalCount(), paramId); ++t) {
                for (const LabelSpec& label : kind.labels) {
                    CStringArray& texts = (modul.*label.array)();
                    if (!model::LineUsedUp(line) && t < texts.GetSize()) texts[t] = file.ReadString(line);
                }
            }
            return;
        }
        if (model::LineUsedUp(line)) return;
        Ch& c = channels[size_t(d)];
        const CString text = file.ReadString(line);
        // A channel's TAG (a text field, or the text parameter every kind keeps it in) longer
        // than its field is refused, not cut.
        const auto refuseLongTag = [&](UINT nameId) {
            if (CModul::FitsTagField(text)) return false;
            if (problem.IsEmpty()) {
                problem = TextFieldProblem(modul, FormatText(nameId, d + 1));
                TraceMessage(5, nullptr, 0, "%s::ImportFromTextFile: Slot = %u, a channel TAG of %d bytes refused\r\n",
                             kind.className, unsigned(modul.GetSlot()), text.GetLength());
            }
            return true;
        };
        if (field == TextField::Tag) {
            if (!refuseLongTag(modules::ids::kParamTag)) c.SetTagNo(text);
            return;
        }
        if (field == TextField::Zero || field == TextField::Version) return;
        if (field == TextField::Param) {
            const ParamSpec<Ch>* param = FindParam(kind, paramId);
            if (param == nullptr) return;
            if (param->vt == VT_BSTR) {
                if (!refuseLongTag(param->nameId)) SetParamText(*param, modul, channels, d, text);
                return;
            }
            double number = 0.0;
            if (!detail::ParseParamField(param->vt, text, number) || !param->Domain().Take(number)) {
                if (problem.IsEmpty()) {
                    problem = TextFieldProblem(modul, LoadText(param->nameId));
                    TraceMessage(5, nullptr, 0, "%s::ImportFromTextFile: Slot = %u, field \"%s\" holds \"%s\"\r\n",
                                 kind.className, unsigned(modul.GetSlot()), LoadText(param->nameId).GetString(),
                                 text.GetString());
                }
                return;
            }
            SetParamNumber(*param, modul, channels, d, number);
            return;
        }
        TextFieldLimits limits = LimitsOfTextField(field, d);
        if (const ParamSpec<Ch>* member = limits.paramId != 0 ? FindParam(kind, limits.paramId) : nullptr) {
            const MemberDomain domain = member->Domain();
            limits.min = int(std::max(domain.min, double(INT_MIN)));
            limits.max = int(std::min(domain.max, double(INT_MAX)));
        }
        int value = 0;
        if (!model::ParseFieldInt(text, value) || value < limits.min || value > limits.max) {
            if (problem.IsEmpty()) {
                problem = TextFieldProblem(modul, limits.name);
                TraceMessage(5, nullptr, 0, "%s::ImportFromTextFile: Slot = %u, field \"%s\" holds \"%s\"\r\n",
                             kind.className, unsigned(modul.GetSlot()), limits.name.GetString(), text.GetString());
            }
            return;
        }
        switch (field) {
            case TextField::Lfd: c.SetLfdOn(value); break;
            case TextField::InputLogic:
                if constexpr (requires { c.SetInputLogic(value); }) c.SetInputLogic(value);
                break;
            case TextField::Firmware: modul.SetFwMajor(value); break;
            case TextField::FailSafe: c.SetFailSafeValue(value); break;
            case TextField::DelayOn: delays.set(d, true, value); break;
            case TextField::DelayOff: delays.set(d, false, value); break;
            default: break;
        }
    });
    return problem;
}

}  // namespace modules
