// The binary modules' records of the station text export and import (see BinaryModul.h).
#include <initializer_list>
#include <vector>

#include "model/ModFile.h"
#include "modules/binary/BinaryModul.h"
#include "platform/base/Trace.h"

namespace modules::binary {

namespace {

constexpr UINT kInvalidField = 62993;  // "The module in slot %1 holds an invalid value in the field ..."
constexpr UINT kFirmwareName = 62994;  // "Firmware Major"
constexpr UINT kLfdName = 63594;       // "LFD Channel %1"
constexpr UINT kInputLogicName = 63596;
constexpr UINT kDelayOnName = 63585;
constexpr UINT kDelayOffName = 63586;
// The firmware major a module carries: 0 while its station has none, else a four-bit number.
constexpr int kMaxFirmwareMajor = 15;

enum class What : BYTE { Lfd,
                         InputLogic,
                         DelayOn,
                         DelayOff,
                         Tag,
                         Labels,
                         Firmware,
                         LineEnd };

struct Item {
    What what;
    int channel;  // from 0, for the per-channel items
};

// The module part of a record, after the base part. Up to four channels (one slot): the TAG of
// channel 1 stands last and the firmware major is carried. More channels: the channels in order,
// with their input logic.
std::vector<Item> RecordOf(int channels, bool twoLines) {
    std::vector<Item> r;
    auto add = [&](What what, int channel = 0) { r.push_back({what, channel}); };
    auto each = [&](int from, std::initializer_list<What> whats) {
        for (int k = from; k < channels; ++k)
            for (What what : whats) add(what, k);
    };
    using enum What;
    if (channels > 4) {
        if (twoLines) {
            each(0, {Lfd, InputLogic, DelayOn, DelayOff});
            add(LineEnd);
            each(0, {Tag});
        } else {
            add(LineEnd);
            each(0, {Tag, Lfd, InputLogic, DelayOn, DelayOff, LineEnd});
        }
        add(Labels);
        add(LineEnd);
        return r;
    }
    each(0, {Lfd});
    if (twoLines) {
        add(Firmware);
        each(0, {DelayOn, DelayOff});
        add(LineEnd);
        each(1, {Tag});
        add(Labels);
    } else {
        add(Labels);
        add(Firmware);
        each(1, {Tag});
        each(0, {DelayOn, DelayOff});
    }
    add(Tag, 0);
    add(LineEnd);
    return r;
}

struct Limits {
    int min;
    int max;
    CString name;
};

Limits LimitsOf(const Item& item) {
    switch (item.what) {
        case What::Lfd: return {0, 1, FormatText(kLfdName, item.channel + 1)};
        case What::InputLogic: return {0, 1, FormatText(kInputLogicName, item.channel + 1)};
        case What::DelayOn: return {0, kMaxDelay, FormatText(kDelayOnName, item.channel + 1)};
        case What::DelayOff: return {0, kMaxDelay, FormatText(kDelayOffName, item.channel + 1)};
        default: return {0, kMaxFirmwareMajor, LoadText(kFirmwareName)};
    }
}

}  // namespace

void CBinaryModul::ExportToTextFile(CModFile* file, int layout) {
    if (file == nullptr) return;
    CModul::ExportToTextFile(file, 0);
    for (const Item& item : RecordOf(m_kind.channels, layout == 2)) {
        const CBinChannel& c = m_aChannels[size_t(item.channel)];
        switch (item.what) {
            case What::Lfd: file->WriteInt(c.GetLfdOn()); break;
            case What::InputLogic: file->WriteInt(c.GetInputLogic()); break;
            case What::DelayOn: file->WriteUInt(UINT(c.GetDelayOn())); break;
            case What::DelayOff: file->WriteUInt(UINT(c.GetDelayOff())); break;
            case What::Tag: file->WriteString(c.GetTagNo(), TRUE); break;
            case What::Firmware: file->WriteInt(m_nFwMajor); break;
            case What::LineEnd: file->WriteRaw("\r\n", 2); break;
            case What::Labels:
                for (int t = 0; t < m_kind.TerminalCount(); ++t) {
                    for (const LabelSpec& label : TerminalLabels()) {
                        const CStringArray& texts = (this->*label.array)();
                        file->WriteString(t < texts.GetSize() ? texts[t] : CString(), TRUE);
                    }
                }
                break;
        }
    }
}

void CBinaryModul::ImportFromTextFile(CModFile* file, CString& line, int layout, const int* columns) {
    if (file == nullptr) return;
    CModul::ImportFromTextFile(file, line, layout, columns);
    if (layout == 1) return;  // the column-mapped import takes the base fields only
    for (const Item& item : RecordOf(m_kind.channels, layout == 2)) {
        if (item.what == What::LineEnd) {
            file->NextLine(line);
            continue;
        }
        if (item.what == What::Labels) {
            for (int t = 0; t < m_kind.TerminalCount(); ++t) {
                for (const LabelSpec& label : TerminalLabels()) {
                    CStringArray& texts = (this->*label.array)();
                    if (!model::LineUsedUp(line) && t < texts.GetSize()) texts[t] = file->ReadString(line);
                }
            }
            continue;
        }
        if (model::LineUsedUp(line)) continue;
        CBinChannel& c = m_aChannels[size_t(item.channel)];
        const CString text = file->ReadString(line);
        if (item.what == What::Tag) {
            c.SetTagNo(text);
            continue;
        }
        // A number that is none, or out of its range, refuses the record: the rest is still read
        // past, so the import can tell where the next record would begin.
        const Limits limits = LimitsOf(item);
        int value = 0;
        if (!model::ParseFieldInt(text, value) || value < limits.min || value > limits.max) {
            if (m_strImportProblem.IsEmpty()) {
                CString slot;
                slot.Format("%u", unsigned(m_wSlot));
                m_strImportProblem = FormatText(kInvalidField, slot, limits.name);
                TraceMessage(5, nullptr, 0, "%s::ImportFromTextFile: Slot = %u, field \"%s\" holds \"%s\"\r\n",
                             m_kind.className, unsigned(m_wSlot), limits.name.GetString(), text.GetString());
            }
            continue;
        }
        switch (item.what) {
            case What::Lfd: c.SetLfdOn(value); break;
            case What::InputLogic: c.SetInputLogic(value); break;
            case What::Firmware: m_nFwMajor = value; break;
            // Channels with delay operations take the delays through them (the test mode's rule
            // applies); the others store them as read.
            case What::DelayOn:
            case What::DelayOff: {
                const bool on = item.what == What::DelayOn;
                if (item.channel < m_kind.delayChannels) {
                    SetDelay(item.channel, on, value);
                } else if (on) {
                    c.SetDelayOn(value);
                } else {
                    c.SetDelayOff(value);
                }
                break;
            }
            default: break;
        }
    }
}

}  // namespace modules::binary
