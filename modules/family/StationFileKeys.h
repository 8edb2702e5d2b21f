#pragma once
// The station-file engine of the module families: a kind's key table (FileKeySpec) saved into
// and loaded from the module's section of the current profile file (station files, module files,
// the default file), after the common keys that CModul writes and reads.
//
// Keys come from the string table: a text with "%1" gets the number put in; a text that ends in
// "1" ("Delay On Ch1") is used without that "1" and followed by the number. Written in this
// order: the key families before `labelsAfter`, the four labels of every terminal entry, the rest
// of the table; each family for all its channels (data order) before the next. A kind may name
// blocks of keys, from the first key on, that are written channel by channel instead
// (KindDescriptor::fileKeyBlocks).
//
// Loading: a missing key gives its default; a value outside the range the module keeps is not
// taken (traced with slot and key): it loads as the key's default, or clamped where the store
// parameter clamps. With textsOnly only the labels are read. Last, an empty module TAG takes the
// TAG of the module's first channel.

#include <algorithm>
#include <cmath>
#include <span>
#include <vector>

#include "model/ProfileFile.h"
#include "modules/family/KindDescriptor.h"
#include "modules/family/Scaling.h"
#include "platform/base/Trace.h"

namespace modules {

// The key of a text for a number: "%1" replaced, or a final "1" replaced.
CString FileKeyName(UINT id, int number);
// A number in the shortest general form with at most `digits` significant digits; a whole
// number keeps its decimal point. Digits 0 (kFloatRoundTrip): the fewest digits, 5 at least,
// that give the same single-precision value back.
CString FloatText(double value, int digits);
// A 64-bit key: written in decimal; a missing key or one without digits gives `def` or 0, as
// GetFileInt does.
void WriteFileLongLong(CProfileFile& file, const CString& section, const CString& key, long long value);
long long GetFileLongLong(CProfileFile& file, const CString& section, const CString& key, long long def);
// The number a FloatText key holds; false when the text holds none.
bool ParseFloatText(const CString& text, double& value);

namespace detail {

inline int LastChannel(const FileKeySpec& key, int channels) {
    if (key.numberBase == kOneKey) return key.first;
    return key.last < 0 ? channels - 1 : std::min(key.last, channels - 1);
}

inline CString KeyOf(const FileKeySpec& key, int d) {
    return key.numberBase == kOneKey ? LoadText(key.keyId) : FileKeyName(key.keyId, d + key.numberBase);
}

// A value from the file into the channel (or the module) through the parameter, as the member's
// domain keeps it, or the key's default when the domain does not hold it.
template <class Ch>
void TakeFileValue(CModul& modul, const KindDescriptor<Ch>& kind, const ParamSpec<Ch>& param,
                   const DataOrder<Ch>& channels, int d, const CString& name, double value, double def) {
    const MemberDomain domain = param.Domain();
    if (!domain.Take(value)) {
        const double taken = param.outOfRange == OutOfRange::Clamp && value == value
                                 ? domain.Kept(std::clamp(value, domain.min, domain.max))
                                 : def;
        TraceMessage(5, nullptr, 0, "%s::LoadFromStationFile: Slot = %u, %s=%g out of range, %g taken\r\n",
                     kind.className, unsigned(modul.GetSlot()), name.GetString(), value, taken);
        value = taken;
    }
    SetParamNumber(param, modul, channels, d, value);
}

}  // namespace detail

template <class Ch>
void SaveLabelsToFile(CModul& modul, const KindDescriptor<Ch>& kind, CProfileFile& file, const CString& section) {
    for (int e = 0; e < kind.TerminalCount(); ++e) {
        for (const LabelSpec& label : kind.labels) {
            const CStringArray& texts = (modul.*label.array)();
            file.WriteFileString(section, FileKeyName(label.nameId, kind.labelNumber(e)),
                                 e < texts.GetSize() ? texts[e] : CString());
        }
    }
}

// One key of data channel d (its value through the key's parameter); a key of packed bits holds
// every channel.
template <class Ch>
void SaveFileKey(CModul& modul, DataOrder<Ch> channels, const KindDescriptor<Ch>& kind, const FileKeySpec& key, int d,
                 CProfileFile& file, const CString& section) {
    const ParamSpec<Ch>* param = FindParam(kind, key.paramId);
    if (param == nullptr) return;
    // A key that packs several values writes each as its domain holds it; a value the domain does
    // not hold is written as the key's default, since the packed key could not show it refused.
    auto heldOr = [](const ParamSpec<Ch>& spec, double value, int def) {
        return spec.Domain().Take(value) ? int(value) : def;
    };
    if (key.value == FileValue::PackedBits) {
        int packed = 0;
        for (int k = 0; k < int(channels.size()); ++k)
            packed |= (heldOr(*param, param->get(channels[size_t(k)]), 0) & 1) << (2 * channels.ObjectIndex(k));
        file.WriteFileInt(section, LoadText(key.keyId), packed);
        return;
    }
    const CString name = detail::KeyOf(key, d);
    const double number = param->vt == VT_BSTR ? 0.0 : ParamNumber(*param, modul, channels, d);
    switch (key.value) {
        case FileValue::Text: file.WriteFileString(section, name, ParamText(*param, modul, channels, d)); break;
        case FileValue::Hundredths: file.WriteFileInt(section, name, RoundHundredths(number)); break;
        case FileValue::Hundredths64:
            WriteFileLongLong(file, section, name, RoundScaled(number, 100.0, 0.0, LLONG_MIN, LLONG_MAX));
            break;
        case FileValue::StatusWord: {
            const ParamSpec<Ch>* flag = FindParam(kind, key.flagParamId);
            const int with = flag != nullptr ? heldOr(*flag, ParamNumber(*flag, modul, channels, d), key.def >> 8) & 1 : 0;
            file.WriteFileInt(section, name, (heldOr(*param, number, key.def) & 0xFF) | with << 8);
            break;
        }
        case FileValue::FloatText: file.WriteFileString(section, name, FloatText(number, int(key.flagParamId))); break;
        default: file.WriteFileInt(section, name, int(number)); break;
    }
}

template <class Ch>
void SaveFileKeys(CModul& modul, DataOrder<Ch> channels, const KindDescriptor<Ch>& kind, const CString& section) {
    CProfileFile& file = model::g_profileFile.Get();
    const int n = int(channels.size());
    // The keys from `first` on, `count` of them: channel by channel, or key by key.
    auto saveRun = [&](size_t first, size_t count, bool byChannel) {
        if (byChannel) {
            for (int d = 0; d < n; ++d)
                for (size_t i = first; i < first + count; ++i) {
                    const FileKeySpec& key = kind.fileKeys[i];
                    if (d >= key.first && d <= detail::LastChannel(key, n))
                        SaveFileKey(modul, channels, kind, key, d, file, section);
                }
            return;
        }
        for (size_t i = first; i < first + count; ++i) {
            const FileKeySpec& key = kind.fileKeys[i];
            const int last = key.value == FileValue::PackedBits ? key.first : detail::LastChannel(key, n);
            for (int d = key.first; d <= last; ++d) SaveFileKey(modul, channels, kind, key, d, file, section);
        }
    };
    size_t block = 0;
    const size_t tail = kind.fileKeys.size() - std::min(kind.fileKeys.size(), size_t(kind.fileKeysByChannelAtEnd));
    for (size_t i = 0; i <= kind.fileKeys.size();) {
        if (int(i) == kind.labelsAfter) SaveLabelsToFile(modul, kind, file, section);
        if (i == kind.fileKeys.size()) break;
        const bool inTail = kind.fileKeysByChannelAtEnd > 0 && i >= tail;
        const bool byChannel = inTail || block < kind.fileKeyBlocks.size();
        size_t count = inTail ? kind.fileKeys.size() - i : byChannel ? size_t(kind.fileKeyBlocks[block++]) : 1;
        count = std::min(count, kind.fileKeys.size() - i);
        // The labels' place splits no block.
        saveRun(i, std::max<size_t>(count, 1), byChannel);
        i += std::max<size_t>(count, 1);
    }
}

template <class Ch>
void LoadFileKeys(CModul& modul, DataOrder<Ch> channels, const KindDescriptor<Ch>& kind, const CString& section,
                  int textsOnly) {
    CProfileFile& file = model::g_profileFile.Get();
    const int n = int(channels.size());
    for (const LabelSpec& label : kind.labels) {
        CStringArray& texts = (modul.*label.array)();
        if (texts.GetSize() < kind.TerminalCount()) texts.SetSize(kind.TerminalCount());
        for (int e = 0; e < kind.TerminalCount(); ++e)
            texts[e] = file.GetFileString(section, FileKeyName(label.nameId, kind.labelNumber(e)), " ");
    }
    if (textsOnly == 0) {
        // The channels as the keys' defaults leave them, for the kind's channel rule.
        std::vector<Ch> defaults;
        if (kind.channelRule.holds != nullptr)
            for (int d = 0; d < n; ++d) defaults.push_back(channels[size_t(d)]);
        for (const FileKeySpec& key : kind.fileKeys) {
            const ParamSpec<Ch>* param = FindParam(kind, key.paramId);
            if (param == nullptr) continue;
            // The default of channel d, in the member's units: the key's; the channel's current
            // value where the key says so; or the value a parameter read before holds now.
            const bool hundredths = key.value == FileValue::Hundredths || key.value == FileValue::Hundredths64;
            auto defaultOf = [&](int d) -> double {
                if (key.defaultFromParamId != 0)
                    if (const ParamSpec<Ch>* from = FindParam(kind, key.defaultFromParamId))
                        return ParamNumber(*from, modul, channels, d);
                if (key.def == kDefaultIsCurrent && d >= 0 && d < n) return ParamNumber(*param, modul, channels, d);
                return hundredths ? FromHundredths(key.def) : double(key.def);
            };
            // A key and the key read in its place when it gives `fallbackWhen`.
            auto readInt = [&](const CString& name, int def) {
                int value = file.GetFileInt(section, name, def);
                if (key.fallbackId != 0 && value == key.fallbackWhen) {
                    const CString fallback = key.fallbackId == kFallbackCut ? name.Left(name.GetLength() - 1)
                                                                            : LoadText(key.fallbackId);
                    value = file.GetFileInt(section, fallback, key.fallbackWhen);
                    if (value == key.fallbackWhen) value = key.elseValue;
                }
                return value;
            };
            if (key.value == FileValue::PackedBits) {
                const int packed = readInt(LoadText(key.keyId), key.def);
                for (int d = 0; d < n; ++d)
                    param->set(channels[size_t(d)], (packed >> (2 * channels.ObjectIndex(d))) & 1);
                continue;
            }
            for (int d = key.first; d <= detail::LastChannel(key, n); ++d) {
                const CString name = detail::KeyOf(key, d);
                const double def = defaultOf(d);
                if (size_t(d) < defaults.size() && key.value == FileValue::Hundredths) param->set(defaults[size_t(d)], def);
                switch (key.value) {
                    case FileValue::Text: SetParamText(*param, modul, channels, d, file.GetFileString(section, name, " ")); break;
                    case FileValue::Hundredths:
                        detail::TakeFileValue(modul, kind, *param, channels, d, name,
                                              FromHundredths(readInt(name, RoundHundredths(def))), def);
                        break;
                    case FileValue::Hundredths64: {
                        const long long read = GetFileLongLong(file, section, name, RoundScaled(def, 100.0, 0.0, LLONG_MIN, LLONG_MAX));
                        detail::TakeFileValue(modul, kind, *param, channels, d, name, Unscaled(read, 100.0, 0.0), def);
                        break;
                    }
                    case FileValue::StatusWord: {
                        // A word beyond the status byte and the flag bit is refused in both
                        // parts (each then takes its default, traced), not cut to them.
                        const int word = readInt(name, key.def);
                        const bool inWord = word >= int(kStatusWordValue.min) && word <= int(kStatusWordValue.max);
                        detail::TakeFileValue(modul, kind, *param, channels, d, name, inWord ? word & 0xFF : word,
                                              key.def & 0xFF);
                        if (const ParamSpec<Ch>* flag = FindParam(kind, key.flagParamId))
                            detail::TakeFileValue(modul, kind, *flag, channels, d, name, word >> 8, (key.def >> 8) & 1);
                        break;
                    }
                    case FileValue::FloatText: {
                        // A key present with an empty value reads as 0.0; a missing key as the default.
                        double value = def;
                        const CString text = file.GetFileString(section, name, FloatText(def, int(key.flagParamId)));
                        if (text.IsEmpty())
                            value = 0.0;
                        else if (!ParseFloatText(text, value))
                            value = HUGE_VAL;  // no number: refused like a value out of range
                        detail::TakeFileValue(modul, kind, *param, channels, d, name, value, def);
                        break;
                    }
                    default:
                        detail::TakeFileValue(modul, kind, *param, channels, d, name, readInt(name, int(def)), def);
                        break;
                }
            }
        }
        for (size_t d = 0; d < defaults.size(); ++d)
            KeepChannelRule(kind.channelRule, modul, "LoadFromStationFile", int(d), channels[d], defaults[d]);
    }
    modul.SetTagFromFirstChannel();
}

}  // namespace modules
