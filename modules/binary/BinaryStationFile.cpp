// CBinaryModul in the station file: the channel settings and terminal labels of a binary module
// in its section of the current profile file (station files, module files, the default file),
// after the common keys that CModul writes and reads.
//
// Keys come from the string table: a text with "%1" gets the number put in; a text that ends in
// "1" ("Delay On Ch1") is used without that "1" and followed by the number. Integers are signed
// decimal; the substitute and simulation values (percent) are kept times 100, truncated toward
// zero. Written in this order: the channel TAGs, the four labels of every terminal entry, nine
// integer families (each for all channels before the next), then the input logic: one packed
// key ("Input Logic", two bits per channel), or on the 8-channel module one key per channel
// followed by the contact modes.
#include <algorithm>
#include <climits>
#include <cmath>

#include "model/ProfileFile.h"
#include "modules/binary/BinaryModul.h"
#include "platform/base/Trace.h"

namespace modules::binary {
namespace {

constexpr UINT kKeyTag = 63595;           // "TagNo. K%1"
constexpr UINT kKeyInputLogic = 63318;    // "Input Logic"
constexpr UINT kKeyInputLogicCh = 63314;  // "Input Logic Ch1", also the packed value of old files
constexpr const char* kMissingText = " ";
constexpr int kNoInputLogic = -1;

// One integer key per channel: the file key, the store parameter whose accessor and range it
// shares, the value a missing or refused key gives, and whether the value is a percentage.
struct ChannelKey {
    UINT keyId;
    UINT paramId;
    int def;
    bool percent;
};

// The nine families every binary module writes, in file order.
constexpr ChannelKey kChannelKeys[] = {
    {63212, 63594, 1, false},  // "LFD Channel 1"
    {63550, 63585, 0, false},  // "Delay On Ch1"
    {63553, 63586, 0, false},  // "Delay Off Ch1"
    {63570, 63591, 0, false},  // "A-Mode Ch1"
    {63573, 63592, 1, false},  // "F-Mode Ch1"
    {63556, 63587, 0, true},   // "Fail Safe Ch1"
    {63563, 63589, 0, true},   // "Simulation Ch1"
    {63560, 63588, 2, false},  // "Fail Safe Status Ch1"
    {63567, 63590, 2, false},  // "Simulation Status Ch1"
};

// The 8-channel module's keys in place of "Input Logic".
constexpr ChannelKey kWideKeys[] = {
    {kKeyInputLogicCh, 63596, 0, false},  // "Input Logic Ch1"
    {63593, 63593, 0, false},             // "Contact Mode Ch%1"
};

// The 8-channel module (more than four channels) keeps its input logic channel by channel and
// its contact modes; the others pack the input logic into one key.
bool KeepsInputLogicPerChannel(const Kind& kind) { return kind.channels > 4; }

// The key of a text for a number: "%1" replaced, or a final "1" replaced.
CString FileKey(UINT id, int number) {
    const CString text = LoadText(id);
    if (text.Find("%1") >= 0) return FormatText(id, number);
    CString digits;
    digits.Format("%d", number);
    return text.Left(text.GetLength() - 1) + digits;
}

const ParamSpec<CBinChannel>& ParamOf(UINT id) {
    const auto params = ChannelParams(false);
    const auto found =
        std::find_if(params.begin(), params.end(), [id](const ParamSpec<CBinChannel>& p) { return p.nameId == id; });
    return found != params.end() ? *found : params.front();
}

// A percentage times 100, truncated toward zero and held within int (NaN gives 0). The product
// is first rounded to millionths, so that a value read back from the file (12.34, whose double
// times 100 lies just below 1234) is written as the same number again, not one hundredth less.
int Hundredths(double percent) {
    const double value = std::trunc(std::round(percent * 100.0 * 1e6) / 1e6);
    if (std::isnan(value)) return 0;
    if (value >= double(INT_MAX)) return INT_MAX;
    if (value <= double(INT_MIN)) return INT_MIN;
    return int(value);
}

}  // namespace

void CBinaryModul::SaveToStationFile(CString section) {
    CProfileFile& file = model::g_profileFile.Get();
    const int n = int(m_aChannels.size());
    for (int k = 1; k <= n; ++k) file.WriteFileString(section, FileKey(kKeyTag, k), m_aChannels[size_t(k - 1)].GetTagNo());
    for (int e = 0; e < m_kind.TerminalCount(); ++e) {
        for (const LabelSpec& label : m_kind.labels) {
            const CStringArray& texts = (this->*label.array)();
            file.WriteFileString(section, FileKey(label.nameId, m_kind.labelNumber(e)),
                                 e < texts.GetSize() ? texts[e] : CString());
        }
    }
    const auto writeKeys = [&](std::span<const ChannelKey> keys) {
        for (const ChannelKey& key : keys) {
            const ParamSpec<CBinChannel>& param = ParamOf(key.paramId);
            for (int k = 1; k <= n; ++k) {
                const double value = param.get(m_aChannels[size_t(k - 1)]);
                file.WriteFileInt(section, FileKey(key.keyId, k), key.percent ? Hundredths(value) : int(value));
            }
        }
    };
    writeKeys(kChannelKeys);
    if (KeepsInputLogicPerChannel(m_kind)) {
        writeKeys(kWideKeys);
        return;
    }
    int packed = 0;
    for (int k = 0; k < n; ++k) packed |= (m_aChannels[size_t(k)].GetInputLogic() & 1) << (2 * k);
    file.WriteFileInt(section, LoadText(kKeyInputLogic), packed);
}

void CBinaryModul::LoadFromStationFile(CString section, int textsOnly) {
    CProfileFile& file = model::g_profileFile.Get();
    const int n = int(m_aChannels.size());
    for (const LabelSpec& label : m_kind.labels) {
        CStringArray& texts = (this->*label.array)();
        if (texts.GetSize() < m_kind.TerminalCount()) texts.SetSize(m_kind.TerminalCount());
        for (int e = 0; e < m_kind.TerminalCount(); ++e)
            texts[e] = file.GetFileString(section, FileKey(label.nameId, m_kind.labelNumber(e)), kMissingText);
    }
    if (textsOnly == 0) {
        for (int k = 1; k <= n; ++k)
            m_aChannels[size_t(k - 1)].SetTagNo(file.GetFileString(section, FileKey(kKeyTag, k), kMissingText));
        // A value outside the range the module keeps is not taken: the delays are clamped like
        // every other delay input, any other value gives the key's default.
        const auto readKeys = [&](std::span<const ChannelKey> keys) {
            for (const ChannelKey& key : keys) {
                const ParamSpec<CBinChannel>& param = ParamOf(key.paramId);
                const double scale = key.percent ? 100.0 : 1.0;
                for (int k = 1; k <= n; ++k) {
                    const CString name = FileKey(key.keyId, k);
                    const int raw = file.GetFileInt(section, name, key.def);
                    double value = raw / scale;
                    if (value < param.min || value > param.max) {
                        value = param.outOfRange == OutOfRange::Clamp ? std::clamp(value, param.min, param.max)
                                                                      : key.def / scale;
                        TraceMessage(5, nullptr, 0,
                                     "%s::LoadFromStationFile: Slot = %u, %s=%d out of range, %g taken\r\n",
                                     m_kind.className, unsigned(m_wSlot), name.GetString(), raw, value);
                    }
                    param.set(m_aChannels[size_t(k - 1)], value);
                }
            }
        };
        readKeys(kChannelKeys);
        if (KeepsInputLogicPerChannel(m_kind)) {
            readKeys(kWideKeys);
        } else {
            // Without "Input Logic" the packed value is read from "Input Logic Ch1".
            int packed = file.GetFileInt(section, LoadText(kKeyInputLogic), kNoInputLogic);
            if (packed == kNoInputLogic) packed = file.GetFileInt(section, LoadText(kKeyInputLogicCh), kNoInputLogic);
            if (packed == kNoInputLogic) packed = 0;
            for (int k = 0; k < n; ++k) m_aChannels[size_t(k)].SetInputLogic((packed >> (2 * k)) & 1);
        }
    }
    SetTagFromFirstChannel();
}

}  // namespace modules::binary
